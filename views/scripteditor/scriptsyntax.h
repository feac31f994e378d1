// The script editor's colouring of VBScript, one line at a time, and the
// small text rules of its format tool bar. No widgets: the editor view and
// the tests share these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::scripteditor {

// Colour indexes of the editor (18 entries).
enum ColourIndex : int {
    kColourWhitespace = 0,
    kColourBackground = 1,
    kColourNormalText = 2,
    kColourSelMargin = 3,
    kColourSelBackground = 4,
    kColourSelText = 5,
    kColourKeyword = 6,
    kColourComment = 7,
    kColourNumber = 8,
    kColourString = 9,
    kColourDirective = 10,
    kColourFunction = 17,
    kColourCount = 18,
};

// The colour setting ("ColourIds") behind an index; 0 for 11 to 16, which
// have none.
int ColourSettingOf(int index);

// Flags of the state a line leaves to the next.
enum ParseState : int {
    kStateComment = 1,
    kStateDirective = 2,
    kStateBlockComment = 4,
    kStateString = 8,
};

// One colour block: from `pos` (a byte of the line) to the next block.
struct ColourBlock {
    int pos = 0;
    int colour = kColourNormalText;
    bool operator==(const ColourBlock&) const = default;
};

// Colours one line, given the state the previous line left; returns the
// state for the next line. Blocks are appended in rising order (a block at
// the position of the last replaces its colour; one of the same colour as
// the last is not added). The comment keyword rem counts only as a word of
// its own.
int ParseLine(int state, std::string_view line, std::vector<ColourBlock>* blocks);

// The word lists of the colouring (lower case).
bool IsScriptKeyword(std::string_view lowerWord);
bool IsScriptFunction(std::string_view lowerWord);
// "0x" and hexadecimal digits, or a digit followed by digits, "+", "-", ".",
// "e" and "E".
bool IsScriptNumber(std::string_view word);

// --- Format tool bar ---------------------------------------------------------

// A size in twips (1/20 point) as the size box shows it: "10.5", "12";
// empty for a negative size.
std::string TwipsToPointString(int twips);
// The size box's text in twips: -1 empty, -2 not a number, 0 for a negative
// number; else the number x 20, truncated.
int ParseTwipSize(std::string_view text);
// The message string a size in twips earns: 0 none, 1122 not a number (-2),
// 1123 out of range (0 to 19 or above 32760). -1 (empty) earns none.
int TwipSizeMessage(int twips);
// The tab box's text: -1 empty, else the leading integer (0 when negative or
// missing).
int ParseTabValue(std::string_view text);
// The tab sizes the tab box lists.
const std::vector<int>& StandardTabSizes();
// The sizes (in points) listed for a scalable face.
const std::vector<int>& StandardFontSizes();

}  // namespace qrv::scripteditor
