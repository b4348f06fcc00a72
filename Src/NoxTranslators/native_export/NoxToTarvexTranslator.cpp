/*
 * Extends the reduced writer to the complete native format: NURBS, B-reps, construction history,
 * parameter lists, materials, selections and measures. Each callback maps to a tagged record whose
 * fields must keep the order shown, because the fields carry no labels of their own. Most begin
 * calls here write a finished header record, and the contents follow it as siblings up to an empty
 * end record; beginDGGeom is different and stays open until endDGGeom. Missing fixed-size groups
 * are filled with zeros and missing lists get a count of 0.
 */
#include "NoxToTarvexTranslator.h"

#include "../Ilvo7Tags.h"
#include "../NoxIOBuffer.h"

#include <vector>

namespace T = Ilvo7Tag;

NoxToTarvexTranslator::NoxToTarvexTranslator()
{
    // The base constructor has already set this to false. Turning it on here lets the inherited
    // Unicode structure callbacks write instead of refusing.
    m_isNative = true;
}

NoxToTarvexTranslator::~NoxToTarvexTranslator() = default;

// Field helpers ---------------------------------------------------------------

bool NoxToTarvexTranslator::writeGroup(int n, const float* v)
{
    // Stands in for the other writer's orZeros where the length is known only at run time, as with
    // the profile arrays in writeTessHeader.
    if (v)
        return writeFloats(n, v);
    // The clamp matters because a negative n converted to size_t would ask for a huge vector.
    const std::vector<float> zeros(std::size_t(n > 0 ? n : 0), 0.0f);
    return writeFloats(n, zeros.data());
}

// Integer twin of the float overload; the pointer type selects it. A bare nullptr would be
// ambiguous, so pass a typed pointer.
bool NoxToTarvexTranslator::writeGroup(int n, const int* v)
{
    if (v)
        return writeIndices(n, v);
    const std::vector<int> zeros(std::size_t(n > 0 ? n : 0), 0);
    return writeIndices(n, zeros.data());
}

bool NoxToTarvexTranslator::writeCountedDoubles(int count, int perElement, const double* v)
{
    // Clears the count before writing it, so count and data agree. Four 3D points give 4 and then
    // 12 values; a null pointer gives a single 0.
    if (count < 0 || !v)
        count = 0;
    return writeInt(count) && writeDoubleAsFloats(count * perElement, v);
}

bool NoxToTarvexTranslator::writeCountedULongs(int count, const std::uint32_t* v)
{
    // Same rule as the double version, with one value per element.
    if (count < 0 || !v)
        count = 0;
    return writeInt(count) && writeLongAsIndices(count, v);
}

// The 35 values in the order the reader takes them; a profile of count 0
// writes none of its arrays.
bool NoxToTarvexTranslator::writeTessHeader(const IlvoTessHeader& h)
{
    // Always six values, zeros if the pointer is null, so the flags that follow stay in place.
    writeGroup(6, h.tolerances);
    writeFlag(h.smlibFlag1);
    writeFlag(h.smlibFlag2);
    writeFlag(h.polyFlag);
    writeInt(h.polyValue1);
    writeInt(h.polyValue2);
    // A negative count is written as 0, which tells a reader that no arrays follow.
    const int n = h.profile1Count > 0 ? h.profile1Count : 0;
    writeInt(n);
    if (n > 0) {
        // Breaks lie between entries, so there is one fewer than the count. A count of 3 gives 3,
        // then 2 breaks, then 3 floats for each array; a count of 1 gives no breaks but still one
        // float per array.
        writeGroup(n - 1, h.profile1Breaks);
        for (const float* a : h.profile1Arrays)
            writeGroup(n, a);
    }
    // The second profile follows the same rule with its own count, so one profile may be empty
    // while the other is not.
    const int m = h.profile2Count > 0 ? h.profile2Count : 0;
    writeInt(m);
    if (m > 0) {
        writeGroup(m - 1, h.profile2Breaks);
        for (const float* a : h.profile2Arrays)
            writeGroup(m, a);
    }
    writeInt(h.polyValue3);
    writeInt(h.wireValue1);
    writeInt(h.wireValue2);
    writeULong(h.wireMode1);
    // The four floats are written whatever wireMode1 holds; the mode does not change the layout.
    writeGroup(4, h.wire1);
    writeULong(h.wireMode2);
    writeGroup(4, h.wire2);
    // The result covers this last flag only. Earlier failures show up through the latched write
    // error.
    return writeFlag(h.finalFlag);
}

// Common layout of arcSEI and arcSET: two ints and three groups of three floats. Changing it
// changes both records.
bool NoxToTarvexTranslator::writeTriple3(const char* tag8, int a, int b, const float* p1, const float* p2,
                                         const float* p3)
{
    IlvoRecordScope rec(*this, tag8);
    writeInt(a);
    writeInt(b);
    writeGroup(3, p1);
    writeGroup(3, p2);
    return writeGroup(3, p3);
}

