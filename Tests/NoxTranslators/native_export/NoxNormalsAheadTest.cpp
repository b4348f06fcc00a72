// Normals worked out ahead of the traversal: every answer is the shape's
// own, whatever order the shapes are asked in, and an export through them
// sends each face set its own normals.
#include "NoxWriteActionTestUtil.h"
#include "native_export/NoxNormalsAhead.h"

#include "NoxDynamicShape.h"
#include "NoxFaceSetTopology.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace wa;

namespace {

// A bumpy grid of n x n quads, its bumps set by `seed`: 4 n^2 corners,
// enough from n = 64 on for the shape to be worked out ahead.
NoxShape* grid(const char16_t* name, int n, int seed)
{
    // The grid has (n + 1) x (n + 1) vertices, stored row by row with x running fastest. The
    // corner arithmetic below relies on that layout.
    std::vector<float> xyz;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            xyz.push_back(float(x));
            xyz.push_back(float(y));
            // The seed changes both the wavelength along x and the phase along y, so grids of
            // different seeds have different normals as well as different heights.
            xyz.push_back(std::sin(float(x * (seed + 1)) * 0.37f) * std::cos(float(y + seed) * 0.21f));
        }
    // Face k uses corners[starts[k]] up to corners[starts[k + 1]], so the leading 0 makes starts
    // one longer than the face count: 4097 entries for the 4096 quads of n = 64.
    std::vector<int> starts{0}, corners;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // A row is n + 1 vertices long. For n = 64, x = 1, y = 1 this gives p = 66 and the
            // quad 66, 67, 132, 131, which goes round the cell without crossing itself.
            const int p = y * (n + 1) + x;
            corners.insert(corners.end(), {p, p + 1, p + n + 2, p + n + 1});
            starts.push_back(int(corners.size()));
        }
    return faceShape(name, xyz, starts, corners);
}

// What a shape answers when asked directly. The normals are a copy, while indices is a borrowed
// address that the tests compare but do not read through.
struct Expected {
    std::vector<Vector3f> normals;
    const PyxArray<int>* indices = nullptr;
};

Expected expected(const NoxShape& s)
{
    NoxSmoothNormalsCacheData cache;
    const NoxShape::VertexNormalArrays a = s.getVertexNormalArrays(cache);
    Expected e;
    // Copied while the local cache is still alive, so the expected values do not depend on how
    // long the cache lasts.
    if (a.normals)
        e.normals.assign(a.normals->begin(), a.normals->end());
    e.indices = a.indices;
    return e;
}

bool sameBits(const std::vector<Vector3f>& want, const PyxArray<Vector3f>* got)
{
    // A missing array counts as equal to an empty expectation, so a shape without normals may be
    // answered with null.
    if (!got)
        return want.empty();
    // Compares bits, not float values: 0.0 and -0.0 differ here, and a tolerance would hide a
    // result computed another way. The empty case skips memcmp, since data() may then be null.
    return got->size() == want.size() &&
           (want.empty() || std::memcmp(want.data(), got->data(), want.size() * sizeof(Vector3f)) == 0);
}

class NormalsAheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NoxSDK::resetGlobals();
        // Sizes run from n = 64 to n = 104, that is 16384 to 43264 corners, so all six reach the
        // size worked out ahead. As the sizes differ too, a mixed-up answer already fails on its
        // length.
        for (int i = 0; i < 6; ++i) {
            shapes.emplace_back(grid(u"g", 64 + 8 * i, i));
            // The reference answer is taken on this thread before a NoxNormalsAhead exists, so it
            // cannot be influenced by the code under test.
            want.push_back(expected(*shapes.back()));
        }
    }
    void TearDown() override { NoxSDK::resetGlobals(); }
    std::vector<const NoxShape*> list() const
    {
        // The pointers are borrowed; the fixture's shapes member holds the references that keep
        // them valid.
        std::vector<const NoxShape*> l;
        for (const auto& s : shapes)
            l.push_back(s.get());
        return l;
    }

    std::vector<AutoRefUnref<NoxShape>> shapes;
    std::vector<Expected> want;
};

