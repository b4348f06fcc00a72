// Replays the committed fuzz corpus of the OBJ reader (seeds from the reader's
// fixtures, and every input the fuzzer found worth keeping, crashers among
// them) through the whole import, in the ordinary and the sanitizer builds.
#include "../../../../Fuzz/ObjFuzzInput.h"

#include "SceneCheck.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(OBJFuzzCorpus, EveryInputImportsWithoutFault)
{
    const fs::path corpus = fs::path(NOX_SOURCE_DIR) / "Fuzz" / "corpus" / "obj";
    ASSERT_TRUE(fs::is_directory(corpus));
    const fs::path dir = noxtest::tempDir();
    int n = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        SCOPED_TRACE(e.path().string());
        objfuzz::importInput(dir, noxtest::readFileBytes(e.path()),
                             [](const NoxSceneGraph& scene) { EXPECT_SCENE_OK(scene); });
        ++n;
    }
    EXPECT_GT(n, 0);
}

// The seeds made from the fixtures are well-formed files: they import.
TEST(OBJFuzzCorpus, SeedsImport)
{
    const fs::path corpus = fs::path(NOX_SOURCE_DIR) / "Fuzz" / "corpus" / "obj";
    const fs::path dir = noxtest::tempDir();
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (e.path().filename().string().starts_with("seed-")) {
            EXPECT_TRUE(objfuzz::importInput(dir, noxtest::readFileBytes(e.path()))) << e.path();
        }
    }
}

} // namespace
