// Wavefront OBJ writer with its MTL material library. Polygons (with UVs and
// normals), polylines, NURBS curves and trimmed NURBS surfaces go to the OBJ
// file, materials to the MTL file. OBJ indices are 1-based and global to the
// file, so one running base per index kind advances after every block.
//
// Materials, textures and images reach the exporter as item callbacks
// before the scene walk; it keeps what later references need (material
// names, texture images, how each image arrived) and asks nothing of the
// host scene.
#pragma once

#include "NoxExport.h"

#include "native_export/NoxToGenericTranslator.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class NOX_EXPORT NoxToObjTranslator : public NoxToGenericTranslator {
public:
    NoxToObjTranslator();
    ~NoxToObjTranslator() override;

    // Opens the OBJ file (always as text) and its MTL file beside it. When
    // the MTL file cannot be opened the OBJ file is closed again: null.
    std::FILE* openFile(const char* name, const char* ext, char* dirOut, const char* mode, bool clearText) override;
    void closeFile() override;

    // NURBS curves and B-rep faces are written only when on (the default);
    // off, they are refused and the traversal sends their polygons.
    virtual void setExportNURBS(bool on);

    // Names go to the file as UTF-8: the wide forms convert and call the
    // 8-bit ones, which write their bytes as they are.
    bool beginGroupUnicode(int numChildren, const char16_t* name) override;
    bool beginShapeUnicode(bool visible, const char16_t* name) override;
    bool materialItemUnicode(int id, const char16_t* name, const float* diffuse, const float* ambient,
                             const float* specular, float shininess, float transparency, int numTextures,
                             const int* textureIds) override;
    bool imageFileItemUnicode(int id, const char16_t* fileName) override;
    bool beginGroup(int numChildren, const char* name) override;
    bool endGroup() override;
    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;

    bool triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint, int numTriangles,
                   const int* triangleVertices) override;
    bool plSet(int numPoints, const float* xyz, int numOffsets, const int* offsets, int numClosures,
               const int* closures) override;
    // The plain form: the ninth and tenth arguments carry one normal per
    // point (count, then x, y, z floats).
    bool faceSet(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                 const int* loops, int numIndices, const int* indices, int numNormals, const float* normals,
                 int numUVs, const float* uvs, int numFloats, const float* floats) override;
    bool faceSetWithUVs(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                        const PyxArray<Vector3f>& normals, const PyxArray<int>& materialDomainIds,
                        const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                        const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                        const PyxArray<int>& uvIndices, const PyxArray<int>& normalIndices,
                        const PyxArray<int>& pointWeldMap) override;

    bool nurbsCurve(int range, int degree, int numForced, const float* forced, int numKnots, const float* knots,
                    int numMults, const int* mults, float start, float end, int numPoints, const float* xyz,
                    int numWeights, const float* weights, bool closed) override;
    using Ilvo7Format::beginBrep;
    bool beginBrep(int faceCount, const IlvoTessHeader& tess) override;
    bool endBrep() override;
    bool brepNurbsSurface(int uDegree, int vDegree, int numUKnots, const double* uKnots, int numUMults,
                          const std::uint32_t* uMults, int numVKnots, const double* vKnots, int numVMults,
                          const std::uint32_t* vMults, float uMin, float uMax, float vMin, float vMax, int numU,
                          int numV, const double* xyz, int numWeights, const double* weights) override;
    bool beginBrepTrimLoops(int surfaceIndex) override;
    bool endBrepTrimLoops() override;
    bool brepTrimLoop(int count) override;
    bool endBrepTrimLoop() override;
    bool brepTrimCurve(int orientation, int degree, int numKnots, const double* knots, int numMults,
                       const std::uint32_t* mults, float tMin, float tMax, int numPoints, const double* points,
                       int numWeights, const double* weights) override;

    bool materialId(int id) override;
    // A baked displacement map of the material just written: a "disp" line
    // naming the map by its file name (it lies beside the export), with the
    // base and gain that turn its [0, 1] texels back into distances.
    bool displacementItem(PyxString& file, bool baked, float value, bool last) override;
    bool materialItem(int id, const char* name, const float* diffuse, const float* ambient, const float* specular,
                      float shininess, float transparency, int numTextures, const int* textureIds) override;
    bool textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16, const float* border4,
                     int imageId, bool bump, bool tsb, bool visible) override;
    bool imageFileItem(int id, const char* fileName) override;
    bool imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                         const unsigned char* bytes) override;
    bool textureImage(const char* materialName, const char* imageName, const char* imagePath) override;
    bool material(const char* name, const float* c1, float f1, const float* c2, float f2, const float* c3, float f3,
                  float f4, float f5, float f6, int i1, const float* v1, const float* v2, const float* v3, int i2,
                  float g1, float g2, float g3, float g4, float g5, float g6, int i3, float f7, int i4) override;
    bool materialName(const char* name) override;

    // The folder the MTL file will be read from, when it is written
    // elsewhere first (a staging folder); texture names are made relative
    // to it. Empty: the folder it is written in.
    bool setPath(KString path) override;

    // The OBJ path without its extension; bitmaps are saved beside it as
    // <base><id>.png.
    const std::string& getMtlBase() const { return m_mtlBase; }

