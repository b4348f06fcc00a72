// Illustrator files written by Ghostscript's ps2ai.ps (Debian ghostscript)
// from small PostScript programs: the exact trace of each, its points against
// the program's within 1e-6, the same file read as ".eps", and the curves it
// makes in a scene. When a case fails, Ghostscript renders the file to a PNG
// beside it for a look.
#include "AiTestUtil.h"

#include "../../export/ExternalTool.h"
#include "DamagedVariants.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "SceneCheck.h"
#include "TestPaths.h"
#include "import/ai/NoxFromIllTranslator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One path as the program draws it: a moveto, then straight (2 numbers) or
// curved (6 numbers) segments; closed paths return to the start with a
// straight segment, as ps2ai writes them.
struct Segment {
    std::vector<double> v;
};
struct PsPath {
    double x, y;
    std::vector<Segment> segments;
    bool closed;
    const char* paint; // "fill", "eofill", "stroke"
};

struct Fixture {
    const char* name;
    std::vector<PsPath> paths;
    // The paths painted together: one program path with several subpaths.
    bool compound;
};

// What the reader must send for a path: the pieces as its rules build them.
aitest::Curve expectedCurve(const PsPath& p)
{
    aitest::Curve c;
    auto add = [&c](double x, double y) { c.points.insert(c.points.end(), {float(x), float(y), 0.0f}); };
    auto count = [&c] { return int(c.points.size() / 3); };
    c.starts.push_back(0);
    c.kinds.push_back(0);
    add(p.x, p.y);
    std::vector<Segment> segs = p.segments;
    if (p.closed)
        segs.push_back({{p.x, p.y}});
    for (const Segment& s : segs) {
        if (s.v.size() == 2) {
            add(s.v[0], s.v[1]);
            continue;
        }
        if (count() - c.starts.back() < 2) {
            c.kinds.back() = 1;
        } else {
            const double x = c.points[c.points.size() - 3], y = c.points[c.points.size() - 2];
            c.starts.push_back(count());
            c.kinds.push_back(1);
            add(x, y);
        }
        add(s.v[0], s.v[1]);
        add(s.v[2], s.v[3]);
        c.starts.push_back(count());
        c.kinds.push_back(0);
        add(s.v[4], s.v[5]);
    }
    c.starts.push_back(count());
    c.kinds.push_back(0);
    const std::size_t last = c.points.size() - 3;
    c.closed = c.points[0] == c.points[last] && c.points[1] == c.points[last + 1];
    return c;
}

std::string program(const Fixture& f)
{
    std::string ps = "%!PS\n";
    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.6g", v);
        return std::string(b);
    };
    for (std::size_t i = 0; i < f.paths.size(); ++i) {
        const PsPath& p = f.paths[i];
        if (!f.compound || i == 0)
            ps += "newpath\n";
        ps += num(p.x) + " " + num(p.y) + " moveto\n";
        for (const Segment& s : p.segments) {
            for (double v : s.v)
                ps += num(v) + " ";
            ps += s.v.size() == 2 ? "lineto\n" : "curveto\n";
        }
        if (p.closed)
            ps += "closepath\n";
        if (!f.compound || i + 1 == f.paths.size())
            ps += std::string(p.paint) + "\n";
    }
    return ps + "showpage\n";
}

// A circle of four Bezier pieces around (200, 200), radius 100.
const PsPath kCircle = {300,
                        200,
                        {{{300, 255.23, 255.23, 300, 200, 300}},
                         {{144.77, 300, 100, 255.23, 100, 200}},
                         {{100, 144.77, 144.77, 100, 200, 100}},
                         {{255.23, 100, 300, 144.77, 300, 200}}},
                        true,
                        "fill"};

const Fixture kFixtures[] = {
    {"Square", {{10, 10, {{{110, 10}}, {{110, 110}}, {{10, 110}}}, true, "fill"}}, false},
    {"Circle", {kCircle}, false},
    // An outline with curved sides and two square holes, like a glyph "B".
    {"GlyphWithHoles",
     {{0, 0, {{{60, 0}}, {{90, 0, 100, 20, 100, 40}}, {{100, 55, 90, 65, 80, 70}}, {{95, 75, 100, 90, 100, 105}},
               {{100, 125, 85, 140, 60, 140}}, {{0, 140}}},
       true, "eofill"},
      {20, 20, {{{20, 60}}, {{70, 60}}, {{70, 20}}}, true, "eofill"},
      {20, 80, {{{20, 120}}, {{70, 120}}, {{70, 80}}}, true, "eofill"}},
     true},
    {"SeveralPaths",
     {{0, 0, {{{50, 50}}, {{100, 0}}}, false, "stroke"},
      {200, 0, {{{250, 80}}, {{300, 0}}}, true, "fill"},
      {300, 300, {{{300, 355.23, 255.23, 400, 200, 400}}}, false, "stroke"},
      kCircle},
     false},
};

