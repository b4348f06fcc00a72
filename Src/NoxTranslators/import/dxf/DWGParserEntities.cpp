// Entity by entity: what each kind of the drawing becomes.
#include "DWGFormat.h"
#include "DWGParser.h"

#include "NoxServices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The object coordinate system of an extrusion direction (the arbitrary axis
// algorithm of the file formats): rows are the images of the X, Y and Z axes.
MatAff4f ocsMatrix(const DwgPoint3& extrusion)
{
    double nx = extrusion.x, ny = extrusion.y, nz = extrusion.z;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    MatAff4f m;
    if (!(len > 0) || !std::isfinite(len))
        return m;
    nx /= len;
    ny /= len;
    nz /= len;
    if (nx == 0 && ny == 0 && nz == 1)
        return m;
    double ax, ay, az;
    if (std::fabs(nx) < 1.0 / 64 && std::fabs(ny) < 1.0 / 64) {
        // World Y x N.
        ax = nz;
        ay = 0;
        az = -nx;
    } else {
        // World Z x N.
        ax = -ny;
        ay = nx;
        az = 0;
    }
    const double al = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= al;
    ay /= al;
    az /= al;
    // N x Ax.
    const double bx = ny * az - nz * ay, by = nz * ax - nx * az, bz = nx * ay - ny * ax;
    const float v[16] = {float(ax), float(ay), float(az), 0, float(bx), float(by), float(bz), 0,
                         float(nx), float(ny), float(nz), 0, 0,         0,         0,         1};
    return MatAff4f(v);
}

// p * m, in double precision, as three floats.
void transform(const MatAff4f& m, double x, double y, double z, float* out)
{
    for (int c = 0; c < 3; ++c)
        out[c] = float(x * m[0][c] + y * m[1][c] + z * m[2][c] + m[3][c]);
}

void append(std::vector<float>& list, const MatAff4f& m, double x, double y, double z)
{
    float p[3];
    transform(m, x, y, z, p);
    list.insert(list.end(), p, p + 3);
}

bool finitePoint(const DwgPoint3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Pieces of the arc a bulge describes over a segment: the arc's sweep is
// 4 atan(bulge); as many pieces as an arc of that sweep gets, at least 3.
int bulgePieces(double bulge)
{
    const double sweep = std::fabs(4.0 * std::atan(bulge));
    return std::max(3, int(16.0 * sweep));
}

// The points strictly inside the arc from a to b of the bulge, in the plane.
template <class Out>
void bulgeArc(double ax, double ay, double bx, double by, double bulge, Out&& out)
{
    if (bulge == 0 || !std::isfinite(bulge))
        return;
    const double dx = bx - ax, dy = by - ay;
    const double chord = std::sqrt(dx * dx + dy * dy);
    if (!(chord > 0))
        return;
    const double sweep = 4.0 * std::atan(bulge); // signed: positive counterclockwise
    // Centre: from the chord's midpoint along its normal.
    const double sagittaRatio = (1.0 - bulge * bulge) / (4.0 * bulge); // distance to centre / chord
    const double mx = (ax + bx) / 2 - dy * sagittaRatio, my = (ay + by) / 2 + dx * sagittaRatio;
    const double r = std::hypot(ax - mx, ay - my);
    const double a0 = std::atan2(ay - my, ax - mx);
    const int pieces = bulgePieces(bulge);
    for (int k = 1; k < pieces; ++k) {
        const double a = a0 + sweep * k / pieces;
        out(mx + r * std::cos(a), my + r * std::sin(a));
    }
}

} // namespace

