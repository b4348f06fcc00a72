// Construction history for the exporter: the history record of a node built
// by an operation, generic shapes with their parameter lists, parameters,
// the smoothing records with creases and subdivision displacements, and the
// NURBS extension that follows an accepted record. An exporter that refuses
// the record gets the node's geometry instead (doShape).
#include "NoxWriteAction.h"

#include "NoxPackedFlags.h"
#include "NoxToGenericTranslator.h"

#include "NoxGeom.h"
#include "NoxHistoryShapes.h"
#include "NoxParam.h"
#include "NoxServices.h"
#include "NoxTessDriver.h"

#include <string>

namespace {

const float* floatsOf(const PyxArray<float>* v)
{
    return v && !v->empty() ? v->data() : nullptr;
}

int countOf(const PyxArray<float>* v)
{
    return v ? v->getSize() : 0;
}

} // namespace

bool NoxWriteAction::doHistory(const NoxNode& node)
{
    NoxToGenericTranslator& t = *m_translator;
    // The first kind the node is decides; a refused record goes to the
    // geometry, not to a later kind.
    if (doGenericDynamicShape(node))
        return true;
    if (kCast<const NoxArcCircleShape>(&node))
        return doArc(node);
    if (const auto* s = kCast<const NoxBendShape>(&node)) {
        const PackedFlags flags(s->getMarkedPoints(true));
        return t.bend(flags.count, flags.data(), s->getPlane());
    }
    if (kCast<const NoxBooleanOpsShape>(&node))
        return t.boolOps(0);
    if (const auto* s = kCast<const NoxBumpShape>(&node)) {
        const PyxArray<float> coeff = s->getCoeff();
        return t.bump(s->getLow(), s->getHigh(), coeff.getSize(), floatsOf(&coeff));
    }
    if (const auto* s = kCast<const NoxDoubleSweepShape>(&node))
        return t.doubleSweep(s->isUpFilled(), s->isDownFilled(), s->getStaticBase());
    if (const auto* s = kCast<const NoxGordonShape>(&node))
        return t.gordon(s->getNumCurvesU(), s->getNumCurvesV());
    if (kCast<const NoxMakeManifoldShape>(&node))
        return t.makeManifold(node.getNumChildren());
    if (const auto* s = kCast<const NoxNFFDShape>(&node)) {
        int degrees[3], ranges[3];
        s->getDegree(degrees);
        s->getRange(ranges);
        return t.nffd(s->getOperationType(), degrees, ranges);
    }
    if (kCast<const NoxNSidedShape>(&node))
        return t.nSided(node.getNumChildren());
    // Ruled surfaces and sweeps have records of their own too: without
    // them, a stand-in shape that holds no evaluated geometry would lose
    // itself and its inputs in a native export.
    if (const auto* s = kCast<const NoxRuledSurfaceShape>(&node)) {
        const PyxArray<int>& refs = s->getRefPoints();
        return t.ruled(s->isUpFilled(), s->isDownFilled(), s->getClosure(), s->getDegree(), refs.getSize(),
                       refs.empty() ? nullptr : refs.data());
    }
    if (const auto* s = kCast<const NoxSmoothingShape>(&node))
        return doSmoothing(*s);
    if (const auto* s = kCast<const NoxSoftenShape>(&node))
        return t.soften(s->getMode(), s->getLevel(), s->getFreeze(), s->getCoeff());
    if (const auto* s = kCast<const NoxSpherizeShape>(&node))
        return t.spherize(s->getCoeff());
    // The builder keeps none of a sweep's settings.
    if (kCast<const NoxSweepShape>(&node))
        return t.sweep(0, false, false, 0, nullptr);
    if (const auto* s = kCast<const NoxTextShape>(&node)) {
        const std::string alignment = s->getAlignment().toAsciiPatch();
        const std::string bevel = s->getBevel().toAsciiPatch();
        // The origin as stored: text is never baked.
        const float* origin = &s->getOrigin().x;
        return t.textUnicode(s->getText(), s->getFontName(), s->isBold(), s->isItalic(), s->isNurbs(), alignment,
                             s->getScale(), s->getDepth(), bevel, origin, s->getTesselation()) ||
               t.text(s->getText().toAsciiPatch().c_str(), s->getFontName().toAsciiPatch().c_str(), s->isBold(),
                      s->isItalic(), s->isNurbs(), alignment, s->getScale(), s->getDepth(), bevel, origin,
                      s->getTesselation());
    }
    if (const auto* s = kCast<const NoxThickShape>(&node))
        return t.thick(s->getOperationType(), s->getThickness(), s->getPlane(), s->getNumberPoints());
    if (const auto* s = kCast<const NoxWrapShape>(&node)) {
        float w1 = 0, w2 = 0, w3 = 0, w4 = 0;
        s->getInterval(w1, w2, w3, w4);
        return t.wrap(w1, w2, w3, w4, &s->getOrigin().x, s->getRadius(), s->getHeight(), s->getAltitude(),
                      s->getPlane(), s->getMode());
    }
    return false;
}

