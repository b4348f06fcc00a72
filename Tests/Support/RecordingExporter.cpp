/*
 * Writes the callbacks it receives as lines of text, a callback name followed by its arguments, so
 * that a test can compare the whole call sequence. A callback builds a Line and hands it to rec,
 * which stores it through note and then works out the answer from the configured name sets;
 * callbacks without an answer go to note directly. refuse, acceptOnly and quiet steer this and act
 * on later calls only, so they belong before the run, while text and linesOf read the collected
 * lines afterwards. A few setters also forward to NoxToGenericTranslator first, so that the base
 * class state stays in step with the trace.
 */
#include "RecordingExporter.h"

#include "NoxIOBuffer.h"
#include "NoxNode.h"

#include <cstdio>

using Line = RecordingExporter::Line;

// ---------------------------------------------------------------------------

void RecordingExporter::refuse(std::initializer_list<const char*> names)
{
    // Names add up over several calls. They are matched against the recorded name, which overloads
    // share, so refusing brepExt refuses both of its forms. The set counts only while
    // m_acceptByDefault is true.
    for (const char* n : names)
        m_refused.insert(n);
}

// Turns the answers round: from here on a callback is accepted only if it is listed. A second call
// replaces the earlier list, where refuse and quiet add to theirs, and an empty list refuses
// whatever goes through rec. Names given to refuse no longer matter after this, because rec
// consults one set or the other.
void RecordingExporter::acceptOnly(std::initializer_list<const char*> names)
{
    m_acceptByDefault = false;
    m_accepted.clear();
    for (const char* n : names)
        m_accepted.insert(n);
}

// Keeps the named callbacks out of the trace without changing their answers, since rec works out
// the answer separately from note. A callback can therefore be both quiet and refused, and then
// fails without leaving a line.
void RecordingExporter::quiet(std::initializer_list<const char*> names)
{
    for (const char* n : names)
        m_quiet.insert(n);
}

// Ends each line with a newline, the last one included, so expected text needs a trailing newline
// too. A run that recorded nothing gives an empty string.
std::string RecordingExporter::text() const
{
    std::string out;
    for (const std::string& l : m_lines)
        out += l + "\n";
    return out;
}

// Picks out the lines of the named callbacks. The result follows the order of recording, not the
// order of names, so it still shows how the chosen callbacks were interleaved.
std::vector<std::string> RecordingExporter::linesOf(std::initializer_list<const char*> names) const
{
    std::vector<std::string> out;
    for (const std::string& l : m_lines) {
        // Compares the whole name in front of the first parenthesis. Asking for layer thus does
        // not also bring in layerUnicode, which a plain prefix test would do.
        const std::string name = l.substr(0, l.find('('));
        for (const char* n : names)
            if (name == n) {
                out.push_back(l);
                // Leaves the loop over names only. Without it, a name listed twice would add the
                // same line twice.
                break;
            }
    }
    return out;
}

// The one place where lines are stored, used directly by callbacks that return nothing. The quiet
// set is checked at the time of the call, so a later quiet does not remove lines already recorded.
void RecordingExporter::note(const Line& line)
{
    if (m_quiet.count(line.name()))
        return;
    m_lines.push_back(line.str());
}

// Stores the line before working out the answer, so a refused callback still appears in the trace
// and a test can see which call the run was refused at.
bool RecordingExporter::rec(const Line& line)
{
    note(line);
    // After refuse with circle, circle answers false and cone true. After acceptOnly with circle,
    // circle answers true and cone false. The two sets are never combined.
    return m_acceptByDefault ? !m_refused.count(line.name()) : m_accepted.count(line.name()) != 0;
}

// GenericFormat ---------------------------------------------------------------

