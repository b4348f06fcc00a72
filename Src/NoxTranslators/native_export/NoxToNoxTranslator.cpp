/*
 * Turns scene callbacks into the tagged records of a reduced version-7 file, in the order the
 * calls arrive. A plain record is opened, filled and closed within one call; groups, shapes,
 * instances and control primitives leave theirs open, so what is written before the matching end
 * call nests inside. version has to come first because it writes the magic, and closeFile last
 * because it writes the end marker. Null fixed-size float groups become zeros and null lists
 * become a count of 0, which keeps the field order intact for a reader.
 */
#include "NoxToNoxTranslator.h"

#include "../Ilvo7Tags.h"

#include <cstring>

namespace {

// Sixteen entries cover the largest group sent through orZeros, the matrix in setTransform. A
// longer group would read past the end.
const float kZeros[16] = {};

// Fixed-size float groups of a record; a missing one is written as zeros so
// the record keeps its layout.
const float* orZeros(const float* v)
{
    return v ? v : kZeros;
}

} // namespace

NoxToNoxTranslator::NoxToNoxTranslator()
{
    // Assigned in the body because the member is inherited. A subclass constructor runs after this
    // one, so it can still switch the flag on.
    m_isNative = false;
    faceSetNormalsUsed = false; // the face-set records have no normals
}

// Does not write the end marker. Once base destructors run, a virtual closeFile call no longer
// reaches this class's override, so close the file before destroying the writer.
NoxToNoxTranslator::~NoxToNoxTranslator() = default;

// A successful call must be matched by one writeSize after the fields. If the tag fails, no
// position is marked and no writeSize is due.
bool NoxToNoxTranslator::writeOp(const char* tag8)
{
    if (!writeTag(tag8))
        return false;
    markPosition();
    return true;
}

// The count is in UTF-16 units, not characters: a name made of one surrogate pair is written as
// length 2.
bool NoxToNoxTranslator::writeNameUnicode(const KString& s)
{
    const int n = int(s.length());
    return writeInt(n) && writeStringUnicode(n, s.c_str());
}

bool NoxToNoxTranslator::writeLeaf(const char* tag8)
{
    const bool ok = writeOp(tag8);
    // writeSize closes the most recently marked record, so calling it after a failed open would
    // upset an enclosing one.
    if (ok)
        writeSize();
    return ok;
}

bool NoxToNoxTranslator::writeInvisible()
{
    return writeLeaf(Ilvo7Tag::kInvisible);
}

bool NoxToNoxTranslator::writeCountedFloats(int count, int perElement, const float* v)
{
    // The count is cleared before it is written, so it agrees with the data. Five points give 5
    // and then 15 floats; five points with a null pointer give just 0.
    if (count < 0 || !v)
        count = 0;
    return writeInt(count) && writeFloats(count * perElement, v);
}

bool NoxToNoxTranslator::writeCountedInts(int count, const int* v)
{
    if (count < 0 || !v)
        count = 0;
    return writeInt(count) && writeIndices(count, v);
}

// The marker goes out before the base class closes the file. The isOpen test keeps a repeated call
// from writing a second one.
void NoxToNoxTranslator::closeFile()
{
    if (isOpen()) {
        if (isClearText())
            writeString(1, "\n");
        writeString(8, Ilvo7Tag::kEof);
    }
    NoxToGenericTranslator::closeFile();
}

// The arguments are ignored, since this format is fixed at kVersion. Only a failed magic gives
// false; the later writes do not affect the result.
bool NoxToNoxTranslator::version(int, int)
{
    if (!writeString(4, Ilvo7Tag::kMagicReduced))
        return false;
    if (isClearText())
        writeString(8, Ilvo7Tag::kClearText);
    writeInt(kVersion);
    return true;
}

bool NoxToNoxTranslator::info(const char* fileInfo1, const char* fileInfo2, const char* fileInfo3)
{
    IlvoRecordScope rec(*this, Ilvo7Tag::kInfo);
    writeName(fileInfo1);
    writeName(fileInfo2);
    writeName(fileInfo3);
    return true;
}

bool NoxToNoxTranslator::layerUnicode(const KString& name, bool visible, bool locked)
{
    // Tested before layer support, so a non-native writer answers false even with layers off. With
    // layers off, a native one answers true and writes nothing.
    if (!isNative())
        return false;
    if (!getLayerSupport())
        return true;
    IlvoRecordScope rec(*this, Ilvo7Tag::kLayerU2);
    writeNameUnicode(name);
    writeFlag(visible);
    writeFlag(locked);
    return true;
}

