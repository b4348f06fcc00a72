// Replays the committed fuzz corpus of the native reader (seeds from the
// fixtures, and every input the fuzzer found worth keeping) through the
// ordinary and the sanitizer builds. NOX_WRITE_FUZZ_CORPUS=1 rewrites the
// seeds after the fixture table changed.
#include "NativeFixtures.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

fs::path corpusDir()
{
    return fs::path(NOX_SOURCE_DIR) / "Fuzz" / "corpus" / "native";
}

std::string seedName(const noxtest::NativeFixture& f, bool clear)
{
    return std::string("seed-") + f.name + (clear ? "-text" : "-binary");
}

TEST(Ilvo7ParserCorpus, EveryInputReadsToItsEnd)
{
    ASSERT_TRUE(fs::is_directory(corpusDir()));
    int n = 0;
    for (const auto& e : fs::directory_iterator(corpusDir())) {
        // Through the scene builder, as the fuzz target reads them.
        const auto r = noxtest::importNative(noxtest::readFileBytes(e.path()));
        EXPECT_TRUE(r.ok ? r.message.empty() : r.message == "Not a valid file\n") << e.path();
        EXPECT_EQ(r.sceneFault, "") << e.path();
        ++n;
    }
    EXPECT_GT(n, 0);
}

TEST(Ilvo7ParserCorpus, SeedsAreTheFixtures)
{
    const bool write = std::getenv("NOX_WRITE_FUZZ_CORPUS") != nullptr;
    for (const auto& f : noxtest::nativeFixtures()) {
        for (bool clear : {false, true}) {
            if (clear && f.binaryOnly)
                continue;
            const fs::path p = corpusDir() / seedName(f, clear);
            const std::string bytes = noxtest::buildNativeFixture(f, clear);
            if (write)
                noxtest::writeFileBytes(p, bytes);
            EXPECT_EQ(noxtest::readFileBytes(p), bytes) << p << " is stale: rerun with NOX_WRITE_FUZZ_CORPUS=1";
        }
    }
}

} // namespace
