// Progress runs: start with a total, updates, one stop; and how the file
// layer drives them.
#include "IlvoFile.h"
#include "ProgressBar.h"

#include "TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the host's callbacks saw, in order.
std::vector<std::string> g_calls;
// What onUpdate hands back to the bar: true lets the run go on, false cancels it. It is a global,
// like g_calls, because the callbacks are plain functions with no context argument.
bool g_answer = true;

void onStart(int total) { g_calls.push_back("start " + std::to_string(total)); }
bool onUpdate(int position)
{
    g_calls.push_back("update " + std::to_string(position));
    return g_answer;
}
void onStop() { g_calls.push_back("stop"); }

// Makes the three protected steps of a run callable from the tests; initProgressBarCB needs no
// such line.
class Progress : public ProgressBar {
public:
    using ProgressBar::initProgressBar;
    using ProgressBar::stopProgressBar;
    using ProgressBar::updateProgressBar;
};

class ProgressBarTest : public ::testing::Test {
protected:
    // The log and the answer outlive a test, so both are reset here; otherwise a cancel set by one
    // test would leak into the next.
    void SetUp() override
    {
        g_calls.clear();
        g_answer = true;
    }
    using Calls = std::vector<std::string>;
};

TEST_F(ProgressBarTest, WithoutCallbacksEveryUpdateContinues)
{
    Progress r;
    r.initProgressBar(10);
    EXPECT_TRUE(r.updateProgressBar(5));
    r.stopProgressBar();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ProgressBarTest, OneRun)
{
    Progress r;
    r.initProgressBarCB(onStart, onUpdate, onStop);
    // An update before the start returns true without reaching onUpdate, so the log below has no
    // "update 1".
    EXPECT_TRUE(r.updateProgressBar(1)) << "not started yet";
    r.initProgressBar(10);
    EXPECT_TRUE(r.updateProgressBar(4));
    g_answer = false;
    EXPECT_FALSE(r.updateProgressBar(8)) << "the host cancels";
    r.stopProgressBar();
    r.stopProgressBar();
    // g_answer is still false here, so a true result shows that the callback is no longer asked
    // once the run has stopped.
    EXPECT_TRUE(r.updateProgressBar(9));
    EXPECT_EQ(g_calls, (Calls{"start 10", "update 4", "update 8", "stop"}));
}

TEST_F(ProgressBarTest, TotalZeroStartsButNeverUpdates)
{
    Progress r;
    r.initProgressBarCB(onStart, onUpdate, onStop);
    r.initProgressBar(0);
    EXPECT_TRUE(r.updateProgressBar(3));
    r.stopProgressBar();
    EXPECT_EQ(g_calls, (Calls{"start 0", "stop"}));
}

// Without a stop callback a run never ends: later runs neither start again
// nor lose their updates.
TEST_F(ProgressBarTest, StartWithoutStopStaysStarted)
{
    Progress r;
    r.initProgressBarCB(onStart, onUpdate, nullptr);
    r.initProgressBar(10);
    r.stopProgressBar();
    r.initProgressBar(20);
    EXPECT_TRUE(r.updateProgressBar(15));
    EXPECT_EQ(g_calls, (Calls{"start 10", "update 15"}));
}

TEST_F(ProgressBarTest, UpdatesNeedAStart)
{
    Progress r;
    r.initProgressBarCB(nullptr, onUpdate, onStop);
    r.initProgressBar(10);
    // With no start callback the run never counts as started, so neither the update nor the stop
    // callback is called although both are set.
    EXPECT_TRUE(r.updateProgressBar(5));
    r.stopProgressBar();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ProgressBarTest, DestroyingARunningOneStopsOnce)
{
    {
        // The inner scope makes the destructor run before the log is compared.
        Progress r;
        r.initProgressBarCB(onStart, onUpdate, onStop);
        r.initProgressBar(3);
    }
    EXPECT_EQ(g_calls, (Calls{"start 3", "stop"}));
}

TEST_F(ProgressBarTest, CopyTakesCallbacksAndState)
{
    Progress a;
    a.initProgressBarCB(onStart, onUpdate, onStop);
    a.initProgressBar(7);
    // The copy is made in mid-run and takes over the started state, so b can update without a
    // start of its own, and each of the two then reports its own stop.
    Progress b(a);
    EXPECT_TRUE(b.updateProgressBar(2));
    b.stopProgressBar();
    a.stopProgressBar();
    EXPECT_EQ(g_calls, (Calls{"start 7", "update 2", "stop", "stop"}));
}

// The file layer: a run per opened file, its length as the total; the close,
// an error or the destructor ends it once.
TEST_F(ProgressBarTest, FileRuns)
{
    const auto dir = noxtest::tempDir();
    const std::string p = (dir / "ten.nox").string();
    noxtest::writeFileBytes(p, "0123456789");
    {
        IlvoFile f;
        f.initProgressBarCB(onStart, onUpdate, onStop);
        ASSERT_NE(f.openFile(p.c_str(), ".nox", nullptr, "rb", false), nullptr);
        f.closeFile();
        // A second close adds no second "stop" to the log.
        f.closeFile();
        ASSERT_NE(f.openFile(p.c_str(), ".nox", nullptr, "rb", false), nullptr);
        f.onError("Not a valid file\n");
        // A file opened for writing is still empty, so its total is 0. It is left open on purpose:
        // the next open has to end this run before it starts its own, which gives "start 0",
        // "stop", "start 10".
        ASSERT_NE(f.openFile((dir / "new").string().c_str(), ".nox", nullptr, "wb", false), nullptr);
        ASSERT_NE(f.openFile(p.c_str(), ".nox", nullptr, "rb", false), nullptr);
    }
    EXPECT_EQ(g_calls, (Calls{"start 10", "stop", "start 10", "stop", "start 0", "stop", "start 10", "stop"}));
}

} // namespace
