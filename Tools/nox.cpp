// The host tool: plays the modeler that loads the translation library.
//
//   nox info FILE   reads FILE into a scene and prints its tree and summary
//   nox convert [FLAGS] IN OUT
//                   reads IN into a scene and writes it to OUT, in the format
//                   of OUT's extension; the flags belong to the formats
//   nox formats     lists the extensions, read and write, with their flags
//
// Each format registers itself from its own file under formats/.
//
// Exit codes: 0 done, 1 a file could not be read or written (the message on
// stderr), 2 usage error.
#include "NoxToolFormats.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "native_export/NoxToGenericTranslator.h"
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
                      "       nox formats\n"
                      "  info      print the scene tree of FILE (a native scene file or an OBJ model) and a summary line\n"
                      "  convert   read IN and write it to OUT, as the extension of OUT says: .nox (the reduced\n"
                      "            native writer), .obj or .stl; --clear-text or --ascii writes clear-text native\n"
                      "            or ASCII STL\n"
                      "  formats   list the formats by extension, read and write, with their flags\n";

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

// Reads path into scene with the format its extension names; false with the
// reader's message.
bool readScene(const char* path, NoxSceneGraph& scene, std::string& message, NoxToolOptions& options,
               NoxWriteAction* carry = nullptr)
{
    const NoxToolFormat* format = noxToolReaderFor(path);
    if (!format) {
        message = "Cannot open given file\n";
        return false;
    }
    if (isatty(STDERR_FILENO)) {
        options.progressInit = &Progress::init;
        options.progressUpdate = &Progress::update;
        options.progressStop = &Progress::stop;
    }
    return format->read(path, scene, message, carry, options);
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

// The export goes to a private folder beside the target, under the final
// names (an OBJ names its MTL file), and moves in only once complete: a
// failed export leaves nothing under the target name.
int convert(const char* in, const char* out, NoxToolOptions& options)
{
    namespace fs = std::filesystem;
    const NoxToolFormat* format = noxToolWriterFor(out);
    if (!format)
        return usage();
    options.target = out;
    std::unique_ptr<NoxToGenericTranslator> writer = format->makeWriter(options);
    const bool clearText = options.has("--clear-text") || options.has("--ascii");
    // A file-size limit is a write error like any other, not a reason to die.
    std::signal(SIGXFSZ, SIG_IGN);
    logToStderr();
    NoxSceneGraph scene;
    NoxWriteAction action;
    std::string message;
    if (!readScene(in, scene, message, options, &action)) {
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
    NoxToolOptions options;
    if (!readScene(path, scene, message, options)) {
        std::fputs(message.c_str(), stderr);
        return 1;
    }
    const std::string text = NoxSceneDump::describe(scene);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// One line a format: its extensions, whether it is read and written, its flags.
int formats()
{
    std::printf("%-12s %-5s %-5s %-28s %s\n", "extensions", "read", "write", "flags", "format");
    for (const NoxToolFormat& f : noxToolFormats()) {
        std::string exts, flags;
        for (const char* e : f.extensions)
            exts += (exts.empty() ? "" : ",") + std::string(e);
        for (const char* fl : f.flags)
            flags += (flags.empty() ? "" : " ") + std::string(fl);
        std::printf("%-12s %-5s %-5s %-28s %s\n", exts.c_str(), f.read ? "yes" : "no", f.makeWriter ? "yes" : "no",
                    flags.empty() ? "-" : flags.c_str(), f.name);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

bool knownFlag(const char* arg)
{
    for (const NoxToolFormat& f : noxToolFormats())
        for (const char* fl : f.flags)
            if (std::strcmp(fl, arg) == 0)
                return true;
    return false;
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
    if (argc == 2 && std::strcmp(argv[1], "formats") == 0)
        return formats();
    if (argc >= 4 && std::strcmp(argv[1], "convert") == 0) {
        const char* files[2] = {};
        int numFiles = 0;
        NoxToolOptions options;
        for (int i = 2; i < argc; ++i) {
            if (knownFlag(argv[i]))
                options.flags.push_back(argv[i]);
            else if (numFiles < 2)
                files[numFiles++] = argv[i];
            else
                return usage();
        }
        if (numFiles == 2)
            return convert(files[0], files[1], options);
    }
    return usage();
}
