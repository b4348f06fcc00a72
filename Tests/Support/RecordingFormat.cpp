/*
 * Records calls made on a format writer as lines of text and answers them with preset results. A
 * typical method hands its own name and arguments to rec, which starts a TraceLine with the name,
 * lets the matching add overload append each argument, and stores the finished text in m_lines.
 * The return value comes from m_results, looked up by that name, or from m_default when the name
 * has no entry. Since pointers carry no length, the methods wrap them in small views whose sizes
 * are worked out from the count arguments. Lines accumulate in call order, and trace joins them
 * into one string.
 */
#include "RecordingFormat.h"

#include "IlvoFile.h"
#include "NoxIOBuffer.h"
#include "TraceLine.h"

#include <cstdio>
#include <cstdint>
#include <type_traits>

namespace {

// Values as the records give them, written by the shared formatter (add).

// Array views with the length the record defines.
template <class T>
struct Arr {
    // Borrowed from the caller and not checked here. It has to stay valid until rec has turned the
    // line into text, which happens before the recording method returns.
    const T* p;
    // Number of elements of T, not of bytes or points: four xyz points give 12. It is 64 bits wide
    // so that products of int counts fit.
    std::int64_t n;
};
// Deduces T from the pointer, so the element type of the argument alone picks the add overload
// that will print the array. A float pointer becomes Arr<float> and ends in floats(), a double
// pointer ends in doubles().
template <class T>
Arr<T> arr(const T* p, std::int64_t n)
{
    return {p, n};
}
// Raw bytes get their own type because there is no add overload for Arr<unsigned char>. An Arr of
// that type would fall into the generic template and fail to compile.
struct Bytes {
    const unsigned char* p;
    std::int64_t n;
};
// Marks a char16_t pointer as text. Passed bare, the pointer would match the generic add exactly
// and fail to compile at the conversion to double.
struct Wide {
    const char16_t* s;
};
// Holds a reference, not a copy, so it is meant to live no longer than the rec call it is built
// for. The wrapper sends the header to tess() through its own add overload.
struct Tess {
    const IlvoTessHeader& h;
};

// For vectors and points passed without a count: the length is fixed at 3, so the caller's pointer
// must lead to at least three floats.
Arr<float> v3(const float* p) { return arr(p, 3); }

using noxtest::TraceLine;

// Fallback for plain numbers. A type with neither an overload below nor a conversion to double
// stops the build, so a raw float pointer passed to rec without arr or v3 is caught at compile
// time.
template <class T>
void add(TraceLine& l, const T& v)
{
    // The bool test has to come first, because bool is also an integral type and would otherwise
    // be written through i() like an int.
    if constexpr (std::is_same_v<T, bool>)
        l.b(v);
    else if constexpr (std::is_integral_v<T>)
        l.i((long long)v);
    else
        l.f(double(v));
}
// For equal matches C++ prefers a plain function to a template, so these overloads win over the
// generic add. They must be declared above rec: an overload for a pointer to a built-in type
// placed below it would not be found when rec is instantiated.
void add(TraceLine& l, const char* s) { l.s(s); }
void add(TraceLine& l, const std::string& s) { l.s(s); }
void add(TraceLine& l, const KString& s) { l.w(s); }
void add(TraceLine& l, Wide w) { l.w(w.s); }
void add(TraceLine& l, Bytes b) { l.bytes(b.n, b.p); }
// Writes the whole content of the buffer as one byte run. The length is taken from the buffer
// itself, so the methods with a stream argument pass no count.
void add(TraceLine& l, const NoxIOBuffer& s)
{
    // Stand-by address for an empty buffer, whose data() need not point anywhere. bytes() then
    // gets length 0 with a non-null pointer, and the byte itself lies outside that length.
    static const unsigned char kNone = 0;
    const auto& a = s.getBuffer();
    l.bytes(std::int64_t(a.size()), a.empty() ? &kNone : reinterpret_cast<const unsigned char*>(a.data()));
}
// A bare pointer to strings means an array of exactly three, as gridTextures passes it. A pointer
// to a single string would be read past its end.
void add(TraceLine& l, const std::string* s3) { l.strings(3, s3); }
void add(TraceLine& l, Tess t) { l.tess(t.h); }
// One overload per element type in use. The views store pointer then length, while the TraceLine
// calls take length then pointer, so the two are swapped here.
void add(TraceLine& l, Arr<int> a) { l.ints(a.n, a.p); }
void add(TraceLine& l, Arr<std::uint32_t> a) { l.ulongs(a.n, a.p); }
void add(TraceLine& l, Arr<bool> a) { l.bools(a.n, a.p); }
void add(TraceLine& l, Arr<float> a) { l.floats(a.n, a.p); }
void add(TraceLine& l, Arr<double> a) { l.doubles(a.n, a.p); }

} // namespace

// Takes a line that was built elsewhere and files it among those made by rec, in call order. The
// result is looked up by line.name(), so the same table entry serves both routes.
bool RecordingFormat::addLine(const noxtest::TraceLine& line)
{
    m_lines.push_back(line.str());
    const auto it = m_results.find(line.name());
    return it != m_results.end() ? it->second : m_default;
}

