// The one place bytes are swapped: file values of 2, 4 or 8 bytes between the
// file's byte order and the machine's.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace NoxByteOrder {

inline constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

// v with its bytes in the opposite order (any value of 1, 2, 4 or 8 bytes).
template <class T>
T swapped(T v)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8) {
        using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                     std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        U u;
        std::memcpy(&u, &v, sizeof(T));
        if constexpr (sizeof(T) == 2)
            u = __builtin_bswap16(u);
        else if constexpr (sizeof(T) == 4)
            u = __builtin_bswap32(u);
        else
            u = __builtin_bswap64(u);
        std::memcpy(&v, &u, sizeof(T));
    } else {
        static_assert(sizeof(T) == 1, "only 1, 2, 4 and 8 byte values are swapped");
    }
    return v;
}

inline void swapEach32(void* p, std::size_t count);

// Reverses each of count elements of size bytes in place.
inline void swapEach(void* p, std::size_t count, std::size_t size)
{
    auto* b = static_cast<unsigned char*>(p);
    switch (size) {
    case 0:
    case 1:
        return;
    case 4:
        swapEach32(p, count);
        return;
    default:
        for (std::size_t i = 0; i < count; ++i, b += size)
            std::reverse(b, b + size);
    }
}

namespace detail {

[[gnu::always_inline]] inline void swapEach32Loop(unsigned char* b, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t u;
        std::memcpy(&u, b + 4 * i, 4);
        u = __builtin_bswap32(u);
        std::memcpy(b + 4 * i, &u, 4);
    }
}

// Inlined into each entry below, so that each is vectorised for its target.
[[gnu::always_inline]] inline void copySwapped32Loop(const unsigned char* __restrict src, std::size_t count,
                                                     unsigned char* __restrict dst)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t u;
        std::memcpy(&u, src + 4 * i, 4);
        u = __builtin_bswap32(u);
        std::memcpy(dst + 4 * i, &u, 4);
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
#define NOX_BYTEORDER_X86 1
__attribute__((target("avx2"))) inline void copySwapped32Avx2(const unsigned char* __restrict src, std::size_t count,
                                                              unsigned char* __restrict dst)
{
    copySwapped32Loop(src, count, dst);
}

__attribute__((target("ssse3"))) inline void copySwapped32Ssse3(const unsigned char* __restrict src,
                                                                std::size_t count, unsigned char* __restrict dst)
{
    copySwapped32Loop(src, count, dst);
}

__attribute__((target("avx2"))) inline void swapEach32Avx2(unsigned char* b, std::size_t count)
{
    swapEach32Loop(b, count);
}

__attribute__((target("ssse3"))) inline void swapEach32Ssse3(unsigned char* b, std::size_t count)
{
    swapEach32Loop(b, count);
}

inline int shuffleLevel()
{
    static const int level = __builtin_cpu_supports("avx2") ? 2 : __builtin_cpu_supports("ssse3") ? 1 : 0;
    return level;
}
#endif

} // namespace detail

// Reverses the bytes of each of count 4-byte values in place: readers run it
// over every array they read, so it is built, as copySwapped32 below, for
// processors with byte shuffles too.
inline void swapEach32(void* p, std::size_t count)
{
    auto* b = static_cast<unsigned char*>(p);
#ifdef NOX_BYTEORDER_X86
    const int level = detail::shuffleLevel();
    if (level == 2)
        return detail::swapEach32Avx2(b, count);
    if (level == 1)
        return detail::swapEach32Ssse3(b, count);
#endif
    detail::swapEach32Loop(b, count);
}

// Copies count 4-byte values from in to out reversing each one's bytes; the
// two must not overlap. Array writers run it over every byte they write, so
// it is one plain loop the compiler vectorises, built again for processors
// with byte shuffles when the build targets older ones.
inline void copySwapped32(const void* __restrict in, std::size_t count, void* __restrict out)
{
    const auto* src = static_cast<const unsigned char*>(in);
    auto* dst = static_cast<unsigned char*>(out);
#ifdef NOX_BYTEORDER_X86
    const int level = detail::shuffleLevel();
    if (level == 2)
        return detail::copySwapped32Avx2(src, count, dst);
    if (level == 1)
        return detail::copySwapped32Ssse3(src, count, dst);
#endif
    detail::copySwapped32Loop(src, count, dst);
}

// A 4-byte value stored little-endian whatever the machine.
inline void putLittleEndian32(unsigned char* p, std::uint32_t u)
{
    if constexpr (!kLittleEndianHost)
        u = __builtin_bswap32(u);
    std::memcpy(p, &u, 4);
}

// A 2-byte value stored little-endian whatever the machine.
inline void putLittleEndian16(unsigned char* p, std::uint16_t u)
{
    if constexpr (!kLittleEndianHost)
        u = __builtin_bswap16(u);
    std::memcpy(p, &u, 2);
}

// The values stored little-endian at p.
inline std::uint16_t getLittleEndian16(const unsigned char* p)
{
    std::uint16_t u;
    std::memcpy(&u, p, 2);
    return kLittleEndianHost ? u : __builtin_bswap16(u);
}

inline std::uint32_t getLittleEndian32(const unsigned char* p)
{
    std::uint32_t u;
    std::memcpy(&u, p, 4);
    return kLittleEndianHost ? u : __builtin_bswap32(u);
}

} // namespace NoxByteOrder