bool NoxToTarvexTranslator::writeScalarRecord(const char* tag8, std::int32_t v)
{
    IlvoRecordScope rec(*this, tag8);
    // The value is written before rec is destroyed, so it lies inside the record. The result
    // reports the field, not the closing of the record.
    return writeInt(v);
}

// Header ----------------------------------------------------------------------

bool NoxToTarvexTranslator::version(int major, int minor)
{
    if (!writeString(4, T::kMagicComplete))
        return false;
    // The marker exists in clear text only and sits between the magic and the version number.
    if (isClearText())
        writeString(8, T::kClearText);
    writeInt(major * kVersionMultiplier + minor);
    return true;
}

// Geometry --------------------------------------------------------------------

bool NoxToTarvexTranslator::quadMesh(int numPoints, const float* xyz, int sizeU, int sizeV, int closure, int numUVs,
                                     const float* uvs, int numFloats, const float* floats)
{
    IlvoRecordScope rec(*this, T::kQuadMeshUVW);
    writeCountedFloats(numPoints, 3, xyz);
    writeInt(sizeU);
    writeInt(sizeV);
    writeInt(closure);
    writeCountedFloats(numUVs, 2, uvs);
    writeCountedFloats(numFloats, 1, floats);
    return true;
}

// The leading fields of quadMesh, without the UV and float lists.
bool NoxToTarvexTranslator::quadWire(int numPoints, const float* xyz, int sizeU, int sizeV, int closure)
{
    IlvoRecordScope rec(*this, T::kQuadWire);
    writeCountedFloats(numPoints, 3, xyz);
    writeInt(sizeU);
    writeInt(sizeV);
    writeInt(closure);
    return true;
}

// Every list carries its own count, so knots and multiplicities may differ in length. The range
// ends sit between the multiplicities and the points, with no count in front.
bool NoxToTarvexTranslator::nurbsCurve(int range, int degree, int numForced, const float* forced, int numKnots,
                                       const float* knots, int numMults, const int* mults, float start, float end,
                                       int numPoints, const float* xyz, int numWeights, const float* weights,
                                       bool closed)
{
    IlvoRecordScope rec(*this, T::kNurbsCurve);
    writeInt(range);
    writeInt(degree);
    writeCountedFloats(numForced, 1, forced);
    writeCountedFloats(numKnots, 1, knots);
    writeCountedInts(numMults, mults);
    writeFloat(start);
    writeFloat(end);
    writeCountedFloats(numPoints, 3, xyz);
    writeCountedFloats(numWeights, 1, weights);
    writeFlag(closed);
    return true;
}

bool NoxToTarvexTranslator::nurbsSurface(int uRange, int vRange, int uDegree, int vDegree, int numUForced,
                                         const float* uForced, int numVForced, const float* vForced, int numUKnots,
                                         const float* uKnots, int numUMults, const int* uMults, int numVKnots,
                                         const float* vKnots, int numVMults, const int* vMults, float uStart,
                                         float uEnd, float vStart, float vEnd, int numU, int numV, const float* xyz,
                                         int numWeights, const float* weights, int closure)
{
    IlvoRecordScope rec(*this, T::kNurbsSurface);
    writeInt(uRange);
    writeInt(vRange);
    writeInt(uDegree);
    writeInt(vDegree);
    // Both forced lists come before any knots, and then each direction gives its knots followed by
    // its multiplicities. The U and V parts are not symmetrical blocks.
    writeCountedFloats(numUForced, 1, uForced);
    writeCountedFloats(numVForced, 1, vForced);
    writeCountedFloats(numUKnots, 1, uKnots);
    writeCountedInts(numUMults, uMults);
    writeCountedFloats(numVKnots, 1, vKnots);
    writeCountedInts(numVMults, vMults);
    // The four range values in the order the reader hands them on.
    writeFloat(uStart);
    writeFloat(uEnd);
    writeFloat(vStart);
    writeFloat(vEnd);
    // The two sizes serve as the count of the point grid, so both drop to 0 if either is not
    // positive or the points are missing. A 4 by 3 grid writes 4, 3 and 36 floats; 4 by 0 writes
    // 0, 0 and no floats.
    const int u = numU > 0 && numV > 0 && xyz ? numU : 0;
    const int v = u > 0 ? numV : 0;
    writeInt(u);
    writeInt(v);
    writeGroup(3 * u * v, xyz);
    // The weight count is independent of the grid size; with no weights a 0 is written and the
    // closure still follows.
    writeCountedFloats(numWeights, 1, weights);
    writeInt(closure);
    return true;
}

bool NoxToTarvexTranslator::faceSetIndexedUVs(int numPoints, const float* xyz, int numFaceLoops,
                                              const int* faceLoops, int numLoops, const int* loops, int numIndices,
                                              const int* indices, int numUVIndices, const int* uvIndices, int numUVs,
                                              const float* uvs, int numFloats, const float* floats)
{
    IlvoRecordScope rec(*this, T::kFaceSetIndexedUVs);
    writeCountedFloats(numPoints, 3, xyz);
    writeCountedInts(numFaceLoops, faceLoops);
    writeCountedInts(numLoops, loops);
    writeCountedInts(numIndices, indices);
    // UV indices come before the UVs they refer to. They have their own count, so the number of
    // UVs need not match the number of points.
    writeCountedInts(numUVIndices, uvIndices);
    writeCountedFloats(numUVs, 2, uvs);
    writeCountedFloats(numFloats, 1, floats);
    return true;
}

