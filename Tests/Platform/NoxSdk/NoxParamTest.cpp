// Parameter classes of the stand-in host: creation by registered name with
// their defaults, the kinds that refine others, and the containers.
#include "NoxNode.h"
#include "NoxParam.h"
#include "ParamDump.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Created {
    const char* typeName;
    const char* line; // describeParams of a container holding the new object
};

class ParamTypes : public testing::TestWithParam<Created> {};

TEST_P(ParamTypes, CreatedByNameWithTheirDefaults)
{
    const KType* type = KType::getFromName(KString::from8Bit(GetParam().typeName));
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->getName(), GetParam().typeName);
    NoxParam* p = kCast<NoxParam>(type->createInstance());
    ASSERT_NE(p, nullptr);
    NoxParamContainer c;
    ASSERT_TRUE(c.addParam(p));
    EXPECT_EQ(noxtest::describeParams(c), GetParam().line);
}

const Created kCreated[] = {
    {"NoxBoolParam", "Bool \"Bool\" p=0 false\n"},
    {"NoxIntParam", "Int \"IntParam\" p=0 0\n"},
    {"NoxFloatParam", "Float \"FloatParam\" p=0 0\n"},
    {"NoxStringParam", "String \"StringParam\" p=0 \"\"\n"},
    {"NoxPointParam", "Point \"\" p=0 (0 0 0)\n"},
    {"NoxVectorParam", "Vector \"VectorParam\" p=0 (0 0 0) mode=1 (0 0 0) (0 0 0) (0 0 0)\n"},
    {"NoxTangentParam", "Tangent \"Tangent\" p=0 (0 0 0) mode=1 (0 0 0) (0 0 0) (0 0 0)\n"},
    {"NoxAngleParam", "Angle \"Angle\" p=0 0 center=(0 0 0) normal=(0 0 0) start=(0 0 0) end=(0 0 0)\n"},
    {"NoxDistanceParam", "Distance \"DistanceParam\" p=0 0 support=(0 0 0) start=(0 0 0) end=(0 0 0) lock=0\n"},
    {"NoxSweepScaleParam", "SweepScale \"\" p=0 1 support=(0 0 0) start=(0 0 0) end=(0 0 0) lock=0\n"},
    {"NoxFloatArrayParam", "FloatArray \"FloatArrayParam\" p=0 []\n"},
    {"NoxEnumParam", "Enum \"Enum\" p=0 0 []\n"},
    {"NoxMultiParam", "Multi \"MultiParam\" p=0 n=0\n"},
};

INSTANTIATE_TEST_SUITE_P(NoxParam, ParamTypes, testing::ValuesIn(kCreated),
                         [](const auto& info) { return std::string(info.param.typeName); });

TEST(NoxParam, RefinedKindsAnswerTheirBaseKinds)
{
    NoxSweepScaleParam sweep;
    NoxTangentParam tangent;
    NoxEnumParam e;
    NoxAngleParam angle;
    NoxVectorParam vector;
    EXPECT_NE(kCast<NoxDistanceParam>(&sweep), nullptr);
    EXPECT_NE(kCast<NoxFloatParam>(&sweep), nullptr);
    EXPECT_NE(kCast<NoxVectorParam>(&tangent), nullptr);
    EXPECT_NE(kCast<NoxPointParam>(&tangent), nullptr);
    EXPECT_NE(kCast<NoxIntParam>(&e), nullptr);
    EXPECT_NE(kCast<NoxFloatParam>(&angle), nullptr);
    EXPECT_EQ(kCast<NoxDistanceParam>(&angle), nullptr);
    EXPECT_EQ(kCast<NoxTangentParam>(&vector), nullptr);
    // A parameter is no node: creation by a parameter's name gives no node.
    EXPECT_EQ(kCast<NoxNode>(static_cast<KClass*>(&angle)), nullptr);
}

TEST(NoxParam, FieldsOutsideTheirRangeAreIgnored)
{
    NoxVectorParam v;
    v.setFurtherVector(3, {1, 2, 3});
    v.setFurtherVector(-1, {1, 2, 3});
    EXPECT_EQ(v.getFurtherVector(3), Vector3f());
    EXPECT_EQ(v.getFurtherVector(2), Vector3f());
    NoxEnumParam e;
    e.addEnumString("a");
    EXPECT_EQ(e.getEnumString(0), "a");
    EXPECT_EQ(e.getEnumString(1), "");
    EXPECT_EQ(e.getEnumString(-1), "");
}

TEST(NoxParamContainer, HoldsOneReferenceEach)
{
    AutoRefUnref<NoxFloatParam> p(new NoxFloatParam(2.0f, u"W"));
    {
        NoxParamContainer c;
        EXPECT_FALSE(c.addParam(nullptr));
        EXPECT_TRUE(c.addParam(p.get()));
        EXPECT_EQ(p->getRefCount(), 2);
        EXPECT_EQ(c.getNumParams(), 1);
        EXPECT_EQ(c.getParam(0), p.get());
        EXPECT_EQ(c.getParam(1), nullptr);
        EXPECT_EQ(c.getParam(-1), nullptr);
        c.removeAllParams();
        EXPECT_EQ(p->getRefCount(), 1);
        c.addParam(p.get());
    }
    EXPECT_EQ(p->getRefCount(), 1);
}

TEST(NoxParamContainer, NodesHaveTwoSeparateContainers)
{
    AutoRefUnref<NoxNode> n(new NoxNode);
    n->getParamContainer().addParam(new NoxIntParam(1));
    n->getExtraDataContainer().addParam(new NoxIntParam(2));
    n->getExtraDataContainer().addParam(new NoxIntParam(3));
    EXPECT_EQ(n->getParamContainer().getNumParams(), 1);
    EXPECT_EQ(n->getExtraDataContainer().getNumParams(), 2);
    // Lists nest their own containers.
    AutoRefUnref<NoxMultiParam> m(new NoxMultiParam);
    m->getContainer().addParam(new NoxBoolParam(true));
    EXPECT_EQ(m->getNumSubParams(), 1);
    EXPECT_NE(kCast<NoxBoolParam>(m->getSubParam(0)), nullptr);
    EXPECT_EQ(m->getSubParam(1), nullptr);
}

} // namespace
