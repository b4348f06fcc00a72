// Fresh memory made ready on a thread of its own. Mapping in the pages of a
// block that is about to be filled costs a large read about a third of its
// time; another core can spend it while the reader reads on. Mapping in
// never changes what memory holds, so a block that is filled, moved or freed
// meanwhile comes to no harm (a range no longer mapped is an error the
// warmer ignores).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

class NoxPageWarmer {
public:
    NoxPageWarmer();
    NoxPageWarmer(const NoxPageWarmer&) = delete;
    NoxPageWarmer& operator=(const NoxPageWarmer&) = delete;
    // Waits for what was asked.
    ~NoxPageWarmer();

    // Maps in the whole pages of [p, p + bytes), later; false, and nothing
    // done, when the thread could not be started.
    bool warm(void* p, std::size_t bytes);
    // The same, a piece at a time from the end towards the start, for a
    // block the caller fills from the start at the same time: each maps in
    // about half, and they meet without both faulting the same pages.
    bool warmFromTheEnd(void* p, std::size_t bytes);

private:
    bool post(void* p, std::size_t bytes, bool fromTheEnd);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<std::uintptr_t, std::uintptr_t>> m_ranges;
    bool m_stop = false;
    std::thread m_thread;
};
