#include "native_export/NoxMaterialExport.h"
#include "native_export/NoxToGenericTranslator.h"
#include "native_export/NoxWriteAction.h"

#include "RecordingExporter.h"

#include "NoxDynamicShape.h"
#include "NoxMaterial.h"
#include "NoxPath.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "NoxShape.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::string narrow(const char16_t* s)
{
    return KString(s).toUtf8();
}

std::string floats(const float* v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? " " : "") + std::to_string(v[i]).substr(0, 4);
    return s;
}

// The item callbacks, one line each.
class MaterialRecorder : public NoxToGenericTranslator {
public:
    explicit MaterialRecorder(bool flippedAsBitmaps = false, std::set<std::string> refuse = {})
        : m_refuse(std::move(refuse))
    {
        m_flippedImagesAsBitmaps = flippedAsBitmaps;
    }
    void setFlip(bool on) { m_flipTextures = on; }

    bool imageFileItemUnicode(int id, const char16_t* name) override
    {
        return add("imageFileItemUnicode " + std::to_string(id) + " " + narrow(name));
    }
    bool imageFileItem(int id, const char* name) override
    {
        return add("imageFileItem " + std::to_string(id) + " " + name);
    }
    bool imageBitmapItem(int id, int w, int h, int packing, int n, const unsigned char*) override
    {
        return add("imageBitmapItem " + std::to_string(id) + " " + std::to_string(w) + "x" + std::to_string(h) +
                   " packing " + std::to_string(packing) + " bytes " + std::to_string(n));
    }
    bool textureItem(int id, int env, int wu, int wv, const float* m16, const float* border, int image, bool bump,
                     bool tsb, bool visible) override
    {
        return add("textureItem " + std::to_string(id) + " env " + std::to_string(env) + " wrap " +
                   std::to_string(wu) + std::to_string(wv) + " m30 " + floats(m16 + 12, 1) + " border " +
                   floats(border, 4) + " image " + std::to_string(image) + " flags " + std::to_string(bump) +
                   std::to_string(tsb) + std::to_string(visible));
    }
    bool materialItemUnicode(int id, const char16_t* name, const float* d, const float* a, const float* s,
                             float shininess, float transparency, int n, const int* ids) override
    {
        return material("materialItemUnicode", id, narrow(name), d, a, s, shininess, transparency, n, ids);
    }
    bool materialItem(int id, const char* name, const float* d, const float* a, const float* s, float shininess,
                      float transparency, int n, const int* ids) override
    {
        return material("materialItem", id, name, d, a, s, shininess, transparency, n, ids);
    }
    bool displacementItem(PyxString& file, bool baked, float value, bool last) override
    {
        return add("displacementItem '" + file + "' " + std::to_string(baked) + " " + floats(&value, 1) + " " +
                   std::to_string(last));
    }
    bool materialDomainUnicode(int id, int materialId, const char16_t* name) override
    {
        return add("materialDomainUnicode " + std::to_string(id) + " " + std::to_string(materialId) + " " +
                   narrow(name));
    }
    bool materialDomain(int id, int materialId, const char* name) override
    {
        return add("materialDomain " + std::to_string(id) + " " + std::to_string(materialId) + " " + name);
    }

    std::vector<std::string> lines;

private:
    bool material(const char* kind, int id, const std::string& name, const float* d, const float* a,
                  const float* s, float shininess, float transparency, int n, const int* ids)
    {
        std::string l = std::string(kind) + " " + std::to_string(id) + " " + name + " d " + floats(d, 4) + " a " +
                        floats(a, 4) + " s " + floats(s, 4) + " " + floats(&shininess, 1) + " " +
                        floats(&transparency, 1) + " textures";
        for (int i = 0; i < n; ++i)
            l += " " + std::to_string(ids[i]);
        return add(l);
    }
    bool add(const std::string& line)
    {
        lines.push_back(line);
        return !m_refuse.count(line.substr(0, line.find(' ')));
    }
    std::set<std::string> m_refuse;
};

