// Control flow of the native reader: opening, the header, record framing,
// dispatch, nesting and the bounded field readers every record uses.
#include "Ilvo7Parser.h"

#include "NoxPageWarmer.h"

#include "Ilvo7Tags.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace T = Ilvo7Tag;

bool Ilvo7Parser::m_forceSMLibTesselation = false;

namespace {

bool sameTag(const char* a, const char* b)
{
    return std::memcmp(a, b, 8) == 0;
}

bool sameTag(const std::string& a, const char* b)
{
    return a.size() == 8 && sameTag(a.data(), b);
}

bool isContainerTag(const char* t)
{
    for (const char* c : {T::kGroupU2, T::kGroup, T::kGroupU, T::kShapeU2, T::kShape, T::kShapeU, T::kInstU2, T::kInst,
                          T::kInstU, T::kCtrl, T::kBeginDGGeom})
        if (sameTag(t, c))
            return true;
    return false;
}

bool isLayerTag(const std::string& t)
{
    return sameTag(t, T::kLayer) || sameTag(t, T::kLayer2) || sameTag(t, T::kLayerU2) || sameTag(t, T::kLayerU);
}

} // namespace

Ilvo7Parser::Ilvo7Parser(Ilvo7Format& format) : m_format(format), m_target(&format)
{
    setClearText(false);
    setNativeByteOrder(false);
}

Ilvo7Parser::~Ilvo7Parser() = default; // after NoxPageWarmer is complete

void Ilvo7Parser::resetState()
{
    m_target = &m_format;
    m_limit = 0;
    m_recEnd = 0;
    m_recSize = 0;
    m_opEnd = 0;
    m_opKind = OpKind::EndOfFile;
    m_lastWasEndTag = false;
    m_stop = false;
    m_cancelled = false;
    m_atLineStart = false;
    m_depth = 0;
    m_hasPending = false;
    m_truncated = false;
    m_truncatedRecord.clear();
}

// Opening ------------------------------------------------------------------

bool Ilvo7Parser::parseFile(const char* path, int, int)
{
    resetState();
    if (!path)
        return onError(kMsgCannotOpen);
    // The directory part is never longer than the path itself.
    std::vector<char> dir(std::strlen(path) + 1, '\0');
    bool asNox = false;
    if (!openFile(path, ".mrv", dir.data(), "rb", false) && !openFile(path, ".tvx", dir.data(), "rb", false)) {
        if (!openFile(path, ".nox", dir.data(), "rb", false))
            return onError(kMsgCannotOpen);
        asNox = true;
    }
    return parseOpened(asNox, dir.data());
}

bool Ilvo7Parser::parseBuffer(const void* data, std::size_t size, bool asNox)
{
    resetState();
    if (!openBuffer(data, size, false))
        return onError(kMsgCannotOpen);
    return parseOpened(asNox, "");
}

bool Ilvo7Parser::parseOpened(bool openedAsNox, const char* dir)
{
    if (!readHeader()) {
        closeFile();
        return false;
    }
    m_version = readInt();
    m_readError = false; // a header cut short reads as an empty file
    if (openedAsNox && m_version < 700) {
        closeFile();
        return onError(kMsgTooOld);
    }
    m_format.setPath(KString::fromUtf8(dir));
    m_limit = fileLength();
    m_format.setArrayDonor(this);
    while (!readNode(T::kEof)) {
    }
    m_format.setArrayDonor(nullptr);
    return finish();
}

bool Ilvo7Parser::finish()
{
    if (m_truncated && !getErrorMessage()) {
        setErrorContext(m_truncatedRecord.data(), m_truncatedRecord.size());
        onError(kMsgNotValid);
    }
    const bool failed = getErrorMessage() != nullptr;
    closeFile();
    return !failed;
}

