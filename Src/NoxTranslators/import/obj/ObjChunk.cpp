#include "ObjChunk.h"

#include "KeywordParser.h"
#include "OBJParser.h"
#include "ObjIndexScan.h"
#include "TextScan.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace objindex;

void ObjChunk::clear()
{
    begin = end = nullptr;
    xyz.clear();
    weights.clear();
    uvw.clear();
    normals = 0;
    faceStarts.clear();
    corners.clear();
    cornerUVs.clear();
    backV.clear();
    backT.clear();
    events.clear();
    readable = false;
    dropped = 0;
    droppedNul = false;
}

namespace {

// The first '\n' or '\r' at or after p, or stop. Reads in blocks of 16 bytes,
// which may pass stop: the text is padded.
inline const char* lineEnd(const char* p, const char* stop)
{
#if defined(__SSE2__)
    const __m128i nl = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; p < stop; p += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned m = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, nl), _mm_cmpeq_epi8(b, cr))));
        if (m) {
            const char* q = p + __builtin_ctz(m);
            return q < stop ? q : stop;
        }
    }
    return stop;
#else
    while (p < stop && *p != '\n' && *p != '\r')
        ++p;
    return p;
#endif
}

// What the line handler does with a statement other than v, vt, vn and f:
// nothing (it is only readable), or something of its own.
bool hasHandler(int keyword)
{
    switch (keyword) {
    case OBJParser::kVp:
    case OBJParser::kL:
    case OBJParser::kP:
    case OBJParser::kG:
    case OBJParser::kGroup:
    case OBJParser::kO:
    case OBJParser::kUsemtl:
    case OBJParser::kMtllib:
    case OBJParser::kCstypeBmatrix:
    case OBJParser::kCstypeBezier:
    case OBJParser::kCstypeBspline:
    case OBJParser::kCstypeCardinal:
    case OBJParser::kCstypeTaylor:
    case OBJParser::kCstypeRatBmatrix:
    case OBJParser::kCstypeRatBezier:
    case OBJParser::kCstypeRatBspline:
    case OBJParser::kCstypeRatCardinal:
    case OBJParser::kCstypeRatTaylor:
    case OBJParser::kDeg:
    case OBJParser::kCurv:
    case OBJParser::kCurv2:
    case OBJParser::kSurf:
    case OBJParser::kParmU:
    case OBJParser::kParmV:
    case OBJParser::kEnd:
    case OBJParser::kTrim:
    case OBJParser::kHole:
    case OBJParser::kScrv:
        return true;
    default:
        return false;
    }
}

// The statements whose handler may join the next line to a trailing backslash.
bool mayContinue(int keyword)
{
    switch (keyword) {
    case OBJParser::kL:
    case OBJParser::kP:
    case OBJParser::kCurv:
    case OBJParser::kCurv2:
    case OBJParser::kSurf:
    case OBJParser::kParmU:
    case OBJParser::kParmV:
        return true;
    default:
        return false;
    }
}

enum class FaceRead { kOk, kMalformed, kContinued };

// "a/b/c" where each is one to eight digits: what scanVertex reads from it,
// and the position of the character behind it; null for any other text.
// The text is padded: the masks of the 32 bytes at p find where the three
// numbers lie, so that the next vertex's start does not wait for this one's
// digits.
inline const char* plainTriple(const char* p, int vals[3])
{
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9), slash = _mm_set1_epi8('/');
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    auto digits = [&](__m128i b) {
        const __m128i t = _mm_sub_epi8(b, zero);
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, nine), t)));
    };
    const std::uint32_t digit = digits(lo) | digits(hi) << 16;
    const std::uint32_t slashes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, slash))) |
                                  unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, slash))) << 16;
    const std::uint32_t other = ~digit;
    const int a = std::countr_zero(other);
    if (a < 1 || a > 8 || !((slashes >> a) & 1))
        return nullptr;
    const int b = std::countr_zero(other & (~std::uint32_t(0) << (a + 1)));
    if (b - a - 1 < 1 || b - a - 1 > 8 || !((slashes >> b) & 1))
        return nullptr;
    const int c = std::countr_zero(other & (~std::uint32_t(0) << (b + 1)));
    if (c - b - 1 < 1 || c - b - 1 > 8)
        return nullptr;
    vals[0] = int(objscan::digitsValue(p, a));
    vals[1] = int(objscan::digitsValue(p + a + 1, b - a - 1));
    vals[2] = int(objscan::digitsValue(p + b + 1, c - b - 1));
    return p + c;
