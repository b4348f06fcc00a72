/*
 * Decodes an R13 to R2000 drawing held in memory into a DwgDrawing. decodeR13() picks the release
 * from the six version bytes and hands over to a Decoder, whose run() first reads the framed parts
 * (file header, header variables, classes, object map), where damage mostly ends the decoding. It
 * then opens the mapped objects in one pass, builds the layers, then the blocks, and emits the
 * entities from within the block step; damage there costs the object concerned and is counted as a
 * warning. Objects are addressed by their index in the handle-sorted map, which the per-object
 * arrays share. Layers must come before blocks, since an entity's layer is looked up as it is
 * emitted.
 */
#include "DwgDecoderR13.h"

#include "DwgDrawing.h"
#include "DwgFormatR13.h"
#include "DwgHeaderVars.h"
#include "DwgObjectsR13.h"
#include "DwgText.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace dwg {

namespace {

// Limits a well-formed drawing stays far below.
constexpr std::uint32_t kMaxLocators = 16;
// Bounds the accepted class numbers as well as the count: a number is an index into the class
// table, so a wild one would otherwise grow it.
constexpr std::size_t kMaxClasses = 10000;
// Warnings listed one by one; the rest are counted.
constexpr std::size_t kMaxWarningLines = 20;

// State of one decoding. It keeps pointers and references to the caller's bytes, drawing, detail
// and notes, so these must outlive it. Meant for a single run(), as the maps and counts are not
// cleared for another.
class Decoder {
public:
    Decoder(const unsigned char* data, std::size_t size, DwgDrawing& drawing, std::string& detail,
            std::vector<std::string>& notes, Release release)
        : m_data(data), m_size(size), m_d(drawing), m_detail(detail), m_notes(notes),
          m_objects(data, size, release), m_release(release)
    {
    }

    // False means that detail holds the reason. The warnings counted up to then are not passed on
    // as notes in that case.
    bool run();

private:
    // One locator of the file header. fileHeader() has checked that address and size lie inside
    // the file before present is set.
    struct Section {
        bool present = false;
        std::uint32_t address = 0, size = 0;
    };
    // Where an object starts, in bytes from the start of the file.
    struct MapEntry {
        std::uint64_t handle;
        std::uint32_t address;
    };
    // An object's path: kUnread until the survey opens it, kSurveyed once opened but with its CRC
    // unchecked, kGood after the CRC passed, kBad for good after any failure. openAt() moves it
    // along; emitEntity() also sets kBad when the entity's data cannot be decoded.
    enum : unsigned char { kUnread, kSurveyed, kGood, kBad };
    // The survey's short record of an object, parallel to m_map. For an object that did not open,
    // the fields other than state keep their defaults.
    struct Info {
        std::uint16_t type = 0;
        unsigned char state = kUnread;
        bool entity = false;
        unsigned char entMode = 0;
        std::uint64_t owner = 0; // the owner reference of an entity in a block, polyline or insert
        // Handle of the following entity in the owner's list, which children() walks.
        std::uint64_t next = 0;
    };
    // A block header as blocks() reads it, kept until all headers are known, because names, spaces
    // and indices can only be settled then.
    struct BlockInfo {
        std::uint64_t handle = 0;
        std::string name;
        DwgPoint3 base;
        // Handle of the BLOCK entity, and of the first entity in the block's list; first stays 0
        // for external references, whose header is read without it.
        std::uint64_t blockEntity = 0, first = 0;
        bool anonymous = false;
        // Stays -1 for a nameless block that is no space; its contents are then not emitted.
        int index = -1; // in the drawing
    };

    // Returns false so that a caller can leave with "return fail(...)". For damage that ends the
    // decoding; the rest goes through warn().
    bool fail(const std::string& what)
    {
        m_detail = what;
        return false;
    }
    void warn(const std::string& what);
    bool fileHeader();
    bool framedSection(unsigned number, const Sentinel& begin, const Sentinel& end, const char* name,
                       BitReader& bits);
    bool headerVars();
    bool classes();
    bool objectMap();
    void survey();
    int find(std::uint64_t handle) const;
    // Entities, layers and block headers are opened again after the survey. Keeping other objects'
    // frames would cost memory for nothing.
    static bool keepsFrame(const ObjectFrame& f)
    {
        return f.entity || f.type == kTypeLayerControl || f.type == kTypeLayer || f.type == kTypeBlockHeader;
    }
    // Opened by the survey and not found damaged since.
    bool usable(std::size_t index) const
    {
        return m_info[index].state == kSurveyed || m_info[index].state == kGood;
    }
    // Fills frame with a copy, so reading its bit streams leaves a kept frame at its start and the
    // object can be opened again.
    bool openAt(int index, ObjectFrame& frame);
    void layers();
    void blocks();
    // Names end at a NUL, which some writers store with them.
    std::string text(const std::string& raw) { return m_text.toUtf8(std::string_view(raw.c_str())); }
    // The entities owned by owner, in their list order from first.
    std::vector<int> children(std::uint64_t owner, std::uint64_t first);
    void emitList(const BlockInfo& block, int target);
    void emitEntity(int index, int target, bool nested);
    void emitSubEntities(std::uint64_t owner, int target, bool attributes);
    // The drawing's layer index, or -1 when the handle names no layer that layers() could read.
    int layerOf(std::uint64_t handle) const;