bool NoxToTarvexTranslator::faceDomain(int numFaces, const int* faces, int domainId)
{
    // The domain comes first in the record, as the reader expects.
    IlvoRecordScope rec(*this, T::kFaceDomain);
    writeInt(domainId);
    // A null face list leaves a record with the domain and a count of 0.
    writeCountedInts(numFaces, faces);
    return true;
}

// The two vectors are fixed groups of three floats; a null axis or centre is stored as zeros, with
// no sign that it was absent.
bool NoxToTarvexTranslator::symmetryCacheData(bool enabled, int type, const float* axis, const float* centre,
                                              bool master, float tolerance)
{
    IlvoRecordScope rec(*this, T::kSymmetry2);
    writeFlag(enabled);
    writeInt(type);
    writeGroup(3, axis);
    writeGroup(3, centre);
    writeFlag(master);
    writeFloat(tolerance);
    return true;
}

// level is a plain field; the count covers the points of this one call.
bool NoxToTarvexTranslator::catmullClarkPointsDisp(int level, int numPoints, const float* xyz)
{
    IlvoRecordScope rec(*this, T::kCCPoints);
    writeInt(level);
    writeCountedFloats(numPoints, 3, xyz);
    return true;
}

// Adds kind and value after the level, and an index list after the points. The two lists are
// counted separately.
bool NoxToTarvexTranslator::catmullClarkPackedPointsDisp(int level, int kind, int value, int numPoints,
                                                         const float* xyz, int numIndices, const int* indices)
{
    IlvoRecordScope rec(*this, T::kCCPacked);
    writeInt(level);
    writeInt(kind);
    writeInt(value);
    writeCountedFloats(numPoints, 3, xyz);
    writeCountedInts(numIndices, indices);
    return true;
}

// B-reps ----------------------------------------------------------------------

bool NoxToTarvexTranslator::beginBrep(int faceCount, const IlvoTessHeader& tess)
{
    // The full form: the three trailing values the reader skips are there,
    // so nothing it reads defaults.
    IlvoRecordScope rec(*this, T::kBrep3);
    // The record is finished when this method returns. Surfaces and trim loops follow it as
    // separate records until endBrep.
    writeInt(faceCount);
    writeTessHeader(tess);
    // One int and two floats, in that order, make up the trailing values.
    writeInt(0);
    writeFloat(0.0f);
    writeFloat(0.0f);
    return true;
}

// Takes doubles and unsigned multiplicities, so it needs its own counted helpers, and it has no
// forced lists, ranges or closure. Otherwise the order follows nurbsSurface.
bool NoxToTarvexTranslator::brepNurbsSurface(int uDegree, int vDegree, int numUKnots, const double* uKnots,
                                             int numUMults, const std::uint32_t* uMults, int numVKnots,
                                             const double* vKnots, int numVMults, const std::uint32_t* vMults,
                                             float uMin, float uMax, float vMin, float vMax, int numU, int numV,
                                             const double* xyz, int numWeights, const double* weights)
{
    IlvoRecordScope rec(*this, T::kBrepNurbsSurface);
    writeInt(uDegree);
    writeInt(vDegree);
    writeCountedDoubles(numUKnots, 1, uKnots);
    writeCountedULongs(numUMults, uMults);
    writeCountedDoubles(numVKnots, 1, vKnots);
    writeCountedULongs(numVMults, vMults);
    writeFloat(uMin);
    writeFloat(uMax);
    writeFloat(vMin);
    writeFloat(vMax);
    // Same guard as in nurbsSurface. It also keeps a null xyz from being read, because the length
    // below becomes 0.
    const int u = numU > 0 && numV > 0 && xyz ? numU : 0;
    const int v = u > 0 ? numV : 0;
    writeInt(u);
    writeInt(v);
    writeDoubleAsFloats(3 * u * v, xyz);
    writeCountedDoubles(numWeights, 1, weights);
    return true;
}

// Only the surface index is stored. The loops follow as records of their own, and endBrepTrimLoops
// marks their end.
bool NoxToTarvexTranslator::beginBrepTrimLoops(int surfaceIndex)
{
    return writeScalarRecord(T::kTrims, surfaceIndex);
}

bool NoxToTarvexTranslator::endBrepTrimLoops()
{
    return writeLeaf(T::kEndTrims);
}

// count announces what follows up to endBrepTrimLoop; nothing here checks that as many curves are
// written.
bool NoxToTarvexTranslator::brepTrimLoop(int count)
{
    return writeScalarRecord(T::kTrimLoop, count);
}

bool NoxToTarvexTranslator::endBrepTrimLoop()
{
    return writeLeaf(T::kEndTrimLoop);
}

