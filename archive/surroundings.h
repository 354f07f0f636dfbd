// archive/surroundings.h: what lies around an archive's own records and is
// no member's: bytes behind the end record and its comment, and the APK
// Signing Block that Android packages keep right in front of the central
// directory.
#pragma once
#include <cstdint>
#include <cstdio>

#include "archive/layout.h"
#include "archive/reader.h"

// The bytes of the file behind the end record and its comment; 0 when the
// comment runs to the end of the file or past it.
int64_t trailing_bytes(const ArchiveInput *in, const EndCentralRecord *end);

// The length in the file (its size field plus 8) of the APK Signing Block
// that ends right before the file position directory_start, with its magic
// and both size fields agreeing and its start not before lowest; 0 when
// there is none.
int64_t apk_signing_block_length(FILE *handle, int64_t directory_start, int64_t lowest);
