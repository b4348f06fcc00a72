#include "LineReader.h"

#include "KString.h"
#include "PyxArray.h"

#include <algorithm>
#include <cstring>

LineReader::LineReader(std::FILE* file, std::size_t blockSize, std::size_t maxLine)
    : m_file(file), m_block(blockSize ? blockSize : 1), m_maxLine(maxLine ? maxLine : 1)
{
    // Room for one transcoded code point at the least.
    pyxReserve(m_buf, std::max<std::size_t>(m_block, 4) + 1 + kPadding);
    m_buf.resize(std::max<std::size_t>(m_block, 4) + 1 + kPadding);
}

std::size_t LineReader::readText(char* dst, std::size_t room)
{
    if (!m_file)
        return 0;
    if (m_encoding == Encoding::Unknown) {
        // The byte-order mark decides; without one the bytes are the text.
        unsigned char head[3] = {};
        std::size_t got = std::fread(head, 1, 3, m_file);
        std::size_t keep = 0;
        if (got >= 2 && head[0] == 0xFF && head[1] == 0xFE)
            m_encoding = Encoding::Utf16LE, keep = 2;
        else if (got >= 2 && head[0] == 0xFE && head[1] == 0xFF)
            m_encoding = Encoding::Utf16BE, keep = 2;
        else if (got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
            m_encoding = Encoding::Bytes, keep = 3;
        else
            m_encoding = Encoding::Bytes;
        if (m_encoding == Encoding::Bytes) {
            // What followed the mark, or the first bytes themselves.
            std::size_t n = got - keep;
            if (n > room)
                n = room; // the rest waits in m_raw for the next call
            std::memcpy(dst, head + keep, n);
            if (n < got - keep) {
                m_raw.assign(head + keep + n, head + got);
                m_rawPos = 0;
                m_rawLen = m_raw.size();
            }
            if (n > 0)
                return n;
        } else {
            m_raw.assign(head + 2, head + got);
            m_rawPos = 0;
            m_rawLen = m_raw.size();
        }
    }
    if (m_encoding == Encoding::Bytes) {
        if (m_rawPos < m_rawLen) {
            std::size_t n = std::min(room, m_rawLen - m_rawPos);
            std::memcpy(dst, m_raw.data() + m_rawPos, n);
            m_rawPos += n;
            return n;
        }
        return std::fread(dst, 1, room, m_file);
    }
    // UTF-16: each unit gives at most 3 bytes of UTF-8 (a pair 4 for 2 units).
    std::size_t out = 0;
    while (out + 4 <= room) {
        if (m_rawLen - m_rawPos < 2) {
            if (m_rawPos > 0) {
                std::memmove(m_raw.data(), m_raw.data() + m_rawPos, m_rawLen - m_rawPos);
                m_rawLen -= m_rawPos;
                m_rawPos = 0;
            }
            m_raw.resize(std::max<std::size_t>(m_block, 64) & ~std::size_t(1));
            const std::size_t got = std::fread(m_raw.data() + m_rawLen, 1, m_raw.size() - m_rawLen, m_file);
            m_rawLen += got;
            if (m_rawLen < 2) {
                if (m_highSurrogate) {
                    out += KString::encodeUtf8(0xFFFD, dst + out);
                    m_highSurrogate = 0;
                }
                break;
            }
        }
        const unsigned char a = m_raw[m_rawPos], b = m_raw[m_rawPos + 1];
        m_rawPos += 2;
        const char32_t unit = m_encoding == Encoding::Utf16LE ? char32_t(a | (b << 8)) : char32_t((a << 8) | b);
        if (m_highSurrogate) {
            const char32_t high = m_highSurrogate;
            m_highSurrogate = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                out += KString::encodeUtf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), dst + out);
                continue;
            }
            out += KString::encodeUtf8(0xFFFD, dst + out);
            if (out + 4 > room) {
                m_rawPos -= 2; // the unit is read again with room for it
                break;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            m_highSurrogate = unit;
        else
            out += KString::encodeUtf8(unit, dst + out);
    }
    return out;
}

void LineReader::dropLongLine()
{
    ++m_dropped;
    for (;;) {
        const char* buf = m_buf.data();
        const std::size_t n = m_len - m_pos;
        const void* nl = std::memchr(buf + m_pos, '\n', n);
        const void* cr = std::memchr(buf + m_pos, '\r', n);
        std::size_t stop = m_len;
        if (nl)
            stop = std::size_t(static_cast<const char*>(nl) - buf);
        if (cr && std::size_t(static_cast<const char*>(cr) - buf) < stop)
            stop = std::size_t(static_cast<const char*>(cr) - buf);
        if (std::memchr(buf + m_pos, 0, stop - m_pos))
            m_droppedNul = true;
        if (stop < m_len) {
            m_pos = stop;
            m_nl = npos;
            m_noNlBefore = 0;
            return;
        }
        m_pos = m_len = 0;
        m_nl = npos;
        m_noNlBefore = 0;
        const std::size_t got = readText(m_buf.data(), capacity());
        if (got == 0) {
            m_eof = true;
            m_readError = m_file && std::ferror(m_file);
            return;
        }
        m_len = got;
    }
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
    // Room for a transcoded code point, or the line is past the cap.
    if (capacity() - m_len < 4) {
        if (m_len > m_maxLine) {
            dropLongLine();
            return m_len > m_pos || !m_eof;
        }
        m_buf.resize(std::max(m_len + 4, std::min(capacity() * 2, m_maxLine + 1)) + 1 + kPadding);
    }
    // A block at a time, also into a buffer grown for a long line: blocks
    // handed on keep their size, so the text held stays bounded.
    std::size_t room = std::min(capacity() - m_len, std::max<std::size_t>(m_block, 4));
    std::size_t got = readText(m_buf.data() + m_len, room);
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
            if (stop != npos && stop - m_pos > m_maxLine) {
                // A line that arrived whole but is longer than the cap.
                ++m_dropped;
                if (std::memchr(buf + m_pos, 0, stop - m_pos))
                    m_droppedNul = true;
                m_pos = stop;
                continue;
            }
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

bool LineReader::takeBlock(std::vector<char>& block, std::size_t& begin, std::size_t& end)
{
    for (;;) {
        if (m_pos < m_len) {
            char* buf = m_buf.data();
            std::size_t stop = npos;
            const void* nl = ::memrchr(buf + m_pos, '\n', m_len - m_pos);
            const std::size_t from = nl ? std::size_t(static_cast<const char*>(nl) - buf) + 1 : m_pos;
            if (const void* cr = ::memrchr(buf + from, '\r', m_len - from))
                stop = std::size_t(static_cast<const char*>(cr) - buf);
            else if (nl)
                stop = from - 1;
            else if (m_eof) {
                buf[m_len] = '\n'; // the spare byte behind the data
                stop = m_len;
            }
            if (stop != npos) {
                begin = m_pos;
                end = stop + 1;
                const std::size_t tail = m_len > end ? m_len - end : 0;
                std::vector<char> next = std::move(block);
                if (next.size() < m_buf.size()) {
                    pyxReserve(next, m_buf.size());
                    next.resize(m_buf.size());
                }
                if (tail)
                    std::memcpy(next.data(), buf + end, tail);
                block = std::move(m_buf);
                m_buf = std::move(next);
                m_pos = 0;
                m_len = tail;
                m_nl = npos;
                m_noNlBefore = 0;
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
