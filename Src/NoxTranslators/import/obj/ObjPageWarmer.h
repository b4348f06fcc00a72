// Fresh memory of the OBJ collector's growing lists, made ready on a thread
// of its own: the replay of a chunked read runs on one thread, which the
// whole read waits for, and left to itself it spends about half its time
// taking first-touch page faults and unmapping the blocks its lists grew out
// of. The warmer maps in the pages a little ahead of where each list is
// written (as if written, the content unchanged: only so far ahead that the
// memory held stays what the lists hold) and frees the blocks left behind,
// so that the replay mostly copies.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ObjPageWarmer {
public:
    ObjPageWarmer();
    ObjPageWarmer(const ObjPageWarmer&) = delete;
    ObjPageWarmer& operator=(const ObjPageWarmer&) = delete;
    // Waits for what was asked.
    ~ObjPageWarmer();

    // False when the thread could not be started: nothing is done then.
    bool running() const { return m_thread.joinable(); }
    // A list in a block of capacity bytes at p was written from before up to
    // after (fresh: into a new block): the kAhead bytes past its end are
    // kept warmed, each page once.
    void warmAhead(void* p, std::size_t capacity, std::size_t before, std::size_t after, bool fresh);
    static constexpr std::size_t kAhead = std::size_t(256) << 10;
    // Frees the block on the warmer's thread.
    template <class T>
    void release(std::vector<T>&& block)
    {
        post([old = std::move(block)] {});
    }

private:
    // Maps in the whole pages of [p, p + bytes), later. The block may be
    // moved or freed meanwhile: mapping in pages never changes what any
    // memory holds, and a range no longer mapped is an error the warmer
    // ignores.
    void warm(void* p, std::size_t bytes);
    void post(std::function<void()> task);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stop = false;
    std::thread m_thread;
};
