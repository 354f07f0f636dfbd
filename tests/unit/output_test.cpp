// The output built in place: what is committed arrives whole, gathered or
// not, and a line built past its reservation stops a debug build at once.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <string>

#include "report/text_builder.h"
#include "test_support.h"

namespace
{

void build_and_commit(const char *text, size_t reserve)
{
    char *at = out_reserve(reserve);
    out_commit(put_text(at, text));
}

TEST(OutReserve, CommittedTextArrivesWholeGatheredOrNot)
{
    const bool modes[] = {false, true};
    for (bool gathering : modes) {
        CapturedStreams streams;
        platform_gather_output(gathering);
        build_and_commit("first line\n", 64);
        out_printf("%s", "printed\n");
        build_and_commit("second line\n", 64);
        platform_gather_output(false);
        EXPECT_EQ(platform_flush_out(), 0);
        EXPECT_EQ(streams.out_text(), "first line\nprinted\nsecond line\n")
            << (gathering ? "gathering" : "not gathering");
    }
}

#ifndef NDEBUG
TEST(OutReserveDeathTest, BuildingPastTheReservationStopsADebugBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(build_and_commit("twelve bytes", 8), "");
}
#endif

} // namespace