bool Ilvo7Parser::getFileInfo(const char* path, int& version, std::string& a, std::string& b, std::string& c)
{
    resetState();
    if (!path || !openFile(path, ".nox", nullptr, "rb", false))
        return onError(kMsgCannotOpen);
    if (!readHeader()) {
        closeFile();
        return false;
    }
    version = readInt();
    m_readError = false;
    m_limit = fileLength();
    std::string tag;
    for (;;) {
        readOp(tag);
        if (m_opKind != OpKind::Record)
            break;
        if (sameTag(tag, T::kInfo)) {
            m_recEnd = m_opEnd;
            std::string x = fName();
            std::string y = fName();
            std::string z = fName();
            if (fieldsOk()) {
                a = std::move(x);
                b = std::move(y);
                c = std::move(z);
            }
            break;
        }
        m_recEnd = m_opEnd;
        skipToRecordEnd();
    }
    return finish();
}

bool Ilvo7Parser::haveLayers(const char* path, int, int)
{
    resetState();
    if (!path)
        return false;
    if (!openFile(path, ".mrv", nullptr, "rb", false) && !openFile(path, ".tvx", nullptr, "rb", false) &&
        !openFile(path, ".nox", nullptr, "rb", false))
        return false;
    if (!readHeader()) {
        closeFile();
        return false;
    }
    const int version = readInt();
    m_readError = false;
    // The complete writer numbers its files 205 (version 2.5): the rule of
    // the old versions does not speak of them, their records do.
    if (version < 700 && std::memcmp(headerMagic(), T::kMagicComplete, 4) != 0) {
        closeFile();
        return false;
    }
    m_limit = fileLength();
    std::string tag;
    readOp(tag);
    if (m_opKind == OpKind::Record && sameTag(tag, T::kInfo)) {
        m_recEnd = m_opEnd;
        fName();
        fName();
        fName();
        if (fieldsOk())
            skipToRecordEnd();
        readOp(tag);
    }
    bool result = false;
    if (m_opKind == OpKind::Record && isLayerTag(tag)) {
        const std::string first = tag;
        m_recEnd = m_opEnd;
        skipToRecordEnd();
        readOp(tag);
        result = m_opKind == OpKind::Record && tag == first;
    }
    return finish() && result;
}

// Framing ------------------------------------------------------------------

bool Ilvo7Parser::fail()
{
    m_stop = true;
    if (!getErrorMessage())
        onError(kMsgNotValid);
    return false;
}

bool Ilvo7Parser::fieldsOk()
{
    if (getErrorMessage()) {
        m_stop = true;
        return false;
    }
    // Only a damaged file makes a field unreadable: the budget keeps binary
    // reads inside the file, and clear text stops at tags.
    if (hasReadError())
        return fail();
    return true;
}

bool Ilvo7Parser::enterNested()
{
    if (++m_depth > kMaxDepth)
        return fail();
    return true;
}

void Ilvo7Parser::skipToRecordEnd()
{
    if (!m_clearText && !m_stop && tell() < m_recEnd)
        seek(m_recEnd);
}

// Clear text has no sizes: a tag begins a line, and continuation lines
// (arrays) begin with a brace. Whatever a reader left on its record's
// lines, an unknown tag included, is discarded up to the next tag line.
bool Ilvo7Parser::clearTextNextTag()
{
    int c;
    if (!m_atLineStart) {
        do
            c = getc_();
        while (c != '\n' && c != EOF);
        if (c == EOF)
            return false;
    }
    m_atLineStart = false;
    for (;;) {
        c = getc_();
        if (c == EOF)
            return false;
        if (c >= 'A' && c <= 'Z') {
            ungetc_(c);
            return true;
        }
        while (c != '\n' && c != EOF)
            c = getc_();
        if (c == EOF)
            return false;
    }
}

// True when the record's line ends before the next field: the field is
// missing and reads as zero (the next line is a tag). The end of the file
// inside a record is a truncated file.
bool Ilvo7Parser::clearTextFieldMissing()
{
    if (m_atLineStart || m_stop)
        return true;
    int c;
    do
        c = getc_();
    while (c == ' ' || c == '\t' || c == '\r');
    if (c == EOF) {
        fail();
        return true;
    }
    if (c != '\n') {
        ungetc_(c);
        return false;
    }
    const int d = getc_();
    if (d == EOF) {
        fail();
        return true;
    }
    ungetc_(d);
    if (d >= 'A' && d <= 'Z') {
        m_atLineStart = true;
        return true;
    }
    ungetc_('\n');
    return false;
}

