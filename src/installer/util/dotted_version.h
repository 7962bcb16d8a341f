// Versions as "a.b.c.d" text and as the 64-bit number that version resources hold: four 16-bit
// parts, the first in the highest bits (25.2.5.956 is 0x0019'0002'0005'03BC).
#ifndef INSTALLER_UTIL_DOTTED_VERSION_H_
#define INSTALLER_UTIL_DOTTED_VERSION_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace installer {

// Accepts one to four parts separated by single dots, each made of ASCII digits only with a value
// of at most 65535; parts left out are 0 ("25.2" is 25.2.0.0). Anything else, including blanks,
// signs, empty parts and a fifth part, is unparsable and leaves |version| unchanged.
bool ParseDottedVersion(std::wstring_view text, uint64_t* version);

// All four parts in decimal: "25.2.5.956"; 0 gives "0.0.0.0".
std::wstring FormatDottedVersion(uint64_t version);

}  // namespace installer

#endif  // INSTALLER_UTIL_DOTTED_VERSION_H_
