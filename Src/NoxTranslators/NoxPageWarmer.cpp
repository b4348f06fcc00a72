#include "NoxPageWarmer.h"

#include <system_error>

#include <sys/mman.h>

NoxPageWarmer::NoxPageWarmer()
{
#ifdef MADV_POPULATE_WRITE
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
#endif
}

NoxPageWarmer::~NoxPageWarmer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kPiece = std::uintptr_t(256) << 10;

} // namespace

bool NoxPageWarmer::warm(void* p, std::size_t bytes)
{
    return post(p, bytes, false);
}

bool NoxPageWarmer::warmFromTheEnd(void* p, std::size_t bytes)
{
    return post(p, bytes, true);
}

bool NoxPageWarmer::post(void* p, std::size_t bytes, bool fromTheEnd)
{
    if (!m_thread.joinable())
        return false;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t b = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t e = (start + bytes) & ~(kPage - 1);
    if (e <= b)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!fromTheEnd)
            m_ranges.emplace_back(b, e);
        for (std::uintptr_t at = e; fromTheEnd && at > b;) {
            const std::uintptr_t from = at - b > kPiece ? at - kPiece : b;
            m_ranges.emplace_back(from, at);
            at = from;
        }
    }
    m_wake.notify_one();
    return true;
}

void NoxPageWarmer::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_ranges.empty(); });
        if (m_ranges.empty())
            return;
        const auto [b, e] = m_ranges.front();
        m_ranges.pop_front();
        lock.unlock();
#ifdef MADV_POPULATE_WRITE
        // A system without it, or a range gone, answers an error.
        madvise(reinterpret_cast<void*>(b), e - b, MADV_POPULATE_WRITE);
#endif
        lock.lock();
    }
}
