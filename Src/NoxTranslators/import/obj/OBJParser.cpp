#include "OBJParser.h"

#include "LineReader.h"
#include "MTLData.h"
#include "OBJ2IlvoData.h"
#include "OBJFormat.h"
#include "ObjChunk.h"
#include "ObjChunkFeed.h"
#include "ObjIndexScan.h"
#include "TextScan.h"

#include "NoxServices.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <thread>

#include <sys/stat.h>

const char* const OBJParser::s_objKeywords[kKeywordCount] = {
    "#",
    "bmat u",
    "bmat v",
    "con",
    "cstype bmatrix",
    "cstype bezier",
    "cstype bspline",
    "cstype cardinal",
    "cstype taylor",
    "cstype rat bmatrix",
    "cstype rat bezier",
    "cstype rat bspline",
    "cstype rat cardinal",
    "cstype rat taylor",
    "curv",
    "curv2",
    "curv3",
    "deg",
    "end",
    "f",
    "g",
    "hole",
    "parm u",
    "parm v",
    "s",
    "scrv",
    "surf",
    "trim",
    "usemtl",
    "v",
    "vn",
    "vt",
    "bsp",
    "bzp",
    "cdc",
    "res",
    "maplib",
    "usermap",
    "mg",
    "mtllib",
    "bevel",
    "c interp",
    "d interp",
    "shadow obj",
    "trace obj",
    "ctech",
    "stech",
    "lod",
    "sp",
    "l",
    "p",
    "vp",
    "o",
    "group",
};

OBJParser::OBJParser(OBJFormat& format) : m_library(std::make_unique<MTLData>()), m_format(format)
{
    addKeywords(s_objKeywords, kKeywordCount);
}

OBJParser::~OBJParser()
{
    stopProgressBar();
}

using namespace objindex;

namespace {

// Threads for a text of this many bytes each, at most kMaxThreads; chunks of
// kParallelChunk bytes, so that each block's work spreads evenly.
constexpr std::size_t kBytesPerThread = std::size_t(4) << 20;
constexpr std::size_t kMaxThreads = 8;
constexpr std::size_t kParallelChunk = std::size_t(256) << 10;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

const char* skipSet(const char* p, const char* end, const char* set)
{
    while (p < end && *p && std::strchr(set, *p))
        ++p;
    return p;
}

} // namespace

bool OBJParser::nextContinuationLine(const char*& text)
{
    if (!m_lineSaved && m_lineBegin) {
        // What a message about the statement shows, before its text may go.
        m_lineLength = std::size_t(m_lineEnd - m_lineBegin);
        m_lineHead.assign(m_lineBegin, std::min<std::size_t>(m_lineLength, 61));
        m_lineSaved = true;
    }
    const char* b;
    const char* e;
    if (!m_lines || !m_lines->next(b, e))
        return false;
    text = b;
    m_textEnd = e + 1;
    return true;
}

// Index lists: the first vertex chooses the format, blanks separate vertices,
// a backslash continues the list on the next line (joined in this loop, not
// by recursion), and any other character behind a vertex ends the list.
bool OBJParser::readVertexIndices(const char* p, int allowed)
{
    m_v.clear();
    m_vt.clear();
    m_vn.clear();
    int format = 0;
    int vals[3] = {0, 0, 0};
    char behind = 0;
    const char* next = nullptr;
    auto append = [&] {
        m_v.push_back(vals[0]);
        if (format == kFmtVtn || format == kFmtVt)
            m_vt.push_back(vals[1]);
        if (format == kFmtVtn || format == kFmtVn)
            m_vn.push_back(vals[2]);
    };
    for (;;) {
        p = objscan::skipBlanks(p, m_textEnd);
        if (format == 0) {
            for (int f : kFormatOrder)
                if ((allowed & f) && scanVertex(p, m_textEnd, f, vals, behind, next) == conversionsOf(f)) {
                    format = f;
                    break;
                }
            if (format == 0)
                return false;
        } else if (scanVertex(p, m_textEnd, format, vals, behind, next) != conversionsOf(format)) {
            return false;
        }
        append();
        bool continued = false;
        while (behind == ' ') {
            const char* q = objscan::skipBlanks(next, m_textEnd);
            if (q >= m_textEnd || *q == '\n' || *q == '\r')
                return true;
            if (*q == '\\') {
                continued = true;
                break;
            }
            if (scanVertex(q, m_textEnd, format, vals, behind, next) != conversionsOf(format))
                return false;
            append();
        }
        if (!continued)
            return true;
        if (!nextContinuationLine(p))
            return false;
    }
}

