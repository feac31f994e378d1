// File names on Linux are bytes, most often UTF-8 but not always (a name
// made on an older system may hold Latin-1 bytes). Inside the program a path
// is kept as its bytes; where it has to pass through UTF-16 text (the
// toolkit's strings) each byte that is not part of valid UTF-8 travels as a
// lone low surrogate (0xDC80 + byte), so the way back gives the same bytes.
// What the user sees shows such bytes as the replacement character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qrv {

std::u16string pathToUtf16(std::string_view bytes);
std::string pathFromUtf16(std::u16string_view text);

// The path as valid UTF-8 for messages and titles: every byte outside a
// valid sequence becomes U+FFFD.
std::string displayPath(std::string_view bytes);

// The names in `folder` that are not valid UTF-8, as their bytes, sorted.
// The toolkit's own folder listings leave such names out. A folder that
// cannot be read has none.
std::vector<std::string> namesNotUtf8(const std::string& folder);

// The names in `folder` that show as `shown` (displayPath of the name), as
// their bytes, sorted: a name shown with U+FFFD leads back to the file or
// files behind it.
std::vector<std::string> namesShownAs(const std::string& folder, std::string_view shown);

}  // namespace qrv
