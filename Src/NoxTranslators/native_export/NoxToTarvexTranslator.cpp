#include "NoxToTarvexTranslator.h"

#include "../Ilvo7Tags.h"
#include "../NoxIOBuffer.h"

#include <vector>

namespace T = Ilvo7Tag;

NoxToTarvexTranslator::NoxToTarvexTranslator()
{
    m_isNative = true;
}

NoxToTarvexTranslator::~NoxToTarvexTranslator() = default;

// Field helpers ---------------------------------------------------------------

bool NoxToTarvexTranslator::writeGroup(int n, const float* v)
{
    if (v)
        return writeFloats(n, v);
    const std::vector<float> zeros(std::size_t(n > 0 ? n : 0), 0.0f);
    return writeFloats(n, zeros.data());
}

bool NoxToTarvexTranslator::writeGroup(int n, const int* v)
{
    if (v)
        return writeIndices(n, v);
    const std::vector<int> zeros(std::size_t(n > 0 ? n : 0), 0);
    return writeIndices(n, zeros.data());
}

bool NoxToTarvexTranslator::writeCountedDoubles(int count, int perElement, const double* v)
{
    if (count < 0 || !v)
        count = 0;
    return writeInt(count) && writeDoubleAsFloats(count * perElement, v);
}

bool NoxToTarvexTranslator::writeCountedULongs(int count, const std::uint32_t* v)
{
    if (count < 0 || !v)
        count = 0;
    return writeInt(count) && writeLongAsIndices(count, v);
}

// The 35 values in the order the reader takes them; a profile of count 0
// writes none of its arrays.
bool NoxToTarvexTranslator::writeTessHeader(const IlvoTessHeader& h)
{
    writeGroup(6, h.tolerances);
    writeFlag(h.smlibFlag1);
    writeFlag(h.smlibFlag2);
    writeFlag(h.polyFlag);
    writeInt(h.polyValue1);
    writeInt(h.polyValue2);
    const int n = h.profile1Count > 0 ? h.profile1Count : 0;
    writeInt(n);
    if (n > 0) {
        writeGroup(n - 1, h.profile1Breaks);
        for (const float* a : h.profile1Arrays)
            writeGroup(n, a);
    }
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
    writeGroup(4, h.wire1);
    writeULong(h.wireMode2);
    writeGroup(4, h.wire2);
    return writeFlag(h.finalFlag);
}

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
    return writeInt(v);
}

// Header ----------------------------------------------------------------------

