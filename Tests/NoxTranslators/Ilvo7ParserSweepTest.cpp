// Fault injection over every fixture: every truncation length, and every byte
// set to 0, 0xFF, +1 and -1. Each read must return (true, or false with its
// message), keep its brackets balanced, and stay clean under the sanitizers.
#include "NativeFixtures.h"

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

void readOnce(const std::string& bytes, const std::string& what)
{
    RecordingFormat f;
    const auto r = noxtest::parseNative(bytes, f);
    if (r.ok)
        ASSERT_EQ(r.message, "") << what;
    else
        ASSERT_TRUE(r.message == "Not a valid file\n") << what << ": " << r.message;
    ASSERT_EQ(checkBrackets(f.lines()), "") << what;
}

class FaultSweep : public ::testing::TestWithParam<bool> {};

TEST_P(FaultSweep, EveryTruncation)
{
    for (const auto& fx : noxtest::nativeFixtures()) {
        if (fx.binaryOnly && GetParam())
            continue;
        const std::string full = noxtest::buildNativeFixture(fx, GetParam());
        for (std::size_t n = 0; n < full.size(); ++n)
            readOnce(full.substr(0, n), std::string(fx.name) + " cut at " + std::to_string(n));
    }
}

TEST_P(FaultSweep, EveryByteChanged)
{
    for (const auto& fx : noxtest::nativeFixtures()) {
        if (fx.binaryOnly && GetParam())
            continue;
        const std::string full = noxtest::buildNativeFixture(fx, GetParam());
        std::string b = full;
        for (std::size_t i = 0; i < full.size(); ++i) {
            const auto orig = (unsigned char)full[i];
            for (unsigned char v : {(unsigned char)0, (unsigned char)0xFF, (unsigned char)(orig + 1),
                                    (unsigned char)(orig - 1)}) {
                b[i] = char(v);
                readOnce(b, std::string(fx.name) + " byte " + std::to_string(i) + " = " + std::to_string(v));
            }
            b[i] = full[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FaultSweep, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Text" : "Binary"; });

} // namespace
