// SMLib B-reps: faces over B-spline surfaces, bounded by loops of 2D trim
// curves in the surface's parameter space, and the walk from a face to its
// face use, loop uses, edge uses and their trim curves.
//
// The stand-in keeps its own copies of every surface and curve it is given;
// the callers keep theirs. SewFaces merges no topology: each face keeps its
// own edges, and the call only checks the tolerance.
#pragma once

#include "IwBSpline.h"

#include <memory>
#include <vector>

class IwBrep;

class IwRegion {};

class IwEdge {
public:
    explicit IwEdge(double tolerance) : m_tolerance(tolerance) {}
    double GetTolerance() const { return m_tolerance; }

private:
    double m_tolerance;
};

class IwEdgeuse {
public:
    IwEdgeuse(std::unique_ptr<IwBSplineCurve> uv, IwOrTy orientation, double tolerance)
        : m_uv(std::move(uv)), m_orientation(orientation), m_edge(tolerance)
    {
    }
    // Null for an edge use without a parameter-space curve.
    IwBSplineCurve* GetUVTrimCurve() const { return m_uv.get(); }
    IwOrTy GetOrientation() const { return m_orientation; }
    const IwEdge* GetEdge() const { return &m_edge; }

private:
    std::unique_ptr<IwBSplineCurve> m_uv;
    IwOrTy m_orientation;
    IwEdge m_edge;
};

class IwLoopuse {
public:
    void GetEdgeuses(IwTA<IwEdgeuse*>& out) const;

private:
    friend class IwBrep;
    std::vector<std::unique_ptr<IwEdgeuse>> m_edgeuses;
};

class IwFaceuse {
public:
    void GetLoopuses(IwTA<IwLoopuse*>& out) const;

private:
    friend class IwBrep;
    std::vector<std::unique_ptr<IwLoopuse>> m_loopuses;
};

class IwFace {
public:
    IwBSplineSurface* GetSurface() const { return m_surface.get(); }
    const IwExtent2d& GetUVDomain() const { return m_domain; }
    IwOrTy GetOrientation() const { return m_orientation; }
    // A face has two uses; the first is the one its loops are walked from.
    void GetFaceuses(IwTA<IwFaceuse*>& out) const;

private:
    friend class IwBrep;
    std::unique_ptr<IwBSplineSurface> m_surface;
    IwExtent2d m_domain;
    IwOrTy m_orientation = IW_OT_SAME;
    std::unique_ptr<IwFaceuse> m_uses[2];
};

class IwBrep {
public:
    static constexpr double kDefaultTolerance = 1.0e-5;

    explicit IwBrep(IwContext& ctx, double tolerance = kDefaultTolerance) : m_context(&ctx), m_tolerance(tolerance) {}
    IwBrep(const IwBrep&) = delete;
    IwBrep& operator=(const IwBrep&) = delete;

    IwContext& GetContext() const { return *m_context; }
    double GetTolerance() const { return m_tolerance; }
    IwRegion* GetInfiniteRegion() { return &m_infinite; }
    void GetFaces(IwTA<IwFace*>& out) const;
    unsigned long GetNumFaces() const { return static_cast<unsigned long>(m_faces.size()); }

    // A face over the whole domain, without loops.
    IwStatus CreateFaceFromSurface(const IwBSplineSurface* surface, const IwExtent2d& domain, IwFace*& out);
    // A face bounded by loops: loop i takes the next loopCurveCounts[i] trim
    // curves with their orientations. The 3D curves and the point list are
    // not used. IW_ERR_ARGUMENTS, nothing added, when the counts disagree,
    // a loop is empty or a curve or the surface is missing.
    IwStatus MakeFaceWithCurves(IwRegion* region, const IwTA<unsigned long>& loopCurveCounts,
                                const IwTA<IwBSplineCurve*>* curves3d, const IwTA<IwBSplineCurve*>& uvCurves,
                                const IwTA<IwOrTy>& orientations, const IwTA<IwPoint3d>& points,
                                const IwBSplineSurface* surface, const IwExtent2d& domain, IwOrTy faceOrientation,
                                IwFace*& out);
    // Keeps the faces as they are (see above); IW_ERR_ARGUMENTS for a
    // negative or non-finite tolerance.
    IwStatus SewFaces(double tolerance);

private:
    IwFace* addFace(const IwBSplineSurface& surface, const IwExtent2d& domain, IwOrTy orientation);

    IwContext* m_context;
    double m_tolerance;
    IwRegion m_infinite;
    std::vector<std::unique_ptr<IwFace>> m_faces;
};
