// Reference counting of host objects and the holder that keeps one reference.
#include "MultiRefObject.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

int g_destroyed = 0;

struct Node : MultiRefObject {
    ~Node() override { ++g_destroyed; }
};

class MultiRefObjectTest : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = 0; }
};

TEST_F(MultiRefObjectTest, LastUnrefDeletes)
{
    Node* n = new Node;
    EXPECT_EQ(n->getRefCount(), 0);
    n->ref();
    n->ref();
    n->unref();
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(n->getRefCount(), 1);
    n->unref();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(MultiRefObjectTest, UnrefNoDeleteHandsBack)
{
    Node* n = new Node;
    n->ref();
    n->unrefNoDelete();
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(n->getRefCount(), 0);
    delete n;
}

TEST_F(MultiRefObjectTest, ACopyStartsWithoutReferences)
{
    Node a;
    a.ref();
    Node b(a);
    EXPECT_EQ(b.getRefCount(), 0);
    b.ref();
    b = a;
    EXPECT_EQ(b.getRefCount(), 1) << "assignment keeps the target's count";
    a.unrefNoDelete();
    b.unrefNoDelete();
}

TEST_F(MultiRefObjectTest, AutoRefUnrefCounts)
{
    Node* n = new Node;
    {
        AutoRefUnref<Node> a(n);
        EXPECT_EQ(n->getRefCount(), 1);
        {
            AutoRefUnref<Node> b(a);
            EXPECT_EQ(n->getRefCount(), 2);
            AutoRefUnref<Node> c(std::move(b));
            EXPECT_EQ(n->getRefCount(), 2) << "a move takes the reference over";
            EXPECT_FALSE(b);
            AutoRefUnref<Node> d;
            d = c;
            EXPECT_EQ(n->getRefCount(), 3);
            d = d;
            EXPECT_EQ(n->getRefCount(), 3);
            std::vector<AutoRefUnref<Node>> many(4, a);
            EXPECT_EQ(n->getRefCount(), 7);
        }
        EXPECT_EQ(n->getRefCount(), 1);
        EXPECT_EQ(a.get(), n);
        EXPECT_EQ(&*a, n);
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(MultiRefObjectTest, ResetAndNull)
{
    Node* first = new Node;
    Node* second = new Node;
    AutoRefUnref<Node> a(first);
    a.reset(second);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(second->getRefCount(), 1);
    a.reset();
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_FALSE(a);
    AutoRefUnref<Node> none(nullptr);
    EXPECT_EQ(none.get(), nullptr);
}

// The creator's own reference keeps the object alive past the holder.
TEST_F(MultiRefObjectTest, HolderLeavesOtherReferences)
{
    Node* n = new Node;
    n->ref();
    { AutoRefUnref<Node> a(n); }
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(n->getRefCount(), 1);
    n->unref();
    EXPECT_EQ(g_destroyed, 1);
}

} // namespace
