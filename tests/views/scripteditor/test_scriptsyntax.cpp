// The colouring of one line, the code-assist definitions and the format
// bar's text rules.
#include "views/scripteditor/codeassist.h"
#include "views/scripteditor/scriptsyntax.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace qrv::scripteditor;

namespace {

// One row of the table: a line, the state carried in from the line before, and the blocks and
// state that ParseLine must give back.
struct LineCase {
    const char* name;
    int stateIn;
    const char* line;
    // A block runs from its position, counted from 0, to the start of the next block or the end of
    // the line. An empty line has none.
    std::vector<ColourBlock> blocks;
    int stateOut;
};

constexpr int N = kColourNormalText, K = kColourKeyword, C = kColourComment, U = kColourNumber, S = kColourString,
              D = kColourDirective, F = kColourFunction;

// A new block starts only where the colour changes. In "Dim x: dim y" the first keyword covers 0
// to 2, the blank, x, colon and blank form one plain block from 3, the second keyword starts at 7
// and the rest at 10. The state carries over what the next line must know: a string or comment
// goes on only after a closing backslash, while a block comment stays set on its own.
const LineCase kLines[] = {
    {"empty line keeps only the block comment", kStateString | kStateBlockComment, "", {}, kStateBlockComment},
    {"keywords in any case", 0, "Dim x: dim y", {{0, K}, {3, N}, {7, K}, {10, N}}, 0},
    {"function name", 0, "x = Len(a)", {{0, N}, {4, F}, {7, N}}, 0},
    {"member call is one plain word", 0, "MyObject.MessageBox \"hi\"", {{0, N}, {20, S}}, 0},
    {"number with exponent", 0, "x = 1.5e3", {{0, N}, {4, U}}, 0},
    {"hexadecimal with 0x", 0, "y = 0x1F", {{0, N}, {4, U}}, 0},
    {"ampersand-h is no number", 0, "y = &h1F", {{0, N}}, 0},
    {"quote comment after code", 0, "x = 1 ' note", {{0, N}, {4, U}, {5, N}, {6, C}}, 0},
    {"quote inside a string is no comment", 0, "s = \"it's\" ' c", {{0, N}, {4, S}, {10, N}, {11, C}}, 0},
    {"rem at the start", 0, "rem a note", {{0, C}}, 0},
    {"Rem in any case after code", 0, "x = 2 : REM note", {{0, N}, {4, U}, {5, N}, {8, C}}, 0},
    {"rem inside a word starts nothing", 0, "Premium = remark", {{0, N}}, 0},
    {"rem after a dot is a member", 0, "a.rem = 1", {{0, N}, {8, U}}, 0},
    {"directive to the end", 0, "  #const x = 1", {{0, N}, {2, D}}, 0},
    {"hash after a word starts nothing", 0, "x #y", {{0, N}}, 0},
    {"directive after a string", 0, "\"a\" #b", {{0, S}, {3, N}, {4, D}}, 0},
    {"open string ends at the line end", 0, "s = \"abc", {{0, N}, {4, S}}, 0},
    {"open string goes on after a backslash", 0, "s = \"abc\\", {{0, N}, {4, S}}, kStateString},
    {"string carried in and closed", kStateString, "abc\" & x", {{0, S}, {4, N}}, 0},
    {"escaped quote keeps the string", kStateString, "a\\\"b\"", {{0, S}}, 0},
    {"comment carried in", kStateComment, "Dim x", {{0, C}}, 0},
    {"comment ending in a backslash goes on", 0, "' c \\", {{0, C}}, kStateComment},
    {"block comment in a directive stays", 0, "#x /* y", {{0, D}, {3, C}}, kStateBlockComment},
    {"block comment colours the next line", kStateBlockComment, "abc", {{0, C}}, kStateBlockComment},
};

}  // namespace

TEST(ScriptSyntax, ParseLineTable)
{
    for (const LineCase& c : kLines) {
        // Adds the name of the row to a failure message, since the checks themselves show only
        // numbers.
        SCOPED_TRACE(c.name);
        std::vector<ColourBlock> blocks;
        const int out = ParseLine(c.stateIn, c.line, &blocks);
        EXPECT_EQ(out, c.stateOut);
        // The loop below indexes both vectors with one counter, so their sizes must agree first. A
        // mismatch ends the test, and later rows are not run.
        ASSERT_EQ(blocks.size(), c.blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].pos, c.blocks[i].pos) << "block " << i;
            EXPECT_EQ(blocks[i].colour, c.blocks[i].colour) << "block " << i;
        }
    }
}

