// libFuzzer target: the native version-7 reader on arbitrary bytes, through a
// format that does nothing. Build with -DNOX_BUILD_FUZZ=ON and clang.
#include "Ilvo7Format.h"
#include "Ilvo7Parser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ilvo7Format none;
    Ilvo7Parser parser(none);
    parser.parseBuffer(data, size, false);
    return 0;
}