    const unsigned char* m_data;
    std::size_t m_size;
    DwgDrawing& m_d;
    std::string& m_detail;
    std::vector<std::string>& m_notes;
    dwgtext::Decoder m_text;
    ObjectReader m_objects;
    Release m_release;

    // Indexed by section number; a number from 6 up has no slot and is passed over.
    Section m_sections[6];
    // A handle of 0 means unknown. layers() and blocks() then search by type or name, and blocks()
    // stores the spaces it finds back here.
    HeaderValues m_header;
    bool m_headerRead = false;
    // Indexed by class number less kFirstClassType. Numbers the file leaves out have an empty
    // name.
    std::vector<std::string> m_classNames;
    // Sorted by handle, one entry per handle. Its order must not change once survey() has sized
    // the arrays that share its indices.
    std::vector<MapEntry> m_map;
    std::vector<Info> m_info;
    // What the survey read of the objects used later (entities, layers and
    // block headers), so that they are not read twice.
    std::vector<ObjectFrame> m_frames;
    std::vector<int> m_frameOf; // object -> m_frames, -1 none
    std::unordered_map<std::uint64_t, std::vector<int>> m_owned; // owner -> object indices, handle order
    // Set when an object is emitted, so that an entity reached twice is added to the drawing once.
    std::vector<unsigned char> m_emitted;
    // Layer handle to drawing layer; complete before blocks() runs.
    std::unordered_map<std::uint64_t, int> m_layerIndex;
    std::unordered_map<std::uint64_t, int> m_blockIndex; // block header handle -> drawing block
    // Text of a warning to how often it came up. Equal texts merge, so a text that names a number
    // or handle takes a line of its own.
    std::map<std::string, std::size_t> m_warningCounts;
};

// Only counts; run() turns the counts into notes at the end, so thousands of equally damaged
// objects give one line.
void Decoder::warn(const std::string& what)
{
    ++m_warningCounts[what];
}

bool Decoder::fileHeader()
{
    if (m_size < kFileHeaderLocators + 2 + sizeof(Sentinel))
        return fail("file header cut short");
    const std::uint32_t count = le32(m_data + kFileHeaderLocatorCount);
    // run() needs three sections, the header variables, the classes and the object map, so fewer
    // locators cannot be enough. The upper limit keeps the table's end, computed next, small.
    if (count > kMaxLocators || count < 3)
        return fail("file header holds " + std::to_string(count) + " section locators");
    const std::size_t end = kFileHeaderLocators + std::size_t(count) * kLocatorSize;
    // The first size check did not know the count. This one covers the whole table, its CRC and
    // the sentinel before anything at end is read.
    if (end + 2 + sizeof(Sentinel) > m_size)
        return fail("file header cut short");
    // Seeded with 0, unlike the sections' CRCs, and then combined with a mask chosen by the number
    // of locators.
    const std::uint16_t crc = std::uint16_t(crc16(0, m_data, end) ^ locatorCrcMask(count));
    if (kCrcsRefuse && crc != le16(m_data + end))
        return fail("file header CRC mismatch");
    if (std::memcmp(m_data + end + 2, kSentinelFileHeaderEnd, sizeof(Sentinel)) != 0)
        return fail("file header sentinel missing");
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = m_data + kFileHeaderLocators + i * kLocatorSize;
        const unsigned number = p[0];
        if (number >= 6)
            continue;
        Section& s = m_sections[number];
        s.address = le32(p + 1);
        s.size = le32(p + 5);
        // The address is tested first so that the subtraction cannot wrap, and no sum is formed
        // that could. In a file of 1000 bytes, address 900 with size 200 is refused, as 200 is
        // more than the 100 left.
        if (s.address > m_size || s.size > m_size - s.address)
            return fail("section " + std::to_string(number) + " lies outside the file");
        s.present = true;
    }
    // A code page that is not known costs a note, not the drawing.
    const unsigned codePage = le16(m_data + kFileHeaderCodePage);
    m_d.codepage = std::string(codePageName(codePage));
    // Number 0 names no page: the default, as in a DXF file without one.
    if ((m_d.codepage.empty() && codePage != 0) || !m_text.setCodePage(m_d.codepage)) {
        const std::string which = m_d.codepage.empty() ? "" : " (" + m_d.codepage + ")";
        m_notes.push_back("code page " + std::to_string(codePage) + which + " is not known; its text is read as ANSI_1252");
    }
    return true;
}