void DWGParser::convertEntity(const DwgEntityHeader& header, const DwgEntityBody& body, int depth)
{
    const DwgEntityType type = header.type;
    const bool isFace = type == DwgEntityType::kFace3d || type == DwgEntityType::kSolid ||
                        type == DwgEntityType::kTrace;
    // Faces in a run share the layer of their first: a run ends before an
    // entity of another kind or layer sets its own layer.
    if (!isFace || header.layer != m_faceLayer)
        flush3DFaces();
    if (isFace)
        m_faceLayer = header.layer;
    // The entities of a polyline end at its SEQEND; anything else ends it too.
    if (m_pending != Pending::kNone && type != DwgEntityType::kVertex && type != DwgEntityType::kSeqEnd)
        sequenceEnd();
    if (type != DwgEntityType::kVertex && type != DwgEntityType::kSeqEnd)
        layerOf(header);

    if (depth > 0) {
        if (m_expanded >= kMaxExpandedEntities) {
            m_expansionCapped = true;
            return;
        }
        ++m_expanded;
    }

    const bool draw = m_visibility.top() && !header.invisible;
    const MatAff4f& current = currentMatrix();

    switch (type) {
    case DwgEntityType::kLine:
        if (draw) {
            m_points.clear();
            append(m_points, current, body.points[0].x, body.points[0].y, body.points[0].z);
            append(m_points, current, body.points[1].x, body.points[1].y, body.points[1].z);
            m_format.line3D(2, m_points.data(), false);
        }
        break;
    case DwgEntityType::kPoint:
        if (draw) {
            // A point is one shape of one point.
            m_points.clear();
            append(m_points, current, body.points[0].x, body.points[0].y, body.points[0].z);
            m_format.line3D(1, m_points.data(), false);
        }
        break;
    case DwgEntityType::kCircle:
    case DwgEntityType::kArc:
        if (draw) {
            const MatAff4f placement = ocsMatrix(header.extrusion) * current;
            const float centre[3] = {float(body.points[0].x), float(body.points[0].y), float(body.points[0].z)};
            m_format.setTransform(placement.data());
            if (type == DwgEntityType::kCircle)
                m_format.circle(centre, float(body.radius));
            else
                m_format.arcCircle(centre, float(body.radius), float(body.startAngle), float(body.endAngle));
            m_format.setTransform(MatAff4f().data());
        }
        break;
    case DwgEntityType::kEllipse:
        if (draw) {
            const DwgPoint3* p = body.points;
            const DwgPoint3& n = header.extrusion;
            const float data[9] = {float(p[0].x), float(p[0].y), float(p[0].z), float(p[1].x), float(p[1].y),
                                   float(p[1].z), float(n.x),    float(n.y),    float(n.z)};
            m_format.setTransform(current.data());
            m_format.ellipse(data, float(body.ratio), float(body.startAngle), float(body.endAngle));
            m_format.setTransform(MatAff4f().data());
        }
        break;
    case DwgEntityType::kSpline:
        if (draw)
            spline(body);
        break;
    case DwgEntityType::kBlock: {
        MatAff4f base = MatAff4f::translation(
            Vector3f(float(-body.points[0].x), float(-body.points[0].y), float(-body.points[0].z)));
        pushMatrix(base);
        m_visibility.push(draw);
        break;
    }
    case DwgEntityType::kEndBlk:
        // The bottom level is the drawing's own and stays.
        if (m_visibility.size() > 1)
            m_visibility.pop();
        popMatrix();
        break;
    case DwgEntityType::kInsert:
        insertBlock(header, body, draw, depth);
        break;
    case DwgEntityType::kSeqEnd:
        sequenceEnd();
        break;
    case DwgEntityType::kPolyline: {
        const int f = body.flags;
        m_polylineFlags = f;
        m_pending = (f & kDwgPolylinePolyface) ? Pending::kPolyface
                    : (f & kDwgPolylineMesh)   ? Pending::kMesh
                    : (f & kDwgPolylineClosed) ? Pending::kClosed
                                               : Pending::kOpen;
        m_polyline2d = !(f & (kDwgPolyline3d | kDwgPolylineMesh | kDwgPolylinePolyface));
        m_meshM = body.meshM;
        m_meshN = body.meshN;
        m_elevation = body.points[0].z;
        m_polylineOcs = m_polyline2d ? ocsMatrix(header.extrusion) * current : current;
        m_polylineDrawn = draw;
        m_polylineLayer = header.layer;
        m_points.clear();
        m_local.clear();
        m_bulges.clear();
        m_indices.clear();
        m_faceCount = 0;
        break;
    }
    case DwgEntityType::kVertex:
        if (m_pending != Pending::kNone && m_polylineDrawn && !header.invisible)
            vertex(body);
        break;
    case DwgEntityType::kFace3d:
        if (draw)
            addFace(body.points, current, false);
        break;
    case DwgEntityType::kSolid:
    case DwgEntityType::kTrace:
        if (draw)
            addFace(body.points, ocsMatrix(header.extrusion) * current, true);
        break;
    case DwgEntityType::kLwPolyline:
        if (draw)
            lwPolyline(body, ocsMatrix(header.extrusion) * current);
        break;
    case DwgEntityType::kText:
        notConverted("TEXT");
        break;
    case DwgEntityType::kMText:
        notConverted("MTEXT");
        break;
    case DwgEntityType::kAttdef:
        notConverted("ATTDEF");
        break;
    case DwgEntityType::kAttrib:
        notConverted("ATTRIB");
        break;
    case DwgEntityType::kDimension:
        notConverted("DIMENSION");
        break;
    case DwgEntityType::kViewport:
        // Views of paper space, no geometry.
        break;
    case DwgEntityType::kOther:
        notConverted(header.otherName ? header.otherName : "unknown");
        break;
    case DwgEntityType::kNone:
        break;
    }
}

