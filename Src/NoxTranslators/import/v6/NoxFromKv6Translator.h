// The version-6 scene builder: the Ilvo6Format the host gives Ilvo6Parser to
// import a version-6 file into a scene graph. It embeds the native scene
// builder on the same scene graph and passes most callbacks on to it; its
// own work is the geometry of version-6 records (polylines, face sets in
// corner-count runs, NURBS curves, NURBS surfaces as one-face B-reps), the
// folding of version-6 materials into material items, and the history
// shapes built from control primitives.
//
// Control primitives (the inputs of a history record) arrive between
// beginControlPrimitives and endControlPrimitives; they are collected as the
// children of a control group of their own, never placed in the scene. The
// history callback that follows turns them into the host's history shape
// and places it (in the next outer control group, or in the scene). A
// history that cannot be built drops its control group with a log line and
// answers false, so that the reader reports the record's own geometry in its
// place; a control group no history callback took is dropped the same way
// when its bracket closes, so it never swallows the shapes after it.
//
// Every call is checked before anything is built: a bad one builds nothing,
// leaves a log line (NoxSdkLog) and answers false.
#pragma once

#include "NoxExport.h"

#include "Ilvo6Format.h"
#include "MultiRefObject.h"
#include "NoxFromNoxTranslator.h"

#include <string>
#include <utility>
#include <vector>

class NoxDynamicShape;
class NoxGroup;
class NoxNode;
class NoxSceneGraph;

class NOX_EXPORT NoxFromKv6Translator : public Ilvo6Format {
public:
    explicit NoxFromKv6Translator(NoxSceneGraph& scene);
    // The control groups hold references: a copy would share them.
    NoxFromKv6Translator(const NoxFromKv6Translator&) = delete;
    NoxFromKv6Translator& operator=(const NoxFromKv6Translator&) = delete;
    ~NoxFromKv6Translator() override;

    NoxFromNoxTranslator& getBuilder() { return m_builder; }
    // The caps a version-6 record's face list implies for a history shape
    // whose evaluated quad mesh has q quads: q + 2 faces fill both ends,
    // q + 1 the lower end when the last face starts at vertex 0, else the
    // upper one. faceIndices holds faceCount runs (a corner count, then the
    // corners), as the reader checked them.
    static std::pair<bool, bool> capsFromFaces(long long q, int faceCount, const int* faceIndices);

    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool beginGroup(int numChildren, const char* name) override;
    bool endGroup() override;
    bool beginControlPrimitives(int count) override;
    bool endControlPrimitives() override;
    bool setName(const char* name) override;
    bool setVisibility(bool visible) override;

    bool material(const char* name, const float* c1, float f1, const float* c2, float f2, const float* c3,
                  float f3, float f4, float f5, float f6, int i1, const float* v1, const float* v2,
                  const float* v3, int i2, float g1, float g2, float g3, float g4, float g5, float g6, int i3,
                  float f7, int i4) override;
    bool texture(const char* name, int kind, int value1, int value2, float value3, int value4, float value5) override;
    bool mapping(const char* name, int i1, const float* a, const float* b, const float* c, const float* d, int i2,
                 const float* e, const float* f, float f1, int i3, float f2, float f3) override;
    bool textureAlgo2D(const char* name, int kind, float value1, float value2, float value3, float value4,
                       float value5) override;
    bool textureAlgo3D(const char* name, int i, float f1, float f2, float f3, float f4, float f5, const float* a,
                       const float* b, const float* c) override;
    using GenericFormat::textureAlgoColormap;
    bool textureAlgoColormap(const char* name, int n, const float* colours, const int* ints, const float* values1,
                             const float* values2) override;
    bool textureImage(const char* materialName, const char* imageName, const char* imagePath) override;

    bool line3D(int numPoints, const float* xyz, bool closed) override;
    bool indexedFaceSet(int numPoints, const float* xyz, int numFaces, int numIndices, const int* indices) override;
    // range, degree, control points, knots, knot values, control vertices
    // (x, y, z, weight each).
    bool nurbsCurve(int range, int degree, int count, int knotCount, const float* knots,
                    const float* controlVertices) override;
    bool nurbsSurface(int range1, int range2, int degree1, int degree2, int count1, int count2, int knotCount1,
                      int knotCount2, const float* knots1, const float* knots2, const float* controlVertices,
                      bool closed) override;

    using GenericFormat::camera;
    bool camera(const char* name, bool isView, const float* first, const float* second,
                const float* third) override;
    bool spot(int i1, int i2, int i3, float f1, float f2, float f3, float f4, float f5, float f6) override;

    // Construction history (NoxFromKv6TranslatorHistory.cpp).
    bool extrude(bool flag, const float* direction, bool closeBottom, bool closeTop) override;
    bool sweep(int orientation, int mode, bool doubleSweepMode, float scale, bool closeBottom, bool closeTop,
               int faceCount, const int* faceIndices) override;
    bool ruled(int firstValue, int pointCount, const float* points, bool hasIndices, const int* indices,
               int faceCount, const int* faceIndices) override;
    bool coons(int firstValue, int secondValue) override;
    bool gordon(int firstValue, int secondValue, int countU, int countV, const int* ints1, const int* ints2,
                const int* ints3, const int* ints4, const float* floats1, const float* floats2,
                const float* points1, const float* points2, const float* points3, const float* points4) override;
    bool smoothing(bool isCurve, int mode, const int* edges, int edgeCount, int secondValue, float firstFloat,
                   const unsigned char* creases, const float* points, const int* indices, const float* surfacePoints,
                   int thirdValue, float secondFloat, const double* edgeValues,
                   const double* vertexValues) override;

private:
    struct OpenGroup {
        bool visibleChild = false;
        bool passedOn = false; // opened in the embedded builder
    };

    virtual void addNode(NoxNode* node);
    virtual void popControlPrimitives();

    // The innermost control group, or null.
    NoxGroup* controlGroup() const;
    bool insideControl() const { return !m_brackets.empty(); }
    void markVisibleChild();
    // Drops the innermost control group with a log line naming why; false.
    bool refuseHistory(const char* record, const char* why);
    // Pops the control group and places shape, named and shown as the
    // history record said.
    bool placeHistoryShape(NoxDynamicShape* shape);

    NoxFromNoxTranslator m_builder;
    std::vector<AutoRefUnref<NoxGroup>> m_controlGroups;
    // Per open control bracket: the control groups open before it.
    std::vector<std::size_t> m_brackets;
    std::vector<OpenGroup> m_groups;
    int m_materialCounter = 0;
    // Points of the geometry of the last plain record (0 when it had none,
    // or when the last record became a history shape): the vertex values
    // of a smoothing are one per vertex of its control primitive, and the
    // reader sizes them by that record's vertex count.
    int m_lastPrimitivePoints = 0;
    // Of the history record being read: its name and visibility.
    std::string m_historyName;
    bool m_historyVisible = true;
};
