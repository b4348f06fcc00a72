// Native to native conversion with the host tool, whole process: writes a
// native file of face sets (grids of quads, about the given size) with the
// reduced writer, then times `nox convert IN OUT` for it against `cp IN OUT`,
// each a child process of its own, in pairs (one of each per round, the
// order alternating), and compares the medians. Target: at most 2x cp.
//
//   NativeConvertBench [megabytes=90] [rounds=9] [folder]
#include "native_export/NoxToNoxTranslator.h"
#include "native_export/NoxWriteAction.h"

#include "GridScene.h"
#include "NoxSceneGraph.h"
#include "ProgramRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 90.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const std::filesystem::path dir = argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path();
    const std::string in = (dir / "NativeConvertBench.in.nox").string();
    const std::string out = (dir / "NativeConvertBench.out.nox").string();
    const std::string copy = (dir / "NativeConvertBench.cp.nox").string();

    // About 8.5 MB per 512 x 512 grid in the reduced writer's form.
    const int n = 512;
    const int shapes = std::max(1, int(megabytes / 8.5 + 0.5));
    {
        NoxSceneGraph scene;
        for (int s = 0; s < shapes; ++s)
            scene.getRoot()->addChild(noxbench::grid(n,
                                                     [s](int i, int j) {
                                                         return Vector3f(float(i), float(j),
                                                                         float(s) + 0.001f * float((i * 7 + j * 13) % 100));
                                                     }),
                                      MatAff4f::translation({0, 0, float(s)}));
        NoxToNoxTranslator writer;
        NoxWriteAction action;
        action.setSceneGraph(&scene);
        action.setTranslator(&writer);
        PyxString base(in);
        if (!writer.openFile(in.c_str(), nullptr, nullptr, "wb", false) || !action.apply(base) ||
            !writer.finishFile()) {
            std::fprintf(stderr, "cannot write %s\n", in.c_str());
            return 1;
        }
    }
    const double mb = double(std::filesystem::file_size(in)) / 1e6;

    std::vector<double> ours, cp;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const bool oursNow = (round + k) % 2 == 0;
            std::filesystem::remove(oursNow ? out : copy);
            const double t = oursNow ? noxbench::timeProgram({NOX_TOOL_PATH, "convert", "--quiet", in, out})
                                     : noxbench::timeProgram({"cp", in, copy});
            if (t < 0) {
                std::fprintf(stderr, "%s failed\n", oursNow ? "nox convert" : "cp");
                return 1;
            }
            (oursNow ? ours : cp).push_back(t);
        }
    }
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    std::filesystem::remove(copy);

    const double a = noxbench::median(ours), b = noxbench::median(cp);
    std::printf("%d face sets of %d x %d points, %.1f MB, %d rounds (medians)\n", shapes, n, n, mb, rounds);
    std::printf("%-22s %9s %10s\n", "", "seconds", "MB/s");
    std::printf("%-22s %9.3f %10.0f\n", "nox convert .nox .nox", a, mb / a);
    std::printf("%-22s %9.3f %10.0f\n", "cp", b, mb / b);
    std::printf("ratio %.2f (target <= 2)\n", a / b);
    return 0;
}
