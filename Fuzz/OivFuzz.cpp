// libFuzzer target: Open Inventor and VRML bytes read by Coin3D from memory
// (the stand-in of the host's reader), then our walk of its scene graph, the
// callback interface's builder and the stand-in scene. Coin3D is not
// instrumented: the coverage guiding the run is ours.
#include "OivSceneReader.h"
#include "import/oiv/NoxFromOivVRMLTranslator.h"

#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NoxSDK::resetGlobals();
    OivSceneReader reader;
    if (reader.readBuffer(data, size)) {
        NoxSceneGraph scene;
        NoxFromOivVRMLTranslator builder(scene);
        reader.feed(builder);
        NoxSceneDump::describe(scene);
    }
    return 0;
}
