// Run-time types of the kernel: kind tests through castIn, lookup and
// creation by registered name.
#include "KType.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TestShape : public KClass {
    K_DECLARE_TYPE(TestShape, KClass)
public:
    int shapeData = 1;
};

class TestSphere : public TestShape {
    K_DECLARE_TYPE(TestSphere, TestShape)
public:
    static KClass* create() { return new TestSphere; }
    float radius = 2.0f;
};

class TestLight : public KClass {
    K_DECLARE_TYPE(TestLight, KClass)
};

// A base of its own before the KClass part, so that casting moves the pointer.
struct Padding {
    virtual ~Padding() = default;
    double pad[3] = {};
};
class TestOffset : public Padding, public TestShape {
    K_DECLARE_TYPE(TestOffset, TestShape)
};

} // namespace

K_DEFINE_TYPE(TestShape, KClass, "TestShape", nullptr)
K_DEFINE_TYPE(TestSphere, TestShape, "TestSphere", &TestSphere::create)
K_DEFINE_TYPE(TestLight, KClass, "TestLight", nullptr)
K_DEFINE_TYPE(TestOffset, TestShape, "TestOffset", nullptr)

namespace {

TEST(KType, CastInFollowsTheDeclaredKinds)
{
    TestSphere sphere;
    TestLight light;
    TestShape shape;
    KClass* s = &sphere;
    KClass* l = &light;
    KClass* p = &shape;

    EXPECT_EQ(s->castIn(TestSphere::getClassTypeID()), &sphere);
    EXPECT_EQ(s->castIn(TestShape::getClassTypeID()), static_cast<TestShape*>(&sphere));
    EXPECT_EQ(s->castIn(KClass::getClassTypeID()), static_cast<KClass*>(&sphere));
    EXPECT_EQ(l->castIn(TestShape::getClassTypeID()), nullptr);
    EXPECT_EQ(p->castIn(TestSphere::getClassTypeID()), nullptr) << "a base is not its derived kind";
    EXPECT_EQ(s->castIn(nullptr), nullptr);

    EXPECT_EQ(kCast<TestSphere>(s), &sphere);
    EXPECT_EQ(kCast<TestShape>(l), nullptr);
    EXPECT_EQ(kCast<TestShape>(static_cast<KClass*>(nullptr)), nullptr);
    const KClass* cs = &sphere;
    EXPECT_EQ(cs->castIn(TestShape::getClassTypeID()), static_cast<const TestShape*>(&sphere));
}

TEST(KType, CastInAdjustsThePointer)
{
    TestOffset o;
    KClass* k = &o;
    TestOffset* back = kCast<TestOffset>(k);
    EXPECT_EQ(back, &o);
    EXPECT_EQ(kCast<TestShape>(k), static_cast<TestShape*>(&o));
    EXPECT_EQ(back->shapeData, 1);
}

TEST(KType, TypesAndParents)
{
    TestSphere sphere;
    EXPECT_EQ(sphere.getType(), TestSphere::getClassTypeID());
    EXPECT_EQ(TestSphere::getClassTypeID()->getParent(), TestShape::getClassTypeID());
    EXPECT_STREQ(TestSphere::getClassTypeID()->getName(), "TestSphere");
    EXPECT_TRUE(sphere.isOfType(TestShape::getClassTypeID()));
    EXPECT_TRUE(sphere.isOfType(KClass::getClassTypeID()));
    EXPECT_FALSE(sphere.isOfType(TestLight::getClassTypeID()));
}

TEST(KType, LookupByName)
{
    EXPECT_EQ(KType::getFromName("TestSphere"), TestSphere::getClassTypeID());
    EXPECT_EQ(KType::getFromName(KString(u"TestLight")), TestLight::getClassTypeID());
    EXPECT_EQ(KType::getFromName("testsphere"), nullptr) << "exact, case-sensitive";
    EXPECT_EQ(KType::getFromName("NoSuchType"), nullptr);
    EXPECT_EQ(KType::getFromName(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(KType::getFromName(KString()), nullptr);
}

TEST(KType, CreateInstanceByName)
{
    const KType* t = KType::getFromName("TestSphere");
    ASSERT_NE(t, nullptr);
    std::unique_ptr<KClass> made(t->createInstance());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getType(), TestSphere::getClassTypeID());
    TestSphere* sphere = kCast<TestSphere>(made.get());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->radius, 2.0f);
    EXPECT_EQ(KType::getFromName("TestShape")->createInstance(), nullptr) << "no factory";
}

} // namespace