int Ilvo7Parser::readOp(std::string& tag)
{
    tag.assign(T::kEof, 8);
    m_opKind = OpKind::EndOfFile;
    if (m_hasPending) {
        m_hasPending = false;
        tag.assign(m_pendingTag, 8);
        setErrorContext(m_pendingTag, 8);
        m_opKind = OpKind::Record;
        m_opEnd = m_pendingEnd;
        return int(m_opEnd - tell());
    }
    if (m_stop || getErrorMessage()) {
        m_stop = true;
        return 0;
    }
    if (!m_clearText && tell() >= m_limit) {
        // The container's content is over (at top level: the file's).
        if (m_limit < fileLength())
            m_opKind = OpKind::EndOfContainer;
        else
            endOfFile();
        return 0;
    }
    if (m_cancelled || !updateProgressBar(int(std::min<std::int64_t>(tell(), INT_MAX)))) {
        m_cancelled = true;
        m_stop = true;
        return 0;
    }
    char t[8];
    const bool readErrorBefore = m_readError;
    if (m_clearText) {
        setErrorContext(nullptr, 0);
        if (!clearTextNextTag() || rawRead(t, 8) != 8) {
            m_readError = readErrorBefore; // no tag: the end, not a damaged field
            endOfFile();
            return 0;
        }
        tag.assign(t, 8);
        setErrorContext(t, 8);
        if (sameTag(t, T::kEof)) {
            m_stop = true;
            return 0;
        }
        m_opKind = OpKind::Record;
        m_opEnd = 0;
        return 0;
    }
    setErrorContext(nullptr, 0);
    const std::int64_t left = m_limit - tell();
    if (left < 8) {
        if (m_limit < fileLength())
            fail(); // a record cannot start this close to its container's end
        endOfFile();
        return 0;
    }
    if (rawRead(t, 8) != 8) {
        m_readError = readErrorBefore;
        endOfFile();
        return 0;
    }
    tag.assign(t, 8);
    setErrorContext(t, 8);
    if (sameTag(t, T::kEof)) {
        m_stop = true;
        return 0;
    }
    if (left < 12) {
        fail();
        return 0;
    }
    const std::int32_t size = readInt();
    if (size < 0) {
        fail();
        return 0;
    }
    std::int64_t end = tell() + size;
    if (end > m_limit) {
        // A container cut off by the end of the file still gets its
        // present records and its closing callback; the read then fails.
        // Anything else running past its container is corrupt.
        if (m_limit < fileLength() || !isContainerTag(t)) {
            fail();
            return 0;
        }
        end = m_limit;
        if (!m_truncated)
            m_truncatedRecord.assign(t, 8);
        m_truncated = true;
    }
    m_opKind = OpKind::Record;
    m_opEnd = end;
    return int(end - tell());
}

void Ilvo7Parser::endOfFile()
{
    // The end of the file while a container or counted record waits for
    // more is a truncated file; at the top level a missing end marker is
    // tolerated.
    if (m_depth > 0 && !m_cancelled && !m_stop)
        m_truncated = true;
    m_stop = true;
}

bool Ilvo7Parser::readNode(const char* endTag)
{
    std::string tag;
    readOp(tag);
    m_lastWasEndTag = false;
    if (m_opKind != OpKind::Record)
        return true;
    const std::int64_t end = m_opEnd;
    m_recEnd = end;
    if (sameTag(tag, endTag)) {
        m_lastWasEndTag = true;
        skipToRecordEnd();
        return true;
    }
    if (const TagEntry* e = lookupTag(tag.data())) {
        m_recSize = m_clearText ? 0 : end - tell();
        m_nextSlot = 0;
        m_pointSlots.next = m_uvSlots.next = m_floatSlots.next = m_intSlots.next = 0;
        (this->*(e->read))();
        fieldsOk();
        m_recEnd = end;
        skipToRecordEnd();
        return false;
    }
    // Unknown (or an END record outside its loop): binary skips it by its
    // size; clear text drops its lines at the next tag.
    skipToRecordEnd();
    return false;
}

