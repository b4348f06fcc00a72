// DWG drawings of releases 13 to 2000 through the toolkit and the whole
// import: each corpus drawing against the same drawing saved as DXF, damaged
// files, and refused sections.
#include "DxfTestUtil.h"
#include "DamagedVariants.h"
#include "SceneCheck.h"
#include "TestPaths.h"

#include "DwgBits.h"
#include "DwgToolkit.h"
#include "NoxSceneDump.h"
#include "NoxServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path dwgCorpus()
{
    return noxtest::corpusDir() / "DWG";
}

std::unique_ptr<DwgDrawing> load(DwgToolkit& toolkit, const fs::path& p)
{
    toolkit.initialize("");
    toolkit.enableDwgReading(true);
    toolkit.enableDxfReading(true);
    return toolkit.loadDrawing(p.string().c_str());
}

bool anonymous(const std::string& name)
{
    return !name.empty() && name[0] == '*';
}

// One entity as the comparison sees it: kind, layer name, the numbers of
// its kind, and for inserts the block's name.
struct Entity {
    DwgEntityType kind;
    std::string layer, block;
    std::vector<double> numbers;
};

bool compared(DwgEntityType t)
{
    switch (t) {
    case DwgEntityType::kLine:
    case DwgEntityType::kPoint:
    case DwgEntityType::kCircle:
    case DwgEntityType::kArc:
    case DwgEntityType::kEllipse:
    case DwgEntityType::kSpline:
    case DwgEntityType::kFace3d:
    case DwgEntityType::kSolid:
    case DwgEntityType::kTrace:
    case DwgEntityType::kInsert:
    case DwgEntityType::kPolyline:
    case DwgEntityType::kVertex:
    case DwgEntityType::kLwPolyline: return true;
    default: return false;
    }
}

// The entities of a list whose kinds the import converts. Inserts of
// anonymous blocks are left out: whoever writes the DXF numbers those blocks,
// and turns entities its release cannot hold (tables, arc dimensions) into
// inserts of new ones.
std::vector<Entity> entitiesOf(const DwgDrawing& d, int block)
{
    std::vector<Entity> out;
    DwgEntityCursor c;
    if (!d.startEntities(block, c))
        return out;
    DwgEntityHeader h;
    DwgEntityBody b;
    for (int r = d.nextEntity(c, h, b); r != 0; r = r == 1 ? d.nextEntity(c, h, b) : 0) {
        if (!compared(h.type))
            continue;
        Entity e{h.type, h.layer >= 0 ? d.layer(h.layer)->name : "", "", {}};
        if (h.type == DwgEntityType::kInsert) {
            e.block = b.block >= 0 ? d.blockName(b.block) : "";
            if (anonymous(e.block))
                continue;
        }
        auto put = [&](const DwgPoint3& p) { e.numbers.insert(e.numbers.end(), {p.x, p.y, p.z}); };
        for (const DwgPoint3& p : b.points)
            put(p);
        put(h.extrusion);
        put(b.scale);
        e.numbers.insert(e.numbers.end(), {b.radius, b.startAngle, b.endAngle, b.ratio, b.elevation, b.bulge,
                                           b.rotation, double(b.degree), double(b.meshM), double(b.meshN)});
        for (int i : b.indices)
            e.numbers.push_back(i);
        if (h.type != DwgEntityType::kSpline)
            e.numbers.push_back(b.flags);
        DwgDataStream s;
        if (d.openDataStream(b, s)) {
            // A spline through fit points keeps only them in DWG; the DXF
            // adds the control points it computed.
            std::vector<double> all;
            double x;
            while (s.readDouble(x))
                all.push_back(x);
            if (h.type == DwgEntityType::kSpline && b.fitCount > 0)
                all.erase(all.begin(), all.end() - 3 * b.fitCount);
            e.numbers.insert(e.numbers.end(), all.begin(), all.end());
        }
        out.push_back(std::move(e));
    }
    return out;
}

