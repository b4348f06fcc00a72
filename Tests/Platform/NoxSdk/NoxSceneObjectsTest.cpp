#include "NoxDynamicShape.h"
#include "NoxMaterial.h"
#include "NoxPath.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

namespace {

TEST(SceneObjects, DepthFirstParentsFirstEachNodeOnce)
{
    NoxSceneGraph scene;
    AutoRefUnref<NoxGroup> g(new NoxGroup);
    AutoRefUnref<NoxShape> a(new NoxShape), b(new NoxShape);
    scene.getRoot()->addChild(g.get());
    g->addChild(a.get());
    g->addChild(a.get()); // a second instance
    scene.getRoot()->addChild(b.get());
    scene.getRoot()->addChild(a.get());
    const auto objects = NoxSDK::getObjectsInScene(scene);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->getNode(), g.get());
    EXPECT_EQ(objects[1]->getNode(), a.get());
    EXPECT_EQ(objects[1]->getLength(), 2);
    EXPECT_EQ(objects[2]->getNode(), b.get());
    EXPECT_TRUE(objects[2]->isValid());
}

TEST(SceneObjects, PathsKnowTheirHistoryShapeAndMaterial)
{
    NoxSceneGraph scene;
    AutoRefUnref<NoxDynamicShape> history(new NoxDynamicShape);
    AutoRefUnref<NoxShape> input(new NoxShape);
    AutoRefUnref<NoxMaterial> m(new NoxMaterial);
    scene.getRoot()->addChild(history.get())->setMaterial(m.get());
    history->_addChild(input.get());
    NoxNodePath p;
    p.init(scene.getRoot());
    ASSERT_TRUE(p.push(0));
    EXPECT_FALSE(p.isUnderDynamicShape());
    EXPECT_EQ(p.getMaterial(), m.get());
    ASSERT_TRUE(p.push(0));
    EXPECT_TRUE(p.isUnderDynamicShape());
    EXPECT_EQ(p.getMaterial(), nullptr);
    const NoxNodePath parent = p.getParentObject();
    EXPECT_EQ(parent.getNode(), history.get());
    EXPECT_EQ(parent.getMaterial(), m.get());
    EXPECT_EQ(NoxNodePath().getMaterial(), nullptr);
}

} // namespace