// A container's records end at its declared end; its END record follows.
void Ilvo7Parser::readNested(const char* endTag)
{
    const std::int64_t end = m_recEnd;
    const bool binary = !m_clearText;
    if (enterNested()) {
        const std::int64_t saved = m_limit;
        if (binary)
            m_limit = end;
        while (!readNode(endTag)) {
        }
        m_limit = saved;
    }
    leaveNested();
    const bool sawEndTag = m_lastWasEndTag;
    if (m_stop || m_clearText)
        return;
    if (sawEndTag) {
        m_recEnd = end;
        skipToRecordEnd();
        return;
    }
    expectEnd(endTag);
}

void Ilvo7Parser::expectEnd(const char* endTag)
{
    std::string tag;
    readOp(tag);
    if (m_opKind != OpKind::Record)
        return;
    if (sameTag(tag, endTag)) {
        m_recEnd = m_opEnd;
        skipToRecordEnd();
        return;
    }
    // Not ours: the enclosing loop reads it.
    m_hasPending = true;
    std::memcpy(m_pendingTag, tag.data(), 8);
    m_pendingEnd = m_opEnd;
}

// Records that follow a closed leaf and belong to it, by count.
void Ilvo7Parser::readFollowOn(std::int64_t count)
{
    skipToRecordEnd();
    if (enterNested()) {
        for (std::int64_t i = 0; i < count && !m_stop; ++i)
            if (readNode(T::kEof))
                break;
    }
    leaveNested();
}

bool Ilvo7Parser::readBareName(std::string& out)
{
    out.clear();
    if (m_stop)
        return false;
    if (!m_clearText) {
        // Bare names lie between records, inside the enclosing container.
        m_recEnd = m_limit;
        if (room() < 4)
            return false;
    } else if (clearTextFieldMissing()) {
        return false;
    }
    out = fName();
    return fieldsOk();
}

void Ilvo7Parser::readParamEntries(std::int64_t count, int recordsPerEntry)
{
    skipToRecordEnd();
    if (enterNested()) {
        bool ended = false;
        for (std::int64_t i = 0; i < count && !ended && !m_stop; ++i) {
            std::string name;
            if (!readBareName(name))
                break;
            m_target->setName(name.c_str());
            for (int r = 0; r < recordsPerEntry && !ended; ++r)
                ended = readNode(T::kEof);
        }
        if (!ended)
            readNode(T::kEof); // the closing record
    }
    leaveNested();
}

// Dispatch -----------------------------------------------------------------

