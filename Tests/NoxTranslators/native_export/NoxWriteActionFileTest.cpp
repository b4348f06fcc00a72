// The traversal with real exporters writing files: write errors fail the
// export in either mode, wide names reach a native file as UTF-16
// big-endian, and no exporter can be copied.
#include "NoxWriteActionTestUtil.h"

#include "Bytes.h"
#include "TestPaths.h"
#include "export/obj/NoxToObjTranslator.h"
#include "export/stl/NoxToSTLTranslator.h"
#include "native_export/NoxToNoxShader.h"
#include "native_export/NoxToNoxTranslator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <type_traits>

using namespace wa;

namespace {

template <class T>
constexpr bool kNotCopyable = !std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T>;
static_assert(kNotCopyable<NoxToGenericTranslator>);
static_assert(kNotCopyable<NoxToNoxTranslator>);
static_assert(kNotCopyable<NoxToNoxShader>);
static_assert(kNotCopyable<NoxToObjTranslator>);
static_assert(kNotCopyable<NoxToSTLTranslator>);
static_assert(kNotCopyable<RecordingExporter>);

class WriteActionFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { NoxSDK::resetGlobals(); }
    void TearDown() override { NoxSDK::resetGlobals(); }
};

// Enough geometry to fill the file layer's buffer several times over.
void bigScene(NoxSceneGraph& scene)
{
    std::vector<float> xyz;
    for (int i = 0; i < 100000; ++i)
        xyz.insert(xyz.end(), {float(i), 0, 0});
    for (int s = 0; s < 12; ++s)
        link(scene.getRoot(), polyShape(u"P", xyz));
}

// A device that takes no byte: every write fails, at the latest when the
// buffer is flushed.
TEST_P(WriteActionFileTest, WriteErrorFailsTheExport)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const bool clearText = GetParam();
    NoxSceneGraph scene;
    bigScene(scene);
    NoxToNoxTranslator writer;
    ASSERT_NE(writer.openFile("/dev/full", nullptr, nullptr, "wb", clearText), nullptr);
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&writer);
    PyxString path("/dev/full");
    EXPECT_FALSE(action.apply(path));
    EXPECT_FALSE(writer.finishFile());
    ASSERT_NE(writer.getErrorMessage(), nullptr);
    EXPECT_STREQ(writer.getErrorMessage(), NoxToGenericTranslator::kMsgCannotWrite);
}

TEST_P(WriteActionFileTest, SmallExportToAFullDeviceFailsAtTheClose)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    NoxSceneGraph scene;
    link(scene.getRoot(), polyShape(u"P"));
    NoxToNoxTranslator writer;
    ASSERT_NE(writer.openFile("/dev/full", nullptr, nullptr, "wb", GetParam()), nullptr);
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&writer);
    PyxString path("/dev/full");
    action.apply(path);
    EXPECT_FALSE(writer.finishFile());
    EXPECT_STREQ(writer.getErrorMessage(), NoxToGenericTranslator::kMsgCannotWrite);
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteActionFileTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "ClearText" : "Binary"; });

class NativeWriter : public NoxToNoxTranslator {
public:
    NativeWriter() { m_isNative = true; }
};

std::string u16be(std::u16string_view s)
{
    std::string b;
    for (char16_t c : s) {
        b += char(c >> 8);
        b += char(c & 0xFF);
    }
    return b;
}

// A name beyond the basic plane reaches the exporter as its surrogate pair
// and the native file as UTF-16 big-endian, counted in units; the 8-bit
// form replaces each unit above 127.
TEST(WriteActionNames, WideNamesInTheFile)
{
    NoxSDK::resetGlobals();
    const std::u16string name = u"A\u00E9\U0001F600";
    ASSERT_EQ(name.size(), 4u);
    const auto dir = noxtest::tempDir();
    for (bool native : {true, false}) {
        SCOPED_TRACE(native);
        NoxSceneGraph scene;
        NoxGroup* g = group(name.c_str());
        link(g, polyShape(name.c_str()));
        link(scene.getRoot(), g);
        const auto path = dir / (native ? "native.nox" : "reduced.nox");
        std::unique_ptr<NoxToNoxTranslator> writer(native ? new NativeWriter : new NoxToNoxTranslator);
        ASSERT_NE(writer->openFile(path.string().c_str(), nullptr, nullptr, "wb", false), nullptr);
        NoxWriteAction action;
        action.setSceneGraph(&scene);
        action.setTranslator(writer.get());
        PyxString base(path.string());
        EXPECT_TRUE(action.apply(base));
        EXPECT_TRUE(writer->finishFile());
        const std::string bytes = noxtest::readFileBytes(path);
        const std::string count = noxtest::hex("00 00 00 04");
        if (native) {
            EXPECT_NE(bytes.find("GROUPU2 "), std::string::npos);
            EXPECT_NE(bytes.find(count + u16be(name) + noxtest::hex("00 00 00 01")), std::string::npos)
                << noxtest::toHex(bytes);
            EXPECT_NE(bytes.find(count + noxtest::hex("00 41 00 E9 D8 3D DE 00")), std::string::npos);
        } else {
            EXPECT_EQ(bytes.find("GROUPU2 "), std::string::npos);
            EXPECT_NE(bytes.find("GROUP   "), std::string::npos);
            EXPECT_NE(bytes.find(count + "A???"), std::string::npos);
        }
    }
}

} // namespace
