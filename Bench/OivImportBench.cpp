// VRML 2.0 import, split between the host's reader and ours: generates a
// VRML 2.0 file (textured grids of quads, each a Shape in a Transform, with
// a material) in the temporary folder, then times Coin3D's read of it into
// its scene graph (the stand-in of the host's reader: SoDB::readAll) and our
// part, the walk feeding the callback interface and the scene builder. Our
// part should take less than half of the whole. The best of a few rounds
// counts; the file is removed at the end.
//
//   OivImportBench [megabytes=50] [rounds=3]
#include "OivSceneReader.h"
#include "import/oiv/NoxFromOivVRMLTranslator.h"

#include "NoxSceneGraph.h"
#include "NoxServices.h"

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

class Text {
public:
    explicit Text(const std::string& path) : m_f(std::fopen(path.c_str(), "w")) {}
    ~Text()
    {
        flush();
        if (m_f)
            std::fclose(m_f);
    }
    bool ok() const { return m_f != nullptr; }
    Text& operator<<(const std::string& s)
    {
        m_buf += s;
        maybeFlush();
        return *this;
    }
    Text& num(double v)
    {
        char tmp[32];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, 5);
        m_buf.append(tmp, r.ptr);
        m_buf += ' ';
        return *this;
    }
    Text& num(long v)
    {
        char tmp[24];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        m_buf.append(tmp, r.ptr);
        m_buf += ' ';
        return *this;
    }
    void flush()
    {
        if (m_f && !m_buf.empty())
            std::fwrite(m_buf.data(), 1, m_buf.size(), m_f);
        m_buf.clear();
    }
    void maybeFlush()
    {
        if (m_buf.size() > (1u << 22))
            flush();
    }

private:
    std::FILE* m_f;
    std::string m_buf;
};

// Shapes of n x n points, a texture coordinate each, quads between them.
bool generate(const std::string& path, double megabytes)
{
    const int shapes = 64;
    // About 66 bytes of text per point with its texture coordinate and quad.
    const long perShape = long(megabytes * 1e6 / shapes / 66.0);
    const int n = std::max(2, int(std::sqrt(double(perShape))));
    Text w(path);
    if (!w.ok())
        return false;
    w << "#VRML V2.0 utf8\n";
    for (int s = 0; s < shapes; ++s) {
        w << "DEF Sheet" + std::to_string(s) + " Transform { translation " + std::to_string(s) +
                 " 0 0 children [ Shape {\n";
        w << "appearance Appearance { material Material { diffuseColor 0.5 0." + std::to_string(s % 10) +
                 " 0.5 } }\n";
        w << "geometry IndexedFaceSet {\ncoord Coordinate { point [\n";
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double u = double(x) / n, v = double(y) / n;
                w.num(u).num(v).num(0.05 * std::sin(12 * u) * std::cos(9 * v));
                w << ",\n";
            }
        w << "] }\ntexCoord TextureCoordinate { point [\n";
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                w.num(double(x) / n).num(double(y) / n);
                w << ",\n";
            }
        w << "] }\ncoordIndex [\n";
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x) {
                const long a = long(y) * n + x;
                w.num(a).num(a + 1).num(a + n + 1).num(a + n);
                w << "-1,\n";
            }
        w << "] } } ] }\n";
    }
    return true;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path dir = fs::temp_directory_path() / ("nox-oivimport-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string wrl = (dir / "sheets.wrl").string();
    std::printf("generating %s (%.0f MB)...\n", wrl.c_str(), megabytes);
    if (!generate(wrl, megabytes)) {
        std::perror(wrl.c_str());
        return 1;
    }
    const double size = double(fs::file_size(wrl));

    double bestRead = -1, bestOurs = -1;
    long faces = 0;
    for (int r = 0; r < rounds; ++r) {
        NoxSDK::resetGlobals();
        auto scene = std::make_unique<NoxSceneGraph>();
        OivSceneReader reader;
        auto t0 = std::chrono::steady_clock::now();
        if (!reader.readFile(wrl.c_str())) {
            std::fprintf(stderr, "Coin3D read failed: %s", reader.getErrorMessage());
            return 1;
        }
        const double read = seconds(t0);
        t0 = std::chrono::steady_clock::now();
        {
            NoxFromOivVRMLTranslator builder(*scene);
            reader.feed(builder);
        }
        const double ours = seconds(t0);
        faces = 0;
        for (int i = 0; i < scene->getRoot()->getNumChildren(); ++i)
            faces += scene->getRoot()->getChild(i)->getNumChildren();
        std::printf("round %d: Coin3D read %.3f s, callbacks and building %.3f s\n", r + 1, read, ours);
        if (bestRead < 0 || read < bestRead)
            bestRead = read;
        if (bestOurs < 0 || ours < bestOurs)
            bestOurs = ours;
    }

    const double total = bestRead + bestOurs;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("VRML 2.0 %.1f MB, %ld shapes (best of %d)\n", size / 1e6, faces, rounds);
    std::printf("Coin3D read (peer)           %8.3f s  %6.1f%%  %7.1f MB/s\n", bestRead, 100 * bestRead / total,
                size / 1e6 / bestRead);
    std::printf("callbacks and building (ours) %7.3f s  %6.1f%%  %7.1f MB/s\n", bestOurs, 100 * bestOurs / total,
                size / 1e6 / bestOurs);
    std::printf("ours / peer %.2f; total %.3f s, peak memory %.1f MB\n", bestOurs / bestRead, total,
                usage.ru_maxrss / 1024.0);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return bestOurs < bestRead ? 0 : 2;
}
