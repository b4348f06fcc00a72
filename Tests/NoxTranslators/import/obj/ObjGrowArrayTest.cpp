// The collector's growing lists keep every item in order as they grow from
// the heap into a mapping of their own and on through remapping.
#include "import/obj/ObjGrowArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ObjGrowArray, KeepsItsItemsAcrossEveryKindOfGrowth)
{
    // Runs of items as the replay appends them: single items, runs that
    // cross the mapping threshold on their own, and many runs that make the
    // mapping double again and again.
    struct Case {
        const char* name;
        std::size_t run;
        std::size_t runs;
    };
    const Case cases[] = {
        {"one at a time", 1, 600000},
        {"short runs", 777, 3000},
        {"one run past the threshold", 400000, 1},
        {"long runs", 123457, 40},
    };
    for (const Case& c : cases) {
        ObjGrowArray<std::uint32_t> a;
        std::vector<std::uint32_t> run(c.run);
        std::uint32_t next = 0;
        for (std::size_t r = 0; r < c.runs; ++r) {
            for (std::uint32_t& v : run)
                v = next++;
            if (c.run == 1)
                a.push_back(run[0]);
            else
                a.append(run.data(), run.size());
        }
        ASSERT_EQ(a.size(), c.run * c.runs) << c.name;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            wrong += a.data()[i] != std::uint32_t(i);
        EXPECT_EQ(wrong, 0u) << c.name;
    }
}

TEST(ObjGrowArray, RefusesASizeItCannotHold)
{
    ObjGrowArray<float> a;
    a.push_back(1.0f);
    EXPECT_THROW(a.reserveMore(std::size_t(-1) / 2), std::bad_alloc);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a.data()[0], 1.0f);
}

} // namespace
