// 3D Studio scenes through lib3ds, both ways.
#include "../NoxToolFormats.h"

#include "export/3ds/NoxTo3DSTranslator.h"
#include "import/3ds/NoxFrom3DSTranslator.h"
#include "import/3ds/Parser3DS.h"

#include <filesystem>

namespace {

// The reader keeps no message of its own.
bool read3ds(const char* path, NoxSceneGraph& scene, std::string& message, NoxWriteAction*,
             const NoxToolOptions& options)
{
    NoxFrom3DSTranslator builder(scene);
    Parser3DS parser(builder);
    parser.initProgressBarCB(options.progressInit, options.progressUpdate, options.progressStop);
    if (parser.parseFile(path))
        return true;
    std::error_code ec;
    message = std::filesystem::is_regular_file(path, ec) ? "Not a valid 3DS file\n" : "Cannot open given file\n";
    return false;
}

std::unique_ptr<NoxToGenericTranslator> make3dsWriter(const NoxToolOptions&)
{
    return std::make_unique<NoxTo3DSTranslator>();
}

const NoxToolFormatRegistration registration{{
    .name = "3D Studio (3DS)",
    .extensions = {".3ds"},
    .read = read3ds,
    .makeWriter = make3dsWriter,
}};

} // namespace
