/*
 * Writes a scene as an ASCII Open Inventor 2.1 file, turning each traversal callback into the text
 * of a node. openFile starts an outer Separator that closeFile ends, and shapes between them push
 * a level that endShape pops. Geometry callbacks test m_visible and their input before the first
 * write, so a refused call returns false and leaves the file as it was. B-rep faces build up over
 * several calls: beginBrepTrimLoops clears the face's state, brepTrimCurve writes profile points
 * and records each curve, and brepNurbsSurface turns those records into NurbsProfile nodes ahead
 * of the surface itself.
 */
#include "NoxToOivTranslator.h"

#include "NoxFaceSetCheck.h"
#include "NoxServices.h"

#include <algorithm>
#include <cmath>

namespace {

// Each distinct knot repeated by its multiplicity; false when the vector
// does not have the length degree and control points ask for.
template <class Knot, class Mult>
bool expandKnots(int numKnots, const Knot* knots, int numMults, const Mult* mults, long long expected,
                 std::vector<double>& out)
{
    out.clear();
    if (numKnots < 1 || numMults != numKnots || !knots || !mults)
        return false;
    // The sum is 64-bit and the loop stops once it passes expected, so a huge or negative
    // multiplicity is refused before the reserve below. For 4 control points of degree 3, expected
    // is 8: knots {0, 1} with multiplicities {4, 4} pass and become 0 0 0 0 1 1 1 1.
    long long total = 0;
    for (int i = 0; i < numKnots; ++i)
        if ((total += (long long)mults[i]) > expected || (long long)mults[i] < 0)
            return false;
    if (total != expected)
        return false;
    out.reserve(std::size_t(total));
    // The trip through float gives double knots the same precision as those that arrive as float.
    for (int i = 0; i < numKnots; ++i)
        out.insert(out.end(), std::size_t(mults[i]), double(float(knots[i])));
    return true;
}

// No weights at all means a non-rational shape and is fine; otherwise there must be exactly one
// per control point. The parameter is void so that float and double arrays share the check.
bool weightsFit(int numWeights, const void* weights, long long count)
{
    return numWeights == 0 || (numWeights == count && weights);
}

} // namespace

NoxToOivTranslator::NoxToOivTranslator()
{
    setClassName("NoxToOivTranslator");
}
NoxToOivTranslator::~NoxToOivTranslator() = default;

std::FILE* NoxToOivTranslator::openFile(const char* name, const char* ext, char* dirOut, const char* mode,
                                        bool)
{
    // Text formats: numbers in binary would be no file any reader takes.
    std::FILE* f = NoxToGenericTranslator::openFile(name, ext, dirOut, mode, true);
    // The Separator opened here stays open for the whole file; its brace comes from closeFile.
    if (f)
        text("#Inventor V2.1 ascii\n\tSeparator {\n");
    return f;
}

void NoxToOivTranslator::closeFile()
{
    if (isOpen()) {
        // Levels still open must end before the outer Separator's brace, or the braces would not
        // nest.
        closeOpenLevels();
        text("}");
    }
    NoxToGenericTranslator::closeFile();
}

// Maps a subdivision count to a factor: a table up to 5, a power curve beyond it. The curve takes
// over almost without a step, 6 giving about 0.557 after the table's 0.55; it reaches 1 at 30 and
// keeps growing, so the caller has to clamp. Counts below 1 count as 1.
float NoxToOivTranslator::getRange(int n)
{
    static const float table[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.55f};
    if (n < 1)
        return table[0];
    if (n <= 5)
        return table[n - 1];
    return std::pow(float(n - 2) / 28.0f, 0.3012048304080963f);
}

void NoxToOivTranslator::writeKnots(const char* field, const std::vector<double>& knots)
{
    text(field);
    text(" [\n\t");
    for (double k : knots) {
        // A comma follows the last knot too, which the Inventor syntax allows in a multiple-value
        // field.
        number(k);
        text(", ");
    }
    text("]\n\t");
}