bool RecordingExporter::version(int major, int minor) { return rec(Line("version").i(major).i(minor)); }
bool RecordingExporter::info(const char* fileInfo1, const char* fileInfo2, const char* fileInfo3)
{
    return rec(Line("info").s(fileInfo1).s(fileInfo2).s(fileInfo3));
}
// Wide and narrow names are recorded under different callback names, here beginGroupUnicode and
// beginGroup. A trace shows which one was chosen, and a test can refuse one while accepting the
// other.
bool RecordingExporter::beginGroupUnicode(int n, const char16_t* name)
{
    return rec(Line("beginGroupUnicode").i(n).w(name));
}
bool RecordingExporter::beginGroup(int n, const char* name) { return rec(Line("beginGroup").i(n).s(name)); }
bool RecordingExporter::endGroup() { return rec(Line("endGroup")); }
bool RecordingExporter::beginShapeUnicode(bool visible, const char16_t* name)
{
    return rec(Line("beginShapeUnicode").b(visible).w(name));
}
bool RecordingExporter::beginShape(bool visible, const char* name)
{
    return rec(Line("beginShape").b(visible).s(name));
}
bool RecordingExporter::endShape() { return rec(Line("endShape")); }
// The announced number is only written down. Nothing compares it with the primitives that follow
// before endControlPrimitives, so a wrong count shows up as a difference in the trace and not as a
// refusal.
bool RecordingExporter::beginControlPrimitives(int n) { return rec(Line("beginControlPrimitives").i(n)); }
bool RecordingExporter::endControlPrimitives() { return rec(Line("endControlPrimitives")); }
bool RecordingExporter::setName(const char* name) { return rec(Line("setName").s(name)); }
bool RecordingExporter::setNameUnicode(const char16_t* name) { return rec(Line("setNameUnicode").w(name)); }
bool RecordingExporter::setVisibility(bool v) { return rec(Line("setVisibility").b(v)); }
bool RecordingExporter::setLocked(bool v) { return rec(Line("setLocked").b(v)); }
bool RecordingExporter::setLayer(int l) { return rec(Line("setLayer").i(l)); }
bool RecordingExporter::beginInstanceUnicode(const char16_t* name) { return rec(Line("beginInstanceUnicode").w(name)); }
bool RecordingExporter::beginInstance(const char* name) { return rec(Line("beginInstance").s(name)); }
bool RecordingExporter::instanceIndex(int i) { return rec(Line("instanceIndex").i(i)); }
bool RecordingExporter::endInstance() { return rec(Line("endInstance")); }
// n counts points, not floats: two points mean six floats behind xyz. The closed flag comes after
// the coordinates, as in the parameter list.
bool RecordingExporter::line3D(int n, const float* xyz, bool closed)
{
    return rec(Line("line3D").tuples(n, 3, xyz).b(closed));
}
// Same layout as line3D, but with two floats to a point, so two points read four floats.
bool RecordingExporter::line2D(int n, const float* xy, bool closed)
{
    return rec(Line("line2D").tuples(n, 2, xy).b(closed));
}
// numFaces has no array of its own and is written as a bare number between the points and the
// indices. The length of indices comes from numIndices alone and is not derived from numFaces.
bool RecordingExporter::indexedFaceSet(int n, const float* xyz, int numFaces, int numIndices, const int* indices)
{
    return rec(Line("indexedFaceSet").tuples(n, 3, xyz).i(numFaces).ints(numIndices, indices));
}
// Control points hold dim floats each, so 4 points with dim 4 read 16 floats from ctrl. dim is
// written ahead of both arrays, unlike its place among the parameters. The overload with a range
// and degree records under the same name, so refuse, quiet and linesOf treat the two alike.
bool RecordingExporter::nurbsCurve(int order, int numCtrl, int numKnots, int dim, const float* knots,
                                   const float* ctrl)
{
    return rec(Line("nurbsCurve").i(order).i(numCtrl).i(dim).floats(numKnots, knots).floats(numCtrl * dim, ctrl));
}
// The control net is read as uNumCtrl times vNumCtrl times dim floats: 4 by 3 points with dim 4
// make 48. All plain numbers except the closed flag are written before the arrays, and the knot
// counts go in with their knots.
bool RecordingExporter::nurbsSurface(int uOrder, int vOrder, int uNumCtrl, int vNumCtrl, int uNumKnots,
                                     int vNumKnots, int dim, int flags, const float* uKnots, const float* vKnots,
                                     const float* ctrl, bool closed)
{
    return rec(Line("nurbsSurface")
                   .i(uOrder)
                   .i(vOrder)
                   .i(uNumCtrl)
                   .i(vNumCtrl)
                   .i(dim)
                   .i(flags)
                   .floats(uNumKnots, uKnots)
                   .floats(vNumKnots, vKnots)
                   .floats(uNumCtrl * vNumCtrl * dim, ctrl)
                   .b(closed));
}
// Writes the same fields in the same order as camera, with only the kind of name differing. Keep
// the two in step, or traces of wide and narrow names stop being comparable.
bool RecordingExporter::cameraUnicode(const char16_t* name, bool current, const float* position,
                                      const float* target, const float* up, float scale, bool perspective)
{
    return rec(Line("cameraUnicode").w(name).b(current).vec(position).vec(target).vec(up).f(scale).b(perspective));
}
bool RecordingExporter::camera(const char* name, bool current, const float* position, const float* target,
                               const float* up, float scale, bool perspective)
{
    return rec(Line("camera").s(name).b(current).vec(position).vec(target).vec(up).f(scale).b(perspective));
}
// The camera fields without a name and a current flag; the rest keeps the order used by camera.
bool RecordingExporter::view(const float* position, const float* target, const float* up, float scale,
                             bool perspective)
{
    return rec(Line("view").vec(position).vec(target).vec(up).f(scale).b(perspective));
}
bool RecordingExporter::setTransform(const float* m) { return rec(Line("setTransform").mat(m)); }
// Each triangle takes three entries of triangleVertices, so 2 triangles read 6 integers. The
// triangle count is not written as a separate field. vertexToPoint has its own length,
// numVertices, which is independent of the point count n.
bool RecordingExporter::triangles(int n, const float* xyz, int numVertices, const int* vertexToPoint,
                                  int numTriangles, const int* triangleVertices)
{
    return rec(Line("triangles")
                   .tuples(n, 3, xyz)
                   .ints(numVertices, vertexToPoint)
                   .ints(numTriangles * 3, triangleVertices));
}
// Fields go out strictly in parameter order, with the integers i1, i2, i3 and i4 between the
// floats and vectors. Many neighbours share a type, so swapping two of them would still compile
// and only change the traces.
bool RecordingExporter::material(const char* name, const float* c1, float f1, const float* c2, float f2,
                                 const float* c3, float f3, float f4, float f5, float f6, int i1, const float* v1,
                                 const float* v2, const float* v3, int i2, float g1, float g2, float g3, float g4,
                                 float g5, float g6, int i3, float f7, int i4)
{
    return rec(Line("material")
                   .s(name)
                   .vec(c1)
                   .f(f1)
                   .vec(c2)
                   .f(f2)
                   .vec(c3)
                   .f(f3)
                   .f(f4)
                   .f(f5)
                   .f(f6)
                   .i(i1)
                   .vec(v1)
                   .vec(v2)
                   .vec(v3)
                   .i(i2)
                   .f(g1)
                   .f(g2)
                   .f(g3)
                   .f(g4)
                   .f(g5)
                   .f(g6)
                   .i(i3)
                   .f(f7)
                   .i(i4));
}
bool RecordingExporter::texture(const char* name, int kind, int value1, int value2, float value3, int value4,
                                float value5)
{
    return rec(Line("texture").s(name).i(kind).i(value1).i(value2).f(value3).i(value4).f(value5));
}
// Watch the parameter names here: f is a pointer and is written as a vector, while f1, f2 and f3
// are single floats. i2 separates the first four vectors from the last two.
bool RecordingExporter::mapping(const char* name, int i1, const float* a, const float* b, const float* c,
                                const float* d, int i2, const float* e, const float* f, float f1, int i3, float f2,
                                float f3)
{
    return rec(
        Line("mapping").s(name).i(i1).vec(a).vec(b).vec(c).vec(d).i(i2).vec(e).vec(f).f(f1).i(i3).f(f2).f(f3));
}
bool RecordingExporter::textureAlgo2D(const char* name, int kind, float value1, float value2, float value3,
                                      float value4, float value5)
{
    return rec(Line("textureAlgo2D").s(name).i(kind).f(value1).f(value2).f(value3).f(value4).f(value5));
}
// The five floats come before the three vectors. The 2D form has the same start of name, kind
// number and five floats, but records under its own callback name.
bool RecordingExporter::textureAlgo3D(const char* name, int i, float f1, float f2, float f3, float f4, float f5,
                                      const float* a, const float* b, const float* c)
{
    return rec(Line("textureAlgo3D").s(name).i(i).f(f1).f(f2).f(f3).f(f4).f(f5).vec(a).vec(b).vec(c));
}
// The single count n sizes all three arrays, with three floats to a colour. For n of 4 that is 12
// colour floats, 4 integers and 4 values, so each array must be filled for the full n.
bool RecordingExporter::textureAlgoColormap(const char* name, int n, const float* colours, const int* ints,
                                            const float* values)
{
    return rec(Line("textureAlgoColormap").s(name).tuples(n, 3, colours).ints(n, ints).floats(n, values));
}
// Shares its recorded name with the form above. The two lines differ only by the second array of n
// values at the end, and a refusal by name covers both.
bool RecordingExporter::textureAlgoColormap(const char* name, int n, const float* colours, const int* ints,
                                            const float* values1, const float* values2)
{
    return rec(Line("textureAlgoColormap")
                   .s(name)
                   .tuples(n, 3, colours)
                   .ints(n, ints)
                   .floats(n, values1)
                   .floats(n, values2));
}
bool RecordingExporter::textureImage(const char* materialName, const char* imageName, const char* imagePath)
{
    return rec(Line("textureImage").s(materialName).s(imageName).s(imagePath));
}
// Has no answer to give, so it bypasses rec: refuse and acceptOnly have no effect on it, while
// quiet does. The same holds for setNumBuildWarnings.
void RecordingExporter::setNumBuildErrors(int n) { note(Line("setNumBuildErrors").i(n)); }
void RecordingExporter::setNumBuildWarnings(int n) { note(Line("setNumBuildWarnings").i(n)); }
bool RecordingExporter::materialId(int id) { return rec(Line("materialId").i(id)); }
// Differs from materialItem only in the kind of name. The number of textures is handed over
// together with textureIds, so a material without textures passes a count of zero here.
bool RecordingExporter::materialItemUnicode(int id, const char16_t* name, const float* diffuse,
                                            const float* ambient, const float* specular, float shininess,
                                            float transparency, int numTextures, const int* textureIds)
{
    return rec(Line("materialItemUnicode")
                   .i(id)
                   .w(name)
                   .vec(diffuse)
                   .vec(ambient)
                   .vec(specular)
                   .f(shininess)
                   .f(transparency)
                   .ints(numTextures, textureIds));
}
bool RecordingExporter::materialItem(int id, const char* name, const float* diffuse, const float* ambient,
                                     const float* specular, float shininess, float transparency, int numTextures,
                                     const int* textureIds)
{
    return rec(Line("materialItem")
                   .i(id)
                   .s(name)
                   .vec(diffuse)
                   .vec(ambient)
                   .vec(specular)
                   .f(shininess)
                   .f(transparency)
                   .ints(numTextures, textureIds));
}
// The border has four components, so its length is passed explicitly, unlike the other vectors
// written here. The transform goes through the same matrix writer as setTransform.
bool RecordingExporter::textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16,
                                    const float* border4, int imageId, bool bump, bool tsb, bool visible)
{
    return rec(Line("textureItem")
                   .i(id)
                   .i(envMode)
                   .i(wrapU)
                   .i(wrapV)
                   .mat(transform16)
                   .vec(border4, 4)
                   .i(imageId)
                   .b(bump)
                   .b(tsb)
                   .b(visible));
}
bool RecordingExporter::imageFileItemUnicode(int id, const char16_t* fileName)
{
    return rec(Line("imageFileItemUnicode").i(id).w(fileName));
}
bool RecordingExporter::imageFileItem(int id, const char* fileName) { return rec(Line("imageFileItem").i(id).s(fileName)); }
// The amount read from bytes is numBytes as given. It is not worked out from width, height and
// packing, so the caller's count must match the buffer it passes.
bool RecordingExporter::imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                                        const unsigned char* bytes)
{
    return rec(Line("imageBitmapItem").i(id).i(width).i(height).i(packing).bytes(numBytes, bytes));
}
bool RecordingExporter::setPath(KString path)
{
    // The base class gets the path before the answer is known, so it sees it even when this
    // callback is refused. path is needed again for the line below and so must not be moved from
    // here.
    NoxToGenericTranslator::setPath(path);
    return rec(Line("setPath").w(path));
}
void RecordingExporter::setFlipTextures(bool flip)
{
    // Forwarded so that the translator's own setting follows the call; recording alone would leave
    // the base class untouched. With no answer to return, the line goes through note.
    NoxToGenericTranslator::setFlipTextures(flip);
    note(Line("setFlipTextures").b(flip));
}

