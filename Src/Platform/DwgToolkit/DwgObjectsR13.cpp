/*
 * Turns the bits of one drawing object into a frame and, for entities, into geometry.
 * ObjectReader::open finds the object by its address, checks its bounds and reads the common data,
 * leaving two readers in the frame: one at the first bit of the type's own data, the other at the
 * next unread handle. decodeEntity carries on from those positions, so open must have succeeded
 * first, and a frame can be decoded once per open because both readers move on. Values that nobody
 * keeps are still read, since fields have no fixed position and a missed one would shift
 * everything after it.
 */
#include "DwgObjectsR13.h"

#include "DwgFormatR13.h"

#include <cmath>

namespace dwg {

namespace {

// Extended data of one application is at most this many bytes in a
// well-formed file; the whole list is bounded by the object anyway.
constexpr int kMaxEedBlocks = 4096;

DwgPoint3 toPoint(const Point3& p)
{
    return DwgPoint3{p.x, p.y, p.z};
}

} // namespace

const char* openErrorText(OpenError e)
{
    switch (e) {
    case OpenError::kNone: return "";
    case OpenError::kAddress: return "address outside the file";
    case OpenError::kSize: return "size past the end of the file";
    case OpenError::kCrc: return "CRC mismatch";
    case OpenError::kCommonData: return "common data past the object's end";
    case OpenError::kHandles: return "handle references outside the object";
    }
    // A value that matches no case ends up here, so the caller gets a printable string and never a
    // null pointer.
    return "";
}

// The answer decides how open reads the rest of the object: entities carry an extra graphic bit
// and a longer run of common data and handles, so a wrong answer misreads everything that follows.
bool ObjectReader::isEntityType(std::uint16_t type) const
{
    if (type >= kFirstClassType) {
        // Types from kFirstClassType up are indexes into the drawing's class list: kFirstClassType
        // + 2 looks at entry 2. A type past the end of the list counts as no entity.
        const std::size_t i = type - kFirstClassType;
        return i < m_entityClasses.size() && m_entityClasses[i];
    }
    if (type == kTypeProxyEntity || type == kTypeOle2Frame || type == kTypeLwPolylineFixed ||
        type == kTypeHatchFixed)
        return true;
    // The entity codes form one range with two holes, kTypeDictionary and 43, which have to be
    // excluded by hand.
    return type >= kTypeText && type <= kTypeMLine && type != kTypeDictionary && type != 43;
}

// Reads the size again from the address, so it needs nothing from a frame. The checksum covers the
// size field as well as the object's bytes, and the stored value is the two bytes right after
// them. When kCrcsRefuse is false a mismatch is accepted, but an object that does not fit in the
// file still fails.
bool ObjectReader::crcOk(std::uint32_t address) const
{
    BitReader head(m_data, address, m_size);
    const std::uint32_t size = head.readMS();
    const std::size_t start = head.bitPos() / 8;
    if (head.failed() || size > m_size - start || m_size - start - size < 2)
        return false;
    const std::size_t end = start + size;
    const std::uint16_t stored = le16(m_data + end);
    return !kCrcsRefuse || crc16(kCrcSeed, m_data + address, end - address) == stored;
}

// On any result but kNone the frame may be half filled and must not be used. The layer, the links
// and the entity mode are written for entities only, so look at f.entity before reading them.
OpenError ObjectReader::open(std::uint32_t address, ObjectFrame& f, bool checkCrc) const
{
    if (address >= m_size)
        return OpenError::kAddress;
    BitReader head(m_data, address, m_size);
    const std::uint32_t size = head.readMS();
    if (head.failed())
        return OpenError::kSize;
    // The size field has a variable length, so the object's first byte is known only after reading
    // it. With 1000 bytes in the file and a start of 990, a size of 8 leaves exactly the 2 bytes
    // of the CRC and passes, while 9 leaves 1 and is refused. The size is compared before it is
    // subtracted, because the unsigned difference would otherwise wrap.
    const std::size_t start = head.bitPos() / 8;
    // The object and its CRC must lie in the file.
    if (size > m_size - start || m_size - start - size < 2)
        return OpenError::kSize;
    const std::size_t end = start + size;
    if (checkCrc && !crcOk(address))
        return OpenError::kCrc;
    BitReader& r = f.data;
    r = BitReader(m_data, start, end, m_size);
    f.type = r.readBS();
    std::size_t bitSize = 0;
    // R2000 stores the size in bits here, before the handle; the older releases store it after the
    // extended data and the graphic. Each release must read it at its own place or the fields
    // after it are misaligned.
    if (r2000())
        bitSize = r.readRL();
    const HandleRef self = r.readH();
    f.handle = self.value;
    // Extended data: blocks of a size, an application and that many bytes.
    for (int i = 0; i < kMaxEedBlocks; ++i) {
        // A size of zero closes the list. The size does not count the application's handle, which
        // is why the handle is read before the skip: sizes 12, 30 and 0 mean two blocks passed
        // over and a stop at the third.
        const std::size_t n = r.readBS();
        if (n == 0 || r.failed())
            break;
        r.readH();
        r.skipBytes(n);
    }
    f.entity = isEntityType(f.type);
    if (f.entity && r.readB()) {
        // A proxy graphic: not needed.
        r.skipBytes(r.readRL());
    }
    if (!r2000())
        bitSize = r.readRL();
    if (r.failed())
        return OpenError::kCommonData;
    // The handle references start where the object's size in bits says,
    // counted from the object's first bit.
    const std::size_t handleStart = start * 8 + bitSize;
    if (bitSize == 0 || handleStart > end * 8 || handleStart < r.bitPos())
        return OpenError::kHandles;
    // A second reader over the same bytes, so that data and handles can be read side by side. For
    // an object starting at byte 100 with a bit size of 200, the handles begin at bit 800 + 200 =
    // 1000, and the data reader is ended at that same bit.
    f.handles = BitReader(m_data, start, end, m_size);
    f.handles.seekBit(handleStart);
    r.limit(handleStart);

    BitReader& h = f.handles;
    std::uint32_t reactors = 0;
    // Stays true for R2000, which has no such bit and tells through linetypeFlags whether a
    // linetype handle follows. Below, these locals decide which optional handles are present.
    bool byLayerLinetype = true;
    unsigned linetypeFlags = 0, plotStyleFlags = 0;
    f.owner = 0;
    if (f.entity) {
        f.entMode = r.readBB();
        reactors = r.readBL();
        if (!r2000())
            byLayerLinetype = r.readB();
        f.noLinks = r.readB();
        r.readCMC();
        r.readBD(); // linetype scale
        if (r2000()) {
            linetypeFlags = r.readBB();
            plotStyleFlags = r.readBB();
        }
        f.invisibility = r.readBS();
        if (r2000())
            r.readRC(); // lineweight
    } else {
        reactors = r.readBL();
    }
    if (r.failed())
        return OpenError::kCommonData;
    // Every reference takes at least a byte.
    if (reactors > h.bitsLeft() / 8)
        return OpenError::kHandles;
    // An entity stores its owner only in mode 0; in the other modes no owner handle exists and
    // f.owner keeps the 0 set above. Other objects store one regardless. References can be
    // relative to the object's own handle, so absolute needs f.handle.
    if (!f.entity || f.entMode == 0)
        f.owner = h.readH().absolute(f.handle);
    for (std::uint32_t i = 0; i < reactors; ++i)
        h.readH();
    h.readH(); // extension dictionary
    if (f.entity) {
        // The older releases put the layer before the links and R2000 puts it after them. Swapping
        // the two blocks would still read valid handles, but assign them to the wrong fields.
        if (!r2000()) {
            f.layer = h.readH().absolute(f.handle);
            if (!byLayerLinetype)
                h.readH();
        }
        if (f.noLinks) {
            // With noLinks set the file holds no link handles, because the neighbours are the
            // adjacent handles: entity 80 lies between 79 and 81. Reading two handles here would
            // use up those that belong to later fields.
            f.prev = f.handle - 1;
            f.next = f.handle + 1;
        } else {
            f.prev = h.readH().absolute(f.handle);
            f.next = h.readH().absolute(f.handle);
        }
        if (r2000()) {
            f.layer = h.readH().absolute(f.handle);
            if (linetypeFlags == 3)
                h.readH();
            if (plotStyleFlags == 3)
                h.readH();
        }
    }
    if (h.failed())
        return OpenError::kHandles;
    return OpenError::kNone;
}

// Returns null for a type not listed, so callers must test the result. The types named here have
// no case of their own in decodeEntity.
const char* fixedEntityName(std::uint16_t type)
{
    switch (type) {
    case kTypeShape: return "SHAPE";
    case kTypeRegion: return "REGION";
    case kType3dSolid: return "3DSOLID";
    case kTypeBody: return "BODY";
    case kTypeRay: return "RAY";
    case kTypeXLine: return "XLINE";
    case kTypeLeader: return "LEADER";
    case kTypeTolerance: return "TOLERANCE";
    case kTypeMLine: return "MLINE";
    case kTypeOle2Frame: return "OLE2FRAME";
    case kTypeHatchFixed: return "HATCH";
    case kTypeProxyEntity: return "ACAD_PROXY_ENTITY";
    default: return nullptr;
    }
}

namespace {

// Reads the type-specific part of one entity. The readers are references into the caller's frame,
// so the caller sees how far they moved and whether they failed. Most methods return true without
// looking at the readers; decodeEntity makes that check once for them.
struct Decoder {
    BitReader& r;
    BitReader& h;
    bool r2000;
    std::uint64_t self;
    EntityFields& out;