bool NoxToTarvexTranslator::brepTrimCurve(int orientation, int degree, int numKnots, const double* knots, int numMults,
                                          const std::uint32_t* mults, float tMin, float tMax, int numPoints,
                                          const double* points, int numWeights, const double* weights)
{
    IlvoRecordScope rec(*this, T::kTrimCurve);
    writeInt(orientation);
    writeInt(degree);
    writeCountedDoubles(numKnots, 1, knots);
    writeCountedULongs(numMults, mults);
    writeFloat(tMin);
    writeFloat(tMax);
    // Points have three components here too, so 4 points are stored as 4 and then 12 values.
    writeCountedDoubles(numPoints, 3, points);
    writeCountedDoubles(numWeights, 1, weights);
    return true;
}

// An empty record with no size left to close, since beginBrep closed its own. Compare endDGGeom,
// which has to close one first.
bool NoxToTarvexTranslator::endBrep()
{
    return writeLeaf(T::kEndBrep);
}

bool NoxToTarvexTranslator::convert2Nurbs()
{
    return writeLeaf(T::kConvert2Nurbs);
}

// Stores the solid as an opaque block of bytes after the tessellation settings. The stream is
// borrowed and only its buffer is read.
bool NoxToTarvexTranslator::brepSMLib(const IlvoTessHeader& tess, int toleranceMode, double toleranceRatio,
                                      double absoluteTolerance, NoxIOBuffer& stream)
{
    IlvoRecordScope rec(*this, T::kIwBrep3);
    writeTessHeader(tess);
    writeInt(toleranceMode);
    writeDoubleAsFloat(toleranceRatio);
    writeDoubleAsFloat(absoluteTolerance);
    // Held by reference so size and data come from the same buffer; the stream must not change
    // until the bytes are written.
    const PyxArray<char>& bytes = stream.getBuffer();
    writeCountedBytes(bytes.getSize(), reinterpret_cast<const unsigned char*>(bytes.data()));
    return true;
}

// Starts with the same tessellation header as beginBrep and brepSMLib, so a change to
// writeTessHeader alters all three records.
bool NoxToTarvexTranslator::brepExt(const IlvoTessHeader& tess, int nurbsFlag, int builtByNurbs, int renderCVs,
                                    int toleranceMode, double toleranceRatio, double absoluteTolerance)
{
    IlvoRecordScope rec(*this, T::kBrepExt4);
    writeTessHeader(tess);
    writeInt(nurbsFlag);
    writeInt(builtByNurbs);
    writeInt(renderCVs);
    writeInt(toleranceMode);
    writeDoubleAsFloat(toleranceRatio);
    writeDoubleAsFloat(absoluteTolerance);
    return true;
}

// range and the forced list go together, with range first, as in nurbsCurve.
bool NoxToTarvexTranslator::nurbsCurveExt(int nurbsFlag, int builtByNurbs, int renderCVs, int range, int numForced,
                                          const float* forced)
{
    IlvoRecordScope rec(*this, T::kNurbsCurveExt);
    writeInt(nurbsFlag);
    writeInt(builtByNurbs);
    writeInt(renderCVs);
    writeInt(range);
    writeCountedFloats(numForced, 1, forced);
    return true;
}

// Construction history --------------------------------------------------------

bool NoxToTarvexTranslator::arcCSA(int firstArc, int secondArc, const float* point0, const float* point1,
                                   const float* normal, float arcAngle)
{
    IlvoRecordScope rec(*this, T::kArcCSA2);
    writeInt(firstArc);
    writeInt(secondArc);
    writeGroup(3, point0);
    writeGroup(3, point1);
    writeGroup(3, normal);
    writeFloat(arcAngle);
    return true;
}

bool NoxToTarvexTranslator::arcSEI(int firstArc, int secondArc, const float* point0, const float* point1,
                                   const float* point2)
{
    return writeTriple3(T::kArcSEI, firstArc, secondArc, point0, point1, point2);
}

// Laid out exactly like arcSEI; only the tag tells a reader that the third group is a tangent
// value rather than a point.
bool NoxToTarvexTranslator::arcSET(int firstArc, int secondArc, const float* point0, const float* point1,
                                   const float* tangentValue)
{
    return writeTriple3(T::kArcSET, firstArc, secondArc, point0, point1, tangentValue);
}

bool NoxToTarvexTranslator::bend(int numFlags, const unsigned char* flags, int plane)
{
    IlvoRecordScope rec(*this, T::kBend2);
    // A packed flag array: n flags in n bytes, eight to a byte from the first.
    writeCountedBytes(flags ? numFlags : 0, flags);
    writeInt(plane);
    return true;
}

// The operation is stored as the number given, with no check of its range.
bool NoxToTarvexTranslator::boolOps(int op)
{
    return writeScalarRecord(T::kBoolOps, op);
}

// low and high are always present; only the coefficient list can be empty.
bool NoxToTarvexTranslator::bump(float low, float high, int numCoefficients, const float* coefficients)
{
    IlvoRecordScope rec(*this, T::kBump);
    writeFloat(low);
    writeFloat(high);
    writeCountedFloats(numCoefficients, 1, coefficients);
    return true;
}

