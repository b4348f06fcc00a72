// Face sets for exporters that are not native: the seam where the exchange
// exporters' face-set preparation goes. What is here sends the face set as
// it is stored, made explicit (loop starts of quad sets, one loop per face
// when loops by face is empty) and baked into world space when the exporter
// refused the node's transform.
#include "NoxWriteAction.h"

#include "NoxToGenericTranslator.h"

#include "NoxGeom.h"
#include "NoxMaterial.h"
#include "NoxShape.h"

#include <algorithm>

namespace {

const int* intsOf(const PyxArray<int>& a)
{
    return a.empty() ? nullptr : a.data();
}

// Only what this code indexes is checked; the exporters check the rest.
bool allBelow(const PyxArray<int>& a, int n)
{
    for (int v : a)
        if (v < 0 || v >= n)
            return false;
    return true;
}

bool validLoopStarts(const PyxArray<int>& starts, int corners)
{
    int prev = 0;
    for (int v : starts) {
        if (v < prev || v > corners)
            return false;
        prev = v;
    }
    return true;
}

// The face set's arrays as they go out: the stored ones where they can go
// as they are, own copies where they had to be made explicit or baked.
struct ExplicitFaceSet {
    const PyxArray<Vector3f>* points = nullptr;
    const PyxArray<int>* faceLoops = nullptr;
    const PyxArray<int>* loopStarts = nullptr;
    const PyxArray<int>* indices = nullptr;
    const PyxArray<int>* uvIndices = nullptr;
    const PyxArray<Vector3f>* normals = nullptr;
    const PyxArray<int>* normalIndices = nullptr;

    PyxArray<Vector3f> ownPoints, ownNormals;
    PyxArray<int> ownLoopStarts, ownIndices, ownUVIndices, ownNormalIndices;

    int numLoops() const { return loopStarts->empty() ? 0 : loopStarts->getSize() - 1; }
    bool oneLoopPerFace() const
    {
        const PyxArray<int>& f = *faceLoops;
        for (std::size_t i = 0; i + 1 < f.size(); ++i)
            if (f[i + 1] - f[i] != 1)
                return false;
        return true;
    }
    // Under a mirror the corners of every loop run the other way, so faces
    // keep their outside.
    void reverseLoops()
    {
        auto reversed = [this](const PyxArray<int>*& a, PyxArray<int>& own) {
            if (a->empty())
                return;
            own = *a;
            for (int l = 0; l < numLoops(); ++l)
                std::reverse(own.begin() + std::ptrdiff_t((*loopStarts)[std::size_t(l)]),
                             own.begin() + std::ptrdiff_t((*loopStarts)[std::size_t(l) + 1]));
            a = &own;
        };
        reversed(indices, ownIndices);
        reversed(uvIndices, ownUVIndices);
        reversed(normalIndices, ownNormalIndices);
    }
};

} // namespace

