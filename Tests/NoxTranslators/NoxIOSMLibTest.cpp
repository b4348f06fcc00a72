// The SMLib stream codec: byte-identical round trips at every stream
// version, the layout of its records, and hostile streams refused with a
// status (never a crash, a huge allocation or a B-rep of zero counts).
#include "NoxIOSMLib.h"

#include "Bytes.h"
#include "DamagedVariants.h"
#include "NoxIOBuffer.h"
#include "SMLibFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using namespace smlibfx;
using noxtest::toHex;

namespace {

std::string bytesOf(const NoxIOBuffer& b)
{
    return std::string(b.getBuffer().begin(), b.getBuffer().end());
}

// Encodes into a new buffer. A failed write is reported by EXPECT, which does not stop the test,
// so the caller still gets whatever bytes were written.
std::string write(const IwBrep& brep, unsigned long version)
{
    NoxIOBuffer b;
    NoxIOSMLib codec(&b);
    EXPECT_EQ(codec.writeBrep(&brep, version), IW_SUCCESS);
    return bytesOf(b);
}

// Returns the codec's status unchecked, because many callers expect a failure. The size is passed
// as an int, so the stream must be shorter than 2 GB.
long read(const std::string& bytes, IwBrep& brep, unsigned long version)
{
    NoxIOBuffer b;
    b.init(int(bytes.size()), bytes.data());
    NoxIOSMLib codec(&b);
    return codec.readBrep(&brep, context(), version);
}

// Builds a new B-rep from richData on each call, owned by the caller. A failed build is reported
// but the B-rep is still returned.
std::unique_ptr<IwBrep> richBrep()
{
    auto brep = std::make_unique<IwBrep>(context());
    IwBrepData d = richData();
    EXPECT_EQ(brep->MakeTopologyFromData(d), IW_SUCCESS);
    return brep;
}

// Big-endian stream pieces for hand-made streams.
struct Out {
    // Open to the stream lambdas, which call writeULong on it directly since the chained helpers
    // cover only signed longs, shorts and doubles.
    NoxIOBuffer b;
    // The helpers return the object itself, so a chain reads in stream order: l adds 4 bytes, s
    // adds 2 and d adds 8.
    Out& l(std::int32_t v) { b.writeLong(v); return *this; }
    Out& s(std::int16_t v) { b.writeShort(v); return *this; }
    Out& d(double v) { b.writeDoubleAsFloat(v); return *this; }
    // A version-30 B-rep head with no regions.
    Out& head30() { return d(0).d(0).d(0).d(1e-5).l(0).l(0).l(0).l(-1); }
    // Empty shells, index list, face uses, faces, loops, index list, edge
    // uses, edges and vertices.
    Out& noTopology() { return l(0).l(0).l(0).l(0).l(0).l(0).l(0).l(0).l(0); }
    std::string str() const { return bytesOf(b); }
};

// The parameter is the stream version, so each TEST_P below runs once per version.
class NoxIOSMLibVersion : public testing::TestWithParam<unsigned long> {};

// Writes, reads and writes again. Equal bytes alone would not show a field that the writer leaves
// out, so single fields are checked afterwards, with values that depend on the version.
TEST_P(NoxIOSMLibVersion, EveryRecordKindRoundTripsByteForByte)
{
    const unsigned long v = GetParam();
    const auto brep = richBrep();
    const std::string first = write(*brep, v);
    IwBrep back(context());
    ASSERT_EQ(read(first, back, v), IW_SUCCESS);
    EXPECT_EQ(toHex(write(back, v)), toHex(first));

    IwBrepData d;
    IwBrepData::FromBrep(back, d);
    ASSERT_EQ(d.edgeuses.size(), 8u);
    EXPECT_EQ(d.edgeuses[1].twin, 3);
    EXPECT_EQ(d.edgeuses[7].kind, 9);
    EXPECT_EQ(d.shells[3].kind, 6);
    ASSERT_EQ(d.curves2d.size(), 3u);
    // Must stop the test on failure, since the static_cast below does not check the type itself.
    ASSERT_TRUE(d.curves2d[1]->IsKindOf(IW_COMPOSITE_CURVE));
    const auto& cc = static_cast<const IwCompositeCurve&>(*d.curves2d[1]);
    EXPECT_EQ(cc.GetNestingDepth(), 2u);
    EXPECT_TRUE(cc.IsReversed(1));
    ASSERT_TRUE(d.surfaces[1]->IsKindOf(IW_OFFSET_SURFACE));
    EXPECT_EQ(static_cast<const IwOffsetSurface&>(*d.surfaces[1]).GetOffsetDistance(), 0.25);
    // Each version keeps what it carries and no more.
    EXPECT_EQ(d.legacy[0], v < 31 ? 1.5 : 0.0);
    // The attribute lists and their table start at version 31; at version 30 they must come back
    // empty rather than fail the read.
    EXPECT_EQ(d.faces[0].attributes, (v >= 31 ? std::vector<std::uint32_t>{2, 0} : std::vector<std::uint32_t>{}));
    EXPECT_EQ(d.loops[0].attributes3, (v >= 31 ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{}));
    EXPECT_EQ(back.GetAttributeTableSize(), v >= 31 ? 6u : 0u);
    // The topology numbers need version 32, so versions 30 and 31 read them back as zero.
    EXPECT_EQ(d.regions[0].topology[2], v >= 32 ? 13 : 0);
    EXPECT_EQ(d.edgeuses[0].topology2[0], v >= 32 ? 62 : 0);
    EXPECT_EQ(d.edgeuses[0].topology[0], v >= 32 ? 61 : 0);
}

// Cuts the stream at each byte, from the empty stream to one byte short of the whole. One B-rep
// takes all the failed reads, so a single one that altered the face count for good would show at
// the end.
TEST_P(NoxIOSMLibVersion, EveryTruncationIsAnErrorAndLeavesTheBrep)
{
    const unsigned long v = GetParam();
    const std::string full = write(*richBrep(), v);
    IwBrep brep(context());
    IwBrepData one = richData();
    ASSERT_EQ(brep.MakeTopologyFromData(one), IW_SUCCESS);
    for (std::size_t n = 0; n < full.size(); ++n) {
        const long s = read(full.substr(0, n), brep, v);
        // The exact status matters: a cut inside a count or a record must be reported as
        // truncation and not as a bad value.
        ASSERT_EQ(s, IW_ERR_TRUNCATED) << "cut at " << n;
    }
    EXPECT_EQ(brep.GetNumFaces(), 2u);
}

// The generator names the runs V30, V31 and V32, since test names may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Stream, NoxIOSMLibVersion, testing::Values(30ul, 31ul, 32ul),
                         [](const auto& i) { return "V" + std::to_string(i.param); });

