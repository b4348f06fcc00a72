#include "NoxPolygonTess.h"

#include <GL/glu.h>

#include <deque>
#include <new>

struct NoxPolygonTess::State {
    Arrays arrays;
    // Vertex records handed to the tessellator: the face's corners, then one
    // per crossing. A deque, so that records keep their address as it grows.
    std::deque<NoxTessCorner> records;
    std::vector<GLdouble> coords;
    std::vector<NoxTessCorner> triangles;
    bool error = false;
};

namespace {

using State = NoxPolygonTess::State;

void GLAPIENTRY onBegin(GLenum, void*) {}

void GLAPIENTRY onVertex(void* vertex, void* data)
{
    auto* s = static_cast<State*>(data);
    try {
        s->triangles.push_back(*static_cast<const NoxTessCorner*>(vertex));
    } catch (const std::bad_alloc&) {
        s->error = true;
    }
}

void GLAPIENTRY onEnd(void*) {}

// Registered only so that the tessellator sends separate triangles, never
// fans or strips.
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY onError(GLenum, void* data)
{
    static_cast<State*>(data)->error = true;
}

void GLAPIENTRY onCombine(GLdouble coords[3], void* vertexData[4], GLfloat weight[4], void** out, void* data)
{
    auto* s = static_cast<State*>(data);
    const NoxTessCorner* in[4];
    int n = 0;
    for (int i = 0; i < 4; ++i)
        if (vertexData[i])
            in[n++] = static_cast<const NoxTessCorner*>(vertexData[i]);
    *out = n > 0 ? vertexData[0] : nullptr;
    if (n == 0)
        return;
    PyxArray<Vector3f>& points = *s->arrays.points;
    const Vector3f p{float(coords[0]), float(coords[1]), float(coords[2])};
    // Coincident corners are merged, not doubled: the first one stands for all.
    bool same = true;
    for (int i = 0; i < n && same; ++i)
        same = points[std::size_t(in[i]->point)] == p;
    if (same)
        return;
    try {
        NoxTessCorner c;
        c.point = points.getSize();
        points.push_back(p);
        PyxArray<Vector2f>* uvs = s->arrays.uvs;
        bool haveUV = uvs != nullptr;
        for (int i = 0; i < n; ++i)
            haveUV = haveUV && in[i]->uv >= 0;
        if (haveUV) {
            Vector2f uv;
            float w = 0;
            PyxArray<float>* ws = s->arrays.ws;
            const bool haveW = ws && ws->size() == uvs->size();
            for (int i = 0; i < n; ++i) {
                uv = uv + (*uvs)[std::size_t(in[i]->uv)] * weight[i];
                if (haveW)
                    w += (*ws)[std::size_t(in[i]->uv)] * weight[i];
            }
            c.uv = uvs->getSize();
            uvs->push_back(uv);
            if (haveW)
                ws->push_back(w);
        }
        PyxArray<Vector3f>* normals = s->arrays.normals;
        bool haveN = normals != nullptr;
        for (int i = 0; i < n; ++i)
            haveN = haveN && in[i]->normal >= 0;
        if (haveN) {
            Vector3f v;
            for (int i = 0; i < n; ++i)
                v += (*normals)[std::size_t(in[i]->normal)] * weight[i];
            c.normal = normals->getSize();
            normals->push_back(v.normalized());
        }
        s->records.push_back(c);
        *out = &s->records.back();
    } catch (const std::bad_alloc&) {
        s->error = true;
    }
}

template <class F>
_GLUfuncptr callback(F f)
{
    // GLU takes every callback as a function without arguments.
    return reinterpret_cast<_GLUfuncptr>(f);
}

} // namespace

NoxPolygonTess::NoxPolygonTess() : m_state(new State)
{
    GLUtesselator* t = gluNewTess();
    m_tess = t;
    if (!t)
        return;
    gluTessCallback(t, GLU_TESS_BEGIN_DATA, callback(&onBegin));
    gluTessCallback(t, GLU_TESS_VERTEX_DATA, callback(&onVertex));
    gluTessCallback(t, GLU_TESS_END_DATA, callback(&onEnd));
    gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, callback(&onEdgeFlag));
    gluTessCallback(t, GLU_TESS_ERROR_DATA, callback(&onError));
    gluTessCallback(t, GLU_TESS_COMBINE_DATA, callback(&onCombine));
    gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
}

NoxPolygonTess::~NoxPolygonTess()
{
    if (m_tess)
        gluDeleteTess(static_cast<GLUtesselator*>(m_tess));
    delete m_state;
}

Vector3f NoxPolygonTess::loopNormal(const PyxArray<Vector3f>& points, const NoxTessCorner* corners, int n)
{
    Vector3f nrm;
    for (int i = 0; i < n; ++i) {
        const Vector3f& a = points[std::size_t(corners[i].point)];
        const Vector3f& b = points[std::size_t(corners[(i + 1) % n].point)];
        nrm.x += (a.y - b.y) * (a.z + b.z);
        nrm.y += (a.z - b.z) * (a.x + b.x);
        nrm.z += (a.x - b.x) * (a.y + b.y);
    }
    return nrm;
}

bool NoxPolygonTess::triangulate(const NoxTessCorner* corners, const int* loopStarts, int numLoops, Arrays arrays,
                                 std::vector<NoxTessCorner>& out)
{
    auto* t = static_cast<GLUtesselator*>(m_tess);
    if (!t || !arrays.points || numLoops <= 0)
        return false;
    State& s = *m_state;
    s.arrays = arrays;
    s.records.clear();
    s.triangles.clear();
    s.error = false;
    const int first = loopStarts[0], numCorners = loopStarts[numLoops] - first;
    const PyxArray<Vector3f>& points = *arrays.points;
    const Vector3f normal = loopNormal(points, corners + first, loopStarts[1] - first);
    // The tessellator keeps pointers to the coordinates until the end.
    s.coords.resize(3 * std::size_t(numCorners));
    for (int k = 0; k < numCorners; ++k)
        s.records.push_back(corners[first + k]);
    gluTessNormal(t, normal.x, normal.y, normal.z);
    gluTessBeginPolygon(t, &s);
    for (int l = 0; l < numLoops; ++l) {
        gluTessBeginContour(t);
        for (int k = loopStarts[l] - first; k < loopStarts[l + 1] - first; ++k) {
            const Vector3f& p = points[std::size_t(corners[first + k].point)];
            GLdouble* c = &s.coords[3 * std::size_t(k)];
            c[0] = p.x;
            c[1] = p.y;
            c[2] = p.z;
            gluTessVertex(t, c, &s.records[std::size_t(k)]);
        }
        gluTessEndContour(t);
    }
    gluTessEndPolygon(t);
    if (s.error || s.triangles.size() % 3 != 0)
        return false;

    // Triangles turn like the outer loop, whatever the tessellator's habit.
    const bool haveNormal = normal.dot(normal) > 0;
    for (std::size_t i = 0; i + 2 < s.triangles.size(); i += 3) {
        const Vector3f& a = points[std::size_t(s.triangles[i].point)];
        const Vector3f& b = points[std::size_t(s.triangles[i + 1].point)];
        const Vector3f& c = points[std::size_t(s.triangles[i + 2].point)];
        if (haveNormal && (b - a).cross(c - a).dot(normal) < 0)
            std::swap(s.triangles[i + 1], s.triangles[i + 2]);
    }
    out.insert(out.end(), s.triangles.begin(), s.triangles.end());
    return true;
}
