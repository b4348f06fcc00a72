// One trimmed surface of the B-rep the scene builder is reading: its
// surface, its trim loops (curve counts) and their 2D trim curves with
// orientations. The record owns its surface and curves; a copy copies them.
#pragma once

#include "IwBSpline.h"

class NoxTrimSurfData {
public:
    explicit NoxTrimSurfData(int surfaceIndex) : m_surfaceIndex(surfaceIndex) {}
    NoxTrimSurfData(const NoxTrimSurfData& o);
    NoxTrimSurfData& operator=(const NoxTrimSurfData& o);
    NoxTrimSurfData(NoxTrimSurfData&& o) noexcept;
    virtual ~NoxTrimSurfData();

    // Takes ownership; replaces (and frees) any earlier surface.
    void setSurface(IwBSplineSurface* s);
    // Takes ownership of the curve.
    void addCurve(IwBSplineCurve* c, IwOrTy orientation);

    int m_surfaceIndex;
    IwBSplineSurface* m_surface = nullptr;
    IwTA<unsigned long> m_loopCurveCounts;
    IwTA<IwBSplineCurve*> m_curves;
    IwTA<IwOrTy> m_orientations;

private:
    void release();
};
