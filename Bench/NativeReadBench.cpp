// Reading speed of binary native files: a generated file of face-set shapes
// (over 100 MB) read through a format that does nothing, against fread of the
// same bytes into a buffer. Target: at least half the fread speed.
#include "Ilvo7Format.h"
#include "Ilvo7Parser.h"
#include "IlvoFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kShapes = 56;
constexpr int kPoints = 50000;    // per shape
constexpr int kTriangles = 50000; // per shape

// Writes the file once per process; removed at exit.
class FaceSetFile {
public:
    FaceSetFile()
    {
        m_path = (std::filesystem::temp_directory_path() / ("nox-read-bench-" + std::to_string(::getpid()) + ".mrv"))
                     .string();
        IlvoFile f;
        if (!f.openFile(m_path.c_str(), nullptr, nullptr, "wb", false))
            return;
        std::vector<float> xyz(std::size_t(kPoints) * 3), uv(std::size_t(kPoints) * 2);
        for (std::size_t i = 0; i < xyz.size(); ++i)
            xyz[i] = float(i % 977) * 0.125f;
        for (std::size_t i = 0; i < uv.size(); ++i)
            uv[i] = float(i % 101) / 100.0f;
        std::vector<int> faceLoops(kTriangles), loops(kTriangles), indices(std::size_t(kTriangles) * 3);
        for (int t = 0; t < kTriangles; ++t) {
            faceLoops[std::size_t(t)] = t;
            loops[std::size_t(t)] = 3 * t;
            for (int k = 0; k < 3; ++k)
                indices[std::size_t(3 * t + k)] = (t + k) % kPoints;
        }
        f.writeWholeString("MORV");
        f.writeInt(710);
        for (int s = 0; s < kShapes; ++s) {
            {
                IlvoRecordScope shape(f, "SHAPE   ");
                f.writeName(("shape" + std::to_string(s)).c_str());
                {
                    IlvoRecordScope rec(f, "FACESETT");
                    f.writeInt(kPoints);
                    f.writeFloats(int(xyz.size()), xyz.data());
                    f.writeInt(kTriangles);
                    f.writeIndices(kTriangles, faceLoops.data());
                    f.writeInt(kTriangles);
                    f.writeIndices(kTriangles, loops.data());
                    f.writeInt(int(indices.size()));
                    f.writeIndices(int(indices.size()), indices.data());
                    f.writeInt(kPoints);
                    f.writeFloats(int(uv.size()), uv.data());
                    f.writeInt(0);
                }
            }
            IlvoRecordScope end(f, "ENDSHAPE");
        }
        f.writeString(8, "EOF     ");
        f.closeFile();
        std::error_code ec;
        m_size = std::int64_t(std::filesystem::file_size(m_path, ec));
    }
    ~FaceSetFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }
    std::int64_t size() const { return m_size; }

private:
    std::string m_path;
    std::int64_t m_size = 0;
};

const FaceSetFile& faceSetFile()
{
    static const FaceSetFile f;
    return f;
}

// Counts the face sets so the read cannot be optimised away.
class CountingFormat : public Ilvo7Format {
public:
    bool faceSet(int n, const float*, int, const int*, int, const int*, int, const int*, int, const float*, int,
                 const float*, int, const float*) override
    {
        points += n;
        return true;
    }
    long long points = 0;
};

void BM_NativeReadFaceSets(benchmark::State& state)
{
    const FaceSetFile& file = faceSetFile();
    if (file.size() < 100 << 20) {
        state.SkipWithError("could not write the benchmark file");
        return;
    }
    for (auto _ : state) {
        CountingFormat format;
        Ilvo7Parser parser(format);
        if (!parser.parseFile(file.path().c_str(), 0, 0) || format.points != 1LL * kShapes * kPoints) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(format.points);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
    state.counters["MB"] = double(file.size()) / 1e6;
}

void BM_FreadSameBytes(benchmark::State& state)
{
    const FaceSetFile& file = faceSetFile();
    std::vector<char> buffer(std::size_t(file.size()));
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.path().c_str(), "rb");
        if (!f) {
            state.SkipWithError("cannot open");
            return;
        }
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        if (got != buffer.size()) {
            state.SkipWithError("short read");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}

BENCHMARK(BM_NativeReadFaceSets)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FreadSameBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