// Ilvo7Format -----------------------------------------------------------------

bool RecordingExporter::layer(const char* name, bool visible, bool locked)
{
    return rec(Line("layer").s(name).b(visible).b(locked));
}
// Takes a KString where other wide callbacks take a char16_t pointer, but fills the line through
// the same writer as they do, so both kinds of wide name enter the trace the same way.
bool RecordingExporter::layerUnicode(const KString& name, bool visible, bool locked)
{
    return rec(Line("layerUnicode").w(name).b(visible).b(locked));
}
// Points, offsets and closures each carry their own count. No check ties the offsets to the
// points, so inconsistent input is recorded as it came.
bool RecordingExporter::plSet(int n, const float* xyz, int numOffsets, const int* offsets, int numClosures,
                              const int* closures)
{
    return rec(Line("plSet").tuples(n, 3, xyz).ints(numOffsets, offsets).ints(numClosures, closures));
}
// numNormals and numUVs count entries, not floats: 4 normals read 12 floats and 4 UVs read 8.
// numFloats, by contrast, counts single floats. Each array is sized by its own count, so a part
// that is absent needs a count of zero.
bool RecordingExporter::faceSet(int n, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                                const int* loops, int numIndices, const int* indices, int numNormals,
                                const float* normals, int numUVs, const float* uvs, int numFloats,
                                const float* floats)
{
    return rec(Line("faceSet")
                   .tuples(n, 3, xyz)
                   .ints(numFaceLoops, faceLoops)
                   .ints(numLoops, loops)
                   .ints(numIndices, indices)
                   .tuples(numNormals, 3, normals)
                   .tuples(numUVs, 2, uvs)
                   .floats(numFloats, floats));
}
// The points read are n, not sizeU times sizeV. Both the points and the two sizes are in the line,
// so a grid of 2 by 3 that arrives with other than 6 points is visible in the trace.
bool RecordingExporter::quadMesh(int n, const float* xyz, int sizeU, int sizeV, int closure, int numUVs,
                                 const float* uvs, int numFloats, const float* floats)
{
    return rec(Line("quadMesh")
                   .tuples(n, 3, xyz)
                   .i(sizeU)
                   .i(sizeV)
                   .i(closure)
                   .tuples(numUVs, 2, uvs)
                   .floats(numFloats, floats));
}
// The start of a quadMesh line without UVs and trailing floats, under its own name.
bool RecordingExporter::quadWire(int n, const float* xyz, int sizeU, int sizeV, int closure)
{
    return rec(Line("quadWire").tuples(n, 3, xyz).i(sizeU).i(sizeV).i(closure));
}
// Here points are plain triples with their weights in a separate array, while the generic overload
// packs dim floats into one control point. Likewise the knots come with a list of multiplicities.
// numWeights is independent of numPoints, so a curve can be recorded without weights.
bool RecordingExporter::nurbsCurve(int range, int degree, int numForced, const float* forced, int numKnots,
                                   const float* knots, int numMults, const int* mults, float start, float end,
                                   int numPoints, const float* xyz, int numWeights, const float* weights, bool closed)
{
    return rec(Line("nurbsCurve")
                   .i(range)
                   .i(degree)
                   .floats(numForced, forced)
                   .floats(numKnots, knots)
                   .ints(numMults, mults)
                   .f(start)
                   .f(end)
                   .tuples(numPoints, 3, xyz)
                   .floats(numWeights, weights)
                   .b(closed));
}
// The net is read as numU times numV triples: 4 by 5 points make 20 triples, or 60 floats. Each
// direction has its own forced values, knots and multiplicities, written u before v pair by pair,
// so the order follows the parameters and not one direction at a time.
bool RecordingExporter::nurbsSurface(int uRange, int vRange, int uDegree, int vDegree, int numUForced,
                                     const float* uForced, int numVForced, const float* vForced, int numUKnots,
                                     const float* uKnots, int numUMults, const int* uMults, int numVKnots,
                                     const float* vKnots, int numVMults, const int* vMults, float uStart, float uEnd,
                                     float vStart, float vEnd, int numU, int numV, const float* xyz, int numWeights,
                                     const float* weights, int closure)
{
    return rec(Line("nurbsSurface")
                   .i(uRange)
                   .i(vRange)
                   .i(uDegree)
                   .i(vDegree)
                   .floats(numUForced, uForced)
                   .floats(numVForced, vForced)
                   .floats(numUKnots, uKnots)
                   .ints(numUMults, uMults)
                   .floats(numVKnots, vKnots)
                   .ints(numVMults, vMults)
                   .f(uStart)
                   .f(uEnd)
                   .f(vStart)
                   .f(vEnd)
                   .i(numU)
                   .i(numV)
                   .tuples(numU * numV, 3, xyz)
                   .floats(numWeights, weights)
                   .i(closure));
}
// Records the fields one by one, starting with the three NURBS integers. The overload with an
// IlvoTessHeader uses the same callback name but puts the header first, so the two forms can be
// told apart by their arguments only.
bool RecordingExporter::brepExt(int nurbsFlag, int builtByNurbs, int renderCVs, bool finalFlag, int poly1, int poly2,
                                int poly3, double t1, double t2, double t3, double t4, double t5, double t6, bool flag1,
                                bool flag2)
{
    return rec(Line("brepExt")
                   .i(nurbsFlag)
                   .i(builtByNurbs)
                   .i(renderCVs)
                   .b(finalFlag)
                   .i(poly1)
                   .i(poly2)
                   .i(poly3)
                   .f(t1)
                   .f(t2)
                   .f(t3)
                   .f(t4)
                   .f(t5)
                   .f(t6)
                   .b(flag1)
                   .b(flag2));
}
// The header takes the place of the loose poly, t and flag values, and the tolerance mode and its
// two values close the line. Configuration by the name brepExt applies to both forms.
bool RecordingExporter::brepExt(const IlvoTessHeader& tess, int nurbsFlag, int builtByNurbs, int renderCVs,
                                int toleranceMode, double toleranceRatio, double absoluteTolerance)
{
    return rec(Line("brepExt")
                   .tess(tess)
                   .i(nurbsFlag)
                   .i(builtByNurbs)
                   .i(renderCVs)
                   .i(toleranceMode)
                   .f(toleranceRatio)
                   .f(absoluteTolerance));
}
// Records the NURBS integers in the same order as brepExt, then the range and the forced values,
// whose number comes from numForced.
bool RecordingExporter::nurbsCurveExt(int nurbsFlag, int builtByNurbs, int renderCVs, int range, int numForced,
                                      const float* forced)
{
    return rec(Line("nurbsCurveExt").i(nurbsFlag).i(builtByNurbs).i(renderCVs).i(range).floats(numForced, forced));
}
// faceCount is recorded but not held against the surfaces that follow. The remaining fields have
// the same order as the matching tail of the loose form of brepExt.
bool RecordingExporter::beginBrep(int faceCount, bool finalFlag, int poly1, int poly2, int poly3, double t1, double t2,
                                  double t3, double t4, double t5, double t6, bool flag1, bool flag2)
{
    return rec(Line("beginBrep")
                   .i(faceCount)
                   .b(finalFlag)
                   .i(poly1)
                   .i(poly2)
                   .i(poly3)
                   .f(t1)
                   .f(t2)
                   .f(t3)
                   .f(t4)
                   .f(t5)
                   .f(t6)
                   .b(flag1)
                   .b(flag2));
}
// The short form: the same name and the same leading faceCount, with the header in place of the
// loose fields.
bool RecordingExporter::beginBrep(int faceCount, const IlvoTessHeader& tess)
{
    return rec(Line("beginBrep").i(faceCount).tess(tess));
}
// The payload is taken from the stream's whole buffer, from its start and for its full size, not
// from a reading position. The cast only changes the element type to the unsigned bytes that the
// writer takes.
bool RecordingExporter::brepSMLib(bool finalFlag, int poly1, int poly2, int poly3, double t1, double t2, double t3,
                                  double t4, double t5, double t6, bool flag1, bool flag2, NoxIOBuffer& stream)
{
    return rec(Line("brepSMLib")
                   .b(finalFlag)
                   .i(poly1)
                   .i(poly2)
                   .i(poly3)
                   .f(t1)
                   .f(t2)
                   .f(t3)
                   .f(t4)
                   .f(t5)
                   .f(t6)
                   .b(flag1)
                   .b(flag2)
                   .bytes(stream.getBuffer().getSize(), reinterpret_cast<const unsigned char*>(stream.getBuffer().data())));
}
bool RecordingExporter::brepSMLib(const IlvoTessHeader& tess, int toleranceMode, double toleranceRatio,
                                  double absoluteTolerance, NoxIOBuffer& stream)
{
    // Keeps a raw copy of the payload for tests that need the bytes themselves. It is taken before
    // rec, so it is there even when the callback is quiet or refused, and each call replaces the
    // previous copy.
    m_lastStream.assign(stream.getBuffer().begin(), stream.getBuffer().end());
    return rec(
        Line("brepSMLib")
            .tess(tess)
            .i(toleranceMode)
            .f(toleranceRatio)
            .f(absoluteTolerance)
            .bytes(stream.getBuffer().getSize(), reinterpret_cast<const unsigned char*>(stream.getBuffer().data())));
}
bool RecordingExporter::endBrep() { return rec(Line("endBrep")); }
// Knots, points and weights are doubles here and multiplicities are 32-bit unsigned values, while
// the four parameter bounds stay floats. The net is numU times numV triples, so 3 by 3 points read
// 27 doubles.
bool RecordingExporter::brepNurbsSurface(int uDegree, int vDegree, int numUKnots, const double* uKnots, int numUMults,
                                         const std::uint32_t* uMults, int numVKnots, const double* vKnots,
                                         int numVMults, const std::uint32_t* vMults, float uMin, float uMax, float vMin,
                                         float vMax, int numU, int numV, const double* xyz, int numWeights,
                                         const double* weights)
{
    return rec(Line("brepNurbsSurface")
                   .i(uDegree)
                   .i(vDegree)
                   .doubles(numUKnots, uKnots)
                   .ulongs(numUMults, uMults)
                   .doubles(numVKnots, vKnots)
                   .ulongs(numVMults, vMults)
                   .f(uMin)
                   .f(uMax)
                   .f(vMin)
                   .f(vMax)
                   .i(numU)
                   .i(numV)
                   .tuples(numU * numV, 3, xyz)
                   .doubles(numWeights, weights));
}
// Opens a group that endBrepTrimLoops closes, with brepTrimLoop and endBrepTrimLoop for the loops.
// No nesting is tracked: a missing or misplaced end is not refused but shows as a different
// sequence of lines.
bool RecordingExporter::beginBrepTrimLoops(int surfaceIndex)
{
    return rec(Line("beginBrepTrimLoops").i(surfaceIndex));
}
bool RecordingExporter::endBrepTrimLoops() { return rec(Line("endBrepTrimLoops")); }
bool RecordingExporter::brepTrimLoop(int n) { return rec(Line("brepTrimLoop").i(n)); }
bool RecordingExporter::endBrepTrimLoop() { return rec(Line("endBrepTrimLoop")); }
// Points are read as three doubles each, so 2 points take 6 values, and the weights are a separate
// array. The orientation leads the line.
bool RecordingExporter::brepTrimCurve(int orientation, int degree, int numKnots, const double* knots, int numMults,
                                      const std::uint32_t* mults, float tMin, float tMax, int numPoints,
                                      const double* points, int numWeights, const double* weights)
{
    return rec(Line("brepTrimCurve")
                   .i(orientation)
                   .i(degree)
                   .doubles(numKnots, knots)
                   .ulongs(numMults, mults)
                   .f(tMin)
                   .f(tMax)
                   .tuples(numPoints, 3, points)
                   .doubles(numWeights, weights));
}
bool RecordingExporter::convert2Nurbs() { return rec(Line("convert2Nurbs")); }
// The three arc callbacks start alike, with two integers and three vectors. What the third vector
// holds depends on the callback, a normal here, and only this one adds an angle, so the recorded
// name is needed to read the line.
bool RecordingExporter::arcCSA(int firstArc, int secondArc, const float* point0, const float* point1,
                               const float* normal, float arcAngle)
{
    return rec(Line("arcCSA").i(firstArc).i(secondArc).vec(point0).vec(point1).vec(normal).f(arcAngle));
}
bool RecordingExporter::arcSEI(int firstArc, int secondArc, const float* point0, const float* point1,
                               const float* point2)
{
    return rec(Line("arcSEI").i(firstArc).i(secondArc).vec(point0).vec(point1).vec(point2));
}
bool RecordingExporter::arcSET(int firstArc, int secondArc, const float* point0, const float* point1,
                               const float* tangentValue)
{
    return rec(Line("arcSET").i(firstArc).i(secondArc).vec(point0).vec(point1).vec(tangentValue));
}
// The flags are one byte each, and numFlags says how many are read. The plane follows them, as in
// the parameter list.
bool RecordingExporter::bend(int numFlags, const unsigned char* flags, int plane)
{
    return rec(Line("bend").bytes(numFlags, flags).i(plane));
}
bool RecordingExporter::boolOps(int op) { return rec(Line("boolOps").i(op)); }
bool RecordingExporter::bump(float low, float high, int numCoefficients, const float* coefficients)
{
    return rec(Line("bump").f(low).f(high).floats(numCoefficients, coefficients));
}
bool RecordingExporter::circle(float radius, bool flag, int setting)
{
    return rec(Line("circle").f(radius).b(flag).i(setting));
}
bool RecordingExporter::cone(const float* point, float value1, float value2, float value3, int setting1, int setting2)
{
    return rec(Line("cone").vec(point).f(value1).f(value2).f(value3).i(setting1).i(setting2));
}
bool RecordingExporter::doubleSweep(bool upFilled, bool downFilled, bool staticBase)
{
    return rec(Line("doubleSweep").b(upFilled).b(downFilled).b(staticBase));
}
bool RecordingExporter::extrude(bool flag1, bool flag2) { return rec(Line("extrude").b(flag1).b(flag2)); }
bool RecordingExporter::gordon(int numCurvesU, int numCurvesV)
{
    return rec(Line("gordon").i(numCurvesU).i(numCurvesV));
}
bool RecordingExporter::makeManifold(int numChildren)
{
    return rec(Line("makeManifold").i(numChildren));
}
bool RecordingExporter::nffd(int type, const int* degrees, const int* ranges)
{
    // The interface passes no counts for these arrays. A pointer that is set stands for three
    // integers, and a null one is given a count of zero, so that nothing is read through it.
    return rec(Line("nffd").i(type).ints(degrees ? 3 : 0, degrees).ints(ranges ? 3 : 0, ranges));
}
bool RecordingExporter::nSided(int numCurves)
{
    return rec(Line("nSided").i(numCurves));
}
// The three booleans are adjacent and of one type, so a caller that swaps them still compiles; the
// trace is where such a swap becomes visible.
bool RecordingExporter::ruled(bool upFilled, bool downFilled, bool closure, int degree, int numRefPoints,
                              const int* refPoints)
{
    return rec(Line("ruled").b(upFilled).b(downFilled).b(closure).i(degree).ints(numRefPoints, refPoints));
}
bool RecordingExporter::soften(int mode, int level, bool freeze, float coefficient)
{
    return rec(Line("soften").i(mode).i(level).b(freeze).f(coefficient));
}
bool RecordingExporter::spherize(float coefficient)
{
    return rec(Line("spherize").f(coefficient));
}
bool RecordingExporter::sweep(int setting, bool flag1, bool flag2, int numValues, const float* values)
{
    return rec(Line("sweep").i(setting).b(flag1).b(flag2).floats(numValues, values));
}
// Arrays alternate between floats and flag bytes, first for points and then for edges. Each has
// its own count, so an array of floats may be empty while its flags are not, and the reverse.
bool RecordingExporter::smoothCurve(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                                    const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                                    const unsigned char* edgeFlags)
{
    return rec(Line("smoothCurve")
                   .i(kind)
                   .i(range)
                   .floats(numAlphas, alphas)
                   .bytes(numPointFlags, pointFlags)
                   .floats(numBetas, betas)
                   .bytes(numEdgeFlags, edgeFlags));
}
// Follows smoothCurve field for field and then adds a third pair, the gammas and the face flags.
// All six counts are independent.
bool RecordingExporter::smoothSurface(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                                      const unsigned char* pointFlags, int numBetas, const float* betas,
                                      int numEdgeFlags, const unsigned char* edgeFlags, int numGammas,
                                      const float* gammas, int numFaceFlags, const unsigned char* faceFlags)
{
    return rec(Line("smoothSurface")
                   .i(kind)
                   .i(range)
                   .floats(numAlphas, alphas)
                   .bytes(numPointFlags, pointFlags)
                   .floats(numBetas, betas)
                   .bytes(numEdgeFlags, edgeFlags)
                   .floats(numGammas, gammas)
                   .bytes(numFaceFlags, faceFlags));
}
// An edge is a pair of integers, so 3 edges read 6 values. The line shows the flat list, and the
// number of edges is half its length.
bool RecordingExporter::setSmoothCreasedEdges(int numEdges, const int* edges)
{
    return rec(Line("setSmoothCreasedEdges").ints(numEdges * 2, edges));
}
// Has the six arrays of smoothSurface in the same order, but no kind in front and the radii at the
// end. A change to the layout of one should be weighed against the other.
bool RecordingExporter::filletSurface(int range, int numAlphas, const float* alphas, int numPointFlags,
                                      const unsigned char* pointFlags, int numBetas, const float* betas,
                                      int numEdgeFlags, const unsigned char* edgeFlags, int numGammas,
                                      const float* gammas, int numFaceFlags, const unsigned char* faceFlags,
                                      int numRadii, const float* radii)
{
    return rec(Line("filletSurface")
                   .i(range)
                   .floats(numAlphas, alphas)
                   .bytes(numPointFlags, pointFlags)
                   .floats(numBetas, betas)
                   .bytes(numEdgeFlags, edgeFlags)
                   .floats(numGammas, gammas)
                   .bytes(numFaceFlags, faceFlags)
                   .floats(numRadii, radii));
}
// numPoints is a plain number here; no array comes with it.
bool RecordingExporter::thick(int type, float thickness, int plane, int numPoints)
{
    return rec(Line("thick").i(type).f(thickness).i(plane).i(numPoints));
}
// alignment and bevel are strings, so the line carries their words and not a code. Text and font
// come first, and the tessellation value closes the line.
bool RecordingExporter::text(const char* text, const char* font, bool bold, bool italic, bool nurbs,
                             const std::string& alignment, float scale, float depth, const std::string& bevel,
                             const float* origin, int tessellation)
{
    return rec(
        Line("text").s(text).s(font).b(bold).b(italic).b(nurbs).s(alignment).f(scale).f(depth).s(bevel).vec(origin).i(
            tessellation));
}
// Has the fields of the narrow form in the same order. Only the text and the font are wide;
// alignment and bevel stay narrow in both forms.
bool RecordingExporter::textUnicode(const KString& text, const KString& font, bool bold, bool italic, bool nurbs,
                                    const std::string& alignment, float scale, float depth, const std::string& bevel,
                                    const float* origin, int tessellation)
{
    return rec(Line("textUnicode")
                   .w(text)
                   .w(font)
                   .b(bold)
                   .b(italic)
                   .b(nurbs)
                   .s(alignment)
                   .f(scale)
                   .f(depth)
                   .s(bevel)
                   .vec(origin)
                   .i(tessellation));
}
bool RecordingExporter::wrap(float w1, float w2, float w3, float w4, const float* origin, float radius, float height,
                             float altitude, int plane, int mode)
{
    return rec(Line("wrap").f(w1).f(w2).f(w3).f(w4).vec(origin).f(radius).f(height).f(altitude).i(plane).i(mode));
}
bool RecordingExporter::materialName(const char* name) { return rec(Line("materialName").s(name)); }
bool RecordingExporter::linkID(int id) { return rec(Line("linkID").i(id)); }
// numPieces sizes both piece arrays, which are written as two lists one after the other. The kind
// of a piece is therefore found at the same position in the second list as its start in the first.
bool RecordingExporter::compositeCurve(int numPoints, const float* xyz, int numPieces, const int* pieceStarts,
                                       const int* pieceKinds, bool closed)
{
    return rec(Line("compositeCurve")
                   .tuples(numPoints, 3, xyz)
                   .ints(numPieces, pieceStarts)
                   .ints(numPieces, pieceKinds)
                   .b(closed));
}
bool RecordingExporter::shapeType(const char* typeName) { return rec(Line("shapeType").s(typeName)); }
bool RecordingExporter::beginDGGeom() { return rec(Line("beginDGGeom")); }
bool RecordingExporter::endDGGeom() { return rec(Line("endDGGeom")); }
// Opens a list that endParamList closes. The count is recorded as given and not compared with the
// parameters that follow. Properties and type name belong to the list itself.
bool RecordingExporter::beginParamList(int count, bool isList, const char* name, int properties, const char* typeName)
{
    return rec(Line("beginParamList").i(count).b(isList).s(name).i(properties).s(typeName));
}
bool RecordingExporter::endParamList() { return rec(Line("endParamList")); }
bool RecordingExporter::paramProperty(int bits)
{
    return rec(Line("paramProperty").i(bits));
}
// The four vectors go out as center, normal, start and end, after the angle. All are pointers to
// float, so only their order tells them apart.
bool RecordingExporter::paramAngle(float angle, const float* center, const float* normal, const float* start,
                                   const float* end)
{
    return rec(Line("paramAngle").f(angle).vec(center).vec(normal).vec(start).vec(end));
}
bool RecordingExporter::paramBool(bool value) { return rec(Line("paramBool").b(value)); }
bool RecordingExporter::paramDistance(float distance, const float* support, const float* start, const float* end,
                                      int lockMode)
{
    return rec(Line("paramDistance").f(distance).vec(support).vec(start).vec(end).i(lockMode));
}
// Has exactly the fields of paramDistance. The recorded name is the only difference between the
// two lines, so it must not be shared.
bool RecordingExporter::paramSweepScale(float scale, const float* support, const float* start, const float* end,
                                        int lockMode)
{
    return rec(Line("paramSweepScale").f(scale).vec(support).vec(start).vec(end).i(lockMode));
}
// Writes the number of entries before the current value. Both are plain integers, and exchanging
// them would change the meaning of the line without any compiler complaint.
bool RecordingExporter::beginParamEnumList(int count, int value)
{
    return rec(Line("beginParamEnumList").i(count).i(value));
}
bool RecordingExporter::endParamEnumList() { return rec(Line("endParamEnumList")); }
bool RecordingExporter::paramInt(int value) { return rec(Line("paramInt").i(value)); }
bool RecordingExporter::paramFloat(float value) { return rec(Line("paramFloat").f(value)); }
bool RecordingExporter::paramString(const char* text) { return rec(Line("paramString").s(text)); }
bool RecordingExporter::paramPoint(const float* point) { return rec(Line("paramPoint").vec(point)); }
// The mode is last, after the vector and its three points. paramTangent is the shorter relative,
// with two points and no mode, under a name of its own.
bool RecordingExporter::paramVector(const float* vector, const float* point1, const float* point2, const float* point3,
                                    int mode)
{
    return rec(Line("paramVector").vec(vector).vec(point1).vec(point2).vec(point3).i(mode));
}
bool RecordingExporter::paramTangent(const float* vector, const float* point1, const float* point2)
{
    return rec(Line("paramTangent").vec(vector).vec(point1).vec(point2));
}
bool RecordingExporter::paramFloatArray(PyxArray<float> values)
{
    // An empty array is passed as a null pointer with a size of zero, so the result does not
    // depend on what data returns for an empty PyxArray.
    return rec(Line("paramFloatArray").floats(values.getSize(), values.empty() ? nullptr : values.data()));
}
bool RecordingExporter::beginSubSelection(int level) { return rec(Line("beginSubSelection").i(level)); }
bool RecordingExporter::endSubSelection() { return rec(Line("endSubSelection")); }
bool RecordingExporter::beginMemoSelectEntry(int slot, const char* name, int kind)
{
    return rec(Line("beginMemoSelectEntry").i(slot).s(name).i(kind));
}
bool RecordingExporter::endMemoSelectEntry() { return rec(Line("endMemoSelectEntry")); }
// The path is a list of integers, followed by one flag byte per entry for points, edges and faces
// in that order. Each of the four lists has its own count, so a selection of edges alone can leave
// the others at zero.
bool RecordingExporter::selection(int numPath, const int* path, int numPointFlags, const unsigned char* pointFlags,
                                  int numEdgeFlags, const unsigned char* edgeFlags, int numFaceFlags,
                                  const unsigned char* faceFlags)
{
    return rec(Line("selection")
                   .ints(numPath, path)
                   .bytes(numPointFlags, pointFlags)
                   .bytes(numEdgeFlags, edgeFlags)
                   .bytes(numFaceFlags, faceFlags));
}
void RecordingExporter::setCurrentTranslatedObject(void* o)
{
    // The base class tracks the current object and needs the call whatever is recorded, so it
    // comes first and also runs for null.
    NoxToGenericTranslator::setCurrentTranslatedObject(o);
    Line l("setCurrentTranslatedObject");
    // The cast from void is unchecked: a pointer that is not null must have been converted from a
    // NoxNode pointer, or reading the name is undefined. Null is a valid argument and is written
    // as the bare word null.
    if (o)
        l.w(static_cast<const NoxNode*>(o)->getName());
    else
        l.raw("null");
    note(l);
}
void RecordingExporter::setCurrentTranslatedObjectMatrix(const MatAff4f* in)
{
    NoxToGenericTranslator::setCurrentTranslatedObjectMatrix(in);
    // A null matrix is also a recorded event, so its absence is passed on as a null pointer
    // instead of being dereferenced. The base class has already received the same pointer.
    note(Line("setCurrentTranslatedObjectMatrix").mat(in ? in->data() : nullptr));
}
// Holds three path groups, each written as its list of integers followed by its point index, with
// depth1, depth2 and depth3 giving the lengths. A depth of zero leaves that path empty, while its
// index is still written. The six measured values and the two free points come after the groups.
bool RecordingExporter::measure(int type, int mode, const float* axisX, const float* axisY, int depth1,
                                const int* path1, int pointIndex1, int depth2, const int* path2, int pointIndex2,
                                int depth3, const int* path3, int pointIndex3, float angle, float distance,
                                float perimeter, float area, float volume, float size, const float* freePoint,
                                const float* freePoint2)
{
    return rec(Line("measure")
                   .i(type)
                   .i(mode)
                   .vec(axisX)
                   .vec(axisY)
                   .ints(depth1, path1)
                   .i(pointIndex1)
                   .ints(depth2, path2)
                   .i(pointIndex2)
                   .ints(depth3, path3)
                   .i(pointIndex3)
                   .f(angle)
                   .f(distance)
                   .f(perimeter)
                   .f(area)
                   .f(volume)
                   .f(size)
                   .vec(freePoint)
                   .vec(freePoint2));
}
// Writes one switch, three flags and three names. The loops run whether or not the arrays are
// given, so the line has the same seven fields in each case and stays comparable.
bool RecordingExporter::gridTextures(bool on, const bool* visible3, const std::string* names3)
{
    Line l("gridTextures");
    l.b(on);
    // The pointer is tested before it is indexed, so a null visible3 records three times false.
    for (int k = 0; k < 3; ++k)
        l.b(visible3 && visible3[k]);
    // All flags come before all names, not flag and name in pairs. A null names3 passes a null
    // string three times, which keeps the number of fields fixed.
    for (int k = 0; k < 3; ++k)
        l.s(names3 ? names3[k].c_str() : nullptr);
    return rec(l);
}
// Unlike faceSet it has no normals, and the UVs have an index list of their own. numUVIndices is
// separate from numIndices, and numUVs counts pairs, so 4 UVs read 8 floats.
bool RecordingExporter::faceSetIndexedUVs(int n, const float* xyz, int numFaceLoops, const int* faceLoops,
                                          int numLoops, const int* loops, int numIndices, const int* indices,
                                          int numUVIndices, const int* uvIndices, int numUVs, const float* uvs,
                                          int numFloats, const float* floats)
{
    return rec(Line("faceSetIndexedUVs")
                   .tuples(n, 3, xyz)
                   .ints(numFaceLoops, faceLoops)
                   .ints(numLoops, loops)
                   .ints(numIndices, indices)
                   .ints(numUVIndices, uvIndices)
                   .tuples(numUVs, 2, uvs)
                   .floats(numFloats, floats));
}
bool RecordingExporter::materialDomain(int id, int materialId, const char* name)
{
    return rec(Line("materialDomain").i(id).i(materialId).s(name));
}
bool RecordingExporter::materialDomainUnicode(int id, int materialId, const char16_t* name)
{
    return rec(Line("materialDomainUnicode").i(id).i(materialId).w(name));
}
// The faces come first, with their number taken from numFaces, and the domain they belong to
// closes the line.
bool RecordingExporter::faceDomain(int numFaces, const int* faces, int domainId)
{
    return rec(Line("faceDomain").ints(numFaces, faces).i(domainId));
}
bool RecordingExporter::symmetryCacheData(bool enabled, int type, const float* axis, const float* centre,
                                          bool master, float tolerance)
{
    return rec(Line("symmetryCacheData").b(enabled).i(type).vec(axis).vec(centre).b(master).f(tolerance));
}
// Both numbers are plain integers in the same line: level is only recorded, while n sizes the
// points, three floats to each.
bool RecordingExporter::catmullClarkPointsDisp(int level, int n, const float* xyz)
{
    return rec(Line("catmullClarkPointsDisp").i(level).tuples(n, 3, xyz));
}
// Level, kind and value precede the points. The index list has a length of its own, numIndices,
// and is not checked against n.
bool RecordingExporter::catmullClarkPackedPointsDisp(int level, int kind, int value, int n, const float* xyz,
                                                     int numIndices, const int* indices)
{
    return rec(Line("catmullClarkPackedPointsDisp")
                   .i(level)
                   .i(kind)
                   .i(value)
                   .tuples(n, 3, xyz)
                   .ints(numIndices, indices));
}

