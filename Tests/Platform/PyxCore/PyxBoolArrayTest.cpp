// Packed flags: flag i in bit i mod 8 of byte i div 8, and nothing but
// zeros after the last flag, whatever was there before.
#include "PyxBoolArray.h"

#include "Bytes.h"

#include <gtest/gtest.h>

#include <string>

using noxtest::toHex;

namespace {

std::string bytes(const PyxBoolArray& a)
{
    return toHex(std::string(reinterpret_cast<const char*>(a.getBytes()), std::size_t(a.getNumBytes())));
}

PyxBoolArray of(const char* bits)
{
    PyxBoolArray a;
    for (const char* p = bits; *p; ++p)
        a.push(*p == '1');
    return a;
}

TEST(PyxBoolArray, BitLayout)
{
    const struct {
        const char* bits;
        const char* bytes;
    } cases[] = {
        {"", ""},
        {"1", "01"},
        {"01", "02"},
        {"10000001", "81"},
        {"1011000011", "0D 03"},
        {"0000000000000001", "00 80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const PyxBoolArray a = of(c.bits);
        EXPECT_EQ(a.size(), int(std::string(c.bits).size()));
        EXPECT_EQ(bytes(a), c.bytes);
        for (int i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i], c.bits[i] == '1') << i;
    }
}

TEST(PyxBoolArray, ShrinkingClearsTheRemovedFlags)
{
    PyxBoolArray a(12, true);
    EXPECT_EQ(bytes(a), "FF 0F");
    a.resize(3);
    EXPECT_EQ(bytes(a), "07");
    a.resize(16);
    EXPECT_EQ(bytes(a), "07 00") << "flags 3 to 15 come back false";
    EXPECT_EQ(a.countTrue(), 3);
    a.resize(0);
    EXPECT_EQ(a.getNumBytes(), 0);
    a.resize(-4);
    EXPECT_TRUE(a.empty());
}

TEST(PyxBoolArray, GrowingWithTrue)
{
    PyxBoolArray a = of("01");
    a.resize(10, true);
    EXPECT_EQ(bytes(a), "FE 03");
}

// The record writers grow n flags to 8 * n for n readable bytes, then back.
TEST(PyxBoolArray, GrownForReadableBytes)
{
    PyxBoolArray a = of("11111111111");
    const PyxBoolArray before = a;
    a.resize(8 * 11);
    EXPECT_EQ(a.getNumBytes(), 11);
    EXPECT_EQ(bytes(a), "FF 07 00 00 00 00 00 00 00 00 00");
    a.resize(11);
    EXPECT_EQ(a, before);
}

TEST(PyxBoolArray, AssignMasksBitsPastTheCount)
{
    const unsigned char packed[] = {0xFF, 0xFF, 0xAB};
    PyxBoolArray a;
    a.assign(10, packed);
    EXPECT_EQ(a.size(), 10);
    EXPECT_EQ(bytes(a), "FF 03");
    a.resize(16);
    EXPECT_EQ(bytes(a), "FF 03");
    a.assign(8, packed);
    EXPECT_EQ(bytes(a), "FF");
    a.assign(0, packed);
    EXPECT_TRUE(a.empty());
    a.assign(5, nullptr);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.getNumBytes(), 0);
}

TEST(PyxBoolArray, StackUse)
{
    PyxBoolArray a;
    EXPECT_FALSE(a.pop()) << "empty";
    EXPECT_FALSE(a.top());
    a.push(true);
    a.push(false);
    a.push(true);
    EXPECT_TRUE(a.top());
    EXPECT_TRUE(a.pop());
    EXPECT_FALSE(a.pop());
    EXPECT_EQ(bytes(a), "01");
    a.set(0, false);
    EXPECT_FALSE(a.pop());
    EXPECT_TRUE(a.empty());
}

TEST(PyxBoolArray, Equality)
{
    EXPECT_EQ(of("101"), of("101"));
    EXPECT_NE(of("101"), of("1010"));
    EXPECT_NE(of("101"), of("100"));
}

} // namespace