bool NoxToTarvexTranslator::circle(float radius, bool flag, int setting)
{
    IlvoRecordScope rec(*this, T::kCircle);
    writeFloat(radius);
    writeFlag(flag);
    writeInt(setting);
    return true;
}

bool NoxToTarvexTranslator::cone(const float* point, float value1, float value2, float value3, int setting1,
                                 int setting2)
{
    IlvoRecordScope rec(*this, T::kCone);
    // A null point is stored as the origin, so a reader cannot tell it from a real point at 0, 0,
    // 0.
    writeGroup(3, point);
    writeFloat(value1);
    writeFloat(value2);
    writeFloat(value3);
    writeInt(setting1);
    writeInt(setting2);
    return true;
}

bool NoxToTarvexTranslator::doubleSweep(bool upFilled, bool downFilled, bool staticBase)
{
    IlvoRecordScope rec(*this, T::kDoubleSweep2);
    // Flags take a full int each, written as 1 or 0, so this record holds three ints.
    writeFlag(upFilled);
    writeFlag(downFilled);
    writeFlag(staticBase);
    return true;
}

bool NoxToTarvexTranslator::extrude(bool flag1, bool flag2)
{
    IlvoRecordScope rec(*this, T::kExtrude);
    writeFlag(flag1);
    writeFlag(flag2);
    return true;
}

// Holds just the two curve counts; the curves are not part of this record.
bool NoxToTarvexTranslator::gordon(int numCurvesU, int numCurvesV)
{
    IlvoRecordScope rec(*this, T::kGordon);
    writeInt(numCurvesU);
    writeInt(numCurvesV);
    return true;
}

bool NoxToTarvexTranslator::makeManifold(int numChildren)
{
    return writeScalarRecord(T::kMakeManifold, numChildren);
}

bool NoxToTarvexTranslator::nffd(int type, const int* degrees, const int* ranges)
{
    IlvoRecordScope rec(*this, T::kNffd);
    writeInt(type);
    // Two groups of exactly three ints, with no count in front. Null arrays become three zeros
    // each.
    writeGroup(3, degrees);
    writeGroup(3, ranges);
    return true;
}

bool NoxToTarvexTranslator::nSided(int numCurves)
{
    return writeScalarRecord(T::kNSided, numCurves);
}

bool NoxToTarvexTranslator::ruled(bool upFilled, bool downFilled, bool closure, int degree, int numRefPoints,
                                  const int* refPoints)
{
    // The full form with its three further arrays and two floats, which the
    // reader reads and sets aside.
    IlvoRecordScope rec(*this, T::kRuled3);
    writeFlag(upFilled);
    writeFlag(downFilled);
    writeFlag(closure);
    writeInt(degree);
    writeCountedInts(numRefPoints, refPoints);
    // Four empty lists, each a lone count of 0: three of ints and then one of floats. With the two
    // floats below, they give the long form its full length.
    writeCountedInts(0, nullptr);
    writeCountedInts(0, nullptr);
    writeCountedInts(0, nullptr);
    writeCountedFloats(0, 1, nullptr);
    writeFloat(0.0f);
    writeFloat(0.0f);
    return true;
}

// The freeze flag stands between the ints and the coefficient, so the field order matches the
// parameter order.
bool NoxToTarvexTranslator::soften(int mode, int level, bool freeze, float coefficient)
{
    IlvoRecordScope rec(*this, T::kSoften);
    writeInt(mode);
    writeInt(level);
    writeFlag(freeze);
    writeFloat(coefficient);
    return true;
}

bool NoxToTarvexTranslator::spherize(float coefficient)
{
    // A record of its own kind because writeScalarRecord stores an int and would cut off the
    // fraction.
    IlvoRecordScope rec(*this, T::kSpherize);
    writeFloat(coefficient);
    return true;
}

bool NoxToTarvexTranslator::sweep(int setting, bool flag1, bool flag2, int numValues, const float* values)
{
    IlvoRecordScope rec(*this, T::kSweep);
    writeInt(setting);
    writeFlag(flag1);
    writeFlag(flag2);
    writeCountedFloats(numValues, 1, values);
    return true;
}

// numPoints is a plain number here, not the count of a list; no points follow it in the record.
bool NoxToTarvexTranslator::thick(int type, float thickness, int plane, int numPoints)
{
    IlvoRecordScope rec(*this, T::kThick);
    writeInt(type);
    writeFloat(thickness);
    writeInt(plane);
    writeInt(numPoints);
    return true;
}

bool NoxToTarvexTranslator::wrap(float w1, float w2, float w3, float w4, const float* origin, float radius,
                                 float height, float altitude, int plane, int mode)
{
    IlvoRecordScope rec(*this, T::kWrap);
    // Four separate values, not an array, so there is no null case. Only the origin can be
    // replaced with zeros.
    writeFloat(w1);
    writeFloat(w2);
    writeFloat(w3);
    writeFloat(w4);
    writeGroup(3, origin);
    writeFloat(radius);
    writeFloat(height);
    writeFloat(altitude);
    writeInt(plane);
    writeInt(mode);
    return true;
}