TEST(ScriptSyntax, ColourSettingsOfTheEntries)
{
    // Indexed by colour entry. Entries can share a setting: 0 and 1 both use 38, and 2 and 10 both
    // use 39, so an entry cannot be worked out from its setting. Entries 11 to 16 give 0.
    const int expected[kColourCount] = {38, 38, 39, 45, 40, 41, 42, 44, 46, 47, 39, 0, 0, 0, 0, 0, 0, 43};
    for (int i = 0; i < kColourCount; ++i)
        EXPECT_EQ(ColourSettingOf(i), expected[i]) << i;
}

TEST(FormatBar, TwipsToPointString)
{
    // A point is 20 twips, so 210 gives 10.5. A size between halves does not show its quarter: 245
    // is 12.25 points and comes out as 12.5. The value -1, which ParseTwipSize returns for an
    // empty box, gives empty text.
    const std::pair<int, const char*> cases[] = {{210, "10.5"}, {240, "12"}, {245, "12.5"}, {150, "7.5"},
                                                 {200, "10"},  {0, "0"},    {-1, ""}};
    for (const auto& [twips, text] : cases)
        EXPECT_EQ(TwipsToPointString(twips), text) << twips;
}

TEST(FormatBar, SizeBoxInputsAndMessages)
{
    struct Case {
        const char* text;
        int twips;
        int message;
    };
    // Sizes from 20 to 32760 twips, 1 to 1638 points, pass without a message. Empty text is -1 and
    // also passes silently; anything not wholly a number is -2 with message 1122, including "12 x"
    // and "nan". A negative size becomes 0, so it cannot be mistaken for these two codes, and gets
    // the range message 1123.
    const Case cases[] = {{"0.5", 10, 1123}, {"1639", 32780, 1123}, {"abc", -2, 1122}, {"", -1, 0},
                          {"  12", 240, 0},  {"10.5", 210, 0},      {"12 x", -2, 1122}, {"-3", 0, 1123},
                          {"1638", 32760, 0}, {"1", 20, 0},         {"0.95", 19, 1123}, {"nan", -2, 1122}};
    for (const Case& c : cases) {
        // The parsed value goes straight into TwipSizeMessage, so each row tests the two functions
        // as a pair.
        const int twips = ParseTwipSize(c.text);
        EXPECT_EQ(twips, c.twips) << c.text;
        EXPECT_EQ(TwipSizeMessage(twips), c.message) << c.text;
    }
}

// Looser than the size box: leading digits count and the rest is ignored, so " 10x" is 10. Blank
// text gives -1 and a negative number gives 0.
TEST(FormatBar, TabBox)
{
    EXPECT_EQ(ParseTabValue(""), -1);
    EXPECT_EQ(ParseTabValue("  "), -1);
    EXPECT_EQ(ParseTabValue("4"), 4);
    EXPECT_EQ(ParseTabValue(" 10x"), 10);
    EXPECT_EQ(ParseTabValue("-2"), 0);
    EXPECT_EQ(ParseTabValue("0"), 0);
}

// --- Code assist -----------------------------------------------------------------------------

namespace {

// A line starting with # defines a keyword, * a function and + a parameter, and text after an
// exclamation mark is its description. Inside the value list of speed, "+1" opens a second group
// for the case that the argument before is 1. Semicolon lines are comments, and leading blanks do
// not matter.
const char* const kWorkedExample = "; definitions for the examples\n"
                                   "  #Dim!Declares variables\n"
                                   "*Fade(\n"
                                   "  +mode as Integer !How to fade! (\n"
                                   "  0\n"
                                   "  1\n"
                                   "  )\n"
                                   "  +speed as Long !Depends on the mode! (\n"
                                   "  10\n"
                                   "  +1\n"
                                   "  100\n"
                                   "  200\n"
                                   "  )\n"
                                   ") as Boolean !Fades the display\n";

using List = std::vector<std::string>;

}  // namespace