// Empty when the lists agree; else the first difference.
std::string compareLists(const std::vector<Entity>& dwg, const std::vector<Entity>& dxf, double tolerance,
                         bool relative)
{
    if (dwg.size() != dxf.size())
        return std::to_string(dwg.size()) + " entities against " + std::to_string(dxf.size());
    for (std::size_t i = 0; i < dwg.size(); ++i) {
        const Entity& a = dwg[i];
        const Entity& b = dxf[i];
        std::ostringstream where;
        where << "entity " << i << " (kind " << int(a.kind) << ")";
        if (a.kind != b.kind || a.layer != b.layer || a.block != b.block)
            return where.str() + ": kind, layer or block differ (" + a.layer + "/" + b.layer + ")";
        if (a.numbers.size() != b.numbers.size())
            return where.str() + ": numbers of different counts";
        for (std::size_t k = 0; k < a.numbers.size(); ++k) {
            const double scale = relative ? std::max(1.0, std::fabs(b.numbers[k])) : 1.0;
            if (!(std::fabs(a.numbers[k] - b.numbers[k]) <= tolerance * scale))
                return where.str() + ": number " + std::to_string(k) + " is " + std::to_string(a.numbers[k]) +
                       " against " + std::to_string(b.numbers[k]);
        }
    }
    return "";
}

struct Pair {
    const char* dwg;
    const char* dxf;
    // The DXF of r14/v was written with six decimals.
    double tolerance;
    bool relative;
};

constexpr Pair kPairs[] = {
    {"example_r13.dwg", "example_r13.dxf", 1e-9, true},
    {"r14/v.dwg", "r13/v.dxf", 1e-6, false},
    {"sample_2000.dwg", "sample_2000.dxf", 1e-9, true},
    {"2000/entities-2d.dwg", "2000/entities-2d.dxf", 1e-9, true},
    {"2000/entities-3d.dwg", "2000/entities-3d.dxf", 1e-9, true},
    {"2000/PolyLine2D.dwg", "2000/PolyLine2D.dxf", 1e-9, true},
    {"2000/PolyLine3D.dwg", "2000/PolyLine3D.dxf", 1e-9, true},
};

TEST(DwgCorpus, EachDrawingHasTheEntitiesOfItsDxfTwin)
{
    if (!fs::is_directory(dwgCorpus()))
        GTEST_SKIP() << "no corpus at " << dwgCorpus();
    for (const Pair& p : kPairs) {
        DwgToolkit a, b;
        const auto dwg = load(a, dwgCorpus() / p.dwg);
        const auto dxf = load(b, dwgCorpus() / p.dxf);
        ASSERT_TRUE(dwg) << p.dwg << ": " << a.lastDetail();
        ASSERT_TRUE(dxf) << p.dxf;
        EXPECT_TRUE(a.lastNotes().empty()) << p.dwg << ": " << a.lastNotes().front();
        EXPECT_EQ(dwg->insUnits, dxf->insUnits) << p.dwg;
        ASSERT_EQ(dwg->layerCount(), dxf->layerCount()) << p.dwg;
        for (int i = 0; i < dwg->layerCount(); ++i) {
            const DwgLayerRecord* x = dwg->layer(i);
            const DwgLayerRecord* y = dxf->layer(i);
            EXPECT_EQ(x->name, y->name) << p.dwg;
            EXPECT_EQ(x->on, y->on) << p.dwg << " " << x->name;
            EXPECT_EQ(x->frozen, y->frozen) << p.dwg << " " << x->name;
            EXPECT_EQ(x->locked, y->locked) << p.dwg << " " << x->name;
        }
        for (int space : {DwgDrawing::kModelSpace, DwgDrawing::kPaperSpace})
            EXPECT_EQ(compareLists(entitiesOf(*dwg, space), entitiesOf(*dxf, space), p.tolerance, p.relative), "")
                << p.dwg << " space " << space;
        int named = 0;
        for (int i = 2; i < dwg->blockCount(); ++i) {
            const std::string& name = dwg->blockName(i);
            if (anonymous(name))
                continue;
            const int j = dxf->findBlock(name);
            ASSERT_GE(j, 0) << p.dwg << " " << name;
            EXPECT_EQ(compareLists(entitiesOf(*dwg, i), entitiesOf(*dxf, j), p.tolerance, p.relative), "")
                << p.dwg << " block " << name;
            ++named;
        }
        for (int j = 2; j < dxf->blockCount(); ++j)
            if (!anonymous(dxf->blockName(j)))
                --named;
        EXPECT_EQ(named, 0) << p.dwg << ": named blocks differ";
    }
}

