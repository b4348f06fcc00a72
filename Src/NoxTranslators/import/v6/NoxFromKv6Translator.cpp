#include "NoxFromKv6Translator.h"

#include "IwBSpline.h"
#include "NoxBrepShape.h"
#include "NoxDynamicShape.h"
#include "NoxKnotFolding.h"
#include "NoxNodeBuilder.h"
#include "NoxServices.h"

#include <cmath>
#include <memory>

namespace {

constexpr float kTolerance = 0.0001f;

bool nearZero(float x)
{
    return std::fabs(x) < kTolerance;
}

bool nearEqual(float a, float b)
{
    return nearZero(a - b);
}

// Knots listed one by one, folded into distinct values with multiplicities;
// a vector that does not span 1 is divided by its span (not shifted). A
// vector of one value has no span and stays as it is.
void foldKnots(int n, const float* knots, PyxArray<float>& values, PyxArray<int>& mults)
{
    noxknots::compressKnots(n, knots, values, mults);
    if (values.size() < 2)
        return;
    const float span = values.back() - values.front();
    if (span == 0.0f || !std::isfinite(span) || nearEqual(span, 1.0f))
        return;
    for (float& v : values)
        v /= span;
}

bool arrayOk(int n, const void* p)
{
    return n >= 0 && (n == 0 || p != nullptr);
}

bool refuse(const char* record, const char* why)
{
    NoxSdkLog::refused("NoxFromKv6Translator: %s refused (%s)\n", record, why);
    return false;
}

} // namespace

NoxFromKv6Translator::NoxFromKv6Translator(NoxSceneGraph& scene) : m_builder(scene) {}

NoxFromKv6Translator::~NoxFromKv6Translator() = default;

NoxGroup* NoxFromKv6Translator::controlGroup() const
{
    return m_controlGroups.empty() ? nullptr : m_controlGroups.back().get();
}

void NoxFromKv6Translator::markVisibleChild()
{
    if (!m_groups.empty())
        m_groups.back().visibleChild = true;
}

void NoxFromKv6Translator::addNode(NoxNode* node)
{
    AutoRefUnref<NoxNode> hold(node);
    NoxGroup* g = controlGroup();
    if (!g) {
        m_builder.addNode(node, false, false);
        return;
    }
    node->setName(m_builder.getPendingName(), false);
    g->addChild(node, MatAff4f());
}

void NoxFromKv6Translator::popControlPrimitives()
{
    if (m_controlGroups.empty())
        return;
    m_controlGroups.back()->removeAllChildren();
    m_controlGroups.pop_back();
}

bool NoxFromKv6Translator::beginShape(bool visible, const char* name)
{
    if (visible)
        markVisibleChild();
    // A record without geometry of its own has no points to carry values.
    m_lastPrimitivePoints = 0;
    m_builder.beginShape(visible, name);
    return true;
}

bool NoxFromKv6Translator::endShape()
{
    m_builder.endShape();
    return true;
}

bool NoxFromKv6Translator::beginGroup(int numChildren, const char* name)
{
    // A group among control primitives only gathers them.
    OpenGroup g;
    g.passedOn = !insideControl();
    if (g.passedOn)
        m_builder.beginGroup(numChildren, name);
    m_groups.push_back(g);
    return true;
}

bool NoxFromKv6Translator::endGroup()
{
    if (m_groups.empty())
        return m_builder.endGroup();
    const OpenGroup g = m_groups.back();
    m_groups.pop_back();
    if (g.passedOn) {
        m_builder.setVisibility(g.visibleChild);
        m_builder.endGroup();
    }
    // A group with a visible child is a visible child of its own group.
    if (g.visibleChild)
        markVisibleChild();
    return true;
}

bool NoxFromKv6Translator::beginControlPrimitives(int)
{
    m_brackets.push_back(m_controlGroups.size());
    m_controlGroups.emplace_back(new NoxGroup);
    m_historyName.clear();
    m_historyVisible = true;
    return true;
}

bool NoxFromKv6Translator::endControlPrimitives()
{
    m_builder.releaseCurrentMaterial();
    if (m_brackets.empty())
        return true;
    const std::size_t before = m_brackets.back();
    m_brackets.pop_back();
    while (m_controlGroups.size() > before) {
        NoxSdkLog::refused("NoxFromKv6Translator: control primitives of \"%s\" dropped (no history shape took "
                           "them)\n",
                           m_historyName.c_str());
        popControlPrimitives();
    }
    return true;
}

bool NoxFromKv6Translator::setName(const char* name)
{
    // Inside a history record the names are the record's (or its control
    // group's): they must not reach the group that holds the record.
    if (insideControl()) {
        m_historyName = name ? name : "";
        return true;
    }
    m_builder.setName(name);
    return true;
}

bool NoxFromKv6Translator::setVisibility(bool visible)
{
    if (visible)
        markVisibleChild();
    if (insideControl()) {
        m_historyVisible = visible;
        return true;
    }
    m_builder.setVisibility(visible);
    return true;
}

