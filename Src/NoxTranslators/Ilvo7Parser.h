// Reader of native version-7 scene files (binary or clear text, magics
// "MORV", "TARV", "ILVO"): calls the Ilvo7Format callbacks of the object it
// was built on, in file order.
//
// The file is hostile. In binary every record is read inside its declared
// size: a child cannot end past its container, a leaf's reader cannot pass
// its end (missing trailing fields read as zero, extra bytes are skipped),
// and a size that is negative or too large fails the read with
// "Not a valid file\n". Counted follow-on records stop at the end of the
// file, at the end of their container and on cancel; nesting is capped.
#pragma once

#include "NoxExport.h"

#include "Ilvo7Format.h"
#include "IlvoFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NoxPageWarmer;

class NOX_EXPORT Ilvo7Parser : public IlvoFile, private Ilvo7ArrayDonor {
public:
    static constexpr const char* kMsgTooOld = "Too old file, use Ilvo6Parser to read it\n";
    // Deeper nesting of containers and counted records is a corrupt file.
    static constexpr int kMaxDepth = 1000;

    explicit Ilvo7Parser(Ilvo7Format& format);
    ~Ilvo7Parser() override;

    // Tries path with ".mrv", ".tvx" and ".nox", in that order; a file opened
    // as ".nox" must be of version 700 or later. True also when the progress
    // callback cancelled the read (what was read so far stays).
    bool parseFile(const char* path, int = 0, int = 0);
    // The same on bytes in memory (tests, fuzzing); asNox applies the
    // version rule of ".nox" files. The path given to the format is empty.
    bool parseBuffer(const void* data, std::size_t size, bool asNox = false);
    // The version and the three strings of the "INFO    " record.
    bool getFileInfo(const char* path, int& version, std::string& a, std::string& b, std::string& c);
    // Whether the file starts (after its "INFO    ") with two layer records of
    // the same tag; files older than version 700 have none, except the
    // complete writer's ("MORV", version 205), which are read as they are.
    bool haveLayers(const char* path, int = 0, int = 0);

    static void forceSMLibTesselation(bool on) { m_forceSMLibTesselation = on; }
    static bool isSMLibTesselationForced() { return m_forceSMLibTesselation; }

    int getVersion() const { return m_version; }

    using ReadFunction = void (Ilvo7Parser::*)();
    struct TagEntry {
        const char* tag;
        ReadFunction read;
    };

private:
    // What the last readOp met.
    enum class OpKind { Record, EndOfFile, EndOfContainer };

    // Arrays live in the parser's slots until the next record; null for a
    // count of 0. Callbacks borrow them, or take one's storage through the
    // format's array donor (the slot is then filled anew next time).
    template <class T>
    struct CountedArray {
        int n = 0;
        const T* v = nullptr;
        const T* get() const { return v; }
    };
    using FloatArray = CountedArray<float>;
    using IntArray = CountedArray<std::int32_t>;
    using DoubleArray = CountedArray<double>;
    using ULongArray = CountedArray<std::uint32_t>;
    struct ByteArray {
        int n = 0;
        std::vector<unsigned char> v;
        const unsigned char* get() const { return v.empty() ? nullptr : v.data(); }
    };

    // Control flow.
    void resetState();
    bool parseOpened(bool openedAsNox, const char* dir);
    int readOp(std::string& tag);
    bool readNode(const char* endTag);
    static const TagEntry* lookupTag(const char* tag8);
    bool fail();
    void endOfFile();
    bool finish();
    bool fieldsOk();
    bool enterNested();
    void leaveNested() { --m_depth; }
    void readNested(const char* endTag);
    void expectEnd(const char* endTag);
    void skipToRecordEnd();
    void readFollowOn(std::int64_t count);
    void readParamEntries(std::int64_t count, int recordsPerEntry);
    bool readBareName(std::string& out);
    bool clearTextNextTag();
    bool clearTextFieldMissing();

