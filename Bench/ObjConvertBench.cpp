// OBJ conversions with the host tool, whole processes: generates an OBJ file
// (ObjSheets.h, about the given size) or takes the one given, then times in
// rounds `nox info` of it (the import alone) and `nox convert` of it to OBJ,
// to binary STL and to ASCII STL, each a child process of its own, the order
// turning round every round. Each conversion's median is compared with the
// import's median from the same rounds. Target: at most 2x the import.
//
//   ObjConvertBench [megabytes=100] [rounds=7] [file.obj]
#include "ObjSheets.h"
#include "ProgramRun.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 100.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const fs::path dir = fs::temp_directory_path() / ("nox-objconvert-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string in = (dir / "sheets.obj").string();
    if (argc > 3) {
        in = argv[3];
    } else if (!noxbench::generateSheets(in, megabytes)) {
        std::perror(in.c_str());
        return 1;
    }
    const double mb = double(fs::file_size(in)) / 1e6;
    const std::string obj = (dir / "out.obj").string(), stl = (dir / "out.stl").string();

    struct Work {
        const char* name;
        std::vector<std::string> argv;
        std::vector<double> times;
    };
    std::vector<Work> works = {
        {"nox info (import)", {NOX_TOOL_PATH, "info", "--quiet", in}, {}},
        {"convert to OBJ", {NOX_TOOL_PATH, "convert", "--quiet", in, obj}, {}},
        {"convert to STL", {NOX_TOOL_PATH, "convert", "--quiet", in, stl}, {}},
        {"convert to ASCII STL", {NOX_TOOL_PATH, "convert", "--quiet", "--ascii", in, stl}, {}},
    };
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < works.size(); ++k) {
            Work& w = works[(k + std::size_t(round)) % works.size()];
            std::error_code ec;
            fs::remove(obj, ec);
            fs::remove(stl, ec);
            const double t = noxbench::timeProgram(w.argv);
            if (t < 0) {
                std::fprintf(stderr, "%s failed\n", w.name);
                return 1;
            }
            w.times.push_back(t);
        }
    std::error_code ec;
    fs::remove_all(dir, ec);

    const double import = noxbench::median(works[0].times);
    std::printf("OBJ %.1f MB, %d rounds (medians)\n", mb, rounds);
    std::printf("%-22s %9s %12s\n", "", "seconds", "/ import");
    for (const Work& w : works)
        std::printf("%-22s %9.3f %12.2f\n", w.name, noxbench::median(w.times), noxbench::median(w.times) / import);
    std::printf("target: each conversion <= 2.00 x the import\n");
    return 0;
}