TEST(DwgCorpus, DrawingsOfEveryReleaseBuildTheSceneOfTheirTwin)
{
    if (!fs::is_directory(dwgCorpus()))
        GTEST_SKIP() << "no corpus at " << dwgCorpus();
    // Every pair but example_r13, whose DXF turns entities release 13
    // cannot hold into inserts of blocks of its own.
    const std::pair<const char*, const char*> pairs[] = {
        {"sample_2000.dwg", "sample_2000.dxf"},
        {"2000/entities-2d.dwg", "2000/entities-2d.dxf"},
        {"2000/entities-3d.dwg", "2000/entities-3d.dxf"},
        {"2000/PolyLine2D.dwg", "2000/PolyLine2D.dxf"},
        {"2000/PolyLine3D.dwg", "2000/PolyLine3D.dxf"},
        {"r14/v.dwg", "r13/v.dxf"},
        {"r11/entities-2d.dwg", "r11/entities-2d.dxf"},
        {"r11/entities-3d.dwg", "r11/entities-3d.dxf"},
        {"r10/entities.dwg", "r10/entities.dxf"},
        {"r10/tmp_line.dwg", "r10/tmp_line.dxf"},
        {"r9/entities.dwg", "r9/entities.dxf"},
        {"r2.6/entities.dwg", "r2.6/entities.dxf"},
        {"r2.6/dim.dwg", "r2.6/dim.dxf"},
        {"r2.10/entities.dwg", "r2.10/entities.dxf"},
        {"r2.10/block.dwg", "r2.10/block.dxf"},
    };
    for (const auto& [dwg, dxf] : pairs) {
        std::string dumps[2];
        int i = 0;
        for (const char* name : {dwg, dxf}) {
            NoxSDK::resetGlobals();
            NoxSceneGraph scene;
            NoxFromDWGTranslator builder(scene);
            DWGParser parser(builder);
            const fs::path path = dwgCorpus() / name;
            ASSERT_TRUE(parser.parseFile(path.string().c_str())) << path;
            EXPECT_SCENE_OK(scene) << path;
            dumps[i++] = NoxSceneDump::describe(scene);
        }
        EXPECT_EQ(dumps[0], dumps[1]) << dwg;
    }
    NoxSDK::resetGlobals();
}

TEST(DwgCorpus, EveryDrawingOfReleases13To2000Reads)
{
    if (!fs::is_directory(dwgCorpus()))
        GTEST_SKIP() << "no corpus at " << dwgCorpus();
    int read = 0;
    for (const auto& e : fs::recursive_directory_iterator(dwgCorpus())) {
        if (!e.is_regular_file() || e.path().extension() != ".dwg")
            continue;
        const std::string bytes = noxtest::readFileBytes(e.path());
        if (bytes.compare(0, 6, "AC1012") != 0 && bytes.compare(0, 6, "AC1014") != 0 &&
            bytes.compare(0, 6, "AC1015") != 0)
            continue;
        NoxSDK::resetGlobals();
        NoxSceneGraph scene;
        const dxftest::Imported r = dxftest::importInto(scene, bytes);
        EXPECT_TRUE(r.ok) << e.path() << ": " << r.message;
        EXPECT_SCENE_OK(scene) << e.path();
        ++read;
    }
    EXPECT_GE(read, 18);
    NoxSDK::resetGlobals();
}

TEST(DwgCorpus, DamagedDrawingsImportSafely)
{
    if (!fs::is_directory(dwgCorpus()))
        GTEST_SKIP() << "no corpus at " << dwgCorpus();
    // One drawing of each release, the large one sampled more thinly.
    const struct {
        const char* name;
        std::size_t positions;
    } drawings[] = {{"example_r13.dwg", 2}, {"r14/v.dwg", 50}, {"2000/entities-2d.dwg", 50}};
    for (const auto& d : drawings) {
        const std::string bytes = noxtest::readFileBytes(dwgCorpus() / d.name);
        noxtest::DamagedVariantOptions options;
        options.maxPositions = d.positions;
        const std::size_t n = noxtest::forEachDamagedVariant(
            bytes,
            [&](const noxtest::DamagedVariant& v) {
                NoxSceneGraph scene;
                const dxftest::Imported r = dxftest::importInto(scene, v.bytes);
                if (!r.ok) {
                    EXPECT_FALSE(r.message.empty()) << d.name << " " << v.what;
                }
                EXPECT_SCENE_OK(scene) << d.name << " " << v.what;
                NoxSDK::resetGlobals();
            },
            options);
        EXPECT_GT(n, 20u) << d.name;
    }
}

// Where the objects and the framed sections of an R13 to R2000 drawing lie:
// each as its first byte, its end (where its CRC starts) and how its CRC is
// made good again after a change; objects with their type.
struct Framed {
    std::size_t begin, end;
    enum Kind { kObject, kSection, kMapPage } kind;
    unsigned type = 0;
};

