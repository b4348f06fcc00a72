// OBJ to binary STL, the way the host tool converts: generates a large OBJ
// file (quads and triangles with v/vt/vn, several groups and materials) in
// the temporary folder, then times the import into the scene and the export
// of the scene through the traversal to a binary STL file, and prints the
// split between the two. The best of a few rounds counts; the generated
// files are removed at the end.
//
//   ObjToStlBench [megabytes=200] [rounds=3]
#include "export/stl/NoxToSTLTranslator.h"
#include "import/obj/NoxFromOBJTranslator.h"
#include "import/obj/OBJParser.h"
#include "native_export/NoxWriteAction.h"

#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "ObjSheets.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 200.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path dir = fs::temp_directory_path() / ("nox-objtostl-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string obj = (dir / "sheets.obj").string();
    const std::string stl = (dir / "sheets").string();
    std::printf("generating %s (%.0f MB)...\n", obj.c_str(), megabytes);
    if (!noxbench::generateSheets(obj, megabytes)) {
        std::perror(obj.c_str());
        return 1;
    }
    const double size = double(fs::file_size(obj));

    double bestImport = -1, bestExport = -1;
    std::uintmax_t stlSize = 0;
    for (int r = 0; r < rounds; ++r) {
        NoxSDK::resetGlobals();
        auto scene = std::make_unique<NoxSceneGraph>();
        auto t0 = std::chrono::steady_clock::now();
        {
            NoxFromOBJTranslator builder(*scene);
            OBJParser parser(builder);
            if (!parser.parseFile(obj.c_str(), false, false, true)) {
                std::fprintf(stderr, "import failed\n");
                return 1;
            }
        }
        const double imported = seconds(t0);

        t0 = std::chrono::steady_clock::now();
        NoxToSTLTranslator writer;
        if (!writer.openFile(stl.c_str(), ".stl", nullptr, "wb", false)) {
            std::fprintf(stderr, "cannot open %s.stl\n", stl.c_str());
            return 1;
        }
        NoxWriteAction action;
        action.setSceneGraph(scene.get());
        action.setTranslator(&writer);
        PyxString path(stl);
        const bool ok = action.apply(path) && writer.finishFile();
        const double exported = seconds(t0);
        if (!ok) {
            std::fprintf(stderr, "export failed\n");
            return 1;
        }
        stlSize = fs::file_size(stl + ".stl");
        std::printf("round %d: import %.3f s, export %.3f s\n", r + 1, imported, exported);
        if (bestImport < 0 || imported < bestImport)
            bestImport = imported;
        if (bestExport < 0 || exported < bestExport)
            bestExport = exported;
    }

    const double triangles = double(stlSize - 84) / 50;
    const double total = bestImport + bestExport;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("OBJ %.1f MB -> binary STL %.1f MB, %.2f M triangles (best of %d)\n", size / 1e6,
                double(stlSize) / 1e6, triangles / 1e6, rounds);
    std::printf("import  %8.3f s  %6.1f%%  %7.1f MB/s of OBJ\n", bestImport, 100 * bestImport / total,
                size / 1e6 / bestImport);
    std::printf("export  %8.3f s  %6.1f%%  %7.2f M triangles/s\n", bestExport, 100 * bestExport / total,
                triangles / 1e6 / bestExport);
    std::printf("total   %8.3f s          peak memory %.1f MB (%.2fx the OBJ file)\n", total,
                usage.ru_maxrss / 1024.0, usage.ru_maxrss * 1024.0 / size);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
