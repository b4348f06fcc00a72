// Version-6 history records become the host's history shapes: the control
// primitives collected in the innermost control group are the inputs, in
// the order they were added.
#include "NoxFromKv6Translator.h"

#include "Ilvo6Layout.h"
#include "NoxEdges.h"
#include "NoxGeom.h"
#include "NoxHistoryShapes.h"
#include "NoxServices.h"

#include <climits>
#include <vector>

namespace L = Ilvo6Layout;

namespace {

NoxShape* shapeChild(const NoxGroup* g, int i)
{
    return g ? kCast<NoxShape>(g->getChild(i)) : nullptr;
}

// Drops the children a new shape may come with, however many there are.
void removeChildren(NoxNode& shape)
{
    for (int n = shape.getNumChildren(); n > 0 && shape._removeChild(0); --n) {
    }
}

// The number of quads of a history shape's evaluated quad mesh, with the
// correction the kind applies; -1 without one.
const NoxQuadMeshGeom* quadMeshOf(const NoxShape& s)
{
    return kCast<const NoxQuadMeshGeom>(s.getGeometry());
}

bool firstPolylineClosed(const NoxShape* s)
{
    const auto* g = s ? kCast<const NoxPolylineSetGeom>(s->getGeometry()) : nullptr;
    return g && g->getData().isClosed(0);
}

PyxArray<float> floatsOf(int n, const double* v)
{
    PyxArray<float> out;
    if (n > 0 && v)
        out.assign(v, v + n);
    return out;
}

} // namespace

std::pair<bool, bool> NoxFromKv6Translator::capsFromFaces(long long q, int faceCount, const int* faceIndices)
{
    if (q < 0 || faceCount < 1)
        return {false, false};
    if (faceCount == q + 2)
        return {true, true};
    if (faceCount != q + 1 || !faceIndices)
        return {false, false};
    // The last face: past faceCount - 1 runs of a corner count and corners.
    int p = 0;
    for (int f = 0; f + 1 < faceCount; ++f)
        p += 1 + faceIndices[p];
    const bool lower = faceIndices[p] > 0 && faceIndices[p + 1] == 0;
    return {lower, !lower};
}

bool NoxFromKv6Translator::refuseHistory(const char* record, const char* why)
{
    NoxSdkLog::refused("NoxFromKv6Translator: %s of \"%s\" refused (%s); the record's own geometry is kept\n",
                       record, m_historyName.c_str(), why);
    popControlPrimitives();
    return false;
}

bool NoxFromKv6Translator::placeHistoryShape(NoxDynamicShape* shape)
{
    AutoRefUnref<NoxDynamicShape> hold(shape);
    popControlPrimitives();
    // The record's vertex values count its own vertices, not the points of
    // the inputs reported before it: as a control it carries none here.
    m_lastPrimitivePoints = 0;
    if (NoxGroup* outer = controlGroup()) {
        shape->setName(KString::from8Bit(m_historyName), false);
        outer->addChild(shape, MatAff4f());
        return true;
    }
    // Placed as the record's shape: its name, visibility and material.
    m_builder.beginShape(m_historyVisible, m_historyName.c_str());
    m_builder.addNode(shape, false, false);
    m_builder.endShape();
    return true;
}

bool NoxFromKv6Translator::extrude(bool, const float*, bool closeBottom, bool closeTop)
{
    NoxGroup* g = controlGroup();
    if (!g)
        return false;
    NoxShape* section = shapeChild(g, 0);
    NoxShape* profile = shapeChild(g, 1);
    if (!section || !profile)
        return refuseHistory("extrude", "needs a section and a profile");
    AutoRefUnref<NoxSweepShape> shape(new NoxSweepShape);
    shape->startEdition();
    shape->setSectionAndProfile(section, nullptr, profile, nullptr, 16, closeBottom, closeTop);
    shape->endEdition(true);
    return placeHistoryShape(shape.get());
}

