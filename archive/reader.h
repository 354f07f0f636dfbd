// archive/reader.h: the block reader over the open archive. Every byte
// passes through one 2048-byte block; positioning inside the block held
// costs no file access, which keeps a long walk at one read per block.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

enum {
    BLOCK_SIZE = 2048,
    CARRY_SIZE = 4, // behind the block: the end-record search's carry area
};

struct ArchiveInput {
    const char *archive_name;
    bool standard_input; // the archive is read from standard input ("-")
    FILE *handle;
    int64_t archive_size;
    uint8_t *buffer;       // BLOCK_SIZE bytes, then the carry area
    int64_t buffer_offset; // file position of buffer[0]
    int32_t cursor;        // next unread byte in buffer
    int32_t remaining;     // unread bytes from cursor on; never negative
    int32_t loaded;        // bytes the last load put into the block
    int64_t compensation;  // added to every archive offset
    // Under -r the listing goes on from the local headers where a seek
    // before the start ends it otherwise: the message says so by its code.
    bool recovering;
};
extern ArchiveInput archive_input;

// Printed after the errors that a damaged transfer typically causes.
extern const char transfer_hint[];

// Copies count bytes from the reader's position into destination, loading
// the following block whenever the one held is used up. Returns count, or
// the number delivered before a load found the end of the file (0 when
// count is 0). A read error counts as the end of the file.
int read_bytes_across_blocks(ArchiveInput *in, uint8_t *destination, uint32_t count);
inline int read_bytes(ArchiveInput *in, uint8_t *destination, uint32_t count)
{
    // Most reads of a walk (a signature, a header, a name) lie inside the
    // block held.
    if (count <= (uint32_t)in->remaining) {
        memcpy(destination, in->buffer + in->cursor, count);
        in->cursor += (int32_t)count;
        in->remaining -= (int32_t)count;
        return (int)count;
    }
    return read_bytes_across_blocks(in, destination, count);
}

// Places the reader on offset + compensation. Returns RESULT_OK;
// RESULT_SEVERE, message written, when that lies before the file's start;
// RESULT_READ_FAILED when nothing can be read there. A target inside the
// block held costs no file access.
int seek_archive(ArchiveInput *in, int64_t offset);

// Loads the block at the file position block_start (a multiple of
// BLOCK_SIZE), count bytes of it. Returns the bytes delivered, 0 when the
// file cannot be read there.
int32_t load_block(ArchiveInput *in, int64_t block_start, int32_t count);

// The archive offset of the next unread byte: its file position less the
// compensation.
int64_t next_archive_offset(const ArchiveInput *in);
