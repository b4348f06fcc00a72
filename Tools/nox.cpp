// The host tool: plays the modeler that loads the translation library.
//
//   nox info FILE   reads FILE into a scene and prints its tree and summary
//   nox convert [--clear-text | --ascii] IN OUT
//                   reads IN into a scene and writes it to OUT, in the format
//                   of OUT's extension (.nox, .obj, .stl); either flag writes
//                   clear-text native or ASCII STL
//
// Exit codes: 0 done, 1 a file could not be read or written (the message on
// stderr), 2 usage error.
#include "Ilvo7Parser.h"
#include "NoxFromNoxTranslator.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "export/obj/NoxToObjTranslator.h"
#include "export/stl/NoxToSTLTranslator.h"
#include "import/obj/NoxFromOBJTranslator.h"
#include "import/obj/OBJParser.h"
#include "native_export/NoxToNoxTranslator.h"
#include "native_export/NoxWriteAction.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

const char kUsage[] = "usage: nox info FILE\n"
                      "       nox convert [--clear-text | --ascii] IN OUT\n"
                      "  info      print the scene tree of FILE (a native scene file or an OBJ model) and a summary line\n"
                      "  convert   read IN and write it to OUT, as the extension of OUT says: .nox (the reduced\n"
                      "            native writer), .obj or .stl; --clear-text or --ascii writes clear-text native\n"
                      "            or ASCII STL\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// A progress bar on stderr, only when a person watches it.
struct Progress {
    static inline int total = 0;
    static inline int shown = -1;

    static void init(int t)
    {
        total = t;
        shown = -1;
    }
    static bool update(int position)
    {
        const int pct = total > 0 ? int((long long)position * 100 / total) : 100;
        if (pct != shown) {
            shown = pct;
            const int bar = pct / 5;
            std::fprintf(stderr, "\rreading [%.*s%*s] %3d%%", bar, "####################", 20 - bar, "", pct);
            std::fflush(stderr);
        }
        return true;
    }
    static void stop()
    {
        if (shown >= 0)
            std::fputs("\r\033[K", stderr);
        shown = -1;
    }
};

bool hasExtension(const char* path, const char* ext)
{
    const std::size_t n = std::strlen(path), e = std::strlen(ext);
    if (n < e)
        return false;
    for (std::size_t i = 0; i < e; ++i)
        if (std::tolower(static_cast<unsigned char>(path[n - e + i])) != ext[i])
            return false;
    return true;
}

// OBJ models with their material libraries; the reader keeps no message.
bool readObj(const char* path, NoxSceneGraph& scene, std::string& message)
{
    NoxFromOBJTranslator builder(scene);
    OBJParser parser(builder);
    if (parser.parseFile(path, false, false, true))
        return true;
    std::FILE* f = std::fopen(path, "r");
    message = f ? "Not a valid OBJ file\n" : "Cannot open given file\n";
    if (f)
        std::fclose(f);
    return false;
}

// Reads path into scene; false with the reader's message in message. The
// view and grid textures of a native file go to carry when given.
bool readScene(const char* path, NoxSceneGraph& scene, std::string& message, NoxWriteAction* carry = nullptr)
{
    if (hasExtension(path, ".obj"))
        return readObj(path, scene, message);
    NoxFromNoxTranslator builder(scene);
    Ilvo7Parser parser(builder);
    if (isatty(STDERR_FILENO))
        parser.initProgressBarCB(&Progress::init, &Progress::update, &Progress::stop);
    const bool ok = parser.parseFile(path);
    if (!ok) {
        const char* m = parser.getErrorMessage();
        message = m ? m : "Cannot read the file\n";
    }
    Vector3f position, target, up;
    float scale = 1;
    bool perspective = true;
    if (ok && carry && builder.getView(position, target, up, scale, perspective))
        carry->setView(position, target, up, scale, perspective);
    bool grid = false;
    bool* gridFlags = nullptr;
    std::string* gridNames = nullptr;
    if (ok && carry && builder.getGridTextures(grid, &gridFlags, &gridNames)) {
        const KString names[3] = {KString::from8Bit(gridNames[0]), KString::from8Bit(gridNames[1]),
                                  KString::from8Bit(gridNames[2])};
        carry->setGridTextures(grid, gridFlags, names);
    }
    return ok;
}

