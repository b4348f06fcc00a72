#include "DamagedVariants.h"

#include <cctype>
#include <cstdint>

namespace noxtest {
namespace {

// Counts a hostile file may claim: the largest, the largest that still fits a
// 32-bit size when multiplied by small records, negative ones and zero.
constexpr std::uint32_t kHugeCounts[] = {0x7FFFFFFFu, 0x40000000u, 0x00FFFFFFu, 0xFFFFFFFFu, 0x80000000u, 0u};

std::size_t strideFor(std::size_t n, std::size_t maxPositions)
{
    if (maxPositions == 0 || n <= maxPositions)
        return 1;
    return (n + maxPositions - 1) / maxPositions;
}

} // namespace

std::size_t forEachDamagedVariant(std::string_view original,
                                  const std::function<void(const DamagedVariant&)>& visit,
                                  const DamagedVariantOptions& options)
{
    std::size_t count = 0;
    const std::size_t n = original.size();
    const std::size_t stride = strideFor(n, options.maxPositions);
    auto call = [&](std::string what, std::string_view bytes) {
        ++count;
        visit(DamagedVariant{std::move(what), bytes});
    };

    if (options.truncations)
        for (std::size_t len = 0; len < n; len += stride)
            call("cut at " + std::to_string(len), original.substr(0, len));

    std::string b(original);
    if (options.byteChanges)
        for (std::size_t i = 0; i < n; i += stride) {
            const auto orig = static_cast<unsigned char>(original[i]);
            for (unsigned char v : {static_cast<unsigned char>(0), static_cast<unsigned char>(0xFF),
                                    static_cast<unsigned char>(orig + 1), static_cast<unsigned char>(orig - 1)}) {
                if (v == orig)
                    continue;
                b[i] = char(v);
                call("byte " + std::to_string(i) + " = " + std::to_string(v), b);
            }
            b[i] = original[i];
        }

    if (options.hugeCounts && n >= 4)
        for (std::size_t i = 0; i + 4 <= n; i += stride) {
            for (std::uint32_t c : kHugeCounts) {
                for (bool bigEndian : {true, false}) {
                    for (int k = 0; k < 4; ++k) {
                        const int shift = bigEndian ? 8 * (3 - k) : 8 * k;
                        b[i + std::size_t(k)] = char((c >> shift) & 0xFF);
                    }
                    call("count at " + std::to_string(i) + " = " + std::to_string(c) + (bigEndian ? " (BE)" : " (LE)"),
                         b);
                }
            }
            for (int k = 0; k < 4; ++k)
                b[i + std::size_t(k)] = original[i + std::size_t(k)];
        }

    if (options.textEdits) {
        // Each line cut in half: the rest of the file follows the broken line.
        std::size_t lineNo = 0;
        for (std::size_t start = 0; start < n; ++lineNo) {
            std::size_t end = original.find('\n', start);
            if (end == std::string_view::npos)
                end = n;
            if (end - start >= 2 && lineNo % stride == 0) {
                const std::size_t mid = start + (end - start) / 2;
                std::string cut(original.substr(0, mid));
                cut.append(original.substr(end));
                call("line " + std::to_string(lineNo) + " cut in half", cut);
            }
            start = end + 1;
        }
        // Each run of digits replaced by numbers no count can be.
        std::size_t run = 0;
        for (std::size_t i = 0; i < n;) {
            if (!std::isdigit(static_cast<unsigned char>(original[i]))) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < n && std::isdigit(static_cast<unsigned char>(original[j])))
                ++j;
            if (run++ % stride == 0)
                for (const char* big : {"2147483647", "4294967296", "99999999999999999999"}) {
                    std::string edited(original.substr(0, i));
                    edited += big;
                    edited.append(original.substr(j));
                    call("number at " + std::to_string(i) + " = " + big, edited);
                }
            i = j;
        }
    }
    return count;
}

} // namespace noxtest