// Fills only the vertex field. The caller has opened the VertexProperty node and must still add
// the normal and texCoord fields and close it.
void NoxToOivTranslator::writeVertexBlock(int numPoints, const float* xyz)
{
    text("vertex\t[");
    writePoints(numPoints, xyz);
    text("]\n\t");
}

bool NoxToOivTranslator::beginGroup(int, const char* name)
{
    separatorBeginGroup(name);
    return true;
}

bool NoxToOivTranslator::endGroup()
{
    separatorEndGroup();
    return true;
}

bool NoxToOivTranslator::beginShape(bool visible, const char* name)
{
    flushGroup();
    m_currentName = name ? name : "";
    m_visible = visible;
    m_pendingIndex = -1;
    // Pushed for hidden shapes as well, so endShape must follow even when this returns false. The
    // hidden flag on the level later tells endShape that no Separator was opened.
    pushLevel(LevelKind::Shape, nullptr, !visible);
    if (!visible)
        return false;
    text("\tSeparator {\n\t");
    text("\tShapeHints {faceType UNKNOWN_FACE_TYPE}\n\t");
    return true;
}

bool NoxToOivTranslator::endShape()
{
    // The level is popped before the hidden test to keep the stack balanced; only a visible shape
    // has a brace to close.
    const Level l = popLevel();
    if (l.hidden)
        return false;
    text("}\n\t");
    return true;
}

bool NoxToOivTranslator::beginInstance(const char* name)
{
    return separatorBeginInstance(name);
}

bool NoxToOivTranslator::endInstance()
{
    separatorEndInstance();
    return true;
}

bool NoxToOivTranslator::setTransform(const float* m)
{
    if (!m)
        return false;
    // A hidden shape writes nothing, its transform neither.
    if (const Level* l = top(); l && l->hidden)
        return true;
    writeMatrixTransform(m);
    return true;
}

bool NoxToOivTranslator::plSet(int numPoints, const float* xyz, int numStarts, const int* starts, int numClosures,
                               const int* closures)
{
    // Checked before writeDef, since text already in the file cannot be taken back.
    if (!m_visible || !polylinesValid(numPoints, xyz, numStarts, starts, numClosures, closures))
        return false;
    writeDef();
    text(" IndexedLineSet {\n\tvertexProperty VertexProperty {\n\t");
    writeVertexBlock(numPoints, xyz);
    text("normal [ ]\n\t");
    text("texCoord [ ]\n\t");
    text("}\n\t");
    text("coordIndex [");
    writePolylineIndices(numPoints, numStarts, starts, numClosures, closures);
    text("]\n\t");
    text("}\n\t");
    return true;
}

bool NoxToOivTranslator::triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint,
                                   int numTriangles, const int* triangleVertices)
{
    if (!m_visible ||
        !noxgeom::validTriangles(numPoints, xyz, numVertices, vertexToPoint, numTriangles, triangleVertices))
        return false;
    writeDef();
    text(" IndexedFaceSet {\n\tvertexProperty VertexProperty {\n\t");
    writeVertexBlock(numPoints, xyz);
    text("normal [ ]\n\t");
    text("texCoord [ ]\n\t");
    text("}\n\t");
    // Triangles name vertices, and vertexToPoint leads from those to the points written above, so
    // coordIndex refers to points.
    text("coordIndex [");
    writeTriangleIndices(vertexToPoint, numTriangles, triangleVertices);
    text("]\n\t");
    text("}\n\t");
    return true;
}

