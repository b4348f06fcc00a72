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
        return *this;
    }
    Text& operator<<(char c)
    {
        m_buf += c;
        return *this;
    }
    Text& num(double v)
    {
        char tmp[32];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, 5);
        m_buf.append(tmp, r.ptr);
        return *this;
    }
    Text& num(long v)
    {
        char tmp[24];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        m_buf.append(tmp, r.ptr);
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

// A wavy sheet of n x n vertices per group, with a UV and a normal each;
// rows alternate between quads and pairs of triangles; each group changes
// material half way.
bool generate(const std::string& path, double megabytes)
{
    const int groups = 8;
    const std::string mtl = path.substr(0, path.size() - 4) + ".mtl";
    {
        Text m(mtl);
        if (!m.ok())
            return false;
        for (int i = 0; i < 4; ++i)
            m << "newmtl m" << std::to_string(i) << "\nKd 0.5 0." << std::to_string(i + 1) << " 0.5\nillum 2\n";
    }
    // About 175 bytes of text per vertex with its faces.
    const long perGroup = long(megabytes * 1e6 / groups / 175.0);
    const int n = std::max(2, int(std::sqrt(double(perGroup))));
    Text w(path);
    if (!w.ok())
        return false;
    w << "mtllib " << fs::path(mtl).filename().string() << "\n";
    long base = 1;
    for (int g = 0; g < groups; ++g) {
        w << "g sheet" << std::to_string(g) << "\n";
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double u = double(x) / n, v = double(y) / n;
                const double z = 0.05 * std::sin(12 * u) * std::cos(9 * v);
                w << "v ";
                w.num(u + g) << ' ';
                w.num(v) << ' ';
                w.num(z) << "\nvt ";
                w.num(u) << ' ';
                w.num(v) << "\nvn ";
                w.num(-0.6 * std::cos(12 * u) * std::cos(9 * v)) << ' ';
                w.num(0.45 * std::sin(12 * u) * std::sin(9 * v)) << " 0.9\n";
                w.maybeFlush();
            }
        auto corner = [&](long i) {
            w << ' ';
            w.num(base + i) << '/';
            w.num(base + i) << '/';
            w.num(base + i);
        };
        for (int y = 0; y + 1 < n; ++y) {
            if (y == 0 || y == n / 2)
                w << "usemtl m" << std::to_string((g + (y ? 1 : 0)) % 4) << "\n";
            for (int x = 0; x + 1 < n; ++x) {
                const long a = long(y) * n + x, b = a + 1, c = a + n + 1, d = a + n;
                if (y % 2 == 0) {
                    w << 'f', corner(a), corner(b), corner(c), corner(d);
                    w << '\n';
                } else {
                    w << 'f', corner(a), corner(b), corner(c);
                    w << "\nf", corner(a), corner(c), corner(d);
                    w << '\n';
                }
                w.maybeFlush();
            }
        }
        base += long(n) * n;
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
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 200.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path dir = fs::temp_directory_path() / ("nox-objtostl-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string obj = (dir / "sheets.obj").string();
    const std::string stl = (dir / "sheets").string();
    std::printf("generating %s (%.0f MB)...\n", obj.c_str(), megabytes);
    if (!generate(obj, megabytes)) {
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
