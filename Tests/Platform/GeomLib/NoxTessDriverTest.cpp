#include "NoxTessDriver.h"

#include <gtest/gtest.h>

namespace {

TEST(NoxTessDriver, KeepsEveryGroupAsOwnCopies)
{
    NoxTessDriver d;
    float tol[6] = {1, 2, 3, 4, 5, 6};
    d.setBrepTessFromIO_SMLib(tol, true, false);
    int breaks1[2] = {9, 25};
    float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 9}, e[3] = {10, 11, 12};
    const float* arrays1[4] = {a, b, c, e};
    int breaks2[1] = {7};
    float f[2] = {0.5f, 1.5f}, g[2] = {2.5f, 3.5f};
    const float* arrays2[2] = {f, g};
    d.setBrepTessFromIO_Phigs(true, 11, 12, 3, breaks1, arrays1, 2, breaks2, arrays2, 13);
    d.setBrepTessFromIO_PCF(true, 11, 12, 3, breaks1, arrays1, 2, breaks2, arrays2, 13);
    float w1[4] = {0, 20, 0, 0}, w2[4] = {1, 2, 3, 4};
    d.setBrepTessFromIO_Wire(1, 2, 0xFFFFFFFFu, w1, 5u, w2);
    d.setBrepTessFromIO_Common(1);

    // The callers' arrays are temporary: the driver must not depend on them.
    a[0] = tol[0] = breaks1[0] = -1;
    EXPECT_EQ(d.getSMLib().tolerances[0], 1.0f);
    EXPECT_TRUE(d.getSMLib().flag1);
    const auto& p = d.getPhigs();
    EXPECT_EQ(p.profile1Count(), 3);
    EXPECT_EQ(p.profile1Breaks, (PyxArray<int>{9, 25}));
    EXPECT_EQ(p.profile1[0], (PyxArray<float>{1, 2, 3}));
    EXPECT_EQ(p.profile1[3], (PyxArray<float>{10, 11, 12}));
    EXPECT_EQ(p.profile2Count(), 2);
    EXPECT_EQ(p.profile2[1], (PyxArray<float>{2.5f, 3.5f}));
    EXPECT_EQ(p.value3, 13);
    EXPECT_EQ(d.getPCF(), d.getPhigs());
    EXPECT_EQ(d.getWire().mode1, 0xFFFFFFFFu);
    EXPECT_EQ(d.getWire().wire2[3], 4.0f);
    EXPECT_EQ(d.getCommonMode(), 1);

    NoxTessDriver copy = d;
    EXPECT_EQ(copy, d);
}

TEST(NoxTessDriver, NonPositiveCountsGiveEmptyProfiles)
{
    NoxTessDriver d;
    d.setBrepTessFromIO_Phigs(false, 0, 0, -5, nullptr, nullptr, 0, nullptr, nullptr, 0);
    EXPECT_EQ(d.getPhigs().profile1Count(), 0);
    EXPECT_TRUE(d.getPhigs().profile1Breaks.empty());
    EXPECT_TRUE(d.getPhigs().profile2Breaks.empty());
    // Null arrays with a count store zeros rather than reading nothing.
    d.setBrepTessFromIO_PCF(false, 0, 0, 2, nullptr, nullptr, 1, nullptr, nullptr, 0);
    EXPECT_EQ(d.getPCF().profile1[2], (PyxArray<float>{0, 0}));
    EXPECT_EQ(d.getPCF().profile1Breaks, (PyxArray<int>{0}));
}

TEST(NoxTessDriverMgr, ResetRestoresDefaults)
{
    NoxTessDriverMgr::setUseExportDriver(true);
    NoxTessDriverMgr::setNurbsCurveExportRange(9);
    NoxTessDriverMgr::reset();
    EXPECT_FALSE(NoxTessDriverMgr::getUseExportDriver());
    EXPECT_EQ(NoxTessDriverMgr::getNurbsCurveExportRange(), 0);
}

} // namespace
