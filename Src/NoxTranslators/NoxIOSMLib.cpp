#include "NoxIOSMLib.h"

#include "NoxIOBuffer.h"

namespace {

constexpr const char* kSource = "NoxIOSMLib.cpp";

IwStatus report(IwStatus s, int line)
{
    if (s != IW_SUCCESS)
        iwos_ErrorMessage(s, kSource, line, nullptr);
    return s;
}

#define NOX_SMLIB_TRY(expr)                                                                                          \
    do {                                                                                                             \
        const IwStatus s_ = (expr);                                                                                  \
        if (s_ != IW_SUCCESS)                                                                                        \
            return report(s_, __LINE__);                                                                             \
    } while (0)

// Smallest encoded sizes, in bytes, of what the stream counts.
constexpr int kLong = 4;
constexpr int kDouble = 8;

} // namespace

// Primitives ----------------------------------------------------------------

std::int32_t NoxIOSMLib::inLong()
{
    if (m_buffer->bytesLeft() < 4)
        m_short = true;
    return m_buffer->readLong();
}

std::uint32_t NoxIOSMLib::inULong()
{
    if (m_buffer->bytesLeft() < 4)
        m_short = true;
    return m_buffer->readULong();
}

std::int16_t NoxIOSMLib::inShort()
{
    if (m_buffer->bytesLeft() < 2)
        m_short = true;
    return m_buffer->readShort();
}

double NoxIOSMLib::inDouble()
{
    if (m_buffer->bytesLeft() < 8)
        m_short = true;
    return m_buffer->readDoubleAsFloat();
}

IwStatus NoxIOSMLib::inCount(std::int32_t& n, int minBytes)
{
    n = inLong();
    if (m_short)
        return IW_ERR_TRUNCATED;
    if (n < 0)
        return IW_ERR_ARGUMENTS;
    return m_buffer->checkCount(n, minBytes) ? IW_SUCCESS : IW_ERR_TRUNCATED;
}

// Writing -------------------------------------------------------------------

long NoxIOSMLib::writeBrep(const IwBrep* brep, unsigned long version)
{
    if (!m_buffer || !brep)
        return IW_ERR_BAD_INPUT;
    if (version < 30 || version > 32)
        return report(IW_ERR_ARGUMENTS, __LINE__);
    m_version = version;
    IwBrepData data;
    NOX_SMLIB_TRY(IwBrepData::FromBrep(*brep, data));
    const int start = int(m_buffer->getBuffer().size());
    const IwStatus s = writeBrepData(data);
    // A partial stream would read as some other B-rep.
    if (s != IW_SUCCESS)
        m_buffer->truncate(start);
    return s;
}

void NoxIOSMLib::writeTopologyData(const IwTopologyData& t)
{
    if (v32())
        for (std::int32_t v : t.topology)
            m_buffer->writeLong(v);
}

void NoxIOSMLib::writeIndexedAttributes(const std::vector<std::uint32_t>& a)
{
    if (!v31())
        return;
    m_buffer->writeULong(std::uint32_t(a.size()));
    for (std::uint32_t i : a)
        m_buffer->writeULong(i);
}

void NoxIOSMLib::writeIndexList(const IwIndexList& list)
{
    m_buffer->writeLong(std::int32_t(list.size()));
    for (const auto& group : list) {
        m_buffer->writeLong(std::int32_t(group.size()));
        for (std::int32_t v : group)
            m_buffer->writeLong(v);
    }
}

void NoxIOSMLib::writeBrepRegionData(const IwRegionData& r)
{
    writeTopologyData(r);
    m_buffer->writeLong(r.shellCount);
    m_buffer->writeLong(r.firstShell);
    m_buffer->writeInt(r.infinite);
    writeIndexedAttributes(r.attributes);
}

void NoxIOSMLib::writeBrepShellData(const IwShellData& s)
{
    writeTopologyData(s);
    m_buffer->writeLong(s.kind);
    if (s.kind == 0) {
        m_buffer->writeLong(s.faceuseGroup);
        m_buffer->writeLong(s.flags);
        m_buffer->writeInt(s.closed);
    } else if (s.kind == 1) {
        m_buffer->writeLong(s.edgeuse);
    } else if (s.kind == 2) {
        m_buffer->writeLong(s.vertex);
    }
    writeIndexedAttributes(s.attributes);
}

