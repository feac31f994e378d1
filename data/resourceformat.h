// Texts of the language library that carry printf-style fields ("Probe #%d",
// "#%-2d- \"%s\""), filled in without handing the text to printf: only
// %d / %ld / %i with an optional '-' flag and width, %s and %% are known, and
// every other '%' sequence is kept as it stands.
#pragma once

#include <string>

namespace qrv {

// Fills the integer fields with `number` and the string fields with `text`.
std::string FormatResourceText(const std::string& format, long number, const std::string& text = {});
// The same with the string of the language library `id` as the format.
std::string FormatResourceString(int id, long number, const std::string& text = {});

}  // namespace qrv