// Checks the frame of a section and sets bits to the data between its size field and its CRC. On
// failure bits is left as it was.
bool Decoder::framedSection(unsigned number, const Sentinel& begin, const Sentinel& end, const char* name,
                            BitReader& bits)
{
    // Sentinel, RL size, the data, a CRC over size and data, sentinel.
    const Section& s = m_sections[number];
    if (!s.present)
        return fail(std::string(name) + " section missing");
    const unsigned char* p = m_data + s.address;
    // 38 bytes is the smallest frame: two sentinels of 16, a size of 4 and a CRC of 2. Testing
    // this first keeps the sentinel comparison inside the section and the subtraction below from
    // wrapping.
    if (s.size < 2 * sizeof(Sentinel) + 6 || std::memcmp(p, begin, sizeof(Sentinel)) != 0)
        return fail(std::string(name) + " section sentinel missing");
    const std::uint32_t dataSize = le32(p + sizeof(Sentinel));
    // In a section of 138 bytes the data may take at most 100. Past this check the CRC and the end
    // sentinel are known to lie inside the section.
    if (dataSize > s.size - 2 * sizeof(Sentinel) - 6)
        return fail(std::string(name) + " section size past its end");
    const std::size_t dataStart = s.address + sizeof(Sentinel) + 4;
    const std::size_t crcAt = dataStart + dataSize;
    if (kCrcsRefuse && crc16(kCrcSeed, p + sizeof(Sentinel), 4 + dataSize) != le16(m_data + crcAt))
        return fail(std::string(name) + " section CRC mismatch");
    if (std::memcmp(m_data + crcAt + 2, end, sizeof(Sentinel)) != 0)
        return fail(std::string(name) + " section end sentinel missing");
    // The reader stops at the CRC, so a damaged field runs into the failure flag instead of
    // reading the CRC as data.
    bits = BitReader(m_data, dataStart, crcAt);
    return true;
}

// A broken frame ends the decoding, but variables that end early do not: the later steps can do
// without them.
bool Decoder::headerVars()
{
    BitReader bits;
    if (!framedSection(kSectionHeaderVars, kSentinelHeaderVarsBegin, kSentinelHeaderVarsEnd, "header", bits))
        return false;
    m_headerRead = readHeaderVars(bits, m_objects.r2000(), m_header);
    if (!m_headerRead) {
        warn("header variables end early; tables and spaces are found by their objects");
        // Values read before the failure are dropped too, since a half-read set could hold wrong
        // handles. Zeros make the later steps search instead.
        m_header = HeaderValues{};
    }
    m_d.insUnits = m_header.insUnits;
    return true;
}

// Fills the class names and tells the object reader which classes are entities. Must run before
// survey(), which opens objects of those classes.
bool Decoder::classes()
{
    BitReader bits;
    if (!framedSection(kSectionClasses, kSentinelClassesBegin, kSentinelClassesEnd, "classes", bits))
        return false;
    std::vector<bool> entityClasses;
    std::string app, cpp, name;
    // Each class takes well over a byte; what is left after the last one is
    // padding.
    while (bits.bitsLeft() >= 8 * 8 && m_classNames.size() < kMaxClasses) {
        // Fields nobody uses are read all the same: the bit stream has no field boundaries, so
        // leaving one out would shift all that follow.
        const unsigned number = bits.readBS();
        bits.readBS(); // proxy flags
        bits.readTV(app);
        bits.readTV(cpp);
        bits.readTV(name);
        bits.readB(); // was a zombie
        const unsigned kind = bits.readBS();
        if (bits.failed())
            return fail("classes section damaged");
        // Checked before the subtraction, which would wrap for a smaller number. The class is
        // passed over, but its fields have been read, so the next one starts at the right bit.
        if (number < kFirstClassType || number >= kFirstClassType + kMaxClasses) {
            warn("class of number " + std::to_string(number) + " ignored");
            continue;
        }
        const std::size_t i = number - kFirstClassType;
        // Numbers need not come in order. A class numbered kFirstClassType + 3 that comes first
        // makes four slots, three of them with empty names until their classes turn up.
        if (i >= m_classNames.size()) {
            m_classNames.resize(i + 1);
            entityClasses.resize(i + 1, false);
        }
        m_classNames[i] = name;
        entityClasses[i] = kind == kClassIsEntity;
    }
    m_objects.setClassKinds(std::move(entityClasses));
    return true;
}

