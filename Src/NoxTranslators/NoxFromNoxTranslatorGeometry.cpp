// Scene builder geometry: face sets, sculpt maps, polylines, quad meshes and
// wires, NURBS and composite curves, face domains and subdivision
// displacements. Every shape is placed with addNode (not pushed as a parent,
// registered for instances).
#include "NoxFromNoxTranslator.h"

#include "NoxDynamicShape.h"
#include "NoxHistoryShapes.h"
#include "NoxMaterial.h"
#include "NoxNodeBuilder.h"
#include "NoxNurbsCurveAlgo.h"
#include "NoxServices.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Whether the reader let the callee keep the array: its storage is then in
// to, and nothing is copied.
template <class T, class V>
bool taken(Ilvo7ArrayDonor* donor, const T* v, int n, PyxArray<V>& to)
{
    return donor && donor->give(v, n, to);
}

// The same for an int array, with what the reader saw of its values.
bool taken(Ilvo7ArrayDonor* donor, const int* v, int n, PyxArray<int>& to, noxgeom::IntSpan& span)
{
    return donor && donor->give(v, n, to, span);
}

// What the reader saw of a face set's topology arrays as it read them, so
// that their check needs no pass over them; not known once one of them had
// to be copied.
struct SeenTopology {
    noxgeom::TopologySpans spans;
    bool known = true;

    void copied(int n) { known = known && n <= 0; }
};

// The n indices, those outside [0, count) made 0, as the native format wants
// them; none when there is nothing to index. span receives bounds of what is
// kept. One pass without a branch, and none when the reader saw no index
// outside: it runs over every corner a file holds. The reader's array is
// taken and mended in place when it lets it go.
PyxArray<int> sanitisedIndices(Ilvo7ArrayDonor* donor, int n, const int* v, int count, noxgeom::IntSpan& span)
{
    PyxArray<int> out;
    span = {};
    if (n <= 0 || count <= 0)
        return out;
    const auto limit = static_cast<unsigned>(count);
    if (taken(donor, v, n, out, span)) {
        if (noxgeom::validIndices(span, out.size(), count))
            return out;
        for (int& i : out)
            i = static_cast<unsigned>(i) < limit ? i : 0;
    } else {
        out.reserve(static_cast<std::size_t>(n));
        out.resize(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<unsigned>(v[i]) < limit ? v[i] : 0;
    }
    span = noxgeom::IntSpan::within(count);
    return out;
}

void setW(NoxFaceSetData& d, int m, const float* w)
{
    d.getUVWData().setW(m, w);
    d.getUVWData().setWFlag(m != 0);
}

// Points, loops by face and loop starts, taken from the reader where it lets
// them go and copied where it does not; both face-set forms store them alike.
void takeOutline(Ilvo7ArrayDonor* donor, NoxFaceSetData& d, int n, const float* xyz, int c1, const int* faceLoops,
                 int c2, const int* loops, SeenTopology& seen)
{
    if (!taken(donor, xyz, n, d.getPoints()))
        d.setPoints(n, xyz);
    if (!taken(donor, faceLoops, c1, d.getFaceLoops(), seen.spans.faceLoops)) {
        d.setFaceLoops(c1, faceLoops);
        seen.copied(c1);
    }
    if (!taken(donor, loops, c2, d.getLoopStarts(), seen.spans.loopStarts)) {
        d.setLoopStarts(c2, loops);
        seen.copied(c2);
    }
}

// The face set once its arrays are all in place: what the reader saw of its
// topology decides that check, and the rest is checked as usual.
void checkSeen(const NoxFaceSetData& d, const SeenTopology& seen)
{
    if (seen.known)
        d.isTopologyValid(seen.spans);
}

NoxNurbsCurveData bezierToNurbs(const Vector3f* p)
{
    NoxNurbsCurveData c;
    NoxPolylineData cv;
    cv.getPoints() = {p[0], p[1], p[2], p[3]};
    c.setCVs(cv, false);
    c.setDegree(3);
    c.setKnots({0.0f, 1.0f}, {4, 4}, false);
    c.setWeights({1, 1, 1, 1}, false);
    return c;
}

} // namespace

