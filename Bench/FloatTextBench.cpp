// Float text of the text writers: nanoseconds a float for NoxNumberText's
// putFloat against the standard library's shortest conversion
// (std::to_chars, whose layout differs) and snprintf "%g" (six digits, not
// always exact), on the numbers writers meet: coordinates read from "%.5f"
// text, the unit normals an STL writer makes, measured coordinates of eight
// or nine digits, and random bit patterns. Rounds alternate the three; the
// medians and the ratio to std::to_chars are printed.
//
//   FloatTextBench [millions=2] [rounds=9]
#include "NoxNumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds to write every value, a blank after each, into out; the bytes go
// into a sum so that the work cannot be left out.
double timeWriting(const std::vector<float>& values, std::vector<char>& out,
                   const std::function<char*(char*, float)>& put, std::uint64_t& sum)
{
    const auto t0 = std::chrono::steady_clock::now();
    char* at = out.data();
    for (const float v : values) {
        at = put(at, v);
        *at++ = ' ';
    }
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sum += std::uint64_t(at - out.data()) + std::uint8_t(out[std::size_t(at - out.data()) / 2]);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    const double millions = argc > 1 ? std::atof(argv[1]) : 2.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const std::size_t n = std::size_t(std::max(1.0, millions * 1e6));
    std::mt19937 rng(2027);
    std::uniform_int_distribution<int> fixed5(-800000, 800000);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), jitter(-0.5f, 0.5f);
    const struct {
        const char* name;
        std::function<float()> next;
    } kinds[] = {
        {"%.5f coordinates", [&] { return float(fixed5(rng)) / 100000.0f; }},
        {"unit normals",
         [&] {
             const float x = 0.3f * unit(rng), y = 0.3f * unit(rng), len = std::sqrt(x * x + y * y + 1.0f);
             const float c[3] = {x / len, y / len, 1.0f / len};
             return c[rng() % 3];
         }},
        {"measured", [&] { return float(rng() % 2000) + jitter(rng); }},
        {"bit patterns", [&] { return std::bit_cast<float>(std::uint32_t(rng())); }},
    };
    const std::function<char*(char*, float)> ours = [](char* at, float v) {
        return NoxNumberText::putFloat(at, v);
    };
    const std::function<char*(char*, float)> toChars = [](char* at, float v) {
        return std::to_chars(at, at + 32, v).ptr;
    };
    const std::function<char*(char*, float)> printfG = [](char* at, float v) {
        return at + std::snprintf(at, 32, "%g", double(v));
    };
    std::vector<char> out(n * 34);
    std::uint64_t sum = 0;
    std::printf("%zu floats a kind, %d rounds (medians, ns a float)\n", n, rounds);
    std::printf("%-18s %9s %12s %9s %16s\n", "", "putFloat", "std::to_chars", "%g", "ours / to_chars");
    for (const auto& kind : kinds) {
        std::vector<float> values(n);
        for (float& v : values)
            v = kind.next();
        std::vector<double> a, b, c;
        for (int r = 0; r < rounds; ++r) {
            a.push_back(timeWriting(values, out, ours, sum));
            b.push_back(timeWriting(values, out, toChars, sum));
            c.push_back(timeWriting(values, out, printfG, sum));
        }
        const double scale = 1e9 / double(n);
        std::printf("%-18s %9.1f %12.1f %9.1f %16.2f\n", kind.name, median(a) * scale, median(b) * scale,
                    median(c) * scale, median(a) / median(b));
    }
    std::printf("(checksum %llu)\n", static_cast<unsigned long long>(sum % 1000));
    return 0;
}