// Collects handle and address pairs from the pages up to the empty one, then sorts them for
// find().
bool Decoder::objectMap()
{
    const Section& s = m_sections[kSectionObjectMap];
    if (!s.present)
        return fail("object map missing");
    std::size_t at = s.address;
    const std::size_t end = std::size_t(s.address) + s.size;
    for (;;) {
        // The smallest page is four bytes, its size and its CRC. at never passes end, because a
        // page must fit before it is stepped over.
        if (end - at < 4)
            return fail("object map ends without its last page");
        // Pages: a big-endian size (counting itself), handle and address
        // offsets, a big-endian CRC.
        const std::size_t pageSize = (std::size_t(m_data[at]) << 8) | m_data[at + 1];
        // The size leaves out the two CRC bytes, hence the + 2. Bytes 01 20 give 288: 286 bytes of
        // pairs, and 290 bytes to the next page.
        if (pageSize < 2 || pageSize - 2 > kObjectMapPageMax || pageSize + 2 > end - at)
            return fail("object map page of " + std::to_string(pageSize) + " bytes");
        const std::uint16_t stored = std::uint16_t((m_data[at + pageSize] << 8) | m_data[at + pageSize + 1]);
        if (kCrcsRefuse && crc16(kCrcSeed, m_data + at, pageSize) != stored)
            return fail("object map page CRC mismatch");
        // A page with nothing but its size ends the map, and this is the only way out of the loop
        // that succeeds.
        if (pageSize == 2)
            break;
        BitReader bits(m_data, at + 2, at + pageSize);
        // Both values are running sums that start again on every page. Offsets (5, 100) and (2,
        // 40) mean handle 5 at byte 100 and handle 7 at byte 140.
        std::uint64_t handle = 0;
        std::int64_t address = 0;
        while (bits.bitsLeft() > 0) {
            handle += bits.readUMC();
            address += bits.readMC();
            if (bits.failed())
                return fail("object map page damaged");
            // The sums already include this entry, so skipping it leaves the entries after it
            // right.
            if (address < 0 || std::uint64_t(address) >= m_size) {
                warn("object map entry outside the file skipped");
                continue;
            }
            m_map.push_back(MapEntry{handle, std::uint32_t(address)});
        }
        at += pageSize + 2;
    }
    // find() searches by halving and needs this order. It also makes index order the same as
    // handle order, which children() relies on.
    std::sort(m_map.begin(), m_map.end(), [](const MapEntry& a, const MapEntry& b) { return a.handle < b.handle; });
    // A handle listed twice keeps its first address.
    m_map.erase(std::unique(m_map.begin(), m_map.end(),
                            [](const MapEntry& a, const MapEntry& b) { return a.handle == b.handle; }),
                m_map.end());
    return true;
}

// Index into m_map and the arrays parallel to it, or -1 when the map has no such handle.
int Decoder::find(std::uint64_t handle) const
{
    const auto it = std::lower_bound(m_map.begin(), m_map.end(), handle,
                                     [](const MapEntry& e, std::uint64_t h) { return e.handle < h; });
    return it != m_map.end() && it->handle == handle ? int(it - m_map.begin()) : -1;
}

// Used both by the survey (state kUnread) and by each later use. A failure is remembered as kBad,
// so an object is warned about once here and later calls return false at once.
bool Decoder::openAt(int index, ObjectFrame& frame)
{
    Info& info = m_info[std::size_t(index)];
    if (info.state == kBad)
        return false;
    if (info.state == kSurveyed) {
        // The survey read its common data; its CRC is checked on first use,
        // so objects nobody uses cost no CRC.
        if (!m_objects.crcOk(m_map[std::size_t(index)].address)) {
            info.state = kBad;
            warn(std::string("object skipped: ") + openErrorText(OpenError::kCrc));
            return false;
        }
        info.state = kGood;
    }
    // Reached only after the CRC passed, then or on an earlier call. Objects without a kept frame
    // are read from the file again.
    if (info.state == kGood && m_frameOf[std::size_t(index)] >= 0) {
        frame = m_frames[std::size_t(m_frameOf[std::size_t(index)])];
        return true;
    }
    const OpenError e = m_objects.open(m_map[std::size_t(index)].address, frame, false);
    if (e != OpenError::kNone) {
        info.state = kBad;
        warn(std::string("object skipped: ") + openErrorText(e));
        return false;
    }
    // An object that opens under another handle shows that the map's address is wrong. Using it
    // would give references to this handle the data of another object.
    if (frame.handle != m_map[std::size_t(index)].handle) {
        info.state = kBad;
        warn("object skipped: its handle differs from the object map's");
        return false;
    }
    // Frames are stored only during the survey, before anyone has read from their bit streams.
    if (info.state == kUnread && keepsFrame(frame)) {
        m_frameOf[std::size_t(index)] = int(m_frames.size());
        m_frames.push_back(frame);
    }
    if (info.state == kUnread)
        info.state = kSurveyed;
    return true;
}

