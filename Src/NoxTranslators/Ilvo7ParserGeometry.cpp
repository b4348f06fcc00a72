// Geometry records: polyline and face sets, domains, quad meshes, NURBS,
// symmetry, subdivision displacements, B-reps with their trims, SMLib
// streams and the tessellation extensions.
#include "Ilvo7Parser.h"

#include "NoxIOBuffer.h"

#include <algorithm>
#include <climits>

namespace {

// 3 × u × v floats of a control grid; -1 when the sizes are impossible.
std::int64_t gridFloats(std::int64_t u, std::int64_t v)
{
    // The division keeps u × v within INT_MAX without computing it first, and the test of u keeps
    // the division defined. A grid of 4 by 5 gives 60 floats, an empty one of 0 by 7 gives 0, and
    // 65536 by 32768 gives -1, because INT_MAX / 65536 is only 32767.
    if (u < 0 || v < 0 || (u != 0 && v > INT_MAX / u))
        return -1;
    // The factors are 64-bit, so the 3 cannot overflow. The result may still exceed INT_MAX, as
    // 40000 by 40000 does with 4.8 billion; countFits refuses such a count when the elements are
    // read.
    return 3 * u * v;
}

} // namespace

void Ilvo7Parser::readPlSet()
{
    // A point array counts points while its data is floats: a stored count of 4 reads 12 floats
    // and leaves xyz.n at 4. The give methods find an array by this same pointer and count, so the
    // callback has to get both unchanged for the slot to be handed over.
    const FloatArray xyz = fPoints();
    const IntArray offsets = fIntArray();
    // Both int arrays come from one pool, but each call fills the next slot, so reading the
    // closures leaves the offsets intact until the callback.
    const IntArray closures = fIntArray();
    if (fieldsOk())
        m_target->plSet(xyz.n, xyz.get(), offsets.n, offsets.get(), closures.n, closures.get());
}

void Ilvo7Parser::readFaceSet()
{
    const FloatArray xyz = fPoints();
    const IntArray faceLoops = fIntArray();
    const IntArray loops = fIntArray();
    const IntArray indices = fIntArray();
    // The three empty pairs stand for the UV indices, UVs and floats, which this record does not
    // hold.
    if (fieldsOk())
        m_target->faceSet(xyz.n, xyz.get(), faceLoops.n, faceLoops.get(), loops.n, loops.get(), indices.n,
                          indices.get(), 0, nullptr, 0, nullptr, 0, nullptr);
}

void Ilvo7Parser::readFaceSetUVW()
{
    const FloatArray xyz = fPoints();
    const IntArray faceLoops = fIntArray();
    const IntArray loops = fIntArray();
    const IntArray indices = fIntArray();
    // Counted in pairs: a stored count of 10 reads 20 floats and passes on 10.
    const FloatArray uvs = fUVs();
    const FloatArray floats = fFloatArray();
    // The UV index array of the callback is not stored in this record.
    if (fieldsOk())
        m_target->faceSet(xyz.n, xyz.get(), faceLoops.n, faceLoops.get(), loops.n, loops.get(), indices.n,
                          indices.get(), 0, nullptr, uvs.n, uvs.get(), floats.n, floats.get());
}

void Ilvo7Parser::readFaceSetIndexedUVs()
{
    const FloatArray xyz = fPoints();
    const IntArray faceLoops = fIntArray();
    const IntArray loops = fIntArray();
    const IntArray indices = fIntArray();
    // The UV indices are stored ahead of the UVs and have their own count, so they need not be as
    // many as the face indices.
    const IntArray uvIndices = fIntArray();
    const FloatArray uvs = fUVs();
    const FloatArray floats = fFloatArray();
    if (fieldsOk())
        m_target->faceSetIndexedUVs(xyz.n, xyz.get(), faceLoops.n, faceLoops.get(), loops.n, loops.get(), indices.n,
                                    indices.get(), uvIndices.n, uvIndices.get(), uvs.n, uvs.get(), floats.n,
                                    floats.get());
}

void Ilvo7Parser::readFaceDomain()
{
    // The writer puts the callback's last argument first.
    const int domain = fInt();
    const IntArray faces = fIntArray();
    if (fieldsOk())
        m_target->faceDomain(faces.n, faces.get(), domain);
}