void DWGParser::insertBlock(const DwgEntityHeader& header, const DwgEntityBody& body, bool draw, int depth)
{
    const int block = body.block;
    if (block < 0 || block >= m_drawing->blockCount() || !m_drawing->blockDefined(block))
        return;
    // A block met again inside its own expansion would never end: it is
    // drawn up to that repeat.
    if (std::find(m_insertStack.begin(), m_insertStack.end(), block) != m_insertStack.end()) {
        ++m_selfInserts[block];
        return;
    }
    if (depth >= kMaxInsertDepth) {
        m_depthCapped = true;
        return;
    }
    const DwgPoint3& s = body.scale;
    const DwgPoint3& at = body.points[0];
    if (!finitePoint(s) || !finitePoint(at) || !std::isfinite(body.rotation))
        return;
    const MatAff4f after = MatAff4f::rotation(Vector3f(0, 0, 1), float(body.rotation)) *
                           MatAff4f::translation(Vector3f(float(at.x), float(at.y), float(at.z))) *
                           ocsMatrix(header.extrusion);
    const MatAff4f scale = MatAff4f::scaling(Vector3f(float(s.x), float(s.y), float(s.z)));
    // A grid insert repeats the block at column and row spacings, taken in the
    // insert's rotated plane.
    const int columns = std::max(1, body.columns), rows = std::max(1, body.rows);
    m_insertStack.push_back(block);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (m_expanded >= kMaxExpandedEntities) {
                m_expansionCapped = true;
                break;
            }
            if (r > 0 || c > 0)
                ++m_expanded; // every copy counts, so empty blocks cannot loop for long
            const MatAff4f offset = MatAff4f::translation(
                Vector3f(float(c * body.columnSpacing), float(r * body.rowSpacing), 0.0f));
            pushMatrix(scale * offset * after);
            m_visibility.push(draw);
            convertList(block, depth + 1);
            flush3DFaces();
            if (m_pending != Pending::kNone)
                sequenceEnd();
            if (m_visibility.size() > 1)
                m_visibility.pop();
            popMatrix();
        }
    }
    m_insertStack.pop_back();
}

void DWGParser::vertex(const DwgEntityBody& body)
{
    const int f = body.flags;
    const DwgPoint3& p = body.points[0];
    if (m_pending == Pending::kPolyface) {
        if ((f & kDwgVertexFaceRecord) && !(f & kDwgVertexMesh)) {
            // Indices are 1-based, negative for a hidden edge; a repeat of the
            // one before (a triangle's fourth) is no new corner.
            const std::size_t start = m_indices.size();
            const int known = int(m_points.size() / 3);
            for (int k = 0; k < 4; ++k) {
                const int idx = body.indices[k];
                const int v = (idx < 0 ? -(idx + 1) : idx - 1);
                if (idx == 0 || v >= known)
                    continue;
                if (m_indices.size() > start && m_indices.back() == v)
                    continue;
                if (m_indices.size() - start >= 2 && m_indices[start] == v && k == 3)
                    continue;
                m_indices.push_back(v);
            }
            if (m_indices.size() - start >= 3) {
                m_indices.push_back(-1);
                ++m_faceCount;
            } else {
                // A point or an edge: no face.
                m_indices.resize(start);
                ++m_degenerateFaces;
            }
        } else if (f & kDwgVertexMesh) {
            append(m_points, m_polylineOcs, p.x, p.y, p.z);
        }
        return;
    }
    if (m_pending == Pending::kMesh) {
        if (f & kDwgVertexMesh)
            append(m_points, m_polylineOcs, p.x, p.y, p.z);
        return;
    }
    // The frame of a spline-fit polyline is not its shape.
    if (f & kDwgVertexSplineFrameControl)
        return;
    if (m_polyline2d) {
        // In the polyline's plane at its elevation.
        append(m_points, m_polylineOcs, p.x, p.y, m_elevation);
        m_local.insert(m_local.end(), {p.x, p.y});
        m_bulges.push_back((m_polylineFlags & (kDwgPolylineCurveFit | kDwgPolylineSplineFit)) ? 0.0 : body.bulge);
    } else {
        append(m_points, m_polylineOcs, p.x, p.y, p.z);
    }
}

