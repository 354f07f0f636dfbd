// tests/unit/test_support.h: helpers the unit tests share. They run the
// program's code on real files and real streams, so each test needs the
// same few steps: a scratch directory, a file written in it, the reader
// opened on it, the printers pointed at files that can be read back.
#pragma once
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "archive/reader.h"

// All that was written to file so far, read back from its start.
std::string read_all(FILE *file);

// Makes a directory of its own under the system's temporary directory, its
// name prefix followed by six random characters, and stores its path in
// *dir. A failure is fatal: call under ASSERT_NO_FATAL_FAILURE.
void make_temp_directory(const char *prefix, std::string *dir);

// Writes bytes (or text) as the whole file at path, replacing any file
// there. A failure to create, write or close it is fatal: call under
// ASSERT_NO_FATAL_FAILURE.
void write_file(const std::string &path, const std::vector<uint8_t> &bytes);
void write_file(const std::string &path, const std::string &text);

// One member of an archive made by central_directory_archive: the fields
// of its central header that tests vary. Every other field is zero, and so
// is every one left unset but the version, host and attributes, which make
// a plain Unix -rw-r--r-- file written by version 2.0.
struct ArchiveMember {
    std::string name;
    uint8_t version = 20;
    uint8_t host = 3;
    uint16_t dos_time = 0;
    uint16_t dos_date = 0;
    uint32_t packed_size = 0;
    uint32_t unpacked_size = 0;
    std::vector<uint8_t> extra;
    std::string comment;
    uint32_t external_attributes = 0x81A40000u;
    uint32_t local_offset = 0;
};

// A whole archive without member data: the central headers of members
// from offset 0 (needing version 2.0 of MS-DOS), then an end record that
// counts them, with no archive comment. Each header takes 46 bytes plus
// its name, extra field and comment; the end record 22.
std::vector<uint8_t> central_directory_archive(const std::vector<ArchiveMember> &members);

// Sets *in up as start-up leaves the reader, on the file name of size
// bytes: the file open, the block and its carry area cleared, every
// position and count zero. name must outlive the reader. A failure is
// fatal: call under ASSERT_NO_FATAL_FAILURE.
void open_reader(ArchiveInput *in, const char *name, int64_t size);

// Closes what open_reader opened and leaves *in zeroed; harmless when
// nothing is open.
void close_reader(ArchiveInput *in);

// Points both printers at temporary files of their own for the life of
// the object, then back at the streams they named before. out() or err()
// is null when no temporary file could be made.
class CapturedStreams
{
  public:
    CapturedStreams();
    ~CapturedStreams();
    CapturedStreams(const CapturedStreams &) = delete;
    CapturedStreams &operator=(const CapturedStreams &) = delete;

    FILE *out() const { return out_file; }
    FILE *err() const { return err_file; }
    std::string out_text() const { return read_all(out_file); }
    std::string err_text() const { return read_all(err_file); }

  private:
    FILE *saved_out;
    FILE *saved_err;
    FILE *out_file;
    FILE *err_file;
};

// An argument vector that owns its strings, program name first, ending in
// a null pointer as the program receives it.
class Arguments
{
  public:
    explicit Arguments(const std::vector<std::string> &words);
    int count() const { return (int)strings.size(); }
    char **vector() { return pointers.data(); }

  private:
    std::vector<std::string> strings;
    std::vector<char *> pointers;
};

// Any read of the file from here on fails, and leaves its countdown at
// zero: a countdown still at 1 proves there was none.
void forbid_file_access();
void expect_no_file_access();

// The text the program prints for a command line with no archive or with
// a letter it does not know, byte for byte.
extern const char usage_text[];

// A test on one archive file: a scratch directory of its own, the run state
// reset around each test, both streams captured, and the reader opened on
// the file as start-up leaves it.
class ArchiveFileTest : public ::testing::Test
{
  protected:
    explicit ArchiveFileTest(const char *directory_prefix) : prefix(directory_prefix) {}
    void SetUp() override;
    void TearDown() override;

    // Writes bytes as the archive at path and opens the reader on it.
    void open_archive(const std::vector<uint8_t> &bytes);
    // Opens the reader on the file name (of size bytes), closing the one
    // open before.
    void open_path(const std::string &name, int64_t size);
    // Points both streams at fresh captures.
    void recapture();

    const char *prefix;
    std::string dir;
    std::string path;
    std::string opened_name;
    std::vector<uint8_t> contents;
    ArchiveInput in{};
    std::optional<CapturedStreams> captured;
};
