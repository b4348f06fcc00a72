#include "NoxTextBlocks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace NoxTextBlocks {

int poolThreads(const Tuning& tuning)
{
    if (tuning.threads > 0)
        return tuning.threads;
    // The system reads its count of cores from a file each time: once here.
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return int(std::min<unsigned>(cores, unsigned(kMaxThreads)));
}

int threadsFor(std::size_t bytes, const Tuning& tuning)
{
    const std::size_t blocks = bytes / (tuning.blockBytes ? tuning.blockBytes : kBlockBytes);
    return int(std::clamp<std::size_t>(blocks, 1, std::size_t(poolThreads(tuning))));
}

// Blocks of the current run are claimed in order by whichever thread is
// free, the caller's included, into a ring of slots; the caller hands them
// on in order and frees their slots. A block may only be claimed while its
// slot is free, so the text held stays a few blocks whatever the run's
// length.
struct Pool::State {
    struct Slot {
        Block block;
        std::size_t size = 0;
        bool ready = false;
    };

    std::vector<std::thread> helpers;
    std::vector<Slot> slots;
    std::mutex mutex;
    std::condition_variable claimable, done;
    bool quit = false;
    // The run under way, null between runs.
    const Run* run = nullptr;
    std::size_t perBlock = 1, blocks = 0, claimed = 0, handedOn = 0;
    // False for work without text: nothing for the slots to hold.
    bool withText = true;
    int formatting = 0;
    bool stopped = false;

    bool canClaim() const
    {
        return run && !stopped && claimed < blocks && claimed < handedOn + slots.size();
    }

    // Claims the next block, formats it without the lock, and marks it ready.
    void formatClaimed(std::unique_lock<std::mutex>& lock)
    {
        const std::size_t b = claimed++;
        Slot& slot = slots[b % slots.size()];
        const Run& r = *run;
        ++formatting;
        lock.unlock();
        const std::size_t from = b * perBlock, to = std::min(r.count, from + perBlock);
        if (withText) {
            const std::size_t need = r.bound(r.context, from, to);
            if (need > slot.block.capacity) {
                slot.block.text.reset(new char[need]);
                slot.block.capacity = need;
            }
            char* const text = slot.block.text.get();
            slot.size = std::size_t(r.format(r.context, from, to, text) - text);
        } else {
            r.format(r.context, from, to, nullptr);
            slot.size = 0;
        }
        lock.lock();
        --formatting;
        slot.ready = true;
    }

    void help()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            claimable.wait(lock, [this] { return quit || canClaim(); });
            if (quit)
                return;
            formatClaimed(lock);
            done.notify_all();
        }
    }
};

Pool::Pool(int threads) : m_state(new State)
{
    m_state->slots.resize(std::size_t(2) * std::size_t(std::max(threads, 1)));
    // A system that will not start a thread gets the work done by fewer.
    try {
        for (int i = 1; i < threads; ++i)
            m_state->helpers.emplace_back([s = m_state] { s->help(); });
    } catch (const std::system_error&) {
    }
}

Pool::~Pool()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->quit = true;
    }
    m_state->claimable.notify_all();
    for (std::thread& t : m_state->helpers)
        t.join();
    delete m_state;
}

int Pool::threads() const
{
    return int(m_state->helpers.size()) + 1;
}

bool Pool::formatInOrder(const Run& run, std::size_t blockBytes, const Sink& sink)
{
    return inOrder(run, blockBytes, &sink);
}

void Pool::forEach(const Run& run, std::size_t blockBytes)
{
    inOrder(run, blockBytes, nullptr);
}

bool Pool::inOrder(const Run& run, std::size_t blockBytes, const Sink* sink)
{
    if (run.count == 0)
        return true;
    State& s = *m_state;
    // Items per block from the run's mean size, so that a block holds about
    // blockBytes whatever its items.
    const std::size_t total = run.bound(run.context, 0, run.count);
    const std::size_t mean = std::max<std::size_t>(1, total / run.count);
    std::unique_lock<std::mutex> lock(s.mutex);
    s.run = &run;
    s.perBlock = std::max<std::size_t>(1, (blockBytes ? blockBytes : kBlockBytes) / mean);
    s.blocks = (run.count + s.perBlock - 1) / s.perBlock;
    s.claimed = s.handedOn = 0;
    s.stopped = false;
    s.withText = sink != nullptr;
    lock.unlock();
    s.claimable.notify_all();

    bool ok = true;
    for (std::size_t b = 0; ok && b < s.blocks; ++b) {
        State::Slot& slot = s.slots[b % s.slots.size()];
        lock.lock();
        while (!slot.ready) {
            // Waiting for a helper is time this thread can format in.
            if (s.canClaim()) {
                s.formatClaimed(lock);
                continue;
            }
            s.done.wait(lock);
        }
        lock.unlock();
        if (sink)
            ok = sink->take ? sink->take(sink->context, slot.block, slot.size)
                            : sink->write(sink->context, slot.block.text.get(), slot.size);
        lock.lock();
        slot.ready = false;
        ++s.handedOn;
        s.stopped = !ok;
        lock.unlock();
        // One slot freed makes one block claimable.
        s.claimable.notify_one();
    }
    // The run's callables belong to the caller: no helper may still be in
    // them when it returns.
    lock.lock();
    s.stopped = true;
    s.done.wait(lock, [&s] { return s.formatting == 0; });
    for (State::Slot& slot : s.slots)
        slot.ready = false;
    s.run = nullptr;
    return ok;
}