// Common path of the recording methods. The definition sits in this source file, so it can be
// instantiated only for calls made here; code elsewhere has to use addLine. Arguments come by
// const reference and are not copied on the way to add.
template <class... A>
bool RecordingFormat::rec(const char* name, const A&... args)
{
    // The fold below runs add from left to right, so values appear in the order in which they are
    // passed. With no arguments, as in endGroup, it does nothing and the line is made from the
    // name alone.
    TraceLine line(name);
    (add(line, args), ...);
    // Stored before the result is looked up, so a call that is set to return false still shows up
    // in the trace.
    m_lines.push_back(line.str());
    // The key is the method name only. Overloads that record the same name, such as the two
    // nurbsCurve methods, therefore share one preset result, and it applies to each call of that
    // name rather than to a particular one.
    const auto it = m_results.find(name);
    return it != m_results.end() ? it->second : m_default;
}

// Each line is closed with a newline, the last one included: lines "a" and "b" give "a\nb\n", and
// no recorded lines give an empty string. The stored lines stay as they are, so it can be called
// again later.
std::string RecordingFormat::trace() const
{
    std::string s;
    for (const auto& l : m_lines) {
        s += l;
        s += '\n';
    }
    return s;
}

// The name string must be kept equal to the key used in the result table. The compiler does not
// link it to the method name, so a rename has to change both.
bool RecordingFormat::version(int major, int minor) { return rec("version", major, minor); }
bool RecordingFormat::info(const char* fileInfo1, const char* fileInfo2, const char* fileInfo3)
{
    return rec("info", fileInfo1, fileInfo2, fileInfo3);
}
// The Unicode variants record a name of their own and wrap the text in Wide, so they can be given
// other results than their narrow counterparts.
bool RecordingFormat::beginGroupUnicode(int n, const char16_t* name)
{
    return rec("beginGroupUnicode", n, Wide{name});
}
bool RecordingFormat::beginGroup(int n, const char* name) { return rec("beginGroup", n, name); }
bool RecordingFormat::endGroup() { return rec("endGroup"); }
bool RecordingFormat::beginShapeUnicode(bool visible, const char16_t* name)
{
    return rec("beginShapeUnicode", visible, Wide{name});
}
bool RecordingFormat::beginShape(bool visible, const char* name) { return rec("beginShape", visible, name); }
bool RecordingFormat::endShape() { return rec("endShape"); }
bool RecordingFormat::beginControlPrimitives(int count) { return rec("beginControlPrimitives", count); }
bool RecordingFormat::endControlPrimitives() { return rec("endControlPrimitives"); }
bool RecordingFormat::setName(const char* name) { return rec("setName", name); }
bool RecordingFormat::setNameUnicode(const char16_t* name) { return rec("setNameUnicode", Wide{name}); }
bool RecordingFormat::setVisibility(bool visible) { return rec("setVisibility", visible); }
bool RecordingFormat::setLocked(bool locked) { return rec("setLocked", locked); }
bool RecordingFormat::setLayer(int layer) { return rec("setLayer", layer); }
bool RecordingFormat::beginInstanceUnicode(const char16_t* name) { return rec("beginInstanceUnicode", Wide{name}); }
bool RecordingFormat::beginInstance(const char* name) { return rec("beginInstance", name); }
bool RecordingFormat::instanceIndex(int index) { return rec("instanceIndex", index); }
bool RecordingFormat::endInstance() { return rec("endInstance"); }
// A point count is turned into a float count. The cast comes before the product, so it is done in
// 64 bits: n = 800,000,000 gives 2,400,000,000, which would overflow a 32-bit int.
bool RecordingFormat::line3D(int n, const float* xyz, bool closed)
{
    return rec("line3D", n, arr(xyz, 3 * std::int64_t(n)), closed);
}
// Two floats per point here, so n = 5 reads 10 floats where line3D would read 15.
bool RecordingFormat::line2D(int n, const float* xy, bool closed)
{
    return rec("line2D", n, arr(xy, 2 * std::int64_t(n)), closed);
}
// The length of indices is numIndices; numFaces is recorded but sizes nothing. With n = 4 and
// numIndices = 6 the line holds 12 floats and 6 ints.
bool RecordingFormat::indexedFaceSet(int n, const float* xyz, int numFaces, int numIndices, const int* indices)
{
    return rec("indexedFaceSet", n, arr(xyz, 3 * std::int64_t(n)), numFaces, numIndices, arr(indices, numIndices));
}
// Here dim is the number of floats per control point: numCtrl = 4 with dim = 4 reads 16 floats,
// with dim = 3 it reads 12. The order is written as given and is not compared with the knot count.
bool RecordingFormat::nurbsCurve(int order, int numCtrl, int numKnots, int dim, const float* knots,
                                 const float* ctrl)
{
    return rec("nurbsCurve", order, numCtrl, numKnots, dim, arr(knots, numKnots),
               arr(ctrl, std::int64_t(numCtrl) * dim));
}
// The control array covers the whole grid, so 4 by 5 points with dim = 3 read 60 floats. Casting
// the first factor makes both products 64-bit, since they are evaluated from left to right.
bool RecordingFormat::nurbsSurface(int uOrder, int vOrder, int uNumCtrl, int vNumCtrl, int uNumKnots,
                                   int vNumKnots, int dim, int flags, const float* uKnots, const float* vKnots,
                                   const float* ctrl, bool closed)
{
    return rec("nurbsSurface", uOrder, vOrder, uNumCtrl, vNumCtrl, uNumKnots, vNumKnots, dim, flags,
               arr(uKnots, uNumKnots), arr(vKnots, vNumKnots), arr(ctrl, std::int64_t(uNumCtrl) * vNumCtrl * dim),
               closed);
}
bool RecordingFormat::cameraUnicode(const char16_t* name, bool current, const float* position,
                                    const float* target, const float* up, float scale, bool perspective)
{
    return rec("cameraUnicode", Wide{name}, current, v3(position), v3(target), v3(up), scale, perspective);
}
bool RecordingFormat::camera(const char* name, bool current, const float* position, const float* target,
                             const float* up, float scale, bool perspective)
{
    return rec("camera", name, current, v3(position), v3(target), v3(up), scale, perspective);
}
bool RecordingFormat::view(const float* position, const float* target, const float* up, float scale,
                           bool perspective)
{
    return rec("view", v3(position), v3(target), v3(up), scale, perspective);
}
// The matrix comes without a count, so the caller must supply 16 floats. They are written in
// memory order.
bool RecordingFormat::setTransform(const float* m) { return rec("setTransform", arr(m, 16)); }
// numNormals is the length of the int array normalIndices, not of a float array, and so it is not
// multiplied by 3 as n is.
bool RecordingFormat::triangles(int n, const float* xyz, int numNormals, const int* normalIndices, int numIndices,
                                const int* indices)
{
    return rec("triangles", n, arr(xyz, 3 * std::int64_t(n)), numNormals, arr(normalIndices, numNormals),
               numIndices, arr(indices, numIndices));
}
// Many neighbouring arguments share a type, so the compiler would not notice two of them being
// swapped. Keep the rec call in the order of the signature. The c and w pointers each need three
// floats.
bool RecordingFormat::material(const char* name, const float* c1, float f1, const float* c2, float f2,
                               const float* c3, float f3, float f4, float f5, float f6, int i1, const float* w1,
                               const float* w2, const float* w3, int i2, float g1, float g2, float g3, float g4,
                               float g5, float g6, int i3, float f7, int i4)
{
    return rec("material", name, v3(c1), f1, v3(c2), f2, v3(c3), f3, f4, f5, f6, i1, v3(w1), v3(w2), v3(w3), i2, g1,
               g2, g3, g4, g5, g6, i3, f7, i4);
}
bool RecordingFormat::texture(const char* name, int kind, int value1, int value2, float value3, int value4,
                              float value5)
{
    return rec("texture", name, kind, value1, value2, value3, value4, value5);
}
// The vectors differ in length: a to d are read as three floats, e and f as two. Using v3 for the
// last two would read one float too many.
bool RecordingFormat::mapping(const char* name, int i1, const float* a, const float* b, const float* c,
                              const float* d, int i2, const float* e, const float* f, float f1, int i3, float f2,
                              float f3)
{
    return rec("mapping", name, i1, v3(a), v3(b), v3(c), v3(d), i2, arr(e, 2), arr(f, 2), f1, i3, f2, f3);
}
bool RecordingFormat::textureAlgo2D(const char* name, int kind, float value1, float value2, float value3, float value4,
                                    float value5)
{
    return rec("textureAlgo2D", name, kind, value1, value2, value3, value4, value5);
}
bool RecordingFormat::textureAlgo3D(const char* name, int i, float f1, float f2, float f3, float f4, float f5,
                                    const float* a, const float* b, const float* c)
{
    return rec("textureAlgo3D", name, i, f1, f2, f3, f4, f5, v3(a), v3(b), v3(c));
}
// One n sizes all three arrays, with three floats per colour: n = 2 reads 6 colour floats, 2 ints
// and 2 values.
bool RecordingFormat::textureAlgoColormap(const char* name, int n, const float* colours, const int* ints,
                                          const float* values)
{
    return rec("textureAlgoColormap", name, n, arr(colours, 3 * std::int64_t(n)), arr(ints, n), arr(values, n));
}
// Records the same name as the overload above, so both take the same preset result. In the trace
// they differ by the second array of n values at the end.
bool RecordingFormat::textureAlgoColormap(const char* name, int n, const float* colours, const int* ints,
                                          const float* values1, const float* values2)
{
    return rec("textureAlgoColormap", name, n, arr(colours, 3 * std::int64_t(n)), arr(ints, n), arr(values1, n),
               arr(values2, n));
}
bool RecordingFormat::textureImage(const char* materialName, const char* imageName, const char* imagePath)
{
    return rec("textureImage", materialName, imageName, imagePath);
}
// The interface returns nothing here, so the result from rec is dropped. An entry for this name in
// the result table has no effect on the caller.
void RecordingFormat::setNumBuildErrors(int n) { rec("setNumBuildErrors", n); }
void RecordingFormat::setNumBuildWarnings(int n) { rec("setNumBuildWarnings", n); }
bool RecordingFormat::materialId(int id) { return rec("materialId", id); }
// Colours are read as four floats each, unlike the three in material, so the arrays must be that
// long. textureIds is sized by numTextures, and a count of 0 gives a view of length 0.
bool RecordingFormat::materialItemUnicode(int id, const char16_t* name, const float* diffuse, const float* ambient,
                                          const float* specular, float shininess, float transparency,
                                          int numTextures, const int* textureIds)
{
    return rec("materialItemUnicode", id, Wide{name}, arr(diffuse, 4), arr(ambient, 4), arr(specular, 4), shininess,
               transparency, numTextures, arr(textureIds, numTextures));
}
bool RecordingFormat::materialItem(int id, const char* name, const float* diffuse, const float* ambient,
                                   const float* specular, float shininess, float transparency, int numTextures,
                                   const int* textureIds)
{
    return rec("materialItem", id, name, arr(diffuse, 4), arr(ambient, 4), arr(specular, 4), shininess,
               transparency, numTextures, arr(textureIds, numTextures));
}
// The parameter names carry the required sizes: 16 floats for the transform and 4 for the border.
// No count is passed for either.
bool RecordingFormat::textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16,
                                  const float* border4, int imageId, bool bump, bool tsb, bool visible)
{
    return rec("textureItem", id, envMode, wrapU, wrapV, arr(transform16, 16), arr(border4, 4), imageId, bump, tsb,
               visible);
}
bool RecordingFormat::imageFileItemUnicode(int id, const char16_t* fileName)
{
    return rec("imageFileItemUnicode", id, Wide{fileName});
}
bool RecordingFormat::imageFileItem(int id, const char* fileName) { return rec("imageFileItem", id, fileName); }
// The length comes from numBytes alone. Width, height and packing are recorded but not used to
// work out or check the size, so numBytes must not exceed what the caller's memory holds.
bool RecordingFormat::imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                                      const unsigned char* bytes)
{
    return rec("imageBitmapItem", id, width, height, packing, numBytes, Bytes{bytes, numBytes});
}
// The base class is called first, so its own handling of the path still takes place. Its return
// value is not used; the caller gets the preset result as with the other methods.
bool RecordingFormat::setPath(KString path)
{
    Ilvo7Format::setPath(path);
    return rec("setPath", path);
}
// Also forwards to the base class before recording. Dropping that call would leave the trace
// unchanged but skip whatever the base does with the flag.
void RecordingFormat::setFlipTextures(bool flip)
{
    Ilvo7Format::setFlipTextures(flip);
    rec("setFlipTextures", flip);
}