TEST(CodeAssist, WorkedExample)
{
    CCodeAssistDefs defs;
    defs.LoadText(kWorkedExample);
    List list;
    defs.GetKeywordList(list);
    EXPECT_EQ(list, List{"Dim!K!Declares variables"});
    defs.GetFunctionList(list);
    EXPECT_EQ(list, List{"Fade!F!Fade(mode as Integer,speed as Long) as Boolean - Fades the display"});
    // The function is defined as "Fade" but asked for in lower case.
    defs.GetParameterValues("fade", "", 0, list);
    // The extra brackets are needed because the preprocessor would take the comma inside the
    // braces as separating macro arguments.
    EXPECT_EQ(list, (List{"0", "1"}));
    defs.GetParameterValues("fade", "1", 1, list);
    EXPECT_EQ(list, (List{"100", "200"}));
    // No group is named for 0, so the values listed ahead of "+1" are returned.
    defs.GetParameterValues("fade", "0", 1, list);
    EXPECT_EQ(list, List{"10"});
    // The list is filled beforehand to show that asking for a parameter the function does not have
    // empties it, instead of leaving old values behind.
    list = {"stale"};
    defs.GetParameterValues("fade", "", 2, list);
    EXPECT_TRUE(list.empty());
}

TEST(CodeAssist, EdgeLines)
{
    CCodeAssistDefs defs;
    // CR LF line ends as a file written on another system has them.
    defs.LoadText("  ;x\r\n#Now\r\n#a!b!c\r\n#!x\r\n*Len(text\r\n) as Long\r\n*Pick(\r\n+x\r\n"
                  "+y as T !h! (\r\nA\r\n+\r\nB\r\n)\r\n) as Variant\r\n*Open(\r\n+z as Q\r\n");
    List list;
    defs.GetKeywordList(list);
    // The last exclamation mark separates name and description, so "a!b!c" has the name "a!b". One
    // at the very start belongs to the name, as in "!x".
    EXPECT_EQ(list, (List{"Now!K!", "a!b!K!c", "!x!K!"}));
    defs.GetFunctionList(list);
    // Missing parts stay empty rather than dropping the entry: x has no type, and Open is listed
    // although the text ends before its closing bracket. The word after the bracket of Len is
    // ignored.
    EXPECT_EQ(list, (List{"Len!F!Len() as Long", "Pick!F!Pick(x as ,y as T) as Variant", "Open!F!Open(z as Q) as "}));
    // Any letter case finds the definition; "+" alone replaced the first list.
    defs.GetParameterValues("LEN", "", 0, list);
    EXPECT_TRUE(list.empty());
    defs.GetParameterValues("pick", "", 0, list);
    EXPECT_TRUE(list.empty());
    // The bare "+" group is tied to no particular argument, so even this made-up key gets B.
    defs.GetParameterValues("PICK", "whatever", 1, list);
    EXPECT_EQ(list, List{"B"});
}

TEST(CodeAssist, FileOfTheLanguageElseEnglish)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "codeassist_test";
    std::filesystem::create_directories(dir);
    // FileName puts the folder and the name together without adding a separator, so the folder has
    // to end in one.
    const std::string folder = dir.string() + "/";
    EXPECT_EQ(CCodeAssistDefs::FileName(folder, 0x407), folder + "auto.407");
    // A file left in the temporary folder would be loaded in place of the English one, and the
    // fallback would go untested.
    std::filesystem::remove(folder + "auto.407");
    {
        std::ofstream(folder + "auto.409") << "#Dim\n";
    }
    CCodeAssistDefs defs;
    EXPECT_TRUE(defs.LoadForLanguage(folder, 0x407));
    EXPECT_EQ(defs.Count(), 1u);
    // With neither file present, loading fails and the definitions stay empty.
    std::filesystem::remove(folder + "auto.409");
    CCodeAssistDefs none;
    EXPECT_FALSE(none.LoadForLanguage(folder, 0x407));
    EXPECT_EQ(none.Count(), 0u);
}

