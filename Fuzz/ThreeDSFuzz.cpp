// libFuzzer target: the 3DS reader on arbitrary bytes from memory, through
// the chunk check, lib3ds and the scene builder into the stand-in scene.
// Run with -close_fd_mask=1: every refused input prints the reader's line.
#include "import/3ds/NoxFrom3DSTranslator.h"
#include "import/3ds/Parser3DS.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    NoxFrom3DSTranslator builder(scene);
    Parser3DS parser(builder);
    parser.parseBuffer(data, size, "");
    NoxSceneDump::describe(scene);
    return 0;
}