    DwgPoint3 point3() { return toPoint(r.read3BD()); }
    DwgPoint3 extrusion() { return toPoint(r.readBE(r2000)); }
    double thickness() { return r.readBT(r2000); }

    // Counts must fit what is left: each item takes at least minBits.
    bool fits(std::uint64_t count, std::size_t minBits) const { return count <= r.bitsLeft() / minBits; }

    bool line()
    {
        DwgEntityBody& b = out.body;
        if (r2000) {
            // One bit says that both z values are left out, and they then keep what the body
            // already held. The coordinates are stored in pairs, x of both ends and then y of both
            // ends, so that each end value can be coded against its start value; the order of
            // these reads is the file's.
            const bool zZero = r.readB();
            b.points[0].x = r.readRD();
            b.points[1].x = r.readDD(b.points[0].x);
            b.points[0].y = r.readRD();
            b.points[1].y = r.readDD(b.points[0].y);
            if (!zZero) {
                b.points[0].z = r.readRD();
                b.points[1].z = r.readDD(b.points[0].z);
            }
        } else {
            b.points[0] = point3();
            b.points[1] = point3();
        }
        thickness();
        out.extrusion = extrusion();
        return true;
    }

    bool point()
    {
        out.body.points[0] = point3();
        thickness();
        out.extrusion = extrusion();
        r.readBD(); // x axis angle
        return true;
    }

