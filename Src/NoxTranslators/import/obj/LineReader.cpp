#include "LineReader.h"

#include <cstring>

LineReader::LineReader(std::FILE* file, std::size_t blockSize) : m_file(file), m_block(blockSize ? blockSize : 1)
{
    m_buf.resize(m_block + 1 + kPadding);
}

bool LineReader::refill()
{
    if (m_eof)
        return false;
    // Keep the unconsumed tail at the front, growing when it fills the buffer.
    if (m_pos > 0) {
        std::memmove(m_buf.data(), m_buf.data() + m_pos, m_len - m_pos);
        m_len -= m_pos;
        // A '\n' already consumed (blank lines skipped behind it) is no longer known.
        m_nl = m_nl != npos && m_nl >= m_pos ? m_nl - m_pos : npos;
        m_noNlBefore = m_noNlBefore > m_pos ? m_noNlBefore - m_pos : 0;
        m_pos = 0;
    }
    if (m_len >= capacity())
        m_buf.resize((capacity() * 2) + 1 + kPadding);
    std::size_t room = capacity() - m_len;
    std::size_t got = m_file ? std::fread(m_buf.data() + m_len, 1, room, m_file) : 0;
    if (got == 0) {
        m_eof = true;
        m_readError = m_file && std::ferror(m_file);
        return false;
    }
    m_len += got;
    return true;
}

bool LineReader::next(const char*& begin, const char*& end)
{
    for (;;) {
        char* buf = m_buf.data();
        while (m_pos < m_len && (buf[m_pos] == '\n' || buf[m_pos] == '\r'))
            ++m_pos;
        if (m_pos < m_len) {
            std::size_t nl = npos;
            if (m_nl != npos && m_nl >= m_pos) {
                nl = m_nl;
            } else {
                std::size_t from = m_noNlBefore > m_pos ? m_noNlBefore : m_pos;
                if (const void* q = std::memchr(buf + from, '\n', m_len - from))
                    nl = m_nl = std::size_t(static_cast<const char*>(q) - buf);
                else
                    m_noNlBefore = m_len;
            }
            std::size_t stop = nl != npos ? nl : m_len;
            if (const void* cr = std::memchr(buf + m_pos, '\r', stop - m_pos))
                stop = std::size_t(static_cast<const char*>(cr) - buf);
            else if (nl == npos && !m_eof)
                stop = npos; // the line may go on in the next block
            if (stop != npos) {
                buf[stop] = '\n'; // also the spare byte behind the data at the end
                begin = buf + m_pos;
                end = buf + stop;
                m_pos = stop + 1;
                if (m_pos > m_len)
                    m_pos = m_len;
                return true;
            }
        }
        if (!refill()) {
            if (m_pos < m_len)
                continue; // the last line, now without a following block
            return false;
        }
    }
}
