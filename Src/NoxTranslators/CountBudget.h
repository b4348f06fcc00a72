// The one test a count read from a file or a buffer passes before anything is
// allocated or read for it: n elements of elemSize bytes must fit in what is
// left. A damaged count then costs a refusal, never a huge allocation.
#pragma once

#include <algorithm>
#include <cstdint>

namespace NoxCountBudget {

// A negative count never fits; element sizes below 1 count as 1 byte.
inline bool fits(std::int64_t n, std::int64_t elemSize, std::int64_t bytesLeft)
{
    return n >= 0 && n <= std::max<std::int64_t>(bytesLeft, 0) / std::max<std::int64_t>(elemSize, 1);
}

} // namespace NoxCountBudget
