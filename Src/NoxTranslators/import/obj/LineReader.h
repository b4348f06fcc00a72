// Block line reader of the OBJ and MTL readers: reads the file in large
// blocks, hands out each non-empty line in place and carries a partial line
// over to the next block. A CR, an LF or a CR LF pair ends a line; lines have
// no length limit (the block grows to hold the longest one).
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

class LineReader {
public:
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;
    // Readable bytes behind the '\n' that ends each line, for scanners that
    // read ahead in blocks.
    static constexpr std::size_t kPadding = 16;

    // Reads from the open file, which stays the caller's.
    explicit LineReader(std::FILE* file, std::size_t blockSize = kBlockSize);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line with at least one character: [begin, end), where *end is
    // '\n' (also for a last line without one). False at the end of the file.
    // The text stays valid until the next call.
    bool next(const char*& begin, const char*& end);
    bool hadReadError() const { return m_readError; }

private:
    bool refill();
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

    static constexpr std::size_t npos = std::size_t(-1);
};
