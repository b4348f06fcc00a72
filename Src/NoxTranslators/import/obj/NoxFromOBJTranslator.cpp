#include "NoxFromOBJTranslator.h"

#include "MatAff4f.h"
#include "NoxFaceSetCheck.h"
#include "NoxFaceSetData.h"
#include "NoxServices.h"

#include <numeric>

NoxFromOBJTranslator::NoxFromOBJTranslator(NoxSceneGraph& scene) : m_builder(scene) {}

NoxFromOBJTranslator::NoxFromOBJTranslator(const NoxFromOBJTranslator& o)
    : GenericFormat(o), OBJFormat(o), m_builder(o.m_builder), m_lastImageId(o.m_lastImageId),
      m_lastTextureId(o.m_lastTextureId), m_nextMaterialId(o.m_nextMaterialId)
{
}

NoxFromOBJTranslator::~NoxFromOBJTranslator() = default;

// The builder through its interfaces, so that its overrides answer.
#define NATIVE static_cast<Ilvo7Format&>(m_builder)
#define GENERIC static_cast<GenericFormat&>(m_builder)

// OBJ and MTL files carry names as bytes: UTF-8 where they are, Latin-1
// byte by byte where they are not. The builder takes them in wide form, so
// that they are not reread as Latin-1 throughout.
namespace {
std::u16string wide(const char* name)
{
    return KString::fromUtf8(name ? name : "").str();
}
} // namespace

bool NoxFromOBJTranslator::beginGroup(int numChildren, const char* name)
{
    GENERIC.beginGroupUnicode(numChildren, wide(name).c_str());
    return true;
}

bool NoxFromOBJTranslator::endGroup()
{
    GENERIC.endGroup();
    return true;
}

bool NoxFromOBJTranslator::beginShape(bool visible, const char* name)
{
    GENERIC.beginShapeUnicode(visible, wide(name).c_str());
    return true;
}

bool NoxFromOBJTranslator::endShape()
{
    GENERIC.endShape();
    return true;
}

bool NoxFromOBJTranslator::setName(const char* name)
{
    GENERIC.setNameUnicode(wide(name).c_str());
    return true;
}

bool NoxFromOBJTranslator::setNameUnicode(const char16_t* name)
{
    GENERIC.setNameUnicode(name);
    return true;
}

bool NoxFromOBJTranslator::materialId(int id)
{
    return GENERIC.materialId(id);
}

bool NoxFromOBJTranslator::materialItem(int id, const char* name, const float* diffuse, const float* ambient,
                                        const float* specular, float shininess, float transparency, int numTextures,
                                        const int* textureIds)
{
    return GENERIC.materialItemUnicode(id, wide(name).c_str(), diffuse, ambient, specular, shininess, transparency,
                                       numTextures, textureIds);
}

bool NoxFromOBJTranslator::textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16,
                                       const float* border4, int imageId, bool bump, bool tsb, bool visible)
{
    return GENERIC.textureItem(id, envMode, wrapU, wrapV, transform16, border4, imageId, bump, tsb, visible);
}

bool NoxFromOBJTranslator::imageFileItem(int id, const char* fileName)
{
    // The MTL reader gives the texture's full path; the builder takes the
    // last component only and looks for it in its path, which is therefore
    // the texture's own folder (it may lie below the OBJ's).
    const KString full = KString::fromUtf8(fileName ? fileName : "");
    const std::u16string& s = full.str();
    const std::size_t cut = s.find_last_of(u"/\\");
    m_builder.setPath(cut == std::u16string::npos ? getPath() : KString(s.substr(0, cut + 1)));
    return GENERIC.imageFileItemUnicode(id, full.c_str());
}

bool NoxFromOBJTranslator::setPath(KString path)
{
    OBJFormat::setPath(path);
    m_builder.setPath(std::move(path));
    return false;
}

void NoxFromOBJTranslator::setFlipTextures(bool flip)
{
    OBJFormat::setFlipTextures(flip);
    GENERIC.setFlipTextures(flip);
}

bool NoxFromOBJTranslator::faceSetIndexedUVs(int numPoints, const float* xyz, int numFaceStarts,
                                             const int* faceStarts, int numIndices, const int* indices,
                                             int numUVIndices, const int* uvIndices, int numUVs, const float* uvs,
                                             bool compactUVs)
{
    m_faceList.resize(std::size_t(std::max(numFaceStarts, 0)));
    std::iota(m_faceList.begin(), m_faceList.end(), 0);
    const int* uvIndexList = uvIndices;
    if (compactUVs) {
        m_uvs.compact(numUVIndices, uvIndices, numUVs, uvs);
        numUVs = int(m_uvs.thirds.size());
        uvIndexList = m_uvs.indices.data();
    } else {
        m_uvs.split(numUVs, uvs);
    }
    NATIVE.faceSetIndexedUVs(numPoints, xyz, numFaceStarts, m_faceList.data(), numFaceStarts, faceStarts,
                             numIndices, indices, numUVIndices, numUVIndices ? uvIndexList : nullptr, numUVs,
                             numUVs ? m_uvs.pairs.data() : nullptr, numUVs, numUVs ? m_uvs.thirds.data() : nullptr);
    return true;
}

