// Unit tests of the comment printer: text printed in chunks without
// carriage returns, the reader left behind the comment, and a comment cut
// short by the end of the file printed as far as it goes.
#include "report/comment_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/reader.h"
#include "archive/result.h"
#include "platform/platform.h"
#include "test_support.h"

namespace
{

// Printable letters that change with the position and the block.
std::vector<uint8_t> letters(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)('a' + (i * 7 + i / 2048) % 26);
    return bytes;
}

std::string text_of(const std::vector<uint8_t> &bytes, size_t from, size_t count)
{
    return std::string((const char *)bytes.data() + from, count);
}

// Each archive opened comes with fresh captures of both streams.
class CommentTextTest : public ArchiveFileTest
{
  protected:
    CommentTextTest() : ArchiveFileTest("arcsift-comment") {}
    void SetUp() override
    {
        ArchiveFileTest::SetUp();
        print_buffer = (uint8_t *)malloc(PRINT_CHUNK + 1);
        ASSERT_NE(print_buffer, nullptr);
    }

    void open_archive(const std::vector<uint8_t> &bytes)
    {
        ASSERT_NO_FATAL_FAILURE(recapture());
        ASSERT_NO_FATAL_FAILURE(ArchiveFileTest::open_archive(bytes));
    }

    void place(int64_t offset)
    {
        ASSERT_EQ(seek_archive(&in, offset), RESULT_OK) << "seek to " << offset;
    }

    // The reader stands on file position `at`: the next bytes read are the
    // file's bytes from there.
    void expect_reader_at(int64_t at)
    {
        EXPECT_EQ(in.buffer_offset + in.cursor, at);
        size_t count = contents.size() - (size_t)at < 4 ? contents.size() - (size_t)at : 4;
        std::vector<uint8_t> next(count);
        EXPECT_EQ(read_bytes(&in, next.data(), (uint32_t)count), (int)count);
        EXPECT_EQ(next, std::vector<uint8_t>(contents.begin() + at,
                                             contents.begin() + at + (int64_t)count));
    }
};

TEST_F(CommentTextTest, LengthZeroReadsAndPrintsNothing)
{
    ASSERT_NO_FATAL_FAILURE(open_archive(letters(5000)));
    ASSERT_NO_FATAL_FAILURE(place(2990));
    ArchiveInput before = in;
    forbid_file_access();
    EXPECT_EQ(print_comment_text(&in, 0), RESULT_OK);
    expect_no_file_access();
    EXPECT_EQ(in.buffer_offset, before.buffer_offset);
    EXPECT_EQ(in.cursor, before.cursor);
    EXPECT_EQ(in.remaining, before.remaining);
    EXPECT_EQ(captured->out_text(), "");
    EXPECT_EQ(captured->err_text(), "");
}

struct TextCase {
    const char *what;
    std::string field;
    std::string printed;
};
const TextCase text_cases[] = {
    {"CR LF becomes LF, a final CR is removed", "A\r\nB\r", "A\nB\n"},
    {"of CR CR LF the first CR goes", "\r\r\n", "\r\n\n"},
    {"of CR CR the second stays", "\r\r", "\r\n"},
    {"a byte behind a CR is copied unexamined", "\r\r\r\n", "\r\n\n"},
    {"a lone CR inside text goes", "a\rb", "ab\n"},
    {"plain text, then the closing line break", "plain", "plain\n"},
    {"line feeds stay", "\n\n", "\n\n\n"},
    {"other bytes are not translated", std::string("\t\x01\x7f\xff", 4), "\t\x01\x7f\xff\n"},
    {"a zero byte at the tenth position ends the chunk", std::string("123456789\0abc", 13),
     "123456789\n"},
    {"a zero byte first shows nothing", std::string("\0abc", 4), "\n"},
};

