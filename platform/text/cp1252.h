// Narrow strings in document files, settings and logger frames are Windows
// code page 1252; everything inside the program is UTF-8. These convert at the
// boundary with a fixed table, so a string read and written back unchanged
// keeps every byte (the five unassigned bytes map to the C1 controls).
#pragma once

#include <string>
#include <string_view>

namespace qrv {

std::string cp1252ToUtf8(std::string_view bytes);

// Characters with no place in code page 1252 become `replacement`; invalid
// UTF-8 sequences do too.
std::string utf8ToCp1252(std::string_view text, char replacement = '?');

// Appends one code point encoded as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// True when every character of `text` has a code page 1252 byte.
bool fitsCp1252(std::string_view text);

}  // namespace qrv