    // Fields, bounded by the record in binary; zero when missing.
    std::int64_t room() const;
    bool haveField(std::int64_t bytes);
    std::int32_t fInt();
    std::uint32_t fULong();
    float fFloat();
    bool fFlag() { return fInt() == 1; }
    bool fFlagNZ() { return fInt() != 0; }
    enum class Element { Int, Float, IntAsULong };
    bool clearTextOpenBrace();
    template <class W>
    void clearTextElements(W* out, std::int64_t n, Element kind);
    void binaryWords(void* out, std::int64_t n);
    template <class W>
    W* elements(std::int64_t n, Element kind, int perCount = 1);
    template <class W>
    W* slot(std::int64_t n);
    template <class V>
    struct SlotPool;
    template <class W, class V>
    W* fillSlot(SlotPool<V>& pool, std::int64_t words, Element kind);
    template <class V>
    bool giveSlot(SlotPool<V>& pool, const void* data, int n, PyxArray<V>& to, noxgeom::IntSpan* span = nullptr);
    template <class V>
    void prepareSlot(SlotPool<V>& pool, std::size_t i, std::size_t count);
    template <class V>
    void reserveSlot(PyxArray<V>& a, std::size_t count);
    bool give(const float* xyz, int numPoints, PyxArray<Vector3f>& to) override;
    bool give(const float* uvs, int numUVs, PyxArray<Vector2f>& to) override;
    bool give(const float* values, int n, PyxArray<float>& to) override;
    bool give(const int* values, int n, PyxArray<int>& to, noxgeom::IntSpan& span) override;
    // A count, then perCount elements for each.
    template <class W>
    CountedArray<W> fCounted(int perCount, Element kind);
    void fFloats(float* out, int n);
    void fInts(std::int32_t* out, int n);
    std::int64_t fCount();
    std::int64_t readBudget() const override;
    bool countFits(std::int64_t n, int elemSize);
    bool elementsFit(std::int64_t n, int elemSize);
    const float* fFloatElements(std::int64_t n);
    const std::int32_t* fIntElements(std::int64_t n);
    const double* fDoubleElements(std::int64_t n);
    const std::uint32_t* fULongElements(std::int64_t n);
    FloatArray fPoints();
    FloatArray fUVs();
    FloatArray fFloatArray();
    IntArray fIntArray();
    DoubleArray fDoubleArray();
    ULongArray fULongArray();
    ByteArray fBytes();
    std::string fName();
    // Wide names: "U2" records hold big-endian units, the legacy "U" ones
    // little-endian units (the same meanings as IlvoFile's readers).
    KString fNameUnicode() { return fWideName(true); }
    KString fNameUnicodeOld() { return fWideName(false); }
    KString fWideName(bool bigEndian);
    void readTessHeader(IlvoTessHeader& h);
    struct CameraFields {
        bool current = false;
        float position[3] = {}, target[3] = {}, up[3] = {};
        float scale = 0.0f;
        bool perspective = false;
    };
    CameraFields readCameraFields(bool withScale);

    // Scene structure.
    void readInfo();
    void readLayerInfo();
    void readLayerInfoUOld();
    void readLayerInfoAscii();
    void readGroup();
    void readGroupUOld();
    void readGroupAscii();
    void readCtrl();
    void readInstance();
    void readInstanceUOld();
    void readInstanceAscii();
    void readInstanceIndex();
    void readShape();
    void readShapeUOld();
    void readShapeAscii();
    void readTransform();
    void readInvisible();
    void readLocked();
    void readClearText();
    void readCamera();
    void readCameraUOld();
    void readCameraAscii();
    void readCameraOld();
    void readView();
    void readViewOld();
    void readLayer();
    void readLinkID();
    void readBuildErrors();
    void readBuildWarnings();

    // Polygonal and NURBS geometry.
    void readPlSet();
    void readFaceSet();
    void readFaceSetUVW();
    void readFaceSetIndexedUVs();
    void readFaceDomain();
    void readQuadMesh();
    void readQuadMeshUVW();
    void readQuadWire();
    void readNurbsCurve();
    void readNurbsSurf();
    void readSymmetryCacheData();
    void readSymmetryCacheDataOLD();
    void readCatmullClarkPointsDisp();
    void readCatmullClarkPackedPointsDisp();

    // B-reps and tessellation extensions.
    void readIwBrep();
    void readIwBrepOLD2();
    void readIwBrepOLD();
    void readBrep();
    void readBrepOLD2();
    void readBrepOLD();
    void readBeginTrims();
    void readEndTrims();
    void readTrimLoop();
    void readTrimCurve();
    void readBrepNurbsSurf();
    void readEndBrep();
    void readConvert2Nurbs();
    void readBrepExt();
    void readBrepExtOLD3();
    void readBrepExtOLD2();
    void readBrepExtOLD();
    void readNurbsCurveExt();

    // Construction history and text.
    void readArcCSA();
    void readArcCSAOld();
    void readArcSEI();
    void readArcSET();
    void readBend();
    void readBendOld();
    void readBoolOps();
    void readBump();
    void readCircle();
    void readCone();
    void readDoubleSweep();
    void readDoubleSweepOld();
    void readExtrCurve();
    void readGordon();
    void readMakeManifold();
    void readNFFD();
    void readNsided();
    void readRuled();
    void readRuledOld2();
    void readRuledOld();
    void readSoften();
    void readSpherize();
    void readSweepCurve();
    void readThick();
    void readWrap();
    void readSmoothCurve();
    void readSmoothSurf();
    void readFilletSurf();
    void readText();
    void readTextUOld();
    void readTextAscii();
    void readBeginDGGeom();
    void readEndDGGeom();

