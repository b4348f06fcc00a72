// Fresh memory of the OBJ collector's growing lists, made ready on a thread
// of its own: the replay of a chunked read runs on one thread, which the
// whole read waits for, and left to itself it spends about half its time
// taking first-touch page faults and unmapping the blocks its lists grew out
// of. The warmer maps in the pages of a block's part not yet written (as if
// written, its content unchanged) and frees the blocks left behind, so the
// replay only copies.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class ObjPageWarmer {
public:
    ObjPageWarmer();
    ObjPageWarmer(const ObjPageWarmer&) = delete;
    ObjPageWarmer& operator=(const ObjPageWarmer&) = delete;
    // Waits for what was asked.
    ~ObjPageWarmer();

    // False when the thread could not be started: nothing is done then.
    bool running() const { return m_thread.joinable(); }
    // Maps in the whole pages of [p, p + bytes), which must stay mapped
    // until the warmer is destroyed or be unmapped only by the system's
    // allocator (mapping in pages never changes their content).
    void warm(void* p, std::size_t bytes);
    // Runs task on the warmer's thread (an old block's release).
    void post(std::function<void()> task);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stop = false;
    std::thread m_thread;
};
