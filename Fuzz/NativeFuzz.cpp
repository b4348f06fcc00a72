// libFuzzer target: the native version-7 reader on arbitrary bytes, through
// the scene builder into the stand-in scene, where face-set, B-rep and
// material validation lives. Build with -DNOX_BUILD_FUZZ=ON and clang.
#include "Ilvo7Parser.h"
#include "NoxFromNoxTranslator.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NoxSDK::resetGlobals();
    {
        NoxSceneGraph scene;
        NoxFromNoxTranslator builder(scene);
        Ilvo7Parser parser(builder);
        parser.parseBuffer(data, size, false);
    }
    NoxSDK::resetGlobals();
    return 0;
}
