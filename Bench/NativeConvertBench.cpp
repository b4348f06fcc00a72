// Native files through the host tool, whole processes: writes a native file
// of face sets (grids of quads, about the given size) with the reduced
// writer, then times `nox convert IN OUT` for it against `cp IN OUT`, and
// `nox info IN` against `cat IN`, each a child process of its own, in pairs
// (one of each per round, the order alternating), and compares the medians.
// Targets: conversion at most 2x cp, reading at most 4x cat.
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

    // Each pair: ours and the floor, the order alternating from round to
    // round so that a change in the machine's load falls on both.
    struct Pair {
        const char* name;
        const char* floorName;
        std::vector<std::string> ours, floor;
        const char* oursOut; // removed before each run, or null
        const char* floorOut;
        double target;
        std::vector<double> oursTimes, floorTimes;
    };
    Pair pairs[] = {
        {"nox convert .nox .nox", "cp", {NOX_TOOL_PATH, "convert", "--quiet", in, out}, {"cp", in, copy},
         out.c_str(), copy.c_str(), 2.0, {}, {}},
        {"nox info .nox", "cat", {NOX_TOOL_PATH, "info", "--quiet", in}, {"cat", in}, nullptr, nullptr, 4.0, {}, {}},
    };
    for (int round = 0; round < rounds; ++round) {
        for (Pair& p : pairs) {
            for (int k = 0; k < 2; ++k) {
                const bool oursNow = (round + k) % 2 == 0;
                if (const char* o = oursNow ? p.oursOut : p.floorOut)
                    std::filesystem::remove(o);
                const double t = noxbench::timeProgram(oursNow ? p.ours : p.floor);
                if (t < 0) {
                    std::fprintf(stderr, "%s failed\n", oursNow ? p.name : p.floorName);
                    return 1;
                }
                (oursNow ? p.oursTimes : p.floorTimes).push_back(t);
            }
        }
    }
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    std::filesystem::remove(copy);

    double load[3] = {};
    if (getloadavg(load, 3) < 1)
        load[0] = -1;
    std::printf("%d face sets of %d x %d points, %.1f MB, %d rounds (medians), load average %.1f\n", shapes, n, n,
                mb, rounds, load[0]);
    std::printf("%-22s %9s %10s   %-6s %9s %10s %7s\n", "", "seconds", "MB/s", "floor", "seconds", "MB/s", "ratio");
    for (const Pair& p : pairs) {
        const double a = noxbench::median(p.oursTimes), b = noxbench::median(p.floorTimes);
        std::printf("%-22s %9.3f %10.0f   %-6s %9.3f %10.0f %7.2f (target <= %g)\n", p.name, a, mb / a, p.floorName,
                    b, mb / b, a / b, p.target);
    }
    return 0;
}