bool NoxFromKv6Translator::material(const char* name, const float* c1, float f1, const float* c2, float f2,
                                    const float* c3, float f3, float f4, float, float, int, const float*,
                                    const float*, const float*, int, float, float, float, float, float g5, float,
                                    int, float, int)
{
    if (!c1 || !c2 || !c3)
        return refuse("material", "missing colour");
    // The caller's colours stay as they came.
    const float diffuse[4] = {c1[0] * f1, c1[1] * f1, c1[2] * f1, 1.0f};
    const float ambient[4] = {c2[0] * f2, c2[1] * f2, c2[2] * f2, 1.0f};
    const float specular[4] = {c3[0] * f3, c3[1] * f3, c3[2] * f3, 1.0f};
    m_builder.materialItem(m_materialCounter, name ? name : "", diffuse, ambient, specular, f4, g5, 0, nullptr);
    m_builder.materialId(m_materialCounter);
    ++m_materialCounter;
    return true;
}

bool NoxFromKv6Translator::texture(const char* name, int kind, int value1, int value2, float value3, int value4,
                                   float value5)
{
    m_builder.texture(name, kind, value1, value2, value3, value4, value5);
    return true;
}

bool NoxFromKv6Translator::mapping(const char* name, int i1, const float* a, const float* b, const float* c,
                                   const float* d, int i2, const float* e, const float* f, float f1, int i3, float f2,
                                   float f3)
{
    m_builder.mapping(name, i1, a, b, c, d, i2, e, f, f1, i3, f2, f3);
    return true;
}

bool NoxFromKv6Translator::textureAlgo2D(const char* name, int kind, float value1, float value2, float value3,
                                         float value4, float value5)
{
    m_builder.textureAlgo2D(name, kind, value1, value2, value3, value4, value5);
    return true;
}

bool NoxFromKv6Translator::textureAlgo3D(const char* name, int i, float f1, float f2, float f3, float f4, float f5,
                                         const float* a, const float* b, const float* c)
{
    m_builder.textureAlgo3D(name, i, f1, f2, f3, f4, f5, a, b, c);
    return true;
}

bool NoxFromKv6Translator::textureAlgoColormap(const char* name, int n, const float* colours, const int* ints,
                                               const float* values1, const float* values2)
{
    m_builder.textureAlgoColormap(name, n, colours, ints, values1, values2);
    return true;
}

bool NoxFromKv6Translator::textureImage(const char* materialName, const char* imageName, const char* imagePath)
{
    m_builder.textureImage(materialName, imageName, imagePath);
    return true;
}

bool NoxFromKv6Translator::line3D(int n, const float* xyz, bool closed)
{
    if (n < 1 || !xyz)
        return refuse("polyline", "no points");
    m_lastPrimitivePoints = n;
    NoxPolylineSetData data;
    data.addPolyline(xyz, n, closed);
    NoxShape* shape = NoxNodeBuilder::createPolylineSet(data, false);
    if (!shape)
        return refuse("polyline", "invalid polyline");
    addNode(shape);
    return true;
}

bool NoxFromKv6Translator::indexedFaceSet(int numPoints, const float* xyz, int numFaces, int numIndices,
                                          const int* indices)
{
    if (!arrayOk(numPoints, xyz) || !arrayOk(numIndices, indices) || numFaces < 0)
        return refuse("face set", "bad counts");
    // Corner-count runs: checked again, whoever the caller is.
    NoxFaceSetData data;
    data.setPoints(numPoints, xyz);
    PyxArray<int>& faceLoops = data.getFaceLoops();
    PyxArray<int>& loopStarts = data.getLoopStarts();
    PyxArray<int>& corners = data.getIndices();
    faceLoops.reserve(std::size_t(numFaces) + 1);
    loopStarts.reserve(std::size_t(numFaces) + 1);
    corners.reserve(std::size_t(std::max(numIndices - numFaces, 0)));
    faceLoops.add(0);
    loopStarts.add(0);
    int p = 0;
    for (int f = 0; f < numFaces; ++f) {
        if (p >= numIndices)
            return refuse("face set", "fewer runs than faces");
        const int n = indices[p++];
        if (n < 0 || n > numIndices - p)
            return refuse("face set", "corner count past the indices");
        for (int c = 0; c < n; ++c)
            corners.add(indices[p++]);
        faceLoops.add(f + 1);
        loopStarts.add(corners.getSize());
    }
    m_lastPrimitivePoints = numPoints;
    data.cleanFaceSetTopo(nullptr);
    NoxShape* shape = NoxNodeBuilder::createFaceSet(data, true);
    if (!shape)
        return refuse("face set", "invalid faces");
    addNode(shape);
    return true;
}