struct OrderedWriter::State {
    // Parts of blocks that make one aligned stretch of the file, and the
    // blocks that end in it, given back once it is written.
    struct Piece {
        std::vector<iovec> parts;
        std::vector<Block> blocks;
        std::size_t size = 0;
        std::int64_t at = 0;
        // A patch instead: size bytes at `at`, written where they go.
        bool patch = false;
        char bytes[OrderedWriter::kPatchBytes] = {};
    };

    int fd = -1;
    std::size_t pieceBytes = 0, heldBytes = 0;
    // The caller's: the piece being gathered and the offset its next byte
    // goes to.
    Piece gathering;
    std::int64_t next = 0;

    std::mutex mutex;
    std::condition_variable work, returned;
    std::deque<Piece> queued;
    bool writing = false;
    std::size_t held = 0; // memory of the blocks taken, not yet given back
    std::vector<Block> spare;
    bool quit = false;
    std::atomic<bool> failed{false};
    int error = 0;
    std::thread thread;
    bool started = false;

    // The writer thread's: room reserved in the file up to `reserved`.
    std::int64_t reserved = 0;
    std::int64_t reserveStep = kFirstReserve;
    bool reserving = true;
    bool reservedAny = false;

    static constexpr std::int64_t kFirstReserve = std::int64_t(8) << 20;
    static constexpr std::int64_t kLargestReserve = std::int64_t(64) << 20;
    static constexpr std::size_t kMostSpare = 64;

    // Counts memory of `capacity` as held, once what is held is below
    // heldBytes (only while something is on its way can waiting free
    // memory); with exchange, memory given back for the caller's next block.
    Block admit(std::size_t capacity, bool exchange)
    {
        std::unique_lock<std::mutex> lock(mutex);
        returned.wait(lock, [this] { return held < heldBytes || (queued.empty() && !writing); });
        held += capacity;
        Block b;
        if (exchange && !spare.empty()) {
            b = std::move(spare.back());
            spare.pop_back();
        }
        return b;
    }

    void queueGathering()
    {
        if (gathering.size == 0 && gathering.blocks.empty())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            queued.push_back(std::move(gathering));
        }
        gathering = Piece{};
        work.notify_one();
    }

    // The bytes [text, text + size) go next; owner holds them until the
    // piece with their last byte is written.
    void append(const char* text, std::size_t size, Block owner)
    {
        while (size > 0) {
            if (gathering.size == 0)
                gathering.at = next;
            const std::size_t room = pieceBytes - std::size_t(std::uint64_t(next) % pieceBytes);
            const std::size_t take = std::min(size, room);
            gathering.parts.push_back(iovec{const_cast<char*>(text), take});
            gathering.size += take;
            next += std::int64_t(take);
            text += take;
            size -= take;
            if (take == room) {
                if (size == 0 && owner.text)
                    gathering.blocks.push_back(std::move(owner));
                queueGathering();
            }
        }
        if (owner.text)
            gathering.blocks.push_back(std::move(owner));
    }

    // Room for the file up to `end` and some way past it, reserved in
    // steps that grow; a file system that cannot reserve is written as it
    // comes.
    void reserve(std::int64_t from, std::int64_t end)
    {
        if (!reserving || end <= reserved)
            return;
        from = std::max(from, reserved);
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, from, end + reserveStep - from) != 0) {
            reserving = false;
            return;
        }
        reserved = end + reserveStep;
        reservedAny = true;
        reserveStep = std::min(2 * reserveStep, kLargestReserve);
    }

    int writeAll(std::vector<iovec>& parts)
    {
        std::size_t i = 0;
        while (i < parts.size()) {
            const int count = int(std::min<std::size_t>(parts.size() - i, IOV_MAX));
            const ssize_t w = ::writev(fd, parts.data() + i, count);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            for (std::size_t left = std::size_t(w); left > 0;) {
                if (left >= parts[i].iov_len) {
                    left -= parts[i].iov_len;
                    ++i;
                } else {
                    parts[i].iov_base = static_cast<char*>(parts[i].iov_base) + left;
                    parts[i].iov_len -= left;
                    left = 0;
                }
            }
        }
        return 0;
    }

    int writePatch(const Piece& piece)
    {
        for (std::size_t done = 0; done < piece.size;) {
            const ssize_t w = ::pwrite(fd, piece.bytes + done, piece.size - done, off_t(piece.at + std::int64_t(done)));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += std::size_t(w);
        }
        return 0;
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return quit || !queued.empty(); });
            if (queued.empty())
                return;
            Piece piece = std::move(queued.front());
            queued.pop_front();
            writing = true;
            const bool skip = failed.load(std::memory_order_relaxed);
            lock.unlock();
            int err = 0;
            if (!skip && piece.patch) {
                err = writePatch(piece);
            } else if (!skip) {
                reserve(piece.at, piece.at + std::int64_t(piece.size));
                err = writeAll(piece.parts);
            }
            lock.lock();
            if (err && !failed.load(std::memory_order_relaxed)) {
                error = err;
                failed.store(true, std::memory_order_relaxed);
            }
            writing = false;
            for (Block& b : piece.blocks) {
                held -= b.capacity;
                if (spare.size() < kMostSpare)
                    spare.push_back(std::move(b));
            }
            returned.notify_all();
        }
    }
};

