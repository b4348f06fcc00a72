// The Inventor/VRML reading module of the host tool: the host's
// Inventor/VRML reader (Coin3D here, OivSceneReader) feeds the library's
// callback interface. The tool loads it the first time it reads such a file.
#include "../NoxToolModules.h"

#include "OivSceneReader.h"
#include "import/oiv/NoxFromOivVRMLTranslator.h"

extern "C" bool noxToolReadOiv(const char* path, NoxSceneGraph* scene, std::string* message)
{
    OivSceneReader reader;
    if (!reader.readFile(path)) {
        const char* m = reader.getErrorMessage();
        *message = m ? m : "";
        return false;
    }
    NoxFromOivVRMLTranslator builder(*scene);
    return reader.feed(builder);
}
