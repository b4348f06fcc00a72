// The byte buffer of SMLib streams: big-endian bytes, 8-byte doubles, reads
// that never run past the end.
#include "NoxIOBuffer.h"

#include "Bytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using noxtest::hex;
using noxtest::toHex;

namespace {

// Copies the whole buffer, bytes already read included, so the result does not depend on the read
// position.
std::string bytesOf(const NoxIOBuffer& b)
{
    return std::string(b.getBuffer().begin(), b.getBuffer().end());
}

// One write and the raw bytes it must leave in a fresh buffer.
struct Golden {
    const char* name;
    std::function<void(NoxIOBuffer&)> write;
    std::string expected;
};

TEST(NoxIOBuffer, GoldenBytes)
{
    // As big-endian doubles, 1.0 has the biased exponent 1023 and starts 3F F0, while -2.0 has the
    // sign bit and exponent 1024 and starts C0 00.
    const double d[] = {1.0, -2.0};
    const std::int32_t l[] = {1, -1};
    const std::uint32_t u[] = {0xA1B2C3D4u};
    const Golden cases[] = {
        {"int", [](NoxIOBuffer& b) { b.writeInt(0x01020304); }, hex("01 02 03 04")},
        {"short", [](NoxIOBuffer& b) { b.writeShort(-2); }, hex("FF FE")},
        {"long", [](NoxIOBuffer& b) { b.writeLong(-2); }, hex("FF FF FF FE")},
        {"ulong", [](NoxIOBuffer& b) { b.writeULong(0xA1B2C3D4u); }, hex("A1 B2 C3 D4")},
        {"double 1.0", [](NoxIOBuffer& b) { b.writeDoubleAsFloat(1.0); }, hex("3F F0 00 00 00 00 00 00")},
        {"doubles", [&](NoxIOBuffer& b) { b.writeDoubleAsFloats(2, d); },
         hex("3F F0 00 00 00 00 00 00 C0 00 00 00 00 00 00 00")},
        {"longs", [&](NoxIOBuffer& b) { b.writeLongs(2, l); }, hex("00 00 00 01 FF FF FF FF")},
        {"ulongs", [&](NoxIOBuffer& b) { b.writeULongs(1, u); }, hex("A1 B2 C3 D4")},
        {"empty arrays", [](NoxIOBuffer& b) { b.writeLongs(0, nullptr); b.writeDoubleAsFloats(-1, nullptr); }, ""},
        {"native order", [](NoxIOBuffer& b) { b.setNativeByteOrder(true); b.writeInt(0x01020304); },
         hex("04 03 02 01")},
    };
    for (const Golden& c : cases) {
        SCOPED_TRACE(c.name);
        NoxIOBuffer b;
        c.write(b);
        // Both sides go through toHex so that a mismatch prints as readable hex rather than raw
        // bytes.
        EXPECT_EQ(toHex(bytesOf(b)), toHex(c.expected));
    }
}

TEST(NoxIOBuffer, RoundTrip)
{
    NoxIOBuffer b;
    // 0.1 and -1e300 would change if narrowed to a float, and 5e-324, the smallest subnormal
    // double, would become zero.
    const double d[] = {0.1, -1e300, 5e-324};
    const std::int32_t l[] = {INT_MIN, INT_MAX};
    const std::uint32_t u[] = {0u, 0xFFFFFFFFu};
    b.writeShort(-32768);
    b.writeInt(-5);
    b.writeLong(7);
    b.writeULong(0x80000000u);
    b.writeDoubleAsFloat(3.141592653589793);
    b.writeDoubleAsFloats(3, d);
    b.writeLongs(2, l);
    b.writeULongs(2, u);
    // The sum is 62 bytes: values lie back to back, with no array counts, type marks or padding
    // between them.
    EXPECT_EQ(b.getBuffer().size(), 2u + 4 + 4 + 4 + 8 + 24 + 8 + 8);

    // The bytes carry no types, so the reads must follow the order of the writes exactly.
    EXPECT_EQ(b.readShort(), -32768);
    EXPECT_EQ(b.readInt(), -5);
    EXPECT_EQ(b.readLong(), 7);
    EXPECT_EQ(b.readULong(), 0x80000000u);
    EXPECT_EQ(b.readDoubleAsFloat(), 3.141592653589793) << "a full double, not a float";
    double dd[3];
    std::int32_t ll[2];
    std::uint32_t uu[2];
    EXPECT_TRUE(b.readDoubleAsFloats(3, dd));
    EXPECT_TRUE(b.readLongs(2, ll));
    EXPECT_TRUE(b.readULongs(2, uu));
    EXPECT_EQ(std::vector<double>(dd, dd + 3), std::vector<double>(d, d + 3));
    EXPECT_EQ(std::vector<std::int32_t>(ll, ll + 2), std::vector<std::int32_t>(l, l + 2));
    EXPECT_EQ(std::vector<std::uint32_t>(uu, uu + 2), std::vector<std::uint32_t>(u, u + 2));
    EXPECT_EQ(b.bytesLeft(), 0);
}

TEST(NoxIOBuffer, ShortReadYieldsZeroAndConsumesNothing)
{
    NoxIOBuffer b;
    // Three bytes are one too few for an int but enough for a short, so the later readShort
    // succeeds only if the failed reads left the position at 0.
    b.init(3, "\x7F\x7F\x7F");
    EXPECT_EQ(b.readInt(), 0);
    EXPECT_EQ(b.getReadPosition(), 0);
    EXPECT_EQ(b.readULong(), 0u);
    EXPECT_EQ(b.readDoubleAsFloat(), 0.0);
    EXPECT_EQ(b.readShort(), 0x7F7F);
    EXPECT_EQ(b.getReadPosition(), 2);

    // The nines make sure that the zero in d[1] is stored by the read and was not there before.
    double d[2] = {9, 9};
    // The length is passed because the literal holds zero bytes; they belong to the double 1.0.
    b.init(8, "\x3F\xF0\0\0\0\0\0\0");
    EXPECT_TRUE(b.readDoubleAsFloats(2, d)) << "missing values read as zeros";
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 0.0);
}