void DWGParser::sequenceEnd()
{
    const Pending mode = m_pending;
    m_pending = Pending::kNone;
    if (mode == Pending::kNone || !m_polylineDrawn)
        return;
    if (m_polylineLayer >= 0) {
        DwgEntityHeader h;
        h.layer = m_polylineLayer;
        layerOf(h);
    }
    const int n = int(m_points.size() / 3);
    switch (mode) {
    case Pending::kOpen:
    case Pending::kClosed: {
        const bool closed = mode == Pending::kClosed;
        if (m_polyline2d && std::any_of(m_bulges.begin(), m_bulges.end(), [](double b) { return b != 0; })) {
            // Arc segments, computed in the polyline's plane.
            std::vector<float> out;
            for (int i = 0; i < n; ++i) {
                out.insert(out.end(), m_points.begin() + 3 * i, m_points.begin() + 3 * i + 3);
                const int j = i + 1 < n ? i + 1 : (closed ? 0 : -1);
                if (j < 0 || n < 2)
                    continue;
                bulgeArc(m_local[2 * std::size_t(i)], m_local[2 * std::size_t(i) + 1], m_local[2 * std::size_t(j)],
                         m_local[2 * std::size_t(j) + 1], m_bulges[std::size_t(i)], [&](double x, double y) {
                             append(out, m_polylineOcs, x, y, m_elevation);
                         });
            }
            m_format.line3D(int(out.size() / 3), out.data(), closed);
        } else {
            m_format.line3D(n, n ? m_points.data() : nullptr, closed);
        }
        break;
    }
    case Pending::kPolyface:
        m_format.indexedFaceSet(n, n ? m_points.data() : nullptr, m_faceCount, int(m_indices.size()),
                                m_indices.empty() ? nullptr : m_indices.data());
        break;
    case Pending::kMesh:
        polygonMesh();
        break;
    case Pending::kNone:
        break;
    }
    m_points.clear();
    m_local.clear();
    m_bulges.clear();
    m_indices.clear();
    m_faceCount = 0;
}

void DWGParser::polygonMesh()
{
    // M rows of N vertices; closed in M (flag 1) and in N (flag 32) wrap
    // around. Only quads whose corners were all read.
    const int n = int(m_points.size() / 3);
    const long long m = m_meshM, cols = m_meshN;
    if (m < 1 || cols < 1 || m * cols > n) {
        if (n > 0)
            NoxSdkLog::out("%s: polygon mesh of %lld x %lld vertices holds %d; its missing quads are dropped\n",
                           m_logTag, m, cols, n);
    }
    m_indices.clear();
    m_faceCount = 0;
    const bool closedM = m_polylineFlags & kDwgPolylineClosed, closedN = m_polylineFlags & kDwgPolylineMeshClosedN;
    const long long rowsDone = m >= 1 && cols >= 1 ? std::min(m, n / cols) : 0;
    for (long long i = 0; i < (closedM ? rowsDone : rowsDone - 1); ++i) {
        const long long i1 = (i + 1) % rowsDone;
        for (long long j = 0; j < (closedN ? cols : cols - 1); ++j) {
            const long long j1 = (j + 1) % cols;
            if (rowsDone < 2 || cols < 2)
                continue;
            m_indices.insert(m_indices.end(), {int(i * cols + j), int(i * cols + j1), int(i1 * cols + j1),
                                               int(i1 * cols + j), -1});
            ++m_faceCount;
        }
    }
    m_format.indexedFaceSet(n, n ? m_points.data() : nullptr, m_faceCount, int(m_indices.size()),
                            m_indices.empty() ? nullptr : m_indices.data());
}

void DWGParser::lwPolyline(const DwgEntityBody& body, const MatAff4f& ocs)
{
    DwgDataStream stream;
    if (!m_drawing->openDataStream(body, stream))
        return;
    const bool bulges = body.flags & kDwgLwBulges, widths = body.flags & kDwgLwWidths;
    const bool closed = body.flags & kDwgLwClosed;
    // Grown with what the stream really holds, whatever the count says.
    m_points.clear();
    struct V {
        double x, y, bulge;
    };
    std::vector<V> vs;
    for (int i = 0; i < body.vertexCount; ++i) {
        V v{0, 0, 0};
        if (!stream.read2Doubles(v.x, v.y))
            break;
        double w;
        if (bulges && !stream.readDouble(v.bulge))
            break;
        if (widths && !(stream.readDouble(w) && stream.readDouble(w)))
            break;
        vs.push_back(v);
    }
    const int n = int(vs.size());
    for (int i = 0; i < n; ++i) {
        append(m_points, ocs, vs[std::size_t(i)].x, vs[std::size_t(i)].y, body.elevation);
        const int j = i + 1 < n ? i + 1 : (closed ? 0 : -1);
        if (j < 0 || n < 2)
            continue;
        bulgeArc(vs[std::size_t(i)].x, vs[std::size_t(i)].y, vs[std::size_t(j)].x, vs[std::size_t(j)].y,
                 vs[std::size_t(i)].bulge,
                 [&](double x, double y) { append(m_points, ocs, x, y, body.elevation); });
    }
    m_format.line3D(int(m_points.size() / 3), m_points.empty() ? nullptr : m_points.data(), closed);
}