bool NoxFromKv6Translator::sweep(int orientation, int mode, bool doubleSweepMode, float scale, bool closeBottom,
                                 bool closeTop, int faceCount, const int* faceIndices)
{
    NoxSdkLog::out("Sweep: orient=%d mode=%d, dblSeepMode=%d, scale=%f, closeBot=%d, closeTop=%d\n", orientation,
                   mode, int(doubleSweepMode), double(scale), int(closeBottom), int(closeTop));
    NoxGroup* g = controlGroup();
    if (!g)
        return false;
    NoxShape* section = shapeChild(g, 0);
    NoxShape* profile = shapeChild(g, 1);
    if (!doubleSweepMode) {
        if (!section || !profile)
            return refuseHistory("sweep", "needs a section and a profile");
        int option = 16;
        if (mode & 1)
            option = 52;
        if (mode & 2)
            option |= 5;
        if (mode & 16)
            option |= 6;
        if (mode & 64)
            option |= 7;
        AutoRefUnref<NoxSweepShape> shape(new NoxSweepShape);
        shape->startEdition();
        shape->setSectionAndProfile(section, nullptr, profile, nullptr, option, false, false);
        shape->V6Import(closeBottom, closeTop, faceCount, faceIndices);
        shape->endEdition(true);
        return placeHistoryShape(shape.get());
    }
    NoxShape* second = shapeChild(g, 2);
    if (!section || !profile || !second)
        return refuseHistory("double sweep", "needs a section and two profiles");
    AutoRefUnref<NoxDoubleSweepShape> shape(new NoxDoubleSweepShape);
    shape->setDownFilled(closeBottom);
    shape->setUpFilled(closeTop);
    shape->startEdition();
    shape->setSection(section, nullptr);
    shape->setProfile(0, profile, nullptr);
    shape->setProfile(1, second, nullptr);
    shape->setDownFilled(false);
    shape->setUpFilled(false);
    shape->endEdition(true);
    if ((closeBottom || closeTop) && quadMeshOf(*shape)) {
        const NoxQuadMeshData& m = quadMeshOf(*shape)->getData();
        const long long q = (long long)(m.getSizeU() + (firstPolylineClosed(section) ? 1 : 0) - 1) *
                            (m.getSizeV() + (firstPolylineClosed(profile) ? 1 : 0) - 1);
        const auto [down, up] = capsFromFaces(q, faceCount, faceIndices);
        shape->startEdition();
        if (down)
            shape->setDownFilled(true);
        if (up)
            shape->setUpFilled(true);
        shape->endEdition(true);
    }
    return placeHistoryShape(shape.get());
}

bool NoxFromKv6Translator::ruled(int, int, const float*, bool, const int*, int faceCount, const int* faceIndices)
{
    NoxGroup* g = controlGroup();
    if (!g)
        return false;
    AutoRefUnref<NoxRuledSurfaceShape> shape(new NoxRuledSurfaceShape);
    shape->startEdition();
    if (NoxNurbsExt* ext = shape->getNurbsExt())
        ext->setTryByNurbs(false);
    for (int i = 0; i < g->getNumChildren(); ++i)
        shape->pushSection(g->getChild(i), 0, nullptr, -1, false);
    shape->endEdition(true);
    if (const NoxQuadMeshGeom* mesh = quadMeshOf(*shape)) {
        const NoxQuadMeshData& m = mesh->getData();
        const long long q = (long long)(m.getSizeU() - (m.getClosure().closedU() ? 1 : 0)) *
                            (m.getSizeV() - (m.getClosure().closedV() ? 1 : 0));
        const auto [down, up] = capsFromFaces(q, faceCount, faceIndices);
        shape->startEdition();
        if (down)
            shape->setDownFilled(true);
        if (up)
            shape->setUpFilled(true);
        shape->endEdition(true);
    }
    return placeHistoryShape(shape.get());
}

bool NoxFromKv6Translator::coons(int, int)
{
    NoxGroup* g = controlGroup();
    if (!g)
        return false;
    const int n = g->getNumChildren();
    std::vector<NoxNode*> curves(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (!shapeChild(g, i))
            return refuseHistory("n-sided patch", "an input is not a shape");
        curves[std::size_t(i)] = g->getChild(i);
    }
    AutoRefUnref<NoxNSidedShape> shape(new NoxNSidedShape);
    shape->startEdition();
    shape->setNumCurves(n);
    shape->setCurves(curves.data(), nullptr);
    shape->orientCurvesToMakeALoop();
    shape->endEdition(true);
    return placeHistoryShape(shape.get());
}

bool NoxFromKv6Translator::gordon(int, int, int countU, int countV, const int*, const int*, const int*, const int*,
                                  const float*, const float*, const float*, const float*, const float*, const float*)
{
    NoxGroup* g = controlGroup();
    if (!g)
        return false;
    if (countU < 0 || countV < 0 || (long long)countU + countV != g->getNumChildren())
        return refuseHistory("Gordon surface", "the curve counts do not match the inputs");
    std::vector<NoxNode*> curves(static_cast<std::size_t>(g->getNumChildren()));
    for (int i = 0; i < g->getNumChildren(); ++i)
        curves[std::size_t(i)] = g->getChild(i);
    AutoRefUnref<NoxGordonShape> shape(new NoxGordonShape);
    shape->startEdition();
    shape->setLatitudesLongitudes(curves.data(), countU, curves.data() + countU, countV, false, nullptr, nullptr);
    shape->endEdition(true);
    return placeHistoryShape(shape.get());
}