class MaterialExport : public testing::Test {
protected:
    void SetUp() override
    {
        NoxSDK::resetGlobals();
        NoxSdkLog::clear();
    }
    void TearDown() override { NoxSDK::resetGlobals(); }

    std::vector<std::string> run(MaterialRecorder& r, PyxString path = "scene")
    {
        NoxMaterialExportContext c;
        c.exporter = &r;
        c.scene = &scene;
        c.exportDisplacement = displacement;
        c.displacementValue = &value;
        c.bakeDisplacement = bake;
        NoxMaterialExport::exportAll(c, path);
        return r.lines;
    }

    // A pixel image (no file name) of 2 x 1 RGB pixels.
    static NoxImage* pixelImage()
    {
        NoxImage* image = NoxImageServer::addNewImage(KString(), false);
        const unsigned char px[6] = {255, 0, 0, 0, 255, 0};
        image->setBitmap(2, 1, 3, px);
        return image;
    }

    NoxSceneGraph scene;
    bool displacement = false;
    float value = 1.0f;
    std::function<bool(NoxNodePath*, PyxString&)> bake;
};

TEST_F(MaterialExport, ItemsInOrderWithTheirIds)
{
    NoxImage* image = pixelImage();
    NoxTexture* texture = NoxTextureServer::addNewTexture();
    texture->setImage(image);
    texture->setEnvMode(2);
    texture->setWrapMode(1, 0);
    texture->setTransform(MatAff4f::translation({0.5f, 0, 0}));
    texture->setBorderColor(Color({0.25f, 0.5f, 0.75f}, 0.5f));
    texture->setIsBump(true);
    NoxTexture* bare = NoxTextureServer::addNewTexture();
    NoxMaterial* red = NoxMaterialServer::addNewMaterial(u"red");
    red->setDiffuse({1, 0, 0});
    red->setShininess(0.5f);
    red->setTexture(1, texture);
    NoxMaterialDomain* domain = NoxMaterialDomainServer::addNewMaterialDomain(u"coat");
    domain->setMaterial(red);
    NoxMaterialDomainServer::addNewMaterialDomain(u"none");
    (void)bare;

    MaterialRecorder r;
    EXPECT_EQ(run(r), (std::vector<std::string>{
                          "imageBitmapItem 0 2x1 packing 3 bytes 6",
                          "textureItem 0 env 2 wrap 10 m30 0.50 border 0.25 0.50 0.75 0.50 image 0 flags 101",
                          "textureItem 1 env 0 wrap 00 m30 0.00 border 0.00 0.00 0.00 1.00 image -1 flags 001",
                          "materialItemUnicode 0 red d 1.00 0.00 0.00 1.00 a 0.20 0.20 0.20 1.00 s 0.00 0.00 0.00 "
                          "1.00 0.50 0.00 textures -1 0",
                          "displacementItem '' 0 1.00 1",
                          "materialDomainUnicode 0 0 coat",
                          "materialDomainUnicode 1 0 none",
                      }));
}

TEST_F(MaterialExport, ItemsNotInUseAreLeftOut)
{
    pixelImage()->setUsed(false);
    NoxTextureServer::addNewTexture()->setUsed(false);
    NoxMaterialServer::addNewMaterial(u"unused")->setUsed(false);
    MaterialRecorder r;
    EXPECT_TRUE(run(r).empty());
}

TEST_F(MaterialExport, RefusedWideCallbacksFallBackToEightBit)
{
    const auto dir = noxtest::tempDir();
    noxtest::writeFileBytes(dir / "wood.png", "user texture");
    NoxImageServer::addNewImage(KString::fromUtf8((dir / "wood.png").string()), false);
    NoxMaterialServer::addNewMaterial(u"caf\u00e9");
    NoxMaterialDomainServer::addNewMaterialDomain(u"d");
    MaterialRecorder r(false, {"imageFileItemUnicode", "materialItemUnicode", "materialDomainUnicode"});
    const auto lines = run(r);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "imageFileItem 0 " + (dir / "wood.png").string());
    EXPECT_EQ(lines[3].substr(0, 21), "materialItem 0 caf? d");
    EXPECT_EQ(lines[6], "materialDomain 0 0 d");
}

