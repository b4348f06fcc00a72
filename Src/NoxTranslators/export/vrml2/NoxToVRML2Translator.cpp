/*
 * Writes a scene as VRML 2.0 text while the caller walks it through paired begin and end calls.
 * Each begin call pushes a level and the matching end call pops it; the level remembers which
 * brackets are still open, so that the end call, or closeFile for levels left over, can write the
 * closing ones. A group's own Group node is held back until its first child or its end, which
 * leaves room for setTransform to put a Transform around it. Shapes are written whole by the
 * geometry calls, and refer to the last material by name.
 */
#include "NoxToVRML2Translator.h"

#include "Matrix4f.h"
#include "NoxFaceSetCheck.h"
#include "NoxServices.h"

NoxToVRML2Translator::NoxToVRML2Translator()
{
    setClassName("NoxToVRML2Translator");
    m_visible = true;
}

NoxToVRML2Translator::~NoxToVRML2Translator() = default;

std::FILE* NoxToVRML2Translator::openFile(const char* name, const char* ext, char* dirOut, const char* mode,
                                          bool)
{
    // Text formats: numbers in binary would be no file any reader takes.
    std::FILE* f = NoxToGenericTranslator::openFile(name, ext, dirOut, mode, true);
    if (f)
        text("#VRML V2.0 utf8\n\tGroup { children [\n\t");
    return f;
}

// Levels the caller never ended are closed here, innermost first, before the root Group's own
// "]}". This must come before the base class closes the file, because the brackets still go into
// it.
void NoxToVRML2Translator::closeFile()
{
    if (isOpen()) {
        while (!m_levels.empty()) {
            const Level l = popLevel();
            // A group that never got a child or an end has no inner Group open, so only its
            // Transform, if there is one, needs closing.
            if (l.innerOpen)
                text("]}\n\t");
            closeTransforms(l);
        }
        text("]}");
    }
    NoxToGenericTranslator::closeFile();
}

void NoxToVRML2Translator::closeTransforms(const Level& l)
{
    if (l.transformOpen)
        text("]}\n\t");
}

// Acts on the top level only, and once per group; with no level, or inside a shape or instance, it
// does nothing. Callers run it before they push a child, since after the push the top would be the
// child and the parent's Group would stay unwritten.
void NoxToVRML2Translator::flushVrmlGroup()
{
    Level* l = top();
    if (!l || l->kind != LevelKind::Group || l->flushed)
        return;
    l->flushed = true;
    // The DEF names the Group inside the group's Transform, so that a USE
    // elsewhere does not repeat that transform.
    const std::string d = takeDefName(l->name.c_str());
    if (!d.empty())
        text("DEF " + d);
    text("\tGroup { children [\n\t");
    l->innerOpen = true;
}

bool NoxToVRML2Translator::beginGroup(int, const char* name)
{
    flushVrmlGroup();
    pushLevel(LevelKind::Group, name);
    m_pendingIndex = -1;
    return true;
}

bool NoxToVRML2Translator::endGroup()
{
    // An empty group has not been flushed by a child. Opening its Group now gives the "]}" below
    // something to close.
    flushVrmlGroup();
    const Level l = popLevel();
    text("]}\n\t");
    closeTransforms(l);
    return true;
}

bool NoxToVRML2Translator::beginShape(bool visible, const char* name)
{
    flushVrmlGroup();
    m_currentName = name ? name : "";
    m_visible = visible;
    m_pendingIndex = -1;
    pushLevel(LevelKind::Shape);
    return true;
}

bool NoxToVRML2Translator::endShape()
{
    closeTransforms(popLevel());
    return true;
}

bool NoxToVRML2Translator::beginInstance(const char* name)
{
    // The parent's Group is opened even if the instance is then refused; its later children find
    // it already flushed.
    flushVrmlGroup();
    if (!hasDefinition(name))
        return false;
    m_currentName = name ? name : "";
    m_pendingIndex = -1;
    pushLevel(LevelKind::Instance);
    return true;
}

bool NoxToVRML2Translator::endInstance()
{
    // The definition may still be lacking although beginInstance found the name. Then only a log
    // line is written, and a Transform opened for the instance is closed without a child.
    const std::string d = definitionOfPending();
    const Level l = popLevel();
    if (d.empty())
        NoxSdkLog::out("NoxToVRML2Translator: instance of %s refers to no written node\n", m_currentName.c_str());
    else
        text("\tUSE " + d + "\n\t");
    closeTransforms(l);
    return true;
}

