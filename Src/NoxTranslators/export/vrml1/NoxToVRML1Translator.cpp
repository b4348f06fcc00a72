#include "NoxToVRML1Translator.h"

#include "NoxFaceSetCheck.h"

NoxToVRML1Translator::NoxToVRML1Translator()
{
    setClassName("NoxToVRML1Translator");
    m_visible = true;
}

NoxToVRML1Translator::~NoxToVRML1Translator() = default;

std::FILE* NoxToVRML1Translator::openFile(const char* name, const char* ext, char* dirOut, const char* mode,
                                          bool)
{
    // Text formats: numbers in binary would be no file any reader takes.
    std::FILE* f = NoxToGenericTranslator::openFile(name, ext, dirOut, mode, true);
    if (f) {
        // The root's name is taken: no node gets it as well.
        takeDefName("scene");
        text("#VRML V1.0 ascii\n\tDEF scene Separator {\n");
    }
    return f;
}

void NoxToVRML1Translator::closeFile()
{
    if (isOpen()) {
        closeOpenLevels();
        text("}");
    }
    NoxToGenericTranslator::closeFile();
}

bool NoxToVRML1Translator::beginShape(bool visible, const char* name)
{
    flushGroup();
    m_currentName = name ? name : "";
    m_visible = visible;
    m_pendingIndex = -1;
    pushLevel(LevelKind::Shape);
    text("\tSeparator { Switch { whichChild ");
    integer(visible ? -3 : -1);
    text("\n\t");
    text("\tShapeHints {faceType UNKNOWN_FACE_TYPE}\n\t");
    return true;
}

bool NoxToVRML1Translator::endShape()
{
    popLevel();
    text("}}\n\t");
    return true;
}

bool NoxToVRML1Translator::beginGroup(int, const char* name)
{
    separatorBeginGroup(name);
    return true;
}

bool NoxToVRML1Translator::endGroup()
{
    separatorEndGroup();
    return true;
}

bool NoxToVRML1Translator::beginInstance(const char* name)
{
    return separatorBeginInstance(name);
}

bool NoxToVRML1Translator::endInstance()
{
    separatorEndInstance();
    return true;
}

bool NoxToVRML1Translator::setTransform(const float* m)
{
    if (!m)
        return false;
    writeMatrixTransform(m);
    return true;
}

bool NoxToVRML1Translator::writeCoords(int n, const float* points)
{
    text("Coordinate3\t{\n\tpoint [");
    writePoints(n, points);
    text("]\n\t}\n\t");
    return true;
}

bool NoxToVRML1Translator::plSet(int numPoints, const float* xyz, int numStarts, const int* starts,
                                 int numClosures, const int* closures)
{
    if (!polylinesValid(numPoints, xyz, numStarts, starts, numClosures, closures))
        return false;
    writeDef();
    text("\tSeparator {\n\t");
    writeCoords(numPoints, xyz);
    text("IndexedLineSet {\n\tcoordIndex [\n\t");
    writePolylineIndices(numPoints, numStarts, starts, numClosures, closures);
    text("]\n\t}\n\t}\n\t");
    return true;
}

bool NoxToVRML1Translator::triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint,
                                     int numTriangles, const int* triangleVertices)
{
    if (!noxgeom::validTriangles(numPoints, xyz, numVertices, vertexToPoint, numTriangles, triangleVertices))
        return false;
    writeDef();
    text("\tSeparator {\n\t");
    writeCoords(numPoints, xyz);
    text("IndexedFaceSet {\n\tcoordIndex [\n\t");
    writeTriangleIndices(vertexToPoint, numTriangles, triangleVertices);
    text("]\n\t}\n\t}\n\t");
    return true;
}

bool NoxToVRML1Translator::faceSet(int numPoints, const float* xyz, int numLoopsByFace, const int* loopsByFace,
                                   int numLoopStarts, const int* loopStarts, int numCorners,
                                   const int* pointIndices, int, const float*, int, const float*, int, const float*)
{
    if (!faceSetValid(numPoints, xyz, numLoopsByFace, loopsByFace, numLoopStarts, loopStarts, numCorners,
                      pointIndices))
        return false;
    writeDef();
    text("\tSeparator {\n\t");
    writeCoords(numPoints, xyz);
    text("IndexedFaceSet {\n\tcoordIndex [\n\t");
    writeFaceIndices(numLoopsByFace, loopsByFace, numLoopStarts, loopStarts, pointIndices, false);
    text("]\n\t}\n}\n\t");
    return true;
}

bool NoxToVRML1Translator::material(const char* name, const float* c1, float, const float* c2, float,
                                    const float* c3, float shininess, float, float, float, int, const float*,
                                    const float*, const float*, int, float, float, float, float, float, float, int,
                                    float, int)
{
    if (!c1 || !c2 || !c3)
        return false;
    writeMaterial(name, c1, c2, c3, shininess, nullptr);
    return true;
}

bool NoxToVRML1Translator::materialName(const char* name)
{
    writeMaterialName(name);
    return true;
}