// Opens the mapped objects once and notes what the later steps need to find and group them. The
// arrays are sized first because openAt() uses them.
void Decoder::survey()
{
    m_info.assign(m_map.size(), Info{});
    m_frameOf.assign(m_map.size(), -1);
    m_emitted.assign(m_map.size(), 0);
    ObjectFrame f;
    for (std::size_t i = 0; i < m_map.size(); ++i) {
        if (!openAt(int(i), f))
            continue;
        Info& info = m_info[i];
        info.type = f.type;
        info.entity = f.entity;
        info.next = f.next;
        info.entMode = static_cast<unsigned char>(f.entMode);
        info.owner = f.owner;
    }
}

int Decoder::layerOf(std::uint64_t handle) const
{
    const auto it = m_layerIndex.find(handle);
    return it == m_layerIndex.end() ? -1 : it->second;
}

void Decoder::layers()
{
    // Table order is the control object's; layers it does not list follow
    // in handle order, so that entities on them keep their layer.
    std::vector<int> order;
    // The header's handle is trusted only if it leads to a layer control; otherwise the first one
    // in handle order is taken.
    int control = m_header.layerControl ? find(m_header.layerControl) : -1;
    if (control < 0 || m_info[std::size_t(control)].type != kTypeLayerControl) {
        control = -1;
        for (std::size_t i = 0; i < m_info.size() && control < 0; ++i)
            if (usable(i) && m_info[i].type == kTypeLayerControl)
                control = int(i);
    }
    ObjectFrame f;
    if (control >= 0 && openAt(control, f)) {
        const std::uint32_t n = f.data.readBL();
        // A handle reference takes at least one byte, so 40 bits can hold five at most. This keeps
        // a damaged count from driving a long loop.
        if (!f.data.failed() && n <= f.handles.bitsLeft() / 8) {
            for (std::uint32_t i = 0; i < n; ++i) {
                const int index = find(f.handles.readH().absolute(f.handle));
                if (index >= 0 && m_info[std::size_t(index)].type == kTypeLayer)
                    order.push_back(index);
            }
        } else {
            warn("layer table control damaged");
        }
    }
    std::vector<unsigned char> listed(m_map.size(), 0);
    for (int i : order)
        listed[std::size_t(i)] = 1;
    for (std::size_t i = 0; i < m_info.size(); ++i)
        if (usable(i) && m_info[i].type == kTypeLayer && !listed[i])
            order.push_back(int(i));
    std::string name;
    for (int index : order) {
        // The control object may list a layer twice; the second mention is passed over.
        if (m_layerIndex.count(m_map[std::size_t(index)].handle))
            continue;
        if (!openAt(index, f))
            continue;
        // The reads must follow the record's order up to the colour, used or not. The failure flag
        // is sticky, so one check after the last read covers them all, before a layer is added.
        BitReader& r = f.data;
        r.readTV(name);
        r.readB();  // 64-flag
        r.readBS(); // xref index
        r.readB();  // xref dependent
        bool frozen = false, frozenInNew = false, locked = false;
        // R2000 packs the flags into one number: a value of 9 is frozen (1) and locked (8).
        // Earlier releases store a bit for each.
        if (m_objects.r2000()) {
            const unsigned flags = r.readBS();
            frozen = flags & 1;
            frozenInNew = flags & 4;
            locked = flags & 8;
        } else {
            frozen = r.readB();
            r.readB(); // on: the colour's sign says it too
            frozenInNew = r.readB();
            locked = r.readB();
        }
        // Read as signed, because a negative colour marks a layer that is off. A stored 65529
        // becomes -7: the layer is off and its colour is 7.
        const std::int16_t color = std::int16_t(r.readCMC());
        if (r.failed()) {
            warn("layer skipped: its record is damaged");
            continue;
        }
        const int layer = m_d.addLayer(text(name));
        DwgLayerRecord* rec = m_d.layer(layer);
        rec->frozen = frozen;
        rec->frozenInNew = frozenInNew;
        rec->locked = locked;
        rec->on = color >= 0;
        rec->color = color < 0 ? -color : color;
        m_layerIndex.emplace(m_map[std::size_t(index)].handle, layer);
    }
}