protected:
    // Where a bitmap image becomes a PNG file: the host's image writer
    // (image type 3, the exporter's flip flag). False when nothing was saved.
    virtual bool saveBitmapImage(const std::string& path, int width, int height, int packing, int numBytes,
                                 const unsigned char* pixels, bool flip);

private:
    // How the MTL file names an image file so that it is found from the
    // MTL's final folder: relative when the file lies below it, else
    // absolute; a name that is no file is kept as it came.
    std::string textureName(const std::string& file) const;
    // A material name as newmtl and usemtl carry it: control characters
    // become '_', the blanks around it go, those inside stay.
    static std::string materialLineName(const std::string& s);
    // The line that switches to material id, empty for an id no
    // materialItem named.
    std::string usemtlLine(int id) const;

    // The file a bitmap image is saved as, beside the MTL file, and named by
    // its map_Kd line: <MTL base without directory><id>.png.
    std::string bitmapName(int imageId) const;
    // Names in "g", "usemtl" and "newmtl" lines: blanks and control
    // characters become '_', so a name cannot split or break its line.
    std::string lineName(const std::string& s) const;

    bool put(const char* s) { return writeWholeString(s); }
    bool put(const std::string& s) { return writeWholeString(s); }
    // A face corner and its blank at p: the point's index, then the UV's and
    // the normal's, each left out when negative; the end of the text.
    static char* putCorner(char* p, long long point, long long uv, long long normal);
    // Every corner's point, UV and normal number inside its list (UVs and
    // normals when given, one per corner), checked on the text threads.
    bool cornersInRange(const PyxArray<int>& pointIndices, std::size_t points, const PyxArray<int>* uvIndices,
                        std::size_t uvs, const PyxArray<int>* normalIndices, std::size_t normals);
    void putMtl(const std::string& s);
    void putMtlColour(const char* key, const float* rgb);

    // n lines of key and dims numbers (and a weight when weights are given),
    // each number followed by a blank.
    template <std::size_t N>
    void writeNumberLines(const char (&key)[N], int n, const float* v, int dims, const float* weights);
    // The line before a list of n: "# n \n"; with a base (the UVs' first
    // number), "# n base \n".
    static std::string countLine(long long n, long long base = -1);
    void writePoints(int n, const float* xyz, const float* weights);
    void writeNorms(int n, const float* xyz);
    void writePoints2D(int n, const double* uvw, const double* weights);
    // Knot values repeated by their multiplicities. perValue: the curve
    // rule, a break after the first knot of the 11th, 21st ... value;
    // otherwise after the 11th, 21st ... knot written.
    void writeKnots(int numKnots, const float* fKnots, const double* dKnots, int numMults, const int* iMults,
                    const std::uint32_t* uMults, bool perValue);
    bool nurbsAllowed() const { return m_exportNurbs && m_visible; }

    std::string m_shapeName;
    bool m_visible = true;
    int m_vertexBase = 1;
    int m_normalBase = 1;
    int m_textureBase = 1;
    int m_parameterBase = 1;
    int m_nextCurve = 1;
    int m_trimLoopCount = 0;
    std::string m_trimText;
    std::vector<std::string> m_groupNames;
    std::FILE* m_mtlFile = nullptr;
    std::string m_mtlBase;
    bool m_exportNurbs = true;

    // From the item callbacks.
    std::map<int, std::string> m_materialNames;  // id -> name as in "newmtl"
    std::map<int, int> m_textureImages;          // texture id -> image id
    std::map<int, std::string> m_imageFiles;     // images sent by file name
    std::set<int> m_bitmapImages;                // images sent as pixels
};