    bool circleOrArc(bool arc)
    {
        DwgEntityBody& b = out.body;
        b.points[0] = point3();
        b.radius = r.readBD();
        thickness();
        out.extrusion = extrusion();
        if (arc) {
            b.startAngle = r.readBD();
            b.endAngle = r.readBD();
        }
        return true;
    }

    bool ellipse()
    {
        DwgEntityBody& b = out.body;
        b.points[0] = point3();
        b.points[1] = point3();
        out.extrusion = point3();
        b.ratio = r.readBD();
        b.startAngle = r.readBD();
        b.endAngle = r.readBD();
        return true;
    }

    bool face3d()
    {
        DwgEntityBody& b = out.body;
        if (r2000) {
            const bool noFlags = r.readB();
            const bool zZero = r.readB();
            b.points[0].x = r.readRD();
            b.points[0].y = r.readRD();
            if (!zZero)
                b.points[0].z = r.readRD();
            // Each corner is coded against the one before it, not against the first, so the loop
            // has to run in order. The z of corners 1 to 3 is read even when zZero is set; only
            // the first corner's z is left out.
            for (int i = 1; i < 4; ++i) {
                b.points[i].x = r.readDD(b.points[i - 1].x);
                b.points[i].y = r.readDD(b.points[i - 1].y);
                b.points[i].z = r.readDD(b.points[i - 1].z);
            }
            if (!noFlags)
                b.flags = r.readBS();
        } else {
            for (DwgPoint3& p : b.points)
                p = point3();
            b.flags = r.readBS();
        }
        return true;
    }

