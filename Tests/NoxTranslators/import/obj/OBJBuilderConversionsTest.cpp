// The OBJ scene builder's conversions: knot compression, control-grid order
// and UV compaction.
#include "import/obj/OBJBuilderConversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(OBJBuilderConversions, KnotsBecomeValuesAndMultiplicities)
{
    // The first case has 0 three times, 0.5 once and 1 three times, so its multiplicities 3, 1, 3
    // add up to the seven knots given.
    struct Case {
        std::vector<float> knots;
        std::vector<double> values;
        std::vector<std::uint32_t> mults;
    } cases[] = {
        {{0, 0, 0, 0.5f, 1, 1, 1}, {0, 0.5, 1}, {3, 1, 3}},
        {{}, {}, {}},
        {{2}, {2}, {1}},
        {{0, 1, 0}, {0, 1, 0}, {1, 1, 1}}, // only neighbours merge
    };
    for (const Case& c : cases) {
        std::vector<double> values;
        std::vector<std::uint32_t> mults;
        objconv::compressKnots(int(c.knots.size()), c.knots.data(), values, mults);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(mults, c.mults);
    }
}

TEST(OBJBuilderConversions, ControlGridWithVFastest)
{
    // Points p0 ... p5 of a 2 x 3 grid given with u fastest.
    std::vector<double> in = {0, 1, 2, 3, 4, 5};
    std::vector<double> out;
    // With u fastest, point (u, v) sits at v * 2 + u, so u = 0 collects 0, 2, 4 and u = 1 collects
    // 1, 3, 5.
    objconv::uFastestToVFastest(in.data(), 2, 3, 1, out);
    EXPECT_EQ(out, (std::vector<double>{0, 2, 4, 1, 3, 5}));
    std::vector<double> xyz = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    // Three values per point move together, and the reused output must be replaced, not appended
    // to.
    objconv::uFastestToVFastest(xyz.data(), 2, 2, 3, out);
    EXPECT_EQ(out, (std::vector<double>{0, 0, 0, 2, 2, 2, 1, 1, 1, 3, 3, 3}));
}

TEST(OBJBuilderConversions, UVCompaction)
{
    // Entry i is (i, i + 0.5, -i), so each expected value shows which entry it came from.
    std::vector<float> uvw;
    for (int i = 0; i < 10; ++i)
        uvw.insert(uvw.end(), {float(i), float(i) + 0.5f, float(-i)});
    objconv::UVCompactor c;
    const int used[] = {7, 7, 3};
    c.compact(3, used, 10, uvw.data());
    // Slots follow first use: 7 takes 0, its repeat shares it, and 3 takes 1.
    EXPECT_EQ(c.indices, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(c.pairs, (std::vector<float>{7, 7.5f, 3, 3.5f}));
    EXPECT_EQ(c.thirds, (std::vector<float>{-7, -3}));
    // A second face set starts afresh; indices outside the list take 0.
    const int second[] = {3, -1, 10, 9};
    c.compact(4, second, 10, uvw.data());
    // Here slot 0 belongs to 3; -1 and 10 add no entry, so 9 gets slot 1.
    EXPECT_EQ(c.indices, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(c.thirds, (std::vector<float>{-3, -9}));
    // Splitting keeps all ten entries in their original order, replacing the compacted lists.
    c.split(10, uvw.data());
    EXPECT_EQ(c.pairs.size(), 20u);
    EXPECT_EQ(c.thirds[9], -9);
}

} // namespace
