// The DWG writer: the entities, flags and counts of polylines and polyface
// meshes as our reader finds them in the file, the polyface split, the layer
// records and where entities land; scenes exported through the traversal
// read back the same, counted against the DXF writer's file of the same
// scene as ezdxf reads it; damaged copies of a written file import safely.
#include "../../native_export/FaceSetExportTestUtil.h"
#include "../ExternalTool.h"
#include "DamagedVariants.h"
#include "SceneCheck.h"
#include "TestPaths.h"

#include "DwgHeaderVars.h"
#include "DwgToolkit.h"
#include "export/dwg/NoxToDWGTranslator.h"
#include "export/dxf/NoxToDXFTranslator.h"
#include "import/dxf/DWGParser.h"
#include "import/dxf/NoxFromDWGTranslator.h"
#include "native_export/NoxWriteAction.h"

#include "NoxGeom.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Calls = std::function<void(NoxToDWGTranslator&)>;

fs::path exportDwg(const Calls& calls, const char* name = "out")
{
    const fs::path base = noxtest::tempDir() / name;
    NoxToDWGTranslator w;
    EXPECT_NE(w.openFile(base.string().c_str(), ".dwg", nullptr, "wb", false), nullptr);
    calls(w);
    EXPECT_TRUE(w.finishFile());
    return base.string() + ".dwg";
}

// What our reader finds in model space, one line per entity:
// "POLYLINE 9 layer", "VERTEX 32 x y z", "FACE 1 2 3 3", "SEQEND".
std::vector<std::string> readBack(const fs::path& file, std::vector<std::string>* layers = nullptr)
{
    DwgToolkit t;
    t.initialize("");
    t.enableDwgReading(true);
    const auto d = t.loadDrawing(file.string().c_str());
    EXPECT_TRUE(d) << t.lastDetail();
    std::vector<std::string> out;
    if (!d)
        return out;
    EXPECT_TRUE(t.lastNotes().empty()) << t.lastNotes().front();
    EXPECT_EQ(d->version, "AC1014");
    if (layers)
        for (int i = 0; i < d->layerCount(); ++i) {
            const DwgLayerRecord* l = d->layer(i);
            layers->push_back(l->name + (l->on ? "" : ":hidden") + (l->locked ? ":locked" : ""));
        }
    DwgEntityCursor c;
    if (!d->startEntities(DwgDrawing::kModelSpace, c))
        return out;
    DwgEntityHeader h;
    DwgEntityBody b;
    for (int r = d->nextEntity(c, h, b); r != 0; r = r == 1 ? d->nextEntity(c, h, b) : 0) {
        const std::string layer = h.layer >= 0 ? d->layer(h.layer)->name : "?";
        switch (h.type) {
        case DwgEntityType::kPolyline:
            out.push_back("POLYLINE " + std::to_string(b.flags) + " " + std::to_string(b.meshM) + " " +
                          std::to_string(b.meshN) + " " + layer);
            break;
        case DwgEntityType::kVertex:
            if (b.flags == kDwgVertexFaceRecord)
                out.push_back("FACE " + std::to_string(b.indices[0]) + " " + std::to_string(b.indices[1]) + " " +
                              std::to_string(b.indices[2]) + " " + std::to_string(b.indices[3]));
            else
                out.push_back("VERTEX " + std::to_string(b.flags) + " " + std::to_string(int(b.points[0].x)) + " " +
                              std::to_string(int(b.points[0].y)) + " " + std::to_string(int(b.points[0].z)));
            break;
        case DwgEntityType::kSeqEnd: out.push_back("SEQEND"); break;
        default: out.push_back("other " + std::to_string(int(h.type))); break;
        }
    }
    return out;
}