TEST(NoxIOBuffer, ArrayArguments)
{
    NoxIOBuffer b;
    // A null destination is refused even for a count of zero, whereas a count of zero or less with
    // a real array succeeds and leaves the array alone.
    EXPECT_FALSE(b.readLongs(1, nullptr));
    EXPECT_FALSE(b.readULongs(0, nullptr));
    EXPECT_FALSE(b.readDoubleAsFloats(1, nullptr));
    std::int32_t l[1] = {4};
    EXPECT_TRUE(b.readLongs(0, l));
    EXPECT_TRUE(b.readLongs(-3, l));
    EXPECT_EQ(l[0], 4);
    // Writing differs from reading here: a count below one succeeds even with a null source, and
    // null fails only when there are values to write.
    EXPECT_TRUE(b.writeLongs(-1, nullptr));
    EXPECT_FALSE(b.writeLongs(2, nullptr)) << "no values to write";
    EXPECT_FALSE(b.writeULongs(2, nullptr));
    EXPECT_FALSE(b.writeDoubleAsFloats(2, nullptr));
    EXPECT_TRUE(b.getBuffer().empty());
}

TEST(NoxIOBuffer, InitResetsTheReadPosition)
{
    NoxIOBuffer b;
    b.writeInt(1);
    b.writeInt(2);
    EXPECT_EQ(b.readInt(), 1);
    PyxArray<char> bytes(b.getBuffer());
    b.init(bytes);
    EXPECT_EQ(b.getReadPosition(), 0);
    EXPECT_EQ(b.readInt(), 1);
    // Skips the first int, so the buffer holds just the four bytes of the second.
    b.init(4, bytes.data() + 4);
    EXPECT_EQ(b.readInt(), 2);
    b.init(-1, nullptr);
    EXPECT_TRUE(b.getBuffer().empty());
    EXPECT_EQ(b.readInt(), 0);
}

TEST(NoxIOBuffer, CopiesOwnTheirBytes)
{
    NoxIOBuffer a;
    a.writeInt(1);
    a.writeInt(2);
    // Moves the position to 4 before the copy, so b must start at the second int.
    a.readInt();
    NoxIOBuffer b(a);
    EXPECT_EQ(b.readInt(), 2) << "the read position is copied";
    b.writeInt(3);
    EXPECT_EQ(a.getBuffer().size(), 8u);
    a = b;
    EXPECT_EQ(a.getBuffer().size(), 12u);
    // Assignment takes b's position of 8 too; had a kept its own 4, this would read 2.
    EXPECT_EQ(a.readInt(), 3);
}

} // namespace