bool OBJParser::readFloatList(const char* p)
{
    m_floats.clear();
    for (;;) {
        if (p >= m_textEnd || *p == '\n' || *p == '\0')
            return true;
        if (*p == ' ') {
            ++p;
            continue;
        }
        if (*p == '\\') {
            if (!nextContinuationLine(p))
                return false;
            continue;
        }
        float value;
        const char* q = objscan::scanFloat(p, m_textEnd, value);
        if (!q || q >= m_textEnd) // "%g%c" wants a character behind the number
            return false;
        m_floats.push_back(value);
        p = q;
    }
}

void OBJParser::readFreeFormElement(int keyword)
{
    float range[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (keyword == kCurv2) {
        m_error = !readVertexIndices(m_rest, kFmtAll) || m_error;
    } else {
        const int wanted = keyword == kCurv ? 2 : 4;
        int k = objscan::scanFloats(m_rest, m_textEnd, range, wanted);
        const char* p = m_rest;
        for (int i = 0; i < k; ++i) {
            const void* blank = std::memchr(p, ' ', std::size_t(m_textEnd - p));
            if (!blank) {
                m_error = true;
                p = m_textEnd;
                break;
            }
            p = static_cast<const char*>(blank) + 1;
        }
        bool listFailed = !readVertexIndices(p, kFmtAll);
        m_error = m_error || listFailed || k != wanted;
    }
    if (m_curveType == -1) {
        m_error = false;
        return;
    }
    if (m_error) {
        m_openElement = -1;
        return;
    }
    m_openElement = keyword;
    const int n = int(m_v.size());
    switch (keyword) {
    case kCurv:
        m_data->startNurbsCurve(m_curveType, range[0], range[1], n, m_v.data(), m_vt.data(), m_vn.data());
        break;
    case kSurf:
        m_data->startNurbsPatch(m_curveType, range[0], range[1], range[2], range[3], n, m_v.data(), m_vt.data(),
                                m_vn.data());
        break;
    default:
        m_data->startTrimCurve(m_curveType, n, m_v.data());
        break;
    }
}

// "trim", "hole" and "scrv": triples of u0, u1 and a curve number. The text is
// walked past each value by character sets, as the format's own readers do;
// a walk that makes no progress ends the loop.
void OBJParser::readTrimLoop()
{
    static const char* const kNumber = "+-0123456789.,";
    static const char* const kGap = " \n\t\\";
    m_error = true;
    m_data->beginTrimLoop();
    const char* p = m_rest;
    const char* end = m_textEnd;
    while (p < end && *p) {
        const char* start = p;
        double u0, u1;
        int curve;
        if (!objscan::scanDouble(p, end, u0))
            break;
        p = skipSet(skipSet(p, end, kNumber), end, kGap);
        if (!objscan::scanDouble(p, end, u1))
            break;
        p = skipSet(skipSet(p, end, kNumber), end, kGap);
        if (!objscan::scanInt(p, end, curve))
            break;
        p = skipSet(skipSet(p, end, "-0123456789"), end, kGap);
        m_data->callTrim(u0, u1, curve);
        m_error = false;
        if (p == start)
            break;
    }
}

void OBJParser::readMaterialLibraries()
{
    if (!m_readLibraries)
        return;
    m_scratch.assign(m_rest, m_textEnd);
    std::vector<const char*> words;
    getSubStrings(m_scratch.data(), " \n", words);
    for (const char* word : words) {
        // An absolute path is the file's own choice and is honoured; a
        // relative one may not climb out of the file's folder.
        if (leavesFolder(word))
            continue;
        // Each library is read once per parse: a file naming one library
        // many times does not make the read cost grow with it.
        // Only a regular file: a named FIFO would block the read and a device
        // such as /dev/zero never end it.
        std::string path = buildLongFileName(m_directory, word);
        std::error_code ec;
        if (m_librariesRead.insert(path).second && std::filesystem::is_regular_file(path, ec))
            m_mtlParser.parseFile(path.c_str(), m_library.get());
    }
}

void OBJParser::readGroup()
{
    if (m_firstGroupOnly && !m_firstGroup)
        return;
    m_scratch.assign(m_rest, m_textEnd);
    std::vector<const char*> words;
    getSubStrings(m_scratch.data(), " \n", words);
    if (words.size() > std::size_t(kMaxGroupDepth)) {
        m_error = true;
        return;
    }
    PyxArray<const char*> names(words.begin(), words.end());
    if (names.empty())
        names.push_back("default");
    m_data->newGroup(names);
    m_firstGroup = false;
}

void OBJParser::handleLine(int keyword)
{
    const char* rest = m_rest;
    const char* end = m_textEnd;
    switch (keyword) {
    case kV: {
        float f[4];
        int n = objscan::scanFloats<true>(rest, end, f, 4);
        if (n == 3)
            m_data->addVertex(f[0], f[1], f[2]);
        else if (n == 4)
            m_data->addVertex(f[0], f[1], f[2], f[3]);
        else
            m_error = true;
        break;
    }
    case kVt: {
        float f[3];
        int n = objscan::scanFloats<true>(rest, end, f, 3);
        if (n == 3)
            m_data->addTextCoord(f[0], f[1], f[2]);
        else if (n == 2)
            m_data->addTextCoord(f[0], f[1]);
        else if (n == 1)
            m_data->addTextCoord(f[0]);
        else
            m_error = true;
        break;
    }
    case kVn: {
        float f[3];
        if (objscan::scanFloats<true>(rest, end, f, 3) == 3)
            m_data->addVertexNormal(f[0], f[1], f[2]);
        else
            m_error = true;
        break;
    }
    case kVp: {
        float f[3];
        int n = objscan::scanFloats(rest, end, f, 3);
        if (n == 3)
            m_data->addPVertex(f[0], f[1], f[2]);
        else if (n == 2)
            m_data->addPVertex(f[0], f[1]);
        else
            m_error = true;
        break;
    }
    case kF: {
        // The flag speaks of the last element line only: a good face clears
        // it, so a bad line before it is skipped rather than failing the read.
        m_error = !readVertexIndices(rest, kFmtAll);
        if (m_error)
            break;
        const int n = int(m_v.size());
        // A face without one texture coordinate per corner uses the default
        // one. Index 0 addresses no coordinate of the file, so the collector
        // gives it the default at replay, behind every coordinate the file
        // has: adding the default to the list now would move every later
        // "vt" one place from its number.
        if (int(m_vt.size()) != n)
            m_vt.assign(std::size_t(n), 0);
        m_data->addFace(n, m_v.data(), m_vt.data(), m_vn.empty() ? nullptr : m_vn.data());
        break;
    }
    case kL:
        m_error = !readVertexIndices(rest, kFmtV | kFmtVt);
        if (!m_error)
            m_data->addLine(int(m_v.size()), m_v.data(), m_vt.empty() ? nullptr : m_vt.data());
        break;
    case kP:
        m_error = !readVertexIndices(rest, kFmtV);
        if (!m_error)
            m_data->addPoint(int(m_v.size()), m_v.data());
        break;
    case kG:
    case kGroup:
        readGroup();
        break;
    case kO:
        m_scratch.assign(rest, end - 1);
        m_data->setObjectName(m_scratch.c_str());
        break;
    case kUsemtl:
        m_scratch = trimmedName(rest, end);
        m_data->setObjectMaterial(m_library->createMaterial(m_scratch.c_str()), m_library.get());
        break;
    case kMtllib:
        readMaterialLibraries();
        break;
    case kCstypeBmatrix:
    case kCstypeBezier:
    case kCstypeBspline:
    case kCstypeCardinal:
    case kCstypeTaylor:
    case kCstypeRatBmatrix:
    case kCstypeRatBezier:
    case kCstypeRatBspline:
    case kCstypeRatCardinal:
    case kCstypeRatTaylor:
        m_curveType = m_data->acceptNurbsType(keyword) ? keyword : -1;
        break;
    case kDeg:
        if (m_curveType != -1) {
            int du, dv;
            if (const char* q = objscan::scanInt(rest, end, du)) {
                if (objscan::scanInt(q, end, dv))
                    m_data->setNurbsPDeg(du, dv);
                else
                    m_data->setNurbsCDeg(du);
            }
        }
        break;
    case kCurv:
    case kCurv2:
    case kSurf:
        readFreeFormElement(keyword);
        break;
    case kParmU:
        if (m_openElement != -1) {
            m_error = !readFloatList(rest);
            if (!m_error)
                m_data->setUKnots(int(m_floats.size()), m_floats.data());
        }
        break;
    case kParmV:
        if (m_openElement == kSurf) {
            m_error = !readFloatList(rest);
            if (!m_error)
                m_data->setVKnots(int(m_floats.size()), m_floats.data());
        }
        break;
    case kEnd:
        if (m_openElement == kCurv)
            m_data->endNurbsCurve();
        else if (m_openElement == kCurv2)
            m_data->endTrimCurve();
        else if (m_openElement == kSurf)
            m_data->endNurbsPatch();
        m_openElement = -1;
        break;
    case kTrim:
    case kHole:
    case kScrv:
        readTrimLoop();
        break;
    default:
        break;
    }
}

bool OBJParser::parseFile(const char* path, bool flipTextures, bool firstGroupOnly, bool objectVertices)
{
    std::unique_ptr<std::FILE, FileCloser> file(openFile(path, ".obj", m_directory));
    if (!file)
        return false;
    m_readLibraries = true;
    std::setvbuf(file.get(), nullptr, _IONBF, 0); // the reader reads in blocks of its own
    struct stat st {};
    const std::size_t size =
        ::fstat(::fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode) ? std::size_t(st.st_size) : 0;
    return parseStream(file.get(), size, flipTextures, firstGroupOnly, objectVertices);
}

bool OBJParser::parseBuffer(std::string_view text, const char* directory, bool flipTextures, bool firstGroupOnly,
                            bool objectVertices)
{
    m_directory = directory ? directory : "";
    m_readLibraries = !m_directory.empty();
    if (m_readLibraries && m_directory.back() != '/')
        m_directory += '/';
    // A stream over the caller's bytes: the same line reader runs over memory.
    std::unique_ptr<std::FILE, FileCloser> file(
        ::fmemopen(const_cast<char*>(text.empty() ? "" : text.data()), text.size(), "rb"));
    if (!file)
        return false;
    return parseStream(file.get(), text.size(), flipTextures, firstGroupOnly, objectVertices);
}

void OBJParser::noteMalformed(const char* begin, const char* end, long long count)
{
    if (count > kMalformedLogged)
        return;
    std::size_t length = std::size_t(end - begin);
    if (m_lineSaved) {
        begin = m_lineHead.data();
        end = begin + m_lineHead.size();
        length = m_lineLength;
    }
    // The statement as the user wrote it, cut short and without control
    // characters, so that the log stays one readable line.
    std::string text;
    for (const char* p = begin; p < end && text.size() < 60; ++p)
        text += (unsigned char)*p < 0x20 || *p == 0x7f ? '?' : *p;
    if (length > 60)
        text += "...";
    NoxSdkLog::out("OBJ: malformed statement skipped: \"%s\"", text.c_str());
}

bool OBJParser::processLine(const char* begin, const char* end)
{
    m_rest = nullptr;
    m_textEnd = end + 1;
    m_lineBegin = begin;
    m_lineEnd = end;
    m_lineSaved = false;
    const char* rest = begin;
    m_keyword = parseKeyword(begin, end, &rest);
    // Text files hold no NUL byte: a file that does is no OBJ file, even
    // where its first lines looked like one.
    if (m_keyword != kComment && std::memchr(begin, 0, std::size_t(end - begin))) {
        m_binary = true;
        return false;
    }
    m_rest = rest;
    m_error = false;
    handleLine(m_keyword);
    // One rule for the whole file: a malformed statement is skipped and
    // said, wherever it stands; the rest of the file is read.
    if (m_error)
        noteMalformed(begin, end, ++m_malformed);
    else if (m_keyword >= 0 && m_keyword != kComment)
        m_readable = true;
    m_lineSaved = false;
    m_lineBegin = m_lineEnd = nullptr;
    return true;
}

class OBJParser::ReaderLines : public LineSource {
public:
    explicit ReaderLines(LineReader& reader) : m_reader(reader) {}
    bool next(const char*& begin, const char*& end) override { return m_reader.next(begin, end); }

private:
    LineReader& m_reader;
};

void OBJParser::readLineByLine(LineReader& reader)
{
    ReaderLines lines(reader);
    m_lines = &lines;
    const char* begin;
    const char* end;
    while (reader.next(begin, end))
        if (!processLine(begin, end))
            break;
    m_readerDropped = reader.droppedLines();
    m_lines = nullptr;
}

// The chunks' text line by line, with the line reader's rules (a CR, an LF
// or both end a line; empty lines are skipped; a line longer than the cap is
// dropped), from a statement the fast path left to the line handler on.
class OBJParser::ChunkLines : public LineSource {
public:
    ChunkLines(OBJParser& parser, ObjChunkFeed& feed, std::size_t maxLine)
        : m_parser(parser), m_feed(feed), m_maxLine(maxLine)
    {
    }
    void start(std::size_t chunk, const char* at)
    {
        m_chunk = chunk;
        m_at = at;
        m_current = m_feed.chunk(chunk);
        m_consumed = false;
    }
    std::size_t chunkIndex() const { return m_chunk; }

    bool next(const char*& begin, const char*& end) override
    {
        for (;;) {
            if (!skipLineEnds())
                return false;
            char* p = const_cast<char*>(m_at); // the feed's text is the caller's to write
            const char* stop = m_current->end;
            const void* nl = std::memchr(p, '\n', std::size_t(stop - p));
            const std::size_t beforeNl = nl ? std::size_t(static_cast<const char*>(nl) - p) : std::size_t(stop - p);
            const void* cr = std::memchr(p, '\r', beforeNl);
            char* eol = const_cast<char*>(static_cast<const char*>(cr ? cr : nl ? nl : stop - 1));
            m_consumed = true;
            m_at = eol + 1;
            if (std::size_t(eol - p) > m_maxLine) {
                ++m_parser.m_dropped;
                if (std::memchr(p, 0, std::size_t(eol - p)))
                    m_parser.m_droppedNul = true;
                continue;
            }
            *eol = '\n';
            begin = p;
            end = eol;
            return true;
        }
    }
    // True when the next line is a chunk's first, so that its record can be
    // replayed from its start.
    bool atChunkStart()
    {
        return skipLineEnds() ? !m_consumed : true;
    }

private:
    // Past the line ends at the current position, into the next chunk when
    // this one is done; false at the end of the text.
    bool skipLineEnds()
    {
        for (;;) {
            if (!m_current)
                return false;
            while (m_at < m_current->end && (*m_at == '\n' || *m_at == '\r'))
                ++m_at;
            if (m_at < m_current->end)
                return true;
            m_current = m_feed.chunk(++m_chunk);
            m_at = m_current ? m_current->begin : nullptr;
            m_consumed = false;
        }
    }

    OBJParser& m_parser;
    ObjChunkFeed& m_feed;
    std::size_t m_maxLine;
    std::size_t m_chunk = 0;
    ObjChunk* m_current = nullptr;
    const char* m_at = nullptr;
    bool m_consumed = false;
};

void OBJParser::readChunks(LineReader& reader, std::size_t chunkBytes, int threads, std::size_t maxLine,
                           std::size_t readAhead)
{
    const ObjChunkParser parser(*this, maxLine);
    ObjChunkFeed feed(reader, parser, chunkBytes, threads, readAhead);
    ChunkLines lines(*this, feed, maxLine);
    m_lines = &lines;
    std::size_t j = 0;
    while (ObjChunk* c = feed.chunk(j)) {
        // Indices counting back were converted against the chunk's own lists.
        const int baseV = m_data->vertexCount(), baseT = m_data->textCoordCount();
        for (std::uint32_t at : c->backV)
            c->corners[at] += baseV;
        for (std::uint32_t at : c->backT)
            c->cornerUVs[at] += baseT;
        m_readable = m_readable || c->readable;
        m_dropped += c->dropped;
        m_droppedNul = m_droppedNul || c->droppedNul;
        // The faces go to the collector as they are: the chunk gets new
        // lists, of the same size, for its next text.
        std::shared_ptr<ObjFaceArrays> faces;
        if (!c->faceStarts.empty()) {
            faces = std::make_shared<ObjFaceArrays>();
            faces->faceStarts.swap(c->faceStarts);
            faces->corners.swap(c->corners);
            faces->cornerUVs.swap(c->cornerUVs);
            c->faceStarts.reserve(faces->faceStarts.size());
            c->corners.reserve(faces->corners.size());
            c->cornerUVs.reserve(faces->cornerUVs.size());
        }
        const std::uint32_t faceCount = faces ? std::uint32_t(faces->faceStarts.size()) : 0;
        std::uint32_t doneV = 0, doneT = 0, doneF = 0;
        auto flush = [&](std::uint32_t v, std::uint32_t t, std::uint32_t f) {
            if (v > doneV)
                m_data->addVertices(v - doneV, c->xyz.data() + 3 * std::size_t(doneV),
                                    c->weights.empty() ? nullptr : c->weights.data() + doneV);
            if (t > doneT)
                m_data->addTextCoords(t - doneT, c->uvw.data() + 3 * std::size_t(doneT));
            if (f > doneF)
                m_data->addFaces(faces, doneF, f);
            doneV = v;
            doneT = t;
            doneF = f;
        };
        const char* serialFrom = nullptr;
        for (const ObjChunk::Event& e : c->events) {
            flush(e.vertices, e.uvs, e.faces);
            if (e.kind == ObjChunk::kStatement) {
                lines.start(j, e.end + 1);
                const_cast<char*>(e.end)[0] = '\n';
                processLine(e.begin, e.end);
            } else if (e.kind == ObjChunk::kMalformed) {
                noteMalformed(e.begin, e.end, ++m_malformed);
            } else if (e.kind == ObjChunk::kBinary) {
                m_binary = true;
                m_readerDropped = feed.readerDroppedBefore(j);
                m_lines = nullptr;
                return;
            } else {
                serialFrom = e.begin;
            }
        }
        if (!serialFrom) {
            flush(std::uint32_t(c->xyz.size() / 3), std::uint32_t(c->uvw.size() / 3), faceCount);
            feed.release(++j);
            continue;
        }
        // Line by line from the continued statement on, up to the first
        // chunk that no statement so read has entered.
        lines.start(j, serialFrom);
        const char* b;
        const char* e;
        while (lines.next(b, e)) {
            if (!processLine(b, e)) {
                m_readerDropped = feed.readerDroppedBefore(lines.chunkIndex());
                m_lines = nullptr;
                return;
            }
            if (lines.atChunkStart())
                break;
        }
        j = lines.chunkIndex();
        feed.release(j);
    }
    m_readerDropped = reader.droppedLines();
    m_lines = nullptr;
}

int OBJParser::threadsFor(std::size_t size)
{
    // Small files are read on the caller's thread: starting workers costs
    // more than they would save.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return int(std::clamp<std::size_t>(size / kBytesPerThread, 1, std::min(cores, kMaxThreads)));
}

bool OBJParser::parseStream(std::FILE* file, std::size_t size, bool flipTextures, bool firstGroupOnly,
                            bool objectVertices)
{
    // The lists grow with the text, so a file larger than the memory left
    // fails here; the host gets a failed read, never the exception. The
    // reader's threads are stopped and joined on the way out.
    try {
        return readStream(file, size, flipTextures, firstGroupOnly, objectVertices);
    } catch (const std::bad_alloc&) {
        m_error = false;
        m_rest = m_textEnd = nullptr;
        m_data = nullptr;
        NoxSdkLog::out("OBJ: not enough memory to read the file");
        return false;
    }
}

bool OBJParser::readStream(std::FILE* file, std::size_t size, bool flipTextures, bool firstGroupOnly,
                           bool objectVertices)
{
    initProgressBar(100);
    m_format.setFlipTextures(flipTextures);
    OBJ2IlvoData collector(m_format);
    m_data = &collector;
    m_firstGroup = true;
    m_firstGroupOnly = firstGroupOnly;
    m_error = false;
    m_librariesRead.clear();
    m_format.setPath(KString::fromUtf8(m_directory));
    m_malformed = 0;
    m_readable = m_binary = m_droppedNul = false;
    m_dropped = m_readerDropped = 0;

    const int threads = m_tuning.threads > 0 ? m_tuning.threads : threadsFor(size);
    const std::size_t chunkBytes = m_tuning.chunkBytes ? m_tuning.chunkBytes
                                   : threads > 1        ? kParallelChunk
                                                        : LineReader::kBlockSize;
    // The single-threaded read takes one chunk a block; with workers a block
    // holds a chunk for each. A small text needs no more than its size.
    const std::size_t maxLine = m_tuning.maxLine ? m_tuning.maxLine : LineReader::kMaxLine;
    std::size_t blockBytes = m_tuning.lineByLine ? LineReader::kBlockSize : chunkBytes * std::size_t(threads);
    if (size > 0)
        blockBytes = std::min(blockBytes, size + 1);
    LineReader reader(file, blockBytes, maxLine);
    if (m_tuning.lineByLine)
        readLineByLine(reader);
    else
        readChunks(reader, chunkBytes, threads, maxLine,
                   // The text held ahead stays an eighth of the file's; more
                   // than six blocks kept the workers no busier.
                   std::clamp<std::size_t>(size / (8 * blockBytes), 1, 6));
    const bool binary = m_binary || m_droppedNul || reader.droppedNul();
    const std::size_t dropped = m_readerDropped + m_dropped;
    if (dropped > 0) {
        m_malformed += (long long)dropped;
        NoxSdkLog::out("OBJ: %zu line(s) longer than %zu MB skipped", dropped, LineReader::kMaxLine >> 20);
    }
    if (m_malformed > kMalformedLogged)
        NoxSdkLog::out("OBJ: %lld malformed statements skipped in all", m_malformed);
    // A read error is a failed read, not a shorter file; so is a file whose
    // every statement was malformed.
    const bool failed = binary || reader.hadReadError() || (m_malformed > 0 && !m_readable);
    m_error = false;
    m_rest = m_textEnd = nullptr;
    m_data = nullptr;
    if (failed) {
        collector.error();
        return false;
    }
    collector.close(m_library.get(), objectVertices, true, m_tuning.lineByLine ? 1 : threads);
    m_curveType = -1;
    m_openElement = -1;
    return true;
}
