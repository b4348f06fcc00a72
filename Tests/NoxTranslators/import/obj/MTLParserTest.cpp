// MTL libraries into the material library.
#include "import/obj/MTLData.h"
#include "import/obj/MTLParser.h"

#include "ObjTestUtil.h"

#include <gtest/gtest.h>

namespace {

const char* kThree = "# three materials\n"
                     "newmtl red\nKa 0.1 0 0\nKd 1 0 0\nKs 1 1 1 0.5\nNs 20\nd 0.25\nillum 2\n"
                     "newmtl green\nKd 0 1 0\nNi 1.5\nTr 0.1\nmap_Ka amb.png\nbump b.png\nmap_Kd g.png\n"
                     "newmtl blue\nKd 0 0 1\nillum 1\n";

TEST(MTLParser, ThreeMaterials)
{
    objtest::Files files;
    auto path = files.write("three.mtl", kThree);
    MTLData lib;
    MTLParser parser;
    ASSERT_TRUE(parser.parseFile(path.string().c_str(), &lib));
    ASSERT_EQ(lib.materials().size(), 3u);
    const Material& red = *lib.materials()[0];
    EXPECT_EQ(red.name, "red");
    EXPECT_EQ(std::vector<float>(red.ambient, red.ambient + 4), (std::vector<float>{0.1f, 0, 0, -1}));
    EXPECT_EQ(std::vector<float>(red.diffuse, red.diffuse + 4), (std::vector<float>{1, 0, 0, -1}));
    EXPECT_EQ(std::vector<float>(red.specular, red.specular + 4), (std::vector<float>{1, 1, 1, 0.5f}));
    EXPECT_EQ(red.specularExponent, 20);
    EXPECT_EQ(red.dissolve, 0.25f);
    EXPECT_EQ(red.illuminationModel, 2);
    EXPECT_TRUE(red.diffuseTexture.empty());
    const Material& green = *lib.materials()[1];
    EXPECT_EQ(green.diffuseTexture, (files.dir / "g.png").string()); // not found as written: beside the library
    EXPECT_EQ(lib.materials()[2]->illuminationModel, 1);
    EXPECT_EQ(lib.findMaterial("blue"), lib.materials()[2].get());
    EXPECT_EQ(lib.findMaterial("cyan"), nullptr);

    // Used materials are numbered once, textured ones with texture and image.
    lib.setMaterialUsed(lib.materials()[1].get());
    lib.setMaterialUsed(lib.materials()[0].get());
    lib.setMaterialUsed(lib.materials()[1].get());
    EXPECT_EQ(green.materialId, 0);
    EXPECT_EQ(green.textureId, 0);
    EXPECT_EQ(green.imageId, 0);
    EXPECT_EQ(red.materialId, 1);
    EXPECT_EQ(red.textureId, -1);
}

struct StatementCase {
    const char* text;
    bool ok;
    int materials;     // in the library afterwards
    float lastDiffuseR; // of the last material
};

TEST(MTLParser, StatementsAndMalformedOnes)
{
    const StatementCase cases[] = {
        {"newmtl a\nKd 1 0\nnewmtl b\n", false, 1, 0.2f}, // stops at the malformed colour
        {"newmtl a\nKs 0\nKd 0.5\n", true, 1, 0.5f},        // one value is a grey
        {"newmtl a\nillum 4\nillum 10\nillum 0\nnewmtl b\nKd 0.5 0 0\n", true, 2, 0.5f},
        {"newmtl a\nillum 11\nnewmtl b\n", false, 1, 0.2f},
        {"newmtl a\nillum -1\n", false, 1, 0.2f},
        {"newmtl a\ndisp d.png\ndecal x.png\nd 0.5\nnewmtl b\nKd 0.7 0 0\n", true, 2, 0.7f},
        {"newmtl a\ndissolve\n", false, 1, 0.2f}, // any other d... statement is "d"
        {"Kd 0.9 0 0\nnewmtl a\n", true, 1, 0.2f}, // nothing current yet
        {"newmtl a\nNs\n", false, 1, 0.2f},
        {"", true, 0, 0.0f},
    };
    for (const StatementCase& c : cases) {
        objtest::Files files;
        auto path = files.write("m.mtl", c.text);
        MTLData lib;
        MTLParser parser;
        EXPECT_EQ(parser.parseFile(path.string().c_str(), &lib), c.ok) << c.text;
        ASSERT_EQ(int(lib.materials().size()), c.materials) << c.text;
        if (c.materials) {
            EXPECT_FLOAT_EQ(lib.materials().back()->diffuse[0], c.lastDiffuseR) << c.text;
        }
    }
    MTLData lib;
    MTLParser parser;
    EXPECT_FALSE(parser.parseFile("/nonexistent/x.mtl", &lib));
}

TEST(MTLParser, NameDefinedAgainUpdatesTheMaterial)
{
    objtest::Files files;
    MTLData lib;
    MTLParser parser;
    Material* early = lib.createMaterial("red"); // as a "usemtl" before the library
    ASSERT_TRUE(parser.parseFile(files.write("m.mtl", "newmtl red\nKd 1 0 0\n").string().c_str(), &lib));
    EXPECT_EQ(lib.materials().size(), 1u);
    EXPECT_EQ(early->diffuse[0], 1.0f);
    EXPECT_EQ(lib.currentMaterial(), early);
}

} // namespace
