#include "NoxTextBlocks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace NoxTextBlocks {

int poolThreads(const Tuning& tuning)
{
    if (tuning.threads > 0)
        return tuning.threads;
    return int(std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), unsigned(kMaxThreads)));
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
        std::unique_ptr<char[]> text;
        std::size_t capacity = 0;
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
            if (need > slot.capacity) {
                slot.text.reset(new char[need]);
                slot.capacity = need;
            }
            slot.size = std::size_t(r.format(r.context, from, to, slot.text.get()) - slot.text.get());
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
        ok = !sink || sink->write(sink->context, slot.text.get(), slot.size);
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
    int fd = -1;
    std::size_t pieceBytes = 0;
    std::vector<std::unique_ptr<char[]>> storage;
    std::vector<char*> free;
    std::deque<std::pair<char*, std::size_t>> queued;
    std::size_t writing = 0; // pieces taken by the thread, not yet freed
    std::mutex mutex;
    std::condition_variable work, returned;
    bool quit = false;
    std::atomic<bool> failed{false};
    int error = 0;
    std::thread thread;
    bool started = false;

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return quit || !queued.empty(); });
            if (queued.empty())
                return;
            const auto [text, size] = queued.front();
            queued.pop_front();
            ++writing;
            const bool skip = failed.load(std::memory_order_relaxed);
            lock.unlock();
            int err = 0;
            for (std::size_t done = 0; !skip && done < size;) {
                const ssize_t w = ::write(fd, text + done, size - done);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    err = w < 0 ? errno : EIO;
                    break;
                }
                done += std::size_t(w);
            }
            lock.lock();
            if (err && !failed.load(std::memory_order_relaxed)) {
                error = err;
                failed.store(true, std::memory_order_relaxed);
            }
            --writing;
            free.push_back(text);
            returned.notify_all();
        }
    }
};

OrderedWriter::OrderedWriter(int fd, std::size_t pieceBytes, int pieces) : m_state(new State)
{
    State& s = *m_state;
    s.fd = fd;
    s.pieceBytes = pieceBytes;
    for (int i = 0; i < std::max(pieces, 1); ++i) {
        // Left uninitialised: a piece not needed is never touched.
        s.storage.push_back(std::unique_ptr<char[]>(new char[pieceBytes]));
        s.free.push_back(s.storage.back().get());
    }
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
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.quit = true;
        }
        s.work.notify_one();
        s.thread.join();
    }
    delete m_state;
}

std::size_t OrderedWriter::pieceBytes() const
{
    return m_state->pieceBytes;
}

char* OrderedWriter::piece()
{
    State& s = *m_state;
    if (!s.started)
        return nullptr;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.returned.wait(lock, [&s] { return !s.free.empty(); });
    char* p = s.free.back();
    s.free.pop_back();
    return p;
}

void OrderedWriter::handOn(char* piece, std::size_t size)
{
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.queued.emplace_back(piece, size);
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
    std::unique_lock<std::mutex> lock(s.mutex);
    s.returned.wait(lock, [&s] { return s.queued.empty() && s.writing == 0; });
    if (!s.failed.load(std::memory_order_relaxed))
        return true;
    errno = s.error;
    return false;
}

} // namespace NoxTextBlocks