bool NoxWriteAction::doArc(const NoxNode& node)
{
    const auto& arc = *kCast<const NoxArcCircleShape>(&node);
    const NoxParamContainer& params = node.getParamContainer();
    const auto* p0 = kCast<const NoxPointParam>(params.getParam(0));
    const auto* p1 = kCast<const NoxPointParam>(params.getParam(1));
    const NoxParam* third = params.getParam(2);
    const bool csa = kCast<const NoxArcCircleCSA>(&node) != nullptr;
    const bool sei = kCast<const NoxArcCircleSEI>(&node) != nullptr;
    const auto* angle = kCast<const NoxAngleParam>(third);
    const auto* tangent = kCast<const NoxTangentParam>(third);
    const auto* p2 = kCast<const NoxPointParam>(third);
    // An arc without its parameters goes out as its geometry.
    if (!p0 || !p1 || (csa && !angle) || (sei && !p2) || (!csa && !sei && !tangent)) {
        NoxSdkLog::out("NoxWriteAction: arc parameters missing (shape %s)\n", node.getName().toUtf8().c_str());
        return false;
    }
    NoxToGenericTranslator& t = *m_translator;
    const float* a = getPointAndTransform(1, &p0->getValue().x);
    const float* b = getPointAndTransform(1, &p1->getValue().x);
    bool ok;
    if (csa) {
        ok = t.arcCSA(arc.getFirstArcInteger(), arc.getSecondArcInteger(), a, b, &angle->getNormal().x,
                      angle->getValue());
    } else if (sei) {
        const float* c = getPointAndTransform(1, &p2->getValue().x);
        ok = t.arcSEI(arc.getFirstArcInteger(), arc.getSecondArcInteger(), a, b, c);
        cleanPoint(c);
    } else {
        ok = t.arcSET(arc.getFirstArcInteger(), arc.getSecondArcInteger(), a, b, &tangent->getValue().x);
    }
    cleanPoint(a);
    cleanPoint(b);
    return ok;
}

bool NoxWriteAction::doSmoothing(const NoxSmoothingShape& s)
{
    NoxToGenericTranslator& t = *m_translator;
    const int kind = smoothingKindOf(s);
    const PyxArray<float>* alphas = s.getAlphas(true);
    const PyxArray<float>* betas = s.getBetas(true);
    const PackedFlags points(s.hasPointFlags() ? s.getMarkedPoints(true) : nullptr);
    const PackedFlags edges(s.hasEdgeFlags() ? s.getMarkedEdges(true) : nullptr);
    const int range = s.getRange();
    // A shape the stand-in never evaluated has no geometry: its kind says
    // whether it smooths a curve.
    const NoxGeom* geom = s.getGeometry();
    if (kCast<const NoxPolylineSetGeom>(geom) || (!geom && s.smoothsCurves()))
        return t.smoothCurve(kind, range, countOf(alphas), floatsOf(alphas), points.count, points.data(),
                             countOf(betas), floatsOf(betas), edges.count, edges.data());

    const PyxArray<float>* gammas = s.getGammas(true);
    const PackedFlags faces(s.hasFaceFlags() ? s.getMarkedFaces(true) : nullptr);
    bool ok;
    const auto* fillet = kCast<const NoxFilletSurfaceShape>(&s);
    const NoxNurbsExt* ext = fillet ? fillet->getNurbsExt() : nullptr;
    if (ext && ext->getTryByNurbs()) {
        PyxArray<float> radii;
        if (const NoxVectors2fOnEdges* r = fillet->getEdgeRadii(true))
            for (const Vector2f& v : r->getVectors2fOnEdges()) {
                radii.add(v.x);
                radii.add(v.y);
            }
        ok = t.filletSurface(range, countOf(alphas), floatsOf(alphas), points.count, points.data(), countOf(betas),
                             floatsOf(betas), edges.count, edges.data(), countOf(gammas), floatsOf(gammas),
                             faces.count, faces.data(), radii.getSize(), floatsOf(&radii));
    } else {
        ok = t.smoothSurface(kind, range, countOf(alphas), floatsOf(alphas), points.count, points.data(),
                             countOf(betas), floatsOf(betas), edges.count, edges.data(), countOf(gammas),
                             floatsOf(gammas), faces.count, faces.data());
    }
    if (const auto* cc = kCast<const NoxCatmullClarkShape>(&s))
        doCatmullClarkRecords(*cc);
    return ok;
}

