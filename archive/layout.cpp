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

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The header's fields up to the external attributes lie in the struct as in
// the record, so on a little-endian host one copy decodes them.
static_assert(offsetof(CentralEntryHeader, made_by) == 0 &&
                  offsetof(CentralEntryHeader, crc) == 12 &&
                  offsetof(CentralEntryHeader, internal_attributes) == 32 &&
                  sizeof(CentralEntryHeader) == 44,
              "the header struct follows the record's layout");
enum { HEADER_COPIED = 34 }; // bytes 4 to 37 of the record
#endif

void decode_central_header(const uint8_t *record, CentralEntryHeader *header)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(header, record + SIGNATURE_SIZE, HEADER_COPIED);
    header->external_attributes = (int32_t)get_u32_le(record + 38);
    header->local_offset = (int32_t)get_u32_le(record + 42);
#else
    header->made_by[0] = record[4];
    header->made_by[1] = record[5];
    header->needed[0] = record[6];
    header->needed[1] = record[7];
    header->flags = get_u16_le(record + 8);
    header->method = get_u16_le(record + 10);
    header->dos_time = get_u16_le(record + 12);
    header->dos_date = get_u16_le(record + 14);
    header->crc = (int32_t)get_u32_le(record + 16);
    header->packed_size = (int32_t)get_u32_le(record + 20);
    header->unpacked_size = (int32_t)get_u32_le(record + 24);
    header->name_length = get_u16_le(record + 28);
    header->extra_length = get_u16_le(record + 30);
    header->comment_length = get_u16_le(record + 32);
    header->first_disk = get_u16_le(record + 34);
    header->internal_attributes = get_u16_le(record + 36);
    header->external_attributes = (int32_t)get_u32_le(record + 38);
    header->local_offset = (int32_t)get_u32_le(record + 42);
#endif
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