#else
    for (int k = 0; k < 3; ++k) {
        std::uint64_t v;
        const int n = objscan::eightDigits(p, &v);
        if (n == 0 || n == 8)
            return nullptr;
        vals[k] = int(v);
        p += n;
        if (k < 2) {
            if (*p != '/')
                return nullptr;
            ++p;
        }
    }
    return p;
#endif
}

// One "f" statement into the record, by the line handler's rules for index
// lists (see OBJParser::readVertexIndices); a continuation is left to the
// line handler. end is one past the line's end character.
FaceRead readFace(const char* p, const char* end, ObjChunk& c)
{
    const std::size_t mark = c.corners.size(), markV = c.backV.size(), markT = c.backT.size();
    const int localV = int(c.weights.size()), localT = int(c.uvw.size() / 3);
    int format = 0;
    int vals[3] = {0, 0, 0};
    char behind = 0;
    const char* next = nullptr;
    auto undo = [&](FaceRead r) {
        c.corners.resize(mark);
        c.cornerUVs.resize(mark);
        c.backV.resize(markV);
        c.backT.resize(markT);
        return r;
    };
    // The collector's conversion: 1-based, 0 addresses nothing, a negative
    // index counts back from the end of the list so far.
    auto convert = [](int index, int local, std::vector<int>& out, std::vector<std::uint32_t>& back) {
        if (index > 0) {
            out.push_back(index - 1);
        } else if (index == 0) {
            out.push_back(-1);
        } else {
            back.push_back(std::uint32_t(out.size()));
            out.push_back(index + local);
        }
    };
    auto append = [&] {
        convert(vals[0], localV, c.corners, c.backV);
        // Without a texture index: one that addresses none, as the handler gives.
        convert(format == kFmtVtn || format == kFmtVt ? vals[1] : 0, localT, c.cornerUVs, c.backT);
    };
    p = objscan::skipBlanks(p, end);
    if (const char* r = p < end ? plainTriple(p, vals) : nullptr) {
        format = kFmtVtn;
        behind = *r;
        next = r + 1;
    } else {
        for (int f : kFormatOrder)
            if (scanVertex(p, end, f, vals, behind, next) == conversionsOf(f)) {
                format = f;
                break;
            }
    }
    if (format == 0)
        return FaceRead::kMalformed;
    const int wanted = conversionsOf(format);
    append();
    while (behind == ' ') {
        const char* q = objscan::skipBlanks(next, end);
        if (q >= end || *q == '\n' || *q == '\r')
            break;
        if (*q == '\\')
            return undo(FaceRead::kContinued);
        // The usual vertex, "1/2/3" of short unsigned numbers, without the
        // general scanner; anything else goes to it.
        if (format == kFmtVtn) {
            if (const char* r = plainTriple(q, vals)) {
                behind = *r;
                next = r + 1;
                append();
                continue;
            }
        }
        if (scanVertex(q, end, format, vals, behind, next) != wanted)
            return undo(FaceRead::kMalformed);
        append();
    }
    c.faceStarts.push_back(std::uint32_t(mark));
    return FaceRead::kOk;
}

} // namespace

void ObjChunkParser::parse(ObjChunk& c) const
{
    parseText(c);
    // The collector keeps the face lists as they are: without much room to
    // spare.
    auto trim = [](auto& v) {
        if (v.capacity() > v.size() + v.size() / 4 + 1024)
            v.shrink_to_fit();
    };
    trim(c.faceStarts);
    trim(c.corners);
    trim(c.cornerUVs);
}