// NoxToGenericTranslator --------------------------------------------------------

bool RecordingExporter::displacementItem(PyxString& file, bool baked, float value, bool last)
{
    return rec(Line("displacementItem").s(file).b(baked).f(value).b(last));
}

namespace {

// Writes the eleven arrays common to faceSetWithUVs and faceSetWithUVsTriangles, so that both
// lines agree in fields and order. It appends to a Line that the caller has already named, and
// leaves recording to the caller.
void faceSetArrays(Line& l, const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                   const PyxArray<Vector3f>& normals, const PyxArray<int>& materialDomainIds,
                   const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                   const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices, const PyxArray<int>& uvIndices,
                   const PyxArray<int>& normalIndices, const PyxArray<int>& pointWeldMap)
{
    // Points at the first x, from which the writer reads three floats per point. That relies on
    // Vector3f being three floats without padding. An empty array has no element 0 to take the
    // address of, hence the null.
    auto v3 = [](const PyxArray<Vector3f>& a) { return a.empty() ? nullptr : &a[0].x; };
    auto in = [](const PyxArray<int>& a) { return a.empty() ? nullptr : a.data(); };
    // Sizes are element counts, and the stride turns them into floats: 3 points read 9 and 3 UVs
    // read 6. Arrays of any length, empty ones included, keep their place, so a field's position
    // always identifies it.
    l.tuples(points.getSize(), 3, v3(points))
        .tuples(uvs.getSize(), 2, uvs.empty() ? nullptr : &uvs[0].x)
        .tuples(normals.getSize(), 3, v3(normals))
        .ints(materialDomainIds.getSize(), in(materialDomainIds))
        .ints(materialIds.getSize(), in(materialIds))
        .ints(domainByFace.getSize(), in(domainByFace))
        .ints(loopStarts.getSize(), in(loopStarts))
        .ints(pointIndices.getSize(), in(pointIndices))
        .ints(uvIndices.getSize(), in(uvIndices))
        .ints(normalIndices.getSize(), in(normalIndices))
        .ints(pointWeldMap.getSize(), in(pointWeldMap));
}

} // namespace