const float kSquare[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const int kIdentity[4] = {0, 1, 2, 3};

TEST(NoxToDWGTranslator, PolylinesAndPolyfacesAsTheReaderFindsThem)
{
    const fs::path file = exportDwg([](NoxToDWGTranslator& w) {
        const int offsets[2] = {0, 4};
        const int closed[1] = {1};
        w.plSet(4, kSquare, 2, offsets, 1, closed);
        const int open[3] = {0, 2, 3};
        w.plSet(4, kSquare, 3, open, 0, nullptr);
        const int triangles[6] = {0, 1, 2, 0, 2, 3};
        w.triangles(4, kSquare, 4, kIdentity, 2, triangles);
        // Fewer than two offsets write nothing.
        w.plSet(4, kSquare, 1, offsets, 0, nullptr);
    });
    const std::vector<std::string> expected = {
        "POLYLINE 9 0 0 0", "VERTEX 32 0 0 0", "VERTEX 32 1 0 0", "VERTEX 32 1 1 0", "VERTEX 32 0 1 0", "SEQEND",
        "POLYLINE 8 0 0 0", "VERTEX 32 0 0 0", "VERTEX 32 1 0 0", "SEQEND",
        "POLYLINE 8 0 0 0", "VERTEX 32 1 1 0", "SEQEND",
        "POLYLINE 64 4 2 0", "VERTEX 192 0 0 0", "VERTEX 192 1 0 0", "VERTEX 192 1 1 0", "VERTEX 192 0 1 0",
        "FACE 1 2 3 3", "FACE 1 3 4 4", "SEQEND",
    };
    EXPECT_EQ(readBack(file), expected);
}

TEST(NoxToDWGTranslator, LayerRecordsAndWhereEntitiesLand)
{
    std::vector<std::string> layers;
    const fs::path file = exportDwg([](NoxToDWGTranslator& w) {
        w.layer("host 0", true, false);
        w.layer("host 1", false, true);
        w.layer("host 2", true, false);
        EXPECT_EQ(w.layerRecordCount(), 3);
        const int offsets[2] = {0, 2};
        EXPECT_TRUE(w.setLayer(1));
        w.plSet(4, kSquare, 2, offsets, 0, nullptr);
        EXPECT_TRUE(w.setLayer(2));
        w.plSet(4, kSquare, 2, offsets, 0, nullptr);
        // An index without a record: back on "0".
        EXPECT_FALSE(w.setLayer(3));
        w.plSet(4, kSquare, 2, offsets, 0, nullptr);
        EXPECT_FALSE(w.setLayer(-1));
    });
    const auto entities = readBack(file, &layers);
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "Layer 0", "Layer 1:hidden:locked", "Layer 2"}));
    ASSERT_EQ(entities.size(), 12u);
    EXPECT_EQ(entities[0], "POLYLINE 8 0 0 Layer 1");
    EXPECT_EQ(entities[4], "POLYLINE 8 0 0 Layer 2");
    EXPECT_EQ(entities[8], "POLYLINE 8 0 0 0");
}

TEST(NoxToDWGTranslator, HeaderCarriesTheExtentsAndNoUnits)
{
    const fs::path file = exportDwg([](NoxToDWGTranslator& w) {
        w.setUnit(KUnitServer::Millimeters);
        const int offsets[2] = {0, 4};
        w.plSet(4, kSquare, 2, offsets, 0, nullptr);
    });
    const std::string bytes = noxtest::readFileBytes(file);
    ASSERT_GT(bytes.size(), 0x19u + 9);
    // The first locator is the header variables': sentinel, size, bits.
    ASSERT_EQ(bytes[0x19], 0);
    std::uint32_t at, size;
    std::memcpy(&at, bytes.data() + 0x1a, 4);
    ASSERT_LT(std::size_t(at) + 20, bytes.size());
    std::memcpy(&size, bytes.data() + at + 16, 4);
    ASSERT_LE(std::size_t(at) + 20 + size, bytes.size());
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    dwg::BitReader bits(raw, at + 20, at + 20 + size);
    dwg::HeaderValues values;
    ASSERT_TRUE(dwg::readHeaderVars(bits, false, values));
    const double got[2][3] = {{values.extMin.x, values.extMin.y, values.extMin.z},
                              {values.extMax.x, values.extMax.y, values.extMax.z}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(got[0][k], NoxToDWGTranslator::kExtMin[k]) << k;
        EXPECT_EQ(got[1][k], NoxToDWGTranslator::kExtMax[k]) << k;
    }
    // Release 14 has no units variable, whatever the host's unit.
    EXPECT_EQ(values.insUnits, kDwgUnitsUnitless);
}