namespace {

NoxFaceSetGeom& faceSetGeom(NoxShape& shape)
{
    auto* geom = kCast<NoxFaceSetGeom>(shape.getGeometry());
    if (!geom) {
        geom = new NoxFaceSetGeom;
        shape.initShape(geom);
    }
    return *geom;
}

// Gives the shape a face-set geometry holding a copy of data.
void setFaceSetData(NoxShape& shape, const NoxFaceSetData& data)
{
    NoxGeomModif modif;
    modif.setUndefinedModif();
    faceSetGeom(shape).copyData(data, modif);
}

// The same, taking the arrays over: a large face set is not copied again.
void setFaceSetData(NoxShape& shape, NoxFaceSetData&& data)
{
    faceSetGeom(shape).swapData(data);
}

} // namespace

bool NoxFromNoxTranslator::refuse(const char* record, const char* reason)
{
    NoxSdkLog::refused("NoxFromNoxTranslator: %s refused (%s)\n", record, reason);
    return false;
}

bool NoxFromNoxTranslator::faceSet(const NoxFaceSetData& data)
{
    const char* why = nullptr;
    if (!data.isValid(&why))
        return refuse("face set", why);
    AutoRefUnref<NoxShape> shape(new NoxShape);
    setFaceSetData(*shape, data);
    placeNode(shape.get(), false, true);
    return true;
}

bool NoxFromNoxTranslator::sculptSet(const NoxFaceSetData& data, int width, int height)
{
    const char* why = nullptr;
    if (!data.isValid(&why))
        return refuse("sculpt map", why);
    AutoRefUnref<NoxSculptShape> shape(new NoxSculptShape);
    setFaceSetData(*shape, data);
    shape->SetWidth(width);
    shape->SetHeight(height);
    placeNode(shape.get(), false, true);
    return true;
}

bool NoxFromNoxTranslator::faceSet(NoxFaceSetData&& data)
{
    const char* why = nullptr;
    if (!data.isValid(&why))
        return refuse("face set", why);
    AutoRefUnref<NoxShape> shape(new NoxShape);
    setFaceSetData(*shape, std::move(data));
    placeNode(shape.get(), false, true);
    return true;
}

bool NoxFromNoxTranslator::sculptSet(NoxFaceSetData&& data, int width, int height)
{
    const char* why = nullptr;
    if (!data.isValid(&why))
        return refuse("sculpt map", why);
    AutoRefUnref<NoxSculptShape> shape(new NoxSculptShape);
    setFaceSetData(*shape, std::move(data));
    shape->SetWidth(width);
    shape->SetHeight(height);
    placeNode(shape.get(), false, true);
    return true;
}

bool NoxFromNoxTranslator::faceSet(int n, const float* xyz, int c1, const int* faceLoops, int c2, const int* loops,
                                   int c3, const int* indices, int, const float*, int k, const float* uvs, int m,
                                   const float* w)
{
    if (!arrayOk(n, xyz) || !arrayOk(c1, faceLoops) || !arrayOk(c2, loops) || !arrayOk(c3, indices) ||
        !arrayOk(k, uvs) || !arrayOk(m, w))
        return refuse("face set", "a count without its array");
    Ilvo7ArrayDonor* const donor = arrayDonor();
    NoxFaceSetData d;
    SeenTopology seen;
    takeOutline(donor, d, n, xyz, c1, faceLoops, c2, loops, seen);
    if (!taken(donor, indices, c3, d.getIndices(), seen.spans.indices)) {
        d.setIndices(c3, indices);
        seen.copied(c3);
    }
    // One UV per corner, in corner order: other counts cannot be matched to
    // the corners, so the geometry is kept without them.
    if (k != 0 && k != c3) {
        NoxSdkLog::out("NoxFromNoxTranslator: face set UVs dropped (%d UVs for %d corners)\n", k, c3);
        k = 0;
    }
    if (k != 0) {
        NoxCoordsUVWData& t = d.getUVWData();
        if (!taken(donor, uvs, k, t.getUVs()))
            t.setUVs(k, uvs);
        t.getUVIndices().resize(std::size_t(k));
        for (int i = 0; i < k; ++i)
            t.getUVIndices()[std::size_t(i)] = i;
        t.setMappingType(2);
        t.setUVFlag(true);
    }
    setW(d, m, w);
    checkSeen(d, seen);
    return faceSet(std::move(d));
}

