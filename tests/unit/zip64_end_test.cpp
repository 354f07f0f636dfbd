// The search for the ZIP64 end record leaves the reader where the end
// record left it, so the archive comment reads on; when the block it stood
// in cannot be read again, the run ends rather than read on behind it.
#include "archive/zip64_end.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "archive/end_locator.h"
#include "archive/result.h"
#include "platform/platform.h"
#include "test_support.h"

namespace
{

void put(std::vector<uint8_t> &bytes, size_t at, std::vector<uint8_t> field)
{
    memcpy(bytes.data() + at, field.data(), field.size());
}

// A ZIP64 end record at 0, 2100 zero bytes, the locator naming offset 0,
// and the end record with the comment "zip64": the record is found at the
// locator's offset, a block away from the end record's.
std::vector<uint8_t> archive_with_distant_record()
{
    std::vector<uint8_t> bytes(2203, 0);
    put(bytes, 0, {'P', 'K', 6, 6, 44});
    put(bytes, 2156, {'P', 'K', 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    put(bytes, 2176, {'P',  'K',  5,    6,    0,    0,    0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 'z',  'i',  'p',  '6',  '4'});
    return bytes;
}

class Zip64EndTest : public ArchiveFileTest
{
  protected:
    Zip64EndTest() : ArchiveFileTest("arcsift-zip64-end") {}

    void read_end_record_of(const std::vector<uint8_t> &bytes)
    {
        ASSERT_NO_FATAL_FAILURE(open_archive(bytes));
        ASSERT_EQ(find_end_record(&in, nullptr), RESULT_OK);
        end = EndCentralRecord{};
        end.end_record_offset = in.buffer_offset + in.cursor;
        end.found_offset = end.end_record_offset;
        ASSERT_EQ(read_end_record(&in, &end), RESULT_OK);
    }

    EndCentralRecord end{};
};

TEST_F(Zip64EndTest, TheReaderStandsBehindTheEndRecordAfterwards)
{
    ASSERT_NO_FATAL_FAILURE(read_end_record_of(archive_with_distant_record()));
    EXPECT_EQ(find_zip64_end_record(&in, &end), RESULT_OK);
    EXPECT_TRUE(end.zip64.record_found);
    EXPECT_EQ(end.found_offset, 0);
    uint8_t comment[5];
    ASSERT_EQ(read_bytes(&in, comment, 5), 5);
    EXPECT_EQ(memcmp(comment, "zip64", 5), 0);
}

TEST_F(Zip64EndTest, ABlockThatCannotBeReadAgainEndsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(read_end_record_of(archive_with_distant_record()));
    // The first read loads the record's block, the second would load the
    // end record's block again.
    platform_faults.read_fails_at = 2;
    EXPECT_EQ(find_zip64_end_record(&in, &end), RESULT_READ_FAILED);
    EXPECT_EQ(platform_faults.read_fails_at, 0);
}

} // namespace
