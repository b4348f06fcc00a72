// Open Inventor (".iv") and VRML (".wrl") scenes. Reading plays the host's
// part: its Inventor/VRML reader (Coin3D here, OivSceneReader) feeds the
// library's callback interface, from the module modules/OivModule.cpp, loaded
// on the first read. Writing: Open Inventor 2.1 for ".iv"; VRML 2.0 for
// ".wrl", or VRML 1.0 with --vrml1.
#include "../NoxToolFormats.h"
#include "../NoxToolModules.h"

#include "export/oiv/NoxToOivTranslator.h"
#include "export/vrml1/NoxToVRML1Translator.h"
#include "export/vrml2/NoxToVRML2Translator.h"

namespace {

bool readOiv(const char* path, NoxSceneGraph& scene, std::string& message, NoxWriteAction*, const NoxToolOptions&)
{
    static std::string why;
    static const auto read =
        reinterpret_cast<NoxToolReadOivFn>(noxToolModuleEntry(NOX_TOOL_OIV_MODULE, "noxToolReadOiv", why));
    if (!read) {
        message = "Cannot read Inventor or VRML files without the tool's reader module: " + why;
        return false;
    }
    return read(path, &scene, &message);
}

std::unique_ptr<NoxToGenericTranslator> makeOivWriter(const NoxToolOptions&)
{
    return std::make_unique<NoxToOivTranslator>();
}

std::unique_ptr<NoxToGenericTranslator> makeVrmlWriter(const NoxToolOptions& options)
{
    if (options.has("--vrml1"))
        return std::make_unique<NoxToVRML1Translator>();
    return std::make_unique<NoxToVRML2Translator>();
}

const NoxToolFormatRegistration inventor{{
    .name = "Open Inventor 2.1 (read: any Inventor file)",
    .extensions = {".iv"},
    .read = readOiv,
    .makeWriter = makeOivWriter,
}};

const NoxToolFormatRegistration vrml{{
    .name = "VRML (read: 1.0 or 2.0 by the header; write: 2.0, 1.0 with --vrml1)",
    .extensions = {".wrl"},
    .read = readOiv,
    .makeWriter = makeVrmlWriter,
    .flags = {"--vrml1", "--vrml2"},
}};

} // namespace
