/*
 * Serves bytes to lib3ds from a memory buffer or a regular file, and passes the bytes it writes to
 * a stdio stream. A source answers reads by absolute offset; the reader over it adds the current
 * position, a byte budget and a failure flag. The static callbacks find their object through the
 * pointer handed to lib3ds_io_new. Once set, a failure flag is not cleared, so callers can let
 * lib3ds finish and then ask failed().
 */
#include "Io3DS.h"

#include <lib3ds/io.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io3ds {

namespace {

class MemorySource : public Source {
public:
    MemorySource(const void* data, std::size_t size) : m_data(static_cast<const unsigned char*>(data))
    {
        // A null pointer gets size 0, so no read ever copies from it.
        m_size = data ? size : 0;
    }
    bool read(std::uint64_t offset, void* out, std::size_t n) override
    {
        // Testing the offset first keeps the subtraction from wrapping. With 10 bytes held, a read
        // of 8 at offset 6 copies 4 and zeroes the other 4.
        const std::size_t have = offset >= m_size ? 0 : std::size_t(std::min<std::uint64_t>(n, m_size - offset));
        if (have)
            std::memcpy(out, m_data + offset, have);
        if (have < n)
            std::memset(static_cast<unsigned char*>(out) + have, 0, n - have);
        return have == n;
    }

private:
    const unsigned char* m_data;
};

// lib3ds reads a few bytes at a time and seeks back to chunk starts: a window
// of the file answers most reads without a system call.
class FileSource : public Source {
public:
    static constexpr std::size_t kWindow = std::size_t(1) << 20;

    FileSource(int fd, std::uint64_t size) : m_fd(fd) { m_size = size; }
    ~FileSource() override { ::close(m_fd); }

    bool read(std::uint64_t offset, void* out, std::size_t n) override
    {
        auto* dst = static_cast<unsigned char*>(out);
        std::size_t done = 0;
        while (done < n) {
            const std::uint64_t at = offset + done;
            if (at >= m_size)
                break;
            // An empty window also lands here, since its end equals its start; that is how the
            // first read fills it.
            if (at < m_windowStart || at >= m_windowStart + m_window.size()) {
                if (n - done >= kWindow) {
                    // A large read goes straight into the caller's buffer.
                    const ssize_t got = ::pread(m_fd, dst + done, n - done, off_t(at));
                    if (got <= 0)
                        break;
                    // pread may return less than was asked, so the loop goes on from the new
                    // offset.
                    done += std::size_t(got);
                    continue;
                }
                if (!fill(at))
                    break;
            }
            const std::size_t inWindow = std::size_t(at - m_windowStart);
            const std::size_t take = std::min(n - done, m_window.size() - inWindow);
            std::memcpy(dst + done, m_window.data() + inWindow, take);
            done += take;
        }
        if (done < n)
            std::memset(dst + done, 0, n - done);
        return done == n;
    }

private:
    bool fill(std::uint64_t at)
    {
        // The window is sized for the read, then cut to what arrived. After a failed read it is
        // empty, so stale bytes cannot be served and the next read tries again.
        m_window.resize(kWindow);
        const ssize_t got = ::pread(m_fd, m_window.data(), kWindow, off_t(at));
        m_window.resize(got > 0 ? std::size_t(got) : 0);
        m_windowStart = at;
        return got > 0;
    }

    int m_fd;
    std::vector<unsigned char> m_window;
    std::uint64_t m_windowStart = 0;
};

} // namespace

std::unique_ptr<Source> Source::openFile(const char* path)
{
    if (!path)
        return nullptr;
    // Without O_NONBLOCK the open itself would wait on a FIFO that has no writer, before fstat
    // could refuse it.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // The descriptor belongs to the source from here on and is closed by its destructor.
    return std::make_unique<FileSource>(fd, std::uint64_t(st.st_size));
}

std::unique_ptr<Source> Source::fromMemory(const void* data, std::size_t size)
{
    return std::make_unique<MemorySource>(data, size);
}

bool Source::append(std::uint64_t offset, std::size_t n, std::string& out)
{
    const std::size_t at = out.size();
    // The string grows by n even when the read falls short; the missing bytes are then zero and
    // the result is false.
    out.resize(at + n);
    return read(offset, out.data() + at, n);
}

struct ReaderCallbacks {
    static SourceReader& self(void* p) { return *static_cast<SourceReader*>(p); }

    static Lib3dsBool error(void* p) { return self(p).m_failed ? LIB3DS_TRUE : LIB3DS_FALSE; }

