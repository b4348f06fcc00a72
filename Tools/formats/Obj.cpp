// Wavefront OBJ models with their MTL material libraries, both ways.
#include "../NoxToolFormats.h"
#include "../NoxToolMemory.h"

#include "export/obj/NoxToObjTranslator.h"
#include "import/obj/NoxFromOBJTranslator.h"
#include "import/obj/OBJParser.h"

#include <cstdio>

namespace {

// The reader keeps no message of its own.
bool readObj(const char* path, NoxSceneGraph& scene, std::string& message, NoxWriteAction*,
             const NoxToolOptions& options)
{
    noxtool::prepareHeapForThreads();
    NoxFromOBJTranslator builder(scene);
    OBJParser parser(builder);
    const bool ok = parser.parseFile(path, false, false, true);
    options.inputFiles.insert(options.inputFiles.end(), parser.librariesRead().begin(), parser.librariesRead().end());
    if (ok)
        return true;
    std::FILE* f = std::fopen(path, "r");
    message = f ? "Not a valid OBJ file\n" : "Cannot open given file\n";
    if (f)
        std::fclose(f);
    return false;
}

std::unique_ptr<NoxToGenericTranslator> makeObjWriter(const NoxToolOptions&)
{
    return std::make_unique<NoxToObjTranslator>();
}

const NoxToolFormatRegistration registration{{
    .name = "Wavefront OBJ with MTL",
    .extensions = {".obj"},
    .read = readObj,
    .makeWriter = makeObjWriter,
    // Displacement maps of subdivision shapes, baked beside the OBJ and named
    // in its MTL.
    .flags = {"--displacement", "--displacement-size"},
}};

} // namespace
