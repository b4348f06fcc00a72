// The OBJ collector's lists of vertices and texture coordinates: trivially
// copyable items in one block that grows by doubling. A large block is a
// mapping of its own that grows by remapping its pages, never by copying
// them into fresh ones, which would each take a page fault: realloc does not
// promise that, and copies a block below the allocator's mapping threshold,
// which rises to tens of megabytes once blocks that size have been freed.
// The lists grow by runs of thousands of items while a file is read, and
// stay the collector's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <type_traits>

template <class T>
class ObjGrowArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ObjGrowArray() = default;
    ObjGrowArray(const ObjGrowArray&) = delete;
    ObjGrowArray& operator=(const ObjGrowArray&) = delete;
    ~ObjGrowArray() { release(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }

    // Room for n more, by doubling. A block large enough gets huge pages.
    void reserveMore(std::size_t n)
    {
        if (m_size + n <= m_capacity)
            return;
        if (n > std::size_t(-1) / sizeof(T) / 4 - m_size)
            throw std::bad_alloc();
        const std::size_t capacity = std::max({m_size + n, 2 * m_capacity, std::size_t(16)});
        if (capacity * sizeof(T) < kMappedBytes) {
            void* grown = std::realloc(m_data, capacity * sizeof(T));
            if (!grown)
                throw std::bad_alloc();
            m_data = static_cast<T*>(grown);
            m_capacity = capacity;
            return;
        }
        const std::size_t bytes = (capacity * sizeof(T) + kHuge - 1) & ~(kHuge - 1);
        void* grown = mapAligned(bytes);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        // The pages written so far move into the new block's start, none is
        // copied; a system that will not move them has them copied.
        if (m_mapped) {
            if (::mremap(m_data, m_mappedBytes, m_mappedBytes, MREMAP_MAYMOVE | MREMAP_FIXED, grown) == MAP_FAILED) {
                std::memcpy(grown, m_data, m_size * sizeof(T));
                ::munmap(m_data, m_mappedBytes);
            }
        } else {
            if (m_size > 0)
                std::memcpy(grown, m_data, m_size * sizeof(T));
            std::free(m_data);
        }
        m_data = static_cast<T*>(grown);
        m_mapped = true;
        m_mappedBytes = bytes;
        m_capacity = bytes / sizeof(T);
    }
    void push_back(const T& v)
    {
        reserveMore(1);
        m_data[m_size++] = v;
    }
    void append(const T* p, std::size_t n)
    {
        if (n == 0)
            return;
        reserveMore(n);
        std::memcpy(m_data + m_size, p, n * sizeof(T));
        m_size += n;
    }
    void appendFilled(const T& v, std::size_t n)
    {
        reserveMore(n);
        std::fill_n(m_data + m_size, n, v);
        m_size += n;
    }

private:
    // Blocks from this size on are mappings of their own, in whole huge
    // pages: a huge page can back only an aligned range not written yet,
    // which a block that moves to wherever the system likes seldom has.
    static constexpr std::size_t kMappedBytes = std::size_t(1) << 20;
    static constexpr std::size_t kHuge = std::size_t(2) << 20;

    // A new mapping of bytes (whole huge pages) at a huge page's start,
    // advised to take huge pages, or MAP_FAILED.
    static void* mapAligned(std::size_t bytes)
    {
        void* p = ::mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return p;
        const auto start = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t aligned = (start + kHuge - 1) & ~(kHuge - 1);
        if (aligned > start)
            ::munmap(p, aligned - start);
        if (aligned - start < kHuge)
            ::munmap(reinterpret_cast<void*>(aligned + bytes), kHuge - (aligned - start));
        void* block = reinterpret_cast<void*>(aligned);
        ::madvise(block, bytes, MADV_HUGEPAGE);
        return block;
    }

    void release()
    {
        if (m_mapped)
            ::munmap(m_data, m_mappedBytes);
        else
            std::free(m_data);
    }

    T* m_data = nullptr;
    bool m_mapped = false;
    std::size_t m_mappedBytes = 0;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
