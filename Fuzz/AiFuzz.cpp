// libFuzzer target: the Illustrator and EPS reader on arbitrary bytes, into
// the stand-in scene through the composite curves of the scene builder.
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "import/ai/IllustratorParser.h"
#include "import/ai/NoxFromIllTranslator.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NoxSceneGraph scene;
    NoxFromIllTranslator builder(scene);
    IllustratorParser parser(builder);
    parser.parseBuffer(data, size);
    NoxSdkLog::clear();
    return 0;
}
