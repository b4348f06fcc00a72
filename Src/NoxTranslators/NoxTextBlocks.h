// Long runs of independent text items (an array's numbers, an OBJ file's
// "v" or "f" lines, STL facets) formatted on several threads in blocks and
// handed on in their order, so the text is byte for byte what one thread
// would make. Formatting numbers costs several times more than writing them,
// and the items of a run do not depend on each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace NoxTextBlocks {

// A run of `count` items: bound(from, to) is at most the bytes that items
// [from, to) take, format(from, to, out) writes them at out and answers the
// end. Both are called from several threads at once and must only read what
// they share.
struct Run {
    std::size_t count = 0;
    const void* context = nullptr;
    std::size_t (*bound)(const void* context, std::size_t from, std::size_t to) = nullptr;
    char* (*format)(const void* context, std::size_t from, std::size_t to, char* out) = nullptr;
};

// The memory a block of text is formatted in.
struct Block {
    std::unique_ptr<char[]> text;
    std::size_t capacity = 0;
};

// Where the blocks go, in order; false stops the run. With take, a block's
// memory is handed on whole instead of its text being copied: the sink
// leaves other memory in its place (or none, capacity 0).
struct Sink {
    void* context = nullptr;
    bool (*write)(void* context, const char* text, std::size_t size) = nullptr;
    bool (*take)(void* context, Block& block, std::size_t size) = nullptr;
};

// How a run is cut and spread; zeros choose: blocks of kBlockBytes of the
// run's bound (whose numbers are bounded at their longest, several times
// the text they mostly take), and a block for each thread, at most
// kMaxThreads and the machine's cores; a run of one block stays on the
// caller's thread.
struct Tuning {
    int threads = 0;
    std::size_t blockBytes = 0;
};

inline constexpr std::size_t kBlockBytes = std::size_t(128) << 10;
// More formatting threads still paid on a machine of 15 cores; one core is
// left for the thread that writes the text.
inline constexpr int kMaxThreads = 14;

// The threads a run of `bytes` of bound gets (1: the caller's alone), and
// those a pool for any run gets.
int threadsFor(std::size_t bytes, const Tuning& tuning);
int poolThreads(const Tuning& tuning);

// Helper threads kept for the runs of one file: a thread started for every
// run would often start only after the caller had done the run alone. They
// sleep between runs.
class Pool {
public:
    // The caller and `threads` - 1 helpers; a helper the system will not
    // start leaves the work to fewer.
    explicit Pool(int threads);
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool();

    int threads() const;

    // Formats the run in blocks of about blockBytes of its bound (0:
    // kBlockBytes), the caller's thread among those that format, and hands
    // each block to the sink in order. False when the sink refused a block:
    // nothing after it was handed on. One run at a time.
    bool formatInOrder(const Run& run, std::size_t blockBytes, const Sink& sink);
    // Work on items cut as formatInOrder cuts them, without text: the
    // run's format(from, to, out) is called with a null out, in no order.
    void forEach(const Run& run, std::size_t blockBytes);
    // work(from, to) over items [0, count) in those blocks; bound(from, to)
    // is what the items cost, in the units of blockBytes (0: kBlockBytes).
    template <class Bound, class Work>
    void forEach(std::size_t count, const Bound& bound, const Work& work, std::size_t blockBytes = 0);

private:
    // Without a sink, work without text.
    bool inOrder(const Run& run, std::size_t blockBytes, const Sink* sink);

    struct State;
    State* m_state;
};

// Text written to a file descriptor in the order it is handed on, by a
// thread of its own: the caller goes on with the next text (the next face
// set's triangles, the next run) meanwhile. Blocks are taken whole, not
// copied, and written in pieces that end on multiples of pieceBytes in the
// file (each piece one gathering write of the blocks' parts): a file system
// takes whole aligned pieces without first filling in a part page. The
// caller waits while the memory held reaches heldBytes. A failed write
// latches, with its errno, and what follows is dropped. The file gets room
// reserved ahead of the writes, which it takes faster; what is left of it
// past the end goes when the writer does.
class OrderedWriter {
public:
    OrderedWriter(int fd, std::size_t pieceBytes, std::size_t heldBytes);
    OrderedWriter(const OrderedWriter&) = delete;
    OrderedWriter& operator=(const OrderedWriter&) = delete;
    // Waits for the text handed on, then gives back the reserved room.
    ~OrderedWriter();

    // False when the thread could not be started (the caller writes itself).
    bool started() const;
    // The text handed on from now goes to the file from offset `at`, where
    // the descriptor is.
    void startAt(std::int64_t at);
    // The first `size` bytes of the block go next; the block gets memory the
    // writer is done with in exchange, or none.
    void take(Block& block, std::size_t size);
    // A copy of text goes next (short text between blocks).
    void copy(const char* text, std::size_t size);
    // Puts n bytes (at most kPatchBytes) at offset `at`, which was handed on
    // before: a record's size, put in place behind the record without
    // waiting for it to reach the file. The descriptor's own offset stays
    // where the text ends.
    static constexpr std::size_t kPatchBytes = 8;
    void patch(std::int64_t at, const void* bytes, std::size_t n);
    // Whether a write has failed so far (without waiting).
    bool failed() const;
    // Waits until everything handed on is written; false, with errno set
    // to the failed write's, when one failed.
    bool finish();

private:
    struct State;
    State* m_state;
};

// A Run over two callables, which must outlive it: bound(from, to) and
// format(from, to, out) as above.
template <class Bound, class Format>
struct Callables {
    const Bound& bound;
    const Format& format;

    Run run(std::size_t count) const
    {
        Run r;
        r.count = count;
        r.context = this;
        r.bound = [](const void* c, std::size_t from, std::size_t to) {
            return static_cast<const Callables*>(c)->bound(from, to);
        };
        r.format = [](const void* c, std::size_t from, std::size_t to, char* out) {
            return static_cast<const Callables*>(c)->format(from, to, out);
        };
        return r;
    }
};

template <class Bound, class Work>
void Pool::forEach(std::size_t count, const Bound& bound, const Work& work, std::size_t blockBytes)
{
    const auto none = [&work](std::size_t from, std::size_t to, char* out) {
        work(from, to);
        return out;
    };
    const Callables<Bound, decltype(none)> items{bound, none};
    forEach(items.run(count), blockBytes);
}

} // namespace NoxTextBlocks