TEST_F(MaterialExport, FlippedImagesGoAsBitmapsOnlyToExportersThatAskForThem)
{
    const auto dir = noxtest::tempDir();
    noxtest::writeFileBytes(dir / "wood.png", "user texture");
    NoxImage* image = NoxImageServer::addNewImage(KString::fromUtf8((dir / "wood.png").string()), true);
    const unsigned char px[4] = {1, 2, 3, 4};
    image->setBitmap(2, 2, 1, px);
    MaterialRecorder obj(true), native(false);
    EXPECT_EQ(run(obj), (std::vector<std::string>{"imageBitmapItem 0 2x2 packing 1 bytes 4"}));
    EXPECT_EQ(run(native), (std::vector<std::string>{"imageFileItemUnicode 0 " + (dir / "wood.png").string()}));
    // The exporter's flip flag counts as a flipped image.
    image->setFlipped(false);
    MaterialRecorder flipping(true);
    flipping.setFlip(true);
    EXPECT_EQ(run(flipping), (std::vector<std::string>{"imageBitmapItem 0 2x2 packing 1 bytes 4"}));
}

TEST_F(MaterialExport, ModifiedImagesAreSavedButNeverOverAnExistingFile)
{
    const auto dir = noxtest::tempDir();
    const auto user = dir / "wood.png";
    noxtest::writeFileBytes(user, "user texture");
    NoxImage* painted = NoxImageServer::addNewImage(KString::fromUtf8(user.string()), false);
    const unsigned char px[4] = {1, 2, 3, 4};
    painted->setBitmap(2, 2, 1, px); // marks it modified
    // A modified image whose file is gone is written again.
    NoxImage* lost = pixelImage();
    const auto lostFile = dir / "lost.png";
    lost->setFileName(KString::fromUtf8(lostFile.string()));
    // An image that was not modified is never written.
    NoxImage* untouched = pixelImage();
    untouched->setImageModified(false);
    untouched->setFileName(KString::fromUtf8((dir / "untouched.png").string()));

    for (bool refuseWide : {false, true}) {
        MaterialRecorder r(false, refuseWide ? std::set<std::string>{"imageFileItemUnicode"} : std::set<std::string>{});
        run(r);
        EXPECT_EQ(noxtest::readFileBytes(user), "user texture");
        EXPECT_TRUE(painted->isImageModified());
        ASSERT_TRUE(std::filesystem::exists(lostFile));
        EXPECT_EQ(noxtest::readFileBytes(lostFile).substr(1, 3), "PNG");
        EXPECT_FALSE(lost->isImageModified());
        EXPECT_NE(lost->getModificationTime(), 0);
        EXPECT_FALSE(std::filesystem::exists(dir / "untouched.png"));
        std::filesystem::remove(lostFile);
        lost->setImageModified(true);
    }
    ASSERT_FALSE(NoxSdkLog::getLines().empty());
    EXPECT_NE(NoxSdkLog::getLines().back().find("not saved"), std::string::npos);
}

TEST_F(MaterialExport, EveryLiveMaterialReportsOneLastDisplacementItem)
{
    NoxMaterialServer::addNewMaterial(u"a");
    NoxMaterialServer::addNewMaterial(u"b");
    MaterialRecorder r;
    const auto lines = run(r);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "displacementItem '' 0 1.00 1");
    EXPECT_EQ(lines[3], "displacementItem '' 0 1.00 1");
}

