// Every record of the catalogue, binary and clear text, reaches its callback
// with every field: the fixture table with exact traces.
#include "NativeFixtures.h"

#include <gtest/gtest.h>

namespace {

using noxtest::NativeFixture;

struct Param {
    const NativeFixture* fixture;
    bool clearText;
};

// The test name says it all; keeps ctest's listing free of raw bytes.
void PrintTo(const Param& p, std::ostream* os)
{
    *os << p.fixture->name << (p.clearText ? " (clear text)" : " (binary)");
}

class RecordTrace : public ::testing::TestWithParam<Param> {};

TEST_P(RecordTrace, MatchesExpectedCallbacks)
{
    const auto& [f, clear] = GetParam();
    RecordingFormat rec;
    if (f->setup)
        f->setup(rec);
    const std::string bytes = noxtest::buildNativeFixture(*f, clear);
    const auto r = noxtest::parseNative(bytes, rec);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(rec.trace(), std::string("setPath(u\"\")\n") + f->trace);
}

std::vector<Param> allCases()
{
    std::vector<Param> v;
    for (const auto& f : noxtest::nativeFixtures()) {
        v.push_back({&f, false});
        if (!f.binaryOnly)
            v.push_back({&f, true});
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecordTrace, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Param>& i) {
                             return std::string(i.param.fixture->name) + (i.param.clearText ? "_Text" : "_Binary");
                         });

} // namespace
