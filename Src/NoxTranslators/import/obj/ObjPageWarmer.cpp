#include "ObjPageWarmer.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include <sys/mman.h>

ObjPageWarmer::ObjPageWarmer()
{
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
}

ObjPageWarmer::~ObjPageWarmer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void ObjPageWarmer::warm(void* p, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t kPage = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t b = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t e = (start + bytes) & ~(kPage - 1);
    if (e <= b || !running())
        return;
    // A system without it answers an error, and the pages fault as before.
    post([b, e] { madvise(reinterpret_cast<void*>(b), e - b, MADV_POPULATE_WRITE); });
#else
    (void)p;
    (void)bytes;
#endif
}

void ObjPageWarmer::warmAhead(void* p, std::size_t capacity, std::size_t before, std::size_t after, bool fresh)
{
    // A new block starts at what was written; an old one was warmed up to
    // kAhead past the last write.
    const std::size_t from = fresh ? after : std::max(before + kAhead, after);
    const std::size_t to = std::min(after + kAhead, capacity);
    if (to > from)
        warm(static_cast<char*>(p) + from, to - from);
}

void ObjPageWarmer::post(std::function<void()> task)
{
    if (!running()) {
        task();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void ObjPageWarmer::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr; // what it held goes here, off the caller's thread
        lock.lock();
    }
}
