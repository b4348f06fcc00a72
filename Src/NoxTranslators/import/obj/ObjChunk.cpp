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

// As lineEnd, and whether a NUL byte comes first: the search for the line's
// end finds the NULs too, so that no text is searched twice for them.
inline const char* lineEndNul(const char* p, const char* stop, bool& nul)
{
#if defined(__SSE2__)
    const __m128i nl = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    auto stops = [&](const char* q) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        return std::uint64_t(unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, nl), _mm_cmpeq_epi8(b, cr)), _mm_cmpeq_epi8(b, zero)))));
    };
    const char* q = p;
    // Nearly every line ends within 64 bytes: one test for them all, not
    // one for each block of 16, whose outcome changes from line to line.
    // The text's padding allows reading that far while 32 bytes are left.
    if (stop - p >= 32) {
        const std::uint64_t m = stops(p) | stops(p + 16) << 16 | stops(p + 32) << 32 | stops(p + 48) << 48;
        if (m) {
            const char* e = p + std::countr_zero(m);
            if (e >= stop)
                return stop;
            if (*e != 0)
                return e;
            nul = true;
            return lineEnd(e, stop);
        }
        q = p + 64;
    }
    for (; q < stop; q += 16) {
        if (const std::uint64_t m = stops(q)) {
            const char* e = q + std::countr_zero(m);
            if (e >= stop)
                break;
            if (*e != 0)
                return e;
            nul = true;
            return lineEnd(e, stop);
        }
    }
    return stop;
#else
    const char* e = lineEnd(p, stop);
    nul = std::memchr(p, 0, std::size_t(e - p)) != nullptr;
    return e;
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

#if defined(__SSE2__)
// Where the digits and slashes of an index list lie: bit k for base[k], in
// the bytes classified (up to 64, and at least up to the line's end or 27
// bytes past the vertex being read, the longest that the masks take).
struct FaceMasks {
    const char* base;
    std::uint64_t digit, slash;
    int covered;
};

// Classifies the text at `at`, up to 64 bytes, fewer when eol comes first;
// reads in blocks of 16, up to 15 bytes past eol.
inline void classifyIndices(const char* at, const char* eol, FaceMasks& w)
{
    const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9), slash = _mm_set1_epi8('/');
    const int blocks = std::min<int>(4, int((eol - at) / 16) + 1);
    w.base = at;
    w.digit = w.slash = 0;
    for (int k = 0; k < blocks; ++k) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
        const __m128i t = _mm_sub_epi8(b, zero);
        w.digit |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, nine), t)))) << (16 * k);
        w.slash |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, slash)))) << (16 * k);
    }
    w.covered = 16 * blocks;
}

// The longest vertex the masks take: three runs of eight digits, two
// slashes and the character behind.
constexpr int kLongestVertex = 27;

// One vertex of the given format at q, where each number is a run of one to
// eight digits (nearly every vertex of a file), as scanVertex reads it: the
// character behind it, or null for any other text, for scanVertex to read.
// The masks find where the numbers lie, so that the next vertex's start
// does not wait for this one's digits. The third number of "a/b/c" (a
// normal, which no output uses) is checked, not converted.
inline const char* maskedVertex(FaceMasks& w, const char* q, const char* eol, int format, int vals[3])
{
    if (q - w.base > w.covered - kLongestVertex && w.base + w.covered <= eol)
        classifyIndices(q, eol, w);
    const int o = int(q - w.base);
    const std::uint64_t other = ~w.digit;
    // Every search below ends at the latest at the line's end character.
    auto run = [&](int from) { return std::countr_zero(other & (~std::uint64_t(0) << from)); };
    auto plain = [](int length) { return unsigned(length - 1) < 8u; };
    auto slashAt = [&](int k) { return ((w.slash >> k) & 1) != 0; };
    const int a = run(o);
    if (!plain(a - o))
        return nullptr;
    vals[0] = int(objscan::digitsValue(q, a - o));
    switch (format) {
    case kFmtV:
        return w.base + a;
    case kFmtVn: {
        if (!slashAt(a) || !slashAt(a + 1))
            return nullptr;
        const int c = run(a + 2);
        return plain(c - a - 2) ? w.base + c : nullptr;
    }
    default: {
        if (!slashAt(a))
            return nullptr;
        const int b = run(a + 1);
        if (!plain(b - a - 1))
            return nullptr;
        vals[1] = int(objscan::digitsValue(w.base + a + 1, b - a - 1));
        if (format == kFmtVt)
            return w.base + b;
        if (!slashAt(b))
            return nullptr;
        const int c = run(b + 1);
        return plain(c - b - 1) ? w.base + c : nullptr;
    }
    }
}
#endif

// Up to n values as scanFloats<true> reads them from rest, the text behind
// a line's keyword, up to eol, the line's end character. A line of up to 64
// bytes is classified once for all its numbers. Without WithValues the
// values are counted, and out is scratch.
template <bool WithValues = true>
inline int lineFloats(const char* rest, const char* eol, float* out, int n)
{
#if defined(__SSE2__)
    const int len = int(eol - rest);
    if (len >= 64)
        return objscan::scanFloats<true>(rest, eol + 1, out, n);
    objscan::DecimalMasks m{0, 0, 0, 0};
    for (int k = 0; 16 * k <= len; ++k) {
        const objscan::DecimalMasks b = objscan::decimalMasks16(rest + 16 * k);
        m.digit |= b.digit << (16 * k);
        m.dot |= b.dot << (16 * k);
        m.blank |= b.blank << (16 * k);
        m.minus |= b.minus << (16 * k);
    }
    int pos = 0, k = 0;
    while (k < n) {
        int q = objscan::maskedDecimal<WithValues>(rest, m, pos, 64, out[k]);
        if (q < 0) {
            // Only blanks to the line's end: no more values.
            if (std::countr_zero(~m.blank & (~std::uint64_t(0) << pos)) == len)
                break;
            const char* r = objscan::scanReal<float, true>(rest + pos, eol + 1, out[WithValues ? k : 0]);
            if (!r)
                break;
            q = int(r - rest);
        }
        pos = q;
        ++k;
    }
    return k;
#else
    return objscan::scanFloats<true>(rest, eol + 1, out, n);
#endif
}

