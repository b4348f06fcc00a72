/*
 * Gathers vertices, texture coordinates and faces from a reader and hands them on as one indexed
 * face set. Coordinates pile up in flat lists owned by the collector, while faces go to the
 * current object, which is made on first need. Faces must follow the points they refer to, since
 * addFace turns relative indices into positions using the counts at that moment. Closing brackets
 * the object's send with beginShape and endShape; the coordinate lists outlive it, so a later
 * object still counts from the first vertex.
 */
#include "Sculpt2IlvoData.h"

#include "NoxServices.h"
#include "SculptFormat.h"

#include <cstring>

void SculptObject::send(Sculpt2IlvoData*) {}

Sculpt2IlvoData::~Sculpt2IlvoData() = default;

void Sculpt2IlvoData::addVertex(float x, float y, float z, float w)
{
    // Three floats per point, as in the normals and texture coordinates: the counts are the list
    // sizes divided by 3.
    m_vertices.insert(m_vertices.end(), {x, y, z});
    m_weights.push_back(w);
}

void Sculpt2IlvoData::addVertex(float x, float y, float z)
{
    addVertex(x, y, z, 1.0f);
}

void Sculpt2IlvoData::addTextCoord(float u)
{
    addTextCoord(u, 0.0f, 0.0f);
}

void Sculpt2IlvoData::addTextCoord(float u, float v)
{
    addTextCoord(u, v, 0.0f);
}

void Sculpt2IlvoData::addTextCoord(float u, float v, float w)
{
    m_textureCoords.insert(m_textureCoords.end(), {u, v, w});
}

void Sculpt2IlvoData::addVertexNormal(float x, float y, float z)
{
    m_normals.insert(m_normals.end(), {x, y, z});
}

void Sculpt2IlvoData::reserve(std::size_t vertices, std::size_t faces, std::size_t corners)
{
    m_vertices.reserve(3 * vertices);
    m_weights.reserve(vertices);
    // The index lists to reserve belong to the current object, so one is made now if there is
    // none. One face start more is set aside for the closing one that send appends.
    needObject("default");
    auto* set = static_cast<SculptFaceSet*>(m_current.get());
    set->faceStarts.reserve(faces + 1);
    set->vertexIndices.reserve(corners);
    set->uvIndices.reserve(corners);
}

namespace {

// 1-based indices count from the start, others back from the end.
inline int toPosition(int index, int count)
{
    // With 4 vertices, 1 gives 0 and -1 gives 3; 0 gives 4, past the end, which send refuses for
    // vertices.
    return index >= 1 ? index - 1 : index + count;
}

} // namespace

void Sculpt2IlvoData::addFace(int n, const int* v, const int* vt, const int* vn)
{
    if (n < 1 || !v)
        return;
    needObject("default");
    auto* set = static_cast<SculptFaceSet*>(m_current.get());
    set->setEmpty(false);
    set->faceStarts.push_back(int(set->vertexIndices.size()));
    const int nv = getVertexCount(), nt = getTextureCoordCount(), nn = getNormalCount();
    for (int i = 0; i < n; ++i) {
        set->vertexIndices.push_back(toPosition(v[i], nv));
        if (vt)
            set->uvIndices.push_back(toPosition(vt[i], nt));
        if (vn)
            set->normalIndices.push_back(toPosition(vn[i], nn));
    }
}

void Sculpt2IlvoData::setObjectName(const char* name)
{
    if (m_current && name)
        m_current->setName(name);
}

const char* Sculpt2IlvoData::getCurrentName()
{
    if (m_names.empty())
        m_names.emplace_back("default");
    return m_names.back().c_str();
}

void Sculpt2IlvoData::setCurrentName(const char* name)
{
    if (!name || std::strcmp(name, "default") == 0)
        name = getCurrentName();
    m_names.emplace_back(name);
}

void Sculpt2IlvoData::needObject(const char* name)
{
    if (m_current)
        return;
    setCurrentName(name);
    m_current = std::make_unique<SculptFaceSet>(getCurrentName());
}

void Sculpt2IlvoData::close()
{
    if (!m_current)
        return;
    m_format.beginShape(true, m_current->getName().c_str());
    m_current->send(this);
    m_current.reset();
    m_format.endShape();
}

void SculptFaceSet::send(Sculpt2IlvoData* collector)
{
    const int corners = int(vertexIndices.size());
    // Closes the last face, so that each face ends where the next entry begins; send therefore
    // suits one call per object.
    faceStarts.push_back(corners);
    // Vertices in the order of their first use, numbered from 0.
    const std::vector<float>& vertices = collector->getVertices();
    const int nv = collector->getVertexCount();
    std::vector<int> number(std::size_t(nv), -1);
    std::vector<int> corner(static_cast<std::size_t>(corners));
    std::vector<float> points;
    points.reserve(vertices.size());
    int used = 0;
    for (int c = 0; c < corners; ++c) {
        const int v = vertexIndices[std::size_t(c)];
        if (v < 0 || v >= nv) {
            // Nothing has been sent yet, so the shape gets no faces from this object.
            NoxSdkLog::out("TGA sculpt map: a face names vertex %d of %d; the map is not imported\n", v, nv);
            return;
        }
        // Corners 7, 3, 7 become 0, 1, 0, and points holds vertex 7 before vertex 3.
        int& k = number[std::size_t(v)];
        if (k < 0) {
            k = used++;
            points.insert(points.end(), vertices.begin() + 3 * std::ptrdiff_t(v),
                          vertices.begin() + 3 * std::ptrdiff_t(v) + 3);
        }
        corner[std::size_t(c)] = k;
    }
    const std::vector<float>& uvs = collector->getTextureCoords();
    collector->getFormat().SculptfaceSetIndexedUVs(
        used, points.data(), int(faceStarts.size()), faceStarts.data(), corners, corner.data(),
        int(uvIndices.size()), uvIndices.data(), collector->getTextureCoordCount(), uvs.data(),
        collector->getWidth(), collector->getHeight());
}