    static long seek(void* p, long offset, Lib3dsIoSeek origin)
    {
        SourceReader& r = self(p);
        std::int64_t base = 0;
        if (origin == LIB3DS_SEEK_CUR)
            base = std::int64_t(r.m_pos);
        else if (origin == LIB3DS_SEEK_END)
            base = std::int64_t(r.m_source.size());
        // Only a target before the start is refused. One past the end is accepted, and the next
        // read there fails.
        const std::int64_t to = base + offset;
        if (to < 0) {
            r.m_failed = true;
            return -1;
        }
        r.m_pos = std::uint64_t(to);
        return 0;
    }

    static long tell(void* p) { return long(self(p).m_pos); }

    static std::size_t read(void* p, void* buffer, std::size_t size)
    {
        SourceReader& r = self(p);
        if (size > r.m_budget) {
            // With the budget at 0, every later read of at least one byte fails too, even a small
            // one that would have fitted before.
            r.m_budget = 0;
            r.m_failed = true;
            // Bytes of 0x7F read as chunk sizes past any end, so every chunk
            // loop of lib3ds stops at its next header.
            std::memset(buffer, 0x7F, size);
            return 0;
        }
        r.m_budget -= size;
        const bool whole = r.m_source.read(r.m_pos, buffer, size);
        // A position past the end counts as nothing left. With 4 bytes left and 6 asked for, the
        // callback reports 4 and sets the flag.
        const std::uint64_t left = r.m_pos < r.m_source.size() ? r.m_source.size() - r.m_pos : 0;
        const std::size_t got = whole ? size : std::size_t(std::min<std::uint64_t>(left, size));
        // The position moves by the whole request, even when the read fell short.
        r.m_pos += size;
        if (!whole)
            r.m_failed = true;
        return got;
    }

    static std::size_t write(void* p, const void*, std::size_t)
    {
        // Reading is one-way: a write through this io marks the reader as failed.
        self(p).m_failed = true;
        return 0;
    }
};

// The budget is 16 times the source size plus 1 MiB, so a source of 1000 bytes allows 16000 +
// 1048576 bytes of reads. The fixed part leaves room for small sources.
SourceReader::SourceReader(Source& source, std::uint64_t start)
    : m_source(source), m_pos(start), m_budget(16 * source.size() + (std::uint64_t(1) << 20))
{
    // lib3ds keeps this object's address for its callbacks, so the object must stay where it is
    // while the io is in use.
    m_io = lib3ds_io_new(this, ReaderCallbacks::error, ReaderCallbacks::seek, ReaderCallbacks::tell,
                         ReaderCallbacks::read, ReaderCallbacks::write);
    if (!m_io)
        m_failed = true;
}

SourceReader::~SourceReader()
{
    if (m_io)
        lib3ds_io_free(m_io);
}

struct WriterCallbacks {
    static StreamWriter& self(void* p) { return *static_cast<StreamWriter*>(p); }

    static Lib3dsBool error(void* p)
    {
        StreamWriter& w = self(p);
        return w.m_failed || std::ferror(w.m_stream) ? LIB3DS_TRUE : LIB3DS_FALSE;
    }

    static long seek(void* p, long offset, Lib3dsIoSeek origin)
    {
        StreamWriter& w = self(p);
        const int whence = origin == LIB3DS_SEEK_CUR ? SEEK_CUR : origin == LIB3DS_SEEK_END ? SEEK_END : SEEK_SET;
        if (std::fseek(w.m_stream, offset, whence) != 0) {
            w.m_failed = true;
            return -1;
        }
        return 0;
    }

    static long tell(void* p) { return std::ftell(self(p).m_stream); }

    static std::size_t read(void* p, void*, std::size_t)
    {
        // The mirror of the reader's write: reading through a writer's io counts as a failure.
        self(p).m_failed = true;
        return 0;
    }

    static std::size_t write(void* p, const void* buffer, std::size_t size)
    {
        StreamWriter& w = self(p);
        const std::size_t put = std::fwrite(buffer, 1, size, w.m_stream);
        if (put != size)
            w.m_failed = true;
        return put;
    }
};

StreamWriter::StreamWriter(std::FILE* stream) : m_stream(stream)
{
    // Without a stream there is no io, and the writer reports failure from the start.
    m_io = stream ? lib3ds_io_new(this, WriterCallbacks::error, WriterCallbacks::seek, WriterCallbacks::tell,
                                  WriterCallbacks::read, WriterCallbacks::write)
                  : nullptr;
    if (!m_io)
        m_failed = true;
}

// Only the io is released; the stream stays open and belongs to the caller.
StreamWriter::~StreamWriter()
{
    if (m_io)
        lib3ds_io_free(m_io);
}

} // namespace io3ds
