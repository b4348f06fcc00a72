// Replays the committed fuzz corpus of the Inventor/VRML target (seeds and
// whatever the fuzzer kept) through the reader and the builder, in the
// ordinary and the sanitizer builds.
#include "SceneCheck.h"
#include "TestPaths.h"

#include "OivSceneReader.h"
#include "import/oiv/NoxFromOivVRMLTranslator.h"

#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(OivFuzzCorpus, EveryInputImportsWithoutFault)
{
    const fs::path corpus = fs::path(NOX_SOURCE_DIR) / "Fuzz" / "corpus" / "oiv";
    ASSERT_TRUE(fs::is_directory(corpus));
    int n = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        SCOPED_TRACE(e.path().string());
        NoxSDK::resetGlobals();
        const std::string bytes = noxtest::readFileBytes(e.path());
        OivSceneReader reader;
        NoxSceneGraph scene;
        NoxFromOivVRMLTranslator builder(scene);
        const bool ok = reader.readBuffer(bytes.data(), bytes.size()) && reader.feed(builder);
        if (e.path().filename().string().starts_with("seed-")) {
            EXPECT_TRUE(ok);
        }
        EXPECT_SCENE_OK(scene);
        ++n;
    }
    EXPECT_GT(n, 0);
    NoxSDK::resetGlobals();
}
