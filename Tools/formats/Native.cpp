// The host's native scene files: read from version 7 (".nox" files of
// version 6 through the version-6 reader), written by the complete and the
// reduced writer.
#include "../NoxToolFormats.h"
#include "../NoxToolMemory.h"

#include "Ilvo7Parser.h"
#include "NoxFromNoxTranslator.h"
#include "import/v6/Ilvo6Parser.h"
#include "import/v6/NoxFromKv6Translator.h"
#include "NoxServices.h"
#include "native_export/NoxToNoxTranslator.h"
#include "native_export/NoxToTarvexTranslator.h"
#include "native_export/NoxWriteAction.h"

#include <strings.h>
#include <sys/stat.h>

namespace {

// The native reader refuses ".nox" files below version 7 before it builds
// anything: those are version-6 files.
bool readVersion6(const char* path, NoxSceneGraph& scene, std::string& message, const NoxToolOptions& options)
{
    NoxFromKv6Translator builder(scene);
    Ilvo6Parser parser(builder);
    if (options.progressUpdate)
        parser.initProgressBarCB(options.progressInit, options.progressUpdate, options.progressStop);
    const bool ok = parser.parseFile(path);
    if (!ok) {
        const char* m = parser.getErrorMessage();
        message = m ? m : "Cannot read the file\n";
        return false;
    }
    options.madeBy = "ILVO " + std::to_string(parser.getVersion());
    return true;
}

bool readNative(const char* path, NoxSceneGraph& scene, std::string& message, NoxWriteAction* carry,
                const NoxToolOptions& options)
{
    // A binary file's arrays become the scene's one for one.
    struct stat st {};
    if (::stat(path, &st) == 0 && st.st_size > 0)
        noxtool::prepareHeapForScene(std::uintmax_t(st.st_size));
    NoxFromNoxTranslator builder(scene);
    Ilvo7Parser parser(builder);
    if (options.progressUpdate)
        parser.initProgressBarCB(options.progressInit, options.progressUpdate, options.progressStop);
    const bool ok = parser.parseFile(path);
    if (*parser.headerMagic())
        options.madeBy = std::string(parser.headerMagic()) + " " + std::to_string(parser.getVersion());
    if (!ok) {
        const char* m = parser.getErrorMessage();
        if (m && std::string(m) == Ilvo7Parser::kMsgTooOld)
            return readVersion6(path, scene, message, options);
        message = m ? m : "Cannot read the file\n";
        if (parser.getErrorOffset() >= 0)
            NoxSdkLog::out("Ilvo7Parser: first failure at byte %lld%s%s%s\n",
                           static_cast<long long>(parser.getErrorOffset()),
                           parser.getErrorRecord().empty() ? "" : ", in record \"",
                           parser.getErrorRecord().c_str(), parser.getErrorRecord().empty() ? "" : "\"");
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

// The complete writer keeps everything a scene has; the reduced one only
// what its format can hold. The complete writer's files carry version 205,
// which the reader refuses under ".nox" (that extension's version rule sends
// older files to the version-6 reader): they are ".mrv" files, the
// extension of their magic, and ".nox" stays the reduced writer's.
std::unique_ptr<NoxToGenericTranslator> makeNativeWriter(const NoxToolOptions& options)
{
    const std::string& t = options.target;
    const bool nox = t.size() >= 4 && strcasecmp(t.c_str() + t.size() - 4, ".nox") == 0;
    if (nox || options.has("--reduced"))
        return std::make_unique<NoxToNoxTranslator>();
    return std::make_unique<NoxToTarvexTranslator>();
}

const NoxToolFormatRegistration registration{{
    .name = "native scene (version 7, and version 6 under .nox; .mrv complete, .nox or --reduced the reduced writer)",
    // In the order the reader tries them on a name without one.
    .extensions = {".mrv", ".tvx", ".nox"},
    .read = readNative,
    .makeWriter = makeNativeWriter,
    .flags = {"--clear-text", "--reduced"},
    .fallbackReader = true,
}};

} // namespace
