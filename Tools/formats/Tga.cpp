// TGA images: read as sculpt maps, written as vector-displacement maps.
#include "../NoxToolFormats.h"

#include "export/tga/NoxToTGATranslator.h"
#include "import/tga/NoxFromTGATranslator.h"
#include "import/tga/TGAParser.h"

#include <cstdio>

namespace {

// The reader keeps no message of its own.
bool readTga(const char* path, NoxSceneGraph& scene, std::string& message, NoxWriteAction*,
             const NoxToolOptions& options)
{
    NoxFromTGATranslator builder(scene);
    TGAParser parser(builder);
    parser.initProgressBarCB(options.progressInit, options.progressUpdate, options.progressStop);
    if (parser.parseFile(path))
        return true;
    std::FILE* f = std::fopen(path, "rb");
    message = f ? "Not a valid TGA sculpt map\n" : "Cannot open given file\n";
    if (f)
        std::fclose(f);
    return false;
}

std::unique_ptr<NoxToGenericTranslator> makeTgaWriter(const NoxToolOptions&)
{
    return std::make_unique<NoxToTGATranslator>();
}

const NoxToolFormatRegistration registration{{
    .name = "TGA sculpt maps (read) and vector-displacement maps (write)",
    .extensions = {".tga"},
    .read = readTga,
    .makeWriter = makeTgaWriter,
}};

} // namespace
