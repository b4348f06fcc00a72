#include "DwgOld.h"

#include "DwgBits.h"
#include "DwgDrawing.h"
#include "DwgText.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

// File header: the section locators, then five table locators of 10 bytes.
constexpr std::size_t kEntitiesStartAt = 0x14;
constexpr std::size_t kBlocksStartAt = 0x1c;
constexpr std::size_t kExtrasStartAt = 0x24;
constexpr std::size_t kBlockTableAt = 0x2c;
constexpr std::size_t kLayerTableAt = 0x36;
constexpr std::size_t kHeaderEnd = 0x5e;

// Section bits of a jump address and of the section sizes.
constexpr std::uint32_t kInExtras = 0x80000000u;
constexpr std::uint32_t kInBlocks = 0x40000000u;
constexpr std::uint32_t kAddressMask = 0x3fffffffu;
constexpr std::uint32_t kSizeMask = 0x00ffffffu;

// Table records hold a name of at most this many bytes, NUL-padded.
constexpr std::size_t kNameBytes = 32;

// Kinds as the files number them: the toolkit's type numbers, which these
// releases gave their entities, and the kinds the toolkit has no number of.
// A set high bit marks an erased entity.
constexpr unsigned number(DwgEntityType t)
{
    return unsigned(t);
}
enum FileKind : unsigned {
    kShape = 4,
    kRepeat = 5,
    kEndRep = 6,
    kJump = 18,
    kLine3d = 21,
};
constexpr unsigned kErased = 0x80;

// Entity flag bits.
enum : unsigned {
    kHasColor = 0x01,
    kHasLinetype = 0x02,
    kHasElevation = 0x04, // for LINE, POINT, 3DLINE and 3DFACE: the points are 2D
    kHasThickness = 0x08,
    kHasHandle = 0x20,
    kHasExtra = 0x40,
};
// Bits of the extra byte.
enum : unsigned {
    kExtraData = 0x02,
    kExtraPaperSpace = 0x04,
};

struct Version {
    bool r10 = false; // AC1006 on: LINE, POINT, 3DLINE, 3DFACE are 3D unless flagged
    bool r11 = false; // AC1009: check sums, linetype words, handles, extended data
};

constexpr const char* kMagics[] = {"AC2.10", "AC2.21", "AC2.22", "AC1001", "AC1002",
                                   "AC1003", "AC1004", "AC1006", "AC1009"};

using dwg::le16;
using dwg::le32;

