// Unit tests of the variable-length field reader: member names kept whole
// bytes, fields stepped over with the archive's compensation, extra fields
// copied or refused.
#include "archive/field_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "archive/result.h"
#include "archive/layout.h"
#include "archive/reader.h"
#include "cli/entry.h"
#include "platform/platform.h"
#include "test_support.h"

namespace
{

// Printable letters that change with the position and the block.
uint8_t letter_at(size_t position)
{
    return (uint8_t)('a' + (position * 7 + position / 2048) % 26);
}

std::vector<uint8_t> letters(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = letter_at(i);
    return bytes;
}

std::string text_of(const std::vector<uint8_t> &bytes, size_t from, size_t count)
{
    return std::string((const char *)bytes.data() + from, count);
}

const char *mode_name(FieldMode mode)
{
    switch (mode) {
    case SkipField:
        return "SkipField";
    case ReadName:
        return "ReadName";
    }
    return "?";
}

// Each archive opened comes with fresh captures of both streams.
class FieldReaderTest : public ArchiveFileTest
{
  protected:
    FieldReaderTest() : ArchiveFileTest("arcsift-field") {}
    void open_archive(const std::vector<uint8_t> &bytes)
    {
        ASSERT_NO_FATAL_FAILURE(recapture());
        ASSERT_NO_FATAL_FAILURE(ArchiveFileTest::open_archive(bytes));
    }

    void place(int64_t offset)
    {
        ASSERT_EQ(seek_archive(&in, offset), RESULT_OK) << "seek to " << offset;
        ASSERT_EQ(in.buffer_offset + in.cursor, offset + in.compensation);
    }

    int64_t position() const { return in.buffer_offset + in.cursor; }