bool NoxFromNoxTranslator::faceSetIndexedUVs(int n, const float* xyz, int c1, const int* faceLoops, int c2,
                                             const int* loops, int c3, const int* indices, int c4,
                                             const int* uvIndices, int k, const float* uvs, int m, const float* w)
{
    if (!arrayOk(n, xyz) || !arrayOk(c1, faceLoops) || !arrayOk(c2, loops) || !arrayOk(c3, indices) ||
        !arrayOk(c4, uvIndices) || !arrayOk(k, uvs) || !arrayOk(m, w))
        return refuse("face set", "a count without its array");
    Ilvo7ArrayDonor* const donor = arrayDonor();
    SeenTopology seen;
    noxgeom::IntSpan uvSpan;
    PyxArray<int> pointIdx = sanitisedIndices(donor, c3, indices, n, seen.spans.indices);
    PyxArray<int> uvIdx = sanitisedIndices(donor, c4, uvIndices, k, uvSpan);
    if (!uvIdx.empty() && uvIdx.size() != pointIdx.size()) {
        NoxSdkLog::out("NoxFromNoxTranslator: face set UVs dropped (%zu UV indices for %zu corners)\n",
                       uvIdx.size(), pointIdx.size());
        uvIdx.clear();
    }

    NoxFaceSetData d;
    takeOutline(donor, d, n, xyz, c1, faceLoops, c2, loops, seen);
    d.getIndices().swap(pointIdx);

    NoxCoordsUVWData& t = d.getUVWData();
    if (!uvIdx.empty()) {
        // Only the UVs some corner uses are kept, in their order.
        std::vector<unsigned char> used(std::size_t(k), 0);
        for (int i : uvIdx)
            used[std::size_t(i)] = 1;
        if (std::find(used.begin(), used.end(), 0) == used.end()) {
            // Every UV is used, the usual case: kept as they are.
            if (!taken(donor, uvs, k, t.getUVs()))
                t.setUVs(k, uvs);
            t.getUVIndices().swap(uvIdx);
        } else {
            std::vector<int> renumber(std::size_t(k), -1);
            t.getUVs().reserve(std::size_t(k));
            int next = 0;
            for (int i = 0; i < k; ++i) {
                if (!used[std::size_t(i)])
                    continue;
                renumber[std::size_t(i)] = next++;
                t.getUVs().emplace_back(uvs[2 * std::size_t(i)], uvs[2 * std::size_t(i) + 1]);
            }
            t.getUVIndices().reserve(uvIdx.size());
            for (int i : uvIdx)
                t.getUVIndices().add(renumber[std::size_t(i)]);
        }
        t.setUVFlag(true);
        t.setMappingType(2);
    } else {
        t.setUVFlag(false);
        t.setMappingType(0);
    }
    setW(d, m, w);
    checkSeen(d, seen);
    return faceSet(std::move(d));
}

bool NoxFromNoxTranslator::SculptfaceSetIndexedUVs(int n, const float* xyz, int c1, const int* faceLoops, int c2,
                                                   const int* loops, int c3, const int* indices, int c4,
                                                   const int* uvIndices, int k, const float* uvs, int m,
                                                   const float* w, int width, int height)
{
    if (!arrayOk(n, xyz) || !arrayOk(c1, faceLoops) || !arrayOk(c2, loops) || !arrayOk(c3, indices) ||
        !arrayOk(c4, uvIndices) || !arrayOk(k, uvs) || !arrayOk(m, w))
        return refuse("sculpt map", "a count without its array");
    if (width < 2 || height < 2 || (long long)n > (long long)width * height)
        return refuse("sculpt map", "a size that cannot hold its points");
    Ilvo7ArrayDonor* const donor = arrayDonor();
    noxgeom::IntSpan pointSpan, uvSpan;
    PyxArray<int> pointIdx = sanitisedIndices(donor, c3, indices, n, pointSpan);
    PyxArray<int> uvIdx = sanitisedIndices(donor, c4, uvIndices, k, uvSpan);
    if (!uvIdx.empty() && uvIdx.size() != pointIdx.size()) {
        NoxSdkLog::out("NoxFromNoxTranslator: sculpt map UVs dropped (%zu UV indices for %zu corners)\n",
                       uvIdx.size(), pointIdx.size());
        uvIdx.clear();
    }

    // Rows are mirrored: the map from input position to grid position.
    const long long o = ((long long)width * height - n) / 2;
    const long long r = o % width, s = width - r;
    std::vector<int> to(std::size_t(n), -1);
    std::vector<char> taken(std::size_t(n), 0);
    for (long long i = 0; i < n; ++i) {
        long long pos;
        if (i < s) {
            pos = s - 1 - i;
        } else {
            const long long j = i - s;
            pos = s - 1 + (j / width + 1) * width - (j % width);
            if (pos >= n)
                pos -= r;
        }
        // A size that does not describe these points maps two of them to one
        // place or past the end: not a sculpt map.
        if (pos < 0 || pos >= n || taken[std::size_t(pos)])
            return refuse("sculpt map", "a size that does not describe its points");
        taken[std::size_t(pos)] = 1;
        to[std::size_t(i)] = int(pos);
    }

    NoxFaceSetData d;
    auto& pts = d.getPoints();
    pts.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        pts[std::size_t(to[std::size_t(i)])] = Vector3f(xyz + 3 * std::size_t(i));
    for (int& idx : pointIdx)
        idx = to[std::size_t(idx)];
    d.setFaceLoops(c1, faceLoops);
    d.setLoopStarts(c2, loops);
    d.getIndices().assign(pointIdx.begin(), pointIdx.end());

    NoxCoordsUVWData& t = d.getUVWData();
    if (!uvIdx.empty()) {
        t.setUVs(k, uvs);
        t.getUVIndices().assign(uvIdx.begin(), uvIdx.end());
        t.setUVFlag(true);
        t.setMappingType(2);
        setW(d, m, w);
    } else {
        // UVs from the grid position of each corner.
        t.clear();
        t.setMappingType(2);
        auto& gridUVs = t.getUVs();
        auto& gridIdx = t.getUVIndices();
        gridUVs.reserve(pointIdx.size());
        gridIdx.reserve(pointIdx.size());
        for (std::size_t c = 0; c < pointIdx.size(); ++c) {
            const long long q = pointIdx[c] + o;
            gridIdx.add(int(c));
            gridUVs.emplace_back(float(q % width) / float(width - 1), float(q / width) / float(height - 1));
        }
        t.cleanPoints();
        t.setUVFlag(true);
    }
    return sculptSet(std::move(d), width, height);
}