void NoxIOSMLib::writeBrepFaceuseData(const IwFaceuseData& u)
{
    writeTopologyData(u);
    m_buffer->writeLong(u.face);
    m_buffer->writeInt(u.side);
    writeIndexedAttributes(u.attributes);
}

void NoxIOSMLib::writeBrepFaceData(const IwFaceData& f)
{
    writeTopologyData(f);
    m_buffer->writeDoubleAsFloat(f.domain.u.min);
    m_buffer->writeDoubleAsFloat(f.domain.u.max);
    m_buffer->writeDoubleAsFloat(f.domain.v.min);
    m_buffer->writeDoubleAsFloat(f.domain.v.max);
    m_buffer->writeDoubleAsFloat(f.tolerance);
    m_buffer->writeLong(f.surface);
    m_buffer->writeLong(f.firstLoop);
    m_buffer->writeLong(f.loopCount);
    m_buffer->writeInt(f.orientation);
    writeIndexedAttributes(f.attributes);
}

void NoxIOSMLib::writeBrepLoopData(const IwLoopData& l)
{
    writeTopologyData(l);
    m_buffer->writeLong(l.kind);
    if (l.kind == 0) {
        m_buffer->writeLong(l.outer);
        m_buffer->writeLong(l.edgeuseGroup);
    } else if (l.kind == 1) {
        m_buffer->writeLong(l.vertex);
    }
    writeIndexedAttributes(l.attributes);
    writeIndexedAttributes(l.attributes2);
    writeIndexedAttributes(l.attributes3);
}

void NoxIOSMLib::writeBrepEdgeuseData(const IwEdgeuseData& e)
{
    writeTopologyData(e);
    if (v32())
        for (std::int32_t v : e.topology2)
            m_buffer->writeLong(v);
    m_buffer->writeLong(e.kind);
    switch (e.kind) {
    case 0:
        m_buffer->writeLong(e.edge);
        m_buffer->writeLong(e.loop);
        break;
    case 1:
    case 3:
        m_buffer->writeLong(e.vertex);
        m_buffer->writeLong(e.loop);
        break;
    case 2:
        m_buffer->writeLong(e.edge);
        m_buffer->writeLong(e.shell);
        break;
    default:
        break;
    }
    m_buffer->writeInt(e.orientation);
    m_buffer->writeLong(e.uvCurve);
    if (e.kind == 0) {
        m_buffer->writeLong(e.twin);
        m_buffer->writeLong(e.sense);
    }
    writeIndexedAttributes(e.attributes);
    writeIndexedAttributes(e.attributes2);
}

void NoxIOSMLib::writeBrepEdgeData(const IwEdgeData& e)
{
    writeTopologyData(e);
    m_buffer->writeDoubleAsFloat(e.tolerance);
    m_buffer->writeLong(e.startVertex);
    m_buffer->writeLong(e.endVertex);
    m_buffer->writeLong(e.curve);
    m_buffer->writeLong(e.flags);
    m_buffer->writeDoubleAsFloat(e.interval.min);
    m_buffer->writeDoubleAsFloat(e.interval.max);
    writeIndexedAttributes(e.attributes);
}

void NoxIOSMLib::writeBrepVertexData(const IwVertexData& v)
{
    writeTopologyData(v);
    for (double d : v.point)
        m_buffer->writeDoubleAsFloat(d);
    writeIndexedAttributes(v.attributes);
}

IwStatus NoxIOSMLib::my_U_outcur(const IwNLibCurve* c)
{
    if (!c)
        return IW_ERR_BAD_INPUT;
    m_buffer->writeLong(c->n);
    m_buffer->writeShort(c->degree);
    m_buffer->writeShort(c->rational);
    m_buffer->writeShort(c->dimension);
    for (double d : c->points)
        m_buffer->writeDoubleAsFloat(d);
    for (double d : c->knots)
        m_buffer->writeDoubleAsFloat(d);
    return IW_SUCCESS;
}