bool NoxToOivTranslator::faceSet(int numPoints, const float* xyz, int numLoopsByFace, const int* loopsByFace,
                                 int numLoopStarts, const int* loopStarts, int numCorners, const int* pointIndices,
                                 int numNormals, const float* normals, int numUVs, const float* uvs, int, const float*)
{
    if (!m_visible || !faceSetValid(numPoints, xyz, numLoopsByFace, loopsByFace, numLoopStarts, loopStarts,
                                    numCorners, pointIndices))
        return false;
    // Normals follow the points' indices, texture coordinates the corners:
    // either holds for every entry or is left out.
    const bool withNormals = numNormals == numPoints && normals;
    // A cube with 8 points and 24 corners thus takes 8 normals and 24 UVs; with 8 UVs the texCoord
    // field stays empty and no textureCoordIndex is written.
    const bool withUVs = numUVs > 0 && numUVs == numCorners && uvs;
    writeDef();
    text(" IndexedFaceSet {\n\tvertexProperty VertexProperty {\n\t");
    writeVertexBlock(numPoints, xyz);
    text("normal [ \n\t");
    if (withNormals)
        writePoints(numNormals, normals);
    text(" ]\n\t");
    text("texCoord [\n\t");
    for (int i = 0; withUVs && i < numUVs; ++i) {
        if (i > 0)
            text(",\n\t");
        number(uvs[2 * i]);
        number(uvs[2 * i + 1]);
    }
    text(" ]\n\t}\n\t");
    text("coordIndex [");
    // Point indices here; the call for textureCoordIndex walks the same loops with the last flag
    // set, so that both lists have the same face structure.
    writeFaceIndices(numLoopsByFace, loopsByFace, numLoopStarts, loopStarts, pointIndices, false);
    text("]\n\t");
    if (withUVs) {
        text("textureCoordIndex [");
        writeFaceIndices(numLoopsByFace, loopsByFace, numLoopStarts, loopStarts, pointIndices, true);
        text("]\n\t");
    }
    text("}\n");
    return true;
}

bool NoxToOivTranslator::quadMesh(int numPoints, const float* xyz, int sizeU, int sizeV, int closure, int,
                                  const float*, int, const float*)
{
    // The product is taken in 64 bits because 65536 x 65536 would overflow an int. Points beyond
    // the grid are accepted and written along with the rest; a closed mesh is refused.
    if (!m_visible || closure != 0 || sizeU < 1 || sizeV < 1 || (long long)sizeU * sizeV > numPoints || !xyz)
        return false;
    writeDef();
    text(" QuadMesh {\n\tvertexProperty VertexProperty {\n\t");
    writeVertexBlock(numPoints, xyz);
    text("normal [ ]\n\t");
    text("texCoord [ ]\n\t");
    text("}\n\t");
    text("verticesPerColumn ");
    integer(sizeU);
    text("\n\tverticesPerRow ");
    integer(sizeV);
    text("\n\t}\n");
    return true;
}

bool NoxToOivTranslator::nurbsCurve(int, int degree, int, const float*, int numKnots, const float* knots,
                                    int numMults, const int* mults, float, float, int numPoints, const float* xyz,
                                    int numWeights, const float* weights, bool)
{
    std::vector<double> expanded;
    // A knot vector must hold points + degree + 1 values. The degree itself is not written: it
    // follows from the two counts, 8 knots and 4 points meaning order 4, degree 3.
    if (!m_visible || numPoints < 1 || !xyz || degree < 1 || !weightsFit(numWeights, weights, numPoints) ||
        !expandKnots(numKnots, knots, numMults, mults, (long long)numPoints + degree + 1, expanded))
        return false;
    writeDef();
    // The Separator keeps the coordinate node from replacing the coordinates of whatever follows.
    text(" Separator {\n\t");
    text(numWeights ? " Coordinate4{\n\t" : " Coordinate3{\n\t");
    text("point\t[");
    for (int i = 0; i < numPoints; ++i) {
        if (i > 0)
            text(",\n\t");
        const float w = numWeights ? weights[i] : 1.0f;
        // Coordinate4 holds homogeneous points, so x, y and z are multiplied by the weight: (2, 4,
        // 0) with weight 0.5 is written as 1 2 0 0.5.
        for (int k = 0; k < 3; ++k)
            number(numWeights ? xyz[3 * i + k] * w : xyz[3 * i + k]);
        if (numWeights)
            number(w);
    }
    text("]\n\t}\n\t");
    text(" NurbsCurve { numControlPoints ");
    integer(numPoints);
    text("\n\t");
    writeKnots("knotVector", expanded);
    text("}\n\t}\n\t");
    return true;
}

