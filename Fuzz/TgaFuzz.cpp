// libFuzzer target: the TGA sculpt-map import on arbitrary bytes, decoding
// and all, into the stand-in scene.
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "import/tga/NoxFromTGATranslator.h"
#include "import/tga/TGAParser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NoxSceneGraph scene;
    NoxFromTGATranslator builder(scene);
    TGAParser parser(builder);
    parser.parseBuffer(data, size);
    NoxSdkLog::clear();
    return 0;
}
