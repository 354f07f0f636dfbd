// tests/unit/test_support.cpp: one copy of the set-up the unit tests share.
#include "test_support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "cli/entry.h"
#include "platform/platform.h"

// These helpers put real files, readers and output streams under a test and take them away again.
// ArchiveFileTest ties them together: SetUp makes a scratch directory and a capture, open_archive
// writes the bytes and passes the path to open_path, which closes the reader held so far and opens
// a new one, and TearDown undoes it all. The output streams and platform_faults are globals, so
// code that changes them has to put them back. The helpers that use fatal assertions return void,
// as gtest requires, and a caller stops with them by wrapping the call in ASSERT_NO_FATAL_FAILURE.
std::string read_all(FILE *file)
{
    // A stream that was written needs a flush or a reposition before it is read. The loop leaves
    // it at its end, so later output is appended and a second call returns the whole text again.
    fflush(file);
    rewind(file);
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    return text;
}

void make_temp_directory(const char *prefix, std::string *dir)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so it needs a writable copy that ends in a
    // zero byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    *dir = name.data();
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) { // an empty vector's data() may be null
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
    // close.
    ASSERT_EQ(fclose(file), 0);
}

void write_file(const std::string &path, const std::string &text)
{
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

namespace
{

// Appends the low byte first, as ZIP stores its numbers, whatever the byte order of the host:
// 0x1234 becomes 34 12.
void put16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back((uint8_t)value);
    out.push_back((uint8_t)(value >> 8));
}

// The low half goes first, so 0x81A40000 becomes 00 00 A4 81.
void put32(std::vector<uint8_t> &out, uint32_t value)
{
    put16(out, (uint16_t)value);
    put16(out, (uint16_t)(value >> 16));
}

} // namespace

std::vector<uint8_t> central_directory_archive(const std::vector<ArchiveMember> &members)
{
    std::vector<uint8_t> out;
    for (const ArchiveMember &m : members) {
        // Signature, then the version made by (version in the low byte, host in the high one),
        // then the version needed, 20. These 8 bytes and the 38 written below make up the fixed
        // 46.
        out.insert(out.end(), {'P', 'K', 1, 2, m.version, m.host, 20, 0});
        put16(out, 0); // flags
        put16(out, 0); // method
        put16(out, m.dos_time);
        put16(out, m.dos_date);
        put32(out, 0); // crc
        put32(out, m.packed_size);
        put32(out, m.unpacked_size);
        // The three lengths are 16-bit fields, so name, extra field and comment must each stay
        // within 65535 bytes to match what is appended after the header.
        put16(out, (uint16_t)m.name.size());
        put16(out, (uint16_t)m.extra.size());
        put16(out, (uint16_t)m.comment.size());
        put16(out, 0); // first disk
        put16(out, 0); // internal attributes
        put32(out, m.external_attributes);
        put32(out, m.local_offset);
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.insert(out.end(), m.extra.begin(), m.extra.end());
        out.insert(out.end(), m.comment.begin(), m.comment.end());
    }
    // Taken before the end record is appended, so it covers the headers alone: sixty members with
    // 30-byte names give 60 * 76 = 4560, and the whole archive 4582.
    uint32_t directory_size = (uint32_t)out.size();
    out.insert(out.end(), {'P', 'K', 5, 6});
    put16(out, 0); // this disk
    put16(out, 0); // disk of the central directory
    // Entries on this disk, then entries in all; they are equal because the archive has a single
    // disk.
    put16(out, (uint16_t)members.size());
    put16(out, (uint16_t)members.size());
    put32(out, directory_size);
    put32(out, 0); // offset of the central directory
    put16(out, 0); // comment length
    return out;
}

void open_reader(ArchiveInput *in, const char *name, int64_t size)
{
    // Fields not set here keep their values, so *in must arrive zeroed, as close_reader leaves it.
    // The size is taken as given and not measured.
    in->archive_name = name;
    in->archive_size = size;
    in->buffer = (uint8_t *)malloc(BLOCK_SIZE + CARRY_SIZE);
    ASSERT_NE(in->buffer, nullptr);
    memset(in->buffer, 0, BLOCK_SIZE + CARRY_SIZE);
    in->handle = platform_open(name);
    // If the open fails, the buffer is already allocated; close_reader frees it and skips the null
    // handle.
    ASSERT_NE(in->handle, nullptr);
}