// Returns each entity in the owner's list exactly once, whatever the links say. With handles 10 to
// 13 owned, first 11, a link from 11 to 13 and none from 13, the order is 11, 13, 10, 12.
std::vector<int> Decoder::children(std::uint64_t owner, std::uint64_t first)
{
    // Along the list's links from its first entity; entities the links miss
    // (a broken link, a damaged neighbour) follow in handle order.
    std::vector<int> out;
    const auto it = m_owned.find(owner);
    if (it == m_owned.end())
        return out;
    const std::vector<int>& owned = it->second;
    std::vector<unsigned char> taken(owned.size(), 0);
    // Position of a handle within owned, or -1 if it belongs to another owner. The halving search
    // works because blocks() fills the lists in rising index order.
    auto position = [&](std::uint64_t handle) -> int {
        const int index = find(handle);
        if (index < 0)
            return -1;
        const auto at = std::lower_bound(owned.begin(), owned.end(), index);
        return at != owned.end() && *at == index ? int(at - owned.begin()) : -1;
    };
    // With no usable first entity the walk starts at the lowest handle.
    int pos = first ? position(first) : -1;
    if (pos < 0 && !owned.empty())
        pos = 0;
    out.reserve(owned.size());
    // Stops at an entity already taken, so links that form a ring cannot loop forever.
    while (pos >= 0 && !taken[std::size_t(pos)]) {
        taken[std::size_t(pos)] = 1;
        const int index = owned[std::size_t(pos)];
        out.push_back(index);
        const std::uint64_t next = m_info[std::size_t(index)].next;
        // Lists mostly run in handle order: try the owner's next entity first.
        const std::size_t after = std::size_t(pos) + 1;
        if (after < owned.size() && m_map[std::size_t(owned[after])].handle == next)
            pos = int(after);
        else
            pos = position(next);
    }
    if (out.size() < owned.size()) {
        for (std::size_t k = 0; k < owned.size(); ++k)
            if (!taken[k])
                out.push_back(owned[k]);
    }
    return out;
}

// Works in passes: read all headers, find the spaces, group entities by owner, name and index the
// blocks, then emit. Emission comes last because an insert may refer to a block whose header comes
// later.
void Decoder::blocks()
{
    std::vector<BlockInfo> infos;
    ObjectFrame f;
    std::string name, path;
    for (std::size_t i = 0; i < m_info.size(); ++i) {
        if (!usable(i) || m_info[i].type != kTypeBlockHeader)
            continue;
        if (!openAt(int(i), f))
            continue;
        BitReader& r = f.data;
        BlockInfo b;
        b.handle = f.handle;
        r.readTV(name);
        r.readB();
        r.readBS();
        r.readB();
        const bool anonymous = r.readB();
        r.readB(); // has attributes
        const bool xref = r.readB();
        const bool overlaid = r.readB();
        if (m_objects.r2000())
            r.readB(); // loaded
        const Point3 base = r.read3BD();
        b.base = DwgPoint3{base.x, base.y, base.z};
        // The path is not used, but reading it lets the check below notice a record that ends too
        // early.
        r.readTV(path);
        BitReader& h = f.handles;
        h.readH(); // null
        b.blockEntity = h.readH().absolute(f.handle);
        // External references are read without the first and last entity handles.
        if (!xref && !overlaid) {
            b.first = h.readH().absolute(f.handle);
            h.readH(); // last entity
        }
        if (r.failed() || h.failed()) {
            warn("block skipped: its header is damaged");
            continue;
        }
        b.name = text(name);
        b.anonymous = anonymous;
        infos.push_back(std::move(b));
    }
    // The spaces: the header's handles, or by name.
    for (const BlockInfo& b : infos) {
        // The first match in handle order wins, as the handle is no longer 0 after it. This must
        // come before the grouping below, which uses both handles.
        if (!m_header.modelSpace && dwgtext::sameNoCase(b.name, "*Model_Space"))
            m_header.modelSpace = b.handle;
        if (!m_header.paperSpace && dwgtext::sameNoCase(b.name, "*Paper_Space"))
            m_header.paperSpace = b.handle;
    }
    // Entities of the spaces name their space by a mode, the others their owner.
    for (std::size_t i = 0; i < m_info.size(); ++i) {
        const Info& info = m_info[i];
        if (!usable(i) || !info.entity)
            continue;
        const std::uint64_t owner = info.entMode == 2   ? m_header.modelSpace
                                    : info.entMode == 1 ? m_header.paperSpace
                                                        : info.owner;
        // An entity without a known owner joins no list and so is not emitted.
        if (owner)
            m_owned[owner].push_back(int(i));
    }
    // Anonymous blocks share their name ("*D", "*U"), and the paper spaces
    // of further layouts the space's: they are numbered, as DXF does.
    int anonymousNumber = 0, layoutNumber = 0;
    for (BlockInfo& b : infos) {
        if (b.handle == m_header.modelSpace) {
            b.index = DwgDrawing::kModelSpace;
        } else if (b.handle == m_header.paperSpace) {
            b.index = DwgDrawing::kPaperSpace;
        } else if (!b.name.empty()) {
            const bool space =
                dwgtext::sameNoCase(b.name, "*Paper_Space") || dwgtext::sameNoCase(b.name, "*Model_Space");
            // Also catches an ordinary name already in use, which gets a number from the anonymous
            // counter.
            if (space || b.anonymous || m_d.findBlock(b.name) >= 0) {
                // A number no block of the drawing has taken yet.
                int& number = space ? layoutNumber : anonymousNumber;
                const std::string stem = b.name;
                // Layouts count from 0 and anonymous blocks from 1, over all stems: "*D", "*U",
                // "*D" become "*D1", "*U2", "*D3" if those are free, and a further paper space
                // "*Paper_Space0". Names in use are stepped over.
                do
                    b.name = stem + std::to_string(space ? number++ : ++number);
                while (m_d.findBlock(b.name) >= 0);
            }
            // Takes the name in the drawing at once, so the search for the next block's name sees
            // it.
            b.index = m_d.findOrAddBlock(b.name);
        }
        if (b.index >= 0)
            m_blockIndex.emplace(b.handle, b.index);
    }
    for (const BlockInfo& b : infos) {
        if (b.index < 0)
            continue;
        if (b.index > DwgDrawing::kPaperSpace) {
            if (m_d.blockDefined(b.index)) {
                warn("second definition of a block name ignored");
                continue;
            }
            m_d.setBlockDefined(b.index);
        }
        emitList(b, b.index);
    }
}

