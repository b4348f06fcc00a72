// Field readers of the native reader: every value of a record is read
// through these, bounded by the record's end in binary and by the record's
// lines in clear text; a missing field reads as zero, a count the record
// cannot hold fails the read.
#include "Ilvo7Parser.h"
#include "ByteOrder.h"
#include "NoxPageWarmer.h"
#include "PyxArray.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

std::int64_t Ilvo7Parser::room() const
{
    return m_recEnd - tell();
}

bool Ilvo7Parser::haveField(std::int64_t bytes)
{
    if (m_stop)
        return false;
    if (m_clearText)
        return !clearTextFieldMissing();
    return room() >= bytes;
}

std::int32_t Ilvo7Parser::fInt()
{
    return haveField(4) ? readInt() : 0;
}

std::uint32_t Ilvo7Parser::fULong()
{
    return haveField(4) ? readULong() : 0;
}

float Ilvo7Parser::fFloat()
{
    return haveField(4) ? readFloat() : 0.0f;
}

// Clear text braces arrays ("\n{ " ... "} "); fixed groups may come either
// way. Only a brace that is next, on this line or at the start of the next,
// is taken, so a missing one never swallows the newline before a tag.
bool Ilvo7Parser::clearTextOpenBrace()
{
    int c;
    do
        c = getc_();
    while (c == ' ' || c == '\t' || c == '\r');
    if (c == '{')
        return true;
    if (c == '\n') {
        const int d = getc_();
        if (d == '{')
            return true;
        ungetc_(d);
    }
    ungetc_(c);
    return false;
}

template <class W>
void Ilvo7Parser::clearTextElements(W* out, std::int64_t n, Element kind)
{
    const bool braced = clearTextOpenBrace();
    for (std::int64_t i = 0; i < n && !hasReadError(); ++i) {
        switch (kind) {
        case Element::Int: out[i] = W(readInt()); break;
        case Element::Float: out[i] = W(readFloat()); break;
        case Element::IntAsULong: out[i] = W(std::uint32_t(readInt())); break;
        }
    }
    if (braced)
        skipBrace('}');
}

