// The 3DS reader on files other programs wrote (the shared corpus: face
// counts against assimp's reader, Debian assimp-utils) and on the committed
// fuzz corpus (the seeds and every crasher the fuzzer found), through the
// whole import with the shared scene check.
#include "../../export/ExternalTool.h"
#include "SceneCheck.h"
#include "TestPaths.h"

#include "import/3ds/NoxFrom3DSTranslator.h"
#include "import/3ds/Parser3DS.h"

#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;

// Imports path; the summed "faces=" of the scene, or -1 when refused.
long importFaces(const fs::path& path, bool fromMemory)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    NoxFrom3DSTranslator builder(scene);
    Parser3DS parser(builder);
    bool ok;
    if (fromMemory) {
        const std::string bytes = noxtest::readFileBytes(path);
        ok = parser.parseBuffer(bytes.data(), bytes.size(), "");
    } else {
        ok = parser.parseFile(path.c_str());
    }
    EXPECT_SCENE_OK(scene) << path;
    if (!ok)
        return -1;
    const std::string tree = NoxSceneDump::describe(scene);
    long faces = 0;
    const std::regex re(R"( faces=(\d+))");
    for (auto it = std::sregex_iterator(tree.begin(), tree.end(), re); it != std::sregex_iterator(); ++it)
        faces += std::stol((*it)[1].str());
    return faces;
}

TEST(Parser3DSCorpus, FaceCountsAgreeWithAssimp)
{
    const fs::path dir = noxtest::corpusDir() / "3DS";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    const bool assimp = noxtest::haveTool("assimp");
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        SCOPED_TRACE(e.path().string());
        const long faces = importFaces(e.path(), false);
        EXPECT_GE(faces, 0);
        ++files;
        if (!assimp)
            continue;
        // assimp splits meshes by material: the totals compare.
        const auto info = noxtest::runTool("assimp info", e.path(), "-r");
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(noxtest::fieldAfter(*info, "Faces"), std::to_string(faces)) << *info;
    }
    EXPECT_GT(files, 0);
    if (!assimp)
        GTEST_SKIP() << "assimp is not installed (Debian package assimp-utils): counts not compared";
}

TEST(Parser3DSCorpus, EmptyFileIsRefused)
{
    const fs::path empty = noxtest::corpusDir() / "invalid" / "empty.3ds";
    if (!fs::exists(empty))
        GTEST_SKIP() << "no corpus at " << empty;
    testing::internal::CaptureStdout();
    EXPECT_EQ(importFaces(empty, false), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(Parser3DS::kMsgLoadFailed) + "\n");
}

TEST(Parser3DSFuzzCorpus, EveryInputImportsWithoutFault)
{
    const fs::path corpus = fs::path(NOX_SOURCE_DIR) / "Fuzz" / "corpus" / "3ds";
    ASSERT_TRUE(fs::is_directory(corpus));
    int n = 0;
    testing::internal::CaptureStdout();
    for (const auto& e : fs::directory_iterator(corpus)) {
        const long faces = importFaces(e.path(), true);
        if (e.path().filename().string().starts_with("seed-")) {
            EXPECT_GT(faces, 0) << e.path();
        }
        ++n;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GT(n, 0);
}

} // namespace