bool NoxToOivTranslator::beginBrep(int, const IlvoTessHeader& tess)
{
    if (!m_visible)
        return false;
    // The Separator opened here holds all faces of the B-rep and is closed by endBrep.
    writeDef();
    text(" Separator {\n\t");
    text(" Complexity {\n\tvalue ");
    const long long doubled = 2LL * tess.polyValue1;
    // Clamped before narrowing to int. A polyValue1 of 2 gives n = 4, a range of 0.4 and a
    // Complexity of 0.2; 15 gives 0.5. The outer clamp on the next line keeps large counts within
    // the field's range of 0 to 1.
    const int n = int(std::clamp<long long>(doubled, -1, 1 << 20));
    number(std::clamp(0.5f * getRange(n), 0.0f, 1.0f));
    text("\n\t}\n\t");
    return true;
}

bool NoxToOivTranslator::endBrep()
{
    if (!m_visible)
        return false;
    text("}\n\t");
    return true;
}

bool NoxToOivTranslator::beginBrepTrimLoops(int)
{
    if (!m_visible)
        return false;
    // Point numbers start again at 0 for each face because each face gets its own
    // ProfileCoordinate3 node.
    m_profilePointCount = 0;
    m_trimCurves.clear();
    // Each face in its own node: profiles add up in the state, and a face
    // without trims must not take the previous face's.
    text("Separator {\n\t");
    return true;
}

bool NoxToOivTranslator::endBrepTrimLoops()
{
    if (!m_visible)
        return false;
    text("}\n\t");
    return true;
}

bool NoxToOivTranslator::brepTrimLoop(int)
{
    // A count of zero makes the next accepted curve the one that starts a loop.
    m_loopCurveCount = 0;
    return m_visible;
}

bool NoxToOivTranslator::brepTrimCurve(int orientation, int degree, int numKnots, const double* knots,
                                       int numMults, const std::uint32_t* mults, float, float, int numPoints,
                                       const double* points, int numWeights, const double* weights)
{
    OivTrimCurveRecord r;
    if (!m_visible || numPoints < 1 || !points || degree < 1 || !weightsFit(numWeights, weights, numPoints) ||
        !expandKnots(numKnots, knots, numMults, mults, (long long)numPoints + degree + 1, r.knots))
        return false;
    // All trim curves of a face share one point list. The first curve opens the node, later ones
    // go on after a comma, and brepNurbsSurface closes it.
    if (m_profilePointCount == 0) {
        text("ProfileCoordinate3 {\n\t");
        text("point\t[");
    } else {
        text(",");
    }
    for (int i = 0; i < numPoints; ++i) {
        if (i > 0)
            text(",\n\t");
        const double w = numWeights ? weights[i] : 1.0;
        // Input points are three doubles apart, but only the first two are used. The third number
        // written is the weight, with the others multiplied by it: (0.5, 0.25) with weight 2
        // becomes 1 0.5 2.
        number(w * points[3 * i]);
        number(w * points[3 * i + 1]);
        number(w);
    }
    r.firstPoint = m_profilePointCount;
    r.pointCount = numPoints;
    r.startsLoop = m_loopCurveCount == 0;
    // An orientation other than 1 leaves the points in the file as they are; brepNurbsSurface
    // lists their indices backwards instead.
    r.ascending = orientation == 1;
    m_trimCurves.push_back(std::move(r));
    ++m_loopCurveCount;
    m_profilePointCount += numPoints;
    return true;
}

