// Replays the committed fuzz corpus of the version-6 reader (the seeds
// written from the fixtures, and every input the fuzzer kept) through the
// scene builder, as the fuzz target reads them. NOX_WRITE_FUZZ_CORPUS=1
// rewrites the seeds.
#include "Ilvo6Fixtures.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "SceneCheck.h"
#include "TestPaths.h"
#include "import/v6/Ilvo6Parser.h"
#include "import/v6/NoxFromKv6Translator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Keeps a directory of stored inputs for the version-6 reader and proves that reading them leaves
// well-formed scenes. One test writes seeds built with the fixture writer, and skips itself unless
// an environment variable asks for it. The other reads whatever the directory holds, seeds and
// fuzzer finds alike, and sends it through parser and builder into a fresh scene. The two share
// nothing but this path, so a rewritten seed is checked by the next replay.
fs::path corpusDir()
{
    return fs::path(NOX_SOURCE_DIR) / "Fuzz" / "corpus" / "v6";
}

} // namespace

TEST(Ilvo6Corpus, SeedsAreTheFixtures)
{
    // Without this guard a normal test run would write into the source tree.
    if (!std::getenv("NOX_WRITE_FUZZ_CORPUS"))
        GTEST_SKIP() << "NOX_WRITE_FUZZ_CORPUS not set";
    fs::create_directories(corpusDir());
    noxtest::writeFileBytes(corpusDir() / "seed-every-kind", v6fix::everyKindFile());
    noxtest::writeFileBytes(corpusDir() / "seed-every-kind-no-surface", v6fix::everyKindFile(false));
    // The history rules that change with the version.
    for (int version : {500, 501, 549, 550}) {
        // The four versions sit on either side of two format changes: extrude has an options word
        // from 501 on, and gordon has its network from 550 on. The same fields are written for
        // each, so older versions also meet bytes they do not expect.
        Ilvo6FixtureWriter w(version);
        const v6fix::Element a = v6fix::geomElement(v6fix::polyline("A", {0, 0, 0, 1, 0, 0}));
        writeTopShape(w, v6fix::geomElement(v6fix::historyRecord("E", v6fix::history({a, a}, 0x400000, [](V6Bytes& f) {
                                                                    f.i32(1).pt(0, 0, 1).i32(1).i32(1).i32(0);
                                                                }))));
        writeTopShape(w, v6fix::geomElement(v6fix::historyRecord("G", v6fix::history({a, a}, 0x100000, [](V6Bytes& f) {
                                                                    f.i32(1).i32(2).i32(1).i32(1).u8(0).u8(0);
                                                                    f.raw(std::string(72, '\1'));
                                                                }))));
        noxtest::writeFileBytes(corpusDir() / ("seed-history-" + std::to_string(version)), w.finish());
    }
    // A smoothing whose control is a history record of its own, with
    // vertex values: the control's inputs have more points than it has.
    {
        Ilvo6FixtureWriter w;
        const v6fix::Element a = v6fix::geomElement(v6fix::polyline("A", {0, 0, 0, 1, 0, 0}));
        const v6fix::Element b = v6fix::geomElement(v6fix::polyline("B", {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}));
        V6Geom inner = v6fix::historyRecord("I", v6fix::history({a, b}, 0x400000, [](V6Bytes& f) {
                                                f.i32(0).pt(0, 0, 1).i32(0);
                                            }));
        inner.stamps = {V6Stamp{"subc", "blvr", v6Doubles({1, 2}), 0}};
        writeTopShape(w, v6fix::geomElement(v6fix::historyRecord(
                             "S", v6fix::history({v6fix::geomElement(inner)}, 0x40000, [](V6Bytes& f) {
                                 f.i32(0x100).i32(2).f32(0).f32(0);
                             }))));
        noxtest::writeFileBytes(corpusDir() / "seed-nested-smoothing", w.finish());
    }
}

TEST(Ilvo6Corpus, EveryInputBuildsASoundScene)
{
    ASSERT_TRUE(fs::is_directory(corpusDir()));
    int n = 0;
    for (const auto& e : fs::directory_iterator(corpusDir())) {
        const std::string bytes = noxtest::readFileBytes(e.path());
        // Global state left by one input must not change how the next one builds.
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        {
            // Builder and parser are gone before the scene is checked.
            NoxFromKv6Translator builder(scene);
            Ilvo6Parser parser(builder);
            const bool ok = parser.parseBuffer(bytes.data(), bytes.size(), "/nonexistent/");
            const char* m = parser.getErrorMessage();
            // A refusal is accepted for a bad magic or a too high version; damage further on must
            // still return true. The null test comes first because a std::string cannot be made
            // from a null pointer.
            EXPECT_TRUE(ok || (m && (std::string(m) == Ilvo6Parser::kMsgNotIlvo ||
                                     std::string(m) == Ilvo6Parser::kMsgTooHigh)))
                << e.path();
        }
        EXPECT_SCENE_OK(scene) << e.path();
        ++n;
    }
    // An empty directory would otherwise pass without checking anything.
    EXPECT_GT(n, 0);
}