TEST(NoxToDWGTranslator, LargeTriangleSetsSplitIntoPolyfacesOf32767Vertices)
{
    // A strip of 40000 points: two polyfaces, every index within 16 bits.
    const int n = 40000;
    std::vector<float> xyz(3 * std::size_t(n));
    std::vector<int> map(static_cast<std::size_t>(n)), tris;
    for (int i = 0; i < n; ++i) {
        xyz[3 * std::size_t(i)] = float(i / 2);
        xyz[3 * std::size_t(i) + 1] = float(i % 2);
        map[std::size_t(i)] = i;
    }
    for (int i = 0; i + 2 < n; ++i)
        tris.insert(tris.end(), {i, i + 1, i + 2});
    const fs::path file = exportDwg([&](NoxToDWGTranslator& w) {
        EXPECT_TRUE(w.triangles(n, xyz.data(), n, map.data(), int(tris.size() / 3), tris.data()));
    });
    int polyfaces = 0, faces = 0, maxIndex = 0;
    for (const std::string& e : readBack(file)) {
        if (e.rfind("POLYLINE 64 ", 0) == 0) {
            ++polyfaces;
            EXPECT_LE(std::stoi(e.substr(12)), NoxToDXFTranslator::kMaxPolyfaceVertices) << e;
        } else if (e.rfind("FACE ", 0) == 0) {
            ++faces;
            int a, b, c, d;
            ASSERT_EQ(std::sscanf(e.c_str(), "FACE %d %d %d %d", &a, &b, &c, &d), 4);
            maxIndex = std::max({maxIndex, a, b, c, d});
        }
    }
    EXPECT_EQ(polyfaces, 2);
    EXPECT_EQ(faces, n - 2);
    EXPECT_LE(maxIndex, NoxToDXFTranslator::kMaxPolyfaceVertices);
}

TEST(NoxToDWGTranslator, BadTrianglesAndAFailedOpen)
{
    const fs::path file = exportDwg([](NoxToDWGTranslator& w) {
        const int bad[3] = {0, 1, 7};
        EXPECT_FALSE(w.triangles(4, kSquare, 4, kIdentity, 1, bad));
    });
    EXPECT_TRUE(readBack(file).empty());
    NoxToDWGTranslator w;
    EXPECT_EQ(w.openFile((noxtest::tempDir() / "missing" / "x").string().c_str(), ".dwg", nullptr, "wb", false),
              nullptr);
    EXPECT_FALSE(w.layer("a", true, false));
    const int offsets[2] = {0, 2};
    EXPECT_TRUE(w.plSet(4, kSquare, 2, offsets, 0, nullptr));
}

class DwgExport : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }

    // A unit cube (12 triangles) on host layer 2 and a closed square
    // polyline on layer 1, through the traversal into both writers.
    void buildScene()
    {
        while (scene.getLayerManager().getNum() < 3)
            scene.getLayerManager().add();
        scene.getLayerManager().hide(1);
        AutoRefUnref<NoxShape> cube = noxtest::shapeOf(noxtest::unitCube());
        cube->setName(u"cube");
        scene.getRoot()->addChild(cube.get());
        scene.getRoot()->getChildLink(0)->setLayerNum(2);
        NoxPolylineSetData square;
        const float sq[12] = {0, 0, 2, 1, 0, 2, 1, 1, 2, 0, 1, 2};
        square.addPolyline(sq, 4, true);
        AutoRefUnref<NoxShape> frame(new NoxShape);
        auto* geom = new NoxPolylineSetGeom;
        frame->initShape(geom);
        geom->copyData(square);
        frame->setName(u"frame");
        scene.getRoot()->addChild(frame.get());
        scene.getRoot()->getChildLink(1)->setLayerNum(1);
    }
    fs::path exportWith(NoxToGenericTranslator& w, const char* ext)
    {
        const fs::path base = noxtest::tempDir() / "scene";
        EXPECT_NE(w.openFile(base.string().c_str(), ext, nullptr, "wb", false), nullptr);
        NoxWriteAction action;
        action.setSceneGraph(&scene);
        action.setTranslator(&w);
        PyxString path(base.string());
        EXPECT_TRUE(action.apply(path));
        EXPECT_TRUE(w.finishFile());
        return base.string() + ext;
    }
    NoxSceneGraph scene;
};