bool NoxFromKv6Translator::nurbsCurve(int range, int degree, int count, int knotCount, const float* knots,
                                      const float* controlVertices)
{
    if (count < 1 || !controlVertices || !arrayOk(knotCount, knots) || degree < 1)
        return refuse("NURBS curve", "bad counts");
    m_lastPrimitivePoints = 0;
    NoxPolylineData cvs;
    PyxArray<float> weights;
    cvs.getPoints().reserve(std::size_t(count));
    weights.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const float* v = controlVertices + std::size_t(i) * 4;
        cvs.getPoints().add(Vector3f(v[0], v[1], v[2]));
        weights.add(v[3]);
    }
    PyxArray<float> values;
    PyxArray<int> mults;
    foldKnots(knotCount, knots, values, mults);
    NoxNurbsCurveData data;
    data.setCVs(cvs, false);
    data.setKnots(values, mults, false);
    data.setDegree(degree);
    data.setWeights(weights, false);
    AutoRefUnref<NoxNurbsCurveShape> shape(NoxNodeBuilder::createNurbsCurve(data, range, false));
    if (!shape)
        return refuse("NURBS curve", "inconsistent knots, degree or points");
    NoxPolylineSetData polygon;
    polygon.addPolyline(cvs);
    shape->startEdition();
    NoxNurbsExt* ext = shape->getNurbsExt();
    ext->setRange(range);
    ext->getForcedParams() = values;
    shape->setControlPolyline(NoxNodeBuilder::createPolylineSet(polygon, false));
    shape->endEdition(true);
    addNode(shape.get());
    return true;
}

bool NoxFromKv6Translator::nurbsSurface(int, int, int degree1, int degree2, int count1, int count2, int knotCount1,
                                        int knotCount2, const float* knots1, const float* knots2,
                                        const float* controlVertices, bool)
{
    // The file's second direction is the surface's U, its first the V.
    const long long n = (long long)count1 * count2;
    if (count1 < 1 || count2 < 1 || degree1 < 1 || degree2 < 1 || n > (1LL << 24) || !controlVertices ||
        !arrayOk(knotCount1, knots1) || !arrayOk(knotCount2, knots2))
        return refuse("NURBS surface", "bad counts");
    m_lastPrimitivePoints = 0;
    PyxArray<float> uValues, vValues;
    PyxArray<int> uMults, vMults;
    foldKnots(knotCount2, knots2, uValues, uMults);
    foldKnots(knotCount1, knots1, vValues, vMults);
    std::vector<double> uKnots(uValues.begin(), uValues.end()), vKnots(vValues.begin(), vValues.end());
    std::vector<std::uint32_t> um(uMults.begin(), uMults.end()), vm(vMults.begin(), vMults.end());
    // The parameter domain of clamped knots: from the knot at the degree to
    // the one at the control-point count, counted with multiplicities.
    auto domainOf = [](const PyxArray<float>& values, const PyxArray<int>& mults, int degree, int count,
                       double& lo, double& hi) {
        long long seen = 0;
        bool haveLo = false, haveHi = false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            seen += mults[i];
            if (!haveLo && seen > degree) {
                lo = values[i];
                haveLo = true;
            }
            if (!haveHi && seen > count) {
                hi = values[i];
                haveHi = true;
            }
        }
        return haveLo && haveHi && lo < hi;
    };
    IwExtent2d domain;
    if (!domainOf(uValues, uMults, degree2, count2, domain.u.min, domain.u.max) ||
        !domainOf(vValues, vMults, degree1, count1, domain.v.min, domain.v.max))
        return refuse("NURBS surface", "knots do not match the degree and points");
    // Row r of the file's count1 rows, column c: U index c, V index r.
    std::vector<double> poles(static_cast<std::size_t>(n) * 3), weights(static_cast<std::size_t>(n));
    for (int r = 0; r < count1; ++r)
        for (int c = 0; c < count2; ++c) {
            const float* v = controlVertices + (std::size_t(r) * std::size_t(count2) + std::size_t(c)) * 4;
            const std::size_t at = std::size_t(c) * std::size_t(count1) + std::size_t(r);
            poles[at * 3] = v[0];
            poles[at * 3 + 1] = v[1];
            poles[at * 3 + 2] = v[2];
            weights[at] = v[3];
        }
    IwBSplineSurface* raw = nullptr;
    const IwStatus s = IwBSplineSurface::CreateCanonical(
        NoxGeomLibGlobals::getIwContext(), unsigned(degree2), unsigned(degree1), unsigned(count2), unsigned(count1),
        poles.data(), 9, unsigned(um.size()), um.data(), unsigned(vm.size()), vm.data(), uKnots.data(), vKnots.data(),
        1, weights.data(), domain, raw);
    std::unique_ptr<IwBSplineSurface> surface(raw);
    if (s != IW_SUCCESS || !surface)
        return refuse("NURBS surface", "not a valid B-spline surface");
    NoxIwBrepData data;
    IwFace* face = nullptr;
    if (data.getIwBrep()->CreateFaceFromSurface(surface.get(), domain, face) != IW_SUCCESS)
        return refuse("NURBS surface", "no face made");
    AutoRefUnref<NoxBrepShape> shape(new NoxBrepShape);
    shape->getNurbsExt()->setTessDriver(m_builder.getTessDriver());
    shape->swapBrep(data);
    addNode(shape.get());
    return true;
}

bool NoxFromKv6Translator::camera(const char* name, bool isView, const float* first, const float* second,
                                  const float* third)
{
    m_builder.camera(name, isView, first, second, third, 0.0f, true);
    return false;
}

bool NoxFromKv6Translator::spot(int, int, int, float, float, float, float, float, float)
{
    return false;
}