    bool solid()
    {
        DwgEntityBody& b = out.body;
        thickness();
        // The corners are stored as plain x and y, and this single elevation supplies the z of all
        // four. Traces share this layout.
        const double elevation = r.readBD();
        for (DwgPoint3& p : b.points) {
            r.read2RD(p.x, p.y);
            p.z = elevation;
        }
        out.extrusion = extrusion();
        return true;
    }

    bool insert(bool minsert)
    {
        DwgEntityBody& b = out.body;
        b.points[0] = point3();
        if (r2000) {
            // The two-bit code says how much of the scale is stored: 3 is no scaling, 1 fixes x at
            // 1 and codes y and z against 1, 2 stores one factor for all axes, and 0 stores x and
            // codes y and z against it. With code 0, an x of 2.0 and y and z marked as unchanged,
            // the result is 2, 2, 2.
            switch (r.readBB()) {
            case 3: b.scale = DwgPoint3{1, 1, 1}; break;
            case 1:
                b.scale.x = 1.0;
                b.scale.y = r.readDD(1.0);
                b.scale.z = r.readDD(1.0);
                break;
            case 2:
                b.scale.x = r.readRD();
                b.scale.y = b.scale.z = b.scale.x;
                break;
            default:
                b.scale.x = r.readRD();
                b.scale.y = r.readDD(b.scale.x);
                b.scale.z = r.readDD(b.scale.x);
                break;
            }
        } else {
            b.scale = point3();
        }
        b.rotation = r.readBD();
        out.extrusion = point3();
        out.hasChildren = r.readB();
        if (minsert) {
            b.columns = r.readBS();
            b.rows = r.readBS();
            b.columnSpacing = r.readBD();
            b.rowSpacing = r.readBD();
        }
        // The block is the first handle after the common ones, so this is right only because open
        // consumed exactly those that were present.
        out.block = h.readH().absolute(self);
        return true;
    }

    bool polyline2d()
    {
        DwgEntityBody& b = out.body;
        // The object type already says that this is a 2D polyline, so the bits that would mark it
        // as another kind are cleared from the stored flags.
        b.flags = r.readBS() & ~(kDwgPolyline3d | kDwgPolylineMesh | kDwgPolylinePolyface);
        r.readBS(); // curve type
        r.readBD(); // start width
        r.readBD(); // end width
        thickness();
        // The elevation is kept as the z of the first point; the vertices are objects of their
        // own, which is why hasChildren is set without reading anything.
        b.points[0].z = r.readBD();
        out.extrusion = extrusion();
        out.hasChildren = true;
        return true;
    }

    bool polyline3d()
    {
        DwgEntityBody& b = out.body;
        const unsigned curve = r.readRC();
        const unsigned flags = r.readRC();
        // The flags are built anew: only the closed bit is taken from the file's flags, and either
        // of the two low curve bits becomes the spline-fit flag.
        b.flags = kDwgPolyline3d | (flags & kDwgPolylineClosed) |
                  ((curve & 3) ? kDwgPolylineSplineFit : 0);
        out.hasChildren = true;
        return true;
    }

