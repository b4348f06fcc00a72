// Replays the committed fuzz corpus of the TGA import (hand-made seeds of
// every route, and what the fuzzer kept, crashers among them) through the
// whole import into a scene that must stay sound.
#include "import/tga/NoxFromTGATranslator.h"
#include "import/tga/TGAParser.h"

#include "NoxSceneGraph.h"
#include "SceneCheck.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(TGAFuzzCorpus, EveryInputImportsWithoutFaultAndSeedsImport)
{
    const fs::path corpus = fs::path(NOX_SOURCE_DIR) / "Fuzz" / "corpus" / "tga";
    ASSERT_TRUE(fs::is_directory(corpus));
    int n = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        SCOPED_TRACE(e.path().string());
        const std::string bytes = noxtest::readFileBytes(e.path());
        NoxSceneGraph scene;
        NoxFromTGATranslator builder(scene);
        TGAParser parser(builder);
        const bool ok = parser.parseBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EXPECT_SCENE_OK(scene);
        if (e.path().filename().string().starts_with("seed-")) {
            EXPECT_TRUE(ok);
        }
        ++n;
    }
    EXPECT_GT(n, 0);
}

} // namespace