IwStatus NoxIOSMLib::my_U_outsur(const IwNLibSurface* s)
{
    if (!s)
        return IW_ERR_BAD_INPUT;
    m_buffer->writeLong(s->nu);
    m_buffer->writeLong(s->nv);
    m_buffer->writeShort(s->du);
    m_buffer->writeShort(s->dv);
    m_buffer->writeShort(s->rational);
    for (double d : s->points)
        m_buffer->writeDoubleAsFloat(d);
    for (double d : s->uKnots)
        m_buffer->writeDoubleAsFloat(d);
    for (double d : s->vKnots)
        m_buffer->writeDoubleAsFloat(d);
    return IW_SUCCESS;
}

IwStatus NoxIOSMLib::writeBrepCurve(const IwCurve* c, unsigned depth)
{
    if (!c)
        return IW_ERR_NO_OBJECT;
    if (c->IsKindOf(IW_BSPLINE_CURVE)) {
        m_buffer->writeLong(IW_BSPLINE_CURVE);
        IwNLibCurve nlib;
        NOX_SMLIB_TRY(IwNLibFromCurve(static_cast<const IwBSplineCurve&>(*c), nlib));
        NOX_SMLIB_TRY(my_U_outcur(&nlib));
    } else if (c->IsKindOf(IW_COMPOSITE_CURVE)) {
        if (depth >= kIwMaxCompositeDepth)
            return IW_ERR_LIMIT;
        const auto& cc = static_cast<const IwCompositeCurve&>(*c);
        m_buffer->writeLong(IW_COMPOSITE_CURVE);
        m_buffer->writeLong(std::int32_t(cc.GetNumSegments()));
        m_buffer->writeLong(std::int32_t(cc.GetDimensionSetting()));
        m_buffer->writeLong(cc.IsClosed() ? 1 : 0);
        const std::vector<double>& breaks = cc.GetBreakpoints();
        for (unsigned long i = 0; i < cc.GetNumSegments(); ++i) {
            m_buffer->writeLong(cc.IsReversed(i) ? 1 : 0);
            m_buffer->writeDoubleAsFloat(breaks[i]);
            m_buffer->writeDoubleAsFloat(breaks[i + 1]);
            NOX_SMLIB_TRY(writeBrepCurve(&cc.GetSegment(i), depth + 1));
        }
    } else {
        return IW_ERR_NO_OBJECT;
    }
    writeIndexedAttributes(c->attributes());
    return IW_SUCCESS;
}

IwStatus NoxIOSMLib::writeBrepSurface(const IwSurface* s)
{
    if (!s)
        return IW_ERR_NO_OBJECT;
    IwNLibSurface nlib;
    if (s->IsKindOf(IW_OFFSET_SURFACE)) {
        const auto& o = static_cast<const IwOffsetSurface&>(*s);
        m_buffer->writeLong(IW_OFFSET_SURFACE);
        m_buffer->writeDoubleAsFloat(o.GetOffsetDistance());
        NOX_SMLIB_TRY(IwNLibFromSurface(o.GetBaseSurface(), nlib));
    } else if (s->IsKindOf(IW_BSPLINE_SURFACE)) {
        m_buffer->writeLong(IW_BSPLINE_SURFACE);
        NOX_SMLIB_TRY(IwNLibFromSurface(static_cast<const IwBSplineSurface&>(*s), nlib));
    } else {
        return IW_ERR_NO_OBJECT;
    }
    NOX_SMLIB_TRY(my_U_outsur(&nlib));
    writeIndexedAttributes(s->attributes());
    return IW_SUCCESS;
}