// Writes a block's entities in list order. A named block is wrapped in a BLOCK and an ENDBLK built
// here; the two spaces get neither.
void Decoder::emitList(const BlockInfo& block, int target)
{
    const bool space = target <= DwgDrawing::kPaperSpace;
    DwgEntityHeader header;
    if (!space) {
        // The block's own BLOCK entity carries its layer; the header its base.
        const int at = block.blockEntity ? find(block.blockEntity) : -1;
        ObjectFrame f;
        // If the BLOCK entity is missing or damaged, the block is still written, with the header's
        // default layer and visibility.
        if (at >= 0 && openAt(at, f)) {
            header.layer = layerOf(f.layer);
            header.invisible = f.invisibility & 1;
        }
        header.type = DwgEntityType::kBlock;
        DwgEntityBody body;
        body.points[0] = block.base;
        body.block = target;
        m_d.addEntity(target, header, body);
    }
    for (int index : children(block.handle, block.first)) {
        const std::uint16_t type = m_info[std::size_t(index)].type;
        // The file's own BLOCK and ENDBLK are left out, as the wrapping is written here.
        if (type == kTypeBlock || type == kTypeEndBlk)
            continue;
        emitEntity(index, target, false);
    }
    if (!space) {
        DwgEntityHeader end;
        end.type = DwgEntityType::kEndBlk;
        end.layer = header.layer;
        m_d.addEntity(target, end, DwgEntityBody{});
    }
}

// Decodes one entity and adds it to target, with its vertices or attributes straight after it.
// nested is set for those, and keeps the calls from going deeper.
void Decoder::emitEntity(int index, int target, bool nested)
{
    if (m_emitted[std::size_t(index)])
        return;
    // Marked before the entity is opened, so one that fails is not tried again either.
    m_emitted[std::size_t(index)] = 1;
    ObjectFrame f;
    if (!openAt(index, f))
        return;
    const std::uint16_t type = f.type;
    bool lw = false;
    const char* otherName = nullptr;
    // LWPOLYLINE comes either as a class, known by its name, or under a fixed type number; both
    // take the same path.
    if (type >= kFirstClassType) {
        const std::size_t c = type - kFirstClassType;
        const std::string* name = c < m_classNames.size() ? &m_classNames[c] : nullptr;
        lw = name && *name == "LWPOLYLINE";
        if (!lw)
            otherName = name && !name->empty() ? name->c_str() : "unknown class";
    } else if (type == kTypeLwPolylineFixed) {
        lw = true;
    } else {
        otherName = fixedEntityName(type);
    }
    EntityFields fields;
    // A name here means a kind that is not decoded: it is added as kOther under that name, without
    // body data.
    if (otherName) {
        fields.kind = DwgEntityType::kOther;
    } else if (!decodeEntity(f, m_release, lw, fields)) {
        m_info[std::size_t(index)].state = kBad;
        warn("entity skipped: its data is damaged");
        return;
    }
    DwgEntityHeader header;
    header.type = fields.kind;
    header.invisible = f.invisibility & 1;
    header.paperSpace = f.entMode == 1;
    header.layer = layerOf(f.layer);
    header.extrusion = fields.extrusion;
    header.otherName = otherName;
    DwgEntityBody& body = fields.body;
    if (fields.kind == DwgEntityType::kInsert) {
        const auto it = m_blockIndex.find(fields.block);
        // An insert of a missing block or of one of the spaces gets -1 for its block.
        body.block = it == m_blockIndex.end() || it->second <= DwgDrawing::kPaperSpace ? -1 : it->second;
    }
    if (!m_d.addEntity(target, header, body, fields.data.data(), fields.data.size())) {
        warn("entity dropped: the drawing is full");
        return;
    }
    // A polyline's vertices and an insert's attributes follow it, closed
    // by a SEQEND as the reader expects.
    // Only one level: a vertex or an attribute owns nothing.
    if (nested)
        return;
    // A polyline gets a SEQEND even when it has no vertices; an insert gets one only if its record
    // says that attributes follow.
    if (fields.kind == DwgEntityType::kPolyline)
        emitSubEntities(f.handle, target, false);
    else if (fields.kind == DwgEntityType::kInsert && fields.hasChildren)
        emitSubEntities(f.handle, target, true);
}