void close_reader(ArchiveInput *in)
{
    if (in->handle != nullptr)
        platform_close(in->handle);
    free(in->buffer);
    *in = ArchiveInput{};
}

// The initialisers save the current streams before the body replaces them.
CapturedStreams::CapturedStreams() : saved_out(platform_out), saved_err(platform_err)
{
    platform_out = out_file = tmpfile();
    platform_err = err_file = tmpfile();
}

CapturedStreams::~CapturedStreams()
{
    // The streams are restored before the files close, so the globals do not point at a closed
    // file. Nested captures must end in reverse order, or an outer stream is lost.
    platform_out = saved_out;
    platform_err = saved_err;
    if (out_file != nullptr)
        fclose(out_file);
    if (err_file != nullptr)
        fclose(err_file);
}

Arguments::Arguments(const std::vector<std::string> &words)
{
    strings.push_back("arcsift");
    strings.insert(strings.end(), words.begin(), words.end());
    // Pointers are taken once all strings are in place; adding a string later could move the
    // others and leave these dangling.
    for (std::string &s : strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
}

void forbid_file_access()
{
    platform_faults.read_fails_at = 1;
}

void expect_no_file_access()
{
    // A non-fatal check, so the faults are cleared below even when it fails and do not reach the
    // next test.
    EXPECT_EQ(platform_faults.read_fails_at, 1) << "the file was read";
    platform_faults = PlatformFaults{};
}

const char usage_text[] = "   Arcsift 1.1.0\n"
                          "\n"
                          "   Usage:  arcsift [-1smlvhtjrc] file[.zip] [filespec...]\n"
                          "     -1  list filenames only, one per line (useful for pipes)\n"
                          "     -s  list zipfile info in short Unix \"ls -l\" format:  default\n"
                          "     -m  list zipfile info in medium Unix \"ls -l\" format\n"
                          "     -l  list zipfile info in long Unix \"ls -l\" format\n"
                          "     -v  list zipfile information in verbose, multi-page format\n"
                          "     -j  list zipfile info as JSON, one object per line (for programs)\n"
                          "     -r  recover: list what a damaged archive still holds, from its "
                          "local headers\n"
                          "     -c  check: compare each member's local header with the "
                          "directory, and the archive's layout\n"
                          "     -h  list header line\n"
                          "     -t  list totals for files listed or for all files\n";

void ArchiveFileTest::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(make_temp_directory(prefix, &dir));
    path = dir + "/archive.zip";
    // Neither stream is a terminal: every byte reaches them as it is.
    reset_run_state();
    recapture();
}

void ArchiveFileTest::TearDown()
{
    // The streams go back first, and the reader lets go of its file before the directory is
    // removed.
    captured.reset();
    close_reader(&in);
    reset_run_state();
    std::filesystem::remove_all(dir);
}

void ArchiveFileTest::recapture()
{
    // The old capture must end before the new one starts; otherwise the new one would save the old
    // one's temporary files as the streams to restore.
    captured.reset();
    captured.emplace();
    ASSERT_NE(captured->out(), nullptr);
    ASSERT_NE(captured->err(), nullptr);
}

void ArchiveFileTest::open_path(const std::string &name, int64_t size)
{
    close_reader(&in);
    // The reader keeps the pointer it is given, so the name is copied into the fixture, which
    // outlives the reader. The old reader is closed first, as it points at the previous name.
    opened_name = name;
    ASSERT_NO_FATAL_FAILURE(open_reader(&in, opened_name.c_str(), size));
}

void ArchiveFileTest::open_archive(const std::vector<uint8_t> &bytes)
{
    contents = bytes;
    ASSERT_NO_FATAL_FAILURE(write_file(path, bytes));
    ASSERT_NO_FATAL_FAILURE(open_path(path, (int64_t)bytes.size()));
}