void Ilvo7Parser::fFloats(float* out, int n)
{
    std::fill(out, out + n, 0.0f);
    if (m_clearText) {
        if (!clearTextFieldMissing())
            clearTextElements(out, n, Element::Float);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = fFloat();
}

void Ilvo7Parser::fInts(std::int32_t* out, int n)
{
    std::fill(out, out + n, 0);
    if (m_clearText) {
        if (!clearTextFieldMissing())
            clearTextElements(out, n, Element::Int);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = fInt();
}

std::int64_t Ilvo7Parser::fCount()
{
    const std::int64_t n = fInt();
    if (n < 0) {
        fail();
        return 0;
    }
    return n;
}

std::int64_t Ilvo7Parser::readBudget() const
{
    return m_clearText ? bytesLeft() : room();
}

// The parser's side of the budget: a count the record (or, in clear text, the
// file) cannot hold fails the read and stops it.
bool Ilvo7Parser::countFits(std::int64_t n, int elemSize)
{
    if (m_stop)
        return false;
    if (n > INT_MAX || !checkCount(n, elemSize))
        return fail();
    return true;
}

// Whether n array elements are there to read; in clear text an array whose
// line ends before it is empty.
bool Ilvo7Parser::elementsFit(std::int64_t n, int elemSize)
{
    if (!countFits(n, elemSize))
        return false;
    if (m_clearText && clearTextFieldMissing())
        return n == 0 || fail();
    return true;
}

// Binary arrays are the bulk of a file: read in one block straight into the
// array and put in machine order there (the budget has checked that the
// bytes are in the record).
void Ilvo7Parser::binaryWords(void* out, std::int64_t n)
{
    rawRead(out, std::size_t(n) * 4);
    if (!m_nativeByteOrder)
        NoxByteOrder::swapEach(out, std::size_t(n), 4);
}

template <class W>
W* Ilvo7Parser::slot(std::int64_t n)
{
    if (m_nextSlot == m_slots.size())
        m_slots.emplace_back();
    auto& s = m_slots[m_nextSlot++];
    const std::size_t bytes = std::size_t(n) * sizeof(W);
    if (s.size() < bytes) {
        pyxReserve(s, bytes);
        s.resize(bytes);
    }
    return reinterpret_cast<W*>(s.data());
}

namespace {

// A multiple of every slot element's size (4, 8 and 12 bytes) that stays in
// cache.
constexpr std::size_t kStageBytes = std::size_t(3) << 16;

#ifdef NOX_BYTEORDER_X86
__attribute__((target("avx2"))) void seeAvx2(noxgeom::IntSpan& span, const int* a, std::size_t n)
{
    span.take(a, n);
}
#endif

// What n ints hold, seen as they pass, built for the wider vectors where the
// processor has them (the byte swap's test of its instructions).
void see(noxgeom::IntSpan& span, const int* a, std::size_t n)
{
#ifdef NOX_BYTEORDER_X86
    if (NoxByteOrder::detail::shuffleLevel() == 2)
        return seeAvx2(span, a, n);
#endif
    span.take(a, n);
}

} // namespace

// A slot of the pool, filled with words 4-byte values read as kind. In
// binary the file's bytes pass through the stage, so that the slot is
// written once, in order, and never filled with zeros first.
template <class W, class V>
W* Ilvo7Parser::fillSlot(SlotPool<V>& pool, std::int64_t words, Element kind)
{
    static_assert(sizeof(W) == 4 && sizeof(V) % 4 == 0);
    if (pool.next == pool.slots.size()) {
        pool.slots.emplace_back();
        pool.spans.emplace_back();
        pool.prepared.push_back(0);
    }
    noxgeom::IntSpan& span = pool.spans[pool.next];
    PyxArray<V>& a = pool.slots[pool.next];
    const std::size_t count = std::size_t(words) / (sizeof(V) / 4);
    a.clear();
    span = {};
    // A block prepared for a larger array is not spent on this one: the
    // scene would keep the difference.
    if (pool.prepared[pool.next] && a.capacity() > count + count / 8)
        PyxArray<V>().swap(a);
    pool.prepared[pool.next++] = 0;
    if (m_clearText) {
        a.resize(count);
        W* out = words ? reinterpret_cast<W*>(a.data()) : nullptr;
        clearTextElements(out, words, kind);
        if constexpr (std::is_same_v<V, int>)
            see(span, a.data(), a.size());
        return out;
    }
    if (words == 0)
        return nullptr;
    reserveSlot(a, count);
    if (m_stage.size() < kStageBytes)
        m_stage.resize(kStageBytes);
    const std::size_t bytes = count * sizeof(V);
    for (std::size_t at = 0; at < bytes; at += kStageBytes) {
        const std::size_t k = std::min(kStageBytes, bytes - at);
        rawRead(m_stage.data(), k);
        if (!m_nativeByteOrder)
            NoxByteOrder::swapEach32(m_stage.data(), k / 4);
        const auto* from = reinterpret_cast<const V*>(m_stage.data());
        // An int array is looked at here, while the block is in cache.
        if constexpr (std::is_same_v<V, int>)
            see(span, from, k / sizeof(V));
        a.insert(a.end(), from, from + k / sizeof(V));
    }
    return reinterpret_cast<W*>(a.data());
}

template <class W>
W* Ilvo7Parser::elements(std::int64_t n, Element kind, int perCount)
{
    static_assert(sizeof(int) == sizeof(std::int32_t));
    if (!elementsFit(n, 4))
        return nullptr;
    if constexpr (std::is_same_v<W, float>) {
        if (kind == Element::Float) {
            if (perCount == 3)
                return fillSlot<W>(m_pointSlots, n, kind);
            if (perCount == 2)
                return fillSlot<W>(m_uvSlots, n, kind);
            return fillSlot<W>(m_floatSlots, n, kind);
        }
    } else if constexpr (std::is_same_v<W, std::int32_t>) {
        if (kind == Element::Int)
            return fillSlot<W>(m_intSlots, n, kind);
    }
    if (m_clearText) {
        W* out = n ? slot<W>(n) : nullptr;
        std::fill(out, out + n, W{});
        clearTextElements(out, n, kind);
        return out;
    }
    if (n == 0)
        return nullptr;
    W* out = slot<W>(n);
    if constexpr (sizeof(W) == 4) {
        binaryWords(out, n);
    } else {
        // Doubles travel as floats.
        m_words.resize(std::size_t(n));
        binaryWords(m_words.data(), n);
        for (std::int64_t i = 0; i < n; ++i)
            out[i] = W(m_words[std::size_t(i)]);
    }
    return out;
}

template <class V>
bool Ilvo7Parser::giveSlot(SlotPool<V>& pool, const void* data, int n, PyxArray<V>& to, noxgeom::IntSpan* span)
{
    if (!data || n <= 0)
        return false;
    for (std::size_t i = 0; i < pool.next; ++i) {
        PyxArray<V>& s = pool.slots[i];
        if (static_cast<const void*>(s.data()) == data && s.size() == std::size_t(n)) {
            to.swap(s);
            s.clear();
            if (span)
                *span = pool.spans[i];
            prepareSlot(pool, i, std::size_t(n));
            return true;
        }
    }
    return false;
}

// Room for count values in a slot that is then filled from the start. A
// large new block has its pages mapped in from the end by the warmer while
// the reading fills it.
template <class V>
void Ilvo7Parser::reserveSlot(PyxArray<V>& a, std::size_t count)
{
    constexpr std::size_t kLarge = std::size_t(256) << 10;
    const std::size_t bytes = count * sizeof(V);
    if (count <= a.capacity() || bytes < kLarge) {
        a.reserve(count);
        return;
    }
    if (!m_warmer)
        m_warmer = std::make_unique<NoxPageWarmer>();
    static_cast<std::vector<V>&>(a).reserve(count);
    pyxAdviseHugePages(a.data(), bytes);
    if (!m_warmer->warmFromTheEnd(a.data(), bytes))
        pyxAdviseLargeBlock(a.data(), bytes);
}

// The block for the slot's next array, as large as the one just taken: a
// file of large shapes mostly holds more of the same. Only while the file
// has that many bytes left to fill it, so the last record leaves no block
// behind.
template <class V>
void Ilvo7Parser::prepareSlot(SlotPool<V>& pool, std::size_t i, std::size_t count)
{
    constexpr std::size_t kLarge = std::size_t(256) << 10;
    const std::size_t bytes = count * sizeof(V);
    if (bytes < kLarge || bytesLeft() < std::int64_t(bytes))
        return;
    if (!m_warmer)
        m_warmer = std::make_unique<NoxPageWarmer>();
    PyxArray<V>& s = pool.slots[i];
    static_cast<std::vector<V>&>(s).reserve(count);
    pyxAdviseHugePages(s.data(), bytes);
    if (!m_warmer->warm(s.data(), bytes))
        pyxAdviseLargeBlock(s.data(), bytes);
    pool.prepared[i] = 1;
}

bool Ilvo7Parser::give(const float* xyz, int numPoints, PyxArray<Vector3f>& to)
{
    return giveSlot(m_pointSlots, xyz, numPoints, to);
}

bool Ilvo7Parser::give(const float* uvs, int numUVs, PyxArray<Vector2f>& to)
{
    return giveSlot(m_uvSlots, uvs, numUVs, to);
}

bool Ilvo7Parser::give(const float* values, int n, PyxArray<float>& to)
{
    return giveSlot(m_floatSlots, values, n, to);
}

bool Ilvo7Parser::give(const int* values, int n, PyxArray<int>& to, noxgeom::IntSpan& span)
{
    return giveSlot(m_intSlots, values, n, to, &span);
}

const float* Ilvo7Parser::fFloatElements(std::int64_t n)
{
    return elements<float>(n, Element::Float);
}

const std::int32_t* Ilvo7Parser::fIntElements(std::int64_t n)
{
    return elements<std::int32_t>(n, Element::Int);
}

const double* Ilvo7Parser::fDoubleElements(std::int64_t n)
{
    return elements<double>(n, Element::Float);
}

const std::uint32_t* Ilvo7Parser::fULongElements(std::int64_t n)
{
    return elements<std::uint32_t>(n, Element::IntAsULong);
}

template <class W>
Ilvo7Parser::CountedArray<W> Ilvo7Parser::fCounted(int perCount, Element kind)
{
    CountedArray<W> a;
    const std::int64_t n = fCount();
    a.v = elements<W>(perCount * n, kind, perCount);
    a.n = m_stop ? 0 : int(n);
    return a;
}

Ilvo7Parser::FloatArray Ilvo7Parser::fPoints() { return fCounted<float>(3, Element::Float); }
Ilvo7Parser::FloatArray Ilvo7Parser::fUVs() { return fCounted<float>(2, Element::Float); }
Ilvo7Parser::FloatArray Ilvo7Parser::fFloatArray() { return fCounted<float>(1, Element::Float); }
Ilvo7Parser::IntArray Ilvo7Parser::fIntArray() { return fCounted<std::int32_t>(1, Element::Int); }
Ilvo7Parser::DoubleArray Ilvo7Parser::fDoubleArray() { return fCounted<double>(1, Element::Float); }
Ilvo7Parser::ULongArray Ilvo7Parser::fULongArray() { return fCounted<std::uint32_t>(1, Element::IntAsULong); }

// A count, then that many raw bytes (packed flags, streams, pixels); in clear
// text the bytes start after the blank that ends the count.
Ilvo7Parser::ByteArray Ilvo7Parser::fBytes()
{
    ByteArray a;
    if (!haveField(4))
        return a;
    const std::int64_t n = readInt();
    if (!countFits(n, 1))
        return a;
    skipCountSeparator();
    a.v.resize(std::size_t(n));
    rawRead(a.v.data(), a.v.size());
    a.n = int(n);
    return a;
}

std::string Ilvo7Parser::fName()
{
    std::string s;
    if (!haveField(4))
        return s;
    const std::int64_t n = readInt();
    if (!countFits(n, 1))
        return s;
    skipCountSeparator();
    s.resize(std::size_t(n));
    rawRead(s.data(), s.size());
    return s;
}

KString Ilvo7Parser::fWideName(bool bigEndian)
{
    if (!haveField(4))
        return KString();
    const std::int64_t n = readInt();
    if (!countFits(n, 2))
        return KString();
    skipCountSeparator();
    std::unique_ptr<char16_t[]> s(bigEndian ? readWString2(int(n)) : readWString(int(n)));
    if (!s) {
        fail();
        return KString();
    }
    return KString(s.get(), std::size_t(n));
}