TEST_F(DwgExport, SceneReadsBackWithItsEntitiesAndLayers)
{
    buildScene();
    NoxToDWGTranslator dwg;
    const fs::path file = exportWith(dwg, ".dwg");
    std::vector<std::string> layers;
    const auto entities = readBack(file, &layers);
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "Layer 0", "Layer 1:hidden", "Layer 2"}));
    ASSERT_FALSE(entities.empty());
    EXPECT_EQ(entities.front(), "POLYLINE 64 8 12 Layer 2");

    NoxSceneGraph back;
    NoxFromDWGTranslator builder(back);
    DWGParser parser(builder);
    ASSERT_TRUE(parser.parseFile(file.string().c_str())) << parser.getErrorMessage();
    EXPECT_SCENE_OK(back);
    const std::string dump = NoxSceneDump::describe(back);
    EXPECT_NE(dump.find("shape faceset \"\" layer=3 points=8 faces=12"), std::string::npos) << dump;
    EXPECT_NE(dump.find("shape polylines \"\" layer=2 points=4 polylines=1"), std::string::npos) << dump;
    // AC1014 has no units variable: the drawing comes back without a unit.
    EXPECT_EQ(builder.getUnit(), KUnitServer::Undefined);
}

TEST_F(DwgExport, EntityCountsMatchTheDxfWritersFileAsEzdxfReadsIt)
{
    if (!noxtest::haveTool("/usr/bin/python3") || std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0)
        GTEST_SKIP() << "ezdxf is not installed (Debian package python3-ezdxf)";
    buildScene();
    NoxToDWGTranslator dwg;
    const auto entities = readBack(exportWith(dwg, ".dwg"));
    NoxToDXFTranslator dxf;
    const fs::path dxfFile = exportWith(dxf, ".dxf");
    const auto out = noxtest::runTool("/usr/bin/python3 -c '"
                                      "import ezdxf, sys\n"
                                      "m = ezdxf.readfile(sys.argv[1]).modelspace()\n"
                                      "p = m.query(\"POLYLINE\")\n"
                                      "print(\"lines:\", len(m.query(\"LINE\")))\n"
                                      "print(\"polyfaces:\", len(p))\n"
                                      "print(\"vertices:\", sum(sum(1 for v in e.vertices if "
                                      "v.is_poly_face_mesh_vertex) for e in p))\n"
                                      "print(\"face count:\", sum(len(list(e.faces())) for e in p))\n"
                                      "'",
                                      dxfFile);
    ASSERT_TRUE(out.has_value());
    // The DXF writer sends each polyline segment as a LINE: a closed
    // polyline of n vertices is n of them.
    int polyfaces = 0, meshVertices = 0, faces = 0, segments = 0, vertices = 0;
    bool closed = false;
    for (const std::string& e : entities) {
        if (e.rfind("POLYLINE 64", 0) == 0) {
            ++polyfaces;
        } else if (e.rfind("POLYLINE", 0) == 0) {
            closed = e.rfind("POLYLINE 9", 0) == 0;
            vertices = 0;
        } else if (e.rfind("VERTEX 192", 0) == 0) {
            ++meshVertices;
        } else if (e.rfind("VERTEX 32", 0) == 0) {
            ++vertices;
        } else if (e.rfind("FACE", 0) == 0) {
            ++faces;
        } else if (e == "SEQEND" && vertices > 0) {
            segments += closed ? vertices : vertices - 1;
            vertices = 0;
        }
    }
    EXPECT_EQ(noxtest::fieldAfter(*out, "lines"), std::to_string(segments)) << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "polyfaces"), std::to_string(polyfaces)) << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "vertices"), std::to_string(meshVertices)) << *out;
    EXPECT_EQ(noxtest::fieldAfter(*out, "face count"), std::to_string(faces)) << *out;
}

TEST_F(DwgExport, DamagedCopiesOfAWrittenDrawingImportSafely)
{
    buildScene();
    NoxToDWGTranslator dwg;
    const std::string bytes = noxtest::readFileBytes(exportWith(dwg, ".dwg"));
    noxtest::DamagedVariantOptions options;
    options.maxPositions = 200;
    const std::size_t n = noxtest::forEachDamagedVariant(
        bytes,
        [&](const noxtest::DamagedVariant& v) {
            NoxSceneGraph back;
            NoxFromDWGTranslator builder(back);
            DWGParser parser(builder);
            if (!parser.parseBuffer(v.bytes.data(), v.bytes.size())) {
                EXPECT_NE(parser.getErrorMessage(), nullptr) << v.what;
            }
            EXPECT_SCENE_OK(back) << v.what;
            NoxSDK::resetGlobals();
        },
        options);
    EXPECT_GT(n, 1000u);
}

} // namespace