bool NoxToNoxTranslator::layer(const char* name, bool visible, bool locked)
{
    if (!getLayerSupport())
        return true;
    IlvoRecordScope rec(*this, Ilvo7Tag::kLayer2);
    writeName(name);
    writeFlag(visible);
    writeFlag(locked);
    return true;
}

bool NoxToNoxTranslator::beginGroupUnicode(int numChildren, const char16_t* name)
{
    // The native test short-circuits writeOp, so a refusal leaves no stray tag behind. On success
    // the record stays open until endGroup.
    if (!isNative() || !writeOp(Ilvo7Tag::kGroupU2))
        return false;
    writeNameUnicode(name);
    writeInt(numChildren);
    return true;
}

bool NoxToNoxTranslator::beginGroup(int numChildren, const char* name)
{
    if (!writeOp(Ilvo7Tag::kGroup))
        return false;
    writeName(name);
    writeInt(numChildren);
    return true;
}

bool NoxToNoxTranslator::endGroup()
{
    // Closes the record begun by beginGroup; the end tag then follows as an empty record of its
    // own. Swapping the two would put the end tag inside the group.
    writeSize();
    writeLeaf(Ilvo7Tag::kEndGroup);
    return true;
}

bool NoxToNoxTranslator::beginShapeUnicode(bool visible, const char16_t* name)
{
    if (!isNative() || !writeOp(Ilvo7Tag::kShapeU2))
        return false;
    writeNameUnicode(name);
    // Visible is the default and has no record. The marker lands inside the shape record, after
    // the name.
    if (!visible)
        writeInvisible();
    return true;
}

bool NoxToNoxTranslator::beginShape(bool visible, const char* name)
{
    if (!writeOp(Ilvo7Tag::kShape))
        return false;
    writeName(name);
    if (!visible)
        writeInvisible();
    return true;
}

bool NoxToNoxTranslator::endShape()
{
    writeSize();
    writeLeaf(Ilvo7Tag::kEndShape);
    return true;
}

bool NoxToNoxTranslator::beginInstanceUnicode(const char16_t* name)
{
    if (!isNative() || !writeOp(Ilvo7Tag::kInstU2))
        return false;
    writeNameUnicode(name);
    return true;
}

bool NoxToNoxTranslator::beginInstance(const char* name)
{
    if (!writeOp(Ilvo7Tag::kInst))
        return false;
    writeName(name);
    return true;
}

bool NoxToNoxTranslator::endInstance()
{
    writeSize();
    writeLeaf(Ilvo7Tag::kEndInst);
    return true;
}

bool NoxToNoxTranslator::instanceIndex(int index)
{
    IlvoRecordScope rec(*this, Ilvo7Tag::kInstIndex);
    writeInt(index);
    return true;
}

// Leaves the record open for endControlPrimitives to close; count is only announced here, not
// checked against what follows.
bool NoxToNoxTranslator::beginControlPrimitives(int count)
{
    if (!writeOp(Ilvo7Tag::kCtrl))
        return false;
    writeInt(count);
    return true;
}

bool NoxToNoxTranslator::endControlPrimitives()
{
    writeSize();
    writeLeaf(Ilvo7Tag::kEndCtrl);
    return true;
}

bool NoxToNoxTranslator::setName(const char* name)
{
    // A bare name with no tag or size. Its meaning comes purely from its place in the call
    // sequence.
    writeName(name);
    return true;
}

bool NoxToNoxTranslator::setVisibility(bool visible)
{
    if (!visible)
        writeInvisible();
    return true;
}

// The record only ever means "locked": the reader has no way to say false.
bool NoxToNoxTranslator::setLocked(bool locked)
{
    if (locked)
        writeLeaf(Ilvo7Tag::kLocked);
    return true;
}

bool NoxToNoxTranslator::setLayer(int layer)
{
    if (!getLayerSupport())
        return true;
    IlvoRecordScope rec(*this, Ilvo7Tag::kLayerNum);
    writeInt(layer);
    return true;
}

bool NoxToNoxTranslator::setTransform(const float* matrix16)
{
    IlvoRecordScope rec(*this, Ilvo7Tag::kTransform);
    // A null matrix is stored as sixteen zeros, not as the identity.
    writeFloats(16, orZeros(matrix16));
    return true;
}

