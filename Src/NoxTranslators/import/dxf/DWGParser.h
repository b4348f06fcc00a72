// Reader of DXF drawings (ASCII and binary) through the drawing toolkit:
// loads the drawing, announces its units and layer table, then converts the
// entities of model space and paper space, in drawing order, into DWGFormat
// callbacks. Blocks are expanded at each insert.
//
// Lines, polylines and 3D faces are transformed into drawing space here;
// arcs, circles, ellipses and splines go out in their own coordinates
// framed by setTransform. Consecutive 3D faces (and SOLID and TRACE
// entities) on one layer become one indexed face set.
//
// DWG drawings (releases 2.x to 2000) load through the same toolkit into the
// same in-memory drawing, so they convert exactly as DXF does.
#pragma once

#include "NoxExport.h"

#include "DWGLayerList.h"
#include "DwgToolkit.h"
#include "MatAff4f.h"
#include "ProgressBar.h"
#include "PyxBoolArray.h"

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class DWGFormat;

class NOX_EXPORT DWGParser : public ProgressBar {
public:
    // Entities reached through inserts that are converted; past it the rest
    // of the expansion is dropped with a log line. The drawing's own
    // entities are always converted. Fuzzing builds cap it lower, so the
    // fuzzer spends its time on new inputs rather than on long expansions
    // that take the same path again and again.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    static constexpr int kMaxExpandedEntities = 2000;
#else
    static constexpr int kMaxExpandedEntities = 100000;
#endif
    // Inserts nested deeper are not expanded.
    static constexpr int kMaxInsertDepth = 64;
    // The log names at most this many kinds of entities left out, each cut
    // to kMaxKindName characters.
    static constexpr int kMaxListedKinds = 20;
    static constexpr std::size_t kMaxKindName = 40;

    explicit DWGParser(DWGFormat& format);
    DWGParser(const DWGParser&) = delete;
    DWGParser& operator=(const DWGParser&) = delete;
    ~DWGParser() override;

    // The whole import; true when the drawing was loaded and converted.
    // Each call starts afresh.
    bool parseFile(const char* path);
    // The same from a drawing in memory (the bytes of a file).
    bool parseBuffer(const void* data, std::size_t size);
    // Why the last parse failed; null after a success.
    const char* getErrorMessage() const { return m_error.empty() ? nullptr : m_error.c_str(); }

    DWGLayerList& getLayers() { return m_layers; }

private:
    bool parseLoaded(std::unique_ptr<DwgDrawing> drawing);
    bool parseDWG(const DwgDrawing& drawing);
    void convertList(int block, int depth);
    void convertEntity(const DwgEntityHeader& header, const DwgEntityBody& body, int depth);
    void insertBlock(const DwgEntityHeader& header, const DwgEntityBody& body, bool draw, int depth);
    void vertex(const DwgEntityBody& body);
    void sequenceEnd();
    void lwPolyline(const DwgEntityBody& body, const MatAff4f& ocs);
    void spline(const DwgEntityBody& body);
    void addFace(const DwgPoint3* corners, const MatAff4f& toDrawing, bool solidOrder);
    void flush3DFaces();
    void polygonMesh();
    void layerOf(const DwgEntityHeader& header);
    void notConverted(const char* kind);
    bool initialiseToolkit();

    const MatAff4f& currentMatrix() const;
    void pushMatrix(const MatAff4f& m);
    void popMatrix();

    DWGFormat& m_format;
    DwgToolkit m_toolkit;
    DWGLayerList m_layers;
    std::string m_error;

    // State of one parse.
    const DwgDrawing* m_drawing = nullptr;
    const char* m_logTag = "DXF"; // the log lines' prefix: which kind of file was read
    std::vector<int> m_layerSlots; // drawing layer -> index announced, -1 none, -2 not looked up
    PyxBoolArray m_visibility;
    std::vector<MatAff4f> m_matrices;
    std::vector<int> m_insertStack; // blocks being expanded
    int m_expanded = 0;
    bool m_expansionCapped = false;
    bool m_depthCapped = false;

    std::vector<float> m_faceCorners;
    std::vector<int> m_faceSizes; // 3 or 4 corners each
    int m_faceLayer = -1;

    std::vector<float> m_points;
    std::vector<double> m_local;  // 2D polylines: x, y per vertex in their plane
    std::vector<double> m_bulges; // 2D polylines: per vertex
    std::vector<int> m_indices;
    int m_faceCount = 0;
    enum class Pending { kNone, kOpen, kClosed, kPolyface, kMesh };
    Pending m_pending = Pending::kNone;
    int m_polylineFlags = 0;
    int m_meshM = 0, m_meshN = 0;
    double m_elevation = 0;
    MatAff4f m_polylineOcs;
    bool m_polyline2d = false;
    bool m_polylineDrawn = true;
    int m_polylineLayer = -1;

    std::map<std::string, int> m_skipped; // kinds not converted, with their counts
    std::unordered_map<const char*, int*> m_skippedByAddress; // the counts of m_skipped by kind name address
    std::map<int, int> m_selfInserts;     // blocks met inside their own expansion, with counts
    int m_degenerateFaces = 0;            // polyface face records of fewer than three usable corners
};
