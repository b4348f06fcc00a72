// 3DS writer through lib3ds: one object node and one mesh per triangle set,
// one "$$$DUMMY" node per group (the hierarchy kept through parent ids), and
// the materials the traversal announces. The lib3ds file is built from
// openFile on and written by closeFile. It refuses transforms and instances,
// so points arrive in world space and every instance in full; face sets
// arrive as triangles.
#pragma once

#include "NoxExport.h"
#include "native_export/NoxToGenericTranslator.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

struct Lib3dsFile;
struct Lib3dsMaterial;

class NOX_EXPORT NoxTo3DSTranslator : public virtual NoxToGenericTranslator {
public:
    // 3DS counts and point indices are 16-bit: larger sets are split.
    static constexpr int kMaxCount = 65535;
    static constexpr std::uint16_t kNoParent = 65535;
    // Short names: longer ones become their first characters, '~' and the
    // mesh counter, within the format's 10 characters.
    static constexpr std::size_t kShortNameLength = 8;
    static constexpr std::size_t kShortNamePrefix = 6;
    static constexpr std::size_t kFormatNameLength = 10;
    // lib3ds's name buffers hold 63 bytes and the NUL.
    static constexpr std::size_t kMaxNameBytes = 63;

    static bool m_useGlobalSmoothingGroups;
    static bool m_useShortNames;
    static void setGlobalSmoothingGroupsState(bool on) { m_useGlobalSmoothingGroups = on; }
    static bool getGlobalSmoothingGroupsState() { return m_useGlobalSmoothingGroups; }
    static void setShortNameState(bool on) { m_useShortNames = on; }
    static bool getShortNameState() { return m_useShortNames; }

    NoxTo3DSTranslator();
    ~NoxTo3DSTranslator() override;

    // Opens name (with ext appended, as every writer does) and starts the
    // lib3ds file; closeFile writes it there, and a failed write is the
    // writer's error (finishFile answers false).
    std::FILE* openFile(const char* name, const char* ext, char* dirOut, const char* mode, bool clearText) override;
    void closeFile() override;

    bool beginShapeUnicode(bool visible, const char16_t* name) override;
    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool beginGroup(int numChildren, const char* name) override;
    bool endGroup() override;
    bool setTransform(const float* matrix16) override;
    bool beginInstance(const char* name) override;
    bool endInstance() override;
    bool plSet(int numPoints, const float* xyz, int numOffsets, const int* offsets, int numClosures,
               const int* closures) override;
    // Corner k of triangle t is point vertexToPoint[triangleVertices[3t + k]].
    bool triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint, int numTriangles,
                   const int* triangleVertices) override;

    bool materialItemUnicode(int id, const char16_t* name, const float* diffuse, const float* ambient,
                             const float* specular, float shininess, float transparency, int numTextures,
                             const int* textureIds) override;
    bool materialItem(int id, const char* name, const float* diffuse, const float* ambient, const float* specular,
                      float shininess, float transparency, int numTextures, const int* textureIds) override;
    bool material(const char* name, const float* c1, float f1, const float* c2, float f2, const float* c3, float f3,
                  float f4, float f5, float f6, int i1, const float* v1, const float* v2, const float* v3, int i2,
                  float g1, float g2, float g3, float g4, float g5, float g6, int i3, float f7, int i4) override;
    bool materialName(const char* name) override;
    // The traversal names each node's material by its item id.
    bool materialId(int id) override;

    // The name a mesh and its node get for the wanted one: short-name rule,
    // cut to the buffer without splitting a UTF-8 character, made unique
    // among the meshes written. Advances nothing.
    std::string meshName(const std::string& wanted) const;
    // s cut to at most maxBytes, never inside a UTF-8 sequence.
    static std::string cutName(const std::string& s, std::size_t maxBytes);

private:
    Lib3dsMaterial* addMaterial(const char* name, const float* diffuse, const float* ambient, const float* specular);
    bool writeMesh(const std::string& name, int numPoints, const float* xyz, const std::vector<int>& corners);
    void reset();

    bool m_visible = true;
    int m_nextNodeId = 1;
    std::uint16_t m_parentId = kNoParent;
    std::string m_shapeName;
    Lib3dsFile* m_file = nullptr;
    Lib3dsMaterial* m_currentMaterial = nullptr;
    int m_meshCounter = 0;
    std::unordered_set<std::string> m_meshNames;
    std::map<int, Lib3dsMaterial*> m_materialsById;
    // Scratch of the split.
    std::vector<int> m_local;
    std::vector<float> m_piecePoints;
    std::vector<int> m_pieceCorners;
};
