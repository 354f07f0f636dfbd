// The output built in place: what is committed arrives whole, gathered or
// not, and a line built past its reservation stops a debug build at once. A
// grown reservation and a text of known length leave both streams exactly
// as the steps they stand for.
#include "platform/platform.h"

#include <functional>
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

// Both streams into one file through two streams, as "2>&1" joins them:
// the file shows where standard output's bytes reached it relative to
// standard error's.
class JoinedStreams
{
  public:
    JoinedStreams() : saved_out(platform_out), saved_err(platform_err)
    {
        out_file = tmpfile();
        err_file = out_file == nullptr ? nullptr : fdopen(dup(fileno(out_file)), "w");
        if (err_file != nullptr)
            setvbuf(err_file, nullptr, _IONBF, 0);
    }
    ~JoinedStreams()
    {
        platform_out = saved_out;
        platform_err = saved_err;
        if (err_file != nullptr)
            fclose(err_file);
        // Kept open, so that no later stream reuses its address, which the
        // output follows a stream by.
        if (out_file != nullptr)
            kept_streams.push_back(out_file);
    }
    JoinedStreams(const JoinedStreams &) = delete;
    JoinedStreams &operator=(const JoinedStreams &) = delete;
    bool open() const { return err_file != nullptr; }
    // Runs write with the output gathered into the file, and returns it.
    std::string run(const std::function<void()> &write)
    {
        platform_out = out_file;
        platform_err = err_file;
        platform_gather_output(true);
        write();
        platform_gather_output(false);
        EXPECT_EQ(platform_flush_out(), 0);
        platform_out = saved_out;
        platform_err = saved_err;
        return read_all(out_file);
    }

  private:
    FILE *saved_out;
    FILE *saved_err;
    FILE *out_file;
    FILE *err_file;
};

// The output of write and of reference, each into a file of its own that
// the output state follows from its start: the state follows another
// stream before each.
void expect_same_joined_output(const std::function<void()> &write,
                               const std::function<void()> &reference, const std::string &label)
{
    JoinedStreams tried, expected;
    ASSERT_TRUE(tried.open() && expected.open());
    expected.run([] {}); // the state now follows a stream other than tried's
    std::string tried_text = tried.run(write);
    std::string expected_text = expected.run(reference);
    EXPECT_EQ(tried_text, expected_text) << label;
}

// Members of a heading and a report of growing length, with messages on
// standard error among them, after a prefix that moves where the 16 KiB
// pieces end; the report's room taken by out_reserve_more, or by a commit
// and a reservation of its own. The heading is 8 bytes: a prefix of 12280
// leaves the first report exactly its 4096 bytes in the piece, one more
// leaves it one short. The room each commit leaves goes to *rooms.
void write_members(size_t prefix, bool grow, std::vector<size_t> *rooms)
{
    std::string filler(prefix, 'p');
    out_write(filler.data(), filler.size());
    std::string body(3000, 'b');
    for (int member = 0; member < 40; ++member) {
        char *at = put_text(out_reserve(64), "heading\n");
        if (grow) {
            at = out_reserve_more(at, 4096);
        } else {
            out_commit(at);
            at = out_reserve(4096);
        }
        out_commit(put_bytes(at, body.data(), 700 + 57 * (size_t)member));
        rooms->push_back(out_room);
        if (member % 5 == 0)
            err_printf("message %d\n", member);
    }
}

TEST(OutReserveMore, LeavesTheStreamsAsACommitAndAReservationWould)
{
    for (size_t prefix : {0, 100, 12279, 12280, 12281, 12287, 12288, 16330, 16383}) {
        std::vector<size_t> rooms, expected_rooms;
        expect_same_joined_output([&] { write_members(prefix, true, &rooms); },
                                  [&] { write_members(prefix, false, &expected_rooms); },
                                  "prefix " + std::to_string(prefix));
        EXPECT_EQ(rooms, expected_rooms) << "prefix " << prefix;
    }
}

void print_text(const std::string &text, bool known_length)
{
    if (known_length)
        out_print_text(text.c_str(), text.size());
    else
        out_printf("%s", text.c_str());
}

// After a prefix, a text one byte short of what the piece has left, one
// that fills it and one a byte longer, then texts of other lengths, among
// reservations, messages and a status line; by out_print_text or by
// out_printf("%s").
void write_texts(size_t prefix, size_t off_by, bool known_length)
{
    std::string filler(prefix, 'p');
    out_write(filler.data(), filler.size());
    print_text(std::string(16384 - prefix + off_by - 1, 'f') + "\n", known_length);
    err_printf("message\n");
    for (size_t length : {1, 80, 2047, 4000, 16383, 16384, 20000, 5}) {
        std::string text(length - 1, 't');
        print_text(text + "\n", known_length);
        out_commit(put_text(out_reserve(4096), "line\n"));
        if (length == 2047)
            err_printf("message\n");
        if (length == 16384) {
            err_show_status("status");
            print_text("under the status\n", known_length);
            err_clear_status();
        }
    }
}

TEST(OutPrintText, LeavesTheStreamsAsPrintingItWould)
{
    for (size_t prefix : {0, 3000, 14000, 16380}) {
        for (size_t off_by : {0, 1, 2}) {
            expect_same_joined_output([=] { write_texts(prefix, off_by, true); },
                                      [=] { write_texts(prefix, off_by, false); },
                                      "prefix " + std::to_string(prefix) + " and " +
                                          std::to_string(off_by));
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
