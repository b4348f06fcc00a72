// Number scanning for the OBJ and MTL readers. Each function reads one value
// the way the C library's scanf conversions do (leading white space skipped,
// a '+' or '-' sign, exponents, inf and nan for floats), but in the C locale
// whatever the process locale, and from a bounded range: no character at or
// past `end` is taken into a value.
//
// The Padded forms also read ahead, in blocks of up to sixteen bytes: they
// need 32 readable bytes behind `end` (the block line reader leaves them)
// and the text to end in a character that is no digit (the reader's lines
// end in '\n'). Both forms give the same results.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The run of up to eight digits at p, from the eight bytes there: its length,
// and its value in *value.
inline int eightDigits(const char* p, std::uint64_t* value)
{
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t raw;
    std::memcpy(&raw, p, 8);
    // Bytes below '0' borrow from the next byte, but only bytes behind the
    // first non-digit are touched, and those are not used.
    std::uint64_t t = raw - 0x3030303030303030ull;
    std::uint64_t nonDigit = (t | (t + 0x7676767676767676ull)) & 0x8080808080808080ull;
    int n = nonDigit ? std::countr_zero(nonDigit) >> 3 : 8;
    if (n == 0) {
        *value = 0;
        return 0;
    }
    t <<= (8 - n) * 8; // the digits to the top, zeros below them
    t = t * 10 + (t >> 8);
    t = (((t & 0x000000FF000000FFull) * 0x000F424000000064ull) +
         (((t >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
        32;
    *value = t;
    return n;
}

inline constexpr std::uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The value of the n digits (0 to 8) at the low end of raw, or at p, from
// the eight bytes there.
inline std::uint64_t digitsWordValue(std::uint64_t raw, int n)
{
    // As in eightDigits: only the bytes behind the digits borrow.
    std::uint64_t t = raw - 0x3030303030303030ull;
    t = n ? t << ((8 - n) * 8) : 0;
    t = t * 10 + (t >> 8);
    return (((t & 0x000000FF000000FFull) * 0x000F424000000064ull) +
            (((t >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
           32;
}

inline std::uint64_t digitsValue(const char* p, int n)
{
    std::uint64_t raw;
    std::memcpy(&raw, p, 8);
    return digitsWordValue(raw, n);
}

// m * 10^-scale (m < 10^16, scale 0 to 8) as the float nearest to it, or
// false when a midpoint between two floats lies too close to tell: the
// product in double is within 3 units of its last place of the exact value,
// and the float nearest to it is the one nearest to the exact value unless a
// midpoint lies between them. The 29 bits below a float's last are 1
// followed by zeros at a midpoint.
inline bool nearestFloat(std::uint64_t m, int scale, float& out)
{
    static constexpr double kInvPow10[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
    const double d = double(std::int64_t(m)) * kInvPow10[scale];
    constexpr std::uint32_t kHalf = std::uint32_t(1) << 28, kNear = 8;
    if (std::uint32_t(std::bit_cast<std::uint64_t>(d) & ((std::uint64_t(1) << 29) - 1)) - (kHalf - kNear) <=
        2 * kNear)
        return false;
    out = float(d);
    return true;
}

// Bit k of each mask says what the text's byte k is.
struct DecimalMasks {
    std::uint64_t digit, dot, blank, minus;
};

// The usual number of an OBJ file, blanks, an optional '-', up to eight
// digits, and a '.' with up to eight more, from byte pos of the classified
// text at p on, ending before byte limit (limit at most 64), as scanReal
// reads it: the position behind it, or -1 when the text has any other shape,
// for scanReal to read. Reads up to eight bytes behind the number's first
// digit. The masks find where the number's parts lie, so that the next
// number's start does not wait for this one's digits. Without WithValue,
// only the shape is checked: a number of this shape always reads.
template <bool WithValue = true>
inline int maskedDecimal(const char* p, const DecimalMasks& m, int pos, int limit, float& out)
{
    const int s = std::countr_zero(~m.blank & (~std::uint64_t(0) << pos));
    if (s >= limit)
        return -1;
    const int negative = int(m.minus >> s) & 1;
    const int start = s + negative;
    const std::uint64_t from = ~std::uint64_t(0) << start;
    const int i = std::countr_zero(~(m.digit | m.dot) & from);
    if (i >= limit)
        return -1;
    const std::uint64_t dots = m.dot & from & ((std::uint64_t(1) << i) - 1);
    const int j = dots ? std::countr_zero(dots) : i;
    const int intDigits = j - start;
    const int fracDigits = dots ? i - j - 1 : 0;
    if ((dots & (dots - 1)) || intDigits > 8 || fracDigits > 8 || intDigits + fracDigits == 0 ||
        (p[i] | 0x20) == 'e')
        return -1;
    if constexpr (WithValue) {
        std::uint64_t value;
        if (intDigits + fracDigits <= 8) {
            // Both runs of digits in one word, the point taken out: one
            // conversion instead of two.
            std::uint64_t whole, fraction;
            std::memcpy(&whole, p + start, 8);
            std::memcpy(&fraction, p + j + 1, 8);
            const int n = intDigits + fracDigits;
            whole = intDigits ? whole << (64 - 8 * intDigits) >> (64 - 8 * intDigits) : 0;
            fraction = fracDigits ? fraction << (64 - 8 * fracDigits) >> (64 - 8 * fracDigits) : 0;
            value = digitsWordValue(whole | fraction << (8 * intDigits & 63), n);
        } else {
            value = digitsValue(p + start, intDigits) * kPow10Int[fracDigits] + digitsValue(p + j + 1, fracDigits);
        }
        float v;
        if (!nearestFloat(value, fracDigits, v))
            return -1;
        out = negative ? -v : v;
    }
    return i;
}

#if defined(__SSE2__)
// What maskedDecimal needs of the sixteen bytes at p.
inline DecimalMasks decimalMasks16(const char* p)
{
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i t = _mm_sub_epi8(b, _mm_set1_epi8('0'));
    auto bits = [](__m128i eq) { return std::uint64_t(unsigned(_mm_movemask_epi8(eq))); };
    return DecimalMasks{bits(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t)),
                        bits(_mm_cmpeq_epi8(b, _mm_set1_epi8('.'))), bits(_mm_cmpeq_epi8(b, _mm_set1_epi8(' '))),
                        bits(_mm_cmpeq_epi8(b, _mm_set1_epi8('-')))};
}

// maskedDecimal on the sixteen bytes at p (the 24 bytes there must be
// readable): the position behind the number, or null.
inline const char* blockDecimal(const char* p, float& out)
{
    const int r = maskedDecimal(p, decimalMasks16(p), 0, 16, out);
    return r < 0 ? nullptr : p + r;
}
#endif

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

// The decimal digits at q taken into m while m stays below 10^19, which a
// 64-bit integer holds: the position behind them, or null when there are
// more. Leading zeros cost nothing.
template <bool Padded>
inline const char* takeDigits(const char* q, const char* end, std::uint64_t& m)
{
    if constexpr (Padded) {
        // m below kRoom[n] takes n more digits: m * 10^n + v < 10^19.
        static constexpr std::uint64_t kRoom[] = {
            10000000000000000000ull, 1000000000000000000ull, 100000000000000000ull, 10000000000000000ull,
            1000000000000000ull,     100000000000000ull,     10000000000000ull,     1000000000000ull,
            100000000000ull};
        for (;;) {
            std::uint64_t v;
            const int n = eightDigits(q, &v);
            if (m >= kRoom[n])
                return nullptr;
            m = m * kPow10Int[n] + v;
            q += n;
            if (n < 8)
                return q;
        }
    } else {
        unsigned d;
        while (q < end && (d = unsigned(*q - '0')) <= 9) {
            if (m >= 1000000000000000000ull)
                return nullptr;
            m = m * 10 + d;
            ++q;
        }
        return q;
    }
}

// Decimals of up to 19 significant digits with at most a short exponent
// ("-12.5", "0.123456", "1.5e-3"), nearly every number of an OBJ file, as
// strtof rounds them. m * 10^e in double is within 3 units of its last
// place of the exact value; the float nearest to it is the float nearest to
// the exact value unless a midpoint between two floats lies between them,
// and a double that close to a midpoint (or outside the normal floats) is
// left to the general reader. Null when the text needs the general reader.
template <bool Padded>
inline const char* scanPlainDecimal(const char* p, const char* end, float& out)
{
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr double kInvPow10[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                           1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                           1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
    constexpr int kMaxPow = 22;
    std::uint64_t m = 0;
    const char* q = takeDigits<Padded>(p, end, m);
    if (!q)
        return nullptr;
    bool anyDigit = q != p;
    int exponent = 0;
    if (q < end && *q == '.') {
        const char* f = q + 1;
        q = takeDigits<Padded>(f, end, m);
        if (!q)
            return nullptr;
        exponent = -int(q - f);
        anyDigit = anyDigit || q != f;
    }
    if (!anyDigit)
        return nullptr;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        const bool negative = e < end && *e == '-';
        if (e < end && (*e == '-' || *e == '+'))
            ++e;
        int value = 0;
        const char* digits = e;
        while (e < end && unsigned(*e - '0') <= 9 && e - digits < 4)
            value = value * 10 + (*e++ - '0');
        if (e == digits || (e < end && unsigned(*e - '0') <= 9))
            return nullptr; // no exponent, or a long one
        exponent += negative ? -value : value;
        q = e;
    }
    if (m == 0) {
        out = 0.0f;
        return q;
    }
    if (exponent < -kMaxPow || exponent > kMaxPow)
        return nullptr;
    const double d = double(m) * (exponent < 0 ? kInvPow10[-exponent] : kPow10[exponent]);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
    // Normal floats: binary exponents -126 to 126, so that none rounds to
    // infinity.
    const unsigned binary = unsigned(bits >> 52) & 0x7FF;
    if (binary < 1023 - 126 || binary > 1023 + 126)
        return nullptr;
    // The 29 bits below a float's last are 1 followed by zeros at a midpoint.
    constexpr std::uint32_t kHalf = std::uint32_t(1) << 28, kNear = 8;
    if (std::uint32_t(bits & ((std::uint64_t(1) << 29) - 1)) - (kHalf - kNear) <= 2 * kNear)
        return nullptr;
    out = float(d);
    return q;
}

// One floating value as "%f" / "%lf" read it. Null when there is none; else
// the position behind the number.
template <class T, bool Padded = false>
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
        if (const char* q = scanPlainDecimal<Padded>(p + negative, end, out)) {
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
    return scanReal<float>(p, end, out);
}

inline const char* scanFloatPadded(const char* p, const char* end, float& out)
{
    return scanReal<float, true>(p, end, out);
}

inline const char* scanDouble(const char* p, const char* end, double& out)
{
    return scanReal<double>(p, end, out);
}

// One integer as "%d" reads it; a value beyond int saturates.
template <bool Padded = false>
inline const char* scanIntT(const char* p, const char* end, int& out)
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
    std::uint64_t v;
    constexpr std::uint64_t kBig = std::uint64_t(1) << 40; // far past int, and v * 10 cannot overflow
    if constexpr (Padded) {
        int n = eightDigits(p, &v);
        if (n == 0)
            return nullptr;
        p += n;
        if (n == 8) {
            unsigned d;
            while (p < end && (d = unsigned(*p - '0')) <= 9) {
                v = v < kBig ? v * 10 + d : v;
                ++p;
            }
        }
    } else {
        unsigned d = unsigned(*p - '0');
        if (d > 9)
            return nullptr;
        v = d;
        while (++p < end && (d = unsigned(*p - '0')) <= 9)
            v = v < kBig ? v * 10 + d : v;
    }
    constexpr std::uint64_t kMax = std::uint64_t(std::numeric_limits<int>::max());
    if (negative)
        out = v > kMax ? std::numeric_limits<int>::min() : -int(v);
    else
        out = v > kMax ? std::numeric_limits<int>::max() : int(v);
    return p;
}

inline const char* scanInt(const char* p, const char* end, int& out)
{
    return scanIntT<false>(p, end, out);
}

inline const char* scanIntPadded(const char* p, const char* end, int& out)
{
    return scanIntT<true>(p, end, out);
}

// Up to n values as "%f %f ..." reads them: the count of values read.
template <bool Padded = false>
inline int scanFloats(const char* p, const char* end, float* out, int n)
{
    int k = 0;
    while (k < n) {
        const char* q = nullptr;
#if defined(__SSE2__)
        if constexpr (Padded)
            q = p < end ? blockDecimal(p, out[k]) : nullptr;
#endif
        if (!q)
            q = scanReal<float, Padded>(p, end, out[k]);
        if (!q)
            break;
        p = q;
        ++k;
    }
    return k;
}

} // namespace objscan