TEST_F(NormalsAheadTest, EveryAnswerIsTheShapesOwnWhateverTheOrderOfAsking)
{
    // In order, skipping, going back, asking twice, backwards: shapes ahead
    // share three slots, so a slot handed out twice shows as another
    // shape's normals.
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5}, {0, 2, 5}, {1, 0, 3, 3, 2, 5, 4}, {5, 4, 3, 2, 1, 0}, {3}, {0, 1, 0, 1, 4, 5, 5},
    };
    for (const auto& order : orders) {
        // A fresh object for each order, always given the full list. Orders such as {3} leave
        // shapes unasked, so its destruction with work left over is exercised as well.
        NoxNormalsAhead ahead(list());
        for (const int i : order) {
            SCOPED_TRACE(testing::Message() << "shape " << i << " of order starting " << order[0]);
            const NoxShape::VertexNormalArrays a = ahead.get(*shapes[std::size_t(i)]);
            EXPECT_TRUE(sameBits(want[std::size_t(i)].normals, a.normals));
            // Compares addresses: the indices must be the very array the shape itself hands out,
            // not an equal copy.
            EXPECT_EQ(a.indices, want[std::size_t(i)].indices);
        }
    }
}

TEST_F(NormalsAheadTest, TheThreadWorksShapesOutBeforeTheyAreAsked)
{
    NoxNormalsAhead ahead(list());
    // Two shapes fit ahead before the first is asked for.
    for (int i = 0; i < 3000 && ahead.workedAhead() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ahead.workedAhead(), 2u);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const NoxShape::VertexNormalArrays a = ahead.get(*shapes[i]);
        EXPECT_TRUE(sameBits(want[i].normals, a.normals)) << i;
        // Each answer stays valid while the thread goes on with the next.
        for (int k = 0; k < 3000 && ahead.workedAhead() < std::min(i + 3, shapes.size()); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Reads the same arrays again after the wait above, to catch a slot being overwritten
        // while its answer is still in use. The count waited for is i + 3 capped at 6, so 3 after
        // the first shape and 6 from the fourth on.
        EXPECT_TRUE(sameBits(want[i].normals, a.normals)) << i;
    }
}

TEST_F(NormalsAheadTest, OtherShapesAndShortListsAreAskedOfTheShape)
{
    AutoRefUnref<NoxShape> own(grid(u"own", 64, 9));
    const PyxArray<Vector3f> normals(4, Vector3f(0, 0, 1));
    // One index for each of the grid's 16384 corners, all pointing at the first of the four
    // normals.
    const PyxArray<int> indices(std::size_t(4 * 64 * 64), 0);
    own->setVertexNormals(normals, indices);
    AutoRefUnref<NoxShape> empty(faceShape(u"empty", {0, 0, 0}, {0}, {}));
    // With 0 or 1 listed, most of the six grids are asked for without being in the list; with all
    // six, each one is.
    for (const std::size_t listed : {std::size_t(0), std::size_t(1), shapes.size()}) {
        std::vector<const NoxShape*> l = list();
        l.resize(listed);
        l.push_back(own.get());
        l.push_back(empty.get());
        NoxNormalsAhead ahead(l);
        for (std::size_t i = 0; i < shapes.size(); ++i)
            EXPECT_TRUE(sameBits(want[i].normals, ahead.get(*shapes[i]).normals)) << listed << " " << i;
        const NoxShape::VertexNormalArrays a = ahead.get(*own);
        // A shape with normals set on it must hand out its own arrays, so the addresses are
        // compared and not just the contents.
        EXPECT_EQ(a.indices, own->getVertexNormalArrays().indices);
        EXPECT_EQ(a.normals, own->getVertexNormalArrays().normals);
        EXPECT_EQ(ahead.get(*empty).normals, nullptr);
    }
}