OrderedWriter::OrderedWriter(int fd, std::size_t pieceBytes, std::size_t heldBytes) : m_state(new State)
{
    State& s = *m_state;
    s.fd = fd;
    s.pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    s.heldBytes = heldBytes;
    try {
        s.thread = std::thread([&s] { s.run(); });
        s.started = true;
    } catch (const std::system_error&) {
    }
}

OrderedWriter::~OrderedWriter()
{
    State& s = *m_state;
    if (s.started) {
        s.queueGathering();
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.quit = true;
        }
        s.work.notify_one();
        s.thread.join();
    }
    // The room reserved past the end is given back: the file takes the
    // space its bytes need, as if written without it.
    struct stat st {};
    if (s.reservedAny && ::fstat(s.fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const int saved = errno;
        if (::ftruncate(s.fd, st.st_size) != 0)
            errno = saved;
    }
    delete m_state;
}

bool OrderedWriter::started() const
{
    return m_state->started;
}

void OrderedWriter::startAt(std::int64_t at)
{
    State& s = *m_state;
    s.queueGathering();
    s.next = at;
}

void OrderedWriter::take(Block& block, std::size_t size)
{
    State& s = *m_state;
    Block exchange = s.admit(block.capacity, true);
    const char* const text = block.text.get();
    s.append(text, size, std::move(block));
    block = std::move(exchange);
}

void OrderedWriter::copy(const char* text, std::size_t size)
{
    if (size == 0)
        return;
    State& s = *m_state;
    s.admit(size, false);
    Block b;
    b.text.reset(new char[size]);
    b.capacity = size;
    char* const stored = b.text.get();
    std::memcpy(stored, text, size);
    s.append(stored, size, std::move(b));
}

void OrderedWriter::patch(std::int64_t at, const void* bytes, std::size_t n)
{
    State& s = *m_state;
    const auto* b = static_cast<const char*>(bytes);
    n = std::min(n, kPatchBytes);
    // Bytes of the piece still being gathered are mended in its memory,
    // which no thread writes yet; those of pieces queued before, by a patch
    // queued behind them.
    State::Piece p;
    p.patch = true;
    p.at = at;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t where = at + std::int64_t(i);
        if (s.gathering.size == 0 || where < s.gathering.at) {
            p.bytes[p.size++] = b[i];
            continue;
        }
        std::int64_t partAt = s.gathering.at;
        for (const iovec& part : s.gathering.parts) {
            if (where < partAt + std::int64_t(part.iov_len)) {
                static_cast<char*>(part.iov_base)[where - partAt] = b[i];
                break;
            }
            partAt += std::int64_t(part.iov_len);
        }
    }
    if (p.size == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.queued.push_back(std::move(p));
    }
    s.work.notify_one();
}

bool OrderedWriter::failed() const
{
    return m_state->failed.load(std::memory_order_relaxed);
}

bool OrderedWriter::finish()
{
    State& s = *m_state;
    s.queueGathering();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.returned.wait(lock, [&s] { return s.queued.empty() && !s.writing; });
    if (!s.failed.load(std::memory_order_relaxed))
        return true;
    errno = s.error;
    return false;
}

} // namespace NoxTextBlocks