    // Shape types and parameter lists.
    void readShapeType();
    void readBeginParam();
    void readBeginParamOld2();
    void readBeginParamOld();
    void readEndParam();
    void readParamProperty();
    void readAngleParam();
    void readBoolParam();
    void readDistParam();
    void readSweepScaleParam();
    void readBeginEnumParam();
    void readEndEnumParam();
    void readIntParam();
    void readFloatParam();
    void readStringParam();
    void readPointParam();
    void readVectParam();
    void readVectParamOld2();
    void readVectParamOld();
    void readTangParam();
    void readFloatArrayParam();

    // Materials, textures, images and domains.
    void readMatId();
    void readMatItem();
    void readMatItemUOld();
    void readMatItemAscii();
    void readTexItem();
    void readTexItemOLD2();
    void readTexItemOLD();
    void readImageFileItem();
    void readImageFileItemUOld();
    void readImageFileItemAscii();
    void readImageBitmapItem();
    void readImageBitmapDropped();
    void readMaterialDomain();
    void readMaterialDomainUOld();
    void readMaterialDomainAscii();
    void readMaterialName();
    void readMaterial();
    void readMaterialOld2();
    void readMaterialOld();
    void readTexture();
    void readMapping();
    void readTextureAlgo2D();
    void readTextureAlgo3D();
    void readColormap();
    void readTextureImage();

    // Selections, measures and grid textures.
    void readSubSelection();
    void readEndSubSelection();
    void readMemoSelectEntry();
    void readEndMemoSelectEntry();
    void readSelection();
    void readMeasureAny();
    void readMeasure();
    void readMeasureOLD();
    struct MeasureNodes;
    MeasureNodes readMeasureNodes();
    void readGridTextures();

    void readMaterialFamily(int form);
    struct MatItemFields {
        float diffuse[4] = {}, ambient[4] = {}, specular[4] = {};
        float shininess = 0.0f, transparency = 0.0f;
        IntArray textures;
    };
    MatItemFields readMatItemFields();
    void readTexItemFamily(int flags);
    template <class Name>
    void readTextFamily(Name&& readTextName);

    int m_version = 0;
    Ilvo7Format& m_format;
    // The callbacks' target: the format, or a sink while a refused clear-text
    // block of evaluated geometry is read past.
    Ilvo7Format* m_target;

    std::int64_t m_limit = 0;   // end of the innermost open container (binary)
    std::int64_t m_recEnd = 0;  // end of the record being read (binary)
    std::int64_t m_recSize = 0;
    std::int64_t m_opEnd = 0;
    OpKind m_opKind = OpKind::EndOfFile;
    bool m_lastWasEndTag = false;
    bool m_stop = false;       // end marker, end of file, cancel or failure
    bool m_cancelled = false;  // no update callback after a cancel
    bool m_atLineStart = false;
    bool m_truncated = false;  // the file ends inside an open record
    std::string m_truncatedRecord; // the first record the end of the file cut
    int m_depth = 0;
    // A record read past the end of a container that was not its END record.
    bool m_hasPending = false;
    char m_pendingTag[8] = {};
    std::int64_t m_pendingEnd = 0;

    std::vector<float> m_words; // doubles arrive as floats
    // Array storage reused from record to record: no allocation per record
    // once the largest arrays have been seen, except for arrays a callee
    // took. Arrays of the types the scene keeps have a pool of that type, so
    // that they can be taken; the others share raw bytes. An int slot keeps
    // what its values were seen to be as they were read. A slot whose array
    // was taken gets a block for the next one at once (prepared), its pages
    // mapped in by the warmer while the reading goes on.
    template <class V>
    struct SlotPool {
        std::vector<PyxArray<V>> slots;
        std::vector<noxgeom::IntSpan> spans;
        std::vector<unsigned char> prepared;
        std::size_t next = 0;
    };
    SlotPool<Vector3f> m_pointSlots;
    SlotPool<Vector2f> m_uvSlots;
    SlotPool<float> m_floatSlots;
    SlotPool<int> m_intSlots;
    std::vector<std::vector<unsigned char>> m_slots;
    std::size_t m_nextSlot = 0;
    // File bytes on their way into a slot, a block at a time: put in machine
    // order while in cache, then appended.
    std::vector<unsigned char> m_stage;
    // Last, so that it stops before the slots go.
    std::unique_ptr<NoxPageWarmer> m_warmer;

    static bool m_forceSMLibTesselation;
};