namespace {

struct MadeFaceSet : OBJFormat::FaceSetArrays::Made {
    NoxFaceSetData data;
};

// Of arrays whose UVs are compacted: the builder keeps UV indices only when
// they run beside the corners (none when there are no points).
bool uvsBesideCorners(const OBJFormat::FaceSetArrays& a)
{
    const std::size_t corners = a.points.getSize() > 0 ? a.indices.size() : 0;
    return a.uvThirds.empty() || a.uvIndices.empty() || a.uvIndices.size() == corners;
}

// The builder's face set of arrays whose UVs are compacted and, when kept,
// run beside the corners.
void takeCompacted(OBJFormat::FaceSetArrays& a, NoxFaceSetData& d)
{
    // The native builder's rules for flat arrays: indices outside their list
    // become 0, and corners without points are none.
    // The reader's own arrays come with that proved.
    const int n = a.points.getSize();
    if (n <= 0)
        a.indices.clear();
    else if (!a.indicesChecked && !noxgeom::validIndices(a.indices, n))
        for (int& i : a.indices)
            i = unsigned(i) < unsigned(n) ? i : 0;
    d.getPoints().swap(a.points);
    d.getFaceLoops().resize(a.faceStarts.size());
    std::iota(d.getFaceLoops().begin(), d.getFaceLoops().end(), 0);
    d.getLoopStarts().swap(a.faceStarts);
    d.getIndices().swap(a.indices);

    NoxCoordsUVWData& t = d.getUVWData();
    t.getUVs().swap(a.uvPairs);
    t.getW().swap(a.uvThirds);
    if (t.getW().empty())
        a.uvIndices.clear();
    // Every UV kept is used by some corner: numbered at its first use.
    if (!a.uvIndices.empty()) {
        t.getUVIndices().swap(a.uvIndices);
        t.setUVFlag(true);
        t.setMappingType(2);
    } else {
        t.getUVs().clear();
        t.setUVFlag(false);
        t.setMappingType(0);
    }
    t.setWFlag(!t.getW().empty());
}

} // namespace

void NoxFromOBJTranslator::readyFaceSet(FaceSetArrays& a) const
{
    // Arrays that take a message are left to takeFaceSet, which says it in
    // the order of the face sets.
    if (!a.compactUVs || !a.uvsCompacted || !uvsBesideCorners(a))
        return;
    auto made = std::make_unique<MadeFaceSet>();
    takeCompacted(a, made->data);
    // What holds is noted in the face set; a refusal is the builder's to say.
    const NoxFaceSetData& d = made->data;
    if (a.indicesChecked) {
        // The reader numbered the points and the UVs itself, so that each
        // index addresses one of those kept, and the loops by face count up
        // from 0: the checks of those arrays are decided without a pass.
        noxgeom::TopologySpans spans;
        spans.loopStarts.take(d.getLoopStarts().data(), d.getLoopStarts().size());
        spans.faceLoops = noxgeom::IntSpan::counting(d.getFaceLoops().getSize());
        spans.indices = noxgeom::IntSpan::within(d.getNumPoints());
        d.isValid(spans, noxgeom::IntSpan::within(d.getUVWData().getUVs().getSize()));
    } else {
        d.isValid();
    }
    a.made = std::move(made);
}

bool NoxFromOBJTranslator::takeFaceSet(FaceSetArrays& a)
{
    // The reader compacts whenever each face set has points of its own; the
    // other form keeps every UV and is built by copying.
    if (!a.compactUVs)
        return OBJFormat::takeFaceSet(a);
    if (auto* made = dynamic_cast<MadeFaceSet*>(a.made.get())) {
        m_builder.faceSet(std::move(made->data));
        a.made.reset();
        return true;
    }
    if (!a.uvsCompacted) {
        m_uvs.compactInPlace(a.uvIndices, a.numUVs, a.uvs, a.uvPairs, a.uvThirds);
        a.uvsCompacted = true;
    }
    if (!uvsBesideCorners(a)) {
        NoxSdkLog::out("NoxFromNoxTranslator: face set UVs dropped (%zu UV indices for %zu corners)\n",
                       a.uvIndices.size(), a.points.getSize() > 0 ? a.indices.size() : std::size_t(0));
        a.uvIndices.clear();
    }
    NoxFaceSetData d;
    takeCompacted(a, d);
    m_builder.faceSet(std::move(d));
    return true;
}

bool NoxFromOBJTranslator::faceSet(int numPoints, const float* xyz, int numFaceStarts, const int* faceStarts,
                                   int numIndices, const int* indices, int numUVs, const float* uvs)
{
    m_faceList.resize(std::size_t(std::max(numFaceStarts, 0)));
    std::iota(m_faceList.begin(), m_faceList.end(), 0);
    NATIVE.faceSet(numPoints, xyz, numFaceStarts, m_faceList.data(), numFaceStarts, faceStarts, numIndices,
                   indices, 0, nullptr, numUVs, uvs, 0, nullptr);
    return true;
}