// Splits the matrix into translation, rotation, scale and scale orientation, the fields of a VRML
// Transform, and writes rotations as axis and angle. The node's children list is left open:
// whatever is written next for this level lands inside it, and closeTransforms ends it when the
// level is popped. So the call belongs after the begin call and before the node's content.
bool NoxToVRML2Translator::setTransform(const float* m16)
{
    if (!m16)
        return false;
    // A transform belongs to the node being written; outside one it is
    // refused, and points arrive baked.
    Level* l = top();
    if (!l)
        return false;
    // One Transform per node: a second matrix for the same node would nest.
    if (l->transformOpen)
        return true;
    Vector3f t, s;
    MatRot4f r, so;
    Matrix4f(m16).getTransform(t, r, s, so, nullptr);
    Vector3f axis, soAxis;
    float angle = 0.0f, soAngle = 0.0f;
    const EnhancedMathFunctions* math = EnhancedMathFunctions::getCurrent();
    math->rotationToAxisAngle(r, axis, angle);
    math->rotationToAxisAngle(so, soAxis, soAngle);
    auto three = [&](const Vector3f& v) {
        number(v.x);
        number(v.y);
        number(v.z);
    };
    text(" Transform {");
    text("\n\t translation ");
    three(t);
    text("\n\t rotation ");
    three(axis);
    number(angle);
    text("\n\t scale ");
    three(s);
    text("\n\t scaleOrientation ");
    three(soAxis);
    number(soAngle);
    text("\n\t center ");
    // The decomposition leaves no separate pivot, so the centre is the origin.
    three(Vector3f());
    text("\n\tchildren [\n\t");
    l->transformOpen = true;
    return true;
}

// Leaves the Shape's brace open. The geometry methods append their node and end with "]", "}" and
// "}", which close the index list, the geometry node and this Shape, in that order.
bool NoxToVRML2Translator::writeShapeHeader()
{
    writeDef();
    text(" Shape {\n\tappearance Appearance { material ");
    // A material defined in this file, else a default one: "USE" with no
    // name is no VRML.
    if (!m_lastMaterialName.empty() && hasDefinition(m_lastMaterialName.c_str()))
        text("USE " + identifier(m_lastMaterialName.c_str()));
    else
        text("Material { }");
    text("\n\t}\n\t");
    return true;
}

bool NoxToVRML2Translator::writeCoords(int n, const float* points)
{
    text("Coordinate\t{\n\tpoint [");
    writePoints(n, points);
    text("]\n\t}\n\t");
    return true;
}

bool NoxToVRML2Translator::plSet(int numPoints, const float* xyz, int numStarts, const int* starts,
                                 int numClosures, const int* closures)
{
    // The arrays are checked before the first byte is written, so a refused call leaves no
    // half-written Shape behind. triangles and faceSet keep the same order.
    if (!polylinesValid(numPoints, xyz, numStarts, starts, numClosures, closures))
        return false;
    writeShapeHeader();
    text("geometry IndexedLineSet {\n\tcoord ");
    writeCoords(numPoints, xyz);
    text("\n\tcoordIndex [\n\t");
    writePolylineIndices(numPoints, numStarts, starts, numClosures, closures);
    text("]\n\t}\n\t}\n\t");
    return true;
}

bool NoxToVRML2Translator::triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint,
                                     int numTriangles, const int* triangleVertices)
{
    if (!noxgeom::validTriangles(numPoints, xyz, numVertices, vertexToPoint, numTriangles, triangleVertices))
        return false;
    writeShapeHeader();
    text("geometry IndexedFaceSet {\n\tcoord ");
    writeCoords(numPoints, xyz);
    text("\n\tcoordIndex [\n\t");
    writeTriangleIndices(vertexToPoint, numTriangles, triangleVertices);
    text("]\n\t}\n\t}\n\t");
    return true;
}

// Only points and face loops are written; the normals, texture coordinates and floats passed in
// are ignored.
bool NoxToVRML2Translator::faceSet(int numPoints, const float* xyz, int numLoopsByFace, const int* loopsByFace,
                                   int numLoopStarts, const int* loopStarts, int numCorners,
                                   const int* pointIndices, int, const float*, int, const float*, int, const float*)
{
    if (!faceSetValid(numPoints, xyz, numLoopsByFace, loopsByFace, numLoopStarts, loopStarts, numCorners,
                      pointIndices))
        return false;
    writeShapeHeader();
    text("geometry IndexedFaceSet {\n\tcoord ");
    writeCoords(numPoints, xyz);
    text("\n\tcoordIndex [\n\t");
    writeFaceIndices(numLoopsByFace, loopsByFace, numLoopStarts, loopStarts, pointIndices, false);
    text("]\n\t}\n\t}\n\t");
    return true;
}

bool NoxToVRML2Translator::material(const char* name, const float* c1, float, const float* c2, float ambient,
                                    const float* c3, float shininess, float, float, float, int, const float*,
                                    const float*, const float*, int, float, float, float, float, float, float, int,
                                    float, int)
{
    if (!c1 || !c2 || !c3)
        return false;
    // Remembered for the shapes that follow. A material without a name clears it, so those shapes
    // get the default Material instead of an earlier one.
    m_lastMaterialName = name ? name : "";
    if (name) {
        const std::string d = takeDefName(name);
        if (!d.empty())
            text("DEF " + d);
    }
    text(" Material {\n\t");
    text("diffuseColor ");
    for (int k = 0; k < 3; ++k)
        number(c1[k]);
    text("\n\tambientIntensity ");
    number(ambient);
    text("\n\tspecularColor ");
    for (int k = 0; k < 3; ++k)
        number(c3[k]);
    text("\n\tshininess ");
    number(shininess);
    text("\n\t}\n\t");
    return true;
}

bool NoxToVRML2Translator::materialName(const char* name)
{
    writeMaterialName(name);
    return true;
}
