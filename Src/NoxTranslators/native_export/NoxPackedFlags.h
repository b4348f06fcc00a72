// A flag array as the exporters receive it: the flag count n and n readable
// bytes, the flags packed in the first (n + 7) / 8 and zeros after them. Built
// in a buffer of its own, so the host's array is never resized for it.
#pragma once

#include "PyxBoolArray.h"

#include <algorithm>
#include <cstring>
#include <vector>

struct PackedFlags {
    std::vector<unsigned char> bytes;
    int count = 0;
    explicit PackedFlags(const PyxBoolArray* flags)
    {
        if (!flags || flags->size() <= 0)
            return;
        count = flags->size();
        bytes.assign(std::size_t(count), 0);
        std::memcpy(bytes.data(), flags->getBytes(),
                    std::min<std::size_t>(std::size_t(flags->getNumBytes()), bytes.size()));
    }
    // Null for no flags.
    const unsigned char* data() const { return count ? bytes.data() : nullptr; }
};
