// archive/code_page_437.h: the character set of names and comments that
// do not declare UTF-8 (flag bit 11 clear) as the format defines it, the
// one MS-DOS and Western Windows writers store.
#pragma once
#include <cstdint>

// The character a byte stands for in code page 437: itself below 0x80,
// the code page's character from 0x80 on.
uint32_t code_page_437_character(uint8_t byte);
