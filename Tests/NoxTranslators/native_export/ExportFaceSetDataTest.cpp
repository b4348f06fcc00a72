/*
 * Checks how ExportFaceSetData welds near-duplicates, bakes a transform into its arrays and fills
 * itself from a shape's face set. The weld and transform tests set the record's arrays by hand and
 * run the operation on them, while the fill tests put a face set into a shape with shapeOf and
 * compare what fill takes over, derives, drops or refuses. Values and their indices are tested as
 * pairs, because a corner reaches its point, UV or normal through an index. The fill tests reset
 * the SDK's globals first, since materials and domains are created through static servers.
 */
#include "FaceSetExportTestUtil.h"

#include "NoxMaterial.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace noxtest;

namespace {

// Copies into a std::vector so that an index array can be compared with a vector literal.
std::vector<int> v(const PyxArray<int>& a)
{
    return {a.begin(), a.end()};
}

struct PointWeldCase {
    const char* name;
    std::vector<Vector3f> points;
    std::vector<Vector3f> welded;
    // Entry i is the index in welded of input point i. An empty list means that weldPoints is
    // expected to make no map.
    std::vector<int> weldMap;
};

class WeldPoints : public testing::TestWithParam<PointWeldCase> {};

TEST_P(WeldPoints, MergesWithinTheTolerance)
{
    const PointWeldCase& c = GetParam();
    ExportFaceSetData r;
    r.points = {c.points.begin(), c.points.end()};
    // Corner i names point i. After the weld, the corner indices must therefore equal the weld map
    // itself.
    for (int i = 0; i < r.points.getSize(); ++i)
        r.pointIndices.add(i);
    r.weldPoints();
    // NaN is not equal to itself: coordinates match when both are NaN.
    auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    // Must stop the test on a mismatch, because the loop below indexes r.points by the expected
    // count.
    ASSERT_EQ(r.points.size(), c.welded.size());
    for (std::size_t i = 0; i < c.welded.size(); ++i)
        EXPECT_TRUE(same(r.points[i].x, c.welded[i].x) && same(r.points[i].y, c.welded[i].y) &&
                    same(r.points[i].z, c.welded[i].z))
            << "point " << i;
    EXPECT_EQ(v(r.pointWeldMap), c.weldMap);
    // Corners follow their points.
    if (!c.weldMap.empty()) {
        // Skipped for an empty map: the single corner then keeps its index 0, while the map has no
        // entries to compare it with.
        EXPECT_EQ(r.pointIndices, r.pointWeldMap);
    }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// In survivorIsFirstInSortedOrder the two points at x = 0 sort first and become point 0, and those
// at x = 1 and 1 + 0.5e-5 become point 1, so input order 0 to 3 maps to 1, 0, 1, 0. In
// chainDoesNotDrift 0.6e-5 merges into 0, but 1.2e-5 is measured from that survivor, not from the
// merged point, and stays. The closing lambda turns each name into a test name, so names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeldPoints,
    testing::Values(
        PointWeldCase{"halfToleranceOnEveryAxisMerges",
                      {{0.5e-5f, 0.5e-5f, 0.5e-5f}, {0, 0, 0}},
                      {{0, 0, 0}},
                      {0, 0}},
        PointWeldCase{"twiceToleranceOnOneAxisStays", {{0, 0, 0}, {0, 2e-5f, 0}}, {{0, 0, 0}, {0, 2e-5f, 0}}, {0, 1}},
        PointWeldCase{"survivorIsFirstInSortedOrder",
                      {{1, 0, 0}, {0, 0, 0}, {1 + 0.5e-5f, 0, 0}, {0, 0, 0}},
                      {{0, 0, 0}, {1, 0, 0}},
                      {1, 0, 1, 0}},
        // A tolerant order would call a ~ b and b ~ c but a < c: no strict
        // weak order. The exact sort keeps a, merges b, keeps c.
        PointWeldCase{"chainDoesNotDrift",
                      {{1.2e-5f, 0, 0}, {0.6e-5f, 0, 0}, {0, 0, 0}},
                      {{0, 0, 0}, {1.2e-5f, 0, 0}},
                      {1, 0, 0}},
        PointWeldCase{"notANumberStaysApart",
                      {{kNaN, 0, 0}, {0, 0, 0}, {kNaN, 0, 0}},
                      {{0, 0, 0}, {kNaN, 0, 0}, {kNaN, 0, 0}},
                      {1, 0, 2}},
        PointWeldCase{"singlePointIsLeftAlone", {{1, 2, 3}}, {{1, 2, 3}}, {}}),
    [](const testing::TestParamInfo<PointWeldCase>& i) { return i.param.name; });

TEST(ExportFaceSetData, WeldsUVsAndNormalsWithTheirOwnIndices)
{
    ExportFaceSetData r;
    // UVs 0 and 1 merge into (0, 0), UV 2 becomes 1 and UV 3 becomes 2, as 2e-5 is beyond the
    // tolerance. The indices 3, 2, 1, 0, 1 thus turn into 2, 1, 0, 0, 0.
    r.uvs = {{0.5e-5f, 0.5e-5f}, {0, 0}, {1, 0}, {1, 2e-5f}};
    r.uvIndices = {3, 2, 1, 0, 1};
    r.weldUVs();
    EXPECT_EQ(r.uvs, (PyxArray<Vector2f>{{0, 0}, {1, 0}, {1, 2e-5f}}));
    EXPECT_EQ(v(r.uvIndices), (std::vector<int>{2, 1, 0, 0, 0}));

    // Normal 2 differs from normal 0 by 0.5e-5 on one axis and merges with it, although another
    // normal lies between them in the input.
    r.normals = {{0, 0, 1}, {0, 1, 0}, {0, 0.5e-5f, 1}};
    r.normalIndices = {0, 1, 2};
    r.weldNormals();
    EXPECT_EQ(vec(r.normals), (std::vector<Vector3f>{{0, 0, 1}, {0, 1, 0}}));
    EXPECT_EQ(v(r.normalIndices), (std::vector<int>{0, 1, 0}));
    // Welding UVs or normals leaves the point map alone: that map speaks of points only.
    EXPECT_TRUE(r.pointWeldMap.empty());
}

TEST(ExportFaceSetData, WeldOfManyNearDuplicatesKeepsIndicesInRange)
{
    // Clusters of jittered copies: every corner must still name a point
    // within the tolerance of its own.
    std::mt19937 rng(7);
    // Two copies from one cluster are drawn at most 0.8e-5 apart on each axis, inside the
    // tolerance of 1e-5. The fixed seed gives the same points on each run.
    std::uniform_real_distribution<float> jitter(-0.4e-5f, 0.4e-5f);
    ExportFaceSetData r;
    for (int i = 0; i < 3000; ++i) {
        const float base = float(i % 50);
        r.points.add({base + jitter(rng), jitter(rng), float(i % 3) + jitter(rng)});
        r.pointIndices.add(i);
    }
    // Kept because weldPoints replaces the array, and the corners are compared with their old
    // positions afterwards.
    const PyxArray<Vector3f> before = r.points;
    r.weldPoints();
    EXPECT_LE(r.points.getSize(), 3000);
    // i % 50 and i % 3 together give 150 clusters of 20 copies, a whole unit apart, so fewer than
    // 150 points would mean that distinct clusters were merged. The upper bound does not demand
    // that each cluster shrinks to one point.
    EXPECT_GE(r.points.getSize(), 150);
    for (int i = 0; i < 3000; ++i) {
        const int p = r.pointIndices[std::size_t(i)];
        // The range is asserted first, since the position check below uses p as an array index.
        ASSERT_GE(p, 0);
        ASSERT_LT(p, r.points.getSize());
        EXPECT_TRUE(r.points[std::size_t(p)].equalsEps(before[std::size_t(i)], 1e-5f));
    }
}

TEST(ExportFaceSetData, BakingUsesTheInverseTransposeAndReversesUnderAMirror)
{
    ExportFaceSetData r;
    // The triangle x + y = 1 in z = 0, wound about +z.
    r.points = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    // The last entry is the end of the last loop, so one triangle needs two entries.
    r.loopStarts = {0, 3};
    r.pointIndices = {0, 1, 2};
    // No UV array is set: the three distinct numbers only show in which order the corners end up.
    r.uvIndices = {5, 6, 7};
    // Normal 0 is slanted in the plane, so a stretch along x changes its direction. Normal 1 is
    // the face's own, along +z.
    r.normals = {Vector3f(1, 1, 0).normalized(), {0, 0, 1}};
    r.normalIndices = {0, 0, 1};

    MatAff4f stretch = MatAff4f::scaling({2, 1, 1});
    ExportFaceSetData s = r;
    s.transform(stretch);
    // The inverse transpose of the stretch scales by (0.5, 1, 1), which takes (1, 1, 0) to (0.5,
    // 1, 0), the direction of (1, 2, 0). The plain matrix would give (2, 1, 0), which is no longer
    // perpendicular to the stretched edge.
    EXPECT_TRUE(s.normals[0].equalsEps(Vector3f(1, 2, 0).normalized(), 1e-6f));
    // The stretch has a positive determinant, so the winding must stay as it was.
    EXPECT_EQ(v(s.pointIndices), (std::vector<int>{0, 1, 2}));

    // The left factor applies first: x = 1 becomes -1 by the mirror and then 2 by the shift, as
    // the check on points[0] shows.
    MatAff4f mirror = MatAff4f::scaling({-1, 1, 1}) * MatAff4f::translation({3, 0, 0});
    ExportFaceSetData m = r;
    m.transform(mirror);
    EXPECT_EQ(m.points[0], Vector3f(2, 0, 0));
    // The point, UV and normal indices must reverse together. If one array kept its order, corners
    // would take the UV or normal of another corner.
    EXPECT_EQ(v(m.pointIndices), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(v(m.uvIndices), (std::vector<int>{7, 6, 5}));
    EXPECT_EQ(v(m.normalIndices), (std::vector<int>{1, 0, 0}));
    // The mirrored face is wound about +z again, and its normal says so.
    EXPECT_TRUE(m.normals[1].equalsEps({0, 0, 1}, 1e-6f));
    // The mirror flips x in the normal as well, and the shift by 3 has no effect on a direction.
    EXPECT_TRUE(m.normals[0].equalsEps(Vector3f(-1, 1, 0).normalized(), 1e-6f));
}

TEST(ExportFaceSetData, NormalMatrixOfASingularMatrixStillGivesDirections)
{
    // Scaling z by 0 leaves no inverse to transpose, yet the flattened surface still faces along
    // z. The tolerance of 0 below asks for exactly the unit vector.
    const MatAff4f flat = MatAff4f::scaling({1, 1, 0});
    const MatAff4f n = NoxFaceSetExport::normalMatrix(flat);
    EXPECT_TRUE(n.multDirection({0, 0, 1}).equalsEps({0, 0, 1}, 0));
}

// Starts each test from reset globals, so that materials and domains made by one test cannot
// change the ids or tables of the next.
class FillTest : public testing::Test {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
};

TEST_F(FillTest, QuadSetGetsLoopStartsAndPointIndicesStay)
{
    NoxFaceSetData d;
    const float p[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    d.setPoints(4, p);
    // Two quads over the same four points, the second wound the other way. No loop starts are set:
    // the quad-set flag alone says that four corners make a face.
    d.getIndices() = {0, 1, 2, 3, 3, 2, 1, 0};
    d.setQuadSet(true);
    auto s = shapeOf(d);
    ExportFaceSetData r;
    ASSERT_TRUE(r.fill(*s, d, -1));
    // Eight corners give two faces, so the starts are 0 and 4, closed by the end 8.
    EXPECT_EQ(v(r.loopStarts), (std::vector<int>{0, 4, 8}));
    EXPECT_TRUE(r.loopsByFace.empty());
    EXPECT_EQ(v(r.pointIndices), (std::vector<int>{0, 1, 2, 3, 3, 2, 1, 0}));
}

TEST_F(FillTest, DomainTablesNameMaterialsOrTheNodesMaterial)
{
    NoxFaceSetData d = unitCube();
    auto s = shapeOf(d);
    // A material ahead of red keeps the test from passing when the table merely names the first
    // material.
    NoxMaterialServer::addNewMaterial(u"first");
    NoxMaterial* red = NoxMaterialServer::addNewMaterial(u"red");
    NoxMaterialDomain* withMaterial = NoxMaterialDomainServer::addNewMaterialDomain(u"painted");
    withMaterial->setMaterial(red);
    NoxMaterialDomain* bare = NoxMaterialDomainServer::addNewMaterialDomain(u"bare");
    NoxFaceDomainManager& m = s->getDomainsManager();
    const int painted = m.createFaceDomain(withMaterial);
    const int plain = m.createFaceDomain(bare);
    ASSERT_TRUE(m.addDomainFaces(painted, {1, 2}));
    ASSERT_TRUE(m.addDomainFaces(plain, {5}));
    ExportFaceSetData r;
    // The 7 is the node's material id, the fallback for faces and domains that bring no material.
    ASSERT_TRUE(r.fill(*s, d, 7));
    // Entry 0 stands for the faces outside any domain and has the id -1. The domains follow in the
    // order in which they were created.
    EXPECT_EQ(v(r.materialDomainIds), (std::vector<int>{-1, withMaterial->getId(), bare->getId()}));
    // The bare domain has no material of its own, so its entry takes the node's 7, like entry 0.
    EXPECT_EQ(v(r.materialIds), (std::vector<int>{7, red->getId(), 7}));
    // Each value is a position in the two tables above, not a domain id: faces 1 and 2 use entry
    // 1, face 5 uses entry 2 and the rest use entry 0.
    EXPECT_EQ(v(r.domainByFace), (std::vector<int>{0, 1, 1, 0, 0, 2}));
}

TEST_F(FillTest, NormalsComeAsOnePairFromOneSource)
{
    NoxFaceSetData d = unitCube();
    auto s = shapeOf(d);
    ExportFaceSetData r;
    ASSERT_TRUE(r.fill(*s, d, -1));
    EXPECT_EQ(r.normals.getSize(), 6);
    EXPECT_EQ(r.normalIndices, d.getNormalIndices());

    // The host's pair wins as a whole.
    PyxArray<int> hostIndices(24, 0);
    // One index for each of the cube's 24 corners, all naming the single normal, so this pair
    // fits.
    s->setVertexNormals({{1, 0, 0}}, hostIndices);
    // The same record is filled again, so fill must replace what the earlier call left in it.
    ASSERT_TRUE(r.fill(*s, d, -1));
    EXPECT_EQ(vec(r.normals), (std::vector<Vector3f>{{1, 0, 0}}));
    EXPECT_EQ(r.normalIndices, hostIndices);

    // A host pair that does not fit is dropped, not mixed with the face set's.
    s->setVertexNormals({{1, 0, 0}}, PyxArray<int>(24, 1));
    // Index 1 is past the end of a one-entry normal array. Both arrays must end empty, even though
    // the cube has a valid pair of its own.
    ASSERT_TRUE(r.fill(*s, d, -1));
    EXPECT_TRUE(r.normals.empty());
    EXPECT_TRUE(r.normalIndices.empty());
}

// A record that is only sent reads the face set's arrays where they are; what
// it sends is what a copying fill sends, for a plain face set, a quad set,
// host normals, a domain table put right, and a face with a hole (which is
// copied all the same, to be cut).
TEST_F(FillTest, ReadInPlaceSendsWhatACopySends)
{
    struct Case {
        const char* name;
        void (*changeData)(NoxFaceSetData&);
        void (*changeShape)(NoxShape&);
        // Whether a fill asked to read in place is expected to do so.
        bool inPlace;
    };
    // In faceWithAHole the face loops 0, 2, 3, 4, 5, 6 make five faces of the cube's six loops:
    // face 0 takes loops 0 and 1, and each other face takes one.
    const Case cases[] = {
        {"cube", [](NoxFaceSetData&) {}, [](NoxShape&) {}, true},
        {"quadSet",
         [](NoxFaceSetData& d) {
             // Without loop starts the record has to derive them from the quad flag, while the
             // points can still be read where they are.
             d.getLoopStarts().clear();
             d.setQuadSet(true);
         },
         [](NoxShape&) {}, true},
        {"hostNormals", [](NoxFaceSetData&) {},
         [](NoxShape& s) { s.setVertexNormals({{1, 0, 0}}, PyxArray<int>(24, 0)); }, true},
        {"domains", [](NoxFaceSetData&) {},
         [](NoxShape& s) {
             NoxFaceDomainManager& m = s.getDomainsManager();
             m.addDomainFaces(m.createFaceDomain(nullptr), {1, 2});
         },
         true},
        {"faceWithAHole", [](NoxFaceSetData& d) { d.getFaceLoops() = {0, 2, 3, 4, 5, 6}; }, [](NoxShape&) {}, false},
    };
    for (const Case& c : cases) {
        NoxFaceSetData d = unitCube();
        c.changeData(d);
        auto s = shapeOf(d);
        c.changeShape(*s);
        // Both fills get the data stored in the shape and not d, which shapeOf copied. A record
        // that reads in place points into this geometry, so s must outlive it.
        const NoxFaceSetData& stored = kCast<const NoxFaceSetGeom>(s->getGeometry())->getData();
        ExportFaceSetData copied, read;
        ASSERT_TRUE(copied.fill(*s, stored, 3)) << c.name;
        ASSERT_TRUE(read.fill(*s, stored, 3, true)) << c.name;
        EXPECT_FALSE(copied.readInPlace()) << c.name;
        EXPECT_EQ(read.readInPlace(), c.inPlace) << c.name;
        // The arrays come as pointers, into the record or into the face set, so both have to stay
        // alive while a and b are in use.
        const ExportFaceSetData::Arrays a = copied.sent(), b = read.sent();
        EXPECT_EQ(vec(*a.points), vec(*b.points)) << c.name;
        EXPECT_EQ(vec(*a.normals), vec(*b.normals)) << c.name;
        EXPECT_EQ(a.uvs->size(), b.uvs->size()) << c.name;
        for (const auto& [x, y] : {std::pair{a.domainByFace, b.domainByFace}, std::pair{a.loopStarts, b.loopStarts},
                                   std::pair{a.pointIndices, b.pointIndices}, std::pair{a.uvIndices, b.uvIndices},
                                   std::pair{a.normalIndices, b.normalIndices}})
            EXPECT_EQ(v(*x), v(*y)) << c.name;
        EXPECT_EQ(v(copied.loopsByFace), v(read.loopsByFace)) << c.name;
        EXPECT_EQ(v(copied.materialIds), v(read.materialIds)) << c.name;
        if (c.inPlace) {
            // Equal contents would not tell a copy from the original, so the address is compared.
            EXPECT_EQ(b.points, &stored.getPoints()) << c.name;
        }
    }
}

struct BadDataCase {
    const char* name;
    void (*spoil)(NoxFaceSetData&);
    // False when fill must refuse the whole face set. The two flags below are then not looked at.
    bool fills;
    bool keepsUVs;
    bool keepsNormals;
};

class FillChecks : public testing::TestWithParam<BadDataCase> {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
};

TEST_P(FillChecks, EveryIndexBeforeUse)
{
    const BadDataCase& c = GetParam();
    NoxFaceSetData d = unitCube();
    c.spoil(d);
    auto s = shapeOf(d);
    ExportFaceSetData r;
    ASSERT_EQ(r.fill(*s, d, -1), c.fills);
    // After a refusal the record's contents are left unchecked.
    if (!c.fills)
        return;
    // UVs and their indices are kept or dropped together, and so are normals and theirs: one
    // without the other could not be used.
    EXPECT_EQ(!r.uvIndices.empty(), c.keepsUVs);
    EXPECT_EQ(!r.uvs.empty(), c.keepsUVs);
    EXPECT_EQ(!r.normalIndices.empty(), c.keepsNormals);
    EXPECT_EQ(!r.normals.empty(), c.keepsNormals);
}

// The cube has 8 points, 24 corners, 6 loops, 24 UVs and 6 normals, so 8, 25, 24 and 6 are each
// the first value out of range for their array. Damage to points or loops refuses the face set,
// while damage to UVs or normals costs only that pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillChecks,
    testing::Values(
        BadDataCase{"pointIndexPastEnd", [](NoxFaceSetData& d) { d.getIndices()[3] = 8; }, false, false, false},
        BadDataCase{"negativePointIndex", [](NoxFaceSetData& d) { d.getIndices()[0] = -1; }, false, false, false},
        BadDataCase{"loopStartPastCorners", [](NoxFaceSetData& d) { d.getLoopStarts()[6] = 25; }, false, false,
                    false},
        BadDataCase{"loopStartsDecrease", [](NoxFaceSetData& d) { d.getLoopStarts()[2] = 3; }, false, false, false},
        BadDataCase{"loopsByFacePastLoops", [](NoxFaceSetData& d) { d.getFaceLoops() = {0, 7}; }, false, false,
                    false},
        BadDataCase{"quadSetWithOddCorners",
                    [](NoxFaceSetData& d) {
                        // Leaves 23 corners once the last one is popped, which does not divide
                        // into quads.
                        d.getLoopStarts().clear();
                        d.setQuadSet(true);
                        d.getIndices().pop_back();
                    },
                    false, false, false},
        BadDataCase{"uvIndexPastEnd", [](NoxFaceSetData& d) { d.getUVWData().getUVIndices()[5] = 24; }, true,
                    false, true},
        BadDataCase{"uvIndicesShort", [](NoxFaceSetData& d) { d.getUVWData().getUVIndices().pop_back(); }, true,
                    false, true},
        BadDataCase{"normalIndexPastEnd", [](NoxFaceSetData& d) { d.getNormalIndices()[9] = 6; }, true, true,
                    false},
        BadDataCase{"normalsWithoutIndices", [](NoxFaceSetData& d) { d.getNormalIndices().clear(); }, true, true,
                    false}),
    [](const testing::TestParamInfo<BadDataCase>& i) { return i.param.name; });

} // namespace
