// Scene builder shading items: images, textures, materials, material domains
// and the material of the next node.
#include "NoxFromNoxTranslator.h"

#include "NoxMaterial.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "NoxShape.h"
#include "SceneCheck.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Calls the builder's shading callbacks directly and reads the results back from the global image,
// texture, material and domain servers. The ids passed in are the builder's own keys, while a
// server index counts what was registered, so id 4 may well be server entry 0. Items are entered
// first and then looked up by id: textures name images, materials name textures, and nodes and
// domains name materials. The fixture empties the servers around every test, which makes index 0
// the first item a test registers.
const float kRed[4] = {1, 0, 0, 1}, kGreen[4] = {0, 1, 0, 1}, kBlue[4] = {0, 0, 1, 1};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kBorder[4] = {0.1f, 0.2f, 0.3f, 0.4f};
// Three xyz points, enough for one face; the loop and corner tables below refer to them.
const float kTri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// Loop offsets with a closing end: corners 0 up to but not including 3 form the only loop, so two
// entries describe one face.
const int kLoops[2] = {0, 3};
const int kCorners[3] = {0, 1, 2};

class NoxFromNoxMaterials : public testing::Test {
protected:
    // The servers are global, so entries left by an earlier test would shift indices such as
    // getMaterial(0).
    void SetUp() override { NoxSDK::resetGlobals(); }
    // Refused, reused or missing materials and images: the scene keeps every
    // material number it holds registered.
    void TearDown() override
    {
        // Runs before the reset, while the materials that the nodes refer to are still registered.
        EXPECT_SCENE_OK(scene);
        NoxSDK::resetGlobals();
    }

    // The counts are 3 points, 2 loop offsets and 3 corners; each zero count is paired with a null
    // array.
    bool tri() { return b.faceSet(3, kTri, 0, nullptr, 2, kLoops, 3, kCorners, 0, nullptr, 0, nullptr, 0, nullptr); }
    NoxNodeLink* link(int i) { return scene.getRoot()->getChildLink(i); }
    NoxTexture* texture(int i) { return NoxTextureServer::getTexture(i); }

    // Must stay declared before b: members are built in this order and destroyed in reverse, and b
    // is bound to this scene.
    NoxSceneGraph scene;
    NoxFromNoxTranslator b{scene};
};

TEST_F(NoxFromNoxMaterials, SameNameReusesTheFirstMaterial)
{
    ASSERT_TRUE(b.materialItem(0, "Paint", kRed, kGreen, kBlue, 0.5f, 0.25f, 0, nullptr));
    // Differs from the first call in its colours and numbers yet still succeeds: the name decides,
    // and the values of the first item stay.
    ASSERT_TRUE(b.materialItem(1, "Paint", kBlue, kBlue, kBlue, 0.9f, 0.9f, 0, nullptr));
    ASSERT_EQ(NoxMaterialServer::getNumMaterials(), 1);
    NoxMaterial* m = NoxMaterialServer::getMaterial(0);
    // Three different input colours show which argument lands where: first diffuse, then ambient,
    // then specular.
    EXPECT_EQ(m->getDiffuse(), Vector3f(1, 0, 0));
    EXPECT_EQ(m->getAmbient(), Vector3f(0, 1, 0));
    EXPECT_EQ(m->getSpecular(), Vector3f(0, 0, 1));
    EXPECT_FLOAT_EQ(m->getShininess(), 0.5f);
    // Both entries name it.
    b.materialId(1);
    EXPECT_EQ(b.getCurrentMaterial(), m);
    b.materialId(0);
    EXPECT_EQ(b.getCurrentMaterial(), m);
}

TEST_F(NoxFromNoxMaterials, MaterialGoesToTheNextNodeUntilTheShapeEnds)
{
    // Entered under id 4 but registered first, so the server holds it at index 0.
    b.materialItemUnicode(4, u"Steel", kRed, kRed, kRed, 0, 0, 0, nullptr);
    b.beginShape(true, "A");
    // The choice is made inside shape A and ends with it, which is why B, built without a
    // materialId call, has none.
    ASSERT_TRUE(b.materialId(4));
    tri();
    b.endShape();
    b.beginShape(true, "B");
    tri();
    b.endShape();
    EXPECT_EQ(link(0)->getMaterial(), NoxMaterialServer::getMaterial(0));
    EXPECT_EQ(link(1)->getMaterial(), nullptr);

    b.materialId(4);
    // An id without an entry is no error: the call returns true and the material chosen just
    // before stays current.
    EXPECT_TRUE(b.materialId(-1));
    EXPECT_TRUE(b.materialId(5));
    EXPECT_TRUE(b.materialId(0x7fffffff));
    EXPECT_EQ(b.getCurrentMaterial(), NoxMaterialServer::getMaterial(0)); // unchanged
}