bool RecordingFormat::layer(const char* name, bool visible, bool locked)
{
    return rec("layer", name, visible, locked);
}
bool RecordingFormat::layerUnicode(const KString& name, bool visible, bool locked)
{
    return rec("layerUnicode", name, visible, locked);
}
// Offsets and closures have separate counts, which are not compared with each other. Each count is
// written just before its array.
bool RecordingFormat::plSet(int n, const float* xyz, int numOffsets, const int* offsets, int numClosures,
                            const int* closures)
{
    return rec("plSet", n, arr(xyz, 3 * std::int64_t(n)), numOffsets, arr(offsets, numOffsets), numClosures,
               arr(closures, numClosures));
}
// Several scales meet in one call: points and normals take three floats per entry, UVs two, and
// the loops, indices and extra floats one. With 4 points, 4 normals and 4 UVs the arrays hold 12,
// 12 and 8 floats.
bool RecordingFormat::faceSet(int n, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                              const int* loops, int numIndices, const int* indices, int numNormals,
                              const float* normals, int numUVs, const float* uvs, int numFloats, const float* floats)
{
    return rec("faceSet", n, arr(xyz, 3 * std::int64_t(n)), numFaceLoops, arr(faceLoops, numFaceLoops), numLoops,
               arr(loops, numLoops), numIndices, arr(indices, numIndices), numNormals,
               arr(normals, 3 * std::int64_t(numNormals)), numUVs, arr(uvs, 2 * std::int64_t(numUVs)), numFloats,
               arr(floats, numFloats));
}
// The number of points comes from n, not from sizeU times sizeV, and the two are not compared. For
// a 4 by 3 mesh the caller passes n = 12, and 36 floats are read.
bool RecordingFormat::quadMesh(int n, const float* xyz, int sizeU, int sizeV, int closure, int numUVs,
                               const float* uvs, int numFloats, const float* floats)
{
    return rec("quadMesh", n, arr(xyz, 3 * std::int64_t(n)), sizeU, sizeV, closure, numUVs,
               arr(uvs, 2 * std::int64_t(numUVs)), numFloats, arr(floats, numFloats));
}
bool RecordingFormat::quadWire(int n, const float* xyz, int sizeU, int sizeV, int closure)
{
    return rec("quadWire", n, arr(xyz, 3 * std::int64_t(n)), sizeU, sizeV, closure);
}
// Unlike the other nurbsCurve, points have three floats each and weights come in their own array
// with its own count. Both overloads record the same name, so the arguments on the line tell them
// apart.
bool RecordingFormat::nurbsCurve(int range, int degree, int numForced, const float* forced, int numKnots,
                                 const float* knots, int numMults, const int* mults, float start, float end,
                                 int numPoints, const float* xyz, int numWeights, const float* weights, bool closed)
{
    return rec("nurbsCurve", range, degree, numForced, arr(forced, numForced), numKnots, arr(knots, numKnots), numMults,
               arr(mults, numMults), start, end, numPoints, arr(xyz, 3 * std::int64_t(numPoints)), numWeights,
               arr(weights, numWeights), closed);
}
// There is no single point count: the grid holds numU times numV points of three floats, so 4 by 3
// reads 36. Weights are sized by numWeights, which may differ from the number of points.
bool RecordingFormat::nurbsSurface(int uRange, int vRange, int uDegree, int vDegree, int numUForced,
                                   const float* uForced, int numVForced, const float* vForced, int numUKnots,
                                   const float* uKnots, int numUMults, const int* uMults, int numVKnots,
                                   const float* vKnots, int numVMults, const int* vMults, float uStart, float uEnd,
                                   float vStart, float vEnd, int numU, int numV, const float* xyz, int numWeights,
                                   const float* weights, int closure)
{
    return rec("nurbsSurface", uRange, vRange, uDegree, vDegree, numUForced, arr(uForced, numUForced), numVForced,
               arr(vForced, numVForced), numUKnots, arr(uKnots, numUKnots), numUMults, arr(uMults, numUMults),
               numVKnots, arr(vKnots, numVKnots), numVMults, arr(vMults, numVMults), uStart, uEnd, vStart, vEnd, numU,
               numV, arr(xyz, 3 * std::int64_t(numU) * numV), numWeights, arr(weights, numWeights), closure);
}
// This overload writes the tessellation settings as separate values, while the next one passes
// them as a header through Tess. They share a name and so a preset result.
bool RecordingFormat::brepExt(int nurbsFlag, int builtByNurbs, int renderCVs, bool finalFlag, int poly1, int poly2,
                              int poly3, double t1, double t2, double t3, double t4, double t5, double t6, bool flag1,
                              bool flag2)
{
    return rec("brepExt", nurbsFlag, builtByNurbs, renderCVs, finalFlag, poly1, poly2, poly3, t1, t2, t3, t4, t5, t6,
               flag1, flag2);
}
bool RecordingFormat::brepExt(const IlvoTessHeader& tess, int nurbsFlag, int builtByNurbs, int renderCVs,
                              int toleranceMode, double toleranceRatio, double absoluteTolerance)
{
    return rec("brepExt", Tess{tess}, nurbsFlag, builtByNurbs, renderCVs, toleranceMode, toleranceRatio,
               absoluteTolerance);
}
bool RecordingFormat::nurbsCurveExt(int nurbsFlag, int builtByNurbs, int renderCVs, int range, int numForced,
                                    const float* forced)
{
    return rec("nurbsCurveExt", nurbsFlag, builtByNurbs, renderCVs, range, numForced, arr(forced, numForced));
}
bool RecordingFormat::beginBrep(int faceCount, bool finalFlag, int poly1, int poly2, int poly3, double t1, double t2,
                                double t3, double t4, double t5, double t6, bool flag1, bool flag2)
{
    return rec("beginBrep", faceCount, finalFlag, poly1, poly2, poly3, t1, t2, t3, t4, t5, t6, flag1, flag2);
}
bool RecordingFormat::beginBrep(int faceCount, const IlvoTessHeader& tess)
{
    return rec("beginBrep", faceCount, Tess{tess});
}
// The stream is passed on to the add overload for NoxIOBuffer, which takes it by const reference
// and writes its full content at the end of the line.
bool RecordingFormat::brepSMLib(bool finalFlag, int poly1, int poly2, int poly3, double t1, double t2, double t3,
                                double t4, double t5, double t6, bool flag1, bool flag2, NoxIOBuffer& stream)
{
    return rec("brepSMLib", finalFlag, poly1, poly2, poly3, t1, t2, t3, t4, t5, t6, flag1, flag2, stream);
}
bool RecordingFormat::brepSMLib(const IlvoTessHeader& tess, int toleranceMode, double toleranceRatio,
                                double absoluteTolerance, NoxIOBuffer& stream)
{
    return rec("brepSMLib", Tess{tess}, toleranceMode, toleranceRatio, absoluteTolerance, stream);
}
bool RecordingFormat::endBrep() { return rec("endBrep"); }
// Knots, points and weights are doubles here and the multiplicities are unsigned, so they go
// through doubles() and ulongs() rather than floats() and ints(). The parameter limits remain
// floats.
bool RecordingFormat::brepNurbsSurface(int uDegree, int vDegree, int numUKnots, const double* uKnots, int numUMults,
                                       const std::uint32_t* uMults, int numVKnots, const double* vKnots, int numVMults,
                                       const std::uint32_t* vMults, float uMin, float uMax, float vMin, float vMax,
                                       int numU, int numV, const double* xyz, int numWeights, const double* weights)
{
    return rec("brepNurbsSurface", uDegree, vDegree, numUKnots, arr(uKnots, numUKnots), numUMults,
               arr(uMults, numUMults), numVKnots, arr(vKnots, numVKnots), numVMults, arr(vMults, numVMults), uMin, uMax,
               vMin, vMax, numU, numV, arr(xyz, 3 * std::int64_t(numU) * numV), numWeights, arr(weights, numWeights));
}
bool RecordingFormat::beginBrepTrimLoops(int surfaceIndex)
{
    return rec("beginBrepTrimLoops", surfaceIndex);
}
bool RecordingFormat::endBrepTrimLoops() { return rec("endBrepTrimLoops"); }
bool RecordingFormat::brepTrimLoop(int count) { return rec("brepTrimLoop", count); }
bool RecordingFormat::endBrepTrimLoop() { return rec("endBrepTrimLoop"); }
// Trim points are read as three doubles each, so numPoints = 3 needs 9 doubles. Knots and
// multiplicities have separate counts.
bool RecordingFormat::brepTrimCurve(int orientation, int degree, int numKnots, const double* knots, int numMults,
                                    const std::uint32_t* mults, float tMin, float tMax, int numPoints,
                                    const double* points, int numWeights, const double* weights)
{
    return rec("brepTrimCurve", orientation, degree, numKnots, arr(knots, numKnots), numMults, arr(mults, numMults),
               tMin, tMax, numPoints, arr(points, 3 * std::int64_t(numPoints)), numWeights, arr(weights, numWeights));
}
bool RecordingFormat::convert2Nurbs() { return rec("convert2Nurbs"); }
bool RecordingFormat::arcCSA(int firstArc, int secondArc, const float* point0, const float* point1, const float* normal,
                             float arcAngle)
{
    return rec("arcCSA", firstArc, secondArc, v3(point0), v3(point1), v3(normal), arcAngle);
}
bool RecordingFormat::arcSEI(int firstArc, int secondArc, const float* point0, const float* point1, const float* point2)
{
    return rec("arcSEI", firstArc, secondArc, v3(point0), v3(point1), v3(point2));
}
bool RecordingFormat::arcSET(int firstArc, int secondArc, const float* point0, const float* point1,
                             const float* tangentValue)
{
    return rec("arcSET", firstArc, secondArc, v3(point0), v3(point1), v3(tangentValue));
}
// Takes one flag byte for each of the n entries, hence Bytes with n as its length.
bool RecordingFormat::bend(int n, const unsigned char* flags, int plane)
{
    return rec("bend", n, Bytes{flags, n}, plane);
}
bool RecordingFormat::boolOps(int op) { return rec("boolOps", op); }
bool RecordingFormat::bump(float low, float high, int numCoefficients, const float* coefficients)
{
    return rec("bump", low, high, numCoefficients, arr(coefficients, numCoefficients));
}
bool RecordingFormat::circle(float radius, bool flag, int setting) { return rec("circle", radius, flag, setting); }
bool RecordingFormat::cone(const float* point, float value1, float value2, float value3, int setting1, int setting2)
{
    return rec("cone", v3(point), value1, value2, value3, setting1, setting2);
}
bool RecordingFormat::doubleSweep(bool upFilled, bool downFilled, bool staticBase)
{
    return rec("doubleSweep", upFilled, downFilled, staticBase);
}
bool RecordingFormat::extrude(bool flag1, bool flag2) { return rec("extrude", flag1, flag2); }
bool RecordingFormat::gordon(int numCurvesU, int numCurvesV)
{
    return rec("gordon", numCurvesU, numCurvesV);
}
bool RecordingFormat::makeManifold(int numChildren)
{
    return rec("makeManifold", numChildren);
}
// Both arrays come without a count and must hold three ints.
bool RecordingFormat::nffd(int type, const int* degrees, const int* ranges)
{
    return rec("nffd", type, arr(degrees, 3), arr(ranges, 3));
}
bool RecordingFormat::nSided(int numCurves)
{
    return rec("nSided", numCurves);
}
bool RecordingFormat::ruled(bool upFilled, bool downFilled, bool closure, int degree, int numRefPoints,
                            const int* refPoints)
{
    return rec("ruled", upFilled, downFilled, closure, degree, numRefPoints, arr(refPoints, numRefPoints));
}
bool RecordingFormat::soften(int mode, int level, bool freeze, float coefficient)
{
    return rec("soften", mode, level, freeze, coefficient);
}
bool RecordingFormat::spherize(float coefficient)
{
    return rec("spherize", coefficient);
}
bool RecordingFormat::sweep(int setting, bool flag1, bool flag2, int numValues, const float* values)
{
    return rec("sweep", setting, flag1, flag2, numValues, arr(values, numValues));
}
// Float arrays go through arr and flag arrays through Bytes, each with its count written before
// it. An entry is a single float or byte, so the counts are used unscaled.
bool RecordingFormat::smoothCurve(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                                  const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                                  const unsigned char* edgeFlags)
{
    return rec("smoothCurve", kind, range, numAlphas, arr(alphas, numAlphas), numPointFlags,
               Bytes{pointFlags, numPointFlags}, numBetas, arr(betas, numBetas), numEdgeFlags,
               Bytes{edgeFlags, numEdgeFlags});
}
// Repeats the layout of smoothCurve and adds the gamma and face flag arrays at the end.
bool RecordingFormat::smoothSurface(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                                    const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                                    const unsigned char* edgeFlags, int numGammas, const float* gammas,
                                    int numFaceFlags, const unsigned char* faceFlags)
{
    return rec("smoothSurface", kind, range, numAlphas, arr(alphas, numAlphas), numPointFlags,
               Bytes{pointFlags, numPointFlags}, numBetas, arr(betas, numBetas), numEdgeFlags,
               Bytes{edgeFlags, numEdgeFlags}, numGammas, arr(gammas, numGammas), numFaceFlags,
               Bytes{faceFlags, numFaceFlags});
}
bool RecordingFormat::setSmoothCreasedEdges(int numEdges, const int* edges)
{
    return rec("setSmoothCreasedEdges", numEdges, arr(edges, numEdges));
}
// Same run of arrays as smoothSurface but without the leading kind, and with the radii added last.
// When changing one of them, keep each count next to its own array.
bool RecordingFormat::filletSurface(int range, int numAlphas, const float* alphas, int numPointFlags,
                                    const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                                    const unsigned char* edgeFlags, int numGammas, const float* gammas,
                                    int numFaceFlags, const unsigned char* faceFlags, int numRadii, const float* radii)
{
    return rec("filletSurface", range, numAlphas, arr(alphas, numAlphas), numPointFlags,
               Bytes{pointFlags, numPointFlags}, numBetas, arr(betas, numBetas), numEdgeFlags,
               Bytes{edgeFlags, numEdgeFlags}, numGammas, arr(gammas, numGammas), numFaceFlags,
               Bytes{faceFlags, numFaceFlags}, numRadii, arr(radii, numRadii));
}
bool RecordingFormat::thick(int type, float thickness, int plane, int numPoints)
{
    return rec("thick", type, thickness, plane, numPoints);
}
// Mixes C strings for the text and font with std::string for alignment and bevel; both kinds end
// in s().
bool RecordingFormat::text(const char* text, const char* font, bool bold, bool italic, bool nurbs,
                           const std::string& alignment, float scale, float depth, const std::string& bevel,
                           const float* origin, int tessellation)
{
    return rec("text", text, font, bold, italic, nurbs, alignment, scale, depth, bevel, v3(origin), tessellation);
}
// Text and font are KString objects and use the w(const KString&) route directly, so no Wide
// wrapper is needed here.
bool RecordingFormat::textUnicode(const KString& text, const KString& font, bool bold, bool italic, bool nurbs,
                                  const std::string& alignment, float scale, float depth, const std::string& bevel,
                                  const float* origin, int tessellation)
{
    return rec("textUnicode", text, font, bold, italic, nurbs, alignment, scale, depth, bevel, v3(origin),
               tessellation);
}
bool RecordingFormat::wrap(float w1, float w2, float w3, float w4, const float* origin, float radius, float height,
                           float altitude, int plane, int mode)
{
    return rec("wrap", w1, w2, w3, w4, v3(origin), radius, height, altitude, plane, mode);
}
bool RecordingFormat::materialName(const char* name) { return rec("materialName", name); }
bool RecordingFormat::linkID(int id) { return rec("linkID", id); }
// Starts and kinds are parallel arrays with one entry per piece, so numPieces sizes both. The
// points have their own count, scaled by 3.
bool RecordingFormat::compositeCurve(int numPoints, const float* xyz, int numPieces, const int* pieceStarts,
                                     const int* pieceKinds, bool closed)
{
    return rec("compositeCurve", numPoints, arr(xyz, 3 * std::int64_t(numPoints)), numPieces,
               arr(pieceStarts, numPieces), arr(pieceKinds, numPieces), closed);
}
bool RecordingFormat::shapeType(const char* typeName) { return rec("shapeType", typeName); }
bool RecordingFormat::beginDGGeom() { return rec("beginDGGeom"); }
bool RecordingFormat::endDGGeom() { return rec("endDGGeom"); }
bool RecordingFormat::beginParamList(int count, bool isList, const char* name, int properties, const char* typeName)
{
    return rec("beginParamList", count, isList, name, properties, typeName);
}
bool RecordingFormat::endParamList() { return rec("endParamList"); }
bool RecordingFormat::paramProperty(int bits)
{
    return rec("paramProperty", bits);
}
bool RecordingFormat::paramAngle(float angle, const float* center, const float* normal, const float* start,
                                 const float* end)
{
    return rec("paramAngle", angle, v3(center), v3(normal), v3(start), v3(end));
}
bool RecordingFormat::paramBool(bool value) { return rec("paramBool", value); }
bool RecordingFormat::paramDistance(float distance, const float* support, const float* start, const float* end,
                                    int lockMode)
{
    return rec("paramDistance", distance, v3(support), v3(start), v3(end), lockMode);
}
bool RecordingFormat::paramSweepScale(float scale, const float* support, const float* start, const float* end,
                                      int lockMode)
{
    return rec("paramSweepScale", scale, v3(support), v3(start), v3(end), lockMode);
}
bool RecordingFormat::beginParamEnumList(int count, int value)
{
    return rec("beginParamEnumList", count, value);
}
bool RecordingFormat::endParamEnumList() { return rec("endParamEnumList"); }
bool RecordingFormat::paramInt(int value) { return rec("paramInt", value); }
bool RecordingFormat::paramFloat(float value) { return rec("paramFloat", value); }
bool RecordingFormat::paramString(const char* text) { return rec("paramString", text); }
bool RecordingFormat::paramPoint(const float* point) { return rec("paramPoint", v3(point)); }
bool RecordingFormat::paramVector(const float* vector, const float* point1, const float* point2, const float* point3,
                                  int mode)
{
    return rec("paramVector", v3(vector), v3(point1), v3(point2), v3(point3), mode);
}
bool RecordingFormat::paramTangent(const float* vector, const float* point1, const float* point2)
{
    return rec("paramTangent", v3(vector), v3(point1), v3(point2));
}
// The length is taken from the array and no separate count is recorded. For an empty array data()
// is not called, and the view is a null pointer with length 0.
bool RecordingFormat::paramFloatArray(PyxArray<float> values)
{
    return rec("paramFloatArray", arr(values.empty() ? nullptr : values.data(), values.getSize()));
}
bool RecordingFormat::beginSubSelection(int level) { return rec("beginSubSelection", level); }
bool RecordingFormat::endSubSelection() { return rec("endSubSelection"); }
bool RecordingFormat::beginMemoSelectEntry(int slot, const char* name, int kind)
{
    return rec("beginMemoSelectEntry", slot, name, kind);
}
bool RecordingFormat::endMemoSelectEntry() { return rec("endMemoSelectEntry"); }
// The path is an array of ints, while the three flag sets are bytes, so they need different
// wrappers. Each set has its own count and may be empty without affecting the others.
bool RecordingFormat::selection(int numPath, const int* path, int numPointFlags, const unsigned char* pointFlags,
                                int numEdgeFlags, const unsigned char* edgeFlags, int numFaceFlags,
                                const unsigned char* faceFlags)
{
    return rec("selection", numPath, arr(path, numPath), numPointFlags, Bytes{pointFlags, numPointFlags},
               numEdgeFlags, Bytes{edgeFlags, numEdgeFlags}, numFaceFlags, Bytes{faceFlags, numFaceFlags});
}
// Holds three paths, each sized by the depth in front of it and followed by its point index. With
// depths 2, 0 and 1 the path arrays have 2, 0 and 1 ints.
bool RecordingFormat::measure(int type, int mode, const float* axisX, const float* axisY, int depth1, const int* path1,
                              int pointIndex1, int depth2, const int* path2, int pointIndex2, int depth3,
                              const int* path3, int pointIndex3, float angle, float distance, float perimeter,
                              float area, float volume, float size, const float* freePoint, const float* freePoint2)
{
    return rec("measure", type, mode, v3(axisX), v3(axisY), depth1, arr(path1, depth1), pointIndex1, depth2,
               arr(path2, depth2), pointIndex2, depth3, arr(path3, depth3), pointIndex3, angle, distance, perimeter,
               area, volume, size, v3(freePoint), v3(freePoint2));
}
// Both arrays must have three entries. The bools are given their length here, while the strings
// get theirs in the add overload for string pointers.
bool RecordingFormat::gridTextures(bool on, const bool* visible3, const std::string* names3)
{
    return rec("gridTextures", on, arr(visible3, 3), names3);
}
// UVs are counted apart from the indices that refer to them: numUVIndices is used as it is, numUVs
// is doubled. With 6 UV indices and 4 UVs the line has 6 ints and 8 floats.
bool RecordingFormat::faceSetIndexedUVs(int n, const float* xyz, int numFaceLoops, const int* faceLoops,
                                        int numLoops, const int* loops, int numIndices, const int* indices,
                                        int numUVIndices, const int* uvIndices, int numUVs, const float* uvs,
                                        int numFloats, const float* floats)
{
    return rec("faceSetIndexedUVs", n, arr(xyz, 3 * std::int64_t(n)), numFaceLoops, arr(faceLoops, numFaceLoops),
               numLoops, arr(loops, numLoops), numIndices, arr(indices, numIndices), numUVIndices,
               arr(uvIndices, numUVIndices), numUVs, arr(uvs, 2 * std::int64_t(numUVs)), numFloats,
               arr(floats, numFloats));
}
bool RecordingFormat::materialDomain(int id, int materialId, const char* name)
{
    return rec("materialDomain", id, materialId, name);
}
bool RecordingFormat::materialDomainUnicode(int id, int materialId, const char16_t* name)
{
    return rec("materialDomainUnicode", id, materialId, Wide{name});
}
// The count covers only the face list; domainId is a single value written after it.
bool RecordingFormat::faceDomain(int numFaces, const int* faces, int domainId)
{
    return rec("faceDomain", numFaces, arr(faces, numFaces), domainId);
}
bool RecordingFormat::symmetryCacheData(bool enabled, int type, const float* axis, const float* centre, bool master,
                                        float tolerance)
{
    return rec("symmetryCacheData", enabled, type, v3(axis), v3(centre), master, tolerance);
}
// The level comes before the point count, and only n sizes the array. Passing level to arr instead
// would still compile, as both are ints.
bool RecordingFormat::catmullClarkPointsDisp(int level, int n, const float* xyz)
{
    return rec("catmullClarkPointsDisp", level, n, arr(xyz, 3 * std::int64_t(n)));
}
// Here xyz is read as plain floats, three for each of the n points, and kind and value do not
// change that length. The index array uses numIndices unscaled.
bool RecordingFormat::catmullClarkPackedPointsDisp(int level, int kind, int value, int n, const float* xyz,
                                                   int numIndices, const int* indices)
{
    return rec("catmullClarkPackedPointsDisp", level, kind, value, n, arr(xyz, 3 * std::int64_t(n)), numIndices,
               arr(indices, numIndices));
}
