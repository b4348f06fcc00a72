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
        const std::size_t bytes = (capacity * sizeof(T) + kPage - 1) & ~(kPage - 1);
        void* grown;
        if (m_mapped) {
            grown = ::mremap(m_data, m_mappedBytes, bytes, MREMAP_MAYMOVE);
        } else {
            grown = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (grown != MAP_FAILED) {
                if (m_size > 0)
                    std::memcpy(grown, m_data, m_size * sizeof(T));
                std::free(m_data);
            }
        }
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<T*>(grown);
        m_mapped = true;
        m_mappedBytes = bytes;
        m_capacity = bytes / sizeof(T);
        // All of it: advice on a part would split the mapping, which then
        // could no longer be remapped as one.
        ::madvise(m_data, bytes, MADV_HUGEPAGE);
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

private:
    // Blocks from this size on are mappings of their own.
    static constexpr std::size_t kMappedBytes = std::size_t(1) << 20;
    static constexpr std::size_t kPage = 4096;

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