std::vector<Framed> framedParts(const std::string& file)
{
    const auto* raw = reinterpret_cast<const unsigned char*>(file.data());
    auto le32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, file.data() + at, 4);
        return v;
    };
    std::vector<Framed> out;
    std::uint32_t address[6] = {}, size[6] = {};
    for (std::uint32_t i = 0; i < le32(0x15); ++i) {
        const unsigned number = std::uint8_t(file[0x19 + 9 * i]);
        if (number < 6) {
            address[number] = le32(0x19 + 9 * i + 1);
            size[number] = le32(0x19 + 9 * i + 5);
        }
    }
    // Header variables and classes: sentinel, size, data, CRC, sentinel.
    for (unsigned number : {0u, 1u})
        out.push_back({address[number] + 16, address[number] + 20 + le32(address[number] + 16),
                       Framed::kSection});
    std::size_t at = address[2];
    std::uint64_t handle = 0;
    std::int64_t objectAt = 0;
    while (at + 2 <= std::size_t(address[2]) + size[2]) {
        const std::size_t page = (std::size_t(raw[at]) << 8) | raw[at + 1];
        if (page <= 2)
            break;
        out.push_back({at, at + page, Framed::kMapPage});
        dwg::BitReader pairs(raw, at + 2, at + page);
        while (pairs.bitsLeft() > 0 && !pairs.failed()) {
            handle += pairs.readUMC();
            objectAt += pairs.readMC();
            dwg::BitReader head(raw, std::size_t(objectAt), file.size());
            const std::uint32_t n = head.readMS();
            const std::size_t begin = head.bitPos() / 8;
            const unsigned type = head.readBS();
            if (!head.failed() && begin + n + 2 <= file.size())
                out.push_back({std::size_t(objectAt), begin + n, Framed::kObject, type});
        }
        at += page + 2;
    }
    return out;
}

// The CRC of a framed part after its bytes changed: objects and sections
// little-endian (sections counting their size field), map pages big-endian.
void refreshCrc(std::string& file, const Framed& f)
{
    auto* raw = reinterpret_cast<unsigned char*>(file.data());
    const std::uint16_t crc = dwg::crc16(dwg::kCrcSeed, raw + f.begin, f.end - f.begin);
    if (f.kind == Framed::kMapPage) {
        raw[f.end] = std::uint8_t(crc >> 8);
        raw[f.end + 1] = std::uint8_t(crc);
    } else {
        raw[f.end] = std::uint8_t(crc);
        raw[f.end + 1] = std::uint8_t(crc >> 8);
    }
}

TEST(DwgCorpus, DamageBehindGoodCrcsImportsSafely)
{
    // Damage that a CRC catches never reaches the decoders of the header
    // variables, classes, map pairs and object bodies: here every object
    // and section of a drawing of each release is damaged and its CRC made
    // good again, so that hostile bits reach each of them.
    if (!fs::is_directory(dwgCorpus()))
        GTEST_SKIP() << "no corpus at " << dwgCorpus();
    // Two small drawings whole, sections too; of the others only the first
    // entity of each kind the two lack (spline, ellipse, the polylines and
    // their vertices, 3D face), each import of them costing far more.
    const std::set<unsigned> kinds = {10, 11, 13, 14, 15, 16, 28, 29, 30, 35, 36};
    const struct {
        const char* name;
        bool whole;
    } drawings[] = {{"r14/v.dwg", true},           {"2000/entities-2d.dwg", true}, {"2000/Spline.dwg", false},
                    {"2000/Ellipse.dwg", false},    {"2000/PolyLine3D.dwg", false}, {"2000/PolyLine2D.dwg", false},
                    {"2000/entities-3d.dwg", false}, {"example_r13.dwg", false}};
    std::size_t variants = 0, refused = 0;
    std::set<unsigned> reached;
    for (const auto& d : drawings) {
        const std::string original = noxtest::readFileBytes(dwgCorpus() / d.name);
        const std::vector<Framed> parts = framedParts(original);
        ASSERT_GT(parts.size(), 20u) << d.name;
        for (const Framed& f : parts) {
            if (!d.whole && !(f.kind == Framed::kObject && kinds.count(f.type) && reached.insert(f.type).second))
                continue;
            noxtest::DamagedVariantOptions options;
            options.truncations = false;
            // Object bodies are bit streams, where a changed byte already
            // makes huge counts; the sections hold byte-aligned sizes too.
            options.hugeCounts = f.kind != Framed::kObject;
            options.maxPositions = f.kind != Framed::kObject ? 9 : d.whole ? 3 : 2;
            const std::string_view body(original.data() + f.begin, f.end - f.begin);
            variants += noxtest::forEachDamagedVariant(
                body,
                [&](const noxtest::DamagedVariant& v) {
                    std::string bytes = original;
                    bytes.replace(f.begin, v.bytes.size(), v.bytes);
                    refreshCrc(bytes, f);
                    NoxSceneGraph scene;
                    const dxftest::Imported r = dxftest::importInto(scene, bytes);
                    if (!r.ok) {
                        ++refused;
                        EXPECT_FALSE(r.message.empty()) << d.name << " at " << f.begin << ": " << v.what;
                    }
                    EXPECT_SCENE_OK(scene) << d.name << " at " << f.begin << ": " << v.what;
                    NoxSDK::resetGlobals();
                },
                options);
        }
    }
    EXPECT_GT(variants, 2000u);
    EXPECT_EQ(reached, kinds) << "kinds of entities no drawing holds";
    // Most damage inside objects costs the object, not the drawing.
    EXPECT_LT(refused, variants / 4);
}

