// Long text runs are formatted in blocks on several threads: whatever the
// threads and however small the blocks, every text writer must make the
// bytes it makes on one thread in one piece, and a failing disk must stop
// the run without a hang.
#include "IlvoFile.h"
#include "export/obj/NoxToObjTranslator.h"
#include "export/stl/NoxToSTLTranslator.h"

#include "TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Numbers of every length and form: whole, short, measured-like, tiny,
// huge, negative, zeros.
std::vector<float> someFloats(std::size_t n)
{
    std::vector<float> v(n);
    std::uint32_t h = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        h = h * 1664525u + 1013904223u;
        const float jitter = float(h >> 8) / float(1 << 24) - 0.5f;
        switch (i % 6) {
        case 0: v[i] = float(i % 700); break;
        case 1: v[i] = float(i % 512) + jitter; break;
        case 2: v[i] = jitter * 1e-6f; break;
        case 3: v[i] = -jitter * 3e9f; break;
        case 4: v[i] = i % 12 == 4 ? -0.0f : 0.25f; break;
        default: v[i] = std::ldexp(1.0f + jitter, int(i % 200) - 100); break;
        }
    }
    return v;
}

struct Tuned {
    int threads;
    std::size_t blockBytes;
};

// One thread in one piece first: the reference.
const Tuned kTunings[] = {{1, 0}, {1, 1}, {1, 50}, {2, 1}, {3, 7}, {4, 300}, {8, 64}, {3, 0}};

// The same run on blocks of a few items: a face whose bound alone exceeds
// the block, blocks of one item, runs shorter than the threads.
template <class Writer>
std::string writtenWith(const Tuned& t, const char* ext, bool clearText,
                        const std::function<void(Writer&)>& calls)
{
    const std::filesystem::path dir = noxtest::tempDir();
    const std::string base = (dir / "out").string();
    Writer w;
    w.setTextTuning({t.threads, t.blockBytes});
    EXPECT_NE(w.openFile(base.c_str(), ext, nullptr, "wb", clearText), nullptr);
    calls(w);
    w.closeFile();
    EXPECT_FALSE(w.hasWriteError());
    return noxtest::readFileBytes(base + ext);
}

template <class Writer>
void expectSameWithEveryTuning(const char* what, const char* ext, bool clearText,
                               const std::function<void(Writer&)>& calls, std::size_t minBytes)
{
    const std::string reference = writtenWith<Writer>(kTunings[0], ext, clearText, calls);
    EXPECT_GE(reference.size(), minBytes) << what;
    for (const Tuned& t : kTunings)
        EXPECT_EQ(writtenWith<Writer>(t, ext, clearText, calls), reference)
            << what << ", " << t.threads << " threads, blocks of " << t.blockBytes;
}

} // namespace

TEST(TextRuns, ClearTextArraysAreTheSameOnAnyThreads)
{
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(5), std::size_t(3000)}) {
        const std::vector<float> f = someFloats(n);
        std::vector<double> d(f.begin(), f.end());
        std::vector<std::int32_t> ints(n);
        std::vector<std::uint32_t> longs(n);
        for (std::size_t i = 0; i < n; ++i) {
            ints[i] = std::int32_t(i * 2654435761u);
            longs[i] = std::uint32_t(i * 40503u);
        }
        expectSameWithEveryTuning<IlvoFile>(
            "arrays", ".nox", true,
            [&](IlvoFile& w) {
                w.writeFloats(int(n), f.data());
                w.writeDoubleAsFloats(int(n), d.data());
                w.writeIndices(int(n), ints.data());
                w.writeULongs(int(n), longs.data());
                w.writeLongAsIndices(int(n), longs.data());
            },
            n * 5);
    }
}

