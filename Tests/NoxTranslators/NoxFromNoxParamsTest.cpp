// Scene builder parameters: callback scripts and native files, compared by
// the scene tree and the parameter trees of its nodes.
#include "DamagedVariants.h"
#include "Ilvo7Parser.h"
#include "NativeFixtureWriter.h"
#include "NativeFixtures.h"
#include "NoxDynamicShape.h"
#include "NoxHistoryShapes.h"
#include "NoxFromNoxTranslator.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "ParamDump.h"
#include "SceneCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Checks how the builder files parameters, along two routes that end in the same text dumps.
// ParamScripts calls the builder's callbacks directly; NativeParams writes records with a fixture
// writer, in binary and in clear text, and lets the reader drive the builder. Along both, a name
// and property bits are set first and the value call after them files one parameter on the current
// target, or in the open list. The last test damages the same native cases and asks only that the
// scene left behind passes the shared check.
const float kTri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const int kTriLoops[2] = {0, 3};
const int kTriCorners[3] = {0, 1, 2};
// The points differ from one another, so an argument stored in the wrong place changes the dump.
const float kA[3] = {1, 2, 3}, kB[3] = {4, 5, 6}, kC[3] = {7, 8, 9}, kD[3] = {0, 0, 1};

// The shape is closed on return but stays the last placed node, so parameters sent right after
// this call are filed on it.
void shape(NoxFromNoxTranslator& b, const char16_t* name)
{
    EXPECT_TRUE(b.beginShapeUnicode(true, name));
    EXPECT_TRUE(b.faceSet(3, kTri, 0, nullptr, 2, kTriLoops, 3, kTriCorners, 0, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_TRUE(b.endShape());
}

// Both texts are compared whole, so the order of nodes and parameters counts as well as their
// values. An empty params text means that no node has any.
struct Script {
    const char* name;
    std::function<void(NoxFromNoxTranslator&)> run;
    const char* tree;
    const char* params;
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the struct's raw bytes.
void PrintTo(const Script& s, std::ostream* os)
{
    *os << s.name;
}

class ParamScripts : public testing::TestWithParam<Script> {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

TEST_P(ParamScripts, FileTheExpectedParameters)
{
    NoxSceneGraph scene;
    {
        // The inner block destroys the builder before the dumps are taken, so they show what the
        // scene holds without it.
        NoxFromNoxTranslator b(scene);
        GetParam().run(b);
    }
    EXPECT_EQ(NoxSceneDump::describe(scene), GetParam().tree);
    EXPECT_EQ(noxtest::describeSceneParams(scene), GetParam().params);
}

const Script kScripts[] = {
    {"genericShapeTakesItsListAndExtraData",
     [](NoxFromNoxTranslator& b) {
         b.beginShapeUnicode(true, u"Gen");
         // Called inside the open shape, before its parameters: the node made here receives the
         // list that follows.
         EXPECT_TRUE(b.shapeType("NoxCatmullClarkShape"));
         // With the list flag false no list parameter is made; the entries are filed on the shape
         // itself.
         EXPECT_TRUE(b.beginParamList(3, false, nullptr, 0, nullptr));
         b.setName("Level");
         EXPECT_TRUE(b.paramProperty(3));
         EXPECT_TRUE(b.paramInt(2));
         b.setName("Smooth");
         b.paramProperty(1);
         EXPECT_TRUE(b.paramBool(true));
         b.setName("Weight"); // the property bits stay
         EXPECT_TRUE(b.paramFloat(0.5f));
         EXPECT_TRUE(b.endParamList());
         b.beginParamList(1, false, nullptr, 0, nullptr);
         // The prefix sends the value to the extra data and is cut off, so it is filed there as
         // "Note".
         b.setName("ED_Note");
         EXPECT_TRUE(b.paramString("hello"));
         b.endParamList();
         // The generic shape is the parent of the inputs that follow.
         b.beginControlPrimitives(1);
         shape(b, u"Cage");
         b.endControlPrimitives();
         b.endShape();
         // With the control block and the generic shape closed, this one lands at the top level
         // beside "Gen".
         shape(b, u"After");
     },
     "shape NoxCatmullClarkShape \"Gen\" params=3 range=0\n"
     "  shape faceset \"Cage\" points=3 faces=1\n"
     "shape faceset \"After\" points=3 faces=1\n"
     "groups=0 shapes=3 instances=0 layers=1 materials=0\n",
     "\"Gen\" params:\n"
     "  Int \"Level\" p=3 2\n"
     "  Bool \"Smooth\" p=1 true\n"
     "  Float \"Weight\" p=1 0.5\n"
     "\"Gen\" extra:\n"
     "  String \"Note\" p=1 \"hello\"\n"},
    {"everyValueKind",
     [](NoxFromNoxTranslator& b) {
         // No paramProperty call is made in this script, so every line shows the starting value
         // p=1.
         shape(b, u"S");
         b.setName("angle");
         EXPECT_TRUE(b.paramAngle(0.5f, kA, kB, kC, kD));
         b.setName("dist");
         EXPECT_TRUE(b.paramDistance(2, kA, kB, kC, 1));
         b.setName("sweep");
         // The points go in reversed against the distance above, so the two kinds cannot pass by
         // sharing one fixed order.
         EXPECT_TRUE(b.paramSweepScale(3, kC, kB, kA, 2));
         b.setName("point");
         EXPECT_TRUE(b.paramPoint(kA));
         b.setName("vector");
         EXPECT_TRUE(b.paramVector(kD, kA, kB, kC, 4));
         b.setName("tangent");
         // Takes neither a mode nor a third support point; the dump shows mode 1 and (0 0 0) in
         // their place.
         EXPECT_TRUE(b.paramTangent(kD, kA, kB));
         b.setName("array");
         EXPECT_TRUE(b.paramFloatArray({1.5f, -2}));
         b.setName("none");
         // An empty array is still filed, and shows as [].
         EXPECT_TRUE(b.paramFloatArray({}));
         b.setName("text");
         EXPECT_TRUE(b.paramString("x y"));
         b.setName(""); // an empty name keeps the kind's own
         EXPECT_TRUE(b.paramInt(-7));
     },
     "shape faceset \"S\" points=3 faces=1\n"
     "groups=0 shapes=1 instances=0 layers=1 materials=0\n",
     "\"S\" params:\n"
     "  Angle \"angle\" p=1 0.5 center=(1 2 3) normal=(4 5 6) start=(7 8 9) end=(0 0 1)\n"
     "  Distance \"dist\" p=1 2 support=(1 2 3) start=(4 5 6) end=(7 8 9) lock=1\n"
     "  SweepScale \"sweep\" p=1 3 support=(7 8 9) start=(4 5 6) end=(1 2 3) lock=2\n"
     "  Point \"point\" p=1 (1 2 3)\n"
     "  Vector \"vector\" p=1 (0 0 1) mode=4 (1 2 3) (4 5 6) (7 8 9)\n"
     "  Tangent \"tangent\" p=1 (0 0 1) mode=1 (1 2 3) (4 5 6) (0 0 0)\n"
     "  FloatArray \"array\" p=1 [1.5 -2]\n"
     "  FloatArray \"none\" p=1 []\n"
     "  String \"text\" p=1 \"x y\"\n"
     "  Int \"IntParam\" p=1 -7\n"},
    {"editPrefixMarksExtraData",
     [](NoxFromNoxTranslator& b) {
         shape(b, u"S");
         b.setName("ED_Word");
         b.paramInt(1);
         b.setName("ED_"); // no name left: the kind's own stays
         b.paramFloat(2);
         // Only the three characters "ED_" at the very start count as the prefix. This name lacks
         // the underscore and "XED_" has them later, so both stay ordinary parameters with their
         // full names.
         b.setName("ED");
         b.paramInt(3);
         b.setName("XED_");
         b.paramInt(4);
     },
     "shape faceset \"S\" points=3 faces=1\n"
     "groups=0 shapes=1 instances=0 layers=1 materials=0\n",
     "\"S\" params:\n"
     "  Int \"ED\" p=1 3\n"
     "  Int \"XED_\" p=1 4\n"
     "\"S\" extra:\n"
     "  Int \"Word\" p=1 1\n"
     "  Float \"FloatParam\" p=1 2\n"},
    // Mended: the prefix was tested, and the name taken, on the 8-bit form,
    // which turns every character above 127 into '?'.
    {"wideNamesKeepEveryCharacter",
     [](NoxFromNoxTranslator& b) {
         shape(b, u"S");
         // The dump is UTF-8: U+00F6 and U+00DF come out as the byte pairs c3 b6 and c3 9f, while
         // the prefix is still recognised and removed.
         b.setNameUnicode(u"ED_Gr\u00f6\u00dfe");
         b.paramFloat(1);
         b.setNameUnicode(u"ED_\u0414\u043e\u043c");
         b.paramFloat(2);
         b.setNameUnicode(u"\u0394x");
         b.paramFloat(3);
         b.setName("Ma\xdf"); // an 8-bit name is Latin-1
         b.paramFloat(4);
     },
     "shape faceset \"S\" points=3 faces=1\n"
     "groups=0 shapes=1 instances=0 layers=1 materials=0\n",
     "\"S\" params:\n"
     "  Float \"\xce\x94x\" p=1 3\n"
     "  Float \"Ma\xc3\x9f\" p=1 4\n"
     "\"S\" extra:\n"
     "  Float \"Gr\xc3\xb6\xc3\x9f" "e\" p=1 1\n"
     "  Float \"\xd0\x94\xd0\xbe\xd0\xbc\" p=1 2\n"},
    {"enumerationTakesTheStringsBetween",
     [](NoxFromNoxTranslator& b) {
         shape(b, u"S");
         b.setName("Mode");
         b.paramProperty(2);
         // Announces two strings and the value 1. Until the matching end, each paramString adds a
         // choice to the enumeration; after it, a string is a parameter of its own again.
         EXPECT_TRUE(b.beginParamEnumList(2, 1));
         EXPECT_TRUE(b.paramString("Low"));
         EXPECT_TRUE(b.paramString("High"));
         EXPECT_TRUE(b.endParamEnumList());
         b.setName("Free");
         b.paramString("text");
         // Mended: an end without its beginning filed a null enumeration.
         EXPECT_FALSE(b.endParamEnumList());
     },
     "shape faceset \"S\" points=3 faces=1\n"
     "groups=0 shapes=1 instances=0 layers=1 materials=0\n",
     "\"S\" params:\n"
     "  Enum \"Mode\" p=2 1 [\"Low\" \"High\"]\n"
     "  String \"Free\" p=2 \"text\"\n"},
    {"nestedListsKeepTheirOwnProperties",
     [](NoxFromNoxTranslator& b) {
         shape(b, u"S");
         // These bits go to the plain values at every depth. The lists carry their own numbers, 5,
         // 6 and 3, and opening or closing one does not disturb the 9.
         b.paramProperty(9);
         b.beginParamList(2, false, nullptr, 0, nullptr);
         b.setName("Outer");
         // An empty type name, a null one and "NoxMultiParam" all give the same kind of list in
         // this script.
         EXPECT_TRUE(b.beginParamList(2, true, "Outer", 5, ""));
         b.setName("A");
         b.paramInt(1);
         b.setName("Inner");
         EXPECT_TRUE(b.beginParamList(1, true, "Inner", 6, "NoxMultiParam"));
         b.setName("B");
         b.paramBool(false);
         // Each end closes the innermost open list: first "Inner", then "Outer", and the last one
         // in the script closes the shape's own list.
         EXPECT_TRUE(b.endParamList());
         EXPECT_TRUE(b.endParamList());
         b.setName("After");
         b.paramInt(2);
         b.setName("ED_Side");
         b.beginParamList(0, true, "ED_Side", 3, nullptr); // a list can be extra data
         b.endParamList();
         EXPECT_TRUE(b.endParamList());
     },
     "shape faceset \"S\" points=3 faces=1\n"
     "groups=0 shapes=1 instances=0 layers=1 materials=0\n",
     "\"S\" params:\n"
     "  Multi \"Outer\" p=5 n=2\n"
     "    Int \"A\" p=9 1\n"
     "    Multi \"Inner\" p=6 n=1\n"
     "      Bool \"B\" p=9 false\n"
     "  Int \"After\" p=9 2\n"
     "\"S\" extra:\n"
     "  Multi \"Side\" p=3 n=0\n"},
    {"refusedListTypes",
     [](NoxFromNoxTranslator& b) {
         shape(b, u"S");
         // The type must name a list: an unknown name, a single-value parameter and a shape are
         // each refused. No list is opened by a refusal, so "Direct" is filed straight on the
         // shape.
         EXPECT_FALSE(b.beginParamList(1, true, "X", 0, "NoSuchList"));
         EXPECT_FALSE(b.beginParamList(1, true, "X", 0, "NoxFloatParam"));
         EXPECT_FALSE(b.beginParamList(1, true, "X", 0, "NoxShape"));
         b.setName("Direct");
         b.paramInt(1);
     },
     "shape faceset \"S\" points=3 faces=1\n"
     "groups=0 shapes=1 instances=0 layers=1 materials=0\n",
     "\"S\" params:\n"
     "  Int \"Direct\" p=1 1\n"},
    {"listOfNoListForgetsTheOpenOnes",
     [](NoxFromNoxTranslator& b) {
         shape(b, u"S");
         b.beginParamList(1, true, "Lost", 2, nullptr);
         b.setName("In");
         b.paramInt(1);
         // Starting a list with the flag false drops the open list "Lost" together with the value
         // in it. A single end is then enough, and "Out" goes directly to the shape.
         EXPECT_TRUE(b.beginParamList(1, false, nullptr, 0, nullptr));
         b.setName("Out");
         b.paramInt(2);
         EXPECT_TRUE(b.endParamList());
     },
     "shape faceset \"S\" points=3 faces=1\n"
     "groups=0 shapes=1 instances=0 layers=1 materials=0\n",
     "\"S\" params:\n"
     "  Int \"Out\" p=1 2\n"},
    {"endOfTheListEndsTheTarget",
     [](NoxFromNoxTranslator& b) {
         b.beginShapeUnicode(true, u"Gen");
         b.shapeType("NoxDynamicShape");
         b.beginControlPrimitives(1);
         shape(b, u"Input");
         b.endControlPrimitives();
         // The control input was placed later, yet "Gen" is still the target, because its
         // parameter list has not ended.
         b.setName("ToGen");
         b.paramInt(1);
         // Returns true without a beginParamList before it, since there is a target to end. From
         // here values go to the last placed node, "Input".
         EXPECT_TRUE(b.endParamList());
         b.setName("ToInput"); // the last placed node
         b.paramInt(2);
         b.endShape();
     },
     "shape NoxDynamicShape \"Gen\" params=1\n"
     "  shape faceset \"Input\" points=3 faces=1\n"
     "groups=0 shapes=2 instances=0 layers=1 materials=0\n",
     "\"Gen\" params:\n"
     "  Int \"ToGen\" p=1 1\n"
     "\"Input\" params:\n"
     "  Int \"ToInput\" p=1 2\n"},
    {"typesThatAreNoHistoryShapeAreNoParent",
     [](NoxFromNoxTranslator& b) {
         b.beginShapeUnicode(true, u"Plain");
         // A valid type that can be made by name, but not one that takes inputs, so "Beside" is
         // placed next to it and not below it.
         EXPECT_TRUE(b.shapeType("NoxShape"));
         b.beginControlPrimitives(1);
         shape(b, u"Beside");
         b.endControlPrimitives();
         b.endShape();
         // None of the four refused types leaves a node in the tree.
         EXPECT_FALSE(b.shapeType("NoSuchShape"));
         EXPECT_FALSE(b.shapeType("NoxFloatParam")); // not a node
         EXPECT_FALSE(b.shapeType("NoxRootNode"));   // not made by name
         EXPECT_FALSE(b.shapeType(nullptr));
     },
     "shape empty \"Plain\"\n"
     "shape faceset \"Beside\" points=3 faces=1\n"
     "groups=0 shapes=2 instances=0 layers=1 materials=0\n",
     ""},
    // Mended: outside a shape, the end of a list and the entry names renamed
    // the open group after the parameters.
    {"groupKeepsItsNameAfterAParameterList",
     [](NoxFromNoxTranslator& b) {
         b.beginGroupUnicode(1, u"G");
         b.beginParamList(1, false, nullptr, 0, nullptr);
         b.setName("Sizes");
         b.beginParamList(1, true, "Sizes", 4, "");
         b.setName("Width");
         b.paramFloat(2);
         b.endParamList();
         // Closes the group's own list, after the end above closed "Sizes". "Dims" is therefore
         // filed beside "Sizes" and not inside it.
         b.endParamList();
         // An old-style list: a named list at the top.
         b.beginParamList(1, true, "Dims", 1, nullptr);
         b.setName("Depth");
         b.paramFloat(3);
         b.endParamList();
         shape(b, u"S");
         b.endGroup();
         // Outside a list the name still goes to the open group.
         b.beginGroupUnicode(1, u"H");
         b.setName("Renamed");
         shape(b, u"T");
         b.endGroup();
     },
     "group \"G\"\n"
     "  shape faceset \"S\" points=3 faces=1\n"
     "group \"Renamed\"\n"
     "  shape faceset \"T\" points=3 faces=1\n"
     "groups=2 shapes=2 instances=0 layers=1 materials=0\n",
     "\"G\" params:\n"
     "  Multi \"Sizes\" p=4 n=1\n"
     "    Float \"Width\" p=1 2\n"
     "  Multi \"Dims\" p=1 n=1\n"
     "    Float \"Depth\" p=1 3\n"},
};

// The case's name becomes the end of the test's name. GoogleTest accepts only letters, digits and
// underscores there and needs each name to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(NoxFromNoxParams, ParamScripts, testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoxFromNoxParams, WithoutAnyNodeNothingIsMade)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    NoxFromNoxTranslator b(scene);
    // The calls are wrapped so that one loop can run them all and report a wrong result by its
    // index without stopping at the first.
    const std::vector<std::function<bool()>> calls = {
        [&] { return b.beginParamList(1, false, nullptr, 0, nullptr); },
        [&] { return b.beginParamList(1, true, "L", 0, nullptr); },
        [&] { return b.endParamList(); },
        [&] { return b.paramAngle(1, kA, kB, kC, kD); },
        [&] { return b.paramBool(true); },
        [&] { return b.paramDistance(1, kA, kB, kC, 0); },
        [&] { return b.paramSweepScale(1, kA, kB, kC, 0); },
        [&] { return b.beginParamEnumList(1, 0); },
        [&] { return b.endParamEnumList(); },
        [&] { return b.paramInt(1); },
        [&] { return b.paramFloat(1); },
        [&] { return b.paramString("s"); },
        [&] { return b.paramPoint(kA); },
        [&] { return b.paramVector(kA, kB, kC, kD, 1); },
        [&] { return b.paramTangent(kA, kB, kC); },
        [&] { return b.paramFloatArray({1}); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_FALSE(calls[i]()) << "call " << i;
    // Only notes the bits for later values, so it succeeds even without a node.
    EXPECT_TRUE(b.paramProperty(4));
    EXPECT_EQ(NoxSceneDump::describe(scene), "groups=0 shapes=0 instances=0 layers=1 materials=0\n");
}

TEST(NoxFromNoxParams, MissingPointsAreRefused)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    NoxFromNoxTranslator b(scene);
    shape(b, u"S");
    // Each call lacks exactly one point, at changing positions, so every refusal rests on that
    // point alone.
    EXPECT_FALSE(b.paramAngle(1, kA, nullptr, kC, kD));
    EXPECT_FALSE(b.paramDistance(1, kA, kB, nullptr, 0));
    EXPECT_FALSE(b.paramSweepScale(1, nullptr, kB, kC, 0));
    EXPECT_FALSE(b.paramPoint(nullptr));
    EXPECT_FALSE(b.paramVector(kA, kB, kC, nullptr, 1));
    EXPECT_FALSE(b.paramTangent(nullptr, kB, kC));
    EXPECT_TRUE(b.paramString(nullptr)); // an empty text
    // The string is the only parameter, so the refused calls left nothing behind. It is called "S"
    // because no setName came between: the name given to the shape is still the current one.
    EXPECT_EQ(noxtest::describeSceneParams(scene), "\"S\" params:\n  String \"S\" p=1 \"\"\n");
}

TEST(NoxFromNoxParams, GenericShapeIsMarkedAndEmptied)
{
    NoxSDK::resetGlobals();
    NoxSceneGraph scene;
    NoxFromNoxTranslator b(scene);
    b.beginShapeUnicode(true, u"Gen");
    ASSERT_TRUE(b.shapeType("NoxCatmullClarkShape"));
    // Stops the test before the pointer is used if a different type was made.
    auto* gen = kCast<NoxCatmullClarkShape>(b.getLastNode());
    ASSERT_NE(gen, nullptr);
    // Written back by its type name and parameter list.
    EXPECT_TRUE(gen->isGeneric());
    // The shape has not been ended yet, but its node already hangs below the root.
    EXPECT_EQ(scene.getRoot()->getChild(0), gen);
}

// Native files through the reader -------------------------------------------

using W = NativeFixtureWriter;

// The same triangle as kTri, held as a vector for the writer's points call.
const std::vector<float> kTriPoints = {0, 0, 0, 1, 0, 0, 0, 1, 0};

void triangle(W& w)
{
    // Record names are eight characters long and padded with blanks, here and in the cases below;
    // the blanks are part of the name.
    w.rec("FACESET ").points(kTriPoints).intArray({}).intArray({0, 3}).intArray({0, 1, 2}).end();
}

// The content is written while the shape's record is still open, so its records are nested in it.
// Only then does the record end, followed by the ENDSHAPE leaf.
void shapeRecord(W& w, const std::u16string& name, const std::function<void(W&)>& content)
{
    w.rec("SHAPEU2 ").nameU2(name);
    content(w);
    w.end().leaf("ENDSHAPE");
}

// A list header of the current writer: count, list flag, name, properties,
// type name.
void begin(W& w, int n, bool isList, const std::string& name = "", int properties = 0,
           const std::string& type = "")
{
    w.rec("BEGPARA2").i(n).flag(isList).name(name).i(properties).name(type).end();
}

// An entry is written as its name and then its property record; the value record must come
// straight after this call.
void entry(W& w, const std::string& name, int properties)
{
    w.name(name).rec("PPROPERT").i(properties).end();
}

// The body runs afresh for each encoding and again for the damaged variants, so it must write the
// same records on every call.
struct NativeCase {
    const char* name;
    std::function<void(W&)> body;
    const char* tree;
    const char* params;
};

void PrintTo(const NativeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The flag chooses clear text over binary; the body does not know which form it is writing.
std::string buildCase(const NativeCase& c, bool clear)
{
    W w(clear);
    c.body(w);
    w.eof();
    return w.content();
}

// Needs no set-up of its own, because the test empties the globals before and after each of its
// two passes.
class NativeParams : public testing::TestWithParam<NativeCase> {};

TEST_P(NativeParams, ReadIntoTheExpectedParameters)
{
    // One expected tree and one expected parameter text serve both encodings, so any difference
    // between them fails the test.
    for (bool clear : {false, true}) {
        const std::string bytes = buildCase(GetParam(), clear);
        NoxSDK::resetGlobals();
        {
            // The block ends the scene and the builder before the globals are emptied again.
            NoxSceneGraph scene;
            NoxFromNoxTranslator builder(scene);
            const noxtest::NativeParse p = noxtest::parseNative(bytes, builder);
            EXPECT_TRUE(p.ok) << p.message;
            EXPECT_EQ(NoxSceneDump::describe(scene), GetParam().tree) << (clear ? "clear text" : "binary");
            EXPECT_EQ(noxtest::describeSceneParams(scene), GetParam().params) << (clear ? "clear text" : "binary");
        }
        NoxSDK::resetGlobals();
    }
}

// Read twice: by the exact comparison below, and as the undamaged starting material for the last
// test.
const NativeCase kNativeCases[] = {
    {"GenericShapeWithNestedListAndExtraData",
     [](W& w) {
         shapeRecord(w, u"Gen", [](W& s) {
             s.rec("INSTIND ").i(1).end();
             // Stands before the lists, so the named shape exists when their entries arrive.
             s.rec("TYPENAME").name("NoxCatmullClarkShape").end();
             begin(s, 2, false);
             entry(s, "Level", 3);
             s.rec("PINT    ").i(2).end();
             // The list's name is written here and again in its header. The header's properties
             // win: the dump shows 7, not this 0.
             entry(s, "Sub", 0);
             begin(s, 1, true, "Sub", 7, "NoxMultiParam");
             entry(s, "W", 1);
             s.rec("PFLOAT  ").f(0.5f).end();
             // Ends "Sub"; the next one ends the shape's own list.
             s.leaf("ENDPARAM");
             s.leaf("ENDPARAM");
             // A second list on the same shape adds to it, and the prefix alone sends its entry to
             // the extra data.
             begin(s, 1, false);
             entry(s, "ED_Note", 1);
             s.rec("PSTRING ").name("hi").end();
             s.leaf("ENDPARAM");
             // The count of inputs is 1, and "Cage" is written before this record ends, which puts
             // it below "Gen".
             s.rec("CTRL    ").i(1);
             shapeRecord(s, u"Cage", triangle);
             s.end().leaf("ENDCTRL ");
         });
     },
     "shape NoxCatmullClarkShape \"Gen\" params=2 range=0\n"
     "  shape faceset \"Cage\" points=3 faces=1\n"
     "groups=0 shapes=2 instances=0 layers=1 materials=0\n",
     "\"Gen\" params:\n"
     "  Int \"Level\" p=3 2\n"
     "  Multi \"Sub\" p=7 n=1\n"
     "    Float \"W\" p=1 0.5\n"
     "\"Gen\" extra:\n"
     "  String \"Note\" p=1 \"hi\"\n"},
    {"EveryValueRecordAndTheOlderLists",
     [](W& w) {
         shapeRecord(w, u"S", [](W& s) {
             triangle(s);
             // The 9 counts the entries from "angle" to "empty". The two strings of the
             // enumeration belong to "mode" and are not counted.
             begin(s, 9, false);
             entry(s, "angle", 1);
             s.rec("PANGLE  ").f(0.5f).floats({1, 2, 3}).floats({4, 5, 6}).floats({7, 8, 9}).floats({0, 0, 1}).end();
             entry(s, "dist", 1);
             s.rec("PDIST   ").f(2).floats({1, 2, 3}).floats({4, 5, 6}).floats({7, 8, 9}).i(1).end();
             entry(s, "sweep", 1);
             s.rec("PSWEEPSC").f(3).floats({1, 2, 3}).floats({4, 5, 6}).floats({7, 8, 9}).i(2).end();
             entry(s, "flag", 1);
             // The truth value is written as a whole number, and 1 reads as true.
             s.rec("PBOOL   ").i(1).end();
             entry(s, "mode", 2);
             s.rec("PENUM   ").i(2).i(1).end();
             s.rec("PSTRING ").name("Low").end().rec("PSTRING ").name("High").end().leaf("PENDENUM");
             entry(s, "point", 1);
             s.rec("PPOINT  ").floats({1, 2, 3}).end();
             entry(s, "vector", 1);
             s.rec("PVECTOR2").floats({0, 0, 1}).floats({1, 2, 3}).floats({4, 5, 6}).floats({7, 8, 9}).i(4).end();
             entry(s, "tangent", 1);
             s.rec("PTANG   ").floats({0, 0, 1}).floats({1, 2, 3}).floats({4, 5, 6}).end();
             entry(s, "empty", 1);
             // A count of 0, so no floats follow.
             s.rec("PFLOATAR").i(0).end();
             s.leaf("ENDPARAM");
             // "PARAM   ": one record an entry, a top list without a name.
             s.rec("PARAM   ").i(1).i(1).end();
             // With an empty entry name the array keeps its kind's own name, so the dump shows
             // "FloatArrayParam" inside a list called "".
             s.name("");
             s.rec("PFLOATAR").i(2).f(1.5f).f(-2).end();
             s.leaf("ENDPARAM");
             // "BEGPARAM": a named top list, with the older vector records.
             s.rec("BEGPARAM").i(2).i(1).name("Vecs").i(4).end();
             entry(s, "v3", 1);
             // Holds a vector and two points, with no third point and no mode. The reader supplies
             // (1 0 0) and mode 1.
             s.rec("PVECT   ").floats({1, 1, 1}).floats({2, 2, 2}).floats({3, 3, 3}).end();
             entry(s, "v4", 1);
             // Holds all three points but still no mode, which again reads as 1.
             s.rec("PVECTOR ").floats({1, 1, 1}).floats({2, 2, 2}).floats({3, 3, 3}).floats({4, 4, 4}).end();
             s.leaf("ENDPARAM");
         });
     },
     "shape faceset \"S\" points=3 faces=1\n"
     "groups=0 shapes=1 instances=0 layers=1 materials=0\n",
     "\"S\" params:\n"
     "  Angle \"angle\" p=1 0.5 center=(1 2 3) normal=(4 5 6) start=(7 8 9) end=(0 0 1)\n"
     "  Distance \"dist\" p=1 2 support=(1 2 3) start=(4 5 6) end=(7 8 9) lock=1\n"
     "  SweepScale \"sweep\" p=1 3 support=(1 2 3) start=(4 5 6) end=(7 8 9) lock=2\n"
     "  Bool \"flag\" p=1 true\n"
     "  Enum \"mode\" p=2 1 [\"Low\" \"High\"]\n"
     "  Point \"point\" p=1 (1 2 3)\n"
     "  Vector \"vector\" p=1 (0 0 1) mode=4 (1 2 3) (4 5 6) (7 8 9)\n"
     "  Tangent \"tangent\" p=1 (0 0 1) mode=1 (1 2 3) (4 5 6) (0 0 0)\n"
     "  FloatArray \"empty\" p=1 []\n"
     "  Multi \"\" p=1 n=1\n"
     "    FloatArray \"FloatArrayParam\" p=1 [1.5 -2]\n"
     "  Multi \"Vecs\" p=4 n=2\n"
     "    Vector \"v3\" p=1 (1 1 1) mode=1 (2 2 2) (3 3 3) (1 0 0)\n"
     "    Vector \"v4\" p=1 (1 1 1) mode=1 (2 2 2) (3 3 3) (4 4 4)\n"},
    {"ParameterListInAGroupKeepsTheGroupsName",
     [](W& w) {
         w.rec("GROUPU2 ").nameU2(u"G").i(1);
         // Comes before any shape in the group, so the open group is the target, and neither
         // "Dims" nor "Width" may replace its name.
         w.rec("BEGPARAM").i(1).i(1).name("Dims").i(4).end();
         entry(w, "Width", 1);
         w.rec("PFLOAT  ").f(2).end();
         w.leaf("ENDPARAM");
         shapeRecord(w, u"S", triangle);
         w.end().leaf("ENDGROUP");
     },
     "group \"G\"\n"
     "  shape faceset \"S\" points=3 faces=1\n"
     "groups=1 shapes=1 instances=0 layers=1 materials=0\n",
     "\"G\" params:\n"
     "  Multi \"Dims\" p=4 n=1\n"
     "    Float \"Width\" p=1 2\n"},
    {"LatinOneEntryNamesKeepTheirCharacters",
     [](W& w) {
         shapeRecord(w, u"S", [](W& s) {
             triangle(s);
             begin(s, 2, false);
             // The literal is split because a hex escape takes every hex digit after it: written
             // in one piece, the final e would become part of the escape.
             entry(s, "ED_Gr\xf6\xdf" "e", 1);
             s.rec("PINT    ").i(1).end();
             entry(s, "Ma\xdf", 1);
             s.rec("PINT    ").i(2).end();
             s.leaf("ENDPARAM");
         });
     },
     "shape faceset \"S\" points=3 faces=1\n"
     "groups=0 shapes=1 instances=0 layers=1 materials=0\n",
     "\"S\" params:\n"
     "  Int \"Ma\xc3\x9f\" p=1 2\n"
     "\"S\" extra:\n"
     "  Int \"Gr\xc3\xb6\xc3\x9f" "e\" p=1 1\n"},
    {"UnknownTypeNameBuildsNothing",
     [](W& w) {
         shapeRecord(w, u"X", [](W& s) {
             // No shape is made for this name, and the parameters that follow have no node to go
             // to. The parse is still expected to succeed, with an empty scene.
             s.rec("TYPENAME").name("NoSuchShape").end();
             begin(s, 1, false);
             entry(s, "a", 1);
             s.rec("PINT    ").i(1).end();
             s.leaf("ENDPARAM");
         });
     },
     "groups=0 shapes=0 instances=0 layers=1 materials=0\n", ""},
};

INSTANTIATE_TEST_SUITE_P(NoxFromNoxParams, NativeParams, testing::ValuesIn(kNativeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every damaged variant of the files above reads into a scene that passes the
// shared check, and the parameter trees it leaves can be walked (the sanitizer
// build checks the memory).
TEST(NoxFromNoxParams, DamagedFilesReadSafely)
{
    // The parse result is ignored, since damaged bytes may be refused. What counts is that the
    // parameter trees can be walked and the scene passes the check after the builder is gone.
    const auto read = [](const noxtest::DamagedVariant& v) {
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        {
            NoxFromNoxTranslator builder(scene);
            noxtest::parseNative(std::string(v.bytes), builder);
        }
        noxtest::describeSceneParams(scene);
        // A fatal failure returns only from this lambda, so the loop below has to ask for it
        // separately.
        ASSERT_SCENE_OK(scene) << v.what;
    };
    noxtest::DamagedVariantOptions options;
    options.maxPositions = 300;
    // Five cases in two encodings give ten byte strings to damage.
    for (const NativeCase& c : kNativeCases) {
        for (bool clear : {false, true}) {
            noxtest::forEachDamagedVariant(buildCase(c, clear), read, options);
            // Leaves the test after the byte string that failed, so later ones do not repeat the
            // report.
            if (HasFatalFailure())
                return;
        }
    }
    NoxSDK::resetGlobals();
}

} // namespace
