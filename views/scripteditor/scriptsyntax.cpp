/*
 * Splits a script line into coloured runs and turns the text of the size and tab boxes into
 * numbers and back. ParseLine does the colouring: it walks a lower-case copy of the line, passes
 * each finished word to the list and number tests, and records colour changes through addBlock.
 * The flags it returns are the input for the following line, so a text has to be parsed from its
 * top downwards. Nothing but constant tables is kept between calls. The tool bar functions work
 * apart from the colouring, and ParseTwipSize's negative codes are what TwipSizeMessage reads.
 */
#include "views/scripteditor/scriptsyntax.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qrv::scripteditor {

namespace {

// Entries must be lower case, since ParseLine looks up lowered words. The search is linear, so
// their order is free, but the array size must match the count: spare elements would be empty
// strings and match an empty word.
constexpr std::array<std::string_view, 34> kKeywords = {
    "call", "case", "class", "const", "dim", "do", "each", "else", "end", "erase", "error", "execute",
    "executeglobal", "exit", "explicit", "for", "function", "if", "in", "loop", "on", "option", "next",
    "private", "public", "redim", "select", "set", "sub", "then", "until", "wend", "with", "while"};

constexpr std::array<std::string_view, 94> kFunctions = {
    "abs", "array", "asc", "atn", "cbool", "cbyte", "ccur", "cdate", "cdbl", "chr", "cint", "clng", "cos",
    "createobject", "csng", "cstr", "date", "dateadd", "datediff", "datepart", "dateserial", "datevalue", "day",
    "eval", "exp", "filter", "fix", "formatcurrency", "formatdatetime", "formatnumber", "formatpercent",
    "getlocale", "getobject", "getref", "hex", "hour", "inputbox", "instr", "instrrev", "int", "isarray",
    "isdate", "isempty", "isnull", "isnumeric", "isobject", "join", "lbound", "lcase", "left", "len",
    "loadpicture", "log", "ltrim", "mid", "minute", "month", "monthname", "messagebox", "now", "oct", "replace",
    "rgb", "right", "rnd", "round", "rtrim", "scriptengine", "scriptenginebuildversion",
    "scriptenginemajorversion", "scriptengineminorversion", "second", "setlocale", "sgn", "sin", "space",
    "split", "sqr", "strcomp", "string", "strreverse", "tan", "time", "timer", "timeserial", "timevalue",
    "trim", "typename", "ubound", "ucase", "vartype", "weekday", "weekdayname", "year"};

// The dot counts as part of a word, which keeps "1.5" one number and makes "obj.left" a single
// word that does not match the function "left".
bool isWordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' || c == '.';
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// strchr also finds the terminating NUL of its string, so the second test keeps a NUL byte from
// passing as a digit.
bool isHex(char c) { return std::strchr("0123456789abcdefABCDEF", c) != nullptr && c != '\0'; }

// Keeps the blocks rising and without equal neighbours. For "a""b" with its quotes, the second
// opening quote first gets a normal block at 3, which is then recoloured as string; that equals
// the block at 0, so it is dropped and one block remains. A null `blocks` is allowed when only the
// state is wanted.
void addBlock(std::vector<ColourBlock>* blocks, int pos, int colour)
{
    if (!blocks)
        return;
    if (!blocks->empty()) {
        ColourBlock& last = blocks->back();
        if (pos < last.pos)
            return;
        if (pos == last.pos) {
            last.colour = colour;
            // Merge with the block before when the colours now agree.
            if (blocks->size() > 1 && (*blocks)[blocks->size() - 2].colour == colour)
                blocks->pop_back();
            return;
        }
        if (last.colour == colour)
            return;
    }
    blocks->push_back({pos, colour});
}

// "rem" at `i` is the comment keyword when it stands as a word of its own.
bool isRemAt(std::string_view lower, size_t i)
{
    if (lower.compare(i, 3, "rem") != 0)
        return false;
    // ParseLine tracks no words inside a directive, so this look backwards is what keeps the end
    // of a longer word there from starting a comment.
    if (i > 0 && isWordChar(lower[i - 1]))
        return false;
    return i + 3 >= lower.size() || !isWordChar(lower[i + 3]);
}

int stateColour(int state)
{
    // Comment flags are tested first, so a comment begun inside a directive takes the comment
    // colour although the directive flag is still set.
    if (state & (kStateComment | kStateBlockComment))
        return kColourComment;
    if (state & kStateString)
        return kColourString;
    if (state & kStateDirective)
        return kColourDirective;
    return kColourNormalText;
}

}  // namespace

int ColourSettingOf(int index)
{
    // Indexed by ColourIndex, so the order must follow that enum; normal text and directives share
    // setting 39.
    static constexpr int kSettings[kColourCount] = {38, 38, 39, 45, 40, 41, 42, 44, 46, 47, 39, 0, 0, 0, 0, 0, 0, 43};
    return index >= 0 && index < kColourCount ? kSettings[index] : 0;
}

bool IsScriptKeyword(std::string_view w) { return std::find(kKeywords.begin(), kKeywords.end(), w) != kKeywords.end(); }

bool IsScriptFunction(std::string_view w)
{
    return std::find(kFunctions.begin(), kFunctions.end(), w) != kFunctions.end();
}

bool IsScriptNumber(std::string_view w)
{
    // A bare "0x" is too short for this branch and fails the decimal test below, because "x" is
    // not among its characters.
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X'))
        return std::all_of(w.begin() + 2, w.end(), isHex);
    if (w.empty() || w[0] < '0' || w[0] > '9')
        return false;
    return std::all_of(w.begin() + 1, w.end(),
                       [](char c) { return (c >= '0' && c <= '9') || std::strchr("+-.eE", c) != nullptr; });
}

