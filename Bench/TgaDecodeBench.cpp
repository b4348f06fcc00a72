// TGA decoding speed: writes a 4096 × 4096 run-length encoded 24-bit TGA (a
// picture of short runs and raw stretches, as sculpt and paint maps have) to
// the temporary folder, then times, in the same run and on the same warm
// file, our decoding (load, header, pixels into 8-bit channels) and
// ImageMagick's "convert FILE -depth 8 rgb:OUT" (whole process: its start is
// part of what a user of it pays). Prints the best of several runs each and
// the ratio.
//
//   TgaDecodeBench [size=4096] [runs=5]
#include "import/tga/SculptFormat.h"
#include "import/tga/TGAParser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Rows of runs of 1 to 40 equal pixels and raw stretches of 1 to 24.
std::string makeFile(int size)
{
    std::string f(18, '\0');
    f[2] = 10;
    f[12] = char(size & 0xFF);
    f[13] = char(size >> 8);
    f[14] = char(size & 0xFF);
    f[15] = char(size >> 8);
    f[16] = 24;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    long long left = (long long)size * size;
    f.reserve(std::size_t(left) * 2);
    while (left > 0) {
        const bool run = next() % 2 == 0;
        int n = int(std::min<long long>(run ? 1 + next() % 40 : 1 + next() % 24, std::min<long long>(left, 128)));
        f.push_back(char((run ? 0x80 : 0) | (n - 1)));
        for (int i = 0; i < (run ? 1 : n); ++i) {
            const unsigned v = next();
            f.push_back(char(v));
            f.push_back(char(v >> 5));
            f.push_back(char(v >> 9));
        }
        left -= n;
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    const int size = argc > 1 ? std::atoi(argv[1]) : 4096;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (size < 1 || size > 65535 || runs < 1) {
        std::fprintf(stderr, "usage: TgaDecodeBench [size=4096] [runs=5]\n");
        return 2;
    }
    const auto dir = std::filesystem::temp_directory_path();
    const std::string path = (dir / "nox-tga-bench.tga").string();
    const std::string raw = (dir / "nox-tga-bench.rgb").string();
    {
        const std::string f = makeFile(size);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(f.data(), 1, f.size(), out) != f.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(out);
        std::printf("file: %s, %d x %d, RLE 24-bit, %.1f MB\n", path.c_str(), size, size, f.size() / 1e6);
    }

    double ours = 1e30;
    long long checksum = 0;
    for (int r = 0; r < runs; ++r) {
        SculptFormat format;
        TGAParser image(format);
        const auto t0 = Clock::now();
        TGAParser file(format);
        const bool ok = file.loadFile(path.c_str()) && file.parseHeader() && file.parseBody(&image);
        const auto t1 = Clock::now();
        if (!ok) {
            std::fprintf(stderr, "our decoding failed\n");
            return 1;
        }
        checksum += image.getData()[image.getDataSize() / 2];
        ours = std::min(ours, seconds(t0, t1));
    }

    double theirs = -1;
    if (std::system("command -v convert > /dev/null 2>&1") == 0) {
        theirs = 1e30;
        const std::string cmd = "convert '" + path + "' -depth 8 'rgb:" + raw + "' > /dev/null 2>&1";
        for (int r = 0; r < runs; ++r) {
            const auto t0 = Clock::now();
            const int rc = std::system(cmd.c_str());
            const auto t1 = Clock::now();
            if (rc != 0) {
                theirs = -1;
                break;
            }
            theirs = std::min(theirs, seconds(t0, t1));
        }
    }
    const double mpix = double(size) * size / 1e6;
    std::printf("ours (TGAParser):          %8.3f s  %8.1f Mpixel/s  (checksum %lld)\n", ours, mpix / ours,
                checksum);
    if (theirs > 0) {
        std::printf("ImageMagick convert to raw: %8.3f s  %8.1f Mpixel/s\n", theirs, mpix / theirs);
        std::printf("ratio (ImageMagick / ours): %.1f\n", theirs / ours);
    } else {
        std::printf("ImageMagick convert: not installed or failed (Debian imagemagick)\n");
    }
    std::remove(path.c_str());
    std::remove(raw.c_str());
    return 0;
}