    bool polyface()
    {
        DwgEntityBody& b = out.body;
        b.flags = kDwgPolylinePolyface;
        b.meshM = r.readBS();
        b.meshN = r.readBS();
        out.hasChildren = true;
        return true;
    }

    bool mesh()
    {
        DwgEntityBody& b = out.body;
        // The mesh bit is forced on and the polyface bit off, so the result agrees with the object
        // type whatever the file's flags say.
        b.flags = (r.readBS() & ~kDwgPolylinePolyface) | kDwgPolylineMesh;
        r.readBS(); // curve type
        b.meshM = r.readBS();
        b.meshN = r.readBS();
        r.readBS(); // densities
        r.readBS();
        out.hasChildren = true;
        return true;
    }

    bool vertex(int typeFlags, bool widths)
    {
        DwgEntityBody& b = out.body;
        b.flags = int(r.readRC()) | typeFlags;
        b.points[0] = point3();
        if (widths) {
            // A negative start width signals that no end width follows. Without the test the bulge
            // would be read from the wrong bits.
            const double start = r.readBD();
            if (start >= 0)
                r.readBD(); // end width, stored when it differs
            b.bulge = r.readBD();
            r.readBD(); // tangent direction
        }
        return true;
    }

    bool faceRecord()
    {
        DwgEntityBody& b = out.body;
        b.flags = kDwgVertexFaceRecord;
        for (int& i : b.indices)
            i = std::int16_t(r.readBS());
        return true;
    }

    bool spline()
    {
        DwgEntityBody& b = out.body;
        // Scenario 2 describes the curve by fit points and scenario 1 by knots and control points.
        // The counts of the form not used stay 0, so the loops below serve both; any other
        // scenario is refused because its layout is unknown here.
        const std::uint32_t scenario = r.readBL();
        b.degree = int(r.readBL());
        std::uint32_t knots = 0, control = 0, fit = 0;
        bool weighted = false;
        if (scenario == 2) {
            b.fitTolerance = r.readBD();
            b.points[2] = point3();
            b.points[3] = point3();
            fit = r.readBL();
        } else if (scenario == 1) {
            const bool rational = r.readB();
            const bool closed = r.readB();
            const bool periodic = r.readB();
            b.flags = (rational ? kDwgSplineRational : 0) | (closed ? kDwgSplineClosed : 0) |
                      (periodic ? kDwgSplinePeriodic : 0);
            b.knotTolerance = r.readBD();
            b.controlTolerance = r.readBD();
            knots = r.readBL();
            control = r.readBL();
            weighted = r.readB();
        } else {
            return false;
        }
        // A BD takes at least 2 bits, a point 6.
        if (r.failed() || !fits(knots, 2) || !fits(control, 6) || !fits(fit, 6) ||
            std::uint64_t(knots) * 2 + std::uint64_t(control) * 6 + std::uint64_t(fit) * 6 > r.bitsLeft())
            return false;
        // The output order is knots, control points, weights, fit points. In the file each weight
        // follows its control point, so the weights are gathered apart and appended afterwards.
        // With 8 knots and 4 weighted control points the list has 8 + 12 + 4 = 24 numbers, and the
        // weights start at index 20.
        std::vector<double>& d = out.data;
        d.reserve(std::size_t(knots) + std::size_t(control) * 4 + std::size_t(fit) * 3);
        for (std::uint32_t i = 0; i < knots; ++i)
            d.push_back(r.readBD());
        std::vector<double> weights;
        for (std::uint32_t i = 0; i < control; ++i) {
            const Point3 p = r.read3BD();
            d.insert(d.end(), {p.x, p.y, p.z});
            if (weighted)
                weights.push_back(r.readBD());
        }
        d.insert(d.end(), weights.begin(), weights.end());
        for (std::uint32_t i = 0; i < fit; ++i) {
            const Point3 p = r.read3BD();
            d.insert(d.end(), {p.x, p.y, p.z});
        }
        b.knotCount = int(knots);
        b.controlCount = int(control);
        b.weightCount = int(weights.size());
        b.fitCount = int(fit);
        return !r.failed();
    }