void Ilvo7Parser::readQuadMesh()
{
    const FloatArray xyz = fPoints();
    const int sizeU = fInt();
    const int sizeV = fInt();
    const int closure = fInt();
    // The callback is shared with the record that has UVs; here both of its optional arrays are
    // empty.
    if (fieldsOk())
        m_target->quadMesh(xyz.n, xyz.get(), sizeU, sizeV, closure, 0, nullptr, 0, nullptr);
}

void Ilvo7Parser::readQuadMeshUVW()
{
    const FloatArray xyz = fPoints();
    const int sizeU = fInt();
    const int sizeV = fInt();
    const int closure = fInt();
    const FloatArray uvs = fUVs();
    const FloatArray floats = fFloatArray();
    if (fieldsOk())
        m_target->quadMesh(xyz.n, xyz.get(), sizeU, sizeV, closure, uvs.n, uvs.get(), floats.n, floats.get());
}

void Ilvo7Parser::readQuadWire()
{
    const FloatArray xyz = fPoints();
    const int sizeU = fInt();
    const int sizeV = fInt();
    const int closure = fInt();
    if (fieldsOk())
        m_target->quadWire(xyz.n, xyz.get(), sizeU, sizeV, closure);
}

void Ilvo7Parser::readNurbsCurve()
{
    // Each field goes into a local before the callback. C++ leaves the order in which arguments
    // are evaluated open, so reads placed in the argument list could take the fields in the wrong
    // order.
    const int range = fInt();
    const int degree = fInt();
    const FloatArray forced = fFloatArray();
    const FloatArray knots = fFloatArray();
    const IntArray mults = fIntArray();
    const float start = fFloat();
    const float end = fFloat();
    const FloatArray p = fPoints();
    // The weights have a count of their own, so they can be empty while there are control points.
    const FloatArray w = fFloatArray();
    const bool closed = fFlag();
    if (fieldsOk())
        m_target->nurbsCurve(range, degree, forced.n, forced.get(), knots.n, knots.get(), mults.n, mults.get(), start,
                             end, p.n, p.get(), w.n, w.get(), closed);
}

void Ilvo7Parser::readNurbsSurf()
{
    int settings[4]; // u and v ranges, u and v degrees
    // Read as one group because fInts also accepts the braces that clear text may put round it.
    fInts(settings, 4);
    const FloatArray uForced = fFloatArray();
    const FloatArray vForced = fFloatArray();
    const FloatArray uKnots = fFloatArray();
    const IntArray uMults = fIntArray();
    const FloatArray vKnots = fFloatArray();
    const IntArray vMults = fIntArray();
    float r[4];
    fFloats(r, 4);
    const int u = fInt();
    const int v = fInt();
    // The grid has no stored count; its length follows from the two sizes just read. Sizes of 4
    // and 3 mean 12 points, or 36 floats.
    const std::int64_t nP = gridFloats(u, v);
    // The -1 is only a marker and must not reach the element reader as a count. Failing here also
    // keeps the callback from seeing sizes without their points.
    if (nP < 0) {
        fail();
        return;
    }
    // An empty grid reads no values and leaves p null, so the target has to go by u and v before
    // it touches p.
    const float* p = fFloatElements(nP);
    const FloatArray w = fFloatArray();
    const int closure = fInt();
    // The four floats reach the callback in the order the writer wrote them.
    if (fieldsOk())
        m_target->nurbsSurface(settings[0], settings[1], settings[2], settings[3], uForced.n, uForced.get(),
                               vForced.n, vForced.get(), uKnots.n, uKnots.get(), uMults.n, uMults.get(), vKnots.n,
                               vKnots.get(), vMults.n, vMults.get(), r[0], r[1], r[2], r[3], u, v, p, w.n, w.get(),
                               closure);
}

void Ilvo7Parser::readSymmetryCacheData()
{
    const bool enabled = fFlagNZ();
    const int type = fInt();
    // Left uninitialised on purpose: fFloats clears its range before it reads, so a record that
    // ends early gives zeros here.
    float axis[3], centre[3];
    fFloats(axis, 3);
    fFloats(centre, 3);
    const bool master = fFlagNZ();
    const float tolerance = fFloat();
    if (fieldsOk())
        m_target->symmetryCacheData(enabled, type, axis, centre, master, tolerance);
}

