// archive/entry.cpp: the values in effect of one member.
#include "archive/entry.h"

#include "archive/extra_blocks.h"
#include "archive/field_reader.h"
#include "archive/format_codes.h"
#include "archive/result.h"

const Zip64ValueName zip64_value_names[4] = {
    {ZIP64_UNCOMPRESSED_SIZE, "uncompressed_size", "uncompressed size"},
    {ZIP64_COMPRESSED_SIZE, "compressed_size", "compressed size"},
    {ZIP64_LOCAL_OFFSET, "local_offset", "local header offset"},
    {ZIP64_DISK_NUMBER, "disk", "disk number"},
};

// The key length of an AES-encrypted member's AES block; 0 when the member
// is not one or the block is missing or not well-formed.
static unsigned aes_key_bits_of(const CentralEntry *entry)
{
    const CentralEntryHeader *header = &entry->header;
    if ((header->flags & FLAG_ENCRYPTED) == 0 || header->method != METHOD_AES)
        return 0;
    return aes_key_bits_of_field(entry->extra, extra_bytes_held(entry));
}

ExactCount encrypted_data_size(const CentralEntry *entry, EncryptionOverhead overhead)
{
    ExactCount packed = entry->packed_size;
    unsigned key_bits = overhead == OVERHEAD_AES ? aes_key_bits_of(entry) : 0U;
    if (key_bits != 0)
        packed -= aes_salt_size(key_bits) + AES_VERIFIER_SIZE + AES_AUTHENTICATION_SIZE;
    else if (entry->header.flags & FLAG_ENCRYPTED)
        packed -= ENCRYPTION_HEADER_SIZE;
    return packed;
}

int pass_extra_field(ArchiveInput *in, const CentralEntry *entry)
{
    switch (entry->extra_state) {
    case EXTRA_LOADED:
    case EXTRA_LOADED_CUT:
    case EXTRA_STEPPED_OVER:
        return RESULT_OK;
    case EXTRA_MISSING:
        return RESULT_READ_FAILED;
    case EXTRA_TOO_LONG:
        return refuse_extra_field(in, entry->header.extra_length);
    }
    return RESULT_OK;
}

// The walk read the field where a step from the end of the name would have
// passed it. Whether the reader may stand at the field's end is decided by
// the step (a block the file does not reach cannot be loaded), so the step
// is still taken wherever the read leaves that open: at the end of a block,
// or short of the field's end.
static int skip_extra_field(ArchiveInput *in, const CentralEntry *entry)
{
    if (entry->header.extra_length == 0)
        return RESULT_OK;
    switch (entry->extra_state) {
    case EXTRA_LOADED:
        if (in->remaining > 0)
            return RESULT_OK;
        return step_over_bytes(in, 0);
    case EXTRA_LOADED_CUT:
        return step_over_bytes(in, (uint32_t)entry->extra_cut);
    case EXTRA_MISSING:
    case EXTRA_TOO_LONG:
        return step_over_bytes(in, entry->header.extra_length);
    case EXTRA_STEPPED_OVER:
        return RESULT_OK;
    }
    return RESULT_OK;
}

int step_over_rest_of_entry(ArchiveInput *in, const CentralEntry *entry)
{
    int rc = skip_extra_field(in, entry);
    if (rc == RESULT_OK && entry->header.comment_length != 0)
        rc = step_over_bytes(in, entry->header.comment_length);
    return rc;
}