    // The reader stands on file position `at`: the next bytes read are the
    // file's bytes from there.
    void expect_reader_at(int64_t at)
    {
        EXPECT_EQ(position(), at);
        size_t count = contents.size() - (size_t)at < 4 ? contents.size() - (size_t)at : 4;
        std::vector<uint8_t> next(count);
        EXPECT_EQ(read_bytes(&in, next.data(), (uint32_t)count), (int)count);
        EXPECT_EQ(next, std::vector<uint8_t>(contents.begin() + at,
                                             contents.begin() + at + (int64_t)count));
    }
};

TEST_F(FieldReaderTest, LengthZeroReadsNothingInAnyMode)
{
    const FieldMode modes[] = {SkipField, ReadName};
    for (FieldMode mode : modes) {
        SCOPED_TRACE(mode_name(mode));
        ASSERT_NO_FATAL_FAILURE(open_archive(letters(5000)));
        ASSERT_NO_FATAL_FAILURE(place(2990));
        size_t held = 0;
        const uint8_t *extra = read_extra_field(&in, 5, &held); // an extra field already held
        ASSERT_EQ(held, 5u);
        strcpy(entry_name, "previous");
        ArchiveInput before = in;

        forbid_file_access();
        EXPECT_EQ(read_field(&in, 0, mode), RESULT_OK);
        expect_no_file_access();
        EXPECT_EQ(in.buffer_offset, before.buffer_offset);
        EXPECT_EQ(in.cursor, before.cursor);
        EXPECT_EQ(in.remaining, before.remaining);
        EXPECT_STREQ(entry_name, mode == ReadName ? "" : "previous");
        EXPECT_EQ(memcmp(extra, contents.data() + 2990, 5), 0);
        EXPECT_EQ(captured->out_text(), "");
        EXPECT_EQ(captured->err_text(), "");
    }
}

struct NameCase {
    uint32_t length;
    bool within_block; // the name ends inside the block held
};
const NameCase name_cases[] = {
    {1, true}, {259, true}, {260, true}, {261, true}, {65535, false},
};

TEST_F(FieldReaderTest, ReadNameKeepsTheWholeName)
{
    const int64_t start = 2100;
    for (const NameCase &c : name_cases) {
        SCOPED_TRACE("name length " + std::to_string(c.length));
        ASSERT_NO_FATAL_FAILURE(open_archive(letters(start + 65535 + 100)));
        ASSERT_NO_FATAL_FAILURE(place(start));
        memset(entry_name, 'X', NAME_CAPACITY - 1);
        entry_name[NAME_CAPACITY - 1] = 0;

        if (c.within_block)
            forbid_file_access();
        EXPECT_EQ(read_field(&in, c.length, ReadName), RESULT_OK);
        if (c.within_block)
            expect_no_file_access();
        EXPECT_EQ(std::string(entry_name), text_of(contents, start, c.length));
        EXPECT_EQ(entry_name_length, c.length);
        EXPECT_EQ(captured->err_text(), "");
        EXPECT_EQ(captured->out_text(), "");
        expect_reader_at(start + c.length);
    }
}

struct SkipCase {
    int64_t offset; // archive offset of the field
    uint32_t length;
    bool within_block;
};
const SkipCase skip_cases[] = {
    {2000, 40, true},    // the field ends inside the block held
    {2000, 1995, true},  // ... before its very last byte
    {2000, 1996, false}, // the next byte starts the following block
    {2000, 3000, false}, {10, 65535, false},
};

// 100 bytes stand in front of the archive, so every archive offset is 100
// short of its file position; behind each field sits a central header.
TEST_F(FieldReaderTest, SkipFieldEndsExactlyBehindTheFieldWithCompensation)
{
    for (const SkipCase &c : skip_cases) {
        SCOPED_TRACE("field at " + std::to_string(c.offset) + " of " + std::to_string(c.length));
        std::vector<uint8_t> bytes = letters(100 + 70000);
        int64_t behind = 100 + c.offset + c.length;
        const uint8_t central[4] = {0x50, 0x4B, 0x01, 0x02};
        memcpy(bytes.data() + behind, central, 4);
        ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
        in.compensation = 100;
        ASSERT_NO_FATAL_FAILURE(place(c.offset));

        if (c.within_block)
            forbid_file_access();
        EXPECT_EQ(read_field(&in, c.length, SkipField), RESULT_OK);
        if (c.within_block)
            expect_no_file_access();
        EXPECT_EQ(next_archive_offset(&in), c.offset + c.length);
        uint8_t signature[4] = {};
        EXPECT_EQ(position(), behind);
        EXPECT_EQ(read_bytes(&in, signature, 4), 4);
        EXPECT_EQ(memcmp(signature, central, 4), 0);
        EXPECT_EQ(captured->out_text(), "");
        EXPECT_EQ(captured->err_text(), "");
    }
}

TEST_F(FieldReaderTest, SkipFieldPastTheEnd)
{
    // Into a block that starts beyond the end: nothing there.
    ASSERT_NO_FATAL_FAILURE(open_archive(letters(3000)));
    ASSERT_NO_FATAL_FAILURE(place(2100));
    EXPECT_EQ(read_field(&in, 5000, SkipField), RESULT_READ_FAILED);

    // Into the unloaded part of the partial block held: placed, nothing to read.
    ASSERT_NO_FATAL_FAILURE(open_archive(letters(3000)));
    ASSERT_NO_FATAL_FAILURE(place(2100));
    EXPECT_EQ(read_field(&in, 1000, SkipField), RESULT_OK);
    uint8_t byte = 0xEE;
    EXPECT_EQ(read_bytes(&in, &byte, 1), 0);
    EXPECT_EQ(byte, 0xEE);
}

TEST_F(FieldReaderTest, ReadExtraFieldCopiesTheField)
{
    ASSERT_NO_FATAL_FAILURE(open_archive(letters(2400 + 65535 + 100)));
    ASSERT_NO_FATAL_FAILURE(place(2100));
    size_t held = 0;
    const uint8_t *extra = read_extra_field(&in, 300, &held);
    EXPECT_EQ(held, 300u);
    EXPECT_EQ(memcmp(extra, contents.data() + 2100, 300), 0);
    // The next member's extra field replaces it, in the same buffer,
    // across blocks and up to the longest a header declares.
    const uint8_t *next = read_extra_field(&in, 65535, &held);
    EXPECT_EQ(next, extra);
    EXPECT_EQ(held, 65535u);
    EXPECT_EQ(memcmp(next, contents.data() + 2400, 65535), 0);
    expect_reader_at(2400 + 65535);
    EXPECT_EQ(captured->out_text(), "");
    EXPECT_EQ(captured->err_text(), "");
}

TEST_F(FieldReaderTest, RefusedExtraFieldIsSteppedOver)
{
    // A step, not a read of the field: at most the block behind it is loaded.
    const struct {
        uint16_t length;
        int loads;
    } cases[] = {{300, 0}, {65535, 1}};
    for (const auto &c : cases) {
        uint16_t length = c.length;
        SCOPED_TRACE("extra length " + std::to_string(length));
        ASSERT_NO_FATAL_FAILURE(open_archive(letters(2100 + 65535 + 100)));
        ASSERT_NO_FATAL_FAILURE(place(2100));
        platform_faults.read_fails_at = 10;
        EXPECT_EQ(refuse_extra_field(&in, length), RESULT_OK);
        EXPECT_EQ(platform_faults.read_fails_at, 10 - c.loads);
        platform_faults = PlatformFaults{};
        EXPECT_EQ(captured->err_text(), "warning:  extra field too long (" +
                                            std::to_string(length) + ").  Ignoring...\n");
        EXPECT_EQ(captured->out_text(), "");
        expect_reader_at(2100 + (int64_t)length);
    }
}

TEST_F(FieldReaderTest, FieldsCutShortByTheEndOfTheFile)
{
    // A name: it ends behind the bytes delivered.
    ASSERT_NO_FATAL_FAILURE(open_archive(letters(2120)));
    ASSERT_NO_FATAL_FAILURE(place(2110));
    memset(entry_name, 'X', NAME_CAPACITY - 1);
    entry_name[NAME_CAPACITY - 1] = 0;
    EXPECT_EQ(read_field(&in, 30, ReadName), RESULT_OK);
    EXPECT_EQ(std::string(entry_name), text_of(contents, 2110, 10));
    EXPECT_EQ(position(), 2120);

    // An extra field: zeros behind the bytes delivered, not the bytes of
    // the field held before.
    ASSERT_NO_FATAL_FAILURE(open_archive(letters(2120)));
    ASSERT_NO_FATAL_FAILURE(place(2000));
    size_t held = 0;
    ASSERT_NE(read_extra_field(&in, 60, &held), nullptr);
    ASSERT_EQ(held, 60u);
    ASSERT_NO_FATAL_FAILURE(place(2100));
    const uint8_t *extra = read_extra_field(&in, 50, &held);
    EXPECT_EQ(held, 20u);
    std::vector<uint8_t> expected(contents.begin() + 2100, contents.end());
    expected.resize(50, 0);
    EXPECT_EQ(std::vector<uint8_t>(extra, extra + 50), expected);
    EXPECT_EQ(position(), 2120);
    EXPECT_EQ(captured->err_text(), "");
}

TEST_F(FieldReaderTest, NoByteReadableIsReadFailed)
{
    const FieldMode modes[] = {ReadName};
    for (FieldMode mode : modes) {
        SCOPED_TRACE(mode_name(mode));
        ASSERT_NO_FATAL_FAILURE(open_archive(letters(2120)));
        ASSERT_NO_FATAL_FAILURE(place(2120)); // the end of the file
        EXPECT_EQ(read_field(&in, 10, mode), RESULT_READ_FAILED);
        EXPECT_EQ(captured->out_text(), "");
        EXPECT_EQ(captured->err_text(), "");
    }

    // An extra field: none of it held, and the reader has not moved.
    ASSERT_NO_FATAL_FAILURE(open_archive(letters(2120)));
    ASSERT_NO_FATAL_FAILURE(place(2120));
    size_t held = 99;
    read_extra_field(&in, 10, &held);
    EXPECT_EQ(held, 0u);
    EXPECT_EQ(position(), 2120);
    EXPECT_EQ(captured->out_text(), "");
    EXPECT_EQ(captured->err_text(), "");
}

} // namespace
