// The host's native scene files: read from version 7, written by the reduced writer.
#include "../NoxToolFormats.h"

#include "Ilvo7Parser.h"
#include "NoxFromNoxTranslator.h"
#include "native_export/NoxToNoxTranslator.h"
#include "native_export/NoxWriteAction.h"

namespace {

bool readNative(const char* path, NoxSceneGraph& scene, std::string& message, NoxWriteAction* carry,
                const NoxToolOptions& options)
{
    NoxFromNoxTranslator builder(scene);
    Ilvo7Parser parser(builder);
    if (options.progressUpdate)
        parser.initProgressBarCB(options.progressInit, options.progressUpdate, options.progressStop);
    const bool ok = parser.parseFile(path);
    if (!ok) {
        const char* m = parser.getErrorMessage();
        message = m ? m : "Cannot read the file\n";
        return false;
    }
    if (!carry)
        return true;
    Vector3f position, target, up;
    float scale = 1;
    bool perspective = true;
    if (builder.getView(position, target, up, scale, perspective))
        carry->setView(position, target, up, scale, perspective);
    bool grid = false;
    bool* gridFlags = nullptr;
    std::string* gridNames = nullptr;
    if (builder.getGridTextures(grid, &gridFlags, &gridNames)) {
        const KString names[3] = {KString::from8Bit(gridNames[0]), KString::from8Bit(gridNames[1]),
                                  KString::from8Bit(gridNames[2])};
        carry->setGridTextures(grid, gridFlags, names);
    }
    return true;
}

std::unique_ptr<NoxToGenericTranslator> makeNativeWriter(const NoxToolOptions&)
{
    return std::make_unique<NoxToNoxTranslator>();
}

const NoxToolFormatRegistration registration{{
    .name = "native scene (version 7; written by the reduced writer)",
    // In the order the reader tries them on a name without one.
    .extensions = {".mrv", ".tvx", ".nox"},
    .read = readNative,
    .makeWriter = makeNativeWriter,
    .flags = {"--clear-text"},
    .fallbackReader = true,
}};

} // namespace
