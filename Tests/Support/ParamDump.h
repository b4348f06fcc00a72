// Text descriptions of parameter trees, for tests that compare what a
// builder filed. One parameter a line, two spaces per list level:
//
//   <kind> "<name>" p=<property bits>[ volatile] <value>
//
// kind is the run-time type name without "Nox" and "Param" (Float, Angle,
// SweepScale, Multi ...). Values: true/false; integers; floats as %g;
// "text"; points (x y z); vectors with mode= and their three further
// vectors; angles with center= normal= start= end=; distances and sweep
// scales with support= start= end= lock=; float arrays [a b]; enumerations
// value ["choice" ...]; lists n=<count>, their entries below them.
#pragma once

#include <string>

class NoxParamContainer;
class NoxSceneGraph;

namespace noxtest {

std::string describeParams(const NoxParamContainer& params, int depth = 0);

// For each node below the root that has parameters, in depth-first order
// (a node met again is not described again):
//   "<node name>" params:        then its parameters at depth 1
//   "<node name>" extra:         then its extra data at depth 1
// Empty when no node has any.
std::string describeSceneParams(const NoxSceneGraph& scene);

} // namespace noxtest
