// The OBJ collector's lists of vertices and texture coordinates: trivially
// copyable items in one block that grows by realloc, so that a large block
// moves by remapping its pages instead of being copied into fresh ones,
// which would each take a page fault. The lists grow by runs of thousands of
// items while a file is read, and stay the collector's.
#pragma once

#include "NoxPageWarmer.h"
#include "PyxArray.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace objgrow {

// The replay of a chunked read runs on one thread, which the whole read
// waits for; left to itself it spends much of its time taking first-touch
// page faults in these lists. A list in a block of capacity bytes at p was
// written from before up to after (fresh: into a new block): the warmer
// keeps the kWarmAhead bytes past its end mapped in, each page once, so that
// the memory held stays what the lists hold.
inline constexpr std::size_t kWarmAhead = std::size_t(256) << 10;

inline void warmAhead(NoxPageWarmer& warmer, void* p, std::size_t capacity, std::size_t before, std::size_t after,
                      bool fresh)
{
    // A new block starts at what was written; an old one was warmed up to
    // kWarmAhead past the last write.
    const std::size_t from = fresh ? after : std::max(before + kWarmAhead, after);
    const std::size_t to = std::min(after + kWarmAhead, capacity);
    if (to > from)
        warmer.warm(static_cast<char*>(p) + from, to - from);
}

} // namespace objgrow

template <class T>
class ObjGrowArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ObjGrowArray() = default;
    ObjGrowArray(const ObjGrowArray&) = delete;
    ObjGrowArray& operator=(const ObjGrowArray&) = delete;
    ~ObjGrowArray() { std::free(m_data); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }

    // Room for n more, by doubling; true when the block moved or grew. A
    // block large enough gets huge pages.
    bool reserveMore(std::size_t n)
    {
        if (m_size + n <= m_capacity)
            return false;
        const std::size_t capacity = std::max({m_size + n, 2 * m_capacity, std::size_t(16)});
        void* grown = std::realloc(m_data, capacity * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<T*>(grown);
        m_capacity = capacity;
        pyxAdviseHugePages(m_data, capacity * sizeof(T));
        return true;
    }
    void push_back(const T& v)
    {
        reserveMore(1);
        m_data[m_size++] = v;
    }
    void append(const T* p, std::size_t n, NoxPageWarmer* warmer = nullptr)
    {
        if (n == 0)
            return;
        const std::size_t before = m_size;
        const bool fresh = reserveMore(n);
        std::memcpy(m_data + m_size, p, n * sizeof(T));
        m_size += n;
        if (warmer)
            objgrow::warmAhead(*warmer, m_data, m_capacity * sizeof(T), before * sizeof(T), m_size * sizeof(T), fresh);
    }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
