/*
 * Checks the behaviour an exporter inherits when it overrides nothing: its class name, the
 * replacing of blanks in names, the answers of the default callbacks, and the opening and closing
 * of the output file. The file tests follow the order the code needs, openFile, then writes or
 * callbacks, then finishFile, and read the error state only after the close. Copying is ruled out
 * at compile time for both exporter classes.
 */
#include "native_export/NoxToGenericTranslator.h"
#include "native_export/NoxToNoxShader.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <type_traits>

static_assert(!std::is_copy_constructible_v<NoxToGenericTranslator>);
static_assert(!std::is_copy_assignable_v<NoxToGenericTranslator>);
static_assert(!std::is_copy_constructible_v<NoxToNoxShader>);
static_assert(!std::is_copy_assignable_v<NoxToNoxShader>);

TEST(NoxToGenericTranslator, ClassNameStartsAsTheBaseAndCanBeReplaced)
{
    NoxToGenericTranslator t;
    ASSERT_NE(t.getClassName(), nullptr);
    EXPECT_EQ(*t.getClassName(), "NoxToGenericTranslator");
    t.setClassName("X");
    // Setting the same name again must leave it intact, although the new value equals the one
    // being replaced.
    t.setClassName("X");
    EXPECT_EQ(*t.getClassName(), "X");
    // Null clears the name to an empty string; getClassName still returns a pointer that can be
    // read.
    t.setClassName(nullptr);
    EXPECT_EQ(*t.getClassName(), "");
}

TEST(NoxToGenericTranslator, ReplaceWhiteSpaceTurnsEveryBlankIntoOneUnderscore)
{
    NoxToGenericTranslator t;
    EXPECT_EQ(t.copyReplaceWhiteSpace("a b  c"), "a_b__c");
    EXPECT_EQ(t.copyReplaceWhiteSpace(std::string(" x ")), "_x_");
    EXPECT_EQ(t.copyReplaceWhiteSpace(static_cast<const char*>(nullptr)), "");
    std::string empty;
    // The in-place form returns its own argument, hence the comparison of addresses.
    EXPECT_EQ(&t.replaceWhiteSpace(empty), &empty);
    EXPECT_EQ(empty, "");
    // An array and not a literal, because the characters are overwritten in place.
    char buf[] = "p q";
    EXPECT_EQ(t.replaceWhiteSpace(buf), buf);
    EXPECT_STREQ(buf, "p_q");
    EXPECT_EQ(t.replaceWhiteSpace(static_cast<char*>(nullptr)), nullptr);
}

TEST(NoxToGenericTranslator, DefaultsAcceptDisplacementAndRefuseIndexedFaceSets)
{
    NoxToGenericTranslator t;
    EXPECT_FALSE(t.useFaceSetWithUVs);
    EXPECT_FALSE(t.isNative());
    PyxString file("x_disp1.tif");
    EXPECT_TRUE(t.displacementItem(file, true, 1.0f, false));
    PyxArray<Vector3f> p{{0, 0, 0}};
    PyxArray<Vector2f> uv;
    PyxArray<Vector3f> n;
    PyxArray<int> none;
    // One face with a single corner: starts 0 and 1 enclose the one entry of idx.
    PyxArray<int> starts{0, 1};
    PyxArray<int> idx{0};
    EXPECT_FALSE(t.faceSetWithUVs(p, uv, n, none, none, none, starts, idx, none, none, none));
    EXPECT_FALSE(t.faceSetWithUVsTriangles(p, uv, n, none, none, none, starts, idx, none, none, none, 0, nullptr));
}

// An export through an exporter that overrides nothing leaves an empty file.
TEST(NoxToGenericTranslator, ShaderExportLeavesAnEmptyFile)
{
    const auto dir = noxtest::tempDir();
    const std::string path = (dir / "empty").string();
    NoxToNoxShader s;
    ASSERT_NE(s.openFile(path.c_str(), ".nox", nullptr, "wb", false), nullptr);
    // The refusals come from callbacks that write nothing. They are not errors, so finishFile
    // still succeeds and no message is set.
    EXPECT_FALSE(s.version(2, 5));
    EXPECT_FALSE(s.beginShape(true, "a"));
    EXPECT_FALSE(s.endShape());
    EXPECT_TRUE(s.finishFile());
    EXPECT_EQ(std::filesystem::file_size(path + ".nox"), 0u);
    EXPECT_EQ(s.getErrorMessage(), nullptr);
}

// Bytes buffered in the stream fail only when flushed; clear-text writes do
// not latch on their own. Either way the close reports it.
TEST(NoxToGenericTranslator, FailedWritesInEitherModeFailTheClose)
{
    // On Linux this device can be opened for writing, but data sent to it fails with "no space
    // left", which gives a write error without filling a disk.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear text" : "binary");
        NoxToGenericTranslator t;
        ASSERT_NE(t.openFile("/dev/full", nullptr, nullptr, "wb", clear), nullptr);
        t.writeInt(1);
        t.writeWholeString("some text");
        EXPECT_FALSE(t.finishFile());
        EXPECT_TRUE(t.hasWriteError());
        ASSERT_NE(t.getErrorMessage(), nullptr);
        EXPECT_STREQ(t.getErrorMessage(), NoxToGenericTranslator::kMsgCannotWrite);
        EXPECT_FALSE(t.isOpen());
    }
}
