// Small text helpers shared across the layers: ASCII case folding for names
// that compare without regard to case, and trimming of blanks.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace qrv {

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

inline std::string LowerAsciiCopy(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

// Blanks, tabs and line ends.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Without blanks at the end.
inline std::string_view TrimTrailingBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Without blanks at either end.
inline std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return TrimTrailingBlanks(s);
}

// Fills the placeholders %1 ... %9 of a text (a message from the language
// tables) with the arguments, in one pass: an argument is never scanned again,
// a placeholder without an argument becomes empty, "%%" is a single "%", and
// every other "%" stays as it is. No printf conversion ever sees the text.
inline std::string FillPlaceholders(std::string_view text, const std::string_view* arguments, size_t count)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 1 < text.size()) {
            const char n = text[i + 1];
            if (n >= '1' && n <= '9') {
                const size_t index = size_t(n - '1');
                if (index < count)
                    out += arguments[index];
                ++i;
                continue;
            }
            if (n == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

inline std::string FillPlaceholders(std::string_view text, std::initializer_list<std::string_view> arguments)
{
    return FillPlaceholders(text, arguments.begin(), arguments.size());
}

}  // namespace qrv