// Float lists and flag lists alternate: alphas with point flags, then betas with edge flags. Each
// has its own count, so an empty one does not shift the next.
bool NoxToTarvexTranslator::smoothCurve(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                                        const unsigned char* pointFlags, int numBetas, const float* betas,
                                        int numEdgeFlags, const unsigned char* edgeFlags)
{
    IlvoRecordScope rec(*this, T::kSmoothCurve);
    writeInt(kind);
    writeInt(range);
    writeCountedFloats(numAlphas, 1, alphas);
    writeCountedBytes(pointFlags ? numPointFlags : 0, pointFlags);
    writeCountedFloats(numBetas, 1, betas);
    writeCountedBytes(edgeFlags ? numEdgeFlags : 0, edgeFlags);
    return true;
}

// Begins like smoothCurve and adds a third pair, gammas with face flags.
bool NoxToTarvexTranslator::smoothSurface(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                                          const unsigned char* pointFlags, int numBetas, const float* betas,
                                          int numEdgeFlags, const unsigned char* edgeFlags, int numGammas,
                                          const float* gammas, int numFaceFlags, const unsigned char* faceFlags)
{
    IlvoRecordScope rec(*this, T::kSmoothSurface);
    writeInt(kind);
    writeInt(range);
    writeCountedFloats(numAlphas, 1, alphas);
    writeCountedBytes(pointFlags ? numPointFlags : 0, pointFlags);
    writeCountedFloats(numBetas, 1, betas);
    writeCountedBytes(edgeFlags ? numEdgeFlags : 0, edgeFlags);
    writeCountedFloats(numGammas, 1, gammas);
    writeCountedBytes(faceFlags ? numFaceFlags : 0, faceFlags);
    return true;
}

// The three pairs of smoothSurface without the leading kind, and with the radii added at the end.
bool NoxToTarvexTranslator::filletSurface(int range, int numAlphas, const float* alphas, int numPointFlags,
                                          const unsigned char* pointFlags, int numBetas, const float* betas,
                                          int numEdgeFlags, const unsigned char* edgeFlags, int numGammas,
                                          const float* gammas, int numFaceFlags, const unsigned char* faceFlags,
                                          int numRadii, const float* radii)
{
    IlvoRecordScope rec(*this, T::kFilletSurface);
    writeInt(range);
    writeCountedFloats(numAlphas, 1, alphas);
    writeCountedBytes(pointFlags ? numPointFlags : 0, pointFlags);
    writeCountedFloats(numBetas, 1, betas);
    writeCountedBytes(edgeFlags ? numEdgeFlags : 0, edgeFlags);
    writeCountedFloats(numGammas, 1, gammas);
    writeCountedBytes(faceFlags ? numFaceFlags : 0, faceFlags);
    writeCountedFloats(numRadii, 1, radii);
    return true;
}

// Only the opening is written, so a true result means that endDGGeom must follow. Records begun
// inside must be closed before that call, because sizes are closed from the innermost outwards.
bool NoxToTarvexTranslator::beginDGGeom()
{
    // Open until endDGGeom: the evaluated geometry nests inside.
    return writeOp(T::kBeginDGGeom);
}

bool NoxToTarvexTranslator::endDGGeom()
{
    // Closes the record left open by beginDGGeom, so the end tag below falls outside it.
    writeSize();
    return writeLeaf(T::kEndDGGeom);
}

// Shape types and parameter lists --------------------------------------------

bool NoxToTarvexTranslator::shapeType(const char* typeName)
{
    IlvoRecordScope rec(*this, T::kTypeName);
    writeName(typeName);
    return true;
}

bool NoxToTarvexTranslator::beginParamList(int count, bool isList, const char* name, int properties,
                                           const char* typeName)
{
    // Each entry follows as a bare name (setName) and its two records.
    IlvoRecordScope rec(*this, T::kBeginParam2);
    // The number of entries promised, not measured. The header closes on return, so entries are
    // siblings of this record, not children.
    writeInt(count);
    writeFlag(isList);
    writeName(name);
    writeInt(properties);
    writeName(typeName);
    return true;
}

bool NoxToTarvexTranslator::endParamList()
{
    return writeLeaf(T::kEndParam);
}

// One of the two records of a list entry; the other is the value record, such as paramInt or
// paramFloat.
bool NoxToTarvexTranslator::paramProperty(int bits)
{
    return writeScalarRecord(T::kParamProperty, bits);
}

// The angle comes with four groups of three floats, thirteen values in all, even if the pointers
// are null.
bool NoxToTarvexTranslator::paramAngle(float angle, const float* center, const float* normal, const float* start,
                                       const float* end)
{
    IlvoRecordScope rec(*this, T::kParamAngle);
    writeFloat(angle);
    writeGroup(3, center);
    writeGroup(3, normal);
    writeGroup(3, start);
    writeGroup(3, end);
    return true;
}