IwStatus NoxIOSMLib::writeBrepData(const IwBrepData& d)
{
    if (v31()) {
        writeIndexedAttributes(d.attributes);
    } else {
        for (double v : d.legacy)
            m_buffer->writeDoubleAsFloat(v);
    }
    m_buffer->writeDoubleAsFloat(d.tolerance);
    m_buffer->writeInt(d.flags[0]);
    m_buffer->writeInt(d.flags[1]);
    m_buffer->writeLong(std::int32_t(d.regions.size()));
    m_buffer->writeLong(d.infiniteRegion);
    for (const auto& r : d.regions)
        writeBrepRegionData(r);
    m_buffer->writeLong(std::int32_t(d.shells.size()));
    for (const auto& s : d.shells)
        writeBrepShellData(s);
    writeIndexList(d.shellFaceuses);
    m_buffer->writeLong(std::int32_t(d.faceuses.size()));
    for (const auto& u : d.faceuses)
        writeBrepFaceuseData(u);
    m_buffer->writeLong(std::int32_t(d.faces.size()));
    for (const auto& f : d.faces)
        writeBrepFaceData(f);
    m_buffer->writeLong(std::int32_t(d.loops.size()));
    for (const auto& l : d.loops)
        writeBrepLoopData(l);
    writeIndexList(d.loopEdgeuses);
    m_buffer->writeLong(std::int32_t(d.edgeuses.size()));
    for (const auto& e : d.edgeuses)
        writeBrepEdgeuseData(e);
    m_buffer->writeLong(std::int32_t(d.edges.size()));
    for (const auto& e : d.edges)
        writeBrepEdgeData(e);
    m_buffer->writeLong(std::int32_t(d.vertices.size()));
    for (const auto& v : d.vertices)
        writeBrepVertexData(v);
    for (const auto* list : {&d.curves2d, &d.curves3d}) {
        m_buffer->writeLong(std::int32_t(list->size()));
        for (const auto& c : *list)
            NOX_SMLIB_TRY(writeBrepCurve(c.get(), 0));
    }
    m_buffer->writeLong(std::int32_t(d.surfaces.size()));
    for (const auto& s : d.surfaces)
        NOX_SMLIB_TRY(writeBrepSurface(s.get()));
    return IW_SUCCESS;
}

// Reading -------------------------------------------------------------------

long NoxIOSMLib::readBrep(IwBrep* brep, const IwContext& context, unsigned long version)
{
    if (!brep || !m_buffer)
        return IW_ERR_BAD_INPUT;
    if (version < 30 || version > 32)
        return report(IW_ERR_ARGUMENTS, __LINE__);
    m_version = version;
    m_short = false;
    IwContext local(context);
    IwBrepData data;
    NOX_SMLIB_TRY(readBrepData(data, local));
    NOX_SMLIB_TRY(brep->MakeTopologyFromData(data));
    return IW_SUCCESS;
}

IwStatus NoxIOSMLib::readTopologyData(IwTopologyData& t)
{
    if (v32())
        for (std::int32_t& v : t.topology)
            v = inLong();
    return m_short ? IW_ERR_TRUNCATED : IW_SUCCESS;
}

IwStatus NoxIOSMLib::readIndexedAttributes(std::vector<std::uint32_t>& a)
{
    a.clear();
    if (!v31())
        return IW_SUCCESS;
    const std::uint32_t n = inULong();
    if (m_short)
        return IW_ERR_TRUNCATED;
    if (!m_buffer->checkCount(std::int64_t(n), kLong))
        return IW_ERR_TRUNCATED;
    a.resize(n);
    for (std::uint32_t& i : a) {
        i = inULong();
        // The attribute table grows to cover every index it is given.
        if (i >= kIwMaxAttributes)
            return IW_ERR_LIMIT;
    }
    return m_short ? IW_ERR_TRUNCATED : IW_SUCCESS;
}

IwStatus NoxIOSMLib::readIndexList(IwIndexList& list)
{
    std::int32_t groups = 0;
    NOX_SMLIB_TRY(inCount(groups, kLong));
    list.assign(std::size_t(groups), {});
    for (auto& group : list) {
        std::int32_t k = 0;
        NOX_SMLIB_TRY(inCount(k, kLong));
        group.resize(std::size_t(k));
        for (std::int32_t& v : group)
            v = inLong();
    }
    return m_short ? IW_ERR_TRUNCATED : IW_SUCCESS;
}

IwStatus NoxIOSMLib::readBrepRegionData(IwRegionData& r)
{
    NOX_SMLIB_TRY(readTopologyData(r));
    r.shellCount = inLong();
    r.firstShell = inLong();
    r.infinite = m_buffer->readInt();
    return readIndexedAttributes(r.attributes);
}

IwStatus NoxIOSMLib::readBrepShellData(IwShellData& s)
{
    NOX_SMLIB_TRY(readTopologyData(s));
    s.kind = inLong();
    if (s.kind == 0) {
        s.faceuseGroup = inLong();
        s.flags = inLong();
        s.closed = inLong();
    } else if (s.kind == 1) {
        s.edgeuse = inLong();
    } else if (s.kind == 2) {
        s.vertex = inLong();
    }
    return readIndexedAttributes(s.attributes);
}

