// The OBJ collector: keeps the file's global lists, a tree of groups and one
// intermediate object per shape while the file is read, and at the end of a
// successful read replays everything, group by group, into the OBJFormat.
#pragma once

#include "OBJData.h"
#include "OBJTmpObjects.h"
#include "ObjGrowArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class OBJFormat;

class OBJ2IlvoData : public OBJData {
public:
    explicit OBJ2IlvoData(OBJFormat& format);
    ~OBJ2IlvoData() override;

    void newGroup(PyxArray<const char*> names) override;
    void addVertex(float x, float y, float z, float w) override;
    void addVertex(float x, float y, float z) override;
    void addTextCoord(float u) override;
    void addTextCoord(float u, float v) override;
    void addTextCoord(float u, float v, float w) override;
    void addVertexNormal(float x, float y, float z) override;
    void addPVertex(float u, float v) override;
    void addPVertex(float u, float v, float w) override;
    void addPoint(int n, const int* v) override;
    void addLine(int n, const int* v, const int* vt) override;
    void addFace(int n, const int* v, const int* vt, const int* vn) override;
    void addVertices(std::size_t n, const float* xyz, const float* weights) override;
    void addTextCoords(std::size_t n, const float* uvw) override;
    void addFaces(const std::shared_ptr<const ObjFaceArrays>& arrays, std::size_t firstFace,
                  std::size_t endFace) override;
    void setObjectName(const char* name) override;
    void setObjectMaterial(Material* material, MTLData* library) override;
    bool acceptNurbsType(int keywordId) override;
    void setNurbsCDeg(int degree) override;
    void setNurbsPDeg(int uDegree, int vDegree) override;
    void startNurbsPatch(int type, float s0, float s1, float t0, float t1, int n, const int* v, const int* vt,
                         const int* vn) override;
    void startNurbsCurve(int type, float u0, float u1, int n, const int* v, const int* vt,
                         const int* vn) override;
    void setUKnots(int n, const float* knots) override;
    void setVKnots(int n, const float* knots) override;
    void endNurbsCurve() override {}
    void endNurbsPatch() override {}
    void startTrimCurve(int type, int n, const int* v) override;
    void endTrimCurve() override;
    void beginTrimLoop() override;
    void callTrim(double u0, double u1, int curve) override;
    void close(MTLData* library, bool objectVertices, bool dropUnused, int threads) override;
    void error() override;

    // A file's index as 0-based (-1 for none) against a list of count items.
    static int convert(int index, int count) { return index >= 1 ? index - 1 : index == 0 ? -1 : index + count; }

    OBJFormat& format() const { return m_format; }
    const ObjGrowArray<float>& getVertices() const { return m_vertices; }
    const ObjGrowArray<float>& getWs() const { return m_weights; }
    const ObjGrowArray<float>& getTextCoords() const { return m_textCoords; }
    const PyxArray<float>& getParamVertices() const { return m_paramVertices; }
    TmpTrimCurve* getTrimingCurve(int index) const;
    int vertexCount() const override { return int(m_weights.size()); }
    int textCoordCount() const override { return int(m_textCoords.size() / 3); }
    int paramVertexCount() const { return int(m_paramVertices.size() / 3); }

    // Replay helpers of the face sets. A (0, 0, 0) texture coordinate for
    // indices that address none, appended at its first use behind the
    // file's own, which were textCoordCountBeforeReplay().
    int replayDefaultUV();
    int textCoordCountBeforeReplay() const { return m_textCoordsBeforeReplay; }
    // Makes the face set ready for its save, or waits for the thread that
    // does.
    void awaitReady(TmpFaceSet& faceSet, bool objectVertices, bool dropUnused);

protected:
    void endObject() {}

private:
    void endGroup();
    void needGroup();
    void needObject(TmpObject::ObjectType type);
    void newObject(TmpObject::ObjectType type, const char* name);
    template <class T>
    T* adopt(std::unique_ptr<T> object);
    void setMaterialOf(TmpObject* object, Material* material);
    void setNameOf(TmpObject* object, std::string name);
    OBJGroup* findOrCreateTopGroup(const char* name, bool* existed);
    void saveGroup(OBJGroup* group, bool objectVertices, bool dropUnused);
    class Preparers;
    void saveShape(TmpObject* object, const std::string& name, bool objectVertices, bool dropUnused);
    void release(TmpObject* object);
    // One used material as the scene's items. A textured material goes with
    // its diffuse colour in all three colours (ambient and specular too): the
    // texture carries the look, and files of the host expect it so; an
    // untextured one keeps its Kd, Ka and Ks.
    void translateMaterial(const Material& m);


    OBJFormat& m_format;
    ObjGrowArray<float> m_vertices;
    ObjGrowArray<float> m_weights;
    ObjGrowArray<float> m_textCoords;
    PyxArray<float> m_paramVertices;
    // Name of new objects: the last name of the most recent group line.
    std::string m_currentName;
    std::vector<TmpTrimCurve*> m_trimCurves; // finished "curv2" curves
    std::vector<OBJGroup*> m_groups;          // top level, in order of creation
    std::unordered_map<std::string, OBJGroup*> m_topGroupByName;
    OBJGroup* m_currentGroup = nullptr;
    bool m_groupOpen = false;
    TmpObject* m_currentObject = nullptr;
    Material* m_currentMaterial = nullptr;
    int m_uDegree = 0;
    int m_vDegree = 0;
    // Owner of every group and object, so that nothing is freed recursively.
    std::vector<std::unique_ptr<TmpObject>> m_store;

    int m_replayDefaultUV = -1;
    int m_textCoordsBeforeReplay = 0;
    FaceSetScratch m_scratch;
    Preparers* m_preparers = nullptr; // while close saves the groups
};
