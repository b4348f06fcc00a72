/*
 * Takes scene callbacks one at a time, checks their counts and pointers, recasts the arrays and
 * passes the result to the embedded builder. Both face-set calls fill shared scratch vectors and
 * end in placeFaces; the plain and indexed NURBS calls meet in nurbsCurveFrom and
 * nurbsSurfaceFrom, which split the control values and fold the knots. The add calls for faces,
 * lines and NURBS geometry answer true even when they refuse their input, so a refusal shows only
 * in the log, while the B-rep calls return a real result. Callbacks are forwarded at once, so
 * their order is the builder's order.
 */
#include "NoxFromOivVRMLTranslator.h"

#include "NoxKnotFolding.h"
#include "NoxServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A null pointer is accepted only with a count of zero: (0, null) passes, (3, null) and (-1, p) do
// not.
bool arrayOk(int n, const void* p)
{
    return n >= 0 && (n == 0 || p != nullptr);
}

void refused(const char* what)
{
    NoxSdkLog::out("NoxFromOivVRMLTranslator: %s refused\n", what);
}

// Control points and knots beyond these are refused before anything is
// allocated (the builder's own limit for B-rep poles).
constexpr long long kMaxControlPoints = 1LL << 24;

// At least one knot is required because the callers read front() and back() of the folded knot
// values, which would be undefined on an empty vector.
bool knotsOk(int numKnots, const float* knots)
{
    return numKnots >= 1 && numKnots <= kMaxControlPoints && knots;
}

// A stable name per material value set: the host's material server shares
// materials by name, so equal names must mean equal values.
std::string materialName(const std::vector<float>& values)
{
    // The hash runs over the bit patterns of the floats, so the order of the values matters as
    // well as the values. The bytes are taken by shifting, lowest first, which gives the same name
    // on machines of either byte order: 1.0f is 0x3F800000 and feeds 00, 00, 80, 3F.
    std::uint64_t h = 1469598103934665603ULL;
    for (float v : values) {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof v);
        // memcpy reads the bits without breaking the aliasing rules, as a pointer cast would.
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 4; ++k) {
            h ^= (bits >> (8 * k)) & 0xFFu;
            h *= 1099511628211ULL;
        }
    }
    // The prefix takes 9 characters, the hash 16 and the terminator 1, so 26 of the 32 bytes are
    // used.
    char buf[32];
    std::snprintf(buf, sizeof buf, "Material_%016llx", (unsigned long long)h);
    return buf;
}

} // namespace

NoxFromOivVRMLTranslator::NoxFromOivVRMLTranslator(NoxSceneGraph& scene) : m_builder(scene) {}

// Both bases are virtual, so the most derived class has to initialise them; without these entries
// they would be default-constructed instead of copied. The material ids go along with the builder
// because they number the items sent to it. The scratch vectors start empty, since each face-set
// call refills them.
NoxFromOivVRMLTranslator::NoxFromOivVRMLTranslator(const NoxFromOivVRMLTranslator& o)
    : GenericFormat(o), OivVRMLFormat(o), m_builder(o.m_builder), m_materialIds(o.m_materialIds)
{
}

NoxFromOivVRMLTranslator::~NoxFromOivVRMLTranslator() = default;

// The builder through its interfaces, so that its overrides answer.
#define NATIVE static_cast<Ilvo7Format&>(m_builder)
// The cast also picks the overload set: the call is looked up among the names of the interface,
// not among those the builder class declares itself. Both macros are undefined at the end of the
// file.
#define GENERIC static_cast<GenericFormat&>(m_builder)

bool NoxFromOivVRMLTranslator::camera(bool, float*, float*, float*)
{
    return true;
}

bool NoxFromOivVRMLTranslator::texture(char*, int, float*, float, float, int, int, int, unsigned char*)
{
    return true;
}

// This and the other structure callbacks down to setTransform forward their arguments unchanged
// and answer true without looking at what the builder did.
bool NoxFromOivVRMLTranslator::beginGroup(int numChildren, const char* name)
{
    GENERIC.beginGroup(numChildren, name);
    return true;
}

bool NoxFromOivVRMLTranslator::endGroup()
{
    GENERIC.endGroup();
    return true;
}

bool NoxFromOivVRMLTranslator::beginShape(bool visible, const char* name)
{
    GENERIC.beginShape(visible, name);
    return true;
}

bool NoxFromOivVRMLTranslator::endShape()
{
    GENERIC.endShape();
    return true;
}

bool NoxFromOivVRMLTranslator::setName(const char* name)
{
    GENERIC.setName(name);
    return true;
}

