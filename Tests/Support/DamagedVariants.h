// The damaged variants of a fixture that every reader's tests feed through
// its whole import: a reader must answer each with true or with its message,
// never crash, hang or allocate without bound, and what it built must pass
// the shared scene check (SceneCheck.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace noxtest {

struct DamagedVariantOptions {
    bool truncations = true; // every length from 0 to size - 1
    bool byteChanges = true; // every byte set to 0, 0xFF, +1 and -1
    bool hugeCounts = true;  // every 4-byte window (both byte orders) set to huge and negative counts
    // Text formats: also every line cut in half and every digit run replaced
    // by a huge number, which byte changes alone seldom reach.
    bool textEdits = false;
    // Above this size only every stride-th position is changed, so that a
    // sweep stays within seconds; 0 keeps every position.
    std::size_t maxPositions = 0;
};

struct DamagedVariant {
    std::string what;       // "cut at 17", "byte 9 = 255", "count at 12 = 2147483647 (BE)", ...
    std::string_view bytes; // valid during the call only
};

// Calls visit once per variant, in a fixed order; the count of variants.
std::size_t forEachDamagedVariant(std::string_view original,
                                  const std::function<void(const DamagedVariant&)>& visit,
                                  const DamagedVariantOptions& options = {});

} // namespace noxtest