bool NoxFromNoxTranslator::line3D(int n, const float* xyz, bool closed)
{
    if (!arrayOk(n, xyz))
        return refuse("polyline", "a count without its array");
    NoxPolylineSetData data;
    data.addPolyline(xyz, n, closed);
    AutoRefUnref<NoxShape> shape(NoxNodeBuilder::createPolylineSet(data, false));
    if (!shape)
        return refuse("polyline", "not a valid polyline");
    placeNode(shape.get(), false, true);
    return true;
}

bool NoxFromNoxTranslator::plSet(int n, const float* xyz, int c1, const int* offsets, int c2, const int* flags)
{
    if (!arrayOk(n, xyz) || !arrayOk(c1, offsets) || !arrayOk(c2, flags))
        return refuse("polyline set", "a count without its array");
    // One closure flag per polyline when flags are given.
    const int polylines = c1 > 0 ? c1 - 1 : 0;
    if (c2 != 0 && c2 != polylines)
        return refuse("polyline set", "closure flags that do not match the polylines");
    NoxPolylineSetData data;
    data.getPoints().reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        data.getPoints().emplace_back(xyz + 3 * std::size_t(i));
    data.getIndices().assign(offsets, offsets + c1);
    data.getClosures().resize(polylines);
    for (int i = 0; i < c2; ++i)
        data.getClosures().set(i, flags[i] != 0);
    if (!data.isValid())
        return refuse("polyline set", "offsets outside the points");
    AutoRefUnref<NoxShape> shape(new NoxShape);
    auto* geom = kCast<NoxPolylineSetGeom>(shape->getGeometry());
    if (!geom) {
        geom = new NoxPolylineSetGeom;
        shape->initShape(geom);
    }
    // Taken over, not copied: importers send many small sets and some large.
    geom->getData() = std::move(data);
    placeNode(shape.get(), false, true);
    return true;
}

bool NoxFromNoxTranslator::quadMesh(int n, const float* xyz, int a, int b, int closure, int k, const float* uvs,
                                    int m, const float* w)
{
    if (!arrayOk(n, xyz) || !arrayOk(k, uvs) || !arrayOk(m, w))
        return refuse("quad mesh", "a count without its array");
    NoxQuadMeshData q;
    q.setSizes(a, b);
    q.getClosure().setValue(closure);
    q.setPoints(n, xyz);
    q.setUVs(k, uvs);
    q.setW(m, w);
    if (!q.isValid())
        return refuse("quad mesh", "values that do not fit together");
    NoxFaceSetData d;
    d.copyData(q);
    return faceSet(std::move(d));
}