// Same field order as camera; only the tag and the encoding of the name differ.
bool NoxToNoxTranslator::cameraUnicode(const char16_t* name, bool current, const float* position,
                                       const float* target, const float* up, float scale, bool perspective)
{
    if (!isNative())
        return false;
    IlvoRecordScope rec(*this, Ilvo7Tag::kCameraU2);
    writeNameUnicode(name);
    writeFlag(current);
    writeFloats(3, orZeros(position));
    writeFloats(3, orZeros(target));
    writeFloats(3, orZeros(up));
    writeFloat(scale);
    writeFlag(perspective);
    return true;
}

bool NoxToNoxTranslator::camera(const char* name, bool current, const float* position, const float* target,
                                const float* up, float scale, bool perspective)
{
    IlvoRecordScope rec(*this, Ilvo7Tag::kCamera2);
    writeName(name);
    writeFlag(current);
    writeFloats(3, orZeros(position));
    writeFloats(3, orZeros(target));
    writeFloats(3, orZeros(up));
    writeFloat(scale);
    writeFlag(perspective);
    return true;
}

bool NoxToNoxTranslator::view(const float* position, const float* target, const float* up, float scale,
                              bool perspective)
{
    IlvoRecordScope rec(*this, Ilvo7Tag::kView2);
    writeFloats(3, orZeros(position));
    writeFloats(3, orZeros(target));
    writeFloats(3, orZeros(up));
    writeFloat(scale);
    writeFlag(perspective);
    return true;
}

bool NoxToNoxTranslator::plSet(int numPoints, const float* xyz, int numOffsets, const int* offsets, int numClosures,
                               const int* closures)
{
    IlvoRecordScope rec(*this, Ilvo7Tag::kPlSet);
    writeCountedFloats(numPoints, 3, xyz);
    writeCountedInts(numOffsets, offsets);
    writeCountedInts(numClosures, closures);
    return true;
}

// The two unnamed parameters are the normals, which this record has no place for.
bool NoxToNoxTranslator::faceSet(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops,
                                 int numLoops, const int* loops, int numIndices, const int* indices, int,
                                 const float*, int numUVs, const float* uvs, int numFloats, const float* floats)
{
    IlvoRecordScope rec(*this, Ilvo7Tag::kFaceSetUVW);
    writeCountedFloats(numPoints, 3, xyz);
    writeCountedInts(numFaceLoops, faceLoops);
    writeCountedInts(numLoops, loops);
    writeCountedInts(numIndices, indices);
    // numUVs counts pairs: 4 UVs are stored as 4 followed by 8 floats.
    writeCountedFloats(numUVs, 2, uvs);
    writeCountedFloats(numFloats, 1, floats);
    return true;
}

// Shared by text and textUnicode. The unicode flag picks which text and font pair is read, so the
// other pair may be null or empty; s1 and s2 are 8-bit names in both forms.
bool NoxToNoxTranslator::writeTextRecord(const char* tag8, bool unicode, const KString& text, const KString& font,
                                         const char* text8, const char* font8, bool a, bool b, bool c,
                                         const std::string& s1, float x, float y, const std::string& s2,
                                         const float* v, int i)
{
    IlvoRecordScope rec(*this, tag8);
    if (unicode) {
        writeNameUnicode(text);
        writeNameUnicode(font);
    } else {
        writeName(text8);
        writeName(font8);
    }
    writeFlag(a);
    writeFlag(b);
    writeFlag(c);
    writeName(s1);
    writeFloat(x);
    writeFloat(y);
    writeName(s2);
    writeFloats(3, orZeros(v));
    writeInt(i);
    return true;
}

bool NoxToNoxTranslator::textUnicode(const KString& text, const KString& font, bool bold, bool italic, bool nurbs,
                                     const std::string& alignment, float scale, float depth, const std::string& bevel,
                                     const float* origin, int tessellation)
{
    if (!isNative())
        return false;
    return writeTextRecord(Ilvo7Tag::kTextU2, true, text, font, nullptr, nullptr, bold, italic, nurbs, alignment, scale,
                           depth, bevel, origin, tessellation);
}

bool NoxToNoxTranslator::text(const char* text, const char* font, bool bold, bool italic, bool nurbs,
                              const std::string& alignment, float scale, float depth, const std::string& bevel,
                              const float* origin, int tessellation)
{
    return writeTextRecord(Ilvo7Tag::kText, false, KString(), KString(), text, font, bold, italic, nurbs, alignment,
                           scale, depth, bevel, origin, tessellation);
}
