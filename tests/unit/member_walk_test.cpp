// The forward walk of local headers that tells whether an end record lies
// inside a member's data: sizes from the header, from a ZIP64 block or from
// a data descriptor (signed or not), bytes in front passed over, and the
// walk stopping at a directory or inside a header.
#include "archive/member_walk.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "archive/field_reader.h"
#include "test_support.h"

namespace
{

using Bytes = std::vector<uint8_t>;

void put_u16(Bytes *out, unsigned value)
{
    out->push_back((uint8_t)(value & 0xFF));
    out->push_back((uint8_t)(value >> 8 & 0xFF));
}

void put_u32(Bytes *out, uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

void put_text(Bytes *out, const std::string &text)
{
    out->insert(out->end(), text.begin(), text.end());
}

// Built from its parts so that no whole signature stands in this file.
void put_signature(Bytes *out, uint8_t third, uint8_t fourth)
{
    out->push_back('P');
    out->push_back('K');
    out->push_back(third);
    out->push_back(fourth);
}

struct Local {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 8;
    uint32_t packed = 0;
    uint32_t unpacked = 0;
    Bytes extra;
};

void put_local_header(Bytes *out, const Local &local)
{
    put_signature(out, 3, 4);
    put_u16(out, 20);
    put_u16(out, local.flags);
    put_u16(out, local.method);
    put_u32(out, 0); // time and date
    put_u32(out, 0); // CRC
    put_u32(out, local.packed);
    put_u32(out, local.unpacked);
    put_u16(out, (unsigned)local.name.size());
    put_u16(out, (unsigned)local.extra.size());
    put_text(out, local.name);
    out->insert(out->end(), local.extra.begin(), local.extra.end());
}

// A member's data holding an end record of an archive stored in it, at
// offset 10 of the data.
Bytes data_holding_record(size_t length)
{
    Bytes data(length, 'x');
    data[10] = 'P';
    data[11] = 'K';
    data[12] = 5;
    data[13] = 6;
    return data;
}

void put_data(Bytes *out, const Bytes &data)
{
    out->insert(out->end(), data.begin(), data.end());
}

struct WalkCase {
    const char *what;
    Bytes file;
    int64_t position;
    bool holds;
    int64_t header_offset;
    const char *name;
};

std::vector<WalkCase> walk_cases()
{
    std::vector<WalkCase> cases;
    Bytes data = data_holding_record(40);
    {
        Bytes file;
        put_local_header(&file, {"inner.zip", 0, 0, 40, 40, {}});
        put_data(&file, data);
        put_local_header(&file, {"b.txt", 0, 0, 3, 3, {}});
        put_text(&file, "bbb");
        cases.push_back({"sizes in the header", file, 30 + 9 + 10, true, 0, "inner.zip"});
        cases.push_back({"the record behind the data", file, 30 + 9 + 40 + 3, false, 0, ""});
    }
    {
        // The first member's data holds a 'P' and a signed descriptor that
        // fits but is followed by no record; the one that fits and is
        // followed ends it, and the second member holds the record.
        Bytes file;
        put_local_header(&file, {"first.txt", 8, 8, 0, 0, {}});
        Bytes first = {'P', 'K', 7, 8, 'y', 'y', 'y', 'y'};
        put_data(&file, first);
        put_signature(&file, 7, 8);
        put_u32(&file, 0x12345678);
        put_u32(&file, 8);
        put_u32(&file, 20);
        int64_t second = (int64_t)file.size();
        put_local_header(&file, {"second.zip", 0, 0, 40, 40, {}});
        put_data(&file, data);
        cases.push_back(
            {"after a signed descriptor", file, second + 30 + 10 + 10, true, second, "second.zip"});
    }
    {
        // No descriptor before the record: it lies inside the data.
        Bytes file;
        put_local_header(&file, {"streamed.zip", 8, 0, 0, 0, {}});
        put_data(&file, data);
        put_signature(&file, 7, 8);
        put_u32(&file, 0);
        put_u32(&file, 40);
        put_u32(&file, 40);
        cases.push_back(
            {"descriptor behind the record", file, 30 + 12 + 10, true, 0, "streamed.zip"});
    }
    {
        // An unsigned descriptor (CRC and sizes, no signature) right before
        // the next local header ends the first member.
        Bytes file;
        put_local_header(&file, {"a.txt", 8, 0, 0, 0, {}});
        put_text(&file, "abcdef");
        put_u32(&file, 0);
        put_u32(&file, 6);
        put_u32(&file, 6);
        int64_t second = (int64_t)file.size();
        put_local_header(&file, {"z.zip", 0, 0, 40, 40, {}});
        put_data(&file, data);
        cases.push_back(
            {"after an unsigned descriptor", file, second + 30 + 5 + 10, true, second, "z.zip"});
    }
    {
        // A stub full of P, with a local header signature whose name is
        // empty (not plausible), in front of the archive.
        Bytes file(64, 'P');
        put_local_header(&file, {"", 0, 0, 1000, 1000, {}});
        file.resize(100, 'P');
        put_local_header(&file, {"s.zip", 0, 0, 40, 40, {}});
        put_data(&file, data);
        cases.push_back({"a stub in front", file, 100 + 30 + 5 + 10, true, 100, "s.zip"});
    }
    {
        Bytes file;
        put_signature(&file, 1, 2);
        file.resize(46, 0);
        put_local_header(&file, {"late.zip", 0, 0, 40, 40, {}});
        put_data(&file, data);
        cases.push_back({"a central header first", file, 46 + 30 + 8 + 10, false, 0, ""});
    }
    {
        Bytes zip64 = {1, 0, 16, 0};
        Bytes sizes;
        put_u32(&sizes, 40); // uncompressed, 8 bytes
        put_u32(&sizes, 0);
        put_u32(&sizes, 40); // compressed, 8 bytes
        put_u32(&sizes, 0);
        zip64.insert(zip64.end(), sizes.begin(), sizes.end());
        Bytes file;
        put_local_header(&file, {"big.zip", 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, zip64});
        put_data(&file, data);
        put_local_header(&file, {"after", 0, 0, 0, 0, {}});
        cases.push_back({"sizes in a ZIP64 block", file, 30 + 7 + 20 + 10, true, 0, "big.zip"});
        cases.push_back({"after a ZIP64 member", file, 30 + 7 + 20 + 40 + 2, false, 0, ""});
    }
    {
        Bytes file;
        put_local_header(&file, {"name-holding-it", 0, 0, 4, 4, {}});
        put_text(&file, "dddd");
        cases.push_back({"inside a header's name", file, 30 + 3, false, 0, ""});
    }
    return cases;
}

class MemberWalkTest : public ArchiveFileTest
{
  protected:
    MemberWalkTest() : ArchiveFileTest("arcsift-walk") {}
};

TEST_F(MemberWalkTest, FindsTheMemberWhoseDataHoldsThePosition)
{
    for (const WalkCase &c : walk_cases()) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(open_archive(c.file));
        entry_name[0] = 0;
        int64_t header_offset = -1;
        EXPECT_EQ(find_member_holding(&in, c.position, &header_offset), c.holds);
        if (c.holds) {
            EXPECT_EQ(header_offset, c.header_offset);
            EXPECT_STREQ(entry_name, c.name);
        }
    }
}

} // namespace