TEST(NoxIOSMLib, RationalPlanarCurveBytes)
{
    // long 2, short 2, short 1, short 2, nine doubles (x, y, w), six knots.
    Out want;
    // After the empty topology comes a list of one curve: its tag, n = 2 (the last point's index,
    // so three points), degree 2, the rational flag and dimension 2.
    want.head30().noTopology().l(1).l(14033).l(2).s(2).s(1).s(2);
    // The points are (1, 0), (1, 1) and (0, 1) with weights 1, 0.5 and 1. Coordinates are stored
    // without being multiplied by the weight, so the middle point reads back as 1, 1.
    want.d(1).d(0).d(1).d(1).d(1).d(0.5).d(0).d(1).d(1);
    // There are n + degree + 2 = 6 knots, written out one by one; the reader gathers them into two
    // values of multiplicity 3 each.
    want.d(0).d(0).d(0).d(1).d(1).d(1);
    // The other two geometry lists are empty but their counts must still be there.
    want.l(0).l(0);

    IwBrep brep(context());
    ASSERT_EQ(read(want.str(), brep, 30), IW_SUCCESS);
    IwBrepData d;
    IwBrepData::FromBrep(brep, d);
    ASSERT_EQ(d.curves2d.size(), 1u);
    ASSERT_TRUE(d.curves2d[0]->IsKindOf(IW_BSPLINE_CURVE));
    const auto& c = static_cast<const IwBSplineCurve&>(*d.curves2d[0]);
    EXPECT_EQ(c.GetDegree(), 2u);
    EXPECT_EQ(c.GetDimension(), 2u);
    EXPECT_EQ(c.GetWeights(), (std::vector<double>{1, 0.5, 1}));
    // The control polygon has three coordinates per point even for a planar curve, with z filled
    // in as 0.
    EXPECT_EQ(c.GetControlPolygon(), (std::vector<double>{1, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(c.GetKnots().mults, (std::vector<std::uint32_t>{3, 3}));

    IwBrep made(context());
    IwBrepData only;
    only.curves2d.push_back(rationalArc());
    // Has to equal the tolerance that head30 writes, or the bytes compared below would differ.
    only.tolerance = 1e-5;
    ASSERT_EQ(made.MakeTopologyFromData(only), IW_SUCCESS);
    EXPECT_EQ(toHex(write(made, 30)), toHex(want.str()));
}

TEST(NoxIOSMLib, EmptyIndexListIsOneLongZero)
{
    IwBrep brep(context());
    // Version 30: three doubles, tolerance, two ints, region count, the
    // infinite region, then nine counts and lists of zero and three empty
    // curve and surface lists.
    Out want;
    want.d(0).d(0).d(0).d(IwBrep::kDefaultTolerance).l(0).l(0).l(0).l(-1).noTopology().l(0).l(0).l(0);
    EXPECT_EQ(toHex(write(brep, 30)), toHex(want.str()));
}

TEST(NoxIOSMLib, MissingInputsWriteNothing)
{
    NoxIOBuffer b;
    // These four bytes are there before any refused call, so the size check below also catches a
    // head written before the refusal.
    b.writeLong(42);
    NoxIOSMLib codec(&b);
    EXPECT_EQ(codec.writeBrep(nullptr, 30), IW_ERR_BAD_INPUT);
    IwBrep brep(context());
    // Versions on either side of the supported range must fail, but the test does not fix which
    // status they give.
    EXPECT_NE(codec.writeBrep(&brep, 29), IW_SUCCESS);
    EXPECT_NE(codec.writeBrep(&brep, 33), IW_SUCCESS);
    EXPECT_EQ(b.getBuffer().size(), 4u);
    EXPECT_EQ(codec.readBrep(nullptr, context(), 30), IW_ERR_BAD_INPUT);
    NoxIOSMLib none(nullptr);
    EXPECT_EQ(none.writeBrep(&brep, 30), IW_ERR_BAD_INPUT);
    EXPECT_EQ(none.readBrep(&brep, context(), 30), IW_ERR_BAD_INPUT);
}

// A broken stream, the exact status that reading it must return, and the version to read it as,
// which is 30 unless the case gives another.
struct Hostile {
    const char* name;
    std::function<void(Out&)> stream;
    long status;
    unsigned long version = 30;
};

// A version-30 stream with one curve of the given record in the 2D list.
std::function<void(Out&)> oneCurve(std::function<void(Out&)> record)
{
    // The record is captured by value because the returned function is kept in the table and run
    // long after this call ends. The two zeros close the remaining lists, so nothing but the
    // record is at fault.
    return [record](Out& o) {
        o.head30().noTopology().l(1);
        record(o);
        o.l(0).l(0);
    };
}

// A sound curve of degree 1 from (0, 0) to (1, 1): n = 1 gives two points, the zero flag leaves
// out the weights, and the knots are 0, 0, 1, 1.
void line(Out& o)
{
    o.l(14033).l(1).s(1).s(0).s(2).d(0).d(0).d(1).d(1).d(0).d(0).d(1).d(1);
}

// Writes depth composite records, each holding a single segment, around one line. The depth must
// not be negative, or the recursion would not reach its end.
void nested(Out& o, int depth)
{
    if (depth == 0)
        return line(o);
    o.l(14032).l(1).l(2).l(0).l(0).d(0).d(1);
    nested(o, depth - 1);
}

// The statuses tell the faults apart: TRUNCATED for counts that the remaining bytes cannot hold,
// ARGUMENTS for impossible values, BAD_INPUT for unknown tags, LIMIT for the codec's own bounds
// and TOPOLOGY for indices that name nothing. So n = 100000 is TRUNCATED, while n = 0x7FFFFFFF,
// where n + 1 overflows a signed 32-bit integer, is ARGUMENTS.
const Hostile kHostile[] = {
    {"negative region count", [](Out& o) { o.d(0).d(0).d(0).d(0).l(0).l(0).l(-1).l(-1); }, IW_ERR_ARGUMENTS},
    {"region count past the end", [](Out& o) { o.d(0).d(0).d(0).d(0).l(0).l(0).l(1000).l(-1).noTopology(); },
     IW_ERR_TRUNCATED},
    {"negative shell count", [](Out& o) { o.head30().l(-5); }, IW_ERR_ARGUMENTS},
    {"huge shell count", [](Out& o) { o.head30().l(0x7FFFFFFF).noTopology(); }, IW_ERR_TRUNCATED},
    {"huge index list", [](Out& o) { o.head30().l(0).l(0x40000000).noTopology(); }, IW_ERR_TRUNCATED},
    {"negative group", [](Out& o) { o.head30().l(0).l(1).l(-1).noTopology(); }, IW_ERR_ARGUMENTS},
    {"huge face count", [](Out& o) { o.head30().l(0).l(0).l(0).l(0x10000000).noTopology(); }, IW_ERR_TRUNCATED},
    {"huge curve count", [](Out& o) { o.head30().noTopology().l(0x20000000).l(0).l(0); }, IW_ERR_TRUNCATED},
    {"huge surface count", [](Out& o) { o.head30().noTopology().l(0).l(0).l(0x7FFFFFF0); }, IW_ERR_TRUNCATED},
    {"unknown curve tag", oneCurve([](Out& o) { o.l(14034); }), IW_ERR_BAD_INPUT},
    {"unknown surface tag", [](Out& o) { o.head30().noTopology().l(0).l(0).l(1).l(15001); }, IW_ERR_BAD_INPUT},
    {"NLib n negative", oneCurve([](Out& o) { o.l(14033).l(-1).s(1).s(0).s(2); }), IW_ERR_ARGUMENTS},
    {"NLib degree negative", oneCurve([](Out& o) { o.l(14033).l(1).s(-1).s(0).s(2); }), IW_ERR_ARGUMENTS},
    {"NLib dimension 4", oneCurve([](Out& o) { o.l(14033).l(1).s(1).s(0).s(4); }), IW_ERR_ARGUMENTS},
    {"NLib huge n", oneCurve([](Out& o) { o.l(14033).l(0x7FFFFFFF).s(1).s(0).s(2); }), IW_ERR_ARGUMENTS},
    {"NLib points past the end", oneCurve([](Out& o) { o.l(14033).l(100000).s(1).s(0).s(2); }), IW_ERR_TRUNCATED},
    {"NLib zero weight",
     oneCurve([](Out& o) { o.l(14033).l(1).s(1).s(1).s(2).d(0).d(0).d(0).d(1).d(1).d(1).d(0).d(0).d(1).d(1); }),
     IW_ERR_ARGUMENTS},
    {"NLib knots decreasing", oneCurve([](Out& o) { o.l(14033).l(1).s(1).s(0).s(2).d(0).d(0).d(1).d(1).d(0).d(1).d(0).d(1); }),
     IW_ERR_ARGUMENTS},
    {"NLib surface degree 0",
     [](Out& o) { o.head30().noTopology().l(0).l(0).l(1).l(15002).l(1).l(1).s(0).s(1).s(0); }, IW_ERR_ARGUMENTS},
    {"composite nested too deep", oneCurve([](Out& o) { nested(o, int(kIwMaxCompositeDepth) + 1); }), IW_ERR_LIMIT},
    {"composite of huge count", oneCurve([](Out& o) { o.l(14032).l(0x10000000).l(2).l(0); }), IW_ERR_TRUNCATED},
    {"composite breakpoints going back",
     oneCurve([](Out& o) {
         // The first segment runs from 0 to 1 and the second from 1 to 0.5. Both curves are sound,
         // so the falling breakpoint is the only fault.
         o.l(14032).l(2).l(2).l(0).l(0).d(0).d(1);
         line(o);
         o.l(0).d(1).d(0.5);
         line(o);
     }),
     IW_ERR_ARGUMENTS},
    {"attribute index too large",
     [](Out& o) { o.l(1).b.writeULong(kIwMaxAttributes); o.d(0).l(0).l(0).l(0).l(-1).noTopology().l(0).l(0).l(0); },
     IW_ERR_LIMIT, 31},
    {"attribute count past the end",
     [](Out& o) { o.b.writeULong(0xFFFFFFFFu); o.d(0).l(0).l(0).l(0).l(-1); }, IW_ERR_TRUNCATED, 31},
    {"face names a missing surface",
     [](Out& o) {
         // Two face uses and one face, then eight zeros: five empty topology lists and three empty
         // geometry lists. All the counts are sound, so only the check of the face's surface index
         // can refuse it.
         o.head30().l(0).l(0).l(2).l(0).l(1).l(0).l(2);
         o.l(1).d(0).d(1).d(0).d(1).d(0).l(0).l(-1).l(0).l(1);
         o.l(0).l(0).l(0).l(0).l(0).l(0).l(0).l(0);
     },
     IW_ERR_TOPOLOGY},
    {"edge use names a missing edge",
     [](Out& o) {
         // Six empty lists, then one edge use of seven longs. The edge list after it is empty, so
         // whatever edge the use names cannot exist.
         o.head30().l(0).l(0).l(0).l(0).l(0).l(0);
         o.l(1).l(0).l(7).l(-1).l(1).l(-1).l(-1).l(1);
         o.l(0).l(0).l(0).l(0).l(0);
     },
     IW_ERR_TOPOLOGY},
    {"infinite region out of range", [](Out& o) { o.d(0).d(0).d(0).d(0).l(0).l(0).l(0).l(3).noTopology().l(0).l(0).l(0); },
     IW_ERR_TOPOLOGY},
};

TEST(NoxIOSMLib, HostileStreamsAreRefused)
{
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        Out o;
        h.stream(o);
        IwBrep brep(context());
        IwBrepData one = richData();
        // Fills the target first, so that a refused read can be seen to leave its two faces in
        // place.
        ASSERT_EQ(brep.MakeTopologyFromData(one), IW_SUCCESS);
        EXPECT_EQ(read(o.str(), brep, h.version), h.status);
        EXPECT_EQ(brep.GetNumFaces(), 2u);
    }
}

// A damaged stream may be refused with any error or read successfully; what reads must then
// survive a walk and a new write.
TEST(NoxIOSMLib, DamagedStreamsReadOrFailCleanly)
{
    const std::string full = write(*richBrep(), 32);
    noxtest::DamagedVariantOptions options;
    // Truncations have their own test above, which tries each cut and expects one exact status.
    options.truncations = false;
    options.maxPositions = 600;
    // Counts the variants that read. Without the check at the end, the test would pass even if all
    // were refused and the walk below never ran.
    std::size_t read_ok = 0;
    noxtest::forEachDamagedVariant(full, [&](const noxtest::DamagedVariant& v) {
        IwBrep brep(context());
        if (read(std::string(v.bytes), brep, 32) != IW_SUCCESS)
            return;
        ++read_ok;
        // What reads is a B-rep whose walk holds and that writes again.
        IwTA<IwFace*> faces;
        brep.GetFaces(faces);
        for (unsigned long f = 0; f < faces.GetSize(); ++f) {
            IwTA<IwLoopuse*> loops;
            faces[f]->GetLoopuses(loops);
            for (unsigned long l = 0; l < loops.GetSize(); ++l) {
                IwTA<IwEdgeuse*> uses;
                loops[l]->GetEdgeuses(uses);
                // The results are thrown away: the calls are made only to follow the pointers,
                // where a bad one could crash. An edge use without an edge is allowed and skipped.
                for (unsigned long e = 0; e < uses.GetSize(); ++e)
                    if (uses[e]->GetEdge())
                        uses[e]->GetEdge()->GetStartVertex();
            }
        }
        NoxIOBuffer b;
        NoxIOSMLib codec(&b);
        EXPECT_EQ(codec.writeBrep(&brep, 32), IW_SUCCESS) << v.what;
    }, options);
    EXPECT_GT(read_ok, 0u);
}

// The committed fuzz corpus (seeds and what the fuzzer found): the first
// byte picks the version, as in the fuzz target.
TEST(NoxIOSMLib, FuzzCorpusReplays)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(NOX_SOURCE_DIR) / "Fuzz" / "corpus" / "smlib";
    // Stops here with a plain failure, since directory_iterator would throw on a missing
    // directory.
    ASSERT_TRUE(fs::is_directory(dir));
    int seen = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        // Binary mode keeps line-end bytes unchanged on platforms that translate them in text
        // mode.
        std::ifstream f(e.path(), std::ios::binary);
        std::ostringstream all;
        all << f.rdbuf();
        const std::string bytes = all.str();
        // An empty file has no version byte, so it is skipped and not counted.
        if (bytes.empty())
            continue;
        ++seen;
        SCOPED_TRACE(e.path().filename().string());
        // Maps the byte to 30, 31 or 32; 0x20 is 32, and 32 % 3 = 2 gives version 32. The cast
        // matters where char is signed: 0xFF would be -1 and give version 29.
        const unsigned long v = 30 + (unsigned char)bytes[0] % 3;
        IwBrep brep(context());
        if (read(bytes.substr(1), brep, v) != IW_SUCCESS)
            continue;
        const std::string first = write(brep, v);
        IwBrep back(context());
        ASSERT_EQ(read(first, back, v), IW_SUCCESS);
        // Compares two writes and not the corpus bytes, so an accepted stream only has to stay the
        // same from its first write on.
        EXPECT_EQ(write(back, v), first);
    }
    // An empty corpus directory must not count as a pass.
    EXPECT_GT(seen, 0);
}

} // namespace