void logToStderr()
{
    NoxSdkLog::setSink([](const std::string& line) {
        std::fputs(line.c_str(), stderr);
        if (line.empty() || line.back() != '\n')
            std::fputc('\n', stderr);
    });
    NoxSdkSignalManager::setSink(
        [](const KString& text) { std::fprintf(stderr, "nox: %s\n", text.toUtf8().c_str()); });
}

std::unique_ptr<NoxToGenericTranslator> exporterFor(const char* path)
{
    if (hasExtension(path, ".nox"))
        return std::make_unique<NoxToNoxTranslator>();
    if (hasExtension(path, ".obj"))
        return std::make_unique<NoxToObjTranslator>();
    if (hasExtension(path, ".stl"))
        return std::make_unique<NoxToSTLTranslator>();
    return nullptr;
}

// The export goes to a private folder beside the target, under the final
// names (an OBJ names its MTL file), and moves in only once complete: a
// failed export leaves nothing under the target name.
int convert(const char* in, const char* out, bool clearText)
{
    namespace fs = std::filesystem;
    std::unique_ptr<NoxToGenericTranslator> writer = exporterFor(out);
    if (!writer)
        return usage();
    // A file-size limit is a write error like any other, not a reason to die.
    std::signal(SIGXFSZ, SIG_IGN);
    logToStderr();
    NoxSceneGraph scene;
    NoxWriteAction action;
    std::string message;
    if (!readScene(in, scene, message, &action)) {
        std::fputs(message.c_str(), stderr);
        return 1;
    }

    const fs::path target(out);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string work = (dir / ".nox-convert-XXXXXX").string();
    if (!mkdtemp(work.data())) {
        std::fputs(IlvoFile::kMsgCannotOpen, stderr);
        return 1;
    }
    const fs::path staged = fs::path(work) / target.filename();
    const std::string stem = (fs::path(work) / target.stem()).string();
    const std::string ext = target.extension().string();
    auto fail = [&work](const char* m) {
        std::error_code ec;
        fs::remove_all(work, ec);
        std::fputs(m, stderr);
        return 1;
    };
    if (!writer->openFile(stem.c_str(), ext.c_str(), nullptr, "wb", clearText))
        return fail(IlvoFile::kMsgCannotOpen);
    action.setSceneGraph(&scene);
    action.setTranslator(writer.get());
    PyxString base(out);
    const bool walked = action.apply(base);
    const bool written = writer->finishFile();
    if (!walked || !written) {
        const char* m = writer->getErrorMessage();
        return fail(m ? m : NoxToGenericTranslator::kMsgCannotWrite);
    }
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(work, ec))
        if (e.path() != staged && !ec)
            fs::rename(e.path(), dir / e.path().filename(), ec);
    if (!ec)
        fs::rename(staged, target, ec);
    if (ec)
        return fail(NoxToGenericTranslator::kMsgCannotWrite);
    fs::remove(work, ec);
    return 0;
}

int info(const char* path)
{
    logToStderr();
    NoxSceneGraph scene;
    std::string message;
    if (!readScene(path, scene, message)) {
        std::fputs(message.c_str(), stderr);
        return 1;
    }
    const std::string text = NoxSceneDump::describe(scene);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "info") == 0)
        return info(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "convert") == 0) {
        const char* files[2] = {};
        int numFiles = 0;
        bool clearText = false;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--clear-text") == 0 || std::strcmp(argv[i], "--ascii") == 0)
                clearText = true;
            else if (numFiles < 2)
                files[numFiles++] = argv[i];
            else
                return usage();
        }
        if (numFiles == 2)
            return convert(files[0], files[1], clearText);
    }
    return usage();
}