TEST_F(NormalsAheadTest, FaceSetsUnderListLargeStaticFaceSetsInTraversalOrderOnce)
{
    NoxSceneGraph scene;
    NoxNode* root = scene.getRoot();
    NoxGroup* a = group(u"a");
    NoxGroup* b = group(u"b");
    link(root, a);
    link(a, shapes[1].get());
    link(a, b);
    link(b, shapes[0].get());
    link(a, shapes[2].get());
    link(root, shapes[3].get());
    link(root, b); // an instance: listed where first reached
    link(root, triangleShape(u"small"));
    auto* history = new NoxDynamicShape;
    // This grid is as large as the smallest listed one, so its absence from the expected list
    // comes from the dynamic shape and not from its size.
    giveGeometry(history, grid(u"h", 64, 7));
    link(root, history);
    link(root, polyShape(u"line"));
    link(root, shapes[4].get());
    const std::vector<const NoxShape*> l = NoxNormalsAhead::faceSetsUnder(*root);
    // shapes[0] comes second because b is first reached through a, between shapes[1] and
    // shapes[2].
    const std::vector<const NoxShape*> want = {shapes[1].get(), shapes[0].get(), shapes[2].get(), shapes[3].get(),
                                               shapes[4].get()};
    EXPECT_EQ(l, want);
}

// Takes the indexed form and keeps the normals each face set was sent.
class NormalsCatcher : public RecordingExporter {
public:
    NormalsCatcher() { useFaceSetWithUVs = true; }
    bool faceSetWithUVs(const PyxArray<Vector3f>&, const PyxArray<Vector2f>&, const PyxArray<Vector3f>& normals,
                        const PyxArray<int>&, const PyxArray<int>&, const PyxArray<int>&, const PyxArray<int>&,
                        const PyxArray<int>& pointIndices, const PyxArray<int>&, const PyxArray<int>& normalIndices,
                        const PyxArray<int>&) override
    {
        // Copied because the arrays arrive by reference and the test looks at them only after the
        // export has ended.
        sent.push_back({std::vector<Vector3f>(normals.begin(), normals.end()), nullptr});
        // Equal index arrays mean one normal per vertex, numbered like the points.
        sameCorners.push_back(std::vector<int>(normalIndices.begin(), normalIndices.end()) ==
                              std::vector<int>(pointIndices.begin(), pointIndices.end()));
        return true;
    }
    std::vector<Expected> sent;
    std::vector<bool> sameCorners;
};

TEST_F(NormalsAheadTest, AnExportSendsEachFaceSetItsOwnNormals)
{
    NoxSceneGraph scene;
    NoxGroup* g = group(u"g");
    link(scene.getRoot(), shapes[0].get());
    link(scene.getRoot(), g);
    for (std::size_t i = 1; i < shapes.size(); ++i)
        link(g, shapes[i].get());
    link(scene.getRoot(), shapes[2].get()); // again, refused as an instance
    NormalsCatcher rec;
    // With instances refused, the second visit to shapes[2] sends its geometry in full, which
    // makes seven face sets from six shapes.
    rec.refuse({"beginInstanceUnicode", "beginInstance"});
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&rec);
    PyxString path("export");
    ASSERT_TRUE(action.apply(path));
    ASSERT_EQ(rec.sent.size(), shapes.size() + 1);
    for (std::size_t i = 0; i <= shapes.size(); ++i) {
        // Sends 0 to 5 follow the order of linking; send 6 is the repeated shapes[2].
        const std::size_t s = i < shapes.size() ? i : 2;
        const PyxArray<Vector3f> sent(rec.sent[i].normals.begin(), rec.sent[i].normals.end());
        // Needed beside the next check, which would also pass if both sides were empty.
        EXPECT_FALSE(sent.empty()) << i;
        EXPECT_TRUE(sameBits(want[s].normals, &sent)) << i;
        EXPECT_TRUE(rec.sameCorners[i]) << i;
    }
}

} // namespace
