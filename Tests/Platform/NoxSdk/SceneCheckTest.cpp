// The shared scene check and the damaged-variant generator that every
// reader's tests lean on: each fault the check names is caught, and the
// variants cover what they promise.
#include "DamagedVariants.h"
#include "NoxGeom.h"
#include "NoxMaterial.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "NoxShape.h"
#include "SceneCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// Proves two test helpers: the scene check and the generator of damaged inputs. Each scene case
// builds its graph from a one-triangle shape, whose data a hook may spoil once copyData has run
// and before initShape takes the geometry; the check's message must then contain the case's fault,
// or be empty. Globals are reset before the graph is built, since materials go into a server
// outside it. The generator tests collect what each variant reports and compare the tallies with
// totals worked out by hand.
NoxShape* triangle(const char16_t* name, std::function<void(NoxFaceSetData&)> damage = {})
{
    auto* s = new NoxShape;
    s->setName(name);
    NoxFaceSetData d;
    const float p[] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    d.setPoints(3, p);
    d.getLoopStarts() = {0, 3};
    d.getIndices() = {0, 1, 2};
    auto* g = new NoxFaceSetGeom;
    NoxGeomModif m;
    g->copyData(d, m);
    if (damage)
        damage(g->getData());
    s->initShape(g);
    return s;
}

struct Case {
    const char* name;
    std::function<void(NoxSceneGraph&)> build;
    const char* fault; // expected substring, "" when the scene holds
};

class SceneCheck : public ::testing::TestWithParam<Case> {};

TEST_P(SceneCheck, FindsTheFault)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    GetParam().build(scene);
    const std::string fault = noxtest::checkScene(scene);
    // An empty expectation needs its own branch: find("") succeeds on every string, so the other
    // branch would pass a faulty scene as sound.
    if (*GetParam().fault == 0)
        EXPECT_EQ(fault, "");
    else
        EXPECT_NE(fault.find(GetParam().fault), std::string::npos) << fault;
}

// The sound case hangs one shape under both a group and the root, so sharing must not count as a
// fault. Two damaged ones sit just over a limit: index 3 where the points end at 2, and starts 0,
// 3, 2, whose second loop would end before it begins.
const Case kCases[] = {
    {"Sound", [](NoxSceneGraph& s) {
         auto* g = new NoxGroup;
         g->setName(u"G");
         s.getRoot()->addChild(g);
         NoxShape* t = triangle(u"T");
         g->addChild(t)->setMaterial(NoxMaterialServer::addNewMaterial(u"M"));
         s.getRoot()->addChild(t);
     }, ""},
    {"IndexPastThePoints", [](NoxSceneGraph& s) {
         s.getRoot()->addChild(triangle(u"T", [](NoxFaceSetData& d) { d.getIndices()[2] = 3; }));
     }, "/T: invalid face set"},
    {"OffsetsGoingBack", [](NoxSceneGraph& s) {
         s.getRoot()->addChild(triangle(u"T", [](NoxFaceSetData& d) { d.getLoopStarts() = {0, 3, 2}; }));
     }, "invalid face set"},
    {"LayerOutsideTheTable", [](NoxSceneGraph& s) { s.getRoot()->addChild(triangle(u"T"))->setLayerNum(5); },
     "layer 5 outside"},
    {"LoneSurrogateInName", [](NoxSceneGraph& s) {
         const char16_t bad[] = {u'A', char16_t(0xD800), 0};
         s.getRoot()->addChild(triangle(bad));
     }, "lone high surrogate"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SceneCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedVariants, CoverEveryPositionOnce)
{
    const std::string original = "ABCDEFGH";
    std::set<std::string> seen;
    std::size_t cuts = 0, changes = 0, counts = 0;
    const std::size_t n = noxtest::forEachDamagedVariant(original, [&](const noxtest::DamagedVariant& v) {
        EXPECT_TRUE(seen.insert(v.what).second) << v.what;
        if (v.what.rfind("cut", 0) == 0) {
            ++cuts;
            EXPECT_LT(v.bytes.size(), original.size());
        } else {
            EXPECT_EQ(v.bytes.size(), original.size()) << v.what;
            EXPECT_NE(std::string(v.bytes), original) << v.what;
            (v.what.rfind("byte", 0) == 0 ? changes : counts) += 1;
        }
    });
    // Labels are unique, so the return value must match the number of callbacks: 8 + 32 + 60 =
    // 100.
    EXPECT_EQ(n, seen.size());
    EXPECT_EQ(cuts, 8u);
    EXPECT_EQ(changes, 8u * 4);
    EXPECT_EQ(counts, 5u * 6 * 2);
}

TEST(DamagedVariants, TextEditsCutLinesAndInflateNumbers)
{
    bool cutLine = false, huge = false;
    noxtest::DamagedVariantOptions o;
    o.truncations = o.byteChanges = o.hugeCounts = false;
    o.textEdits = true;
    noxtest::forEachDamagedVariant("v 1 2 3\nf 1 2 3\n", [&](const noxtest::DamagedVariant& v) {
        // The flags gather over all variants, as one hit is enough. 4294967296 is 2^32, one more
        // than 32 unsigned bits hold.
        cutLine |= v.bytes == "v 1\nf 1 2 3\n";
        huge |= v.bytes == "v 1 2 3\nf 1 4294967296 3\n";
    }, o);
    EXPECT_TRUE(cutLine);
    EXPECT_TRUE(huge);
}

TEST(DamagedVariants, LargeInputsAreSampled)
{
    const std::string big(100000, 'x');
    noxtest::DamagedVariantOptions o;
    o.maxPositions = 100;
    // The bound is 1700 variants; the same 17 per position over all 100000 bytes would be 1.7
    // million.
    const std::size_t n = noxtest::forEachDamagedVariant(big, [](const noxtest::DamagedVariant&) {}, o);
    EXPECT_LE(n, 100u + 100 * 4 + 100 * 12);
}

} // namespace