TEST_F(MaterialExport, DisplacementMapsAreNumberedBySuccessfulBakes)
{
    NoxMaterial* a = NoxMaterialServer::addNewMaterial(u"a");
    NoxMaterial* b = NoxMaterialServer::addNewMaterial(u"b");
    NoxMaterial* c = NoxMaterialServer::addNewMaterial(u"c");
    AutoRefUnref<NoxShape> sa(new NoxShape), sb(new NoxShape), sb2(new NoxShape), sc(new NoxShape);
    scene.getRoot()->addChild(sa.get())->setMaterial(a);
    scene.getRoot()->addChild(sb.get())->setMaterial(b);
    scene.getRoot()->addChild(sb2.get())->setMaterial(b);
    scene.getRoot()->addChild(sc.get())->setMaterial(c);
    displacement = true;
    std::vector<std::string> baked;
    bake = [&](NoxNodePath* object, PyxString& file) {
        baked.push_back(file);
        const bool ok = object->getNode() != sa.get(); // the first bake fails
        if (ok)
            value = 2.5f;
        return ok;
    };
    MaterialRecorder r;
    const auto lines = run(r, "out/scene");
    EXPECT_EQ(baked, (std::vector<std::string>{"out/scene_disp1.tif", "out/scene_disp1.tif", "out/scene_disp2.tif"}));
    EXPECT_EQ(lines[1], "displacementItem 'out/scene_disp1.tif' 0 1.00 0");
    EXPECT_EQ(lines[2], "displacementItem 'out/scene_disp1.tif' 0 1.00 1");
    EXPECT_EQ(lines[4], "displacementItem 'out/scene_disp1.tif' 1 2.50 0");
    EXPECT_EQ(lines[7], "displacementItem 'out/scene_disp2.tif' 1 2.50 0");
}

TEST_F(MaterialExport, InputsOfHistoryShapesStandForTheirShape)
{
    NoxMaterial* m = NoxMaterialServer::addNewMaterial(u"m");
    NoxMaterial* other = NoxMaterialServer::addNewMaterial(u"other");
    AutoRefUnref<NoxShape> history(new NoxDynamicShape), input(new NoxShape), plain(new NoxShape);
    scene.getRoot()->addChild(history.get());
    history->_addChild(input.get())->setMaterial(m);
    history->_addChild(plain.get())->setMaterial(other);
    scene.getRoot()->addChild(plain.get())->setMaterial(other);
    displacement = true;
    std::vector<const NoxNode*> objects;
    bake = [&](NoxNodePath* object, PyxString&) {
        objects.push_back(object->getNode());
        return false;
    };
    MaterialRecorder r;
    run(r);
    // Neither input's material is its shape's. plain is listed once, at its
    // first path, under the history shape, and so stands for that shape too.
    EXPECT_TRUE(objects.empty());
}

// Through the traversal: the library comes before every node, and with
// displacement export on each material's first object is baked; the bake
// is not built yet, so it reports failure and no map file exists.
TEST_F(MaterialExport, TraversalSendsTheLibraryBeforeTheNodes)
{
    NoxMaterial* m = NoxMaterialServer::addNewMaterial(u"m");
    NoxMaterialDomainServer::addNewMaterialDomain(u"d")->setMaterial(m);
    AutoRefUnref<NoxShape> s(new NoxShape);
    s->setName(u"s");
    scene.getRoot()->addChild(s.get())->setMaterial(m);
    RecordingExporter rec;
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&rec);
    action.setExportFlags(false, true, true, true, 0, 3, 5, 64, 1.0f);
    const auto dir = noxtest::tempDir();
    PyxString path((dir / "scene").string());
    ASSERT_TRUE(action.apply(path));
    const std::vector<std::string> got =
        rec.linesOf({"materialItemUnicode", "displacementItem", "materialDomainUnicode", "beginShapeUnicode"});
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].rfind("materialItemUnicode(0, u\"m\"", 0), 0u) << got[0];
    EXPECT_EQ(got[1], "displacementItem(\"" + path + "_disp1.tif\", false, 1, false)");
    EXPECT_EQ(got[2], "displacementItem(\"" + path + "_disp1.tif\", false, 1, true)");
    EXPECT_EQ(got[3], "materialDomainUnicode(0, 0, u\"d\")");
    EXPECT_EQ(got[4], "beginShapeUnicode(true, u\"s\")");
    EXPECT_FALSE(std::filesystem::exists(path + "_disp1.tif"));
}

} // namespace