bool NoxFromOivVRMLTranslator::setVisibility(bool visible)
{
    GENERIC.setVisibility(visible);
    return true;
}

bool NoxFromOivVRMLTranslator::setTransform(const float* matrix16)
{
    GENERIC.setTransform(matrix16);
    return true;
}

// Expects m_loopStarts to hold a leading 0 and then the end of each face in m_corners, so its size
// is the face count plus one. Each face has exactly one loop, which makes the face-to-loop table
// the identity: starts 0 3 7 mean two faces and a table of 0 1 2. With no faces, both arrays still
// hold their single 0.
bool NoxFromOivVRMLTranslator::placeFaces(int numPoints, const float* xyz)
{
    const int faces = int(m_loopStarts.size()) - 1;
    m_loopsByFace.resize(std::size_t(faces) + 1);
    for (int f = 0; f <= faces; ++f)
        m_loopsByFace[std::size_t(f)] = f;
    // m_uvs is either empty or holds one pair per corner; when it is empty, a null pointer goes
    // with the zero count.
    const int numUVs = int(m_uvs.size() / 2);
    if (!NATIVE.faceSet(numPoints, xyz, faces + 1, m_loopsByFace.data(), faces + 1, m_loopStarts.data(),
                        int(m_corners.size()), m_corners.data(), 0, nullptr, numUVs,
                        numUVs ? m_uvs.data() : nullptr, 0, nullptr))
        refused("face set");
    return true;
}

// Cuts the index list into faces at each -1. The indices 0 1 2 -1 2 3 0 -1 give corners 0 1 2 2 3
// 0 and loop starts 0 3 6. Normals are ignored.
bool NoxFromOivVRMLTranslator::addIndexedFaceSet(int numFaces, int numPoints, const float* xyz, const float*,
                                                 const float* texCoords, int numIndices, const int* coordIndices,
                                                 const int*, const int* texCoordIndices)
{
    if (numFaces < 0 || !arrayOk(numPoints, xyz) || !arrayOk(numIndices, coordIndices)) {
        refused("indexed face set");
        return true;
    }
    // Texture coordinates run in step with the coordinate indices and
    // address the per-point array: one pair per corner, or none at all.
    bool withUVs = texCoords && texCoordIndices && numIndices > 0 && texCoordIndices[0] != -1;
    m_loopStarts.assign(1, 0);
    m_corners.clear();
    m_uvs.clear();
    m_corners.reserve(std::size_t(numIndices));
    int pos = 0;
    // Both bounds are needed: runs beyond numFaces are left out, and a list with fewer runs than
    // announced ends at numIndices. Empty runs do not count towards numFaces.
    while (int(m_loopStarts.size()) - 1 < numFaces && pos < numIndices) {
        const std::size_t before = m_corners.size();
        for (; pos < numIndices && coordIndices[pos] != -1; ++pos) {
            m_corners.push_back(coordIndices[pos]);
            if (withUVs) {
                const int t = texCoordIndices[pos];
                if (t < 0 || t >= numPoints) {
                    // One bad index drops the coordinates of the whole set, because a partial
                    // array would no longer match the corners one to one. The corners are still
                    // collected, so the faces survive without texture coordinates.
                    withUVs = false;
                    m_uvs.clear();
                } else {
                    m_uvs.push_back(texCoords[2 * std::size_t(t)]);
                    m_uvs.push_back(texCoords[2 * std::size_t(t) + 1]);
                }
            }
        }
        ++pos; // the -1, or the end of the list
        // An empty run is no face.
        if (m_corners.size() > before)
            m_loopStarts.push_back(int(m_corners.size()));
    }
    if (!withUVs)
        m_uvs.clear();
    return placeFaces(numPoints, xyz);
}

// The points are already in corner order, so the corners are simply 0, 1, 2 and so on, and only
// the loop starts depend on the counts. Normals and texture coordinates are ignored.
bool NoxFromOivVRMLTranslator::addFaceSet(int numFaces, int numPoints, const float* xyz, const float*,
                                          const float*, const int* cornerCounts)
{
    if (numFaces < 0 || !arrayOk(numPoints, xyz) || !arrayOk(numFaces, cornerCounts)) {
        refused("face set");
        return true;
    }
    long long total = 0;
    for (int f = 0; f < numFaces; ++f) {
        // The sum is kept in 64 bits and compared after each addition, so large counts cannot wrap
        // around before they are caught. Passing also means that the total fits an int and that
        // each corner has a point.
        if (cornerCounts[f] < 0 || (total += cornerCounts[f]) > numPoints) {
            refused("face set");
            return true;
        }
    }
    m_loopStarts.assign(1, 0);
    m_corners.resize(std::size_t(total));
    for (int c = 0; c < int(total); ++c)
        m_corners[std::size_t(c)] = c;
    int running = 0;
    for (int f = 0; f < numFaces; ++f) {
        // A face without corners gets no loop: counts 3 0 4 give loop starts 0 3 7, two faces.
        if (cornerCounts[f] == 0)
            continue;
        running += cornerCounts[f];
        m_loopStarts.push_back(running);
    }
    // The scratch may still hold pairs from an earlier indexed face set, which placeFaces would
    // otherwise attach to these corners.
    m_uvs.clear();
    return placeFaces(numPoints, xyz);
}