bool NoxFromNoxTranslator::quadWire(int n, const float* xyz, int s1, int s2, int s3)
{
    if (!arrayOk(n, xyz))
        return refuse("quad wire", "a count without its array");
    NoxQuadWireData data;
    data.setPoints(n, xyz);
    data.setSizes(s1, s2, s3);
    AutoRefUnref<NoxQuadWire> shape(new NoxQuadWire);
    auto* geom = kCast<NoxQuadWireGeom>(shape->getGeometry());
    if (!geom) {
        geom = new NoxQuadWireGeom;
        shape->initShape(geom);
    }
    geom->copyData(data);
    placeNode(shape.get(), false, true);
    return true;
}

bool NoxFromNoxTranslator::nurbsCurve(int range, int degree, int numForced, const float* forced, int numKnots,
                                      const float* knots, int numMults, const int* mults, float start, float end,
                                      int numPoints, const float* xyz, int numWeights, const float* weights,
                                      bool closed)
{
    if (!arrayOk(numForced, forced) || !arrayOk(numKnots, knots) || !arrayOk(numMults, mults) ||
        !arrayOk(numPoints, xyz) || !arrayOk(numWeights, weights) || (closed && numPoints < 1))
        return refuse("NURBS curve", "a count without its array");
    AutoRefUnref<NoxNurbsCurveShape> shape(new NoxNurbsCurveShape);
    NoxNurbsExt* ext = kCast<NoxNurbsExt>(shape.get());
    if (!ext)
        return refuse("NURBS curve", "values that do not fit together");

    // The stored control points of a closed curve end with the first one
    // again: drop it, and let formatPolylineAsCVs put it back.
    NoxPolylineData poly(closed ? numPoints - 1 : numPoints, xyz, closed);
    NoxPolylineSetData cvSet;
    cvSet.addPolyline(poly);
    PyxArray<float> w(weights, weights + numWeights), kn(knots, knots + numKnots);
    PyxArray<int> mu(mults, mults + numMults);
    if (closed)
        poly.formatPolylineAsCVs();
    NoxNurbsCurveData data;
    data.setCVs(poly, false);
    data.setKnots(kn, mu, false);
    data.setDegree(degree);
    data.setWeights(w, false);
    data.setStartEnd(start, end);
    if (!data.isValid())
        return refuse("NURBS curve", "values that do not fit together");

    shape->startEdition();
    shape->setControlPolyline(NoxNodeBuilder::createPolylineSet(cvSet, false));
    ext->setRange(range);
    ext->getForcedParams().assign(forced, forced + numForced);
    ext->getNurbsCurveData().swapData(data);
    shape->endEdition(true);
    placeNode(shape.get(), false, true);
    return true;
}

bool NoxFromNoxTranslator::compositeCurve(int n, const float* xyz, int p, const int* S, const int* K, bool,
                                          int flags, float tolerance)
{
    if (!arrayOk(n, xyz) || p < 1 || !S || !K)
        return refuse("composite curve", "a count without its array");
    // Check every piece against the points before building anything.
    for (int i = 0; i < p; ++i)
        if (S[i] < 0 || S[i] > n)
            return refuse("composite curve", "values that do not fit together");
    bool anyCurved = false;
    for (int i = 0; i + 1 < p; ++i) {
        if (K[i] != 0) {
            if ((long long)S[i] + 3 >= n)
                return refuse("composite curve", "values that do not fit together");
            anyCurved = true;
        } else if (S[i + 1] < S[i]) {
            return refuse("composite curve", "values that do not fit together");
        }
    }

    const auto* pts = reinterpret_cast<const float(*)[3]>(xyz);
    PyxArray<NoxNurbsCurveData> curves;
    NoxPolylineSetData lines;
    for (int i = 0; i + 1 < p; ++i) {
        if (K[i] != 0) {
            Vector3f b[4];
            for (int j = 0; j < 4; ++j)
                b[j] = Vector3f(pts[S[i] + j]);
            curves.add(bezierToNurbs(b));
            continue;
        }
        NoxPolylineData seg(S[i + 1] - S[i], xyz + 3 * std::size_t(S[i]), false);
        seg.cleanPoints(true);
        if (seg.getNumPoints() < 2)
            continue;
        if (anyCurved) {
            NoxNurbsCurveData c;
            if (c.setCanonical(seg, 1, false, 1))
                curves.add(c);
        } else {
            lines.addPolyline(seg);
        }
    }

    if (anyCurved) {
        NoxNurbsCurveData joined;
        int result = 0;
        if (!NoxNurbsCurveAlgo::concatNurbs(curves, joined, flags, tolerance, 0.001f, result))
            return refuse("composite curve", "values that do not fit together");
        if (result == 1)
            m_concatFlag = true;
        AutoRefUnref<NoxNurbsCurveShape> shape(NoxNodeBuilder::createNurbsCurve(joined, 5, true));
        if (!shape)
            return refuse("composite curve", "values that do not fit together");
        if (!(flags & 4) && !(flags & 8)) {
            shape->setAllowBezierEdition(true);
            shape->setEditModeSave(3);
        }
        placeNode(shape.get(), false, true);
        return true;
    }
    AutoRefUnref<NoxShape> shape(NoxNodeBuilder::createPolylineSet(lines, true));
    if (!shape)
        return refuse("composite curve", "values that do not fit together");
    placeNode(shape.get(), false, true);
    return true;
}