void Ilvo7Parser::readSymmetryCacheDataOLD()
{
    const bool enabled = fFlagNZ();
    const int type = fInt();
    const int axisIndex = fInt();
    float centre[3];
    fFloats(centre, 3);
    const bool master = fFlagNZ();
    const float tolerance = fFloat();
    // Only the three coordinate axes exist; any other value names none.
    if (!fieldsOk() || axisIndex < 0 || axisIndex > 2)
        return;
    // The older layout stores the axis as an index, turned here into the unit vector the callback
    // expects: index 1 becomes (0, 1, 0). An index outside 0 to 2 has already dropped the record,
    // without failing the read.
    float axis[3] = {0.0f, 0.0f, 0.0f};
    axis[axisIndex] = 1.0f;
    m_target->symmetryCacheData(enabled, type, axis, centre, master, tolerance);
}

void Ilvo7Parser::readCatmullClarkPointsDisp()
{
    const int level = fInt();
    const FloatArray xyz = fPoints();
    if (fieldsOk())
        m_target->catmullClarkPointsDisp(level, xyz.n, xyz.get());
}

void Ilvo7Parser::readCatmullClarkPackedPointsDisp()
{
    const int level = fInt();
    const int kind = fInt();
    const int value = fInt();
    const FloatArray p = fPoints();
    const IntArray i = fIntArray();
    if (fieldsOk())
        m_target->catmullClarkPackedPointsDisp(level, kind, value, p.n, p.get(), i.n, i.get());
}

// B-reps ---------------------------------------------------------------------

// The 35 values of the header; a negative profile count reads as 0, and a
// profile of count 0 stores none of its arrays.
void Ilvo7Parser::readTessHeader(IlvoTessHeader& h)
{
    // The order below is the stored order, shared by the B-rep and SMLib records that begin with
    // this header. The profile pointers set here lead into the parser's slots, so the header does
    // not own its arrays.
    fFloats(h.tolerances, 6);
    h.smlibFlag1 = fFlagNZ();
    h.smlibFlag2 = fFlagNZ();
    h.polyFlag = fFlagNZ();
    h.polyValue1 = fInt();
    h.polyValue2 = fInt();
    h.profile1Count = std::max(fInt(), 0);
    if (h.profile1Count > 0) {
        // Breaks lie between profile entries, so there is one fewer than the count: a count of 3
        // reads 2 breaks and then 3 floats for each array. A count of 1 reads no breaks and leaves
        // their pointer null.
        h.profile1Breaks = fIntElements(std::int64_t(h.profile1Count) - 1);
        for (auto& a : h.profile1Arrays)
            a = fFloatElements(h.profile1Count);
    }
    h.profile2Count = std::max(fInt(), 0);
    if (h.profile2Count > 0) {
        h.profile2Breaks = fIntElements(std::int64_t(h.profile2Count) - 1);
        for (auto& a : h.profile2Arrays)
            a = fFloatElements(h.profile2Count);
    }
    h.polyValue3 = fInt();
    h.wireValue1 = fInt();
    h.wireValue2 = fInt();
    h.wireMode1 = fULong();
    fFloats(h.wire1, 4);
    h.wireMode2 = fULong();
    fFloats(h.wire2, 4);
    h.finalFlag = fFlagNZ();
    // Overridden only after the stored flag has been read, so the setting changes the value and
    // not the position in the record.
    if (m_forceSMLibTesselation)
        h.finalFlag = false;
}

void Ilvo7Parser::readIwBrep()
{
    IlvoTessHeader t;
    readTessHeader(t);
    const int k = fInt();
    const float d1 = fFloat();
    const float d2 = fFloat();
    // The bytes belong to this local, which outlives the callback below; the stream is set up on
    // its data.
    const ByteArray bytes = fBytes();
    if (!fieldsOk())
        return;
    NoxIOBuffer stream;
    stream.init(bytes.n, reinterpret_cast<const char*>(bytes.get()));
    m_target->brepSMLib(t, k, d1, d2, stream);
}