IwStatus NoxIOSMLib::readBrepFaceuseData(IwFaceuseData& u)
{
    NOX_SMLIB_TRY(readTopologyData(u));
    u.face = inLong();
    u.side = inLong();
    return readIndexedAttributes(u.attributes);
}

IwStatus NoxIOSMLib::readBrepFaceData(IwFaceData& f)
{
    NOX_SMLIB_TRY(readTopologyData(f));
    const double umin = inDouble(), umax = inDouble(), vmin = inDouble(), vmax = inDouble();
    f.domain.SetMinMax(umin, vmin, umax, vmax);
    f.tolerance = inDouble();
    f.surface = inLong();
    f.firstLoop = inLong();
    f.loopCount = inLong();
    f.orientation = inLong();
    return readIndexedAttributes(f.attributes);
}

IwStatus NoxIOSMLib::readBrepLoopData(IwLoopData& l)
{
    NOX_SMLIB_TRY(readTopologyData(l));
    l.kind = inLong();
    if (l.kind == 0) {
        l.outer = inLong();
        l.edgeuseGroup = inLong();
    } else if (l.kind == 1) {
        l.vertex = inLong();
    }
    NOX_SMLIB_TRY(readIndexedAttributes(l.attributes));
    NOX_SMLIB_TRY(readIndexedAttributes(l.attributes2));
    return readIndexedAttributes(l.attributes3);
}

IwStatus NoxIOSMLib::readBrepEdgeuseData(IwEdgeuseData& e)
{
    NOX_SMLIB_TRY(readTopologyData(e));
    if (v32())
        for (std::int32_t& v : e.topology2)
            v = inLong();
    e.kind = inLong();
    switch (e.kind) {
    case 0:
        e.edge = inLong();
        e.loop = inLong();
        break;
    case 1:
    case 3:
        e.vertex = inLong();
        e.loop = inLong();
        break;
    case 2:
        e.edge = inLong();
        e.shell = inLong();
        break;
    default:
        break;
    }
    e.orientation = inLong();
    e.uvCurve = inLong();
    if (e.kind == 0) {
        e.twin = inLong();
        e.sense = inLong();
    }
    NOX_SMLIB_TRY(readIndexedAttributes(e.attributes));
    return readIndexedAttributes(e.attributes2);
}

IwStatus NoxIOSMLib::readBrepEdgeData(IwEdgeData& e)
{
    NOX_SMLIB_TRY(readTopologyData(e));
    e.tolerance = inDouble();
    e.startVertex = inLong();
    e.endVertex = inLong();
    e.curve = inLong();
    e.flags = inLong();
    const double min = inDouble(), max = inDouble();
    if (min <= max)
        e.interval = {min, max};
    else if (!m_short)
        iwos_ErrorMessage(IW_ERR_DOMAIN, kSource, __LINE__, nullptr);
    return readIndexedAttributes(e.attributes);
}

IwStatus NoxIOSMLib::readBrepVertexData(IwVertexData& v)
{
    NOX_SMLIB_TRY(readTopologyData(v));
    for (double& d : v.point)
        d = inDouble();
    return readIndexedAttributes(v.attributes);
}

IwStatus NoxIOSMLib::my_U_inpcur(IwNLibCurve& c)
{
    c.n = inLong();
    c.degree = inShort();
    c.rational = inShort();
    c.dimension = inShort();
    if (m_short)
        return IW_ERR_TRUNCATED;
    if (!IwNLibCurveHeadFits(c))
        return IW_ERR_ARGUMENTS;
    const std::int64_t points = std::int64_t(c.n) + 1;
    const std::int64_t doubles = points * c.coordinates() + points + c.degree + 1;
    if (!m_buffer->checkCount(doubles, kDouble))
        return IW_ERR_TRUNCATED;
    c.points.resize(std::size_t(points * c.coordinates()));
    for (double& d : c.points)
        d = inDouble();
    c.knots.resize(std::size_t(points + c.degree + 1));
    for (double& d : c.knots)
        d = inDouble();
    return m_short ? IW_ERR_TRUNCATED : IW_SUCCESS;
}