bool NoxFromKv6Translator::smoothing(bool isCurve, int mode, const int* edges, int edgeCount, int secondValue,
                                     float, const unsigned char* creases, const float*, const int*, const float*,
                                     int thirdValue, float, const double* edgeValues, const double* vertexValues)
{
    NoxGroup* g = controlGroup();
    if (!g)
        return false;
    NoxShape* control = shapeChild(g, 0);
    if (!control)
        return refuseHistory("smoothing", "the control is not a shape");
    if (edgeCount < 0)
        return refuseHistory("smoothing", "negative edge count");
    // The first mode bit set, in the order of the kinds, picks the shape.
    enum Kind { None, VeskSurface, Surface, VeskCurve, Approx, Levelled, Interpolated };
    Kind kind = None;
    AutoRefUnref<NoxSmoothingShape> shape;
    if (!isCurve) {
        if (mode & L::kSmoothCreases) {
            shape.reset(new NoxVeskSurfaceShape);
            kind = VeskSurface;
        } else if (mode & 0x01) {
            shape.reset(new NoxDooSabinShape);
        } else if (mode & 0x02) {
            shape.reset(new NoxCatmullClarkShape);
        } else if (mode & 0x08) {
            shape.reset(new NoxLoopShape);
        } else if (mode & 0x10) {
            shape.reset(new NoxButterflyShape);
        }
        if (shape && kind == None)
            kind = Surface;
    } else if (mode & L::kSmoothCreases) {
        shape.reset(new NoxVeskCurveShape);
        kind = VeskCurve;
    } else if (mode & 0x80) {
        shape.reset(new NoxApproxCurveShape);
        kind = Approx;
    } else if (mode & 0x100) {
        shape.reset(new NoxChaikinShape);
        kind = Levelled;
    } else if (mode & 0x200) {
        shape.reset(new NoxCubicCurveShape);
        kind = Levelled;
    } else if (mode & 0x40) {
        shape.reset(new NoxInterpolatedCurveShape);
        kind = Interpolated;
    }
    if (!shape)
        return refuseHistory("smoothing", "no known mode");
    const int points = m_lastPrimitivePoints;
    auto setAlphas = [&]() {
        if (vertexValues && points > 0)
            shape->setAlphas(floatsOf(points, vertexValues), -1);
        else
            shape->setAlphas(0.0f, -1);
    };
    if (kind != VeskSurface)
        removeChildren(*shape);
    shape->startEdition();
    switch (kind) {
    case VeskSurface: {
        const long long level = 2LL * secondValue;
        shape->setLevel(int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, level))));
        removeChildren(*shape);
        shape->setControl(control);
        // The file's edges, in its own order, are put in the control's.
        PyxArray<NoxEdgeData> v6(static_cast<std::size_t>(edges ? edgeCount : 0)), v7;
        for (std::size_t i = 0; i < v6.size(); ++i)
            v6[i].set(edges[2 * i], edges[2 * i + 1]);
        PyxArray<int> ks;
        NoxSDK::getEdges(control, v7);
        getEdgesIndexesFromKv6ToKv7(v6, v7, ks);
        std::vector<unsigned char> breaks(static_cast<std::size_t>(edgeCount) * 3);
        PyxArray<float> betas(static_cast<std::size_t>(edgeCount));
        int missing = 0;
        for (std::size_t i = 0; i < ks.size(); ++i) {
            const int k = ks[i];
            if (k < 0 || k >= edgeCount) {
                ++missing;
                continue;
            }
            const std::size_t b = std::size_t(k) * 3;
            if (creases) {
                breaks[b] = creases[3 * i];
                const bool forward = v6[i].v0 < v6[i].v1;
                breaks[b + 1] = creases[3 * i + (forward ? 1 : 2)];
                breaks[b + 2] = creases[3 * i + (forward ? 2 : 1)];
            }
            if (edgeValues)
                betas[std::size_t(k)] = float(edgeValues[i]);
        }
        if (missing)
            NoxSdkLog::out("NoxFromKv6Translator: %d edges of the smoothing of \"%s\" are not edges of its control; "
                           "their values are dropped\n",
                           missing, m_historyName.c_str());
        shape->setBreaks(breaks);
        if (edgeValues)
            shape->setBetas(betas, -1);
        if (vertexValues && points > 0)
            shape->setAlphas(floatsOf(points, vertexValues), -1);
        break;
    }
    case Surface:
        shape->setLevel(secondValue);
        shape->setControl(control);
        shape->setBetas(0.0f, -1);
        break;
    case VeskCurve:
        shape->setRange(secondValue);
        shape->setControl(control);
        setAlphas();
        break;
    case Approx:
        static_cast<NoxApproxCurveShape*>(shape.get())->setNumCtrlPts(secondValue);
        shape->setRange(thirdValue);
        shape->setRange(5);
        shape->setControl(control);
        break;
    case Levelled:
        shape->setLevel(secondValue);
        shape->setControl(control);
        setAlphas();
        break;
    case Interpolated:
        shape->setRange(secondValue);
        shape->setControl(control);
        break;
    case None:
        break;
    }
    shape->endEdition(true);
    return placeHistoryShape(shape.get());
}
