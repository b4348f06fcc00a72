#include "NoxToolMemory.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace noxtool {

void prepareHeapForScene(std::uintmax_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    static bool done = false;
    if (done)
        return;
    done = true;
    constexpr std::uintmax_t kMiB = std::uintmax_t(1) << 20;
    // Blocks up to the C library's largest heap block come from the heap
    // (larger ones stay mappings of their own); the heap grows once by twice
    // the scene, at most 1 GB, and gives nothing back while the tool runs.
    const std::uintmax_t pad = std::min<std::uintmax_t>(1024 * kMiB, 2 * bytes + 32 * kMiB);
    mallopt(M_MMAP_THRESHOLD, int(32 * kMiB));
    mallopt(M_TRIM_THRESHOLD, int(std::min<std::uintmax_t>(INT_MAX, 2 * pad)));
    mallopt(M_TOP_PAD, int(pad));
    // A block larger than the heap's free top makes it grow now.
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* grow = std::malloc(std::size_t(kMiB));
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Only the part the heap grew by, and only when it really grew (an
    // allocator that does not use the heap leaves it as it was): none of it
    // has been written yet, so every 2 MB of it can be a 2 MB page.
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t b = (before + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t e = after & ~(kPage - 1);
    if (grow && before != std::uintptr_t(-1) && e > b && e - b > pad / 2)
        madvise(reinterpret_cast<void*>(b), e - b, MADV_HUGEPAGE);
    std::free(grow);
    mallopt(M_TOP_PAD, 128 * 1024); // the C library's own default
#else
    (void)bytes;
#endif
}

void prepareHeapForThreads()
{
#if defined(__GLIBC__)
    static bool done = false;
    if (done)
        return;
    done = true;
    // The pad a heap grows by beyond a request and keeps when it shrinks;
    // untouched, it takes no memory.
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

} // namespace noxtool
