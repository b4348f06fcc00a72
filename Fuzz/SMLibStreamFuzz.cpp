// libFuzzer target: the SMLib stream codec on arbitrary bytes. The first
// byte picks the stream version (30, 31 or 32), the rest is the stream. A
// stream that reads must write, and what it writes must read back and
// write the same bytes again. Build with -DNOX_BUILD_FUZZ=ON and clang.
#include "NoxIOBuffer.h"
#include "NoxIOSMLib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool writeOf(const IwBrep& brep, unsigned long version, NoxIOBuffer& out)
{
    NoxIOSMLib codec(&out);
    return codec.writeBrep(&brep, version) == IW_SUCCESS;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned long version = 30 + data[0] % 3;
    static IwContext context;
    NoxIOBuffer in;
    in.init(int(size - 1), reinterpret_cast<const char*>(data + 1));
    IwBrep brep(context);
    if (NoxIOSMLib(&in).readBrep(&brep, context, version) != IW_SUCCESS)
        return 0;
    NoxIOBuffer first;
    if (!writeOf(brep, version, first))
        std::abort();
    IwBrep back(context);
    first.init(first.getBuffer());
    if (NoxIOSMLib(&first).readBrep(&back, context, version) != IW_SUCCESS)
        std::abort();
    NoxIOBuffer second;
    if (!writeOf(back, version, second) || second.getBuffer() != first.getBuffer())
        std::abort();
    return 0;
}
