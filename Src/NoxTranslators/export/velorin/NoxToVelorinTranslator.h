// Writer of the Velorin renderer's text scene: a tree of blocks, each line a
// key with one blank and a value, a key opening a block with " {", or the
// "}" that closes one.
//
// The objects (one block per shape, with its geometry) go to the file while
// the traversal walks the scene. The shaders and the scene tree come in an
// order the file cannot take, so they are kept as finished lines and written
// by closeFile: "QVL" header, "sc" with "ob" (objects), "shdr" (material
// shaders, then the layered shaders of shapes with several domains) and "tr"
// (the "Universe" group holding the tree).
//
// Points arrive in world space (setTransform is refused), a node linked
// twice is written twice (instances are refused), and hidden groups arrive
// without children. Every state of an export (object numbering included)
// belongs to the writer, so one writer writes one file, and two writers in
// one process write what two processes would.
#pragma once

#include "NoxExport.h"
#include "NoxNumberText.h"
#include "native_export/NoxToGenericTranslator.h"

#include "NoxFaceSetTopology.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

class NOX_EXPORT NoxToVelorinTranslator : public NoxToGenericTranslator {
public:
    // Finished lines, each ended by its own "\n", written in order.
    using LineList = std::vector<std::string>;

    // cos 50.5°, in single precision: two faces meeting at more than that
    // angle have a sharp edge.
    static constexpr float kCreaseCosine = 0.63607824f;
    // The subdivision type of Catmull-Clark: "catm" read as a big-endian int.
    static constexpr int kCatmullClark = 1667331181;

    NoxToVelorinTranslator();
    ~NoxToVelorinTranslator() override;

    // Opens the file (always text) and writes the header; null, and nothing
    // written, when it does not open. The output directory, with its
    // separator, is where bitmaps without a file are saved.
    std::FILE* openFile(const char* name, const char* ext, char* dirOut, const char* mode, bool clearText) override;
    // Writes the shader and tree sections, then closes the file.
    void closeFile() override;

    // The folder the file will be read from when it is written somewhere
    // else first and moved (the host tool writes into a private folder):
    // saved bitmaps are named under it. Without one, under the output
    // directory. True.
    bool setPath(KString path) override;
    const std::string& getOutputDirectory() const { return m_outputDir; }

    // Numbers of the format: "%g"-style floats (the shortest text that reads
    // back the same, IlvoFile::formatFloat) and "%d" integers, with no
    // separator. The writer's position, edge and corner lines lay out the
    // same texts in place, one room check a line.
    virtual bool writeFloat(float v) final
    {
        if (!isOpen())
            return false;
        putFloatNumber(v);
        return true;
    }
    virtual bool writeInt(int v) final
    {
        if (!isOpen())
            return false;
        putNumber(v);
        return true;
    }

    // Scene tree and objects.
    bool beginGroup(int numChildren, const char* name) override;
    bool endGroup() override;
    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool materialId(int id) override;

    // Geometry (NoxToVelorinGeometry.cpp). Each refuses, writing nothing,
    // arrays whose indices or offsets point outside what they index.
    bool plSet(int numPoints, const float* xyz, int numOffsets, const int* offsets, int numClosures,
               const int* closures) override;
    bool triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint, int numTriangles,
                   const int* triangleVertices) override;
    bool faceSet(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                 const int* loops, int numIndices, const int* indices, int numNormals, const float* normals,
                 int numUVs, const float* uvs, int numFloats, const float* floats) override;
    bool quadMesh(int numPoints, const float* xyz, int sizeU, int sizeV, int closure, int numUVs, const float* uvs,
                  int numFloats, const float* floats) override;
    bool faceSetWithUVs(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                        const PyxArray<Vector3f>& normals, const PyxArray<int>& materialDomainIds,
                        const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                        const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                        const PyxArray<int>& uvIndices, const PyxArray<int>& normalIndices,
                        const PyxArray<int>& pointWeldMap) override;
    // Catmull-Clark smoothing (kind 1) only, and not while one is open: the
    // face sets of its control primitives are written into its object with
    // the subdivision keys and the crease flags.
    bool smoothSurface(int kind, int range, int numAlphas, const float* alphas, int numPointFlags,
                       const unsigned char* pointFlags, int numBetas, const float* betas, int numEdgeFlags,
                       const unsigned char* edgeFlags, int numGammas, const float* gammas, int numFaceFlags,
                       const unsigned char* faceFlags) override;
    // Keeps the creased edges of the open smoothing shape; answers false.
    bool setSmoothCreasedEdges(int numEdges, const int* edges) override;

    // Shaders (NoxToVelorinShaders.cpp).
    bool materialItem(int id, const char* name, const float* diffuse, const float* ambient, const float* specular,
                      float shininess, float transparency, int numTextures, const int* textureIds) override;
    // A baked map (baked true) becomes the displacement shader of the
    // material whose item came last; the closing call (last true) ends it.
    bool displacementItem(PyxString& file, bool baked, float amplitude, bool last) override;
    bool materialDomain(int id, int materialId, const char* name) override;
    bool textureItem(int id, int envMode, int wrapU, int wrapV, const float* transform16, const float* border4,
                     int imageId, bool bump, bool tsb, bool visible) override;
    bool imageFileItem(int id, const char* fileName) override;
    bool imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                         const unsigned char* bytes) override;
    bool faceDomain(int numFaces, const int* faces, int domainId) override;

    // For tests: the collected sections.
    const LineList& getTreeLines() const { return m_treeLines; }
    const LineList& getShaderLines() const { return m_shaderLines; }
    const LineList& getLayeredShaderLines() const { return m_layeredShaderLines; }

