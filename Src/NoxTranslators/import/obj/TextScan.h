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

namespace objscan {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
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
    p = skipSpace(p, end);
    if (p >= end)
        return nullptr;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (p >= end || unsigned(*p - '0') > 9)
        return nullptr;
    // Fast path for the usual short index.
    std::int64_t v = 0;
    const char* q = p;
    while (q < end && unsigned(*q - '0') <= 9 && q - p < 18)
        v = v * 10 + (*q++ - '0');
    if (q < end && unsigned(*q - '0') <= 9) {
        while (q < end && unsigned(*q - '0') <= 9)
            ++q;
        v = std::numeric_limits<std::int64_t>::max();
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max())
        v = std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        v = std::numeric_limits<int>::min();
    out = int(v);
    return q;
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
