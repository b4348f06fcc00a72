// Number scanning for the OBJ and MTL readers. Each function reads one value
// the way the C library's scanf conversions do (leading white space skipped,
// a '+' or '-' sign, exponents, inf and nan for floats), but in the C locale
// whatever the process locale, and from a bounded range: text never runs
// past `end`. The readers' lines always have a '\n' at `end`.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace objscan {

// The C locale's white space: blank, \t, \n, \v, \f, \r.
inline bool isSpace(char c)
{
    return c == ' ' || unsigned(c - '\t') <= unsigned('\r' - '\t');
}

inline const char* skipSpace(const char* p, const char* end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

inline const char* skipBlanks(const char* p, const char* end)
{
    while (p < end && *p == ' ')
        ++p;
    return p;
}

// A value out of the type's range: what strtod makes of it (infinity for a
// too large magnitude, zero for a too small one).
template <class T>
inline T outOfRange(const char* b, const char* e)
{
    bool negative = *b == '-';
    bool tinyExponent = false;
    for (const char* q = b; q + 1 < e; ++q)
        if (*q == 'e' || *q == 'E') {
            tinyExponent = q[1] == '-';
            break;
        }
    T v = tinyExponent ? T(0) : std::numeric_limits<T>::infinity();
    return negative ? -v : v;
}

// Plain decimals without exponent ("-12.5", "0.123456"), the usual OBJ
// numbers: at most nine digits that make an integer m <= 2^24, over a power
// of ten. Both are exact floats, so one division rounds correctly, as strtof
// would. Null when the text needs the general reader.
inline const char* scanShortDecimal(const char* p, const char* end, float& out)
{
    static constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};
    const char* q = p;
    std::uint32_t m = 0;
    int digits = 0;
    while (q < end && unsigned(*q - '0') <= 9) {
        m = m * 10 + std::uint32_t(*q++ - '0');
        if (++digits > 9)
            return nullptr;
    }
    int scale = 0;
    if (q < end && *q == '.') {
        ++q;
        while (q < end && unsigned(*q - '0') <= 9) {
            m = m * 10 + std::uint32_t(*q++ - '0');
            ++scale;
            if (++digits > 9)
                return nullptr;
        }
    }
    if (digits == 0 || m > (std::uint32_t(1) << 24) || (q < end && (*q == 'e' || *q == 'E')))
        return nullptr;
    out = float(m) / kPow10[scale];
    return q;
}

// One floating value as "%f" / "%lf" read it. Null when there is none; else
// the position behind the number.
template <class T>
inline const char* scanReal(const char* p, const char* end, T& out)
{
    p = skipSpace(p, end);
    if (p >= end)
        return nullptr;
    const char* b = p;
    bool plus = *p == '+';
    if (plus)
        ++p;
    if (p >= end || (plus && *p == '-'))
        return nullptr;
    if constexpr (std::is_same_v<T, float>) {
        bool negative = *p == '-';
        if (const char* q = scanShortDecimal(p + negative, end, out)) {
            if (negative)
                out = -out;
            return q;
        }
    }
    T v{};
    auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return nullptr;
    if (r.ec == std::errc::result_out_of_range)
        v = outOfRange<T>(b, r.ptr);
    out = v;
    return r.ptr;
}

inline const char* scanFloat(const char* p, const char* end, float& out)
{
    return scanReal(p, end, out);
}

inline const char* scanDouble(const char* p, const char* end, double& out)
{
    return scanReal(p, end, out);
}

// One integer as "%d" reads it; a value beyond int saturates.
inline const char* scanInt(const char* p, const char* end, int& out)
{
    while (p < end && isSpace(*p))
        ++p;
    if (p >= end)
        return nullptr;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        if (++p >= end)
            return nullptr;
    }
    unsigned d = unsigned(*p - '0');
    if (d > 9)
        return nullptr;
    std::uint64_t v = d;
    constexpr std::uint64_t kBig = std::uint64_t(1) << 40; // far past int, and v * 10 cannot overflow
    while (++p < end && (d = unsigned(*p - '0')) <= 9)
        v = v < kBig ? v * 10 + d : v;
    constexpr std::uint64_t kMax = std::uint64_t(std::numeric_limits<int>::max());
    if (negative)
        out = v > kMax ? std::numeric_limits<int>::min() : -int(v);
    else
        out = v > kMax ? std::numeric_limits<int>::max() : int(v);
    return p;
}

// Up to n values as "%f %f ..." reads them: the count of values read.
inline int scanFloats(const char* p, const char* end, float* out, int n)
{
    int k = 0;
    while (k < n) {
        const char* q = scanFloat(p, end, out[k]);
        if (!q)
            break;
        p = q;
        ++k;
    }
    return k;
}

} // namespace objscan