void Ilvo7Parser::readIwBrepOLD2()
{
    IlvoTessHeader t;
    readTessHeader(t);
    const ByteArray bytes = fBytes();
    if (!fieldsOk())
        return;
    NoxIOBuffer stream;
    stream.init(bytes.n, reinterpret_cast<const char*>(bytes.get()));
    // This layout has no fields between the header and the bytes, so -1 is passed for the three
    // values readIwBrep takes from the record.
    m_target->brepSMLib(t, -1, -1.0, -1.0, stream);
}

void Ilvo7Parser::readIwBrepOLD()
{
    // This layout has no tessellation header. Its loose values go to another overload of
    // brepSMLib, and the first flag is the one the forced SMLib setting clears.
    bool a = fFlagNZ();
    const int b = fInt();
    const int c = fInt();
    const int d = fInt();
    float tol[6];
    fFloats(tol, 6);
    const bool f1 = fFlagNZ();
    const bool f2 = fFlagNZ();
    const ByteArray bytes = fBytes();
    if (!fieldsOk())
        return;
    if (m_forceSMLibTesselation)
        a = false;
    NoxIOBuffer stream;
    stream.init(bytes.n, reinterpret_cast<const char*>(bytes.get()));
    m_target->brepSMLib(a, b, c, d, tol[0], tol[1], tol[2], tol[3], tol[4], tol[5], f1, f2, stream);
}

void Ilvo7Parser::readBrep()
{
    // The count comes before the header here. A negative one fails the read in fCount and never
    // reaches beginBrep.
    const std::int64_t count = fCount();
    IlvoTessHeader t;
    readTessHeader(t);
    // These three are read only to move past them, in the order they are stored.
    fInt();   // not used
    fFloat(); // not used
    fFloat(); // not used
    if (!fieldsOk())
        return;
    m_target->beginBrep(int(count), t);
    // The target must have its beginBrep before the records that belong to it arrive. The extra
    // one is for the closing record, so a count of 2 asks for 3; in 64 bits the addition cannot
    // overflow even at INT_MAX.
    readFollowOn(count + 1);
}

void Ilvo7Parser::readBrepOLD2()
{
    const std::int64_t count = fCount();
    bool b = fFlagNZ();
    const int c = fInt();
    const int d = fInt();
    const int e = fInt();
    float tol[6];
    fFloats(tol, 6);
    const bool f1 = fFlagNZ();
    const bool f2 = fFlagNZ();
    if (!fieldsOk())
        return;
    // The stored flag was read above to keep the later fields in step, and is replaced only now.
    if (m_forceSMLibTesselation)
        b = false;
    m_target->beginBrep(int(count), b, c, d, e, tol[0], tol[1], tol[2], tol[3], tol[4], tol[5], f1, f2);
    readFollowOn(count + 1);
}

void Ilvo7Parser::readBrepOLD()
{
    const std::int64_t count = fCount();
    const int c = fInt();
    const int d = fInt();
    const int e = fInt();
    float tol[6];
    // An unused int splits the six tolerances, so they are read as 2 and 4. Each call clears just
    // its own part of the array, and together they cover all six.
    fFloats(tol, 2);
    fInt(); // not used
    fFloats(tol + 2, 4);
    if (!fieldsOk())
        return;
    // The record has no flags; the first is passed as true and the last two as false.
    m_target->beginBrep(int(count), true, c, d, e, tol[0], tol[1], tol[2], tol[3], tol[4], tol[5], false, false);
    readFollowOn(count + 1);
}

void Ilvo7Parser::readBeginTrims()
{
    const std::int64_t n = fCount();
    if (!fieldsOk())
        return;
    m_target->beginBrepTrimLoops(int(n));
    // One more than the number of loops, to take in the record that closes them: 3 loops ask for
    // 4.
    readFollowOn(n + 1);
}

void Ilvo7Parser::readEndTrims()
{
    m_target->endBrepTrimLoops();
}

void Ilvo7Parser::readTrimLoop()
{
    const std::int64_t n = fCount();
    if (!fieldsOk())
        return;
    // Consumes its trim curves and the "ENDTRIML" after them.
    m_target->brepTrimLoop(int(n));
    readFollowOn(n + 1);
}

