#include "NoxNumberText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace NoxNumberText {

const char kDigitPairs[201] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

namespace {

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

void store8(char* at, std::uint64_t v)
{
    std::memcpy(at, &v, 8);
}

// The decimal of m x 10^exp with m of nine digits (below 10^9), trailing
// zeros not counted.
Decimal nineDigits(std::uint64_t m, int exp)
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
char* layOut(char* out, bool negative, const Decimal& s)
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

// Subnormals, infinities and NaNs, by the library's conversion. Subnormal
// floats are spaced more coarsely than six digits: there the shortest
// digits are not what "%g" prints, and printing and reading back decides.
char* byConversion(char* at, float v)
{
    if (!std::isfinite(v))
        return std::to_chars(at, at + kMaxFloat, v, std::chars_format::general, 6).ptr;
    for (int prec = 6;; ++prec) {
        const char* end = std::to_chars(at, at + kMaxFloat, v, std::chars_format::general, prec).ptr;
        float back = 0;
        std::from_chars(at, end, back);
        if (prec == 9 || back == v)
            return const_cast<char*>(end);
    }
}

// 10^p for p from -31 to 45 (the decades of the normal floats' steps), as
// g x 2^(e-63) with g in [2^63, 2^64), e = floor(log2 10^p): exact where that
// is a whole number (p from 0 to 27), else rounded up.
constexpr int kLowestPower = -31;
constexpr std::uint64_t kScaledPowers[77] = {
    0x81CEB32C4B43FCF5u, 0xA2425FF75E14FC32u, 0xCAD2F7F5359A3B3Fu,
    0xFD87B5F28300CA0Eu, 0x9E74D1B791E07E49u, 0xC612062576589DDBu,
    0xF79687AED3EEC552u, 0x9ABE14CD44753B53u, 0xC16D9A0095928A28u,
    0xF1C90080BAF72CB2u, 0x971DA05074DA7BEFu, 0xBCE5086492111AEBu,
    0xEC1E4A7DB69561A6u, 0x9392EE8E921D5D08u, 0xB877AA3236A4B44Au,
    0xE69594BEC44DE15Cu, 0x901D7CF73AB0ACDAu, 0xB424DC35095CD810u,
    0xE12E13424BB40E14u, 0x8CBCCC096F5088CCu, 0xAFEBFF0BCB24AAFFu,
    0xDBE6FECEBDEDD5BFu, 0x89705F4136B4A598u, 0xABCC77118461CEFDu,
    0xD6BF94D5E57A42BDu, 0x8637BD05AF6C69B6u, 0xA7C5AC471B478424u,
    0xD1B71758E219652Cu, 0x83126E978D4FDF3Cu, 0xA3D70A3D70A3D70Bu,
    0xCCCCCCCCCCCCCCCDu, 0x8000000000000000u, 0xA000000000000000u,
    0xC800000000000000u, 0xFA00000000000000u, 0x9C40000000000000u,
    0xC350000000000000u, 0xF424000000000000u, 0x9896800000000000u,
    0xBEBC200000000000u, 0xEE6B280000000000u, 0x9502F90000000000u,
    0xBA43B74000000000u, 0xE8D4A51000000000u, 0x9184E72A00000000u,
    0xB5E620F480000000u, 0xE35FA931A0000000u, 0x8E1BC9BF04000000u,
    0xB1A2BC2EC5000000u, 0xDE0B6B3A76400000u, 0x8AC7230489E80000u,
    0xAD78EBC5AC620000u, 0xD8D726B7177A8000u, 0x878678326EAC9000u,
    0xA968163F0A57B400u, 0xD3C21BCECCEDA100u, 0x84595161401484A0u,
    0xA56FA5B99019A5C8u, 0xCECB8F27F4200F3Au, 0x813F3978F8940985u,
    0xA18F07D736B90BE6u, 0xC9F2C9CD04674EDFu, 0xFC6F7C4045812297u,
    0x9DC5ADA82B70B59Eu, 0xC5371912364CE306u, 0xF684DF56C3E01BC7u,
    0x9A130B963A6C115Du, 0xC097CE7BC90715B4u, 0xF0BDC21ABB48DB21u,
    0x96769950B50D88F5u, 0xBC143FA4E250EB32u, 0xEB194F8E1AE525FEu,
    0x92EFD1B8D0CF37BFu, 0xB7ABC627050305AEu, 0xE596B7B0C643C71Au,
    0x8F7E32CE7BEA5C70u, 0xB35DBF821AE4F38Cu,
};

// round-to-odd(g x c / 2^64), from the top 32 bits of its fraction: kept
// odd when they are not all zero, so that it compares with even numbers as
// the exact product does. Below them is only g's rounding (c x g < 2^94, g
// at most 2^-63 off): no float's true fraction is that small (all 2^32 were
// compared with the exact formatter).
std::uint64_t roundToOddHigh(std::uint64_t g, std::uint64_t c)
{
    const U128 p = U128(g) * c;
    return std::uint64_t(p >> 64) | ((std::uint64_t(p) >> 32) != 0);
}

// The shortest decimal that reads back as v = c x 2^q, the nearest to v of
// its length (the even one of two as near), as m x 10^k. Six digits and
// fewer are also what "%g" prints: only one six-digit decimal fits in a
// float's step.
//
// The decimals that read back lie within half a step of v, the ends
// included when c is even (round-to-nearest-even reading takes them); a
// power of two has half a step below. k is chosen so that 10^k is at most
// that range's width and 10^(k+1) more than it: a multiple of 10^(k+1) that
// reads back is the only one and the shortest; otherwise one of the two
// multiples of 10^k around v reads back, and the nearer one is taken. The ends and v are measured in
// quarters of 10^k, rounded to odd: that keeps every comparison with a
// multiple of two quarters exact.
struct Shortest {
    std::uint64_t m = 0;
    int k = 0;
};

Shortest shortestOf(std::uint32_t c, int q, bool halfStepBelow)
{
    const int k = int((std::int64_t(q) * 661971961083 - (halfStepBelow ? 274743187321 : 0)) >> 41);
    const int e = int((std::int64_t(-k) * 913124641741) >> 38); // floor(log2 10^-k)
    const std::uint64_t g = kScaledPowers[-k - kLowestPower];
    // v x 10^-k in quarters is c x 4 x 2^q x 10^-k = (c << (2 + h)) x g / 2^64
    // with h = q + e + 1, from 1 to 4.
    const int h = q + e + 1;
    const std::uint64_t cb = std::uint64_t(c) << (2 + h);
    const std::uint64_t half = std::uint64_t(2) << h;
    const std::uint64_t vb = roundToOddHigh(g, cb);
    const std::uint64_t vbl = roundToOddHigh(g, cb - (halfStepBelow ? half / 2 : half));
    const std::uint64_t vbr = roundToOddHigh(g, cb + half);
    const std::uint64_t out = c & 1; // the ends do not read back
    const std::uint64_t s = vb >> 2;
    const std::uint64_t s10 = s / 10 * 10;
    const bool s10In = vbl + out <= s10 << 2, t10In = ((s10 + 10) << 2) + out <= vbr;
    const bool sIn = vbl + out <= s << 2, tIn = ((s + 1) << 2) + out <= vbr;
    // Of s and t = s + 1 when both read back, the nearer, or the even one.
    const std::uint64_t mid = (2 * s + 1) << 1;
    const bool nearerS = vb < mid || (vb == mid && (s & 1) == 0);
    // Chosen by arithmetic: which way these go cannot be predicted.
    const std::uint64_t byTen = s10 + 10 * std::uint64_t(t10In);
    const std::uint64_t byOne = s + std::uint64_t(!sIn || (tIn && !nearerS));
    const std::uint64_t useTen = 0 - std::uint64_t(s10In != t10In);
    return {byOne ^ ((byOne ^ byTen) & useTen), k};
}

} // namespace

char* putFloat(char* at, float v)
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
    // Subnormals, infinities and NaNs go the exact long way.
    if (biased == 0 || biased == 0xFF)
        return byConversion(at, v);
    // A power of two has half a step below, but for the lowest, where the
    // subnormals go on with the same step.
    const Shortest s = shortestOf(M, E, fraction == 0 && biased > 1);
    // m has seven to nine digits.
    const int count = 7 + (s.m >= kPowersOfTen[7]) + (s.m >= kPowersOfTen[8]);
    return layOut(at, negative, nineDigits(s.m * kPowersOfTen[9 - count], s.k + count - 1));
}

} // namespace NoxNumberText