std::string ps2ai()
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/share/ghostscript", ec)) {
        const fs::path p = e.path() / "lib" / "ps2ai.ps";
        if (fs::exists(p))
            return p.string();
    }
    return "";
}

class IllustratorGhostscript : public ::testing::TestWithParam<Fixture> {
protected:
    void SetUp() override
    {
        if (!noxtest::haveTool("gs") || ps2ai().empty())
            GTEST_SKIP() << "Ghostscript with ps2ai.ps not installed (Debian ghostscript)";
        NoxSDK::resetGlobals();
        const Fixture& f = GetParam();
        dir = noxtest::tempDir();
        const fs::path ps = dir / "drawing.ps";
        ai = dir / "drawing.ai";
        noxtest::writeFileBytes(ps, program(f));
        const std::string cmd = "gs -q -dNODISPLAY -dNOSAFER -dBATCH " + noxtest::shellQuote(ps2ai()) + " " +
                                noxtest::shellQuote(ps.string()) + " > " + noxtest::shellQuote(ai.string()) +
                                " 2> /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        fs::copy_file(ai, dir / "drawing.eps");
    }
    void TearDown() override
    {
        if (HasFailure() && !ai.empty()) {
            const fs::path png = dir / "drawing.png";
            const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -sOutputFile=" +
                                    noxtest::shellQuote(png.string()) + " " + noxtest::shellQuote(ai.string()) +
                                    " > /dev/null 2>&1";
            if (std::system(cmd.c_str()) == 0)
                std::printf("rendering of the failing file: %s\n", png.string().c_str());
        }
    }
    fs::path dir, ai;
};

TEST_P(IllustratorGhostscript, TraceMatchesTheProgram)
{
    const Fixture& f = GetParam();
    for (const char* name : {"drawing.ai", "drawing.eps"}) {
        SCOPED_TRACE(name);
        aitest::RecordingIllustrator rec;
        IllustratorParser parser(rec);
        ASSERT_TRUE(parser.parseFile((dir / name).string().c_str()));
        ASSERT_EQ(rec.curves.size(), f.paths.size());
        for (std::size_t i = 0; i < f.paths.size(); ++i) {
            const aitest::Curve want = expectedCurve(f.paths[i]);
            const aitest::Curve& got = rec.curves[i];
            EXPECT_EQ(got.starts, want.starts) << "path " << i;
            EXPECT_EQ(got.kinds, want.kinds) << "path " << i;
            EXPECT_EQ(got.closed, want.closed) << "path " << i;
            ASSERT_EQ(got.points.size(), want.points.size()) << "path " << i;
            for (std::size_t k = 0; k < want.points.size(); ++k)
                EXPECT_NEAR(got.points[k], want.points[k], 1e-6 * std::max(1.0f, std::fabs(want.points[k])))
                    << "path " << i << " value " << k;
        }
    }
}

TEST_P(IllustratorGhostscript, CurvesInTheScene)
{
    const Fixture& f = GetParam();
    NoxSceneGraph scene;
    NoxFromIllTranslator builder(scene);
    IllustratorParser parser(builder);
    ASSERT_TRUE(parser.parseFile(ai.string().c_str()));
    EXPECT_SCENE_OK(scene);
    ASSERT_EQ(scene.getRoot()->getNumChildren(), int(f.paths.size()));
    const std::string dump = NoxSceneDump::describe(scene);
    for (std::size_t i = 0; i < f.paths.size(); ++i) {
        bool curved = false;
        for (const Segment& s : f.paths[i].segments)
            curved |= s.v.size() == 6;
        const std::string kind = curved ? "shape nurbs" : "shape polylines";
        EXPECT_NE(dump.find(kind), std::string::npos) << dump;
    }
}

TEST_P(IllustratorGhostscript, DamagedFilesBuildSoundScenes)
{
    const std::string bytes = noxtest::readFileBytes(ai);
    noxtest::DamagedVariantOptions o;
    o.textEdits = true;
    o.hugeCounts = false;
    o.maxPositions = 400;
    const std::size_t n = noxtest::forEachDamagedVariant(
        bytes,
        [](const noxtest::DamagedVariant& v) {
            NoxSceneGraph scene;
            NoxFromIllTranslator builder(scene);
            IllustratorParser parser(builder);
            parser.parseBuffer(v.bytes.data(), v.bytes.size());
            EXPECT_SCENE_OK(scene) << v.what;
        },
        o);
    EXPECT_GT(n, 100u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IllustratorGhostscript, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