TEST_F(NoxFromNoxMaterials, TextureChannels)
{
    // Ids 0 and 7 become server textures 0 and 1, so a channel that stored the raw id 7 would fail
    // the checks below.
    b.textureItem(0, 1, 2, 3, kIdentity, kBorder, -1, true, false, true);
    b.textureItem(7, 0, 0, 0, kIdentity, kBorder, -1, false, false, false);
    // -1 leaves a channel empty and later ones are still set; ids that name
    // no texture are ignored; channels past the material's are dropped.
    const int ids[12] = {-1, 7, 3, 0, -1, -1, -1, -1, 0, 0, 0, 0};
    // Traced by channel: -1 gives none, 7 gives server texture 1, 3 names nothing and gives none,
    // 0 gives server texture 0. The other eight ids do not reach the material.
    ASSERT_TRUE(b.materialItem(0, "M", kRed, kRed, kRed, 0, 0, 12, ids));
    NoxMaterial* m = NoxMaterialServer::getMaterial(0);
    EXPECT_EQ(m->getTexture(0), nullptr);
    EXPECT_EQ(m->getTexture(1), texture(1));
    EXPECT_EQ(m->getTexture(2), nullptr);
    EXPECT_EQ(m->getTexture(3), texture(0));
    EXPECT_EQ(m->getTextureIds(), (std::vector<int>{-1, 1, -1, 0}));
    // A positive count without an array and a negative count are both refused.
    EXPECT_FALSE(b.materialItem(1, "N", kRed, kRed, kRed, 0, 0, 2, nullptr));
    EXPECT_FALSE(b.materialItem(1, "N", kRed, kRed, kRed, 0, 0, -1, ids));
}

TEST_F(NoxFromNoxMaterials, TextureSettings)
{
    // The translation (1, 2, 3) sits in the last four numbers. The origin therefore moves to
    // exactly that point, whatever the scale of 2, and would stay put if the matrix were read
    // transposed.
    const float t[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    const unsigned char px[4] = {1, 2, 3, 4};
    // One pixel of 4 bytes under id 2; the texture names it by that id, and the server holds it at
    // index 0.
    ASSERT_TRUE(b.imageBitmapItem(2, 1, 1, 4, 4, px));
    ASSERT_TRUE(b.textureItem(0, 5, 1, 2, t, kBorder, 2, true, true, false));
    NoxTexture* tex = texture(0);
    EXPECT_EQ(tex->getEnvMode(), 5);
    EXPECT_EQ(tex->getWrapModeU(), 1);
    EXPECT_EQ(tex->getWrapModeV(), 2);
    EXPECT_EQ(tex->getTransform().multPoint({0, 0, 0}), Vector3f(1, 2, 3));
    EXPECT_EQ(tex->getBorderColor(), Color(Vector3f(0.1f, 0.2f, 0.3f), 0.4f));
    EXPECT_EQ(tex->getImage(), NoxImageServer::getImage(0));
    EXPECT_TRUE(tex->isBump());
    EXPECT_TRUE(tex->isTSB());
    EXPECT_FALSE(tex->isVisible());
    // The matrix and the border colour are both required; either one being null refuses the
    // texture.
    EXPECT_FALSE(b.textureItem(1, 0, 0, 0, nullptr, kBorder, -1, false, false, true));
    EXPECT_FALSE(b.textureItem(1, 0, 0, 0, t, nullptr, -1, false, false, true));
}

TEST_F(NoxFromNoxMaterials, MaterialDomains)
{
    b.materialItem(0, "A", kRed, kRed, kRed, 0, 0, 0, nullptr);
    b.materialItem(1, "B", kRed, kRed, kRed, 0, 0, 0, nullptr);
    // The arguments are the domain's id, the material's id and the name.
    ASSERT_TRUE(b.materialDomain(0, 0, "Top"));
    NoxMaterialDomain* d = NoxMaterialDomainServer::getMaterialDomain(0);
    EXPECT_EQ(d->getMaterial(), NoxMaterialServer::getMaterial(0));
    // An existing name moves that domain to the new material.
    ASSERT_TRUE(b.materialDomainUnicode(1, 1, u"Top"));
    EXPECT_EQ(NoxMaterialDomainServer::getNumMaterialDomains(), 1);
    EXPECT_EQ(d->getMaterial(), NoxMaterialServer::getMaterial(1));
    // Material id 99 has no entry: the call still succeeds, and the domain is left without a
    // material.
    ASSERT_TRUE(b.materialDomain(2, 99, "Top"));
    EXPECT_EQ(d->getMaterial(), nullptr);
}

TEST_F(NoxFromNoxMaterials, ImageFilesAreLookedUpBesideTheSceneOnly)
{
    const auto dir = noxtest::tempDir();
    // One byte is enough, since the lookup does not depend on valid picture data.
    noxtest::writeFileBytes(dir / "wood.png", "w");
    // Joining an empty name makes the path end in a separator; the form without one is tried
    // further down.
    b.setPath(KString::fromUtf8((dir / "").string()));
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"C:\\textures\\wood.png", true},
        {"wood.png", true},
        {"../../elsewhere/wood.png", true}, // only its base name is used
        {"..", false},
        {"textures/", false},
        {"/etc/hostname", false},            // not beside the scene
        {"missing.png", false},
    };
    int id = 0;
    for (const Case& c : cases) {
        // Returns true for a missing picture as well, so the result alone cannot tell the cases
        // apart.
        ASSERT_TRUE(b.imageFileItem(id, c.name)) << c.name;
        // A texture on the entry shows whether the image exists.
        b.textureItem(id, 0, 0, 0, kIdentity, kBorder, id, false, false, true);
        // Each pass registers one texture, so the running id is also its server index.
        const NoxImage* img = texture(id)->getImage();
        EXPECT_EQ(img != nullptr, c.found) << c.name;
        if (img) {
            EXPECT_EQ(img->getFileName(), KString::fromUtf8((dir / "wood.png").string()));
        }
        ++id;
    }
    // All found names are one image.
    EXPECT_EQ(NoxImageServer::getNumImages(), 1);

    b.setPath(KString::fromUtf8(dir.string())); // without the separator
    b.setFlipTextures(true);
    NoxSDK::resetGlobals();
    // Id 20 keeps clear of entries 0 to 6, which the loop made before the servers were emptied.
    ASSERT_TRUE(b.imageFileItemUnicode(20, u"wood.png"));
    ASSERT_EQ(NoxImageServer::getNumImages(), 1);
    EXPECT_TRUE(NoxImageServer::getImage(0)->isFlipped());
}