void DWGParser::spline(const DwgEntityBody& body)
{
    DwgDataStream stream;
    if (!m_drawing->openDataStream(body, stream))
        return;
    const bool rational = body.flags & kDwgSplineRational;
    std::vector<float> knots, control, weights, fit;
    // Counts are what the loader read; the stream holds exactly them.
    double a, b, c;
    for (int i = 0; i < body.knotCount && stream.readDouble(a); ++i)
        knots.push_back(float(a));
    for (int i = 0; i < body.controlCount && stream.read3Doubles(a, b, c); ++i)
        control.insert(control.end(), {float(a), float(b), float(c)});
    for (int i = 0; i < body.weightCount && stream.readDouble(a); ++i)
        weights.push_back(float(a));
    for (int i = 0; i < body.fitCount && stream.read3Doubles(a, b, c); ++i)
        fit.insert(fit.end(), {float(a), float(b), float(c)});
    if (!rational)
        weights.clear();
    const int numControl = int(control.size() / 3), numFit = int(fit.size() / 3);
    const float startTangent[3] = {float(body.points[2].x), float(body.points[2].y), float(body.points[2].z)};
    const float endTangent[3] = {float(body.points[3].x), float(body.points[3].y), float(body.points[3].z)};
    m_format.setTransform(currentMatrix().data());
    // The curve's range (the builder's sense) is 5 for every spline.
    m_format.spline(5, body.degree, int(knots.size()), knots.empty() ? nullptr : knots.data(), body.knotTolerance,
                    numControl, control.empty() ? nullptr : control.data(), body.controlTolerance,
                    int(weights.size()), weights.empty() ? nullptr : weights.data(), numFit,
                    fit.empty() ? nullptr : fit.data(), body.fitTolerance, startTangent, endTangent,
                    body.flags & kDwgSplineClosed, body.flags & kDwgSplinePeriodic);
    m_format.setTransform(MatAff4f().data());
}

void DWGParser::addFace(const DwgPoint3* corners, const MatAff4f& toDrawing, bool solidOrder)
{
    // SOLID and TRACE store their outline as 1, 2, 4, 3.
    const int order[4] = {0, 1, solidOrder ? 3 : 2, solidOrder ? 2 : 3};
    const DwgPoint3& third = corners[order[2]];
    const DwgPoint3& fourth = corners[order[3]];
    const bool triangle = third.x == fourth.x && third.y == fourth.y && third.z == fourth.z;
    const int k = triangle ? 3 : 4;
    for (int i = 0; i < k; ++i) {
        const DwgPoint3& p = corners[order[i]];
        append(m_faceCorners, toDrawing, p.x, p.y, p.z);
    }
    m_faceSizes.push_back(k);
}

void DWGParser::flush3DFaces()
{
    if (m_faceSizes.empty())
        return;
    const int n = int(m_faceCorners.size() / 3);
    m_indices.clear();
    m_indices.reserve(std::size_t(n) + m_faceSizes.size());
    int next = 0;
    for (int size : m_faceSizes) {
        for (int k = 0; k < size; ++k)
            m_indices.push_back(next++);
        m_indices.push_back(-1);
    }
    m_format.indexedFaceSet(n, m_faceCorners.data(), int(m_faceSizes.size()), int(m_indices.size()),
                            m_indices.data());
    // A long run can be large: give its memory back.
    if (m_faceCorners.capacity() > (std::size_t(1) << 20)) {
        std::vector<float>().swap(m_faceCorners);
        std::vector<int>().swap(m_faceSizes);
        std::vector<int>().swap(m_indices);
    }
    m_faceCorners.clear();
    m_faceSizes.clear();
    m_indices.clear();
    m_faceLayer = -1;
}
