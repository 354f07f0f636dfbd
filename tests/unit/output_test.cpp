// The output built in place: what is committed arrives whole, gathered or
// not, and a line built past its reservation stops a debug build at once.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "report/text_builder.h"
#include "test_support.h"

namespace
{

std::vector<FILE *> kept_streams;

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

// Records of several lengths, a line on standard error behind every few,
// with both streams in one file as 2>&1 makes them: built in place before
// their length is known, they reach the file in the order the reservation
// of their exact length gives, wherever the 16 KiB piece and the 4096-byte
// blocks fall.
std::string combined_text(FILE *out, FILE *err, bool unsized, size_t length, int error_every)
{
    FILE *saved_out = platform_out;
    FILE *saved_err = platform_err;
    platform_out = out;
    platform_err = err;
    platform_gather_output(true);
    std::string record(length - 1, 'r');
    record += '\n';
    for (int i = 0; i < 60; ++i) {
        char *at = unsized ? out_reserve_unsized(OUT_RESERVE_LIMIT) : out_reserve(length);
        char *end = put_bytes(at, record.data(), record.size());
        if (unsized)
            out_commit_unsized(end);
        else
            out_commit(end);
        if (i % error_every == 0)
            err_printf("line on standard error after record %d\n", i);
    }
    EXPECT_EQ(platform_flush_out(), 0);
    platform_gather_output(false);
    platform_out = saved_out;
    platform_err = saved_err;
    return read_all(out);
}

TEST(OutReserveUnsized, ReachesTheFileAsTheReservationOfItsLengthWould)
{
    for (size_t length : {1, 700, 4095, 4096, 4097, 5461, 8000}) {
        for (int error_every : {1, 3, 7}) {
            std::string texts[2];
            for (int unsized = 0; unsized < 2; ++unsized) {
                FILE *out = tmpfile();
                ASSERT_NE(out, nullptr);
                FILE *err = fdopen(dup(fileno(out)), "w");
                ASSERT_NE(err, nullptr);
                setvbuf(err, nullptr, _IONBF, 0);
                texts[unsized] = combined_text(out, err, unsized == 1, length, error_every);
                fclose(err);
                // Kept open, so that no later stream reuses its address,
                // which the output follows a stream by.
                kept_streams.push_back(out);
            }
            EXPECT_EQ(texts[1], texts[0])
                << "records of " << length << " bytes, an error every " << error_every;
            EXPECT_NE(texts[0].find("after record 0"), std::string::npos);
        }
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