IwStatus NoxIOSMLib::my_U_inpsur(IwNLibSurface& s)
{
    s.nu = inLong();
    s.nv = inLong();
    s.du = inShort();
    s.dv = inShort();
    s.rational = inShort();
    if (m_short)
        return IW_ERR_TRUNCATED;
    if (!IwNLibSurfaceHeadFits(s))
        return IW_ERR_ARGUMENTS;
    const std::int64_t nu = std::int64_t(s.nu) + 1, nv = std::int64_t(s.nv) + 1;
    const std::int64_t doubles = nu * nv * s.coordinates() + nu + s.du + 1 + nv + s.dv + 1;
    if (!m_buffer->checkCount(doubles, kDouble))
        return IW_ERR_TRUNCATED;
    s.points.resize(std::size_t(nu * nv * s.coordinates()));
    for (double& d : s.points)
        d = inDouble();
    s.uKnots.resize(std::size_t(nu + s.du + 1));
    for (double& d : s.uKnots)
        d = inDouble();
    s.vKnots.resize(std::size_t(nv + s.dv + 1));
    for (double& d : s.vKnots)
        d = inDouble();
    return m_short ? IW_ERR_TRUNCATED : IW_SUCCESS;
}

IwStatus NoxIOSMLib::readBrepCurve(IwContext& context, unsigned long dimension, unsigned depth,
                                   std::unique_ptr<IwCurve>& out)
{
    out.reset();
    const std::int32_t tag = inLong();
    if (m_short)
        return IW_ERR_TRUNCATED;
    if (tag == IW_BSPLINE_CURVE) {
        IwNLibCurve nlib;
        NOX_SMLIB_TRY(my_U_inpcur(nlib));
        IwBSplineCurve* c = nullptr;
        NOX_SMLIB_TRY(IwNLibToCurve(context, nlib, c));
        out.reset(c);
        if (dimension == 2 && nlib.dimension == 3)
            NOX_SMLIB_TRY(c->ConvertTo2D());
    } else if (tag == IW_COMPOSITE_CURVE) {
        if (depth >= kIwMaxCompositeDepth)
            return report(IW_ERR_LIMIT, __LINE__);
        std::int32_t n = 0;
        // A segment is at least its flag, its two parameters and a tag.
        NOX_SMLIB_TRY(inCount(n, kLong + 2 * kDouble + kLong));
        const std::int32_t p = inLong();
        const bool closed = inLong() != 0;
        std::vector<std::unique_ptr<IwCurve>> segments(static_cast<std::size_t>(n));
        std::vector<bool> reversed(static_cast<std::size_t>(n));
        std::vector<double> breaks;
        for (std::int32_t i = 0; i < n; ++i) {
            reversed[std::size_t(i)] = inLong() != 0;
            const double a = inDouble(), b = inDouble();
            if (i == 0)
                breaks.push_back(a);
            breaks.push_back(b);
            NOX_SMLIB_TRY(readBrepCurve(context, dimension, depth + 1, segments[std::size_t(i)]));
            if (!segments[std::size_t(i)])
                return report(IW_ERR_NO_OBJECT, __LINE__);
        }
        IwCompositeCurve* c = nullptr;
        NOX_SMLIB_TRY(IwCompositeCurve::Create(p, segments, closed, reversed, breaks, c));
        out.reset(c);
    } else {
        return report(IW_ERR_BAD_INPUT, __LINE__);
    }
    NOX_SMLIB_TRY(readIndexedAttributes(out->attributes()));
    return IW_SUCCESS;
}

IwStatus NoxIOSMLib::readBrepSurface(IwContext& context, std::unique_ptr<IwSurface>& out)
{
    out.reset();
    const std::int32_t tag = inLong();
    if (m_short)
        return IW_ERR_TRUNCATED;
    if (tag != IW_BSPLINE_SURFACE && tag != IW_OFFSET_SURFACE)
        return report(IW_ERR_BAD_INPUT, __LINE__);
    const double distance = tag == IW_OFFSET_SURFACE ? inDouble() : 0.0;
    IwNLibSurface nlib;
    NOX_SMLIB_TRY(my_U_inpsur(nlib));
    IwBSplineSurface* s = nullptr;
    NOX_SMLIB_TRY(IwNLibToSurface(context, nlib, s));
    std::unique_ptr<IwBSplineSurface> base(s);
    if (tag == IW_OFFSET_SURFACE) {
        IwOffsetSurface* o = nullptr;
        NOX_SMLIB_TRY(IwOffsetSurface::Create(distance, base, o));
        out.reset(o);
    } else {
        out = std::move(base);
    }
    NOX_SMLIB_TRY(readIndexedAttributes(out->attributes()));
    return IW_SUCCESS;
}

