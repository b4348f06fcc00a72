// OBJ conversions with the host tool, whole processes: generates an OBJ file
// (ObjSheets.h, about the given size) or takes the one given, then times in
// rounds `nox info` of it (the import alone) and `nox convert` of it to OBJ,
// to binary STL and to ASCII STL, each a child process of its own, the order
// turning round every round. Each conversion's median is compared with the
// import's median from the same rounds. Target: at most 2x the import.
// Given another build of the tool (an earlier one, say), each work runs with
// both in turn, and the table has both, each against its own import.
//
//   ObjConvertBench [megabytes=100] [rounds=7] [file.obj|-] [other-nox]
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
    if (argc > 3 && std::string(argv[3]) != "-") {
        in = argv[3];
    } else if (!noxbench::generateSheets(in, megabytes)) {
        std::perror(in.c_str());
        return 1;
    }
    std::vector<std::string> tools = {NOX_TOOL_PATH};
    if (argc > 4)
        tools.push_back(argv[4]);
    const double mb = double(fs::file_size(in)) / 1e6;
    const std::string obj = (dir / "out.obj").string(), stl = (dir / "out.stl").string();

    struct Work {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::vector<double>> times; // by tool
    };
    std::vector<Work> works = {
        {"nox info (import)", {"info", "--quiet", in}, {}},
        {"convert to OBJ", {"convert", "--quiet", in, obj}, {}},
        {"convert to STL", {"convert", "--quiet", in, stl}, {}},
        {"convert to ASCII STL", {"convert", "--quiet", "--ascii", in, stl}, {}},
    };
    for (Work& w : works)
        w.times.resize(tools.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < works.size(); ++k)
            for (std::size_t i = 0; i < tools.size(); ++i) {
                Work& w = works[(k + std::size_t(round)) % works.size()];
                const std::size_t tool = (i + std::size_t(round)) % tools.size();
                std::vector<std::string> argv = {tools[tool]};
                argv.insert(argv.end(), w.args.begin(), w.args.end());
                std::error_code ec;
                fs::remove(obj, ec);
                fs::remove(stl, ec);
                const double t = noxbench::timeProgram(argv);
                if (t < 0) {
                    std::fprintf(stderr, "%s with %s failed\n", w.name, tools[tool].c_str());
                    return 1;
                }
                w.times[tool].push_back(t);
            }
    std::error_code ec;
    fs::remove_all(dir, ec);

    std::printf("OBJ %.1f MB, %d rounds (medians)\n", mb, rounds);
    for (std::size_t tool = 0; tool < tools.size(); ++tool) {
        if (tools.size() > 1)
            std::printf("%s%s\n", tool ? "other: " : "this build: ", tools[tool].c_str());
        const double import = noxbench::median(works[0].times[tool]);
        std::printf("%-22s %9s %12s\n", "", "seconds", "/ import");
        for (const Work& w : works)
            std::printf("%-22s %9.3f %12.2f\n", w.name, noxbench::median(w.times[tool]),
                        noxbench::median(w.times[tool]) / import);
    }
    std::printf("target: each conversion <= 2.00 x the import\n");
    return 0;
}