bool RecordingExporter::faceSetWithUVs(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                                       const PyxArray<Vector3f>& normals, const PyxArray<int>& materialDomainIds,
                                       const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                                       const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                                       const PyxArray<int>& uvIndices, const PyxArray<int>& normalIndices,
                                       const PyxArray<int>& pointWeldMap)
{
    // A named Line is needed because the helper takes a reference that is not const, to which a
    // temporary would not bind.
    Line l("faceSetWithUVs");
    faceSetArrays(l, points, uvs, normals, materialDomainIds, materialIds, domainByFace, loopStarts, pointIndices,
                  uvIndices, normalIndices, pointWeldMap);
    return rec(l);
}

bool RecordingExporter::faceSetWithUVsTriangles(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                                                const PyxArray<Vector3f>& normals,
                                                const PyxArray<int>& materialDomainIds,
                                                const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                                                const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                                                const PyxArray<int>& uvIndices, const PyxArray<int>& normalIndices,
                                                const PyxArray<int>& pointWeldMap, int numTriangles,
                                                const int* triangles)
{
    Line l("faceSetWithUVsTriangles");
    faceSetArrays(l, points, uvs, normals, materialDomainIds, materialIds, domainByFace, loopStarts, pointIndices,
                  uvIndices, normalIndices, pointWeldMap);
    // The triangles are added after the eleven shared arrays, three integers each, so 2 triangles
    // read 6. With this list last, the rest of the line can be compared directly with a
    // faceSetWithUVs line.
    l.ints(numTriangles * 3, triangles);
    return rec(l);
}