// False here and in the next four calls is not an error and logs nothing; it asks for the
// triangles. Malformed face sets answer true instead, so they do not ask for a replacement.
bool NoxFromOivVRMLTranslator::addCube(const float*, double, double, double)
{
    return false;
}

bool NoxFromOivVRMLTranslator::addCircle(const float*, const float*, double, int)
{
    return false;
}

bool NoxFromOivVRMLTranslator::addSphere(const float*, double, int, int)
{
    return false;
}

bool NoxFromOivVRMLTranslator::addCylinder(const float*, int, double, double, int, int, bool)
{
    return false;
}

bool NoxFromOivVRMLTranslator::addCone(const float*, int, double, double, int, int, bool)
{
    return false;
}

bool NoxFromOivVRMLTranslator::addLine(int numPoints, const float* xyz, bool closed)
{
    if (!GENERIC.line3D(numPoints, xyz, closed))
        refused("line");
    return true;
}

// Expands the indices into a plain point list. The walk ends only at -1, so the caller must supply
// one; each index before it is checked against numPoints, and one bad index refuses the whole
// line.
bool NoxFromOivVRMLTranslator::addIndexedLine(int numPoints, const float* xyz, const int* indices, bool closed)
{
    if (!arrayOk(numPoints, xyz) || !indices) {
        refused("indexed line");
        return true;
    }
    std::vector<float> points;
    for (int k = 0; indices[k] != -1; ++k) {
        const int i = indices[k];
        if (i < 0 || i >= numPoints) {
            refused("indexed line");
            return true;
        }
        points.insert(points.end(), xyz + 3 * std::size_t(i), xyz + 3 * std::size_t(i) + 3);
    }
    int count = int(points.size() / 3);
    // A closing repeat of the first point is dropped.
    if (count > 1 && std::equal(points.begin(), points.begin() + 3, points.end() - 3))
        --count;
    GENERIC.line3D(count, count ? points.data() : nullptr, closed);
    return true;
}

// Curves call this with float and surfaces with double. A rational value of 2 4 6 2 becomes the
// point 1 2 3 with weight 2; without weights the division is by 1 and the weight array stays
// empty, which callers pass on as a null pointer. After false the outputs may be half filled and
// must not be used.
template <class Point, class Index>
bool NoxFromOivVRMLTranslator::splitControlValues(int count, bool rational, int stride, const float* values,
                                                  Index&& p, std::vector<Point>& points, std::vector<Point>& weights)
{
    points.resize(std::size_t(count) * 3);
    weights.clear();
    if (rational)
        weights.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const float* v = values + std::size_t(p(i)) * std::size_t(stride);
        // One convention throughout: rational values are homogeneous.
        const double w = rational ? double(v[3]) : 1.0;
        // Zero fails the first test, NaN and infinity the second. Negative weights pass.
        if (!(w != 0.0) || !std::isfinite(w))
            return false;
        for (int k = 0; k < 3; ++k)
            points[std::size_t(i) * 3 + std::size_t(k)] = Point(double(v[k]) / w);
        if (rational)
            weights[std::size_t(i)] = Point(w);
    }
    return true;
}

