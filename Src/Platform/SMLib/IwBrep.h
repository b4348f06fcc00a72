// SMLib B-reps: regions, shells, faces with their two face uses, loops of
// edge uses, edges and vertices, over the curves and surfaces the B-rep
// owns. Each topology object is its flat record (IwBrepData.h) with the walk
// to the objects that record names.
//
// A B-rep is built face by face (MakeFaceWithCurves, CreateFaceFromSurface),
// then sewn: SewFaces merges vertices within the tolerance and gives two
// faces one edge where their edges run within it. MakeTopologyFromData
// builds one from checked flat data, whose indices then hold.
#pragma once

#include "IwBSpline.h"
#include "IwBrepData.h"

#include <memory>
#include <vector>

class IwBrep;
class IwEdge;
class IwEdgeuse;
class IwFace;
class IwLoopuse;

class IwRegion : public IwRegionData {};

class IwShell : public IwShellData {};

class IwVertex : public IwVertexData {
public:
    IwPoint3d GetPoint() const { return {point[0], point[1], point[2]}; }
};

class IwEdge : public IwEdgeData {
public:
    double GetTolerance() const { return tolerance; }
    // Null where the edge names none.
    IwVertex* GetStartVertex() const;
    IwVertex* GetEndVertex() const;
    IwCurve* GetCurve() const;
    void GetEdgeuses(IwTA<IwEdgeuse*>& out) const;

private:
    friend class IwBrep;
    IwBrep* m_brep = nullptr;
    std::uint32_t m_index = 0;
};

class IwEdgeuse : public IwEdgeuseData {
public:
    // Null for an edge use without a parameter-space curve.
    IwCurve* GetUVTrimCurve() const;
    // The parameter-space curve when it is a B-spline curve, else null.
    IwBSplineCurve* GetUVTrimBSplineCurve() const;
    // IW_OT_OPPOSITE when the parameter-space curve runs against the loop.
    IwOrTy GetOrientation() const { return orientation == IW_OT_OPPOSITE ? IW_OT_OPPOSITE : IW_OT_SAME; }
    // Null for an edge use at a vertex.
    IwEdge* GetEdge() const;
    IwEdgeuse* GetTwin() const;
    IwLoopuse* GetLoopuse() const;
    // True when, in loop direction, it runs from its edge's start vertex to
    // its end vertex.
    bool RunsAlongEdge() const { return sense != 2; }

private:
    friend class IwBrep;
    IwBrep* m_brep = nullptr;
};

class IwLoopuse : public IwLoopData {
public:
    // In loop order; empty for a loop at a vertex.
    void GetEdgeuses(IwTA<IwEdgeuse*>& out) const;

private:
    friend class IwBrep;
    IwBrep* m_brep = nullptr;
};

class IwFaceuse : public IwFaceuseData {
public:
    // The loops of its face, the outer one first.
    void GetLoopuses(IwTA<IwLoopuse*>& out) const;
    IwFace* GetFace() const;

private:
    friend class IwBrep;
    IwBrep* m_brep = nullptr;
};

class IwFace : public IwFaceData {
public:
    // Null for a face without a surface.
    IwSurface* GetSurface() const;
    // The surface when it is a B-spline surface, else null.
    IwBSplineSurface* GetBSplineSurface() const;
    const IwExtent2d& GetUVDomain() const { return domain; }
    IwOrTy GetOrientation() const { return orientation == IW_OT_OPPOSITE ? IW_OT_OPPOSITE : IW_OT_SAME; }
    // Its own side first; a face made here has both.
    void GetFaceuses(IwTA<IwFaceuse*>& out) const;
    void GetLoopuses(IwTA<IwLoopuse*>& out) const;

private:
    friend class IwBrep;
    IwBrep* m_brep = nullptr;
    std::uint32_t m_index = 0;
};

class IwBrep {
public:
    static constexpr double kDefaultTolerance = 1.0e-5;

    explicit IwBrep(IwContext& ctx, double tolerance = kDefaultTolerance);
    IwBrep(const IwBrep&) = delete;
    IwBrep& operator=(const IwBrep&) = delete;
    ~IwBrep();

