// The float text of the text writers as the library made it before the
// shortest digits came from one product per bound, kept here only as the
// reference the formatter must match byte for byte.
#pragma once

#include "NoxNumberText.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace floattextref {

using NoxNumberText::eightDigits;
using NoxNumberText::kDigitPairs;
using NoxNumberText::kMaxFloat;
using NoxNumberText::kPowersOfTen;
using NoxNumberText::putUnsigned;


__extension__ typedef unsigned __int128 U128;

// The significant digits of a decimal and its exponent: lead.digits x 10^exp,
// with `count` digits in all. `rest` holds the eight digits after the lead
// as characters, the first in its lowest byte, zeros past the count; held in
// a register, they are stored in fixed-size pieces without being read back.
struct Decimal {
    char lead = '0';
    std::uint64_t rest = 0x3030303030303030u;
    int count = 1;
    int exp = 0;
};

inline void store8(char* at, std::uint64_t v)
{
    std::memcpy(at, &v, 8);
}

// The decimal of m x 10^exp with m of nine digits (below 10^9), trailing
// zeros not counted.
inline Decimal nineDigits(std::uint64_t m, int exp)
{
    Decimal s;
    const std::uint64_t digits = eightDigits(m % 100000000);
    s.lead = char('0' + m / 100000000);
    s.rest = digits + 0x3030303030303030u;
    s.count = digits ? 9 - __builtin_clzll(digits) / 8 : 1;
    s.exp = exp;
    return s;
}

// "%g" layout of the shortest digits S (count d, no trailing zero): fixed
// while the exponent is within [-4, max(6, d)), with zeros between S and the
// point, else d.ddde[+-]XX.
inline char* layOut(char* out, bool negative, const Decimal& s)
{
    *out = '-';
    out += negative;
    const int d = s.count, exp = s.exp;
    const int precision = d > 6 ? d : 6;
    if (exp < -4 || exp >= precision) {
        out[0] = s.lead;
        out[1] = '.';
        store8(out + 2, s.rest);
        out += d > 1 ? d + 1 : 1;
        const int e = exp < 0 ? -exp : exp;
        out[0] = 'e';
        out[1] = exp < 0 ? '-' : '+';
        if (e >= 100) {
            out[2] = char('0' + e / 100);
            ++out;
        }
        std::memcpy(out + 2, kDigitPairs + e % 100 * 2, 2);
        return out + 4;
    }
    if (exp < 0) {
        store8(out, 0x3030303030302E30u); // "0.000000"
        out += 1 - exp;
        out[0] = s.lead;
        store8(out + 1, s.rest);
        return out + d;
    }
    out[0] = s.lead;
    store8(out + 1, s.rest); // with the zeros up to the point
    if (d <= exp + 1)
        return out + exp + 1;
    out[exp + 1] = '.';
    store8(out + exp + 2, s.rest >> (8 * exp));
    return out + d + 1;
}

// The shortest digits from the library's conversion, and printing and
// reading back where the shortest digits are not what "%g" prints. Exact for
// every float; the fast paths below leave it the values they do not take.
inline char* byConversion(char* at, float v)
{
    if (!std::isfinite(v))
        return std::to_chars(at, at + kMaxFloat, v, std::chars_format::general, 6).ptr;
    // Subnormal floats are spaced more coarsely than six digits: there the
    // shortest digits are not what "%g" prints, and printing and reading
    // back decides.
    if (v != 0 && std::fabs(v) < FLT_MIN) {
        for (int prec = 6;; ++prec) {
            const char* end = std::to_chars(at, at + kMaxFloat, v, std::chars_format::general, prec).ptr;
            float back = 0;
            std::from_chars(at, end, back);
            if (prec == 9 || back == v)
                return const_cast<char*>(end);
        }
    }
    char sci[32];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[16];
    std::memset(digits, '0', sizeof digits);
    int count = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    Decimal s;
    s.lead = digits[0];
    std::memcpy(&s.rest, digits + 1, 8);
    s.count = count;
    if (count == 1 && digits[0] == '0') { // "%g" prints "0" (or "-0")
        if (negative)
            *at++ = '-';
        *at++ = '0';
        return at;
    }
    if (p < r.ptr) {
        ++p;
        const bool negativeExp = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        for (; p < r.ptr; ++p)
            s.exp = s.exp * 10 + (*p - '0');
        if (negativeExp)
            s.exp = -s.exp;
    }
    return layOut(at, negative, s);
}

// 10^p for p in [0, 38], past what 64 bits hold.
inline U128 powerOfTen(int p)
{
    if (p < 20)
        return kPowersOfTen[p];
    return U128(kPowersOfTen[19]) * kPowersOfTen[p - 19];
}

inline constexpr int kDecadeOffset = 20;
inline constexpr double kDecadeStarts[] = {1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
                                    1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,
                                    1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,
                                    1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19};

// The shortest decimal that reads back as v has d digits and is then the
// nearest d-digit decimal to v, since that is closer than any other of its
// length (the even one of two as near: from eight digits on both can read
// back, and the shortest conversion takes the even one). With fewer than
// seven digits the nearest six-digit decimal reads back as well, and "%g"
// prints exactly it. Both ways below find d and that decimal m, with
// v ~ m x 10^(k+1-d); they correct k when v is outside [10^k, 10^(k+1)).
//
// v = M x 2^E with M the full 24-bit significand and no power of two, so
// that a float step is the same on both sides of v. A decimal reads back
// when it lies within half a step of v, the ends included when M is even
// (round-to-nearest-even reading takes them).
struct Shortest {
    std::uint64_t m = 0;
    int d = 0;
};

