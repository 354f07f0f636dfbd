// report/version_text.h: a version byte as every format shows it, "%u.%u"
// of its tens and its units ("2.0", "6.3", "25.5"), from one table.
#pragma once
#include <cstdint>
#include <cstring>

// The 256 texts, each stored in four bytes so that it is copied whole.
struct VersionTexts {
    char text[256][4];
    constexpr VersionTexts() : text()
    {
        for (unsigned version = 0; version < 256; ++version) {
            unsigned major = version / 10, at = 0;
            if (major >= 10)
                text[version][at++] = (char)('0' + major / 10);
            text[version][at++] = (char)('0' + major % 10);
            text[version][at++] = '.';
            text[version][at] = (char)('0' + version % 10);
        }
    }
};
inline constexpr VersionTexts version_texts;

// The text of version at `at`; four bytes are stored, so the caller's room
// covers them. Returns the end of the text.
inline char *put_version_text(char *at, uint8_t version)
{
    memcpy(at, version_texts.text[version], 4);
    return at + (version >= 100 ? 4 : 3);
}