// The five tables of the format are disjoint, so one sorted table serves;
// tags without a reader (END records outside their loop, "TEXTIMG ") are
// absent and skipped by their size. The tests of the dispatch that are not
// table entries are entries too.
const Ilvo7Parser::TagEntry* Ilvo7Parser::lookupTag(const char* tag8)
{
    using P = Ilvo7Parser;
    static const TagEntry kEntries[] = {
        // first table
        {T::kInfo, &P::readInfo},
        {T::kClearText, &P::readClearText},
        // second table
        {T::kLayerU2, &P::readLayerInfo},
        {T::kLayerU, &P::readLayerInfoUOld},
        {T::kLayer2, &P::readLayerInfoAscii},
        {T::kLayer, &P::readLayerInfoAscii},
        {T::kGroupU2, &P::readGroup},
        {T::kGroupU, &P::readGroupUOld},
        {T::kGroup, &P::readGroupAscii},
        {T::kCtrl, &P::readCtrl},
        {T::kInstU2, &P::readInstance},
        {T::kInstU, &P::readInstanceUOld},
        {T::kInst, &P::readInstanceAscii},
        {T::kInstIndex, &P::readInstanceIndex},
        {T::kShapeU2, &P::readShape},
        {T::kShapeU, &P::readShapeUOld},
        {T::kShape, &P::readShapeAscii},
        {T::kTransform, &P::readTransform},
        {T::kCamera, &P::readCameraOld},
        {T::kCameraU, &P::readCameraUOld},
        {T::kCameraU2, &P::readCamera},
        {T::kCamera2, &P::readCameraAscii},
        {T::kView, &P::readViewOld},
        {T::kView2, &P::readView},
        {T::kInvisible, &P::readInvisible},
        {T::kLocked, &P::readLocked},
        // third table
        {T::kLayerNum, &P::readLayer},
        {T::kPlSet, &P::readPlSet},
        {T::kFaceSet, &P::readFaceSet},
        {T::kFaceSetUVW, &P::readFaceSetUVW},
        {T::kQuadMesh, &P::readQuadMesh},
        {T::kQuadMeshUVW, &P::readQuadMeshUVW},
        {T::kQuadWire, &P::readQuadWire},
        {T::kNurbsCurve, &P::readNurbsCurve},
        {T::kNurbsSurface, &P::readNurbsSurf},
        {T::kBrepExt, &P::readBrepExtOLD},
        {T::kBrepExt2, &P::readBrepExtOLD2},
        {T::kBrepExt3, &P::readBrepExtOLD3},
        {T::kBrepExt4, &P::readBrepExt},
        {T::kNurbsCurveExt, &P::readNurbsCurveExt},
        {T::kBrep, &P::readBrepOLD},
        {T::kBrep2, &P::readBrepOLD2},
        {T::kIwBrep3, &P::readIwBrep},
        {T::kBrep3, &P::readBrep},
        {T::kIwBrep2, &P::readIwBrepOLD2},
        {T::kIwBrep, &P::readIwBrepOLD},
        {T::kBrepNurbsSurface, &P::readBrepNurbsSurf},
        {T::kTrims, &P::readBeginTrims},
        {T::kEndTrims, &P::readEndTrims},
        {T::kTrimLoop, &P::readTrimLoop},
        {T::kTrimCurve, &P::readTrimCurve},
        {T::kEndBrep, &P::readEndBrep},
        {T::kConvert2Nurbs, &P::readConvert2Nurbs},
        {T::kArcCSA, &P::readArcCSAOld},
        {T::kArcCSA2, &P::readArcCSA},
        {T::kArcSEI, &P::readArcSEI},
        {T::kArcSET, &P::readArcSET},
        {T::kBend, &P::readBendOld},
        {T::kBend2, &P::readBend},
        {T::kBoolOps, &P::readBoolOps},
        {T::kBump, &P::readBump},
        {T::kCircle, &P::readCircle},
        {T::kCone, &P::readCone},
        {T::kDoubleSweep, &P::readDoubleSweepOld},
        {T::kDoubleSweep2, &P::readDoubleSweep},
        {T::kExtrude, &P::readExtrCurve},
        {T::kGordon, &P::readGordon},
        {T::kMakeManifold, &P::readMakeManifold},
        {T::kNffd, &P::readNFFD},
        {T::kNSided, &P::readNsided},
        {T::kRuled, &P::readRuledOld},
        {T::kRuled2, &P::readRuledOld2},
        {T::kRuled3, &P::readRuled},
        {T::kSoften, &P::readSoften},
        {T::kSmoothCurve, &P::readSmoothCurve},
        {T::kSmoothSurface, &P::readSmoothSurf},
        {T::kFilletSurface, &P::readFilletSurf},
        {T::kSpherize, &P::readSpherize},
        {T::kSweep, &P::readSweepCurve},
        {T::kThick, &P::readThick},
        {T::kTextU2, &P::readText},
        {T::kTextU, &P::readTextUOld},
        {T::kText, &P::readTextAscii},
        {T::kWrap, &P::readWrap},
        {T::kMatTextU, &P::readMaterial},
        {T::kMaterial, &P::readMaterialOld},
        {T::kMatText, &P::readMaterialOld2},
        {T::kLinkId, &P::readLinkID},
        {T::kMatName, &P::readMaterialName},
        {T::kTexImageA, &P::readTextureImage},
        {T::kTexture, &P::readTexture},
        {T::kMapping, &P::readMapping},
        {T::kTexAlgo2D, &P::readTextureAlgo2D},
        {T::kTexAlgo3D, &P::readTextureAlgo3D},
        {T::kTexColormap, &P::readColormap},
        {T::kTypeName, &P::readShapeType},
        {T::kBeginParam2, &P::readBeginParam},
        {T::kBeginParamOld2, &P::readBeginParamOld2},
        {T::kBeginParamOld, &P::readBeginParamOld},
        {T::kEndParam, &P::readEndParam},
        {T::kParamProperty, &P::readParamProperty},
        {T::kParamAngle, &P::readAngleParam},
        {T::kParamBool, &P::readBoolParam},
        {T::kParamEnum, &P::readBeginEnumParam},
        {T::kParamEndEnum, &P::readEndEnumParam},
        {T::kParamFloat, &P::readFloatParam},
        {T::kParamInt, &P::readIntParam},
        {T::kParamDistance, &P::readDistParam},
        {T::kParamSweepScale, &P::readSweepScaleParam},
        {T::kParamPoint, &P::readPointParam},
        {T::kParamString, &P::readStringParam},
        {T::kParamVectOld, &P::readVectParamOld},
        {T::kParamVectorOld2, &P::readVectParamOld2},
        {T::kParamVector2, &P::readVectParam},
        {T::kParamTangent, &P::readTangParam},
        {T::kParamFloatArray, &P::readFloatArrayParam},
        {T::kSubSelection, &P::readSubSelection},
        {T::kEndSubSelection, &P::readEndSubSelection},
        {T::kMemoSelect, &P::readMemoSelectEntry},
        {T::kEndMemoSelect, &P::readEndMemoSelectEntry},
        {T::kSelect, &P::readSelection},
        {T::kMeasure2, &P::readMeasure},
        {T::kMeasure, &P::readMeasureAny},
        {T::kGridTextures, &P::readGridTextures},
        {T::kBeginDGGeom, &P::readBeginDGGeom},
        // fourth table
        {T::kEndDGGeom, &P::readEndDGGeom},
        {T::kBuildErrors, &P::readBuildErrors},
        {T::kBuildWarnings, &P::readBuildWarnings},
        {T::kMatId, &P::readMatId},
        {T::kMatItemU2, &P::readMatItem},
        {T::kMatItemU, &P::readMatItemUOld},
        {T::kMatItem, &P::readMatItemAscii},
        {T::kTexItem3, &P::readTexItem},
        {T::kTexItem, &P::readTexItemOLD},
        {T::kTexItem2, &P::readTexItemOLD2},
        {T::kImageFileItemU2, &P::readImageFileItem},
        {T::kImageFileItemU, &P::readImageFileItemUOld},
        {T::kImageFileItem, &P::readImageFileItemAscii},
        {T::kImageBitmapItem, &P::readImageBitmapDropped},
        // fifth table
        {T::kFaceSetIndexedUVs, &P::readFaceSetIndexedUVs},
        {T::kMatDomainU2, &P::readMaterialDomain},
        {T::kMatDomainU, &P::readMaterialDomainUOld},
        {T::kMatDomain, &P::readMaterialDomainAscii},
        {T::kFaceDomain, &P::readFaceDomain},
        {T::kSymmetry2, &P::readSymmetryCacheData},
        {T::kSymmetry, &P::readSymmetryCacheDataOLD},
        {T::kCCPoints, &P::readCatmullClarkPointsDisp},
        {T::kCCPacked, &P::readCatmullClarkPackedPointsDisp},
    };
    constexpr std::size_t kCount = sizeof kEntries / sizeof kEntries[0];
    struct Keyed {
        std::uint64_t key;
        const TagEntry* entry;
    };
    auto keyOf = [](const char* t) {
        std::uint64_t k = 0;
        for (int i = 0; i < 8; ++i)
            k = (k << 8) | (unsigned char)t[i];
        return k;
    };
    static const std::array<Keyed, kCount> kSorted = [&] {
        std::array<Keyed, kCount> s{};
        for (std::size_t i = 0; i < kCount; ++i)
            s[i] = {keyOf(kEntries[i].tag), &kEntries[i]};
        std::sort(s.begin(), s.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        return s;
    }();
    const std::uint64_t k = keyOf(tag8);
    auto it = std::lower_bound(kSorted.begin(), kSorted.end(), k,
                               [](const Keyed& a, std::uint64_t v) { return a.key < v; });
    return it != kSorted.end() && it->key == k ? it->entry : nullptr;
}