void Ilvo7Parser::readTrimCurve()
{
    const int orientation = fInt();
    const int degree = fInt();
    // Knots, points and weights are stored as 4-byte floats and widened to double, so they carry
    // no more than float precision.
    const DoubleArray knots = fDoubleArray();
    // Stored as ints and converted to unsigned, so a stored -1 would arrive as 4294967295.
    const ULongArray mults = fULongArray();
    const float tMin = fFloat();
    const float tMax = fFloat();
    const std::int64_t k = fCount();
    // k counts points and the reader wants values, so 4 points read 12. The product is 64-bit and
    // cannot overflow for a count that came from a 32-bit field.
    const double* points = fDoubleElements(3 * k);
    const DoubleArray weights = fDoubleArray();
    if (fieldsOk())
        m_target->brepTrimCurve(orientation, degree, knots.n, knots.get(), mults.n, mults.get(), tMin, tMax, int(k),
                                points, weights.n, weights.get());
}

void Ilvo7Parser::readBrepNurbsSurf()
{
    const int uDegree = fInt();
    const int vDegree = fInt();
    const DoubleArray uKnots = fDoubleArray();
    const ULongArray uMults = fULongArray();
    const DoubleArray vKnots = fDoubleArray();
    const ULongArray vMults = fULongArray();
    float domain[4]; // u min, u max, v min, v max
    fFloats(domain, 4);
    const int u = fInt();
    const int v = fInt();
    const std::int64_t nP = gridFloats(u, v);
    // As in readNurbsSurf, impossible sizes fail the read before any control point is asked for.
    if (nP < 0) {
        fail();
        return;
    }
    const double* p = fDoubleElements(nP);
    const DoubleArray w = fDoubleArray();
    if (fieldsOk())
        m_target->brepNurbsSurface(uDegree, vDegree, uKnots.n, uKnots.get(), uMults.n, uMults.get(), vKnots.n,
                                   vKnots.get(), vMults.n, vMults.get(), domain[0], domain[1], domain[2], domain[3],
                                   u, v, p, w.n, w.get());
}

void Ilvo7Parser::readEndBrep()
{
    m_target->endBrep();
}

void Ilvo7Parser::readConvert2Nurbs()
{
    m_target->convert2Nurbs();
}

// The extension records are read for their framing only: the shapes rebuilt
// from history retessellate themselves.

void Ilvo7Parser::readBrepExt()
{
    // Nothing is passed to the target, but the header is still read in full: its profile arrays
    // take slots, and a profile count the record cannot hold still fails the read.
    IlvoTessHeader t;
    readTessHeader(t);
    int i[4];
    float f[2];
    fInts(i, 4);
    fFloats(f, 2);
}

void Ilvo7Parser::readBrepExtOLD3()
{
    IlvoTessHeader t;
    readTessHeader(t);
    int i[4];
    fInts(i, 4);
}

void Ilvo7Parser::readBrepExtOLD2()
{
    int i[7];
    float f[6];
    fInts(i, 7);
    fFloats(f, 6);
    // Reuses the front of the array since the values are dropped. With the groups above, the
    // record has 9 ints and 6 floats, 60 bytes in binary.
    fInts(i, 2);
}

void Ilvo7Parser::readBrepExtOLD()
{
    int i[6];
    float f[4];
    fInts(i, 6);
    // Only two floats come before the single int, and the next group overwrites them. The whole
    // record is 7 ints and 6 floats, 52 bytes in binary.
    fFloats(f, 2);
    fInt();
    fFloats(f, 4);
}

void Ilvo7Parser::readNurbsCurveExt()
{
    // The NURBS flag and kind are passed on as the writer wrote them: as
    // zeros they would take the NURBS extension of a history shape away.
    const int nurbsFlag = fInt();
    const int builtByNurbs = fInt();
    const int a = fInt();
    const int b = fInt();
    const FloatArray f = fFloatArray();
    if (fieldsOk())
        m_target->nurbsCurveExt(nurbsFlag, builtByNurbs, a, b, f.n, f.get());
}
