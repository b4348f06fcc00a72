// Renderer text scene export speed: generates a scene of face sets (grids of
// quads with UVs per corner, coordinates of eight or nine significant
// digits, as scanned or modelled data has) of at least the given size of
// text, exports it with the traversal and the renderer-scene writer into the
// temporary folder, and compares the rate with writing the same bytes with
// fwrite into a new file (warm cache, both closed but not synced). Rounds
// alternate the two; the best time of each gives the rates and their ratio.
// The target is at least 300 MB/s of text.
//
//   VelorinExportBench [megabytes=120] [folder]
#include "export/velorin/NoxToVelorinTranslator.h"
#include "native_export/NoxWriteAction.h"

#include "GridScene.h"
#include "NoxGeom.h"
#include "NoxSceneGraph.h"
#include "NoxShape.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A grid of n × n points at height z (coordinates of eight or nine digits).
NoxShape* grid(int n, float z)
{
    return noxbench::grid(n, [z](int i, int j) {
        return Vector3f(0.0137f * float(i), 0.0173f * float(j), z + 0.05f * std::sin(0.1f * float(i + j)));
    });
}

double seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 120.0;
    const std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
    const std::string out = (dir / "VelorinExportBench.vls").string();
    const std::string copy = (dir / "VelorinExportBench.fwrite").string();

    // One 512 × 512 grid writes about 60 MB of text: per point its vertex
    // block with one UV, two edges with their flags, one quad with its UV
    // slots.
    const int n = 512;
    const double perShape = double(n) * n * 220 / 1e6;
    const int shapes = std::max(1, int(megabytes / perShape + 0.999));
    NoxSceneGraph scene;
    for (int s = 0; s < shapes; ++s)
        scene.getRoot()->addChild(grid(n, float(s)), MatAff4f::translation({0, 0, float(s)}));

    double exportTime = 1e30;
    double writeTime = 1e30;
    std::uintmax_t bytes = 0;
    for (int round = 0; round < 7; ++round) {
        std::filesystem::remove(out);
        std::filesystem::remove(copy);
        NoxToVelorinTranslator writer;
        auto t0 = std::chrono::steady_clock::now();
        if (!writer.openFile(out.c_str(), nullptr, nullptr, "wb", true)) {
            std::fprintf(stderr, "cannot write %s\n", out.c_str());
            return 1;
        }
        NoxWriteAction action;
        action.setSceneGraph(&scene);
        action.setTranslator(&writer);
        PyxString base(out);
        const bool ok = action.apply(base) && writer.finishFile();
        exportTime = std::min(exportTime, seconds(t0));
        if (!ok) {
            std::fprintf(stderr, "export failed: %s", writer.getErrorMessage() ? writer.getErrorMessage() : "?\n");
            return 1;
        }
        bytes = std::filesystem::file_size(out);

        std::vector<char> data(bytes);
        std::FILE* in = std::fopen(out.c_str(), "rb");
        const bool readOk = in && std::fread(data.data(), 1, data.size(), in) == data.size();
        if (in)
            std::fclose(in);
        if (!readOk)
            return 1;
        t0 = std::chrono::steady_clock::now();
        std::FILE* f = std::fopen(copy.c_str(), "wb");
        if (!f)
            return 1;
        const std::size_t chunk = 1 << 20;
        for (std::size_t at = 0; at < data.size(); at += chunk)
            std::fwrite(data.data() + at, 1, std::min(chunk, data.size() - at), f);
        std::fclose(f);
        writeTime = std::min(writeTime, seconds(t0));
    }
    std::filesystem::remove(out);
    std::filesystem::remove(copy);

    const double mb = double(bytes) / 1e6;
    const double exportRate = mb / exportTime, writeRate = mb / writeTime;
    std::printf("renderer scene export: %d face sets, %.1f MB of text in %.3f s: %.0f MB/s (target at least 300)\n",
                shapes, mb, exportTime, exportRate);
    std::printf("fwrite of the same bytes: %.3f s: %.0f MB/s\n", writeTime, writeRate);
    std::printf("ratio %.2f\n", exportRate / writeRate);
    return exportRate >= 300 ? 0 : 1;
}