bool NoxToTarvexTranslator::version(int major, int minor)
{
    if (!writeString(4, T::kMagicComplete))
        return false;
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

bool NoxToTarvexTranslator::quadWire(int numPoints, const float* xyz, int sizeU, int sizeV, int closure)
{
    IlvoRecordScope rec(*this, T::kQuadWire);
    writeCountedFloats(numPoints, 3, xyz);
    writeInt(sizeU);
    writeInt(sizeV);
    writeInt(closure);
    return true;
}

bool NoxToTarvexTranslator::nurbsCurve(int a, int b, int n1, const float* f1, int n2, const float* f2, int n3,
                                       const int* i3, float x, float y, int numPoints, const float* xyz,
                                       int numWeights, const float* weights, bool flag)
{
    IlvoRecordScope rec(*this, T::kNurbsCurve);
    writeInt(a);
    writeInt(b);
    writeCountedFloats(n1, 1, f1);
    writeCountedFloats(n2, 1, f2);
    writeCountedInts(n3, i3);
    writeFloat(x);
    writeFloat(y);
    writeCountedFloats(numPoints, 3, xyz);
    writeCountedFloats(numWeights, 1, weights);
    writeFlag(flag);
    return true;
}

bool NoxToTarvexTranslator::nurbsSurface(int a, int b, int c, int d, int n5, const float* f5, int n6,
                                         const float* f6, int n7, const float* f7, int n8, const int* i8, int n9,
                                         const float* f9, int n10, const int* i10, float r1, float r2, float r3,
                                         float r4, int numU, int numV, const float* xyz, int numWeights,
                                         const float* weights, int e)
{
    IlvoRecordScope rec(*this, T::kNurbsSurface);
    writeInt(a);
    writeInt(b);
    writeInt(c);
    writeInt(d);
    writeCountedFloats(n5, 1, f5);
    writeCountedFloats(n6, 1, f6);
    writeCountedFloats(n7, 1, f7);
    writeCountedInts(n8, i8);
    writeCountedFloats(n9, 1, f9);
    writeCountedInts(n10, i10);
    // The four range values in the order the reader hands them on.
    writeFloat(r1);
    writeFloat(r2);
    writeFloat(r3);
    writeFloat(r4);
    const int u = numU > 0 && numV > 0 && xyz ? numU : 0;
    const int v = u > 0 ? numV : 0;
    writeInt(u);
    writeInt(v);
    writeGroup(3 * u * v, xyz);
    writeCountedFloats(numWeights, 1, weights);
    writeInt(e);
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
    writeCountedInts(numFaces, faces);
    return true;
}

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

bool NoxToTarvexTranslator::catmullClarkPointsDisp(int level, int numPoints, const float* xyz)
{
    IlvoRecordScope rec(*this, T::kCCPoints);
    writeInt(level);
    writeCountedFloats(numPoints, 3, xyz);
    return true;
}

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

bool NoxToTarvexTranslator::beginBrep(int count, const IlvoTessHeader& tess)
{
    // The full form: the three trailing values the reader skips are there,
    // so nothing it reads defaults.
    IlvoRecordScope rec(*this, T::kBrep3);
    writeInt(count);
    writeTessHeader(tess);
    writeInt(0);
    writeFloat(0.0f);
    writeFloat(0.0f);
    return true;
}

bool NoxToTarvexTranslator::brepNurbsSurface(int a, int b, int numUKnots, const double* uKnots, int numUMults,
                                             const std::uint32_t* uMults, int numVKnots, const double* vKnots,
                                             int numVMults, const std::uint32_t* vMults, float r1, float r2, float r3,
                                             float r4, int numU, int numV, const double* xyz, int numWeights,
                                             const double* weights)
{
    IlvoRecordScope rec(*this, T::kBrepNurbsSurface);
    writeInt(a);
    writeInt(b);
    writeCountedDoubles(numUKnots, 1, uKnots);
    writeCountedULongs(numUMults, uMults);
    writeCountedDoubles(numVKnots, 1, vKnots);
    writeCountedULongs(numVMults, vMults);
    writeFloat(r1);
    writeFloat(r2);
    writeFloat(r3);
    writeFloat(r4);
    const int u = numU > 0 && numV > 0 && xyz ? numU : 0;
    const int v = u > 0 ? numV : 0;
    writeInt(u);
    writeInt(v);
    writeDoubleAsFloats(3 * u * v, xyz);
    writeCountedDoubles(numWeights, 1, weights);
    return true;
}

bool NoxToTarvexTranslator::beginBrepTrimLoops(int count)
{
    return writeScalarRecord(T::kTrims, count);
}

bool NoxToTarvexTranslator::endBrepTrimLoops()
{
    return writeLeaf(T::kEndTrims);
}

bool NoxToTarvexTranslator::brepTrimLoop(int count)
{
    return writeScalarRecord(T::kTrimLoop, count);
}

bool NoxToTarvexTranslator::endBrepTrimLoop()
{
    return writeLeaf(T::kEndTrimLoop);
}

bool NoxToTarvexTranslator::brepTrimCurve(int a, int b, int numKnots, const double* knots, int numMults,
                                          const std::uint32_t* mults, float r1, float r2, int numPoints,
                                          const double* points, int numWeights, const double* weights)
{
    IlvoRecordScope rec(*this, T::kTrimCurve);
    writeInt(a);
    writeInt(b);
    writeCountedDoubles(numKnots, 1, knots);
    writeCountedULongs(numMults, mults);
    writeFloat(r1);
    writeFloat(r2);
    writeCountedDoubles(numPoints, 3, points);
    writeCountedDoubles(numWeights, 1, weights);
    return true;
}

bool NoxToTarvexTranslator::endBrep()
{
    return writeLeaf(T::kEndBrep);
}

bool NoxToTarvexTranslator::convert2Nurbs()
{
    return writeLeaf(T::kConvert2Nurbs);
}

bool NoxToTarvexTranslator::brepSMLib(const IlvoTessHeader& tess, int a, double x, double y, NoxIOBuffer& stream)
{
    IlvoRecordScope rec(*this, T::kIwBrep3);
    writeTessHeader(tess);
    writeInt(a);
    writeDoubleAsFloat(x);
    writeDoubleAsFloat(y);
    const PyxArray<char>& bytes = stream.getBuffer();
    writeCountedBytes(bytes.getSize(), reinterpret_cast<const unsigned char*>(bytes.data()));
    return true;
}

bool NoxToTarvexTranslator::brepExt(const IlvoTessHeader& tess, int a, int b, int c, int d, double x, double y)
{
    IlvoRecordScope rec(*this, T::kBrepExt4);
    writeTessHeader(tess);
    writeInt(a);
    writeInt(b);
    writeInt(c);
    writeInt(d);
    writeDoubleAsFloat(x);
    writeDoubleAsFloat(y);
    return true;
}

bool NoxToTarvexTranslator::nurbsCurveExt(int a, int b, int c, int d, int n, const float* values)
{
    IlvoRecordScope rec(*this, T::kNurbsCurveExt);
    writeInt(a);
    writeInt(b);
    writeInt(c);
    writeInt(d);
    writeCountedFloats(n, 1, values);
    return true;
}

// Construction history --------------------------------------------------------

bool NoxToTarvexTranslator::arcCSA(int a, int b, const float* p1, const float* p2, const float* p3, float x)
{
    IlvoRecordScope rec(*this, T::kArcCSA2);
    writeInt(a);
    writeInt(b);
    writeGroup(3, p1);
    writeGroup(3, p2);
    writeGroup(3, p3);
    writeFloat(x);
    return true;
}

bool NoxToTarvexTranslator::arcSEI(int a, int b, const float* p1, const float* p2, const float* p3)
{
    return writeTriple3(T::kArcSEI, a, b, p1, p2, p3);
}

bool NoxToTarvexTranslator::arcSET(int a, int b, const float* p1, const float* p2, const float* p3)
{
    return writeTriple3(T::kArcSET, a, b, p1, p2, p3);
}

bool NoxToTarvexTranslator::bend(int numFlags, const unsigned char* flags, int plane)
{
    IlvoRecordScope rec(*this, T::kBend2);
    // A packed flag array: n flags in n bytes, eight to a byte from the first.
    writeCountedBytes(flags ? numFlags : 0, flags);
    writeInt(plane);
    return true;
}

bool NoxToTarvexTranslator::boolOps(int op)
{
    return writeScalarRecord(T::kBoolOps, op);
}

bool NoxToTarvexTranslator::bump(float a, float b, int n, const float* values)
{
    IlvoRecordScope rec(*this, T::kBump);
    writeFloat(a);
    writeFloat(b);
    writeCountedFloats(n, 1, values);
    return true;
}

bool NoxToTarvexTranslator::circle(float radius, bool flag, int n)
{
    IlvoRecordScope rec(*this, T::kCircle);
    writeFloat(radius);
    writeFlag(flag);
    writeInt(n);
    return true;
}

bool NoxToTarvexTranslator::cone(const float* p, float a, float b, float c, int i, int j)
{
    IlvoRecordScope rec(*this, T::kCone);
    writeGroup(3, p);
    writeFloat(a);
    writeFloat(b);
    writeFloat(c);
    writeInt(i);
    writeInt(j);
    return true;
}

bool NoxToTarvexTranslator::doubleSweep(bool a, bool b, bool c)
{
    IlvoRecordScope rec(*this, T::kDoubleSweep2);
    writeFlag(a);
    writeFlag(b);
    writeFlag(c);
    return true;
}

bool NoxToTarvexTranslator::extrude(bool a, bool b)
{
    IlvoRecordScope rec(*this, T::kExtrude);
    writeFlag(a);
    writeFlag(b);
    return true;
}

bool NoxToTarvexTranslator::gordon(int a, int b)
{
    IlvoRecordScope rec(*this, T::kGordon);
    writeInt(a);
    writeInt(b);
    return true;
}

bool NoxToTarvexTranslator::makeManifold(int a)
{
    return writeScalarRecord(T::kMakeManifold, a);
}

bool NoxToTarvexTranslator::nffd(int a, const int* three1, const int* three2)
{
    IlvoRecordScope rec(*this, T::kNffd);
    writeInt(a);
    writeGroup(3, three1);
    writeGroup(3, three2);
    return true;
}

bool NoxToTarvexTranslator::nSided(int a)
{
    return writeScalarRecord(T::kNSided, a);
}

bool NoxToTarvexTranslator::ruled(bool a, bool b, bool c, int i, int n, const int* values)
{
    // The full form with its three further arrays and two floats, which the
    // reader reads and sets aside.
    IlvoRecordScope rec(*this, T::kRuled3);
    writeFlag(a);
    writeFlag(b);
    writeFlag(c);
    writeInt(i);
    writeCountedInts(n, values);
    writeCountedInts(0, nullptr);
    writeCountedInts(0, nullptr);
    writeCountedInts(0, nullptr);
    writeCountedFloats(0, 1, nullptr);
    writeFloat(0.0f);
    writeFloat(0.0f);
    return true;
}

bool NoxToTarvexTranslator::soften(int a, int b, bool flag, float x)
{
    IlvoRecordScope rec(*this, T::kSoften);
    writeInt(a);
    writeInt(b);
    writeFlag(flag);
    writeFloat(x);
    return true;
}

bool NoxToTarvexTranslator::spherize(float x)
{
    IlvoRecordScope rec(*this, T::kSpherize);
    writeFloat(x);
    return true;
}

bool NoxToTarvexTranslator::sweep(int a, bool b, bool c, int n, const float* values)
{
    IlvoRecordScope rec(*this, T::kSweep);
    writeInt(a);
    writeFlag(b);
    writeFlag(c);
    writeCountedFloats(n, 1, values);
    return true;
}

bool NoxToTarvexTranslator::thick(int a, float x, int b, int c)
{
    IlvoRecordScope rec(*this, T::kThick);
    writeInt(a);
    writeFloat(x);
    writeInt(b);
    writeInt(c);
    return true;
}

bool NoxToTarvexTranslator::wrap(float a, float b, float c, float d, const float* v, float e, float f, float g,
                                 int i, int j)
{
    IlvoRecordScope rec(*this, T::kWrap);
    writeFloat(a);
    writeFloat(b);
    writeFloat(c);
    writeFloat(d);
    writeGroup(3, v);
    writeFloat(e);
    writeFloat(f);
    writeFloat(g);
    writeInt(i);
    writeInt(j);
    return true;
}

bool NoxToTarvexTranslator::smoothCurve(int kind, int level, int numAlphas, const float* alphas, int numPointFlags,
                                        const unsigned char* pointFlags, int numBetas, const float* betas,
                                        int numEdgeFlags, const unsigned char* edgeFlags)
{
    IlvoRecordScope rec(*this, T::kSmoothCurve);
    writeInt(kind);
    writeInt(level);
    writeCountedFloats(numAlphas, 1, alphas);
    writeCountedBytes(pointFlags ? numPointFlags : 0, pointFlags);
    writeCountedFloats(numBetas, 1, betas);
    writeCountedBytes(edgeFlags ? numEdgeFlags : 0, edgeFlags);
    return true;
}

bool NoxToTarvexTranslator::smoothSurface(int kind, int level, int numAlphas, const float* alphas,
                                          int numPointFlags, const unsigned char* pointFlags, int numBetas,
                                          const float* betas, int numEdgeFlags, const unsigned char* edgeFlags,
                                          int numGammas, const float* gammas, int numFaceFlags,
                                          const unsigned char* faceFlags)
{
    IlvoRecordScope rec(*this, T::kSmoothSurface);
    writeInt(kind);
    writeInt(level);
    writeCountedFloats(numAlphas, 1, alphas);
    writeCountedBytes(pointFlags ? numPointFlags : 0, pointFlags);
    writeCountedFloats(numBetas, 1, betas);
    writeCountedBytes(edgeFlags ? numEdgeFlags : 0, edgeFlags);
    writeCountedFloats(numGammas, 1, gammas);
    writeCountedBytes(faceFlags ? numFaceFlags : 0, faceFlags);
    return true;
}

bool NoxToTarvexTranslator::filletSurface(int a, int n1, const float* f1, int n2, const unsigned char* b2, int n3,
                                          const float* f3, int n4, const unsigned char* b4, int n5, const float* f5,
                                          int n6, const unsigned char* b6, int n7, const float* f7)
{
    IlvoRecordScope rec(*this, T::kFilletSurface);
    writeInt(a);
    writeCountedFloats(n1, 1, f1);
    writeCountedBytes(b2 ? n2 : 0, b2);
    writeCountedFloats(n3, 1, f3);
    writeCountedBytes(b4 ? n4 : 0, b4);
    writeCountedFloats(n5, 1, f5);
    writeCountedBytes(b6 ? n6 : 0, b6);
    writeCountedFloats(n7, 1, f7);
    return true;
}

bool NoxToTarvexTranslator::beginDGGeom()
{
    // Open until endDGGeom: the evaluated geometry nests inside.
    return writeOp(T::kBeginDGGeom);
}

bool NoxToTarvexTranslator::endDGGeom()
{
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

bool NoxToTarvexTranslator::beginParamList(int count, bool isList, const char* typeName, int a, const char* name)
{
    // Each entry follows as a bare name (setName) and its two records.
    IlvoRecordScope rec(*this, T::kBeginParam2);
    writeInt(count);
    writeFlag(isList);
    writeName(typeName);
    writeInt(a);
    writeName(name);
    return true;
}

bool NoxToTarvexTranslator::endParamList()
{
    return writeLeaf(T::kEndParam);
}

bool NoxToTarvexTranslator::paramProperty(int p)
{
    return writeScalarRecord(T::kParamProperty, p);
}

bool NoxToTarvexTranslator::paramAngle(float angle, const float* a, const float* b, const float* c, const float* d)
{
    IlvoRecordScope rec(*this, T::kParamAngle);
    writeFloat(angle);
    writeGroup(3, a);
    writeGroup(3, b);
    writeGroup(3, c);
    writeGroup(3, d);
    return true;
}

bool NoxToTarvexTranslator::paramBool(bool b)
{
    return writeScalarRecord(T::kParamBool, b ? 1 : 0);
}

bool NoxToTarvexTranslator::paramDistance(float d, const float* a, const float* b, const float* c, int i)
{
    IlvoRecordScope rec(*this, T::kParamDistance);
    writeFloat(d);
    writeGroup(3, a);
    writeGroup(3, b);
    writeGroup(3, c);
    writeInt(i);
    return true;
}

bool NoxToTarvexTranslator::paramSweepScale(float s, const float* a, const float* b, const float* c, int i)
{
    IlvoRecordScope rec(*this, T::kParamSweepScale);
    writeFloat(s);
    writeGroup(3, a);
    writeGroup(3, b);
    writeGroup(3, c);
    writeInt(i);
    return true;
}

bool NoxToTarvexTranslator::beginParamEnumList(int count, int current)
{
    IlvoRecordScope rec(*this, T::kParamEnum);
    writeInt(count);
    writeInt(current);
    return true;
}

bool NoxToTarvexTranslator::endParamEnumList()
{
    return writeLeaf(T::kParamEndEnum);
}

bool NoxToTarvexTranslator::paramInt(int i)
{
    return writeScalarRecord(T::kParamInt, i);
}

bool NoxToTarvexTranslator::paramFloat(float f)
{
    IlvoRecordScope rec(*this, T::kParamFloat);
    writeFloat(f);
    return true;
}

bool NoxToTarvexTranslator::paramString(const char* s)
{
    IlvoRecordScope rec(*this, T::kParamString);
    writeName(s);
    return true;
}

bool NoxToTarvexTranslator::paramPoint(const float* p)
{
    IlvoRecordScope rec(*this, T::kParamPoint);
    writeGroup(3, p);
    return true;
}

bool NoxToTarvexTranslator::paramVector(const float* a, const float* b, const float* c, const float* d, int i)
{
    IlvoRecordScope rec(*this, T::kParamVector2);
    writeGroup(3, a);
    writeGroup(3, b);
    writeGroup(3, c);
    writeGroup(3, d);
    writeInt(i);
    return true;
}

bool NoxToTarvexTranslator::paramTangent(const float* a, const float* b, const float* c)
{
    IlvoRecordScope rec(*this, T::kParamTangent);
    writeGroup(3, a);
    writeGroup(3, b);
    writeGroup(3, c);
    return true;
}

bool NoxToTarvexTranslator::paramFloatArray(PyxArray<float> values)
{
    // The values one by one behind their count: no braces in clear text.
    IlvoRecordScope rec(*this, T::kParamFloatArray);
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

bool NoxToTarvexTranslator::materialItemUnicode(int id, const char16_t* name, const float* diffuse,
                                                const float* ambient, const float* specular, float shininess,
                                                float transparency, int numTextures, const int* textureIds)
{
    IlvoRecordScope rec(*this, T::kMatItemU2);
    writeInt(id);
    writeNameUnicode(name);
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
    writeGroup(16, transform16);
    writeGroup(4, border4);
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
    writeCountedBytes(bytes ? numBytes : 0, bytes);
    return true;
}

bool NoxToTarvexTranslator::materialDomainUnicode(int id, int materialId, const char16_t* name)
{
    IlvoRecordScope rec(*this, T::kMatDomainU2);
    writeInt(id);
    writeInt(materialId);
    writeNameUnicode(name);
    return true;
}

// Selections, measures, grid textures, node and scene state ------------------

bool NoxToTarvexTranslator::beginSubSelection(int n)
{
    return writeScalarRecord(T::kSubSelection, n);
}

bool NoxToTarvexTranslator::endSubSelection()
{
    return writeLeaf(T::kEndSubSelection);
}

bool NoxToTarvexTranslator::beginMemoSelectEntry(int a, const char* name, int b)
{
    IlvoRecordScope rec(*this, T::kMemoSelect);
    writeInt(a);
    writeName(name);
    writeInt(b);
    return true;
}

bool NoxToTarvexTranslator::endMemoSelectEntry()
{
    return writeLeaf(T::kEndMemoSelect);
}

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

bool NoxToTarvexTranslator::measure(int a, int b, const float* p1, const float* p2, int n1, const int* path1, int c,
                                    int n2, const int* path2, int d, int n3, const int* path3, int e, float f1,
                                    float f2, float f3, float f4, float f5, float f6, const float* p3,
                                    const float* p4)
{
    IlvoRecordScope rec(*this, T::kMeasure2);
    writeInt(a);
    writeInt(b);
    writeGroup(3, p1);
    writeGroup(3, p2);
    writeCountedInts(n1, path1);
    writeInt(c);
    writeCountedInts(n2, path2);
    writeInt(d);
    writeCountedInts(n3, path3);
    writeInt(e);
    const float f[6] = {f1, f2, f3, f4, f5, f6};
    writeGroup(6, f);
    writeGroup(3, p3);
    writeGroup(3, p4);
    return true;
}

bool NoxToTarvexTranslator::gridTextures(bool on, const bool* visible3, const std::string* names3)
{
    IlvoRecordScope rec(*this, T::kGridTextures);
    writeFlag(on);
    const int visible[3] = {visible3 && visible3[0] ? 1 : 0, visible3 && visible3[1] ? 1 : 0,
                            visible3 && visible3[2] ? 1 : 0};
    writeGroup(3, visible);
    for (int i = 0; i < 3; ++i)
        writeName(names3 ? names3[i] : std::string());
    return true;
}

bool NoxToTarvexTranslator::linkID(int id)
{
    return writeScalarRecord(T::kLinkId, id);
}

void NoxToTarvexTranslator::setNumBuildErrors(int n)
{
    writeScalarRecord(T::kBuildErrors, n);
}

void NoxToTarvexTranslator::setNumBuildWarnings(int n)
{
    writeScalarRecord(T::kBuildWarnings, n);
}