TEST_F(NoxFromNoxMaterials, BitmapByteCountsAreChecked)
{
    const unsigned char px[12] = {};
    // 2 by 2 pixels of 3 bytes need 12.
    EXPECT_FALSE(b.imageBitmapItem(0, 2, 2, 3, 11, px));    // one byte short
    EXPECT_FALSE(b.imageBitmapItem(0, 2, 2, 3, 12, nullptr));
    EXPECT_FALSE(b.imageBitmapItem(0, 2, 2, 0, 12, px));    // no packing
    EXPECT_FALSE(b.imageBitmapItem(0, -2, 2, 3, 12, px));
    // The true size is 2^34 bytes. In 32-bit arithmetic the product wraps to 0 and would seem to
    // fit into 12 bytes, so the size must be worked out without wrapping.
    EXPECT_FALSE(b.imageBitmapItem(0, 0x10000, 0x10000, 4, 12, px));
    EXPECT_EQ(NoxImageServer::getNumImages(), 0);
    ASSERT_TRUE(b.imageBitmapItem(0, 2, 2, 3, 12, px));
    ASSERT_TRUE(b.imageBitmapItem(1, 1, 1, 1, 12, px)); // extra bytes are not read
    ASSERT_EQ(NoxImageServer::getNumImages(), 2);
    EXPECT_EQ(NoxImageServer::getImage(0)->getPacking(), 3);
    EXPECT_TRUE(NoxImageServer::getImage(0)->getFileName().isEmpty());
}

TEST_F(NoxFromNoxMaterials, IdsFromTheFileAreMapKeys)
{
    // Huge, sparse and negative ids: no table of that size, and a negative
    // id is made but entered nowhere.
    ASSERT_TRUE(b.materialItem(0x7ffffffe, "Far", kRed, kRed, kRed, 0, 0, 0, nullptr));
    ASSERT_TRUE(b.materialItem(-3, "Nowhere", kRed, kRed, kRed, 0, 0, 0, nullptr));
    EXPECT_EQ(NoxMaterialServer::getNumMaterials(), 2);
    b.materialId(0x7ffffffe);
    EXPECT_EQ(b.getCurrentMaterial()->getName(), KString(u"Far"));
    // Id -3 finds nothing although its material is registered, so the earlier choice stays.
    b.materialId(-3);
    EXPECT_EQ(b.getCurrentMaterial()->getName(), KString(u"Far"));
    // Items out of order still fill their entries; a later item with a
    // lower id leaves the higher one in place.
    b.materialItem(9, "Nine", kRed, kRed, kRed, 0, 0, 0, nullptr);
    b.materialItem(2, "Two", kRed, kRed, kRed, 0, 0, 0, nullptr);
    b.materialId(9);
    EXPECT_EQ(b.getCurrentMaterial()->getName(), KString(u"Nine"));
}

TEST_F(NoxFromNoxMaterials, LegacyInlineMaterialsAreRefused)
{
    EXPECT_FALSE(b.material("m", kRed, 0, kRed, 0, kRed, 0, 0, 0, 0, 0, kRed, kRed, kRed, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0));
    EXPECT_FALSE(b.texture("t", 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(b.mapping("m", 0, kRed, kRed, kRed, kRed, 0, kRed, kRed, 0, 0, 0, 0));
    EXPECT_FALSE(b.textureAlgo2D("a", 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(b.textureAlgo3D("a", 0, 0, 0, 0, 0, 0, kRed, kRed, kRed));
    EXPECT_FALSE(b.textureAlgoColormap("c", 0, nullptr, nullptr, nullptr));
    // One argument more than the call above, so both overloads are covered.
    EXPECT_FALSE(b.textureAlgoColormap("c", 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(NoxMaterialServer::getNumMaterials(), 0);
}

} // namespace
