// The host tool: plays the modeler that loads the translation library.
//
//   nox info FILE   reads FILE into a scene and prints its tree and summary
//
// Exit codes: 0 done, 1 the file could not be read (the reader's message on
// stderr), 2 usage error.
#include "Ilvo7Parser.h"
#include "NoxFromNoxTranslator.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "import/obj/NoxFromOBJTranslator.h"
#include "import/obj/OBJParser.h"

#include <unistd.h>

#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>

namespace {

const char kUsage[] = "usage: nox info FILE\n"
                      "  info   print the scene tree of FILE (a native scene file or an OBJ model) and a summary line\n";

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

// Reads path into scene; false with the reader's message in message.
bool readScene(const char* path, NoxSceneGraph& scene, std::string& message)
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
    return ok;
}

int info(const char* path)
{
    NoxSdkLog::setSink([](const std::string& line) {
        std::fputs(line.c_str(), stderr);
        if (line.empty() || line.back() != '\n')
            std::fputc('\n', stderr);
    });
    NoxSdkSignalManager::setSink(
        [](const KString& text) { std::fprintf(stderr, "nox: %s\n", text.toUtf8().c_str()); });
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
    return usage();
}
