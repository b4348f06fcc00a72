// Byte strings for golden-byte tests.
#pragma once

#include <string>
#include <string_view>

namespace noxtest {

// "49 4C 00" -> the three bytes; blanks are ignored.
std::string hex(std::string_view digits);
// "49 4C 00": every byte in two hex digits, for readable failures.
std::string toHex(std::string_view bytes);

} // namespace noxtest
