#include "platform/text/pathtext.h"

#include "platform/text/cp1252.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace qrv {

namespace {

// Length of the valid UTF-8 sequence at bytes[i] and its code point; 0 when
// the byte there starts none (overlong forms, surrogates and values past
// U+10FFFF are not valid).
size_t validSequence(std::string_view bytes, size_t i, char32_t& cp)
{
    const auto b0 = uint8_t(bytes[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t n;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > bytes.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = uint8_t(bytes[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool isUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const size_t n = validSequence(bytes, i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// The names in `folder` that `keep` accepts, sorted; none when the folder
// cannot be read.
std::vector<std::string> namesIn(const std::string& folder, const std::function<bool(const std::string&)>& keep)
{
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (keep(name))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::u16string pathToUtf16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const size_t n = validSequence(bytes, i, cp);
        if (n == 0) {
            out.push_back(char16_t(0xDC00 + uint8_t(bytes[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += n;
    }
    return out;
}

std::string pathFromUtf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out.push_back(char(u - 0xDC00));  // a byte that was no UTF-8
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::string displayPath(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const size_t n = validSequence(bytes, i, cp);
        if (n == 0) {
            appendUtf8(out, 0xFFFD);
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::vector<std::string> namesNotUtf8(const std::string& folder)
{
    return namesIn(folder, [](const std::string& name) { return !isUtf8(name); });
}

std::vector<std::string> namesShownAs(const std::string& folder, std::string_view shown)
{
    return namesIn(folder, [shown](const std::string& name) { return displayPath(name) == shown; });
}

}  // namespace qrv
