// Reduced native writer: a version-7 scene file (magic "ILVO", version 710)
// holding the scene structure, cameras, view, polyline sets and face sets,
// binary or clear text as openFile chose. Names are 8-bit unless a native
// subclass sets isNative, which switches the structure records to their
// UTF-16 forms.
//
// Callbacks answer true even when a write failed: the failure is latched
// and finishFile (or hasWriteError after closeFile) reports it.
#pragma once

#include "NoxExport.h"

#include "NoxToGenericTranslator.h"

class NOX_EXPORT NoxToNoxTranslator : public virtual NoxToGenericTranslator {
public:
    static constexpr std::int32_t kVersion = 710;

    NoxToNoxTranslator();
    ~NoxToNoxTranslator() override;

    // Writes the end marker, then closes.
    void closeFile() override;

    bool version(int major, int minor) override;
    bool info(const char* fileInfo1, const char* fileInfo2, const char* fileInfo3) override;
    bool layerUnicode(const KString& name, bool visible, bool locked) override;
    bool layer(const char* name, bool visible, bool locked) override;
    bool beginGroupUnicode(int numChildren, const char16_t* name) override;
    bool beginGroup(int numChildren, const char* name) override;
    bool endGroup() override;
    bool beginShapeUnicode(bool visible, const char16_t* name) override;
    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool beginInstanceUnicode(const char16_t* name) override;
    bool beginInstance(const char* name) override;
    bool endInstance() override;
    bool instanceIndex(int index) override;
    bool beginControlPrimitives(int count) override;
    bool endControlPrimitives() override;
    bool setName(const char* name) override;
    bool setVisibility(bool visible) override;
    bool setLocked(bool locked) override;
    bool setLayer(int layer) override;
    bool setTransform(const float* matrix16) override;
    bool cameraUnicode(const char16_t* name, bool current, const float* position, const float* target,
                       const float* up, float scale, bool perspective) override;
    bool camera(const char* name, bool current, const float* position, const float* target, const float* up,
                float scale, bool perspective) override;
    bool view(const float* position, const float* target, const float* up, float scale,
              bool perspective) override;
    bool plSet(int numPoints, const float* xyz, int numOffsets, const int* offsets, int numClosures,
               const int* closures) override;
    bool faceSet(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops, int numLoops,
                 const int* loops, int numIndices, const int* indices, int numNormals, const float* normals,
                 int numUVs, const float* uvs, int numFloats, const float* floats) override;
    bool textUnicode(const KString& text, const KString& font, bool bold, bool italic, bool nurbs,
                     const std::string& alignment, float scale, float depth, const std::string& bevel,
                     const float* origin, int tessellation) override;
    bool text(const char* text, const char* font, bool bold, bool italic, bool nurbs, const std::string& alignment,
              float scale, float depth, const std::string& bevel, const float* origin, int tessellation) override;

    // Writing helpers. writeOp opens a record: the tag and, in binary, the
    // size placeholder; writeSize closes it.
    bool writeOp(const char* tag8);
    // 8-bit names and "U2" names (UTF-16 big-endian, counted in units, so
    // surrogate pairs pass unchanged) come from the file layer.
    using IlvoFile::writeName;
    using IlvoFile::writeNameUnicode;
    bool writeNameUnicode(const KString& s);
    bool writeInvisible();

protected:
    // An empty record: "ENDGROUP", "INVIS   " and the like.
    bool writeLeaf(const char* tag8);
    bool writeFlag(bool b) { return writeInt(b ? 1 : 0); }
    // A count followed by that many elements (points count 3 floats each).
    bool writeCountedFloats(int count, int perElement, const float* v);
    bool writeCountedInts(int count, const int* v);
    bool writeTextRecord(const char* tag8, bool unicode, const KString& text, const KString& font,
                         const char* text8, const char* font8, bool a, bool b, bool c, const std::string& s1,
                         float x, float y, const std::string& s2, const float* v, int i);
};