bool NoxToOivTranslator::brepNurbsSurface(int uDegree, int vDegree, int numUKnots, const double* uKnots,
                                          int numUMults, const std::uint32_t* uMults, int numVKnots,
                                          const double* vKnots, int numVMults, const std::uint32_t* vMults, float,
                                          float, float, float, int numU, int numV, const double* xyz,
                                          int numWeights, const double* weights)
{
    const long long count = (long long)numU * numV;
    std::vector<double> uExpanded, vExpanded;
    if (!m_visible || numU < 1 || numV < 1 || !xyz || uDegree < 1 || vDegree < 1 ||
        !weightsFit(numWeights, weights, count) ||
        !expandKnots(numUKnots, uKnots, numUMults, uMults, (long long)numU + uDegree + 1, uExpanded) ||
        !expandKnots(numVKnots, vKnots, numVMults, vMults, (long long)numV + vDegree + 1, vExpanded))
        return false;
    // Ends the point list left open by brepTrimCurve, so this call must come after the face's trim
    // curves and before endBrepTrimLoops closes the face's Separator. An untrimmed face has no
    // list to end.
    if (m_profilePointCount > 0)
        text("]\n\t}\n\t");
    bool firstLoop = true;
    for (const OivTrimCurveRecord& r : m_trimCurves) {
        text(" NurbsProfile {\n\t ");
        text("index [ ");
        for (int k = 0; k < r.pointCount; ++k) {
            // With firstPoint 4 and pointCount 3 this lists 4, 5, 6 when ascending and 6, 5, 4
            // otherwise.
            integer(r.ascending ? r.firstPoint + k : r.firstPoint + r.pointCount - 1 - k);
            text(",");
        }
        text("]\n\t");
        // Linkage groups the profiles into loops: a loop of two curves followed by a loop of one
        // gives START_FIRST, ADD_TO_CURRENT, START_NEW.
        if (!r.startsLoop)
            text("linkage ADD_TO_CURRENT \n\t");
        else
            text(firstLoop ? "linkage START_FIRST \n\t" : "linkage START_NEW \n\t");
        firstLoop = firstLoop && !r.startsLoop;
        writeKnots("knotVector", r.knots);
        text("}\n\t");
    }
    text(numWeights ? " Coordinate4{\n\t" : " Coordinate3{\n\t");
    text("point\t[");
    bool first = true;
    for (int v = 0; v < numV; ++v) {
        for (int u = 0; u < numU; ++u) {
            // The input runs through v fastest, while the file wants u fastest, so the grid is
            // transposed on the way out. For numU = 3 and numV = 2 the points are written in the
            // order 0, 2, 4, 1, 3, 5. Weights use the same index.
            const std::size_t i = std::size_t(u) * std::size_t(numV) + std::size_t(v);
            if (!first)
                text(",\n\t");
            first = false;
            const double w = numWeights ? weights[i] : 1.0;
            for (int k = 0; k < 3; ++k)
                number(numWeights ? xyz[3 * i + std::size_t(k)] * w : xyz[3 * i + std::size_t(k)]);
            if (numWeights)
                number(w);
        }
    }
    text("]\n\t}\n\t");
    text(" NurbsSurface {");
    text(" numUControlPoints ");
    integer(numU);
    text("\n\t");
    text(" numVControlPoints ");
    integer(numV);
    text("\n\t");
    writeKnots("uKnotVector", uExpanded);
    writeKnots("vKnotVector", vExpanded);
    text("}\n\t");
    return true;
}

bool NoxToOivTranslator::material(const char* name, const float* c1, float, const float* c2, float,
                                  const float* c3, float shininess, float, float, float, int, const float*,
                                  const float*, const float*, int, float, float, float, float, float transparency,
                                  float, int, float, int)
{
    // One missing colour refuses the whole material, so no partial node is written.
    if (!c1 || !c2 || !c3)
        return false;
    writeMaterial(name, c1, c2, c3, shininess, &transparency);
    return true;
}

bool NoxToOivTranslator::materialName(const char* name)
{
    writeMaterialName(name);
    return true;
}

bool NoxToOivTranslator::textureImage(const char*, const char* imageName, const char*)
{
    // Quotes and backslashes get a backslash in front, so that a quote cannot end the string
    // early: a\b"c is written as a\\b\"c. A null name gives an empty filename.
    std::string quoted;
    for (const char* p = imageName ? imageName : ""; *p; ++p) {
        if (*p == '"' || *p == '\\')
            quoted += '\\';
        quoted += *p;
    }
    text("\tTexture2 { filename \"" + quoted + "\" \n\t model MODULATE}\n\t");
    return true;
}