bool NoxFromOBJTranslator::materialDomain(int domainId, int materialId, const char* name)
{
    return NATIVE.materialDomainUnicode(domainId, materialId, wide(name).c_str());
}

bool NoxFromOBJTranslator::faceDomain(int numFaces, const int* faces, int domainId)
{
    return NATIVE.faceDomain(numFaces, faces, domainId);
}

bool NoxFromOBJTranslator::plSet(int numPoints, const float* xyz, int numLineStarts, const int* lineStarts,
                                 int numClosures, const int* closures)
{
    NATIVE.plSet(numPoints, xyz, numLineStarts, lineStarts, numClosures, closures);
    return true;
}

bool NoxFromOBJTranslator::nurbsCurve(int degree, int numKnots, const float* knots, float t0, float t1,
                                      int numCtrl, const float* xyz, int numWeights, const float* weights)
{
    std::vector<float> values;
    std::vector<int> mults;
    objconv::compressKnots(numKnots, knots, values, mults);
    NATIVE.nurbsCurve(5, degree, 0, nullptr, int(values.size()), values.data(), int(mults.size()), mults.data(),
                      t0, t1, numCtrl, xyz, numWeights, weights, false);
    return true;
}

bool NoxFromOBJTranslator::trimCurve(int degree, int numKnots, const float* knots, float t0, float t1,
                                     int numCtrl, const double* uvw, int numWeights, const double* weights)
{
    std::vector<double> values;
    std::vector<std::uint32_t> mults;
    objconv::compressKnots(numKnots, knots, values, mults);
    NATIVE.brepTrimCurve(1, degree, int(values.size()), values.data(), int(mults.size()), mults.data(), t0, t1,
                         numCtrl, uvw, numWeights, weights);
    return true;
}

bool NoxFromOBJTranslator::nurbsSurface(int uDegree, int vDegree, int numUKnots, const float* uKnots,
                                        int numVKnots, const float* vKnots, float uStart, float uEnd, float vStart,
                                        float vEnd, int numU, int numV, const double* xyz, int numWeights,
                                        const double* weights)
{
    std::vector<double> uValues, vValues;
    std::vector<std::uint32_t> uMults, vMults;
    objconv::compressKnots(numUKnots, uKnots, uValues, uMults);
    objconv::compressKnots(numVKnots, vKnots, vValues, vMults);
    std::vector<double> poles, ws;
    if (numU > 0 && numV > 0)
        objconv::uFastestToVFastest(xyz, numU, numV, 3, poles);
    if (weights && numWeights == numU * numV && numWeights > 0)
        objconv::uFastestToVFastest(weights, numU, numV, 1, ws);
    NATIVE.brepNurbsSurface(uDegree, vDegree, int(uValues.size()), uValues.data(), int(uMults.size()),
                            uMults.data(), int(vValues.size()), vValues.data(), int(vMults.size()), vMults.data(),
                            uStart, uEnd, vStart, vEnd, numU, numV, poles.data(), int(ws.size()),
                            ws.empty() ? nullptr : ws.data());
    return true;
}

bool NoxFromOBJTranslator::beginTrimmedSurface(int numLoops)
{
    m_builder.beginBrep(1);
    NATIVE.beginBrepTrimLoops(numLoops);
    return true;
}

bool NoxFromOBJTranslator::endTrimmedSurface()
{
    NATIVE.endBrepTrimLoops();
    NATIVE.endBrep();
    return true;
}

bool NoxFromOBJTranslator::beginTrimLoop(int numCurves)
{
    NATIVE.brepTrimLoop(numCurves);
    return true;
}

bool NoxFromOBJTranslator::material(const char* name, const float* colour1, const float* colour2,
                                    const float* colour3, float shininess, int, float transparency,
                                    const char* textureFile)
{
    const int id = m_nextMaterialId;
    if (textureFile && *textureFile) {
        ++m_lastImageId;
        ++m_lastTextureId;
        static const float border[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Flips v: the image's rows run the other way.
        MatAff4f flip = MatAff4f::scaling(Vector3f(1.0f, -1.0f, 1.0f)) * MatAff4f::translation(Vector3f(0.0f, -1.0f, 0.0f));
        GENERIC.imageFileItem(m_lastImageId, textureFile);
        GENERIC.textureItem(m_lastTextureId, 0, 0, 0, flip.data(), border, m_lastImageId, false, false, true);
        GENERIC.materialItem(id, name, colour2, colour2, colour2, shininess, 1.0f - transparency, 1,
                             &m_lastTextureId);
    } else {
        GENERIC.materialItem(id, name, colour2, colour1, colour3, shininess, 1.0f - transparency, 0, nullptr);
    }
    GENERIC.materialId(id);
    ++m_nextMaterialId;
    return true;
}

#undef NATIVE
#undef GENERIC