private:
    // Shader parts (NoxToVelorinShaders.cpp).
    virtual bool materialShader(LineList& lines, const float* diffuse, const float* ambient, const float* specular,
                                float shininess, float transparency, bool hasTexture,
                                const std::string& textureAbsolute, const std::string& textureRelative,
                                bool hasBump, const std::string& bumpAbsolute, const std::string& bumpRelative);
    virtual bool getTextureInfo(int numTextures, const int* textureIds, std::string& absolutePath,
                                std::string& relativePath);
    virtual bool getBumpInfo(int numTextures, const int* textureIds, std::string& absolutePath,
                             std::string& relativePath);
    bool findImage(int numTextures, const int* textureIds, bool bump, std::string& absolutePath,
                   std::string& relativePath);
    // The layered shader of the current shape when its face set has two or
    // more face domains; the shape's shader becomes it.
    virtual bool shaderDomainList(const PyxArray<int>& materialIds);
    void cleanStringList(LineList& lines);
    void writeStringList(const LineList& lines);

    // Geometry parts (NoxToVelorinGeometry.cpp).
    void writePosition(const float* xyz);
    // The points of a polyline or bare polygon set, each a block opened by
    // open ("VerS {\n" or "VerD {\n") with its position and flag, then the
    // end of the enclosing "Vrts" block.
    void writePlainVertices(const char (&open)[8], int numPoints, const float* xyz);
    // key (a literal of five characters with its blank), "a,b", "\n".
    void writeEdge(const char (&key)[6], int a, int b);
    void writeCornerList(const char (&key)[6], const int* values, std::size_t n);
    void writeDomainEntries(const PyxArray<int>& materialDomainIds);
    // Flags 4 (sharp or open) and 0 of every edge of the face set, by the
    // angle of its two faces, or by the creases of the open smoothing shape.
    void edgeFlags(const NoxFaceSetTopologyCacheData& topology, const NoxFaceNormalsCacheData& normals,
                   const PyxArray<int>& pointWeldMap, std::vector<int>& flags) const;
    void closeObject();
    void endSubdivision();

    // Output: text gathers in a block of kTextBlock bytes and goes to the
    // file in large writes; short literals are copied inline.
    static constexpr std::size_t kTextBlock = 1 << 20;
    void put(const char* s, std::size_t n)
    {
        if (n > kTextBlock - m_used) {
            flushText();
            if (n > kTextBlock) {
                writeString(int(n), s);
                return;
            }
        }
        std::memcpy(m_text.get() + m_used, s, n);
        m_used += n;
    }
    template <std::size_t N>
    void put(const char (&s)[N])
    {
        put(s, N - 1);
    }
    void put(const std::string& s) { put(s.data(), s.size()); }
    // Room for n more bytes at the end of the block.
    char* room(std::size_t n)
    {
        if (n > kTextBlock - m_used)
            flushText();
        return m_text.get() + m_used;
    }
    void putNumber(int v)
    {
        char* at = room(16);
        m_used += std::size_t(NoxNumberText::putInt(at, v) - at);
    }
    void putFloatNumber(float v)
    {
        char* at = room(NoxNumberText::kMaxFloat);
        m_used += std::size_t(NoxNumberText::putFloat(at, v) - at);
    }
    // key, blank, the quoted text, "\n".
    void putQuoted(const char* key, const std::string& text);
    void flushText();

    // The work arrays of faceSetWithUVs, kept from one face set to the next.
    struct MeshWork;
    std::unique_ptr<MeshWork> m_work;
    bool m_inSubdivision = false;
    int m_subdivisionRange = 0;
    PyxArray<NoxEdgeData> m_creasedEdges;
    int m_controlDepth = 0;
    bool m_skipNextMaterial = false;
    LineList m_treeLines;
    LineList m_shaderLines;
    // One "ShDo" entry per material domain, in the order of the domain server.
    LineList m_domainLines;
    LineList m_layeredShaderLines;
    std::string m_shapeName;
    std::string m_shaderName;
    std::string m_outputDir;
    int m_objectCounter = 0;
    std::string m_objectName;
    bool m_objectOpen = false;
    // Some geometry went into the open object.
    bool m_objectHasGeometry = false;
    // A material block is open until its closing displacementItem.
    bool m_materialOpen = false;
    // Images already saved as bitmaps in this export.
    std::set<int> m_savedImages;
    std::unique_ptr<char[]> m_text;
    std::size_t m_used = 0;
};