// Stored as an int, like a flag, so its record has the same shape as paramInt and differs only by
// tag.
bool NoxToTarvexTranslator::paramBool(bool value)
{
    return writeScalarRecord(T::kParamBool, value ? 1 : 0);
}

bool NoxToTarvexTranslator::paramDistance(float distance, const float* support, const float* start, const float* end,
                                          int lockMode)
{
    IlvoRecordScope rec(*this, T::kParamDistance);
    writeFloat(distance);
    writeGroup(3, support);
    writeGroup(3, start);
    writeGroup(3, end);
    writeInt(lockMode);
    return true;
}

// Same layout as paramDistance, with a scale in place of the distance; the tag alone separates
// them.
bool NoxToTarvexTranslator::paramSweepScale(float scale, const float* support, const float* start, const float* end,
                                            int lockMode)
{
    IlvoRecordScope rec(*this, T::kParamSweepScale);
    writeFloat(scale);
    writeGroup(3, support);
    writeGroup(3, start);
    writeGroup(3, end);
    writeInt(lockMode);
    return true;
}

// Stores the number of choices and the current value. The choices come afterwards, and
// endParamEnumList ends them.
bool NoxToTarvexTranslator::beginParamEnumList(int count, int value)
{
    IlvoRecordScope rec(*this, T::kParamEnum);
    writeInt(count);
    writeInt(value);
    return true;
}

bool NoxToTarvexTranslator::endParamEnumList()
{
    return writeLeaf(T::kParamEndEnum);
}

bool NoxToTarvexTranslator::paramInt(int value)
{
    return writeScalarRecord(T::kParamInt, value);
}

bool NoxToTarvexTranslator::paramFloat(float value)
{
    // Opens its own scope because writeScalarRecord takes an int.
    IlvoRecordScope rec(*this, T::kParamFloat);
    writeFloat(value);
    return true;
}

bool NoxToTarvexTranslator::paramString(const char* text)
{
    IlvoRecordScope rec(*this, T::kParamString);
    writeName(text);
    return true;
}

bool NoxToTarvexTranslator::paramPoint(const float* point)
{
    IlvoRecordScope rec(*this, T::kParamPoint);
    writeGroup(3, point);
    return true;
}

// Four groups and a mode; paramTangent is the shorter form, with three groups and no mode.
bool NoxToTarvexTranslator::paramVector(const float* vector, const float* point1, const float* point2,
                                        const float* point3, int mode)
{
    IlvoRecordScope rec(*this, T::kParamVector2);
    writeGroup(3, vector);
    writeGroup(3, point1);
    writeGroup(3, point2);
    writeGroup(3, point3);
    writeInt(mode);
    return true;
}

bool NoxToTarvexTranslator::paramTangent(const float* vector, const float* point1, const float* point2)
{
    IlvoRecordScope rec(*this, T::kParamTangent);
    writeGroup(3, vector);
    writeGroup(3, point1);
    writeGroup(3, point2);
    return true;
}

bool NoxToTarvexTranslator::paramFloatArray(PyxArray<float> values)
{
    // The values one by one behind their count: no braces in clear text.
    IlvoRecordScope rec(*this, T::kParamFloatArray);
    // Taken from the array that is looped over below, so the count cannot disagree with the
    // values. An empty array writes just 0.
    writeInt(values.getSize());
    for (float v : values)
        writeFloat(v);
    return true;
}

// Materials, textures, images, domains ---------------------------------------

bool NoxToTarvexTranslator::materialId(int id)
{
    return writeScalarRecord(T::kMatId, id);
}

// Relies on the constructor having made this writer native; unlike the inherited Unicode methods
// it does not test isNative itself.
bool NoxToTarvexTranslator::materialItemUnicode(int id, const char16_t* name, const float* diffuse,
                                                const float* ambient, const float* specular, float shininess,
                                                float transparency, int numTextures, const int* textureIds)
{
    IlvoRecordScope rec(*this, T::kMatItemU2);
    writeInt(id);
    writeNameUnicode(name);
    // Each colour has four components. A null colour becomes four zeros, including the last
    // component.
    writeGroup(4, diffuse);
    writeGroup(4, ambient);
    writeGroup(4, specular);
    writeFloat(shininess);
    writeFloat(transparency);
    writeCountedInts(numTextures, textureIds);
    return true;
}

bool NoxToTarvexTranslator::textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16,
                                        const float* border4, int imageId, bool bump, bool tsb, bool visible)
{
    IlvoRecordScope rec(*this, T::kTexItem3);
    writeInt(id);
    writeInt(envMode);
    writeInt(wrapU);
    writeInt(wrapV);
    // A null transform is stored as sixteen zeros, not as the identity, so pass a matrix if one is
    // wanted.
    writeGroup(16, transform16);
    writeGroup(4, border4);
    // The image is referred to by number only; its data goes into a record of its own.
    writeInt(imageId);
    writeFlag(bump);
    writeFlag(tsb);
    writeFlag(visible);
    return true;
}