void NoxWriteAction::doCatmullClarkRecords(const NoxCatmullClarkShape& s)
{
    NoxToGenericTranslator& t = *m_translator;
    const PyxBoolArray* marked = s.hasEdgeFlags() ? s.getMarkedEdges(false) : nullptr;
    PyxArray<NoxEdgeData> edges;
    if (marked && marked->countTrue() > 0 && NoxSDK::getEdges(s.getControl(), edges)) {
        PyxArray<int> pairs;
        for (int i = 0; i < marked->size(); ++i) {
            if (!marked->get(i))
                continue;
            // A flag past the control's edges names no edge.
            if (i >= edges.getSize()) {
                NoxSdkLog::out("NoxWriteAction: creased edge %d outside the control mesh (shape %s)\n", i,
                               s.getName().toUtf8().c_str());
                break;
            }
            pairs.add(edges[std::size_t(i)].v0);
            pairs.add(edges[std::size_t(i)].v1);
        }
        if (!pairs.empty())
            t.setSmoothCreasedEdges(pairs.getSize() / 2, pairs.data());
    }
    const PyxArray<PyxArray<Vector3f>>& levels = s.getAlgo().getPointsDisp();
    for (int i = 0; i < levels.getSize(); ++i) {
        if (levels[std::size_t(i)].empty())
            continue;
        NoxPackedDisplacement packed;
        packed.pack(levels[std::size_t(i)]);
        t.catmullClarkPackedPointsDisp(i, packed.kind, packed.count, packed.points.getSize(),
                                       packed.points.empty() ? nullptr : &packed.points[0].x,
                                       packed.indices.getSize(),
                                       packed.indices.empty() ? nullptr : packed.indices.data());
    }
}

bool NoxWriteAction::doGenericDynamicShape(const NoxNode& node)
{
    NoxToGenericTranslator& t = *m_translator;
    const auto* dynamic = kCast<const NoxDynamicShape>(&node);
    if (!dynamic || !t.isNative() || !dynamic->isGeneric())
        return false;
    if (!t.shapeType(node.getType()->getName()))
        return false;
    return doParamList(node.getParamContainer());
}

bool NoxWriteAction::doParamList(const NoxParamContainer& params)
{
    NoxToGenericTranslator& t = *m_translator;
    const int n = params.getNumParams();
    if (!t.beginParamList(n, false, nullptr, 0, nullptr))
        return false;
    for (int i = 0; i < n; ++i)
        doParam(params.getParam(i));
    return t.endParamList();
}

