// The affine matrix acts on row vectors: p' = p * M, translation in row 3,
// and A * B applies A first.
#include "MatAff4f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Pins down the conventions of the affine matrix with small cases that can be worked by hand: its
// layout in memory, the order of products, and what the determinant, inverse and transpose give.
// Results that pass through trigonometry or a division are mostly compared within this tolerance,
// through near and nearIdentity, which name the values that differ. Exact comparison is kept
// mainly for plain numbers and for two ways of building the same matrix.
constexpr float kEps = 1e-5f;

::testing::AssertionResult near(const Vector3f& a, const Vector3f& b)
{
    if (a.equalsEps(b, kEps))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

::testing::AssertionResult nearIdentity(const MatAff4f& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(m[r][c] - (r == c ? 1.0f : 0.0f)) > kEps)
                return ::testing::AssertionFailure() << "element " << r << "," << c << " is " << m[r][c];
    return ::testing::AssertionSuccess();
}

// A quarter turn in radians. As a float it is not exactly pi / 2, so its cosine is tiny but not
// zero.
const float kQuarter = std::numbers::pi_v<float> / 2;

TEST(MatAff4f, IdentityOnConstruction)
{
    const MatAff4f m;
    EXPECT_TRUE(m.isIdentity());
    const float* d = m.data();
    // In a flat 4 by 4 array the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(d[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(m.determinant(), 1.0f);
}

TEST(MatAff4f, RowVectorLayout)
{
    const float v[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    const MatAff4f m(v);
    EXPECT_TRUE(near(m.multPoint({1, 1, 1}), {6, 7, 8}));
    EXPECT_EQ(m, MatAff4f::translation({5, 6, 7}));
    // Element 12 is row 3, column 0, the x of the translation.
    float out[16];
    m.getValue(out);
    EXPECT_EQ(out[12], 5.0f);
}

// Scale then translate: A * B applies A first.
TEST(MatAff4f, MultiplyOrder)
{
    const MatAff4f s = MatAff4f::scaling({2, 2, 2});
    const MatAff4f t = MatAff4f::translation({1, 0, 0});
    // Scaling first takes (1, 1, 1) to (2, 2, 2) and then to (3, 2, 2); moving first gives (2, 1,
    // 1) and then (4, 2, 2).
    EXPECT_TRUE(near((s * t).multPoint({1, 1, 1}), {3, 2, 2}));
    EXPECT_TRUE(near((t * s).multPoint({1, 1, 1}), {4, 2, 2}));
    MatAff4f m = s;
    m.translate({1, 0, 0});
    EXPECT_EQ(m, s * t) << "translate applies after";
    const MatAff4f r = MatAff4f::rotation({0, 0, 1}, kQuarter);
    // Here the new factor goes on the left, the opposite side from translate above.
    MatAff4f n = t;
    n.multLeftByRotate({0, 0, 1}, kQuarter);
    EXPECT_EQ(n, r * t) << "the rotation comes first";
}

TEST(MatAff4f, PointsAndDirections)
{
    const MatAff4f m = MatAff4f::rotation({0, 0, 1}, kQuarter) * MatAff4f::translation({10, 0, 0});
    EXPECT_TRUE(near(m.multPoint({1, 0, 0}), {10, 1, 0})) << "counter-clockwise about +z, then moved";
    EXPECT_TRUE(near(m.multDirection({1, 0, 0}), {0, 1, 0})) << "directions ignore the translation";
    EXPECT_TRUE(near(MatAff4f::rotation({0, 0, 5}, kQuarter).multDirection({1, 0, 0}), {0, 1, 0}))
        << "the axis is normalised";
}

TEST(MatAff4f, Determinant)
{
    // The sign tells a mirrored matrix from an unmirrored one: 2 * -3 * 1 = -6.
    const struct {
        const char* name;
        MatAff4f m;
        float det;
    } cases[] = {
        {"mirror x", MatAff4f::scaling({-1, 1, 1}), -1.0f},
        {"mirror and scale", MatAff4f::scaling({2, -3, 1}), -6.0f},
        {"rotation", MatAff4f::rotation({1, 2, 3}, 0.7f), 1.0f},
        {"translation does not count", MatAff4f::translation({4, 5, 6}) * MatAff4f::scaling({2, 2, 2}), 8.0f},
        {"flat", MatAff4f::scaling({1, 0, 1}), 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.m.determinant(), c.det, kEps) << c.name;
}

TEST(MatAff4f, Inverse)
{
    // Mixes a mirror, uneven scales, a turn and a move, so an inverse that merely transposes the
    // rotation part fails.
    const MatAff4f m = MatAff4f::scaling({2, -1, 0.5f}) * MatAff4f::rotation({1, 1, 0}, 0.3f) *
                       MatAff4f::translation({1, -2, 3});
    const MatAff4f inv = m.inverse();
    EXPECT_TRUE(nearIdentity(m * inv));
    EXPECT_TRUE(nearIdentity(inv * m));
    EXPECT_TRUE(near(inv.multPoint(m.multPoint({0.5f, 7, -2})), {0.5f, 7, -2}));
    // A caller can't tell this result from a true inverse; the determinant shows the difference.
    EXPECT_TRUE(MatAff4f::scaling({1, 0, 1}).inverse().isIdentity()) << "singular: identity";
}

TEST(MatAff4f, Transpose)
{
    // The translation moves from row 3 to column 3.
    const MatAff4f t = MatAff4f::translation({1, 2, 3}).transpose();
    EXPECT_EQ(t[0][3], 1.0f);
    EXPECT_EQ(t[2][3], 3.0f);
    EXPECT_EQ(t.transpose(), MatAff4f::translation({1, 2, 3}));
}

} // namespace
