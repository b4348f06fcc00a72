// Catmull-Clark subdivision of a face set, level by level (OpenSubdiv's
// uniform refinement, Debian libosd-dev), with per-level displacements and
// face-varying UVs.
//
// Point order of a refined level: the points made from faces, then from
// edges, then from points, each group in the order of the level above (the
// order of OpenSubdiv with child vertices from faces first). The native
// format's subdivision displacements index the points of their level in
// this order. Boundaries keep their corners; UVs are interpolated linearly.
#pragma once

#include "NoxFaceSetData.h"
#include "PyxArray.h"
#include "Vector3f.h"

#include <memory>

class NoxCatmullClarkRefiner {
public:
    // Refinement levels at most (OpenSubdiv's limit).
    static constexpr int kMaxLevel = 15;

    NoxCatmullClarkRefiner();
    ~NoxCatmullClarkRefiner();
    NoxCatmullClarkRefiner(const NoxCatmullClarkRefiner&) = delete;
    NoxCatmullClarkRefiner& operator=(const NoxCatmullClarkRefiner&) = delete;

    // Refines control to maxLevel (clamped to [0, kMaxLevel]). False for a
    // face set that is not valid, that has a face of more than one loop or
    // of fewer than three corners, or whose refinement would exceed
    // maxPoints points at the last level.
    bool init(const NoxFaceSetData& control, int maxLevel, long long maxPoints);
    int getMaxLevel() const;
    // Points of a level; 0 outside [0, getMaxLevel()].
    int getNumPoints(int level) const;

    // The face set of level (one quad loop per face above level 0). The
    // displacements of levels 0 to upTo (when a level's array has one vector
    // per point of that level; others are left out) are added to that
    // level's points before the next level is made from them. False for a
    // level outside [0, getMaxLevel()].
    bool getLevel(int level, const PyxArray<PyxArray<Vector3f>>& displacements, int upTo, NoxFaceSetData& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
