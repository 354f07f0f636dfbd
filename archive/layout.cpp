// archive/layout.cpp: decoding of the end record and the central header,
// through the little-endian loads, so the result is the same on any host.
#include "archive/layout.h"

#include <cstddef>
#include <cstring>

#include "archive/offsets.h"
#include "archive/reader.h"
#include "archive/result.h"

uint8_t end_signature[SIGNATURE_SIZE];
uint8_t central_signature[SIGNATURE_SIZE];
uint8_t zip64_end_signature[SIGNATURE_SIZE];
uint8_t zip64_locator_signature[SIGNATURE_SIZE];
uint8_t local_signature[SIGNATURE_SIZE];
uint8_t descriptor_signature[SIGNATURE_SIZE];

// The lead byte is read at run time: a plain constant would be folded back
// in front of the other three, and the whole signature would be in the file.
static const volatile uint8_t signature_lead = 'P';
static const uint8_t end_rest[SIGNATURE_SIZE] = {0x00, 0x4B, 0x05, 0x06};
static const uint8_t central_rest[SIGNATURE_SIZE] = {0x00, 0x4B, 0x01, 0x02};
static const uint8_t zip64_end_rest[SIGNATURE_SIZE] = {0x00, 0x4B, 0x06, 0x06};
static const uint8_t zip64_locator_rest[SIGNATURE_SIZE] = {0x00, 0x4B, 0x06, 0x07};
static const uint8_t local_rest[SIGNATURE_SIZE] = {0x00, 0x4B, 0x03, 0x04};
static const uint8_t descriptor_rest[SIGNATURE_SIZE] = {0x00, 0x4B, 0x07, 0x08};

static void assemble(uint8_t *signature, const uint8_t *rest)
{
    memcpy(signature, rest, SIGNATURE_SIZE);
    signature[0] = signature_lead;
}

void assemble_signatures(void)
{
    assemble(end_signature, end_rest);
    assemble(central_signature, central_rest);
    assemble(zip64_end_signature, zip64_end_rest);
    assemble(zip64_locator_signature, zip64_locator_rest);
    assemble(local_signature, local_rest);
    assemble(descriptor_signature, descriptor_rest);
}

void decode_end_record(const uint8_t *raw, EndCentralRecord *end)
{
    ClassicEndFields *recorded = &end->recorded;
    recorded->this_disk = get_u16_le(raw + 4);
    recorded->directory_disk = get_u16_le(raw + 6);
    recorded->entries_here = get_u16_le(raw + 8);
    recorded->entries_total = get_u16_le(raw + 10);
    recorded->directory_size = get_u32_le(raw + 12);
    recorded->directory_offset = get_u32_le(raw + 16);
    end->comment_length = get_u16_le(raw + 20);
    end->this_disk = recorded->this_disk;
    end->directory_disk = recorded->directory_disk;
    end->entries_here = recorded->entries_here;
    end->entries_total = recorded->entries_total;
    end->directory_size = offset_field(recorded->directory_size);
    end->directory_offset = offset_field(recorded->directory_offset);
    end->expected_offset = add_offsets(end->directory_offset, end->directory_size);
}

int read_end_record(ArchiveInput *in, EndCentralRecord *end)
{
    uint8_t raw[END_RECORD_SIZE] = {0};
    if (read_bytes(in, raw, END_RECORD_SIZE) <= 0)
        return RESULT_READ_FAILED;
    decode_end_record(raw, end);
    return RESULT_OK;
}

int read_entry_header(ArchiveInput *in, CentralEntryHeader *header)
{
    uint8_t raw[ENTRY_HEADER_SIZE] = {0};
    // The fields are decoded at their offsets in the whole header, so the
    // 42 bytes read land behind the 4 the walk has already taken.
    uint8_t *fields = raw + SIGNATURE_SIZE;
    if (read_bytes(in, fields, ENTRY_HEADER_SIZE - SIGNATURE_SIZE) <= 0)
        return RESULT_READ_FAILED;
    decode_central_header(raw, header);
    return RESULT_OK;
}