namespace {

// Reads a counted run of records of at least minBytes each.
template <class Rec, class Reader>
IwStatus readRecords(NoxIOSMLib&, std::vector<Rec>& out, std::int32_t n, Reader&& read)
{
    out.assign(std::size_t(n), Rec{});
    for (Rec& r : out) {
        const IwStatus s = read(r);
        if (s != IW_SUCCESS)
            return s;
    }
    return IW_SUCCESS;
}

} // namespace

IwStatus NoxIOSMLib::readBrepData(IwBrepData& d, IwContext& context)
{
    const int t = v32() ? 3 * kLong : 0;
    const int a = v31() ? kLong : 0;
    if (v31()) {
        NOX_SMLIB_TRY(readIndexedAttributes(d.attributes));
    } else {
        for (double& v : d.legacy)
            v = inDouble();
    }
    d.tolerance = inDouble();
    d.flags[0] = inLong();
    d.flags[1] = inLong();
    std::int32_t n = inLong();
    d.infiniteRegion = inLong();
    if (m_short)
        return report(IW_ERR_TRUNCATED, __LINE__);
    if (n < 0)
        return report(IW_ERR_ARGUMENTS, __LINE__);
    if (!m_buffer->checkCount(n, t + 3 * kLong + a))
        return report(IW_ERR_TRUNCATED, __LINE__);
    auto records = [&](auto& out, int minBytes, auto read) -> IwStatus {
        NOX_SMLIB_TRY(inCount(n, minBytes));
        NOX_SMLIB_TRY(readRecords(*this, out, n, read));
        return m_short ? report(IW_ERR_TRUNCATED, __LINE__) : IW_SUCCESS;
    };
    NOX_SMLIB_TRY(readRecords(*this, d.regions, n, [this](IwRegionData& r) { return readBrepRegionData(r); }));
    NOX_SMLIB_TRY(records(d.shells, t + kLong + a, [this](IwShellData& r) { return readBrepShellData(r); }));
    NOX_SMLIB_TRY(readIndexList(d.shellFaceuses));
    NOX_SMLIB_TRY(records(d.faceuses, t + 2 * kLong + a, [this](IwFaceuseData& r) { return readBrepFaceuseData(r); }));
    NOX_SMLIB_TRY(records(d.faces, t + 5 * kDouble + 4 * kLong + a,
                          [this](IwFaceData& r) { return readBrepFaceData(r); }));
    NOX_SMLIB_TRY(records(d.loops, t + kLong + 3 * a, [this](IwLoopData& r) { return readBrepLoopData(r); }));
    NOX_SMLIB_TRY(readIndexList(d.loopEdgeuses));
    NOX_SMLIB_TRY(records(d.edgeuses, 2 * t + 3 * kLong + 2 * a,
                          [this](IwEdgeuseData& r) { return readBrepEdgeuseData(r); }));
    NOX_SMLIB_TRY(records(d.edges, t + 3 * kDouble + 4 * kLong + a,
                          [this](IwEdgeData& r) { return readBrepEdgeData(r); }));
    NOX_SMLIB_TRY(records(d.vertices, t + 4 * kDouble + a, [this](IwVertexData& r) { return readBrepVertexData(r); }));
    for (int list = 0; list < 2; ++list) {
        auto& curves = list == 0 ? d.curves2d : d.curves3d;
        NOX_SMLIB_TRY(inCount(n, kLong + a));
        curves.resize(std::size_t(n));
        for (auto& c : curves)
            NOX_SMLIB_TRY(readBrepCurve(context, list == 0 ? 2 : 3, 0, c));
    }
    NOX_SMLIB_TRY(inCount(n, kLong + a));
    d.surfaces.resize(std::size_t(n));
    for (auto& s : d.surfaces)
        NOX_SMLIB_TRY(readBrepSurface(context, s));
    return IW_SUCCESS;
}