    IwContext& GetContext() const { return *m_context; }
    double GetTolerance() const { return m_tolerance; }
    // The region outside everything (made on first use).
    IwRegion* GetInfiniteRegion();
    void GetFaces(IwTA<IwFace*>& out) const;
    unsigned long GetNumFaces() const { return static_cast<unsigned long>(m_faces.size()); }
    unsigned long GetNumEdges() const { return static_cast<unsigned long>(m_edges.size()); }
    unsigned long GetNumVertices() const { return static_cast<unsigned long>(m_vertices.size()); }
    const IwEdge& GetEdge(unsigned long i) const { return *m_edges[i]; }
    const IwVertex& GetVertex(unsigned long i) const { return *m_vertices[i]; }
    // Edges used by one face only.
    unsigned long GetNumFreeEdges() const;
    std::uint32_t GetAttributeTableSize() const { return m_attributeTableSize; }

    // A face over the whole domain, without loops.
    IwStatus CreateFaceFromSurface(const IwSurface* surface, const IwExtent2d& domain, IwFace*& out);
    // A face bounded by loops: loop i takes the next loopCurveCounts[i] trim
    // curves with their orientations; every curve becomes one edge use of a
    // new edge between two new vertices. The surface and curves are copied;
    // the 3D curves and the point list are not used. IW_ERR_ARGUMENTS,
    // nothing added, when the counts disagree, a loop is empty or a curve or
    // the surface is missing.
    IwStatus MakeFaceWithCurves(IwRegion* region, const IwTA<unsigned long>& loopCurveCounts,
                                const IwTA<IwBSplineCurve*>* curves3d, const IwTA<IwBSplineCurve*>& uvCurves,
                                const IwTA<IwOrTy>& orientations, const IwTA<IwPoint3d>& points,
                                const IwSurface* surface, const IwExtent2d& domain, IwOrTy faceOrientation,
                                IwFace*& out);
    // Merges vertices closer than tolerance, then gives two edges used by
    // one face each a single edge where they join the same vertices and run
    // within tolerance of each other. A face shell without free edges is
    // marked closed. IW_ERR_ARGUMENTS for a negative or non-finite
    // tolerance.
    IwStatus SewFaces(double tolerance);

    // Replaces the B-rep's content with data's when every index of data
    // names what it should (IW_ERR_TOPOLOGY otherwise, the B-rep as it
    // was). The curves and surfaces move out of data.
    IwStatus MakeTopologyFromData(IwBrepData& data);
    // A copy of the whole B-rep into out.
    IwStatus CopyTo(IwBrep& out) const;

private:
    friend class IwBrepData;
    friend class IwEdge;
    friend class IwEdgeuse;
    friend class IwLoopuse;
    friend class IwFaceuse;
    friend class IwFace;

    void relink();
    std::int32_t addVertex(const IwPoint3d& p);
    IwStatus faceShell(std::int32_t& group);
    IwFace* addFace(const IwSurface& surface, const IwExtent2d& domain, IwOrTy orientation);
    void mergeVertices(double tolerance);
    void pairEdges(double tolerance);

    IwContext* m_context;
    double m_tolerance;
    double m_legacy[3] = {};
    std::vector<std::uint32_t> m_attributes;
    std::int32_t m_flags[2] = {};
    std::int32_t m_infiniteRegion = -1;
    std::uint32_t m_attributeTableSize = 0;

    std::vector<std::unique_ptr<IwRegion>> m_regions;
    std::vector<std::unique_ptr<IwShell>> m_shells;
    IwIndexList m_shellFaceuses;
    std::vector<std::unique_ptr<IwFaceuse>> m_faceuses;
    std::vector<std::unique_ptr<IwFace>> m_faces;
    std::vector<std::unique_ptr<IwLoopuse>> m_loops;
    IwIndexList m_loopEdgeuses;
    std::vector<std::unique_ptr<IwEdgeuse>> m_edgeuses;
    std::vector<std::unique_ptr<IwEdge>> m_edges;
    std::vector<std::unique_ptr<IwVertex>> m_vertices;
    std::vector<std::unique_ptr<IwCurve>> m_curves2d;
    std::vector<std::unique_ptr<IwCurve>> m_curves3d;
    std::vector<std::unique_ptr<IwSurface>> m_surfaces;
    // Face uses of each face, its own side first (derived by relink).
    std::vector<std::vector<std::uint32_t>> m_faceFaceuses;
    std::vector<std::vector<std::uint32_t>> m_edgeEdgeuses;
};