// Starts without a first handle, so the walk begins at the owner's lowest one and then follows the
// links.
void Decoder::emitSubEntities(std::uint64_t owner, int target, bool attributes)
{
    int seqEnd = -1;
    for (int index : children(owner, 0)) {
        const std::uint16_t type = m_info[std::size_t(index)].type;
        // Held back rather than written here, so vertices that come after it in the walk still
        // land before the closing SEQEND.
        if (type == kTypeSeqEnd) {
            seqEnd = index;
            continue;
        }
        // The vertex test takes the vertex type numbers as one unbroken range.
        const bool wanted = attributes ? type == kTypeAttrib : (type >= kTypeVertex2d && type <= kTypeVertexPfaceFace);
        if (!wanted) {
            warn("entity inside a polyline or insert ignored");
            continue;
        }
        emitEntity(index, target, true);
    }
    DwgEntityHeader end;
    end.type = DwgEntityType::kSeqEnd;
    ObjectFrame f;
    // A missing or damaged SEQEND is replaced by one with the default layer, so the sequence is
    // closed either way.
    if (seqEnd >= 0 && openAt(seqEnd, f)) {
        m_emitted[std::size_t(seqEnd)] = 1;
        end.layer = layerOf(f.layer);
    }
    m_d.addEntity(target, end, DwgEntityBody{});
}

bool Decoder::run()
{
    // The order matters: later sections need the locators, and opening objects needs the class
    // kinds and the map.
    if (!fileHeader() || !headerVars() || !classes() || !objectMap())
        return false;
    survey();
    layers();
    blocks();
    std::size_t listed = 0, rest = 0;
    for (const auto& [what, count] : m_warningCounts) {
        // With 25 different warnings, 20 get a line in alphabetical order. The other five are
        // summed by occurrence, so if each came up twice the last note says 10.
        if (listed++ >= kMaxWarningLines) {
            rest += count;
            continue;
        }
        m_notes.push_back(count == 1 ? what : what + " (" + std::to_string(count) + " times)");
    }
    if (rest > 0)
        m_notes.push_back(std::to_string(rest) + " further problems");
    m_d.version = std::string(reinterpret_cast<const char*>(m_data), 6);
    return true;
}

} // namespace

// Looks only at the first six bytes; shorter input is refused without being read.
bool isR13Version(const void* data, std::size_t size)
{
    if (size < 6)
        return false;
    for (const char* v : {"AC1012", "AC1014", "AC1015"})
        if (std::memcmp(data, v, 6) == 0)
            return true;
    return false;
}

// Returns false with the reason in detail. The drawing may already be partly filled by then, for
// instance with its code page.
bool decodeR13(const unsigned char* data, std::size_t size, DwgDrawing& drawing, std::string& detail,
               std::vector<std::string>& notes)
{
    if (!isR13Version(data, size)) {
        detail = "not an R13 to R2000 drawing";
        return false;
    }
    // The version check above has left three possibilities, so what is neither of the first two is
    // AC1015. It also guarantees the six bytes that run() copies as the version.
    const Release release = std::memcmp(data, "AC1012", 6) == 0   ? Release::kR13
                            : std::memcmp(data, "AC1014", 6) == 0 ? Release::kR14
                                                                  : Release::kR2000;
    Decoder decoder(data, size, drawing, detail, notes, release);
    return decoder.run();
}

} // namespace dwg