TEST_F(CommentTextTest, RemovesCarriageReturns)
{
    const int64_t start = 2100;
    for (const TextCase &c : text_cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = letters(start + 100);
        memcpy(bytes.data() + start, c.field.data(), c.field.size());
        ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
        ASSERT_NO_FATAL_FAILURE(place(start));
        EXPECT_EQ(print_comment_text(&in, (uint32_t)c.field.size()), RESULT_OK);
        EXPECT_EQ(captured->out_text(), c.printed);
        EXPECT_EQ(captured->err_text(), "");
        expect_reader_at(start + (int64_t)c.field.size());
    }
}

// 2 * 2048 + 904 bytes of text, printed in chunks of 2048, 2048 and 904: a
// CR closing the first chunk goes without looking at the CR that opens the
// second, which goes too; a zero byte hides only the rest of its own chunk.
TEST_F(CommentTextTest, WorksChunkByChunk)
{
    const int64_t start = 2048;
    const size_t length = 2 * 2048 + 904;
    std::vector<uint8_t> bytes = letters(start + length + 100);
    uint8_t *text = bytes.data() + start;
    text[2047] = '\r';
    text[2048] = '\r';
    text[3000] = 0;
    text[4500] = '\r';
    text[4501] = '\n';
    std::string expected = text_of(bytes, start, 2047) +               // first chunk, CR gone
                           text_of(bytes, start + 2049, 3000 - 2049) + // second, up to the zero
                           text_of(bytes, start + 4096, 4500 - 4096) + // third, CR LF as LF
                           text_of(bytes, start + 4501, length - 4501) + "\n";

    ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
    ASSERT_NO_FATAL_FAILURE(place(start));
    EXPECT_EQ(print_comment_text(&in, (uint32_t)length), RESULT_OK);
    EXPECT_EQ(captured->out_text(), expected);
    expect_reader_at(start + (int64_t)length);

    // The third chunk cannot be read: the first two were printed already,
    // and the closing line break is not written.
    ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
    ASSERT_NO_FATAL_FAILURE(place(start));
    platform_faults.read_fails_at = 2; // the second chunk's load succeeds
    EXPECT_EQ(print_comment_text(&in, (uint32_t)length), RESULT_READ_FAILED);
    EXPECT_EQ(platform_faults.read_fails_at, 0);
    platform_faults = PlatformFaults{};
    EXPECT_EQ(captured->out_text(),
              text_of(bytes, start, 2047) + text_of(bytes, start + 2049, 951));
}

struct PastEndTextCase {
    size_t file_size;
    int64_t start;
    uint32_t length;
};
const PastEndTextCase past_end_text_cases[] = {
    {2200, 2100, 200},         // 100 bytes exist
    {2048 + 2500, 2048, 3000}, // a whole chunk, then 452 of 952, then nothing
    {4096, 4000, 96 + 5000},
};

TEST_F(CommentTextTest, PastTheEndPrintsWhatExistsWithoutTheLineBreak)
{
    for (const PastEndTextCase &c : past_end_text_cases) {
        SCOPED_TRACE("file " + std::to_string(c.file_size) + " text from " +
                     std::to_string(c.start));
        std::vector<uint8_t> bytes = letters(c.file_size);
        ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
        ASSERT_NO_FATAL_FAILURE(place(c.start));
        EXPECT_EQ(print_comment_text(&in, c.length), RESULT_READ_FAILED);
        EXPECT_EQ(captured->out_text(), text_of(bytes, c.start, c.file_size - (size_t)c.start));
        EXPECT_EQ(captured->err_text(), "");
    }
}

TEST_F(CommentTextTest, NoByteReadableIsReadFailed)
{
    ASSERT_NO_FATAL_FAILURE(open_archive(letters(2120)));
    ASSERT_NO_FATAL_FAILURE(place(2120)); // the end of the file
    EXPECT_EQ(print_comment_text(&in, 10), RESULT_READ_FAILED);
    EXPECT_EQ(captured->out_text(), "");
    EXPECT_EQ(captured->err_text(), "");
}

} // namespace