int ParseLine(int state, std::string_view line, std::vector<ColourBlock>* blocks)
{
    if (line.empty())
        return state & kStateBlockComment;
    // Only ASCII letters are lowered, byte for byte, so positions in the copy are also positions
    // in the caller's line.
    std::string lower(line);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    const int n = int(lower.size());
    // A directive may start only on a line that began outside comments,
    // directives and strings, and only after blanks and quotes.
    const bool startedPlain = (state & (kStateComment | kStateDirective | kStateString)) == 0;
    bool onlyBlanks = true;
    bool redefine = true;
    int wordStart = -1;

    // A word can be judged only once its end is known, so its colour replaces the block set at its
    // start. In "dim x" position 0 is first normal, then becomes keyword at the blank, and
    // `redefine` makes the blank open a normal block at 3.
    auto endWord = [&](int end) {
        const std::string_view word(lower.data() + wordStart, size_t(end - wordStart));
        if (IsScriptFunction(word))
            addBlock(blocks, wordStart, kColourFunction);
        else if (IsScriptKeyword(word))
            addBlock(blocks, wordStart, kColourKeyword);
        else if (IsScriptNumber(word))
            addBlock(blocks, wordStart, kColourNumber);
        wordStart = -1;
        redefine = true;
    };

    for (int i = 0; i < n; ++i) {
        const char c = lower[size_t(i)];
        if (wordStart >= 0) {
            if (isWordChar(c))
                continue;
            endWord(i);
        }
        if (redefine) {
            addBlock(blocks, i, stateColour(state));
            redefine = false;
        }
        if (state & kStateComment)
            break;
        if (state & kStateString) {
            if (c == '"' && (i == 0 || lower[size_t(i - 1)] != '\\')) {
                state &= ~kStateString;
                redefine = true;
            }
            continue;
        }
        if (c == '\'' || (c == 'r' && isRemAt(lower, size_t(i)))) {
            addBlock(blocks, i, kColourComment);
            state |= kStateComment;
            break;
        }
        if (state & kStateDirective) {
            if (c == '/' && i + 1 < n && lower[size_t(i + 1)] == '*') {
                addBlock(blocks, i, kColourComment);
                state |= kStateBlockComment;
                ++i;
            }
            continue;
        }
        if (c == '"') {
            addBlock(blocks, i, kColourString);
            state |= kStateString;
            continue;
        }
        if (c == '#' && startedPlain && onlyBlanks) {
            addBlock(blocks, i, kColourDirective);
            state |= kStateDirective;
            continue;
        }
        if (!isBlank(c))
            onlyBlanks = false;
        if (isWordChar(c))
            wordStart = i;
    }
    if (wordStart >= 0)
        endWord(n);
    // A trailing backslash carries the whole state over, so a directive ending in one continues on
    // the next line; otherwise string, directive and line comment flags end here.
    return lower.back() == '\\' ? state : state & kStateBlockComment;
}

// --- Format tool bar -------------------------------------------------------------------------

std::string TwipsToPointString(int twips)
{
    if (twips < 0)
        return {};
    char text[32];
    // Rounds to the nearest half point: 207 gives 21 halves and "10.5", while 236 gives 24 halves
    // and "12".
    const long halfPoints = (long(twips) + 5) / 10;
    if (halfPoints % 2)
        std::snprintf(text, sizeof text, "%.1f", double(halfPoints) / 2.0);
    else
        std::snprintf(text, sizeof text, "%ld", (long(twips) + 5) / 20);
    return text;
}

// The text of a box without its leading blanks and tabs.
static std::string withoutLeadingBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return std::string(text.substr(i));
}

int ParseTwipSize(std::string_view text)
{
    const std::string rest = withoutLeadingBlanks(text);
    if (rest.empty())
        return -1;
    // Only a plain decimal number: no "inf", "nan" or hexadecimal forms.
    if (!std::strchr("0123456789.+-", rest[0]) || rest.find_first_of("xXnNiI") != std::string::npos)
        return -2;
    char* end = nullptr;
    const double value = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str())
        return -2;
    for (const char* p = end; *p; ++p)
        if (!isBlank(*p))
            return -2;
    // Negative input becomes 0 so that it cannot be mistaken for the codes -1 and -2;
    // TwipSizeMessage then reports it as out of range.
    if (value < 0)
        return 0;
    const double twips = value * 20.0;
    // Converting a double beyond the int range is undefined, so huge input is capped; the cap
    // still lies above the 32760 limit.
    return twips > 2e9 ? 2000000000 : int(twips);
}

int TwipSizeMessage(int twips)
{
    if (twips == -2)
        return 1122;
    if ((twips >= 0 && twips <= 19) || twips > 32760)
        return 1123;
    return 0;
}

int ParseTabValue(std::string_view text)
{
    const std::string rest = withoutLeadingBlanks(text);
    if (rest.empty())
        return -1;
    // strtol stops at the first character that is no digit, so "4abc" gives 4 and "abc" gives 0.
    // The cap below makes the result fit an int.
    const long value = std::strtol(rest.c_str(), nullptr, 10);
    return value < 0 ? 0 : int(std::min(value, 1000000L));
}

const std::vector<int>& StandardTabSizes()
{
    static const std::vector<int> sizes = {1, 2, 3, 4, 5, 10, 15, 20, 25};
    return sizes;
}

const std::vector<int>& StandardFontSizes()
{
    static const std::vector<int> sizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    return sizes;
}

}  // namespace qrv::scripteditor