// Shared by the plain and the indexed curve; valueIndices is null for the plain one. False covers
// bad input as well as a refusal by the builder, and the caller logs it.
bool NoxFromOivVRMLTranslator::nurbsCurveFrom(int range, bool rational, int degree, int n, const float* values,
                                              const int* valueIndices, int numKnots, const float* knots)
{
    if (degree < 1 || n < 1 || n > kMaxControlPoints || !values || !knotsOk(numKnots, knots))
        return false;
    const int stride = rational ? 4 : 3;
    std::vector<float> xyz, weights;
    if (valueIndices) {
        // The indices address single floats: gather each control point's
        // values first, refusing an index that points before the array.
        std::vector<float> gathered(std::size_t(n) * std::size_t(stride));
        // There is one index per float, not per point: two rational points take eight indices, and
        // gathered[5] is the y of the second. Once gathered, the values are in plain order and
        // need no further mapping.
        for (std::size_t k = 0; k < gathered.size(); ++k) {
            if (valueIndices[k] < 0)
                return false;
            gathered[k] = values[valueIndices[k]];
        }
        if (!splitControlValues(n, rational, stride, gathered.data(), [](int i) { return i; }, xyz, weights))
            return false;
    } else if (!splitControlValues(n, rational, stride, values, [](int i) { return i; }, xyz, weights)) {
        return false;
    }
    std::vector<float> knotValues;
    std::vector<int> mults;
    // Knots 0 0 0 1 1 1 become the values 0 1 with multiplicities 3 3. The first and last value
    // then serve as the parameter limits of the curve.
    noxknots::compressKnots(numKnots, knots, knotValues, mults);
    const int v = int(knotValues.size());
    return NATIVE.nurbsCurve(range, degree, v, knotValues.data(), v, knotValues.data(), v, mults.data(),
                             knotValues.front(), knotValues.back(), n, xyz.data(), int(weights.size()),
                             weights.empty() ? nullptr : weights.data(), false);
}

bool NoxFromOivVRMLTranslator::addNurbsCurve(int range, bool rational, int degree, int numControlPoints,
                                             const float* values, int numKnots, const float* knots)
{
    if (!nurbsCurveFrom(range, rational, degree, numControlPoints, values, nullptr, numKnots, knots))
        refused("NURBS curve");
    return true;
}

bool NoxFromOivVRMLTranslator::addIndexedNurbsCurve(int range, bool rational, int degree, int numControlPoints,
                                                    const float* values, const int* valueIndices, int numKnots,
                                                    const float* knots)
{
    if (!valueIndices ||
        !nurbsCurveFrom(range, rational, degree, numControlPoints, values, valueIndices, numKnots, knots))
        refused("indexed NURBS curve");
    return true;
}

// Unlike the add calls, the B-rep calls down to endBrepTrimLoops return the builder's own answer,
// so the reader can see a failure.
bool NoxFromOivVRMLTranslator::beginBrep(int n)
{
    return NATIVE.beginBrep(1, true, n, n, n, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, false, false);
}

bool NoxFromOivVRMLTranslator::endBrep()
{
    return NATIVE.endBrep();
}

bool NoxFromOivVRMLTranslator::brepTrimLoop(int numCurves)
{
    return NATIVE.brepTrimLoop(numCurves);
}

bool NoxFromOivVRMLTranslator::beginBrepTrimLoops(int numLoops)
{
    return NATIVE.beginBrepTrimLoops(numLoops);
}

bool NoxFromOivVRMLTranslator::endBrepTrimLoops()
{
    return NATIVE.endBrepTrimLoops();
}

// Trim values come three to a point, so the weight is the third value and splitControlValues,
// which expects it fourth, does not fit. Bad input is logged here and answered with false; a
// failure in the builder is returned without a log line.
bool NoxFromOivVRMLTranslator::brepTrimCurve(int, bool rational, int degree, int numKnots, float* knots, int n,
                                             float* values)
{
    if (degree < 1 || n < 1 || n > kMaxControlPoints || !values || !knotsOk(numKnots, knots)) {
        refused("trim curve");
        return false;
    }
    std::vector<double> points(std::size_t(n) * 3), weights;
    if (rational)
        weights.resize(std::size_t(n));
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        const double w = values[3 * i + 2];
        if (!rational) {
            for (std::size_t k = 0; k < 3; ++k)
                points[3 * i + k] = values[3 * i + k];
            continue;
        }
        if (!(w != 0.0) || !std::isfinite(w)) {
            refused("trim curve");
            return false;
        }
        // The value 2 4 2 becomes the point 1 2 with weight 2, and the third component is set to 1
        // because the weight now travels in its own array.
        points[3 * i] = values[3 * i] / w;
        points[3 * i + 1] = values[3 * i + 1] / w;
        points[3 * i + 2] = 1.0;
        weights[i] = w;
    }
    std::vector<double> knotValues;
    std::vector<std::uint32_t> mults;
    noxknots::compressKnots(numKnots, knots, knotValues, mults);
    const int v = int(knotValues.size());
    return NATIVE.brepTrimCurve(1, degree, v, knotValues.data(), v, mults.data(), float(knotValues.front()),
                                float(knotValues.back()), n, points.data(), int(weights.size()),
                                weights.empty() ? nullptr : weights.data());
}

