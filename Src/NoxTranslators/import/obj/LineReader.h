// Block line reader of the OBJ and MTL readers: reads the file in large
// blocks, hands out each non-empty line in place and carries a partial line
// over to the next block. A CR, an LF or a CR LF pair ends a line. A line
// longer than the cap is dropped (counted, never held whole), so one endless
// line cannot take memory without bound. Text in UTF-16 with a byte-order
// mark is handed out as UTF-8; a UTF-8 byte-order mark is skipped.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

class LineReader {
public:
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;
    // Readable bytes behind the '\n' that ends each line, for scanners that
    // read ahead in blocks.
    static constexpr std::size_t kPadding = 32;

    // Reads from the open file, which stays the caller's.
    static constexpr std::size_t kMaxLine = std::size_t(64) << 20;

    explicit LineReader(std::FILE* file, std::size_t blockSize = kBlockSize, std::size_t maxLine = kMaxLine);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line with at least one character: [begin, end), where *end is
    // '\n' (also for a last line without one). False at the end of the file.
    // The text stays valid until the next call.
    bool next(const char*& begin, const char*& end);
    // Every whole line buffered, reading until there is one: block receives
    // the buffer that holds them, at [begin, end), where end is one past the
    // last line's end character (a '\n' is put behind a last line that has
    // none), and the reader goes on in the storage block held before. At
    // least kPadding readable bytes follow end. Empty lines are included, and
    // so is a line longer than the cap that arrived whole, for the caller to
    // drop. False at the end of the file.
    bool takeBlock(std::vector<char>& block, std::size_t& begin, std::size_t& end);
    bool hadReadError() const { return m_readError; }
    // Lines dropped for their length, and whether one of them held a NUL.
    std::size_t droppedLines() const { return m_dropped; }
    bool droppedNul() const { return m_droppedNul; }

private:
    enum class Encoding { Unknown, Bytes, Utf16LE, Utf16BE };

    bool refill();
    // Reads up to room bytes of text into dst, transcoding UTF-16; 0 at the end.
    std::size_t readText(char* dst, std::size_t room);
    // Drops the line that begins at m_pos, up to its line end.
    void dropLongLine();
    std::size_t capacity() const { return m_buf.size() - 1 - kPadding; }

    std::FILE* m_file;
    // The data, one byte for a last line's '\n', then the padding.
    std::vector<char> m_buf;
    std::size_t m_pos = 0;   // first unconsumed byte
    std::size_t m_len = 0;   // end of the data read
    std::size_t m_block;
    // The next '\n' at or after m_pos when known, and how far the data is
    // known to hold none; keeps files with CR line ends linear.
    std::size_t m_nl = npos;
    std::size_t m_noNlBefore = 0;
    bool m_eof = false;
    bool m_readError = false;
    std::size_t m_maxLine;
    std::size_t m_dropped = 0;
    bool m_droppedNul = false;
    Encoding m_encoding = Encoding::Unknown;
    std::vector<unsigned char> m_raw; // UTF-16 bytes not yet transcoded
    std::size_t m_rawPos = 0, m_rawLen = 0;
    char32_t m_highSurrogate = 0;

    static constexpr std::size_t npos = std::size_t(-1);
};