void ObjChunkParser::parseText(ObjChunk& c) const
{
    const char* p = c.begin;
    const char* const stop = c.end;
    // One search for the whole chunk: most hold no NUL, and their lines need
    // no search of their own.
    const bool mayHoldNul = std::memchr(p, 0, std::size_t(stop - p)) != nullptr;
    auto event = [&](ObjChunk::EventKind kind, int keyword, const char* b, const char* e, const char* rest) {
        c.events.push_back(ObjChunk::Event{kind, keyword, b, e, rest, std::uint32_t(c.weights.size()),
                                           std::uint32_t(c.uvw.size() / 3), std::uint32_t(c.faceStarts.size())});
    };
    while (p < stop) {
        if (*p == '\n' || *p == '\r') {
            ++p;
            continue;
        }
        const char* eol = lineEnd(p, stop);
        if (std::size_t(eol - p) > m_maxLine) {
            ++c.dropped;
            if (mayHoldNul && std::memchr(p, 0, std::size_t(eol - p)))
                c.droppedNul = true;
            p = eol + 1;
            continue;
        }
        // The keyword: the common ones at the start of the line first.
        int keyword;
        const char* rest;
        if (p[0] == 'v' && p[1] == ' ') {
            keyword = OBJParser::kV;
            rest = p + 2;
        } else if (p[0] == 'v' && p[1] == 't' && p[2] == ' ') {
            keyword = OBJParser::kVt;
            rest = p + 3;
        } else if (p[0] == 'v' && p[1] == 'n' && p[2] == ' ') {
            keyword = OBJParser::kVn;
            rest = p + 3;
        } else if (p[0] == 'f' && p[1] == ' ') {
            keyword = OBJParser::kF;
            rest = p + 2;
        } else if (p[0] == '#') {
            keyword = OBJParser::kComment;
            rest = p;
        } else {
            keyword = m_keywords.parseKeyword(p, eol, &rest);
        }
        if (mayHoldNul && keyword != OBJParser::kComment && std::memchr(p, 0, std::size_t(eol - p))) {
            event(ObjChunk::kBinary, keyword, p, eol, rest);
            return;
        }
        const char* end = eol + 1;
        switch (keyword) {
        case -1:
        case OBJParser::kComment:
            break;
        case OBJParser::kV: {
            float f[4];
            const int n = objscan::scanFloats<true>(rest, end, f, 4);
            if (n == 3 || n == 4) {
                c.xyz.insert(c.xyz.end(), f, f + 3);
                c.weights.push_back(n == 4 ? f[3] : 1.0f);
                c.readable = true;
            } else {
                event(ObjChunk::kMalformed, keyword, p, eol, rest);
            }
            break;
        }
        case OBJParser::kVt: {
            float f[3] = {0.0f, 0.0f, 0.0f};
            if (objscan::scanFloats<true>(rest, end, f, 3) > 0) {
                c.uvw.insert(c.uvw.end(), f, f + 3);
                c.readable = true;
            } else {
                event(ObjChunk::kMalformed, keyword, p, eol, rest);
            }
            break;
        }
        case OBJParser::kVn: {
            float f[3];
            if (objscan::scanFloats<true>(rest, end, f, 3) == 3) {
                ++c.normals;
                c.readable = true;
            } else {
                event(ObjChunk::kMalformed, keyword, p, eol, rest);
            }
            break;
        }
        case OBJParser::kF:
            switch (readFace(rest, end, c)) {
            case FaceRead::kOk:
                c.readable = true;
                break;
            case FaceRead::kMalformed:
                event(ObjChunk::kMalformed, keyword, p, eol, rest);
                break;
            case FaceRead::kContinued:
                event(ObjChunk::kSerial, keyword, p, eol, rest);
                return;
            }
            break;
        default:
            if (!hasHandler(keyword)) {
                c.readable = true;
                break;
            }
            if (mayContinue(keyword) && std::memchr(p, '\\', std::size_t(eol - p))) {
                event(ObjChunk::kSerial, keyword, p, eol, rest);
                return;
            }
            event(ObjChunk::kStatement, keyword, p, eol, rest);
            break;
        }
        p = eol + 1;
    }
}