TEST(CodeAssist, CallUnderTheCursor)
{
    struct Case {
        const char* line;
        int column;
        const char* name;
        const char* key;
        int count;
    };
    // The key holds the arguments before the cursor and count says how many there are, in the form
    // GetParameterValues takes them: "x = Fade(1," gives "1" and 1, which selects the second
    // parameter. An argument still being typed counts too. Two arguments are joined as "1 $$2". A
    // call may do without brackets, as in "Fade 0,", and a bracket with no word before it gives an
    // empty name.
    const Case cases[] = {
        {"x = Fade(", 9, "Fade", "", 0},
        {"x = Fade(1,", 11, "Fade", "1", 1},
        {"x = Fade(1", 10, "Fade", "1", 1},
        {"x = Fade( 1 , 2,", 16, "Fade", "1 $$2", 2},
        {"  Fade 0,", 9, "Fade", "0", 1},
        {"Fade", 4, "Fade", "", 0},
        {"(a", 2, "", "a", 1},
    };
    for (const Case& c : cases) {
        const CodeAssistCall call = FindCodeAssistCall(c.line, c.column);
        EXPECT_EQ(call.name, c.name) << c.line;
        EXPECT_EQ(call.key, c.key) << c.line;
        EXPECT_EQ(call.count, c.count) << c.line;
    }
}

// --- Printing ------------------------------------------------------------------------------------

#include "platform/gdi/device.h"
#include "views/scripteditor/scriptprint.h"

using qrv::Rect;
using qrv::Size;

TEST(ScriptPrint, MarginsOfAnInchInsetTheAreaBy2535HundredthsOfAMillimetre)
{
    // At 2540 dots per inch a device unit is a hundredth of a millimetre.
    const Rect page{0, 0, 20000, 30000};
    // Margins are in twips, 1440 to the inch. An exact inch would be 2540 units at this
    // resolution, but the expected inset is 2535.
    const Rect inch{1440, 1440, 1440, 1440};
    // In the second call the line height is 101, so one and a half lines are 151.5 and are cut to
    // 151. That much is taken off at the top for the header and at the bottom for the footer.
    EXPECT_EQ(ScriptPrintArea(page, inch, 2540, 2540, 100, false, false), (Rect{2535, 2535, 20000 - 2535, 30000 - 2535}));
    // Header and footer take one and a half lines each.
    EXPECT_EQ(ScriptPrintArea(page, inch, 2540, 2540, 101, true, true),
              (Rect{2535, 2535 + 151, 20000 - 2535, 30000 - 2535 - 151}));
    // A drawing rectangle given upside down is normalised first.
    EXPECT_EQ(ScriptPrintArea(Rect{0, 30000, 20000, 0}, Rect{}, 2540, 2540, 100, false, false),
              (Rect{0, 0, 20000, 30000}));
}

TEST(ScriptPrint, LinesBreakIntoPagesWithHeaderAndFooter)
{
    CScriptPrintable::Options options;
    // Enough lines to need more than one page, and each short enough to stay on one line. The tab
    // and the comment bring in a tab stop and a second colour entry.
    for (int i = 0; i < 150; ++i)
        options.lines.push_back("x = " + std::to_string(i) + "\t' line");
    options.header = "File Open.script - run";
    options.footerFormat = "Page %d/%d";
    options.face = "Liberation Mono";
    options.tenths = 100;
    options.colours = true;
    // The palette is indexed by colour entry and so needs kColourCount values; all are black here.
    options.palette.assign(kColourCount, qrv::rgb(0, 0, 0));
    options.marginsTwips = Rect{1440, 1440, 1440, 1440};
    CScriptPrintable printable(options);
    // An A4 page at 300 dpi.
    const qrv::gdi::DeviceInfo device = qrv::gdi::DeviceInfo::Picture(Size{2480, 3508}, 300);
    qrv::print::CPrintInfo info;
    const std::vector<QPicture> pages = qrv::print::RecordPages(printable, device, &info);
    // The page starts are read at index 1 below, which exists only with two pages or more.
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(int(pages.size()), info.maxPage);
    const std::vector<int>& starts = printable.PageStarts();
    ASSERT_EQ(starts.size(), pages.size());
    // Every page but the last is full: its lines fill the print area.
    const Rect area = printable.PrintArea();
    // PageStarts holds the first line of each page, so the difference between the first two is the
    // number of lines on page one. The bounds are wide because the line height depends on the font
    // found on the machine.
    const int perPage = starts[1] - starts[0];
    EXPECT_GT(perPage, 10);
    EXPECT_LT(perPage, 150);
    // The same inset at 300 dots per inch: 2535 * 300 / 2540 is 299 in whole numbers, one less
    // than a full inch.
    EXPECT_EQ(area.left, 2535 * 300 / 2540);
}