TEST(TextRuns, ObjLinesAreTheSameOnAnyThreads)
{
    // Faces of three to seven corners, UVs and normals of their own, two
    // material switches, then a plain-form face set with loops by face and
    // triangles.
    const std::vector<float> f = someFloats(3 * 500);
    PyxArray<Vector3f> points, normals;
    PyxArray<Vector2f> uvs;
    for (std::size_t i = 0; i < 500; ++i) {
        points.add(Vector3f(f[3 * i], f[3 * i + 1], f[3 * i + 2]));
        normals.add(Vector3f(f[3 * i + 2], f[3 * i], f[3 * i + 1]));
        uvs.add(Vector2f(f[3 * i + 1], f[3 * i]));
    }
    PyxArray<int> loopStarts{0}, pointIndices, uvIndices, normalIndices, domainByFace;
    for (int face = 0; face < 400; ++face) {
        for (int k = 0; k < 3 + face % 5; ++k) {
            pointIndices.add((face * 7 + k * 13) % 500);
            uvIndices.add((face * 3 + k) % 500);
            normalIndices.add((face + k * 31) % 500);
        }
        loopStarts.add(pointIndices.getSize());
        domainByFace.add(face < 150 ? 0 : face < 300 ? 1 : 0);
    }
    const PyxArray<int> materialDomainIds{-1, -1}, materialIds{1, 2}, weld;
    std::vector<int> plainIndices, plainLoops{0}, plainFaceLoops{0};
    for (int loop = 0; loop < 300; ++loop) {
        for (int k = 0; k < 3 + loop % 2; ++k)
            plainIndices.push_back((loop * 11 + k) % 500);
        plainLoops.push_back(int(plainIndices.size()));
        if (loop % 3 != 1)
            plainFaceLoops.push_back(loop + 1);
    }
    std::vector<int> vertexToPoint(500), triangleVertices;
    for (int i = 0; i < 500; ++i)
        vertexToPoint[std::size_t(i)] = (i * 17) % 500;
    for (int i = 0; i < 3 * 200; ++i)
        triangleVertices.push_back((i * 29) % 500);

    expectSameWithEveryTuning<NoxToObjTranslator>(
        "OBJ", ".obj", true,
        [&](NoxToObjTranslator& w) {
            w.materialItem(1, "red", nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
            w.materialItem(2, "blue", nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
            w.beginShape(true, "indexed");
            EXPECT_TRUE(w.faceSetWithUVs(points, uvs, normals, materialDomainIds, materialIds, domainByFace,
                                         loopStarts, pointIndices, uvIndices, normalIndices, weld));
            w.endShape();
            w.beginShape(true, "plain");
            EXPECT_TRUE(w.faceSet(500, &points[0].x, int(plainFaceLoops.size()), plainFaceLoops.data(),
                                  int(plainLoops.size()), plainLoops.data(), int(plainIndices.size()),
                                  plainIndices.data(), 500, &normals[0].x, 0, nullptr, 0, nullptr));
            EXPECT_TRUE(w.triangles(500, &points[0].x, 500, vertexToPoint.data(), 200, triangleVertices.data()));
            w.endShape();
        },
        60000);
}

TEST(TextRuns, StlFacetsAreTheSameOnAnyThreads)
{
    const std::vector<float> f = someFloats(3 * 300);
    std::vector<int> vertexToPoint(300), triangleVertices;
    for (int i = 0; i < 300; ++i)
        vertexToPoint[std::size_t(i)] = (i * 7) % 300;
    for (int i = 0; i < 3 * 250; ++i)
        triangleVertices.push_back((i * 13 + i / 3) % 300);
    auto facets = [&](int numPoints, const float* xyz) {
        return [=, &vertexToPoint, &triangleVertices](NoxToSTLTranslator& w) {
            w.beginShape(true, "part");
            EXPECT_TRUE(w.triangles(numPoints, xyz, 300, vertexToPoint.data(), 250, triangleVertices.data()));
            w.endShape();
        };
    };
    expectSameWithEveryTuning<NoxToSTLTranslator>("ASCII STL", ".stl", true, facets(300, f.data()), 250 * 100);
    // Binary records too, the triangle count patched in behind them.
    expectSameWithEveryTuning<NoxToSTLTranslator>("binary STL", ".stl", false, facets(300, f.data()), 84 + 250 * 50);
    // Points that facets share get their text once, unless they are more
    // than the corners: the same facets either way.
    std::vector<float> padded = f;
    padded.resize(3 * 2000, 1.5f);
    EXPECT_EQ(writtenWith<NoxToSTLTranslator>(kTunings[0], ".stl", true, facets(300, f.data())),
              writtenWith<NoxToSTLTranslator>(kTunings[0], ".stl", true, facets(2000, padded.data())));
}

// Long runs reach the file in whole aligned pieces, gathered from blocks of
// any length and written behind the caller: from any offset, for blocks
// shorter and longer than a piece, with text between runs and a record size
// patched behind them, the bytes are those of one thread.
TEST(TextRuns, LongRunsAreTheSameFromAnyOffset)
{
    const std::vector<float> f = someFloats(120000);
    std::vector<std::int32_t> ints(90000);
    for (std::size_t i = 0; i < ints.size(); ++i)
        ints[i] = std::int32_t(i * 2654435761u);
    // Blocks of 1 MB and 1.5 MB of bound hold more text than a piece.
    const Tuned longBlocks[] = {{1, 0}, {4, 0}, {3, 5000}, {4, std::size_t(1) << 20}, {2, std::size_t(3) << 19}};
    for (const std::size_t lead : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(262143)}) {
        const std::string before(lead, 'x');
        auto calls = [&](IlvoFile& w) {
            w.writeString(int(before.size()), before.data());
            w.writeFloats(int(f.size()), f.data());
            w.writeString(3, "a\nb");
            w.writeIndices(int(ints.size()), ints.data());
            {
                // A record's size is patched behind its runs, then the
                // file goes on at its end.
                IlvoRecordScope record(w, "FLOATREC");
                w.writeFloats(int(f.size() / 2), f.data());
            }
            w.writeFloats(int(f.size() / 3), f.data());
        };
        const std::string reference = writtenWith<IlvoFile>(longBlocks[0], ".nox", true, calls);
        EXPECT_GE(reference.size(), std::size_t(2) << 20);
        for (const Tuned& t : longBlocks)
            EXPECT_EQ(writtenWith<IlvoFile>(t, ".nox", true, calls), reference)
                << lead << " bytes first, " << t.threads << " threads, blocks of " << t.blockBytes;
    }
}

// The writer reserves room ahead of its writes; a closed file keeps only
// the room its bytes take, also when it ends far short of a reserved step.
TEST(TextRuns, RoomReservedAheadIsGivenBackAtClose)
{
    const std::vector<float> f = someFloats(300000);
    const std::filesystem::path path = noxtest::tempDir() / "reserved.nox";
    IlvoFile w;
    w.setTextTuning({4, 0});
    ASSERT_NE(w.openFile(path.string().c_str(), nullptr, nullptr, "wb", true), nullptr);
    w.writeFloats(int(f.size()), f.data());
    w.writeString(3, "a\nb");
    w.writeFloats(int(f.size()), f.data());
    w.closeFile();
    EXPECT_FALSE(w.hasWriteError());
    struct stat st {};
    ASSERT_EQ(::stat(path.string().c_str(), &st), 0);
    EXPECT_GE(st.st_size, 4 << 20);
    EXPECT_LE(std::int64_t(st.st_blocks) * 512, std::int64_t(st.st_size) + (1 << 20));
}

// Long runs are written behind the caller: a failing disk may show only
// when the file is finished, but then surely, with the system's reason in
// errno (the host tool's message), and without a hang.
TEST(TextRuns, AFullDiskStopsARunOnSeveralThreads)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::vector<float> f = someFloats(200000);
    for (const Tuned& t : {Tuned{4, 64}, Tuned{4, 0}, Tuned{2, std::size_t(1) << 20}}) {
        IlvoFile w;
        w.setTextTuning({t.threads, t.blockBytes});
        ASSERT_NE(w.openFile("/dev/full", nullptr, nullptr, "wb", true), nullptr);
        w.writeFloats(int(f.size()), f.data());
        w.writeFloats(int(f.size()), f.data());
        w.closeFile();
        EXPECT_TRUE(w.hasWriteError());
    }
    std::vector<int> vertexToPoint(3000), triangleVertices(3 * 3000);
    for (int i = 0; i < 3000; ++i)
        vertexToPoint[std::size_t(i)] = i;
    for (std::size_t i = 0; i < triangleVertices.size(); ++i)
        triangleVertices[i] = int(i * 7 % 3000);
    NoxToSTLTranslator w;
    w.setTextTuning({4, 0});
    ASSERT_NE(w.openFile("/dev/full", nullptr, nullptr, "wb", true), nullptr);
    w.beginShape(true, "part");
    w.triangles(3000, f.data(), 3000, vertexToPoint.data(), 3000, triangleVertices.data());
    w.endShape();
    errno = 0;
    EXPECT_FALSE(w.finishFile());
    EXPECT_EQ(errno, ENOSPC);
}
