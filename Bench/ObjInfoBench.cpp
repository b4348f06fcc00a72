// The OBJ read as whole processes: `nox info` of a file against the peer
// loaders, each in a program of its own (ObjPeerLoad), process start, the
// read, the scene's release and the exit included, as a user of either
// would see them. Rounds of one run each, the order turning round every
// round; medians, and each ratio the median of the ratios of the same
// round. The file is the one ObjImportBench generates for the size:
//
//   ObjInfoBench [megabytes=100] [rounds=9] [file.obj]
#include "ProgramRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 100.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const std::string path =
        argc > 3 ? argv[3]
                 : (fs::temp_directory_path() / ("nox-objbench-" + std::to_string(int(megabytes)) + ".obj")).string();
    if (!fs::exists(path)) {
        std::fprintf(stderr, "%s not found: ObjImportBench %g makes it\n", path.c_str(), megabytes);
        return 1;
    }
    struct Program {
        const char* name;
        std::vector<std::string> argv;
        std::vector<double> times;
    };
    std::vector<Program> programs = {{"nox info", {NOX_TOOL_PATH, "info", "--quiet", path}, {}}};
    for (const char* peer : {"fast_obj", "rapidobj"}) {
        // One run first, not counted: the program's pages in memory too.
        const int code = noxbench::runProgram({NOX_PEER_LOAD_PATH, peer, path});
        if (code == 3) {
            std::printf("%s left out: ../shared/peers/%s not found at configure time\n", peer, peer);
            continue;
        }
        if (code != 0) {
            std::fprintf(stderr, "%s failed on %s\n", peer, path.c_str());
            return 1;
        }
        programs.push_back({peer, {NOX_PEER_LOAD_PATH, peer, path}, {}});
    }
    if (noxbench::timeProgram(programs[0].argv) < 0) {
        std::fprintf(stderr, "nox info failed on %s\n", path.c_str());
        return 1;
    }
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < programs.size(); ++i) {
            Program& p = programs[(i + std::size_t(round)) % programs.size()];
            const double t = noxbench::timeProgram(p.argv);
            if (t < 0) {
                std::fprintf(stderr, "%s failed on %s\n", p.name, path.c_str());
                return 1;
            }
            p.times.push_back(t);
        }
    std::printf("file %s: %.1f MB, %d rounds (medians, whole processes)\n", path.c_str(),
                double(fs::file_size(path)) / 1e6, rounds);
    for (const Program& p : programs)
        std::printf("%-20s %8.3f s\n", p.name, noxbench::median(p.times));
    for (std::size_t i = 1; i < programs.size(); ++i) {
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r)
            ratios.push_back(programs[0].times[std::size_t(r)] / programs[i].times[std::size_t(r)]);
        std::printf("nox info / %s: %.2fx time\n", programs[i].name, noxbench::median(ratios));
    }
    return 0;
}
