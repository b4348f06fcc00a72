// The bytes lib3ds reads and writes: a file read through a window or a
// memory buffer, and the Lib3dsIo callbacks over either, or over a stream
// being written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct Lib3dsIo;

namespace io3ds {

class Source {
public:
    // Null when the path is not a regular file that opens for reading (a FIFO
    // would block, a device never end).
    static std::unique_ptr<Source> openFile(const char* path);
    // The bytes must outlive the source.
    static std::unique_ptr<Source> fromMemory(const void* data, std::size_t size);
    virtual ~Source() = default;

    std::uint64_t size() const { return m_size; }
    // Copies n bytes from offset; false, with the missing bytes zero, when
    // not all of them are there.
    virtual bool read(std::uint64_t offset, void* out, std::size_t n) = 0;
    // The bytes of [offset, offset + n) appended to out; false when short.
    bool append(std::uint64_t offset, std::size_t n, std::string& out);

protected:
    std::uint64_t m_size = 0;
};

// A Lib3dsIo reading a source from a position. lib3ds trusts what it reads;
// the reads are capped at a budget of bytes (a multiple of the source size),
// past which every read fails and answers with bytes that make lib3ds's
// chunk loops end, so that no input keeps it reading without end.
class SourceReader {
public:
    SourceReader(Source& source, std::uint64_t start);
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    Lib3dsIo* io() const { return m_io; }
    // A read past the end, a bad seek, or the budget spent.
    bool failed() const { return m_failed; }

private:
    friend struct ReaderCallbacks;

    Source& m_source;
    std::uint64_t m_pos;
    std::uint64_t m_budget;
    bool m_failed = false;
    Lib3dsIo* m_io = nullptr;
};

// A Lib3dsIo writing to an open stream; lib3ds seeks back to patch chunk
// sizes.
class StreamWriter {
public:
    explicit StreamWriter(std::FILE* stream);
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    Lib3dsIo* io() const { return m_io; }
    bool failed() const { return m_failed; }

private:
    friend struct WriterCallbacks;

    std::FILE* m_stream;
    bool m_failed = false;
    Lib3dsIo* m_io = nullptr;
};

} // namespace io3ds
