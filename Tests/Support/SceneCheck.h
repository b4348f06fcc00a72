// The one check of a built scene that every import test runs on its result,
// damaged input included: what a reader or builder let through must still be
// a scene the host can use.
#pragma once

#include <string>

class NoxSceneGraph;

namespace noxtest {

// Empty when the scene holds: every node reachable from the root without a
// cycle and with its parent links in step, names of well-formed UTF-16 without
// NUL, layer numbers inside the layer table, materials registered with the
// material server, and every geometry's own structure valid (offsets
// non-decreasing, every index inside the array it indexes, parallel arrays as
// long as what they follow). Otherwise the first fault found,
// with the path of the node that has it.
std::string checkScene(const NoxSceneGraph& scene);

} // namespace noxtest

// In a test: EXPECT_SCENE_OK(scene) << "which input";
#define EXPECT_SCENE_OK(scene) EXPECT_EQ(::noxtest::checkScene(scene), "")
#define ASSERT_SCENE_OK(scene) ASSERT_EQ(::noxtest::checkScene(scene), "")