double f64(const unsigned char* p)
{
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

// Bounded little-endian reader over one record; every read past its end
// fails and leaves the reader failed.
class Record {
public:
    Record(const unsigned char* p, std::size_t n) : m_p(p), m_end(p + n) {}
    bool ok() const { return m_ok; }
    bool take(std::size_t n, const unsigned char*& at)
    {
        if (!m_ok || std::size_t(m_end - m_p) < n) {
            m_ok = false;
            return false;
        }
        at = m_p;
        m_p += n;
        return true;
    }
    unsigned byte()
    {
        const unsigned char* at;
        return take(1, at) ? *at : 0;
    }
    unsigned word()
    {
        const unsigned char* at;
        return take(2, at) ? le16(at) : 0;
    }
    int signedWord() { return std::int16_t(word()); }
    std::uint32_t dword()
    {
        const unsigned char* at;
        return take(4, at) ? le32(at) : 0;
    }
    double real()
    {
        const unsigned char* at;
        return take(8, at) ? f64(at) : 0.0;
    }
    void skip(std::size_t n)
    {
        const unsigned char* at;
        take(n, at);
    }

private:
    const unsigned char* m_p;
    const unsigned char* m_end;
    bool m_ok = true;
};

struct Section {
    std::size_t begin = 0, end = 0;
    bool contains(std::size_t at) const { return at >= begin && at < end; }
};

class Decoder {
public:
    Decoder(const unsigned char* data, std::size_t size, DwgDrawing& drawing, std::string& detail,
            std::vector<std::string>& notes)
        : m_data(data), m_size(size), m_d(drawing), m_detail(detail), m_notes(notes)
    {
    }
    bool run();

private:
    struct Table {
        std::size_t entrySize = 0, count = 0, start = 0;
    };
    bool readTable(std::size_t at, const char* what, std::size_t minEntry, Table& t);
    bool readSection(std::size_t startAt, const char* what, Section& s);
    void readLayers(const Table& t);
    bool readBlocks(const Table& t);
    // Walks the entities from a position, following jumps, until the end of
    // the section it started in, or an ENDBLK when inBlock. Each entity
    // goes to target (model or paper space when target < 0).
    bool walk(std::size_t at, Section home, int target, bool inBlock, bool& sawEnd);
    // One entity record; false leaves it out (a note says why).
    bool decode(const unsigned char* rec, std::size_t length, int target, bool& endBlock);
    bool fail(std::string why)
    {
        m_detail = std::move(why);
        return false;
    }
    void note(std::string line)
    {
        if (m_notes.size() < kMaxNotes)
            m_notes.push_back(std::move(line));
        else if (m_notes.size() == kMaxNotes)
            m_notes.push_back("more records left out; the rest are not listed");
    }
    // These releases name no code page the decoder could read: their
    // names are taken as the default one.
    std::string tableName(const unsigned char* p)
    {
        const void* nul = std::memchr(p, 0, kNameBytes);
        const std::size_t n = nul ? std::size_t(static_cast<const unsigned char*>(nul) - p) : kNameBytes;
        return m_text.toUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
    }
    int layerOf(unsigned index) const
    {
        return index < m_layerMap.size() ? m_layerMap[index] : -1;
    }
    bool jumpTarget(std::uint32_t address, std::size_t& at, Section& section) const;

    static constexpr std::size_t kMaxNotes = 100;

    const unsigned char* m_data;
    std::size_t m_size;
    DwgDrawing& m_d;
    std::string& m_detail;
    std::vector<std::string>& m_notes;
    dwgtext::Decoder m_text;
    Version m_v;
    Section m_entities, m_blocks, m_extras;
    std::vector<int> m_layerMap;   // layer table index -> drawing layer
    std::vector<int> m_blockMap;   // block table index -> drawing block (-1: none)
    std::size_t m_walkBudget = 0;  // records left to walk, so that jumps cannot loop
    int m_currentBlock = -1;       // block whose BLOCK entity is expected
    std::vector<double> m_scratch;
};

bool Decoder::readSection(std::size_t startAt, const char* what, Section& s)
{
    const std::size_t begin = le32(m_data + startAt);
    std::size_t end;
    if (startAt == kEntitiesStartAt)
        end = le32(m_data + startAt + 4);
    else
        end = begin + (le32(m_data + startAt + 4) & kSizeMask);
    // An empty section still sits after the header, except the extras
    // before R10, whose locator is left unset.
    if (begin == end && (begin >= kHeaderEnd || startAt == kExtrasStartAt)) {
        s = Section{};
        return true;
    }
    if (begin < kHeaderEnd || end < begin || end > m_size)
        return fail(std::string(what) + " section outside the file");
    s.begin = begin;
    s.end = end;
    return true;
}

bool Decoder::readTable(std::size_t at, const char* what, std::size_t minEntry, Table& t)
{
    t.entrySize = le16(m_data + at);
    t.count = le16(m_data + at + 2);
    t.start = le32(m_data + at + 6);
    if (t.count == 0)
        return true;
    if (t.entrySize < minEntry)
        return fail(std::string(what) + " table records too short");
    if (t.start < kHeaderEnd || t.start > m_size || t.count > (m_size - t.start) / t.entrySize)
        return fail(std::string(what) + " table outside the file");
    return true;
}

void Decoder::readLayers(const Table& t)
{
    // Flag byte, name, then (from R11 on after one more word) the colour,
    // negative for a layer that is off.
    const std::size_t colorAt = 1 + kNameBytes + (m_v.r11 ? 2 : 0);
    m_layerMap.assign(t.count, -1);
    for (std::size_t i = 0; i < t.count; ++i) {
        const unsigned char* e = m_data + t.start + i * t.entrySize;
        const unsigned flags = e[0];
        const int index = m_d.addLayer(tableName(e + 1));
        m_layerMap[i] = index;
        DwgLayerRecord* rec = m_d.layer(index);
        rec->frozen = flags & 1;
        rec->frozenInNew = flags & 2;
        rec->locked = flags & 4;
        const int color = std::int16_t(le16(e + colorAt));
        rec->on = color >= 0;
        rec->color = color < 0 ? -color : color;
    }
}

bool Decoder::jumpTarget(std::uint32_t address, std::size_t& at, Section& section) const
{
    const std::size_t offset = address & kAddressMask;
    if (address & kInExtras) {
        section = m_extras;
        at = m_extras.begin + offset;
    } else if (address & kInBlocks) {
        section = m_blocks;
        at = m_blocks.begin + offset;
    } else {
        section = m_entities;
        at = offset;
    }
    return section.contains(at);
}

bool Decoder::walk(std::size_t at, Section home, int target, bool inBlock, bool& sawEnd)
{
    sawEnd = false;
    Section here = home;
    while (at < here.end) {
        if (m_walkBudget == 0)
            return fail("entity jumps run in a circle");
        --m_walkBudget;
        if (here.end - at < 4)
            return fail("entity at byte " + std::to_string(at) + " cut short");
        const unsigned char* rec = m_data + at;
        const unsigned kind = rec[0];
        const std::size_t length = le16(rec + 2);
        if (length < 4 || length > here.end - at)
            return fail("entity at byte " + std::to_string(at) + " runs past its section");
        if (kind == kJump) {
            if (length < 8)
                return fail("jump at byte " + std::to_string(at) + " too short");
            std::size_t next;
            Section to;
            if (!jumpTarget(le32(rec + 4), next, to))
                return fail("jump at byte " + std::to_string(at) + " leads outside its sections");
            at = next;
            here = to;
            continue;
        }
        at += length;
        if (kind & kErased)
            continue;
        bool endBlock = false;
        if (!decode(rec, length, target, endBlock))
            continue;
        if (inBlock && endBlock) {
            sawEnd = true;
            return true;
        }
    }
    return true;
}

bool Decoder::readBlocks(const Table& t)
{
    // Flag byte, name, then (R11: after one more word) the offset of the
    // block's entities in the block section.
    const std::size_t offsetAt = 1 + kNameBytes + (m_v.r11 ? 2 : 0);
    m_blockMap.assign(t.count, -1);
    std::vector<std::size_t> offsets(t.count, 0);
    for (std::size_t i = 0; i < t.count; ++i) {
        const unsigned char* e = m_data + t.start + i * t.entrySize;
        const std::string name = tableName(e + 1);
        offsets[i] = le32(e + offsetAt) & kAddressMask;
        const int index = name.empty() ? -1 : m_d.findOrAddBlock(name);
        if (index == DwgDrawing::kModelSpace || index == DwgDrawing::kPaperSpace || index < 0) {
            note("block record " + std::to_string(i) + " has no usable name; its inserts are left out");
            continue;
        }
        m_blockMap[i] = index;
    }
    std::unordered_set<std::size_t> seen;
    for (std::size_t i = 0; i < t.count; ++i) {
        const int index = m_blockMap[i];
        if (index < 0)
            continue;
        const std::string& name = m_d.blockName(index);
        if (m_d.blockDefined(index)) {
            // A second record of a name: the first one stands.
            continue;
        }
        const std::size_t at = m_blocks.begin + offsets[i];
        if (!m_blocks.contains(at)) {
            note("block \"" + name + "\" lies outside the block section; its inserts are left out");
            continue;
        }
        if (!seen.insert(at).second) {
            note("block \"" + name + "\" shares its entities with another block; its inserts are left out");
            continue;
        }
        m_d.setBlockDefined(index);
        m_currentBlock = index;
        bool sawEnd = false;
        if (!walk(at, m_blocks, index, true, sawEnd))
            return false;
        if (m_currentBlock == index) {
            // Nothing of it could be read: the reader still needs its frame.
            DwgEntityHeader h;
            h.type = DwgEntityType::kBlock;
            DwgEntityBody b;
            b.block = index;
            m_d.addEntity(index, h, b);
            m_currentBlock = -1;
        }
        if (!sawEnd) {
            DwgEntityHeader h;
            h.type = DwgEntityType::kEndBlk;
            m_d.addEntity(index, h, DwgEntityBody{});
            note("block \"" + name + "\" runs to the end of the block section without its ENDBLK");
        }
    }
    return true;
}

bool Decoder::decode(const unsigned char* rec, std::size_t length, int target, bool& endBlock)
{
    const unsigned kind = rec[0];
    const unsigned flags = rec[1];
    // The check sum of R11 records closes them; it is not data.
    std::size_t body = length;
    if (m_v.r11) {
        if (body < 6) {
            note("entity of kind " + std::to_string(kind) + " too short for its check sum; left out");
            return false;
        }
        body -= 2;
    }
    Record r(rec + 4, body - 4);
    DwgEntityHeader h;
    DwgEntityBody b;
    h.layer = layerOf(r.word());
    const unsigned opts = r.word();
    unsigned extra = 0;
    if (flags & kHasColor)
        r.byte();
    if (m_v.r11 && (flags & kHasExtra))
        extra = r.byte();
    if (flags & kHasLinetype) {
        if (m_v.r11)
            r.word();
        else
            r.byte();
    }
    const bool lineLike = kind == number(DwgEntityType::kLine) || kind == number(DwgEntityType::kPoint) ||
                          kind == kLine3d || kind == number(DwgEntityType::kFace3d);
    double elevation = 0;
    if ((flags & kHasElevation) && !lineLike)
        elevation = r.real();
    if (flags & kHasThickness)
        r.real();
    if (m_v.r11 && (flags & kHasHandle))
        r.skip(r.byte());
    if (extra & kExtraData)
        r.skip(r.word());
    h.paperSpace = extra & kExtraPaperSpace;

    // A point in the entity's plane at its elevation.
    auto planar = [&](DwgPoint3& p) {
        p.x = r.real();
        p.y = r.real();
        p.z = elevation;
    };
    // A point of a kind that may carry its own z: from R10 on unless the
    // entity says it is flat; before, when the option bit is set.
    auto spatial = [&](DwgPoint3& p, unsigned zBit) {
        p.x = r.real();
        p.y = r.real();
        const bool hasZ = m_v.r10 ? !(flags & kHasElevation) : (opts & zBit) != 0;
        p.z = hasZ ? r.real() : 0.0;
    };

    switch (kind) {
    case number(DwgEntityType::kLine):
        h.type = DwgEntityType::kLine;
        spatial(b.points[0], 0);
        spatial(b.points[1], 0);
        break;
    case kLine3d:
        h.type = DwgEntityType::kLine;
        spatial(b.points[0], 1);
        spatial(b.points[1], 2);
        break;
    case number(DwgEntityType::kPoint):
        h.type = DwgEntityType::kPoint;
        spatial(b.points[0], 0);
        break;
    case number(DwgEntityType::kCircle):
        h.type = DwgEntityType::kCircle;
        planar(b.points[0]);
        b.radius = r.real();
        break;
    case number(DwgEntityType::kArc):
        h.type = DwgEntityType::kArc;
        planar(b.points[0]);
        b.radius = r.real();
        b.startAngle = r.real();
        b.endAngle = r.real();
        break;
    case number(DwgEntityType::kText):
    case number(DwgEntityType::kAttdef):
    case number(DwgEntityType::kAttrib):
        h.type = static_cast<DwgEntityType>(kind);
        planar(b.points[0]);
        break;
    case number(DwgEntityType::kTrace):
    case number(DwgEntityType::kSolid):
        h.type = static_cast<DwgEntityType>(kind);
        for (DwgPoint3& p : b.points)
            planar(p);
        break;
    case number(DwgEntityType::kFace3d):
        h.type = DwgEntityType::kFace3d;
        for (unsigned i = 0; i < 4; ++i)
            spatial(b.points[i], 1u << i);
        break;
    case number(DwgEntityType::kBlock):
        h.type = DwgEntityType::kBlock;
        planar(b.points[0]);
        if (target < 0 || target != m_currentBlock) {
            note("BLOCK entity outside its place; left out");
            return false;
        }
        b.block = target;
        m_currentBlock = -1;
        break;
    case number(DwgEntityType::kEndBlk):
        h.type = DwgEntityType::kEndBlk;
        endBlock = true;
        if (target < 0) {
            note("ENDBLK entity outside a block; left out");
            return false;
        }
        break;
    case number(DwgEntityType::kInsert): {
        h.type = DwgEntityType::kInsert;
        const unsigned block = r.word();
        b.block = block < m_blockMap.size() ? m_blockMap[block] : -1;
        planar(b.points[0]);
        if (opts & 0x01)
            b.scale.x = r.real();
        if (opts & 0x02)
            b.scale.y = r.real();
        if (opts & 0x04)
            b.rotation = r.real();
        if (opts & 0x08)
            b.scale.z = r.real();
        if (opts & 0x10)
            b.columns = r.signedWord();
        if (opts & 0x20)
            b.rows = r.signedWord();
        if (opts & 0x40)
            b.columnSpacing = r.real();
        if (opts & 0x80)
            b.rowSpacing = r.real();
        if (b.block < 0 && r.ok()) {
            note("INSERT of block record " + std::to_string(block) + ", which the drawing lacks; left out");
            return false;
        }
        break;
    }
    case number(DwgEntityType::kSeqEnd):
        h.type = DwgEntityType::kSeqEnd;
        break;
    case number(DwgEntityType::kPolyline):
        h.type = DwgEntityType::kPolyline;
        b.points[0].z = elevation;
        if (opts & 0x01)
            b.flags = int(r.byte());
        break;
    case number(DwgEntityType::kVertex):
        h.type = DwgEntityType::kVertex;
        planar(b.points[0]);
        if (opts & 0x01)
            r.real(); // start width
        if (opts & 0x02)
            r.real(); // end width
        if (opts & 0x04)
            b.bulge = r.real();
        if (opts & 0x08)
            b.flags = int(r.byte());
        break;
    case number(DwgEntityType::kDimension):
    case number(DwgEntityType::kViewport):
        h.type = static_cast<DwgEntityType>(kind);
        break;
    case kShape:
        h.type = DwgEntityType::kOther;
        h.otherName = "SHAPE";
        break;
    case kRepeat:
        h.type = DwgEntityType::kOther;
        h.otherName = "REPEAT";
        break;
    case kEndRep:
        h.type = DwgEntityType::kOther;
        h.otherName = "ENDREP";
        break;
    default:
        note("entity of unknown kind " + std::to_string(kind) + " left out");
        return false;
    }
    if (!r.ok()) {
        note("entity of kind " + std::to_string(kind) + " shorter than its fields; left out");
        endBlock = false;
        return false;
    }
    if (target < 0)
        target = h.paperSpace ? DwgDrawing::kPaperSpace : DwgDrawing::kModelSpace;
    if (target != DwgDrawing::kModelSpace && target != DwgDrawing::kPaperSpace && m_currentBlock == target) {
        // The block's entities come before any BLOCK entity: open its frame.
        DwgEntityHeader bh;
        bh.type = DwgEntityType::kBlock;
        DwgEntityBody bb;
        bb.block = target;
        m_d.addEntity(target, bh, bb);
        m_currentBlock = -1;
        note("block \"" + m_d.blockName(target) + "\" does not start with its BLOCK entity");
    }
    if (!m_d.addEntity(target, h, b)) {
        note("the drawing outgrew its limits; entities left out");
        return false;
    }
    return true;
}

bool Decoder::run()
{
    if (m_size < kHeaderEnd)
        return fail("header cut short");
    const std::string_view magic(reinterpret_cast<const char*>(m_data), 6);
    m_v.r10 = magic == "AC1006" || magic == "AC1009";
    m_v.r11 = magic == "AC1009";
    m_d.version.assign(magic);
    if (!readSection(kEntitiesStartAt, "entity", m_entities) || !readSection(kBlocksStartAt, "block", m_blocks))
        return false;
    // An extras locator that leads nowhere is ignored: only jumps use it.
    if (!readSection(kExtrasStartAt, "extras", m_extras))
        m_extras = Section{};
    Table layers, blocks;
    if (!readTable(kLayerTableAt, "layer", 1 + kNameBytes + (m_v.r11 ? 4 : 2), layers) ||
        !readTable(kBlockTableAt, "block", 1 + kNameBytes + (m_v.r11 ? 6 : 4), blocks))
        return false;
    // Every drawing holds at least its layer "0".
    if (layers.count == 0)
        return fail("no layer table");
    m_detail.clear();
    // Every record is at least 4 bytes; a walk longer than the file's
    // records twice over can only be jumps going round.
    m_walkBudget = 2 * (m_size / 4) + 16;
    readLayers(layers);
    if (!readBlocks(blocks))
        return false;
    bool sawEnd = false;
    m_currentBlock = -1;
    return walk(m_entities.begin, m_entities, -1, false, sawEnd);
}

} // namespace

bool dwgOldIsVersion(const void* data, std::size_t size)
{
    if (size < 6)
        return false;
    const std::string_view magic(static_cast<const char*>(data), 6);
    for (const char* m : kMagics)
        if (magic == m)
            return true;
    return false;
}

bool dwgOldLoadDrawing(const unsigned char* data, std::size_t size, DwgDrawing& drawing, std::string& detail,
                       std::vector<std::string>& notes)
{
    if (!dwgOldIsVersion(data, size)) {
        detail = "not a drawing of a release before R13";
        return false;
    }
    Decoder decoder(data, size, drawing, detail, notes);
    return decoder.run();
}
