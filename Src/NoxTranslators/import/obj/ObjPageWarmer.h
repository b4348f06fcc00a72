// Fresh memory of the OBJ collector's growing lists, made ready on a thread
// of its own: the replay of a chunked read runs on one thread, which the
// whole read waits for, and left to itself it spends about half its time
// taking first-touch page faults and unmapping the blocks its lists grew out
// of. The warmer maps in the pages of the part of a list's block not yet
// written (as if written, the content unchanged) and frees the blocks left
// behind, so that the replay mostly copies.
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
    // Maps in the whole pages of [p, p + bytes), later. The block may be
    // moved or freed meanwhile: mapping in pages never changes what any
    // memory holds, and a range no longer mapped is an error the warmer
    // ignores.
    void warm(void* p, std::size_t bytes);
    // Frees the block on the warmer's thread.
    template <class T>
    void release(std::vector<T>&& block)
    {
        post([old = std::move(block)] {});
    }

private:
    void post(std::function<void()> task);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stop = false;
    std::thread m_thread;
};
