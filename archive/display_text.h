// archive/display_text.h: member names and comments come from whoever made
// the archive, and a name holding escape sequences can retitle or
// reprogram the reader's terminal, or, with bidirectional controls, read
// as another name. On a terminal, and only there, each such character is
// shown as one '?', the way ls does; files and pipes get every byte.
//
// Shown as '?':
//   - the C0 controls and DEL (bytes 0x00-0x1F and 0x7F);
//   - the C1 controls: a byte 0x80-0x9F outside valid UTF-8, and the UTF-8
//     form of U+0080-U+009F (C2 9B is CSI, the one-character escape);
//   - the bidirectional controls U+061C, U+200E, U+200F, U+202A-U+202E and
//     U+2066-U+2069, a 2- or 3-byte sequence standing for one character.
// Every other valid UTF-8 sequence stays, and so does a byte 0xA0-0xFF
// outside valid UTF-8: it may be ISO 8859 or code page 437 text. A byte
// that is not valid UTF-8 is judged alone, as its ISO 8859-1 character, so
// the text never grows.
#pragma once
#include <cstddef>
#include <cstdint>

// The valid UTF-8 sequence at text (at least one byte, at most `available`
// read): its length, and its code point in *character. 0 when none starts
// there: a lone continuation byte, a lead byte that no sequence begins
// with, a sequence cut short or broken, an overlong form, a surrogate, or
// a value past U+10FFFF (*character is then untouched).
size_t decode_utf8(const uint8_t *text, size_t available, uint32_t *character);

// Whether the character is a Unicode bidirectional control: U+061C,
// U+200E, U+200F, U+202A-U+202E, U+2066-U+2069.
bool is_bidi_control(uint32_t character);
// Whether length bytes are valid UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(const uint8_t *bytes, size_t length);

// The length of the longest start of text, at most limit bytes, that cuts
// no valid UTF-8 sequence: text printed in pieces of this length is
// filtered as a whole would be.
size_t whole_characters_within(const uint8_t *text, size_t length, size_t limit);

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate):
// 1 to 4 bytes.
char *put_utf8(char *at, uint32_t character);

// The name as it may be shown on a stream that is (or is not) a terminal:
// name itself, or the filtered copy in scratch (at least strlen(name) + 1
// bytes).
const char *displayed_name(const char *name, bool on_terminal, char *scratch);

// Filters, in place, one chunk of a comment up to its first zero byte
// (which ends what is shown of the chunk); line feed and tab are kept.
// Returns the length of the filtered text, at most length.
//
// A comment is filtered chunk by chunk: a UTF-8 sequence cut by the end of
// the chunk is not valid there, and its bytes are judged one by one, as are
// the continuation bytes that open the next chunk. That is sound: every C1
// and bidirectional control holds a byte 0x80-0x9F behind its lead byte, so
// however it is cut, that byte is shown as '?' and the control never
// reaches the terminal. The price is a '?' for a harmless character cut the
// same way (the 0x82 of a euro sign cut after its first byte).
size_t make_comment_displayable(uint8_t *text, size_t length);
