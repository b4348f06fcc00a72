// Replays the committed fuzz corpus of the Illustrator reader (seeds from
// ps2ai and by hand, and what the fuzzer kept, crashers among them) through
// the whole import into a scene that must stay sound.
#include "import/ai/IllustratorParser.h"
#include "import/ai/NoxFromIllTranslator.h"

#include "NoxSceneGraph.h"
#include "SceneCheck.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(IllustratorFuzzCorpus, EveryInputImportsWithoutFaultAndSeedsMakeCurves)
{
    const fs::path corpus = fs::path(NOX_SOURCE_DIR) / "Fuzz" / "corpus" / "ai";
    ASSERT_TRUE(fs::is_directory(corpus));
    int n = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        SCOPED_TRACE(e.path().string());
        const std::string bytes = noxtest::readFileBytes(e.path());
        NoxSceneGraph scene;
        NoxFromIllTranslator builder(scene);
        IllustratorParser parser(builder);
        const bool ok = parser.parseBuffer(bytes.data(), bytes.size());
        EXPECT_SCENE_OK(scene);
        if (e.path().filename().string().starts_with("seed-")) {
            EXPECT_TRUE(ok);
            EXPECT_GT(scene.getRoot()->getNumChildren(), 0);
        }
        ++n;
    }
    EXPECT_GT(n, 0);
}

} // namespace