// v below 2^23 (E < 0), in one pass: the nine-digit decimals that read back
// form a range, and the most trailing zeros one of them has gives d. U holds
// 2 x 10^(8-k) x 2^24 (64 bits do from v = 10^-3 on, the common case).
// Answers how k is off (-1, 0, 1); s is set when it is not.
template <class U>
inline int ofFractionIn(std::uint32_t M, int E, int k, Shortest& s)
{
    const bool even = (M & 1) == 0;
    // In units of 2^(E-1) x 10^(k-8): v is x2, half a float step h2, and a
    // nine-digit decimal 2^shift.
    const int shift = 1 - E;
    const U unit = U(1) << shift;
    const U h2 = U(powerOfTen(8 - k));
    const U x2 = 2 * h2 * M;
    const std::uint64_t floorValue = std::uint64_t(x2 >> shift);
    if (floorValue < kPowersOfTen[8])
        return -1;
    if (floorValue >= kPowersOfTen[9])
        return 1;
    // The nine-digit decimals within the step: (below, top]. Branch-free
    // where the data decide: these branches cannot be predicted.
    const U lo = x2 - h2, hi = x2 + h2;
    const U ends = U(0) - U(even); // all ones when the ends count
    const std::uint64_t below = std::uint64_t((lo + ((unit - 1) & ends)) >> shift) - even;
    const std::uint64_t top = std::uint64_t((hi + ((unit - 1) & ~ends)) >> shift) - !even;
    // Digits that can go, three at most: six digits are what "%g" prints.
    // A multiple of 100 in the range makes one of 10 as well.
    const std::uint64_t quotients[4] = {floorValue, floorValue / 10, floorValue / 100, floorValue / 1000};
    const int removable = (top / 10 > below / 10) + (top / 100 > below / 100) + (top / 1000 > below / 1000);
    // The nearest of those with `removable` zeros: twice the rest against
    // the unit, in 2^(E-2) x 10^(k-8).
    const std::uint64_t q = quotients[removable];
    const std::uint64_t scale = kPowersOfTen[removable];
    const U rest2 = (U(floorValue - q * scale) << (shift + 1)) + 2 * (x2 & (unit - 1));
    const U half2 = U(scale) << shift;
    s = {q + ((rest2 > half2) | ((rest2 == half2) & (q & 1))), 9 - removable};
    return 0;
}

inline Shortest ofFraction(std::uint32_t M, int E, int& k)
{
    Shortest s;
    for (;;) {
        const int off = k >= -3 ? ofFractionIn<std::uint64_t>(M, E, k, s) : ofFractionIn<U128>(M, E, k, s);
        if (off == 0)
            return s;
        k += off;
    }
}

// v from 2^23 to 2^61 (E >= 0, a whole number): the nearest decimal of 6, 7,
// 8 and 9 digits in turn, until one reads back.
inline Shortest ofWhole(std::uint32_t M, int E, int& k)
{
    const bool even = (M & 1) == 0;
    const std::uint64_t value = std::uint64_t(M) << E;
    const U128 step = U128(1) << E;
    for (int d = 6;;) {
        const int p = d - 1 - k;
        std::uint64_t m = 0, floorValue = 0;
        bool fits = true;
        if (p >= 0) { // v x 10^p is whole
            floorValue = m = value * kPowersOfTen[p];
        } else {
            const std::uint64_t divisor = kPowersOfTen[-p];
            floorValue = value / divisor;
            const std::uint64_t rem = value % divisor;
            const bool up = rem > divisor - rem || (rem == divisor - rem && (floorValue & 1));
            m = floorValue + up;
            // |m x 10^q - v| < 2^E / 2.
            const U128 diff2 = 2 * U128(up ? divisor - rem : rem);
            fits = diff2 < step || (even && diff2 == step);
        }
        if (floorValue < kPowersOfTen[d - 1])
            --k;
        else if (floorValue >= kPowersOfTen[d])
            ++k;
        else if (fits || d == 9)
            return {m, d};
        else
            ++d;
    }
}

inline char* putFloat(char* at, float v)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    const bool negative = bits >> 31;
    const int biased = int(bits >> 23 & 0xFF);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (biased == 0 && fraction == 0) { // "%g" prints "0" (or "-0")
        *at = '-';
        at += negative;
        *at++ = '0';
        return at;
    }
    const int e2 = biased - 127;
    const std::uint32_t M = fraction | 0x800000;
    const int E = biased - 150;
    // Whole numbers below a million: "%g" prints them whole.
    if (e2 >= 0 && e2 < 20 && (M & ((1u << -E) - 1)) == 0 && (M >> -E) < 1000000) {
        *at = '-';
        at += negative;
        return putUnsigned(at, M >> -E);
    }
    // Subnormals, powers of two (whose step below is half the step above),
    // infinities, NaNs and magnitudes past 2^60 either way go the exact
    // long way.
    if (biased == 0 || biased == 0xFF || fraction == 0 || e2 < -60 || e2 > 60)
        return byConversion(at, v);

    // floor(e2 log10 2) is the decade or one below it; the nearest double
    // to 10^(k+1) tells which (the ways below correct it, should it not).
    int k = (e2 * 1233) >> 12;
    k += std::fabs(double(v)) >= kDecadeStarts[k + 1 + kDecadeOffset];
    const Shortest s = E < 0 ? ofFraction(M, E, k) : ofWhole(M, E, k);
    if (s.m == kPowersOfTen[s.d]) // rounded up into the next decade
        return layOut(at, negative, nineDigits(kPowersOfTen[8], k + 1));
    return layOut(at, negative, nineDigits(s.m * kPowersOfTen[9 - s.d], k));
}

} // namespace floattextref