bool NoxFromOivVRMLTranslator::nurbsSurfaceFrom(bool rational, int uDegree, int vDegree, int nu, int nv,
                                                const float* values, const int* pointIndices, int numUKnots,
                                                const float* uKnots, int numVKnots, const float* vKnots)
{
    // The product is formed in 64 bits: 65536 by 65536 would overflow an int. After this test the
    // count fits an int.
    if (uDegree < 1 || vDegree < 1 || nu < 1 || nv < 1 || (long long)nu * nv > kMaxControlPoints || !values ||
        !knotsOk(numUKnots, uKnots) || !knotsOk(numVKnots, vKnots))
        return false;
    const int count = nu * nv;
    // Checked before the split because the mapping below has no way to report a failure.
    if (pointIndices)
        for (int k = 0; k < count; ++k)
            if (pointIndices[k] < 0)
                return false;
    // Output position i * nv + j takes input point j * nu + i.
    auto input = [&](int out) {
        // With nu = 3 and nv = 2, output 3 is i = 1, j = 1 and reads input 1 * 3 + 1 = 4. An index
        // list is reordered the same way, as it too has u running fastest.
        const int i = out / nv, j = out % nv;
        const int p = j * nu + i;
        return pointIndices ? pointIndices[p] : p;
    };
    std::vector<double> xyz, weights;
    if (!splitControlValues(count, rational, rational ? 4 : 3, values, input, xyz, weights))
        return false;
    std::vector<double> uValues, vValues;
    std::vector<std::uint32_t> uMults, vMults;
    noxknots::compressKnots(numUKnots, uKnots, uValues, uMults);
    noxknots::compressKnots(numVKnots, vKnots, vValues, vMults);
    const int U = int(uValues.size()), V = int(vValues.size());
    return NATIVE.brepNurbsSurface(uDegree, vDegree, U, uValues.data(), U, uMults.data(), V, vValues.data(), V,
                                   vMults.data(), float(uValues.front()), float(uValues.back()),
                                   float(vValues.front()), float(vValues.back()), nu, nv, xyz.data(),
                                   int(weights.size()), weights.empty() ? nullptr : weights.data());
}

bool NoxFromOivVRMLTranslator::addNurbsSurface(bool rational, int uDegree, int vDegree, int numU, int numV,
                                               const float* values, int numUKnots, const float* uKnots,
                                               int numVKnots, const float* vKnots)
{
    if (!nurbsSurfaceFrom(rational, uDegree, vDegree, numU, numV, values, nullptr, numUKnots, uKnots, numVKnots,
                          vKnots))
        refused("NURBS surface");
    return true;
}

bool NoxFromOivVRMLTranslator::addIndexedNurbsSurface(bool rational, int uDegree, int vDegree, int numU, int numV,
                                                      const float* values, const int* pointIndices, int numUKnots,
                                                      const float* uKnots, int numVKnots, const float* vKnots)
{
    if (!pointIndices || !nurbsSurfaceFrom(rational, uDegree, vDegree, numU, numV, values, pointIndices,
                                           numUKnots, uKnots, numVKnots, vKnots))
        refused("indexed NURBS surface");
    return true;
}

bool NoxFromOivVRMLTranslator::setMaterial(const float* ambient, const float* diffuse, const float* specular,
                                           const float*, float shininess, float transparency)
{
    if (!ambient || !diffuse || !specular) {
        refused("material");
        return true;
    }
    // Inventor's shininess runs from 0 to 1, the host's is the exponent.
    std::vector<float> key{diffuse[0], diffuse[1], diffuse[2], ambient[0],  ambient[1],  ambient[2],
                           specular[0], specular[1], specular[2], shininess * 128.0f, transparency};
    auto found = m_materialIds.find(key);
    if (found == m_materialIds.end()) {
        // Ids count up from 0. The map grows only after the builder has accepted the item, so a
        // refused material leaves no entry and its id goes to the next new one.
        const int id = int(m_materialIds.size());
        if (!GENERIC.materialItem(id, materialName(key).c_str(), &key[0], &key[3], &key[6], key[9], key[10], 0,
                                  nullptr)) {
            refused("material");
            return true;
        }
        found = m_materialIds.emplace(std::move(key), id).first;
    }
    // Runs for known materials too, since this call is what makes the material current.
    GENERIC.materialId(found->second);
    return true;
}

// Accepted and ignored: nothing reaches the builder.
bool NoxFromOivVRMLTranslator::setViewpoint(const float*, const float*, float)
{
    return true;
}

#undef NATIVE
#undef GENERIC