bool NoxWriteAction::doFaceSetShapeForExport(const NoxShape* shape, bool&)
{
    const auto* geom = kCast<const NoxFaceSetGeom>(shape->getGeometry());
    if (!geom)
        return false;
    const NoxFaceSetData& data = geom->getData();
    if (data.getNumPoints() == 0)
        return false;
    NoxToGenericTranslator& t = *m_translator;
    const PyxArray<int> none;
    const PyxArray<Vector3f> noVectors;

    ExplicitFaceSet fs;
    fs.points = &data.getPoints();
    fs.indices = &data.getIndices();
    fs.faceLoops = &data.getFaceLoops();
    fs.loopStarts = &data.getLoopStarts();
    if (data.isQuadSet()) {
        fs.ownLoopStarts.reserve(std::size_t(data.getNumCorners() / 4 + 1));
        for (int c = 0; c <= data.getNumCorners(); c += 4)
            fs.ownLoopStarts.add(c);
        fs.loopStarts = &fs.ownLoopStarts;
        fs.faceLoops = &none;
    }
    if (fs.faceLoops->empty()) {
        m_explicitFaceLoops.resize(std::size_t(fs.numLoops() + 1));
        for (int l = 0; l <= fs.numLoops(); ++l)
            m_explicitFaceLoops[std::size_t(l)] = l;
        fs.faceLoops = &m_explicitFaceLoops;
    }
    const NoxCoordsUVWData& tex = data.getUVWData();
    const bool withUVs = m_faceSetFlagA && tex.getUVFlag() && tex.getUVIndices().getSize() == data.getNumCorners() &&
                         allBelow(tex.getUVIndices(), tex.getUVs().getSize());
    fs.uvIndices = withUVs ? &tex.getUVIndices() : &none;
    const bool withNormals = m_faceSetFlagB && !data.getNormals().empty() &&
                             data.getNormalIndices().getSize() == data.getNumCorners();
    fs.normals = withNormals ? &data.getNormals() : &noVectors;
    fs.normalIndices = withNormals ? &data.getNormalIndices() : &none;

    if (!pointsStayLocal()) {
        // Loops are turned round in place: their offsets must hold first.
        if (!validLoopStarts(*fs.loopStarts, data.getNumCorners()))
            return false;
        const MatAff4f m = getBakingMatrix();
        fs.ownPoints = *fs.points;
        for (Vector3f& p : fs.ownPoints)
            p = m.multPoint(p);
        fs.points = &fs.ownPoints;
        const bool mirror = m.determinant() < 0;
        if (!fs.normals->empty()) {
            fs.ownNormals = *fs.normals;
            for (Vector3f& n : fs.ownNormals) {
                n = m.multDirection(n).normalized();
                if (mirror)
                    n = -n;
            }
            fs.normals = &fs.ownNormals;
        }
        if (mirror)
            fs.reverseLoops();
    }

    // Faces with holes need the hole cutting of the preparation first.
    if (t.useFaceSetWithUVs && fs.oneLoopPerFace()) {
        auto* s = const_cast<NoxShape*>(shape);
        const NoxFaceDomainManager& domains = s->getDomainsManager();
        PyxArray<int> materialDomainIds, materialIds;
        for (int i = 0; i < domains.getNumFaceDomains(); ++i) {
            const NoxFaceDomain* d = domains.getFaceDomain(i);
            const NoxMaterialDomain* md = d ? d->getMaterialDomain() : nullptr;
            const NoxMaterial* material = md ? md->getMaterial() : nullptr;
            materialIds.add(material ? material->getId() : getCurrentMaterialId());
            materialDomainIds.add(md ? md->getId() : -1);
        }
        const PyxArray<Vector2f> noUVs;
        if (t.faceSetWithUVs(*fs.points, withUVs ? tex.getUVs() : noUVs, *fs.normals, materialDomainIds,
                             materialIds, domains.getDomainsByFace(), *fs.loopStarts, *fs.indices, *fs.uvIndices,
                             *fs.normalIndices, none))
            return true;
    }

    // The plain form: UVs one per corner, as the file records take them;
    // normals need the split by normal of the preparation, so none yet.
    const PyxArray<int>& uvi = *fs.uvIndices;
    std::vector<float>& cornerUVs = m_cornerUVs;
    cornerUVs.resize(uvi.size() * 2);
    for (std::size_t c = 0; c < uvi.size(); ++c) {
        const Vector2f& uv = tex.getUVs()[std::size_t(uvi[c])];
        cornerUVs[2 * c] = uv.x;
        cornerUVs[2 * c + 1] = uv.y;
    }
    return t.faceSet(fs.points->getSize(), &(*fs.points)[0].x, fs.faceLoops->getSize(), intsOf(*fs.faceLoops),
                     fs.loopStarts->getSize(), intsOf(*fs.loopStarts), fs.indices->getSize(), intsOf(*fs.indices), 0,
                     nullptr, int(uvi.size()), cornerUVs.empty() ? nullptr : cornerUVs.data(), 0, nullptr);
}