bool NoxToTarvexTranslator::imageFileItemUnicode(int id, const char16_t* fileName)
{
    IlvoRecordScope rec(*this, T::kImageFileItemU2);
    writeInt(id);
    writeNameUnicode(fileName);
    return true;
}

bool NoxToTarvexTranslator::imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                                            const unsigned char* bytes)
{
    IlvoRecordScope rec(*this, T::kImageBitmapItem);
    writeInt(id);
    writeInt(width);
    writeInt(height);
    writeInt(packing);
    // The dimensions are written as given even if there are no bytes. numBytes is not checked
    // against width, height and packing, so the caller must match them.
    writeCountedBytes(bytes ? numBytes : 0, bytes);
    return true;
}

// Ties a domain to a material by number; nothing checks that the material has been written.
bool NoxToTarvexTranslator::materialDomainUnicode(int id, int materialId, const char16_t* name)
{
    IlvoRecordScope rec(*this, T::kMatDomainU2);
    writeInt(id);
    writeInt(materialId);
    writeNameUnicode(name);
    return true;
}

// Selections, measures, grid textures, node and scene state ------------------

bool NoxToTarvexTranslator::beginSubSelection(int level)
{
    return writeScalarRecord(T::kSubSelection, level);
}

bool NoxToTarvexTranslator::endSubSelection()
{
    return writeLeaf(T::kEndSubSelection);
}

// slot and kind surround an 8-bit name. What belongs to the entry follows as separate records
// until endMemoSelectEntry.
bool NoxToTarvexTranslator::beginMemoSelectEntry(int slot, const char* name, int kind)
{
    IlvoRecordScope rec(*this, T::kMemoSelect);
    writeInt(slot);
    writeName(name);
    writeInt(kind);
    return true;
}

bool NoxToTarvexTranslator::endMemoSelectEntry()
{
    return writeLeaf(T::kEndMemoSelect);
}

// The path comes first, then flags for points, edges and faces. An absent flag array leaves a
// count of 0 in its place, so the others keep their position.
bool NoxToTarvexTranslator::selection(int numPath, const int* path, int numPointFlags,
                                      const unsigned char* pointFlags, int numEdgeFlags,
                                      const unsigned char* edgeFlags, int numFaceFlags,
                                      const unsigned char* faceFlags)
{
    IlvoRecordScope rec(*this, T::kSelect);
    writeCountedInts(numPath, path);
    writeCountedBytes(pointFlags ? numPointFlags : 0, pointFlags);
    writeCountedBytes(edgeFlags ? numEdgeFlags : 0, edgeFlags);
    writeCountedBytes(faceFlags ? numFaceFlags : 0, faceFlags);
    return true;
}

bool NoxToTarvexTranslator::measure(int type, int mode, const float* axisX, const float* axisY, int depth1,
                                    const int* path1, int pointIndex1, int depth2, const int* path2, int pointIndex2,
                                    int depth3, const int* path3, int pointIndex3, float angle, float distance,
                                    float perimeter, float area, float volume, float size, const float* freePoint,
                                    const float* freePoint2)
{
    IlvoRecordScope rec(*this, T::kMeasure2);
    writeInt(type);
    writeInt(mode);
    writeGroup(3, axisX);
    writeGroup(3, axisY);
    // Each path is a counted list followed by its point index. The index is written even for an
    // empty path, so three paths always give three indices.
    writeCountedInts(depth1, path1);
    writeInt(pointIndex1);
    writeCountedInts(depth2, path2);
    writeInt(pointIndex2);
    writeCountedInts(depth3, path3);
    writeInt(pointIndex3);
    // Gathered into an array so that the six values go out as one group. Their order in the braces
    // is their order in the file.
    const float f[6] = {angle, distance, perimeter, area, volume, size};
    writeGroup(6, f);
    writeGroup(3, freePoint);
    writeGroup(3, freePoint2);
    return true;
}

bool NoxToTarvexTranslator::gridTextures(bool on, const bool* visible3, const std::string* names3)
{
    IlvoRecordScope rec(*this, T::kGridTextures);
    writeFlag(on);
    // Bools are copied to ints because the group writer takes an int pointer. The pointer is
    // tested before each index, so a null array gives 0, 0, 0.
    const int visible[3] = {visible3 && visible3[0] ? 1 : 0, visible3 && visible3[1] ? 1 : 0,
                            visible3 && visible3[2] ? 1 : 0};
    writeGroup(3, visible);
    // Three names are always written, as empty strings if the array is missing; no count is
    // stored, so leaving one out would shift what follows.
    for (int i = 0; i < 3; ++i)
        writeName(names3 ? names3[i] : std::string());
    return true;
}

bool NoxToTarvexTranslator::linkID(int id)
{
    return writeScalarRecord(T::kLinkId, id);
}

// Has no result to return, so a failed write is seen only through the latched error.
void NoxToTarvexTranslator::setNumBuildErrors(int n)
{
    writeScalarRecord(T::kBuildErrors, n);
}

void NoxToTarvexTranslator::setNumBuildWarnings(int n)
{
    writeScalarRecord(T::kBuildWarnings, n);
}
