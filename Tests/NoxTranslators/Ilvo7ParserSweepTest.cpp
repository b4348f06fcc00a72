// Fault injection over every fixture (the shared damaged variants: every
// truncation, every byte set to 0, 0xFF, +1 and -1, counts set huge). Each
// read must return (true, or false with its message) with its brackets
// balanced, and the same bytes imported through the scene builder must leave
// a scene that passes the shared check; all clean under the sanitizers.
#include "DamagedVariants.h"
#include "NativeFixtures.h"
#include "SceneCheck.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

// Every begin callback of a container is closed by its own end callback, in
// nesting order, however the read ends.
std::string checkBrackets(const std::vector<std::string>& lines)
{
    static const std::pair<std::string_view, std::string_view> kPairs[] = {
        {"beginGroup", "endGroup()"},
        {"beginShape", "endShape()"},
        {"beginInstance", "endInstance()"},
        {"beginControlPrimitives", "endControlPrimitives()"},
    };
    std::vector<std::string_view> open;
    for (const auto& l : lines) {
        for (const auto& [begin, end] : kPairs) {
            if (l.rfind(begin, 0) == 0)
                open.push_back(end);
            else if (l == end) {
                if (open.empty() || open.back() != end)
                    return "unbalanced " + l;
                open.pop_back();
            }
        }
    }
    return open.empty() ? "" : "unclosed " + std::string(open.back());
}

void readOnce(std::string_view bytes, const std::string& what)
{
    const std::string copy(bytes);
    RecordingFormat f;
    const auto r = noxtest::parseNative(copy, f);
    if (r.ok)
        ASSERT_EQ(r.message, "") << what;
    else
        ASSERT_TRUE(r.message == "Not a valid file\n") << what << ": " << r.message;
    ASSERT_EQ(checkBrackets(f.lines()), "") << what;

    const noxtest::NativeImport built = noxtest::importNative(bytes);
    if (!built.ok) {
        ASSERT_FALSE(built.message.empty()) << what << ": a failed import without a message";
    }
    ASSERT_EQ(built.sceneFault, "") << what;
}

class FaultSweep : public ::testing::TestWithParam<bool> {};

TEST_P(FaultSweep, EveryDamagedVariant)
{
    noxtest::DamagedVariantOptions options;
    // Huge counts in every window of every fixture multiply the run time
    // without reaching new paths: a sample of windows is enough.
    options.maxPositions = 400;
    for (const auto& fx : noxtest::nativeFixtures()) {
        if (fx.binaryOnly && GetParam())
            continue;
        const std::string full = noxtest::buildNativeFixture(fx, GetParam());
        noxtest::forEachDamagedVariant(
            full, [&](const noxtest::DamagedVariant& v) { readOnce(v.bytes, std::string(fx.name) + " " + v.what); },
            options);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FaultSweep, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Text" : "Binary"; });

} // namespace
