// The flat description of a B-rep (IwBrepData): one array per kind of
// topology record, the index lists that tie them together, and the curves
// and surfaces the records name by index. It is what the B-rep stream
// carries; IwBrep::MakeTopologyFromData checks it and builds a B-rep from
// it, IwBrepData::FromBrep gives it back.
//
// Every record has the topology part of SMLib records (three longs and the
// attribute indices). The other members, with the meaning this kit gives
// them (an index of -1 names nothing):
//
//   region     firstShell, shellCount: the shells [first, first + count);
//              infinite (1 for the region outside everything)
//   shell      kind 0 (faces): faceuseGroup (group of the first index list
//              listing its face uses), flags, closed (1 once sewing left no
//              free edge); kind 1 (wire): edgeuse; kind 2 (one vertex): vertex
//   face use   face, side (1 the face's own side, 2 the other)
//   face       domain, tolerance, surface, firstLoop, loopCount: the loops
//              [first, first + count) (the first is the outer one),
//              orientation (1 along the surface normal, 2 against it)
//   loop       kind 0 (edges): edgeuseGroup (group of the second index list
//              listing its edge uses in loop order), outer; kind 1 (one
//              vertex): vertex. Two more attribute lists
//   edge use   kind 0 (in a loop): edge, loop, twin (the other face's use of
//              the edge), sense (1 when it runs from the edge's start to its
//              end in loop direction, 2 the other way); kind 1 or 3 (at a
//              vertex of a loop): vertex, loop; kind 2 (in a wire): edge,
//              shell; every kind: orientation (1 when its parameter-space
//              curve runs in loop direction, 2 against it), uvCurve (in the
//              2D curves). A second copy of the topology values and a second
//              attribute list
//   edge       tolerance, startVertex, endVertex, curve (in the 3D curves),
//              flags, interval (of the parameter-space curves of its uses
//              when it has no 3D curve)
//   vertex     x, y, z, tolerance
#pragma once

#include "IwBSpline.h"

#include <cstdint>
#include <memory>
#include <vector>

class IwBrep;

struct IwTopologyData {
    std::int32_t topology[3] = {};
    std::vector<std::uint32_t> attributes;
};

struct IwRegionData : IwTopologyData {
    std::int32_t firstShell = -1;
    std::int32_t shellCount = 0;
    std::int32_t infinite = 0;
};

struct IwShellData : IwTopologyData {
    std::int32_t kind = 0;
    std::int32_t closed = 0;
    std::int32_t vertex = -1;
    std::int32_t edgeuse = -1;
    std::int32_t flags = 0;
    std::int32_t faceuseGroup = -1;
};

struct IwFaceuseData : IwTopologyData {
    std::int32_t face = -1;
    std::int32_t side = 1;
};

struct IwFaceData : IwTopologyData {
    IwExtent2d domain;
    double tolerance = 0;
    std::int32_t surface = -1;
    std::int32_t firstLoop = -1;
    std::int32_t loopCount = 0;
    std::int32_t orientation = 1;
};

struct IwLoopData : IwTopologyData {
    std::int32_t kind = 0;
    std::int32_t vertex = -1;
    std::int32_t edgeuseGroup = -1;
    std::int32_t outer = 0;
    std::vector<std::uint32_t> attributes2;
    std::vector<std::uint32_t> attributes3;
};

struct IwEdgeuseData : IwTopologyData {
    std::int32_t topology2[3] = {};
    std::int32_t kind = 0;
    std::int32_t edge = -1;
    std::int32_t vertex = -1;
    std::int32_t shell = -1;
    std::int32_t loop = -1;
    std::int32_t orientation = 1;
    std::int32_t uvCurve = -1;
    std::int32_t twin = -1;
    std::int32_t sense = 1;
    std::vector<std::uint32_t> attributes2;
};

struct IwEdgeData : IwTopologyData {
    double tolerance = 0;
    IwExtent1d interval;
    std::int32_t startVertex = -1;
    std::int32_t endVertex = -1;
    std::int32_t curve = -1;
    std::int32_t flags = 0;
};

struct IwVertexData : IwTopologyData {
    double point[4] = {};
};

// Groups of indices: the stream writes the group count, then each group's
// length and values.
using IwIndexList = std::vector<std::vector<std::int32_t>>;

class IwBrepData {
public:
    IwBrepData() = default;
    IwBrepData(const IwBrepData& o);
    IwBrepData& operator=(const IwBrepData& o);
    IwBrepData(IwBrepData&&) = default;
    IwBrepData& operator=(IwBrepData&&) = default;

    // The flat description of brep, curves and surfaces copied.
    static IwStatus FromBrep(const IwBrep& brep, IwBrepData& out);

    // Before stream version 31 the B-rep carries three doubles where later
    // versions carry its attribute indices.
    double legacy[3] = {};
    std::vector<std::uint32_t> attributes;
    double tolerance = 0;
    std::int32_t flags[2] = {};
    std::int32_t infiniteRegion = -1;

    std::vector<IwRegionData> regions;
    std::vector<IwShellData> shells;
    IwIndexList shellFaceuses;
    std::vector<IwFaceuseData> faceuses;
    std::vector<IwFaceData> faces;
    std::vector<IwLoopData> loops;
    IwIndexList loopEdgeuses;
    std::vector<IwEdgeuseData> edgeuses;
    std::vector<IwEdgeData> edges;
    std::vector<IwVertexData> vertices;
    std::vector<std::unique_ptr<IwCurve>> curves2d;
    std::vector<std::unique_ptr<IwCurve>> curves3d;
    std::vector<std::unique_ptr<IwSurface>> surfaces;

    // Entries of the attribute table the indices name: one more than the
    // largest index anywhere, 0 when there is none.
    std::uint32_t attributeTableSize() const;
};

// The kit's limit on attribute indices: a table this large is never made.
constexpr std::uint32_t kIwMaxAttributes = 1u << 16;