    bool lwPolyline()
    {
        DwgEntityBody& b = out.body;
        // The flag bits say which optional fields are present. They are tested in the order of the
        // fields in the file, which is not the order of the bits, so the tests cannot be sorted.
        const unsigned flags = r.readBS();
        double constWidth = 0;
        if (flags & 4)
            constWidth = r.readBD();
        if (flags & 8)
            b.elevation = r.readBD();
        if (flags & 2)
            r.readBD(); // thickness
        if (flags & 1)
            out.extrusion = point3();
        // All three counts come before the first array, which lets the check below weigh them
        // together before any memory is taken. The sums are done in 64 bits so that a huge count
        // cannot wrap to a small one.
        const std::uint32_t points = r.readBL();
        const std::uint32_t bulges = (flags & 16) ? r.readBL() : 0;
        const std::uint32_t widths = (flags & 32) ? r.readBL() : 0;
        // A point takes at least 4 bits (two DDs), a bulge 2, a width pair 4.
        if (r.failed() || std::uint64_t(points) * 4 + std::uint64_t(bulges) * 2 + std::uint64_t(widths) * 4 >
                              r.bitsLeft())
            return false;
        std::vector<double> xy(std::size_t(points) * 2);
        for (std::uint32_t i = 0; i < points; ++i) {
            if (r2000 && i > 0) {
                // From the second point on, R2000 codes x against the previous x and y against the
                // previous y: point 1 uses entries 0 and 1 of xy. The first point has no
                // predecessor and is stored in full.
                xy[2 * i] = r.readDD(xy[2 * i - 2]);
                xy[2 * i + 1] = r.readDD(xy[2 * i - 1]);
            } else {
                r.read2RD(xy[2 * i], xy[2 * i + 1]);
            }
        }
        // Filled with zeros, so a vertex without a stored bulge is straight. Bulges beyond the
        // last point are read and dropped, because the widths that follow would otherwise start at
        // the wrong bit.
        std::vector<double> bulge(points, 0.0);
        for (std::uint32_t i = 0; i < bulges; ++i) {
            const double v = r.readBD();
            if (i < points)
                bulge[i] = v;
        }
        std::vector<double> width(std::size_t(points) * 2, constWidth);
        for (std::uint32_t i = 0; i < widths; ++i) {
            const double s = r.readBD(), e = r.readBD();
            if (i < points) {
                width[2 * i] = s;
                width[2 * i + 1] = e;
            }
        }
        const bool withWidths = widths > 0;
        // The bulge flag is set even when the file has none, since every vertex gets a bulge slot.
        // The width flag tells the user of the data how far apart the vertices lie: 4 points take
        // 12 numbers without widths and 20 with them.
        b.flags = kDwgLwBulges | (withWidths ? kDwgLwWidths : 0) | ((flags & 512) ? kDwgLwClosed : 0);
        b.vertexCount = int(points);
        std::vector<double>& d = out.data;
        d.reserve(std::size_t(points) * (withWidths ? 5 : 3));
        for (std::uint32_t i = 0; i < points; ++i) {
            d.insert(d.end(), {xy[2 * i], xy[2 * i + 1], bulge[i]});
            if (withWidths)
                d.insert(d.end(), {width[2 * i], width[2 * i + 1]});
        }
        return !r.failed();
    }
};

} // namespace

// The caller says through lwPolyline whether to use that decoder, and f.type is then not
// consulted. When the result is false, out may be partly filled and must not be used.
bool decodeEntity(ObjectFrame& f, Release release, bool lwPolyline, EntityFields& out)
{
    Decoder d{f.data, f.handles, release == Release::kR2000, f.handle, out};
    bool ok = true;
    if (lwPolyline) {
        out.kind = DwgEntityType::kLwPolyline;
        ok = d.lwPolyline();
        return ok && !f.data.failed();
    }
    switch (f.type) {
    case kTypeLine: out.kind = DwgEntityType::kLine; ok = d.line(); break;
    case kTypePoint: out.kind = DwgEntityType::kPoint; ok = d.point(); break;
    case kTypeCircle: out.kind = DwgEntityType::kCircle; ok = d.circleOrArc(false); break;
    case kTypeArc: out.kind = DwgEntityType::kArc; ok = d.circleOrArc(true); break;
    case kTypeEllipse: out.kind = DwgEntityType::kEllipse; ok = d.ellipse(); break;
    case kTypeSpline: out.kind = DwgEntityType::kSpline; ok = d.spline(); break;
    case kTypeFace3d: out.kind = DwgEntityType::kFace3d; ok = d.face3d(); break;
    case kTypeSolid: out.kind = DwgEntityType::kSolid; ok = d.solid(); break;
    case kTypeTrace: out.kind = DwgEntityType::kTrace; ok = d.solid(); break;
    case kTypeInsert: out.kind = DwgEntityType::kInsert; ok = d.insert(false); break;
    case kTypeMInsert: out.kind = DwgEntityType::kInsert; ok = d.insert(true); break;
    case kTypePolyline2d: out.kind = DwgEntityType::kPolyline; ok = d.polyline2d(); break;
    case kTypePolyline3d: out.kind = DwgEntityType::kPolyline; ok = d.polyline3d(); break;
    case kTypePolylinePface: out.kind = DwgEntityType::kPolyline; ok = d.polyface(); break;
    case kTypePolylineMesh: out.kind = DwgEntityType::kPolyline; ok = d.mesh(); break;
    case kTypeVertex2d: out.kind = DwgEntityType::kVertex; ok = d.vertex(0, true); break;
    case kTypeVertex3d: out.kind = DwgEntityType::kVertex; ok = d.vertex(kDwgVertex3dPolyline, false); break;
    case kTypeVertexMesh: out.kind = DwgEntityType::kVertex; ok = d.vertex(kDwgVertexMesh, false); break;
    case kTypeVertexPface:
        out.kind = DwgEntityType::kVertex;
        ok = d.vertex(kDwgVertexMesh | kDwgVertexFaceRecord, false);
        break;
    case kTypeVertexPfaceFace: out.kind = DwgEntityType::kVertex; ok = d.faceRecord(); break;
    // From here on only the kind is set. Nothing of the type's own data is read, so f.data still
    // stands at its beginning for whoever wants to go on from there.
    case kTypeSeqEnd: out.kind = DwgEntityType::kSeqEnd; break;
    case kTypeText: out.kind = DwgEntityType::kText; break;
    case kTypeAttrib: out.kind = DwgEntityType::kAttrib; break;
    case kTypeAttdef: out.kind = DwgEntityType::kAttdef; break;
    case kTypeMText: out.kind = DwgEntityType::kMText; break;
    case kTypeViewport: out.kind = DwgEntityType::kViewport; break;
    case kTypeBlock: out.kind = DwgEntityType::kBlock; break;
    case kTypeEndBlk: out.kind = DwgEntityType::kEndBlk; break;
    default:
        // The dimension types are consecutive codes and share one kind. Anything else unknown
        // becomes kOther and still succeeds, so an unfamiliar type does not count as a damaged
        // object.
        if (f.type >= kTypeDimensionOrdinate && f.type <= kTypeDimensionDiameter)
            out.kind = DwgEntityType::kDimension;
        else
            out.kind = DwgEntityType::kOther;
        break;
    }
    // Most decoders do not notice that they ran out of bits, so this is where a truncated entity
    // is caught. The handle reader is included because an insert takes its block from it.
    if (!ok || f.data.failed() || f.handles.failed())
        return false;
    // Coordinates that are no numbers would only poison the scene.
    for (const DwgPoint3& p : out.body.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

} // namespace dwg
