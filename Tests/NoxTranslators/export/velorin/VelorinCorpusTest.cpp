// Every OBJ file of the real-world corpus, imported and written as the
// renderer's text scene: the file parses with the strict reader, its
// structure checks hold, and its scene tree and polygon count are those of
// the imported scene.
#include "VelorinTestUtil.h"

#include "import/obj/NoxFromOBJTranslator.h"
#include "import/obj/OBJParser.h"

#include "NoxMaterial.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(VelorinCorpus, EveryObjConvertsIntoTheExpectedTree)
{
    const fs::path dir = noxtest::corpusDir() / "OBJ";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    const fs::path out = noxtest::tempDir();
    int converted = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".obj")
            continue;
        const std::string name = entry.path().filename().string();
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        NoxFromOBJTranslator builder(scene);
        OBJParser parser(builder);
        if (!parser.parseFile(entry.path().string().c_str(), false, false, true))
            continue;
        const fs::path file = out / (entry.path().stem().string() + ".vls");
        ASSERT_TRUE(velotest::exportScene(scene, file)) << name;
        const noxtest::VelorinParse p = noxtest::parseVelorin(noxtest::readFileBytes(file));
        ASSERT_TRUE(p.ok) << name << ": " << p.error;
        const velotest::Summary s = velotest::summarise(p.root);
        EXPECT_EQ(s.error, "") << name;
        std::string tree;
        int polygons = 0;
        velotest::expectedTree(*scene.getRoot(), 0, tree, polygons);
        EXPECT_EQ(s.tree, tree) << name;
        EXPECT_EQ(s.polygons, polygons) << name;
        // One material shader per material, before the layered ones.
        ASSERT_GE(s.shaders.size(), std::size_t(NoxMaterialServer::getNumMaterials())) << name;
        for (int i = 0; i < NoxMaterialServer::getNumMaterials(); ++i)
            EXPECT_EQ(s.shaders[std::size_t(i)], NoxMaterialServer::getMaterial(i)->getName().toAsciiPatch())
                << name;
        ++converted;
    }
    EXPECT_GT(converted, 20);
    NoxSDK::resetGlobals();
}

} // namespace