bool NoxWriteAction::doParam(const NoxParam* param)
{
    if (!param || param->isVolatile())
        return true;
    NoxToGenericTranslator& t = *m_translator;
    std::string name = param->getName().toAsciiPatch();
    if (m_writingExtraData)
        name = "ED_" + name;
    t.setName(name.c_str());
    t.paramProperty(param->getProperties());

    // Refined kinds before the kinds they refine (a sweep scale is a
    // distance, an angle a float, a tangent a vector, a vector a point, an
    // enumeration an int).
    if (const auto* p = kCast<const NoxAngleParam>(param)) {
        t.paramAngle(p->getValue(), &p->getCenter().x, &p->getNormal().x, &p->getStart().x, &p->getEnd().x);
    } else if (const auto* p = kCast<const NoxDistanceParam>(param)) {
        const bool sweepScale = kCast<const NoxSweepScaleParam>(param) != nullptr;
        auto record = sweepScale ? &Ilvo7Format::paramSweepScale : &Ilvo7Format::paramDistance;
        (t.*record)(p->getValue(), &p->getSupport().x, &p->getStart().x, &p->getEnd().x, p->getLockMode());
    } else if (const auto* p = kCast<const NoxTangentParam>(param)) {
        const Vector3f a = p->getFurtherVector(0), b = p->getFurtherVector(1);
        t.paramTangent(&p->getValue().x, &a.x, &b.x);
    } else if (const auto* p = kCast<const NoxVectorParam>(param)) {
        const Vector3f a = p->getFurtherVector(0), b = p->getFurtherVector(1), c = p->getFurtherVector(2);
        t.paramVector(&p->getValue().x, &a.x, &b.x, &c.x, p->getMode());
    } else if (const auto* p = kCast<const NoxEnumParam>(param)) {
        t.beginParamEnumList(p->getNumEnumStrings(), p->getValueAsInt());
        for (int i = 0; i < p->getNumEnumStrings(); ++i)
            t.paramString(std::string(p->getEnumString(i)).c_str());
        t.endParamEnumList();
    } else if (const auto* p = kCast<const NoxBoolParam>(param)) {
        t.paramBool(p->getValue());
    } else if (const auto* p = kCast<const NoxFloatParam>(param)) {
        t.paramFloat(p->getValue());
    } else if (const auto* p = kCast<const NoxIntParam>(param)) {
        t.paramInt(p->getValue());
    } else if (const auto* p = kCast<const NoxStringParam>(param)) {
        t.paramString(p->getValue().toAsciiPatch().c_str());
    } else if (const auto* p = kCast<const NoxPointParam>(param)) {
        t.paramPoint(&p->getValue().x);
    } else if (const auto* p = kCast<const NoxFloatArrayParam>(param)) {
        t.paramFloatArray(p->getValue());
    } else if (const auto* p = kCast<const NoxMultiParam>(param)) {
        t.beginParamList(p->getNumSubParams(), true, name.c_str(), p->getProperties(), param->getType()->getName());
        for (int i = 0; i < p->getNumSubParams(); ++i)
            doParam(p->getSubParam(i));
        t.endParamList();
    } else {
        // Its name and property are out already; the list goes on without it.
        NoxSdkLog::out("NoxWriteAction: parameter %s of unknown type %s skipped\n", name.c_str(),
                       param->getType()->getName());
        return false;
    }
    return true;
}

bool NoxWriteAction::doNurbsExt(const NoxNode& node)
{
    const auto* ext = kCast<const NoxNurbsExt>(&node);
    if (!ext)
        return true;
    NoxToGenericTranslator& t = *m_translator;
    const bool exportDriver = !t.isNative() && NoxTessDriverMgr::getUseExportDriver();
    const auto* shape = kCast<const NoxShape>(&node);
    if (kCast<const NoxGeomWithFaces>(shape ? shape->getGeometry() : nullptr)) {
        const NoxTessDriver& driver = exportDriver ? NoxTessDriverMgr::getExportDriver() : ext->getTessDriver();
        return t.brepExt(tessHeaderOf(driver), ext->getTryByNurbs(), ext->getBuiltByNurbs(),
                         ext->getRenderCVsMode(), ext->getToleranceMode(), double(ext->getToleranceRatio()),
                         double(ext->getAbsoluteTolerance()));
    }
    const int range = exportDriver ? NoxTessDriverMgr::getNurbsCurveExportRange() : ext->getRange();
    const PyxArray<float>& forced = ext->getForcedParams();
    return t.nurbsCurveExt(ext->getTryByNurbs(), ext->getBuiltByNurbs(), ext->getRenderCVsMode(), range,
                           forced.getSize(), floatsOf(&forced));
}
