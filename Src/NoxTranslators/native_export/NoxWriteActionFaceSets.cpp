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

struct ExplicitFaceSet {
    PyxArray<Vector3f> points;
    PyxArray<int> faceLoops;
    PyxArray<int> loopStarts;
    PyxArray<int> indices;
    PyxArray<int> uvIndices;
    PyxArray<Vector3f> normals;
    PyxArray<int> normalIndices;

    int numLoops() const { return loopStarts.empty() ? 0 : loopStarts.getSize() - 1; }
    bool oneLoopPerFace() const
    {
        for (int f = 0; f + 1 < faceLoops.getSize(); ++f)
            if (faceLoops[std::size_t(f) + 1] - faceLoops[std::size_t(f)] != 1)
                return false;
        return true;
    }
    // Under a mirror the corners of every loop run the other way, so faces
    // keep their outside.
    void reverseLoops()
    {
        for (int l = 0; l < numLoops(); ++l) {
            const auto from = std::ptrdiff_t(loopStarts[std::size_t(l)]);
            const auto to = std::ptrdiff_t(loopStarts[std::size_t(l) + 1]);
            for (PyxArray<int>* a : {&indices, &uvIndices, &normalIndices})
                if (!a->empty())
                    std::reverse(a->begin() + from, a->begin() + to);
        }
    }
};

} // namespace

bool NoxWriteAction::doFaceSetShapeForExport(const NoxShape* shape, bool&)
{
    const auto* geom = kCast<const NoxFaceSetGeom>(shape->getGeometry());
    if (!geom)
        return false;
    const NoxFaceSetData& data = geom->getData();
    // The arrays are indexed below: an inconsistent face set is not sent.
    if (!data.isValid() || data.getNumPoints() == 0)
        return false;
    NoxToGenericTranslator& t = *m_translator;

    ExplicitFaceSet fs;
    fs.points = data.getPoints();
    fs.indices = data.getIndices();
    if (data.isQuadSet()) {
        for (int c = 0; c <= data.getNumCorners(); c += 4)
            fs.loopStarts.add(c);
    } else {
        fs.loopStarts = data.getLoopStarts();
        fs.faceLoops = data.getFaceLoops();
    }
    if (fs.faceLoops.empty())
        for (int l = 0; l <= fs.numLoops(); ++l)
            fs.faceLoops.add(l);
    const NoxCoordsUVWData& tex = data.getUVWData();
    const bool withUVs = m_faceSetFlagA && tex.getUVFlag() && tex.getUVIndices().getSize() == data.getNumCorners();
    if (withUVs)
        fs.uvIndices = tex.getUVIndices();
    if (m_faceSetFlagB && !data.getNormals().empty() && data.getNormalIndices().getSize() == data.getNumCorners()) {
        fs.normals = data.getNormals();
        fs.normalIndices = data.getNormalIndices();
    }

    if (!pointsStayLocal()) {
        const MatAff4f m = getBakingMatrix();
        for (Vector3f& p : fs.points)
            p = m.multPoint(p);
        const bool mirror = m.determinant() < 0;
        for (Vector3f& n : fs.normals) {
            n = m.multDirection(n).normalized();
            if (mirror)
                n = -n;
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
        if (t.faceSetWithUVs(fs.points, withUVs ? tex.getUVs() : noUVs, fs.normals, materialDomainIds, materialIds,
                             domains.getDomainsByFace(), fs.loopStarts, fs.indices, fs.uvIndices, fs.normalIndices,
                             PyxArray<int>()))
            return true;
    }

    // The plain form: UVs one per corner, as the file records take them;
    // normals need the split by normal of the preparation, so none yet.
    PyxArray<float> cornerUVs;
    for (int uvi : fs.uvIndices) {
        const Vector2f& uv = tex.getUVs()[std::size_t(uvi)];
        cornerUVs.add(uv.x);
        cornerUVs.add(uv.y);
    }
    auto ints = [](const PyxArray<int>& a) { return a.empty() ? nullptr : a.data(); };
    return t.faceSet(fs.points.getSize(), &fs.points[0].x, fs.faceLoops.getSize(), ints(fs.faceLoops),
                     fs.loopStarts.getSize(), ints(fs.loopStarts), fs.indices.getSize(), ints(fs.indices), 0, nullptr,
                     cornerUVs.getSize() / 2, cornerUVs.empty() ? nullptr : cornerUVs.data(), 0, nullptr);
}