TEST(DwgCorpus, DamagedSectionsRefuseTheFileAndDamagedObjectsAreSkipped)
{
    const fs::path path = dwgCorpus() / "2000/entities-2d.dwg";
    if (!fs::is_regular_file(path))
        GTEST_SKIP() << "no corpus at " << dwgCorpus();
    const std::string original = noxtest::readFileBytes(path);
    auto le32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, original.data() + at, 4);
        return v;
    };
    // Section addresses from the locators (number, address, size).
    std::uint32_t address[6] = {};
    for (std::uint32_t i = 0; i < le32(0x15); ++i)
        address[std::uint8_t(original[0x19 + 9 * i])] = le32(0x19 + 9 * i + 1);
    struct Case {
        const char* name;
        std::size_t at;
        const char* detail; // empty: the file reads, with a warning
    };
    const Case cases[] = {
        {"file header CRC", 0x19 + 9 * 6, "file header CRC mismatch"},
        {"locator count", 0x15, "section locators"},
        {"header variables sentinel", address[0] + 3, "header section sentinel missing"},
        {"header variables data", address[0] + 40, "header section CRC mismatch"},
        {"classes data", address[1] + 30, "classes section CRC mismatch"},
        {"object map page", address[2] + 10, "object map page CRC mismatch"},
        {"object map page size", address[2], "object map page of"},
    };
    for (const Case& c : cases) {
        std::string bytes = original;
        bytes[c.at] = char(bytes[c.at] ^ 0x5A);
        DwgToolkit toolkit;
        toolkit.initialize("");
        toolkit.enableDwgReading(true);
        EXPECT_FALSE(toolkit.loadDrawingFromMemory(bytes.data(), bytes.size())) << c.name;
        EXPECT_EQ(toolkit.lastError(), DwgToolkit::kBadDwg) << c.name;
        EXPECT_NE(toolkit.lastDetail().find(c.detail), std::string::npos) << c.name << ": " << toolkit.lastDetail();
    }
    // A byte changed inside an object in use (the layer table's control, the
    // map's second object): that object alone is skipped, and said so.
    const auto* raw = reinterpret_cast<const unsigned char*>(original.data());
    dwg::BitReader map(raw, address[2] + 2, original.size());
    std::uint64_t handle = map.readUMC();
    std::int64_t at = map.readMC();
    handle += map.readUMC();
    at += map.readMC();
    ASSERT_EQ(handle, 2u);
    std::string bytes = original;
    const std::size_t inObjects = std::size_t(at) + 4;
    bytes[inObjects] = char(bytes[inObjects] ^ 0x5A);
    DwgToolkit toolkit;
    toolkit.initialize("");
    toolkit.enableDwgReading(true);
    const auto drawing = toolkit.loadDrawingFromMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(drawing) << toolkit.lastDetail();
    ASSERT_FALSE(toolkit.lastNotes().empty());
    EXPECT_EQ(toolkit.lastNotes().front().rfind("object skipped: ", 0), 0u) << toolkit.lastNotes().front();
    // The layers are found without their table.
    EXPECT_EQ(drawing->layerCount(), 2);
}

} // namespace