// One "f" statement into the record, by the line handler's rules for index
// lists (see OBJParser::readVertexIndices); a continuation is left to the
// line handler. eol is the line's end character.
FaceRead readFace(const char* p, const char* eol, ObjChunk& c)
{
    const char* const end = eol + 1;
    const std::size_t mark = c.corners.size(), markV = c.backV.size(), markT = c.backT.size();
    const int localV = int(c.xyz.size() / 3), localT = int(c.uvw.size() / 3);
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
    auto convert = [](int index, int local, std::vector<int>& out, std::vector<std::uint32_t>& back)
                       __attribute__((always_inline)) {
        if (index > 0) {
            out.push_back(index - 1);
        } else if (index == 0) {
            out.push_back(-1);
        } else {
            back.push_back(std::uint32_t(out.size()));
            out.push_back(index + local);
        }
    };
    // Inlined where a vertex is read: a call for each corner cost as much
    // as scanning it.
    auto append = [&]() __attribute__((always_inline)) {
        convert(vals[0], localV, c.corners, c.backV);
        // Without a texture index: one that addresses none, as the handler gives.
        convert(format == kFmtVtn || format == kFmtVt ? vals[1] : 0, localT, c.cornerUVs, c.backT);
    };
    p = objscan::skipBlanks(p, end);
#if defined(__SSE2__)
    FaceMasks w;
    classifyIndices(p, eol, w);
    // The first vertex sets the list's format, as scanVertex would find it:
    // "a" takes the plain form only when no slash follows, which "a/-b/c"
    // could still match.
    const char* r = nullptr;
    if (p < eol) {
        if ((r = maskedVertex(w, p, eol, kFmtVtn, vals)))
            format = kFmtVtn;
        else if ((r = maskedVertex(w, p, eol, kFmtVn, vals)))
            format = kFmtVn;
        else if ((r = maskedVertex(w, p, eol, kFmtV, vals)) && *r != '/')
            format = kFmtV;
    }
    if (format) {
        behind = *r;
        next = r + 1;
    } else
#endif
    {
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
#if defined(__SSE2__)
        if (const char* v = maskedVertex(w, q, eol, format, vals)) {
            behind = *v;
            next = v + 1;
            append();
            continue;
        }
#endif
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
    auto event = [&](ObjChunk::EventKind kind, int keyword, const char* b, const char* e, const char* rest) {
        c.events.push_back(ObjChunk::Event{kind, keyword, b, e, rest, std::uint32_t(c.xyz.size() / 3),
                                           std::uint32_t(c.uvw.size() / 3), std::uint32_t(c.faceStarts.size())});
    };
    while (p < stop) {
        if (*p == '\n' || *p == '\r') {
            ++p;
            continue;
        }
        bool nul = false;
        const char* eol = lineEndNul(p, stop, nul);
        if (std::size_t(eol - p) > m_maxLine) {
            ++c.dropped;
            c.droppedNul = c.droppedNul || nul;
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
        if (nul && keyword != OBJParser::kComment) {
            event(ObjChunk::kBinary, keyword, p, eol, rest);
            return;
        }
        switch (keyword) {
        case -1:
        case OBJParser::kComment:
            break;
        case OBJParser::kV: {
            float f[4];
            const int n = lineFloats(rest, eol, f, 4);
            if (n == 3 || n == 4) {
                // The weights are kept from the first vertex that gives one,
                // with 1 for those before it.
                if (n == 4 || !c.weights.empty()) {
                    c.weights.resize(c.xyz.size() / 3, 1.0f);
                    c.weights.push_back(n == 4 ? f[3] : 1.0f);
                }
                c.xyz.push_back(f[0]);
                c.xyz.push_back(f[1]);
                c.xyz.push_back(f[2]);
                c.readable = true;
            } else {
                event(ObjChunk::kMalformed, keyword, p, eol, rest);
            }
            break;
        }
        case OBJParser::kVt: {
            float f[3] = {0.0f, 0.0f, 0.0f};
            if (lineFloats(rest, eol, f, 3) > 0) {
                c.uvw.push_back(f[0]);
                c.uvw.push_back(f[1]);
                c.uvw.push_back(f[2]);
                c.readable = true;
            } else {
                event(ObjChunk::kMalformed, keyword, p, eol, rest);
            }
            break;
        }
        case OBJParser::kVn: {
            // No output uses a normal's values: only whether it reads.
            float f[3];
            if (lineFloats<false>(rest, eol, f, 3) == 3) {
                ++c.normals;
                c.readable = true;
            } else {
                event(ObjChunk::kMalformed, keyword, p, eol, rest);
            }
            break;
        }
        case OBJParser::kF:
            switch (readFace(rest, eol, c)) {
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
