// Files written by the reduced native writer, read back by the native
// reader: the reader reports the callbacks the writer was given.
#include "Ilvo7Parser.h"
#include "RecordingFormat.h"
#include "TestPaths.h"
#include "native_export/NoxToNoxTranslator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A native exporter, to write the wide records too.
class NativeWriter : public NoxToNoxTranslator {
public:
    NativeWriter() { m_isNative = true; }
};

using Script = std::function<void(Ilvo7Format&)>;

std::string writeFile(NoxToNoxTranslator& w, bool clear, const Script& script)
{
    const auto path = noxtest::tempDir() / "scene.nox";
    EXPECT_NE(w.openFile(path.string().c_str(), ".nox", nullptr, "wb", clear), nullptr);
    w.version(2, 5);
    script(w);
    EXPECT_TRUE(w.finishFile());
    return noxtest::readFileBytes(path);
}

std::string readBack(const std::string& bytes)
{
    RecordingFormat rec;
    rec.setResult(true);
    Ilvo7Parser parser(rec);
    EXPECT_TRUE(parser.parseBuffer(bytes.data(), bytes.size(), true));
    EXPECT_EQ(parser.getErrorMessage(), nullptr);
    EXPECT_EQ(parser.getVersion(), NoxToNoxTranslator::kVersion);
    return rec.trace();
}

// The reader's trace for a script: it first gives the format the file's
// folder (none for bytes in memory).
std::string record(const Script& script)
{
    RecordingFormat rec;
    rec.setResult(true);
    rec.setPath(KString());
    script(rec);
    return rec.trace();
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2.5f, -1, 0.125f, 1};
const float kPos[3] = {1, 2, 3}, kTarget[3] = {0, 0, 0}, kUp[3] = {0, 1, 0};
const float kQuad[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0.1f, 1.0f / 3.0f, 1e-7f};
const int kFaceLoops[3] = {0, 1, 2}, kLoops[3] = {0, 4, 7}, kCorners[7] = {0, 1, 2, 3, 0, 2, 3};
const float kUVs[8] = {0, 0, 1, 0, 1, 1, 0, 1}, kW[2] = {0.5f, 2};
const int kStarts[3] = {0, 2, 4}, kClosed[2] = {0, 1};

// A scene in the form the reader reports it: a hidden shape is a visible one
// followed by setVisibility(false), the face set's ninth and tenth arguments
// are 0 and null.
void scene(Ilvo7Format& f)
{
    f.info("made by", "", "tests");
    f.layer("Layer 0", true, false);
    f.layer("Back ground", false, true);
    f.view(kPos, kTarget, kUp, 0.75f, true);
    f.camera("cam", true, kPos, kTarget, kUp, 0.5f, false);
    f.beginGroup(3, "group one");
    f.setLayer(1);
    f.beginShape(true, "quads");
    f.instanceIndex(0);
    f.setTransform(kIdentity);
    f.setLocked(true);
    f.setLayer(0);
    f.faceSet(4, kQuad, 3, kFaceLoops, 3, kLoops, 7, kCorners, 0, nullptr, 4, kUVs, 2, kW);
    f.endShape();
    f.beginShape(true, "lines");
    f.setVisibility(false);
    f.instanceIndex(1);
    f.plSet(4, kQuad, 3, kStarts, 2, kClosed);
    f.endShape();
    f.beginInstance("again");
    f.instanceIndex(0);
    f.setTransform(kIdentity);
    f.endInstance();
    f.beginGroup(0, "");
    f.endGroup();
    f.endGroup();
    f.beginShape(true, "empty set");
    f.faceSet(0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
    f.endShape();
    f.text("hello", "Sans", true, false, true, "left", 1.5f, 2, "bold", kPos, 3);
}

class NoxToNoxRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(NoxToNoxRoundTrip, ReaderReportsWhatTheWriterWasGiven)
{
    NoxToNoxTranslator w;
    const std::string bytes = writeFile(w, GetParam(), scene);
    EXPECT_EQ(readBack(bytes), record(scene));
}

// The writer's own forms: a hidden shape and an unlocked node.
TEST_P(NoxToNoxRoundTrip, HiddenShapeAndUnlockReadBackAsTheReaderForms)
{
    NoxToNoxTranslator w;
    const std::string bytes = writeFile(w, GetParam(), [](Ilvo7Format& f) {
        f.beginShape(false, "h");
        f.setLocked(false);
        f.setVisibility(true);
        f.endShape();
    });
    EXPECT_EQ(readBack(bytes), record([](Ilvo7Format& f) {
                  f.beginShape(true, "h");
                  f.setVisibility(false);
                  f.endShape();
              }));
}

// The reader passes 0 to beginControlPrimitives; the count only bounds the
// records it reads inside.
TEST_P(NoxToNoxRoundTrip, ControlPrimitivesHoldTheirRecords)
{
    NoxToNoxTranslator w;
    const std::string bytes = writeFile(w, GetParam(), [](Ilvo7Format& f) {
        f.beginShape(true, "dyn");
        f.beginControlPrimitives(2);
        f.beginShape(true, "c1");
        f.endShape();
        f.beginShape(true, "c2");
        f.endShape();
        f.endControlPrimitives();
        f.endShape();
    });
    EXPECT_EQ(readBack(bytes), record([](Ilvo7Format& f) {
                  f.beginShape(true, "dyn");
                  f.beginControlPrimitives(0);
                  f.beginShape(true, "c1");
                  f.endShape();
                  f.beginShape(true, "c2");
                  f.endShape();
                  f.endControlPrimitives();
                  f.endShape();
              }));
}

// Through a native exporter the names are UTF-16: a character outside the
// basic plane survives as its surrogate pair in binary files.
TEST(NoxToNoxRoundTrip, NativeWideNamesSurviveInBinary)
{
    const KString layer(u"L\u00e9\U0001F600");
    const Script wide = [&](Ilvo7Format& f) {
        f.layerUnicode(layer, true, false);
        f.beginGroupUnicode(1, u"gr\u00fcn");
        f.beginShapeUnicode(true, u"s\U0001F600");
        f.endShape();
        f.endGroup();
        f.beginInstanceUnicode(u"i\u4e2d");
        f.endInstance();
        f.cameraUnicode(u"c\u00e9", false, kPos, kTarget, kUp, 0.25f, true);
        f.textUnicode(KString(u"t\U0001F600"), KString(u"f"), false, true, false, "", 0, 0, "", kPos, 1);
    };
    NativeWriter w;
    const std::string bytes = writeFile(w, false, wide);
    EXPECT_EQ(readBack(bytes), record(wide));
}

INSTANTIATE_TEST_SUITE_P(Modes, NoxToNoxRoundTrip, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ClearText" : "Binary"; });

} // namespace