NoxShape* NoxFromNoxTranslator::lastShape() const
{
    return kCast<NoxShape>(m_lastNode.get());
}

bool NoxFromNoxTranslator::faceDomain(int count, const int* faces, int domainId)
{
    NoxShape* shape = lastShape();
    if (!shape || !arrayOk(count, faces))
        return refuse("face domain", "a count without its array");
    auto it = m_domains.find(domainId);
    NoxMaterialDomain* md = it != m_domains.end() ? it->second.get() : nullptr;
    NoxFaceDomainManager& mgr = shape->getDomainsManager();
    const int id = mgr.createFaceDomain(md);
    const int F = mgr.getDomainsByFace().getSize();
    auto valid = [F](int f) { return f >= 0 && f < F; };
    // A face out of range takes the last valid face before it, else the
    // first valid one after it; with neither the list ends there.
    PyxArray<int> list;
    list.reserve(std::size_t(count));
    int last = -1;
    for (int i = 0; i < count; ++i) {
        int f = faces[i];
        if (!valid(f)) {
            if (last < 0)
                for (int j = i + 1; j < count && last < 0; ++j)
                    if (valid(faces[j]))
                        last = faces[j];
            if (last < 0)
                break;
            f = last;
        }
        last = f;
        list.add(f);
    }
    mgr.addDomainFaces(id, list);
    return true;
}

NoxPackedDisplacement* NoxFromNoxTranslator::displacementEntry(int level, NoxPackedDisplacements& list)
{
    // Grows only: a lower level never drops the levels above it.
    if (list.size() < std::size_t(level) + 1)
        list.resize(std::size_t(level) + 1);
    return &list[std::size_t(level)];
}

bool NoxFromNoxTranslator::catmullClarkPointsDisp(int level, int n, const float* xyz)
{
    NoxShape* shape = lastShape();
    if (!shape || !arrayOk(n, xyz))
        return refuse("subdivision displacements", "a count without its array");
    auto* cc = kCast<NoxCatmullClarkShape>(shape);
    if (!cc)
        return true;
    if (level < 0 || level > kMaxDisplacementLevel)
        return refuse("subdivision displacements", "values that do not fit together");
    NoxPackedDisplacements list;
    cc->swapDisplacementsToApply(list);
    NoxPackedDisplacement* e = displacementEntry(level, list);
    e->kind = 1;
    e->count = n;
    e->points.clear();
    e->points.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        e->points.emplace_back(xyz + 3 * std::size_t(i));
    e->indices.clear();
    cc->swapDisplacementsToApply(list);
    return true;
}

bool NoxFromNoxTranslator::catmullClarkPackedPointsDisp(int level, int kind, int value, int n, const float* xyz,
                                                        int m, const int* indices)
{
    NoxShape* shape = lastShape();
    if (!shape || !arrayOk(n, xyz) || !arrayOk(m, indices))
        return refuse("subdivision displacements", "a count without its array");
    auto* cc = kCast<NoxCatmullClarkShape>(shape);
    if (!cc)
        return true;
    if (level < 0 || level > kMaxDisplacementLevel)
        return refuse("subdivision displacements", "values that do not fit together");
    NoxPackedDisplacements list;
    cc->swapDisplacementsToApply(list);
    NoxPackedDisplacement* e = displacementEntry(level, list);
    if (kind >= 0 && kind <= 3)
        e->kind = kind;
    e->count = value;
    e->points.clear();
    e->points.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        e->points.emplace_back(xyz + 3 * std::size_t(i));
    e->indices.assign(indices, indices + m);
    cc->swapDisplacementsToApply(list);
    return true;
}
