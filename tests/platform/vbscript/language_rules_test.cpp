// Rules of the language that scripts written for the other platform rely on:
// operator precedence, literal types, comparisons with Booleans, the texts of
// the Err object, forms the parser accepts, built-ins with odd arguments, and
// the limits that stop runaway nesting and growth.
#include "tests/platform/vbscript/harness.h"

#include <gtest/gtest.h>

namespace qrv::vbs::test {
namespace {

struct Case {
    const char* name;
    const char* script;
    const char* out;
};

const Case kCases[] = {
    // ---- operators and literals ----
    {"sign_binds_before_power", "x = 3\nOut.Echo -3^2, -2^3, 2^-2, 2 * -3^2, -x^2, 10 - 2^2\n", "9 -8 0.25 18 9 6\n"},
    {"hex_literal_types",
        "Out.Echo TypeName(&h10&), TypeName(&h10), TypeName(&hFFF&), &hffFFffFF&, TypeName(&hffFFffFF&), &hFFFF\n",
        "Long Integer Long -1 Long -1\n"},
    {"negative_literal_is_long", "Out.Echo Hex(-32768), TypeName(-32768), TypeName(-32767), Hex(-1)\n",
        "FFFF8000 Long Integer FFFF\n"},
    {"underflowing_literal_is_zero", "Out.Echo 1e-94938484, TypeName(1e-94938484), 0.000000000000000000001e-400\n",
        "0 Double 0\n"},
    {"not_equal_both_ways", "Out.Echo 1 >< 2, 2 >< 2, \"a\" >< \"b\"\n", "True False True\n"},

    // ---- strings against Booleans ----
    {"string_compared_with_boolean_literal",
        "Out.Echo \"#TRUE#\" = True, \"x\" = True, True = \"True\", \"0\" = False, \"#false#\" <> False\n",
        "True False True True False\n"},
    {"boolean_strings_as_conditions", R"(If "#TRUE#" Then Out.Echo "t"
If "#FALSE#" Then Out.Echo "wrong" Else Out.Echo "f"
Out.Echo CBool("#TRUE#"), CBool(" #false# ")
)", "t\nf\nTrue False\n"},

    // ---- the Err object ----
    {"err_description_is_the_standard_text", R"(On Error Resume Next
x = undefinedThing(1)
Out.Echo Err.Number, Err.Description
Err.Clear
Dim a(2)
a(5) = 1
Out.Echo Err.Number, Err.Description
)", "13 Type mismatch\n9 Subscript out of range\n"},

    // ---- forms the parser accepts ----
    {"colon_after_then_is_a_one_line_if", "If True Then : Out.Echo \"a\"\nIf False Then : Out.Echo \"b\"\nOut.Echo \"c\"\n",
        "a\nc\n"},
    {"end_on_the_line_of_the_last_statement", R"(Sub S : Out.Echo "s" End Sub
Function F(x) : F = x * 2 End Function
Class C : Public v End Class
Class D
  Sub M : Out.Echo "m" : End Sub End Class
S
Out.Echo F(4)
Set o = New D
o.M
)", "s\n8\nm\n"},
    {"procedures_inside_if_blocks", R"(If False Then
  Sub Hidden
    Out.Echo "hidden"
  End Sub
Else
  Function Twice(n)
    Twice = n * 2
  End Function
End If
Hidden
Out.Echo Twice(21)
)", "hidden\n42\n"},
    {"function_defined_twice_last_wins", "Function G : G = 1 : End Function\nFunction G : G = 2 : End Function\nOut.Echo G\n",
        "2\n"},
    {"property_as_a_variable", "Property = 5\nOut.Echo Property + 1\n", "6\n"},
    {"parenthesised_callees", R"(Function A() : A = Array(10, 20) : End Function
Class D
  Public Default Sub Run(x) : Out.Echo "run", x : End Sub
End Class
y = (A)(1)
Out.Echo y
Set o = New D
Call (o) (5)
o 7
)", "20\nrun 5\nrun 7\n"},
    {"rem_after_a_dot_is_a_member", "On Error Resume Next\nx = Out.rem\nOut.Echo Err.Number ' rem here is a comment\n", "438\n"},
    {"function_calls_itself_as_a_statement", R"(Dim n
Function F()
  n = n + 1
  If n < 3 Then F
  F = n
End Function
Function G(k)
  If k > 0 Then G k - 1
  Out.Echo k
End Function
Out.Echo F()
G 2
)", "3\n0\n1\n2\n"},

    // ---- built-ins ----
    {"odd_arguments_of_string_functions", R"(On Error Resume Next
x = InStrRev(Null, "a") : Out.Echo Err.Number : Err.Clear
x = InStrRev("a", Null) : Out.Echo Err.Number : Err.Clear
x = Mid(Null, 1) : Out.Echo Err.Number, IsNull(x) : Err.Clear
x = Join(Null) : Out.Echo Err.Number : Err.Clear
x = Replace(Null, "a", "b") : Out.Echo Err.Number : Err.Clear
x = Replace("abc", "a", Null) : Out.Echo Err.Number : Err.Clear
x = Join(Out) : Out.Echo Err.Number : Err.Clear
x = Split("a,b", ",", -1, 2) : Out.Echo Err.Number : Err.Clear
x = Split("a,b", ",", -1, 1) : Out.Echo Err.Number, UBound(x)
)", "94\n94\n0 True\n94\n94\n94\n438\n5\n0 1\n"},
    {"round_of_boolean_and_tests_of_objects", "Out.Echo TypeName(Round(True)), Round(False), IsDate(Out), IsNumeric(Out)\n",
        "Boolean False False False\n"},
    {"message_box_flag_constants",
        "Out.Echo vbMsgBoxHelpButton, vbMsgBoxSetForeground, vbMsgBoxRight, vbMsgBoxRtlReading, TypeName(vbMsgBoxRight)\n",
        "16384 65536 524288 1048576 Long\n"},
    {"redim_preserve_growing_one_at_a_time", R"(ReDim a(0)
For i = 1 To 50000
  ReDim Preserve a(i)
  a(i) = i
Next
ReDim Preserve a(2)
Out.Echo UBound(a), a(2), IsEmpty(a(0))
)", "2 2 True\n"},
    {"appending_keeps_the_value_semantics", R"(Function Grab() : s = "changed" : Grab = "!" : End Function
s = "a"
s = s & "b" & Grab()
Out.Echo s
t = "x" : u = t : t = t & "y" & Null & 1.5 : Out.Echo t, u
w = "" : For i = 1 To 3 : w = w & w & i : Next : Out.Echo w
)", "ab!\nxy1.5 x\n1121123\n"},
};

class LanguageRules : public ::testing::TestWithParam<Case> {};

TEST_P(LanguageRules, PrintExpectedOutput)
{
    const Case& c = GetParam();
    Outcome r = runScript(c.script);
    EXPECT_TRUE(r.ok) << r.error.number << " at " << r.error.line + 1 << "," << r.error.column + 1 << ": "
                      << r.error.description;
    EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(Scripts, LanguageRules, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(VbsErrors, TheHostSeesTheNameTheErrorIsAbout)
{
    Outcome r = runScript("x = 1\ny = undefinedThing(1)\n");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.number, 13);
    EXPECT_EQ(r.error.description, "Type mismatch: 'undefinedThing'");
}

TEST(VbsErrors, ColumnsOnAVeryLongLineCountCharacters)
{
    // 40,000 statements on one line, then one that does not parse; the
    // column counts characters, so a multi-byte letter counts once.
    std::string line = "s = \"\xC3\xA9\"";
    for (int i = 0; i < 40000; ++i)
        line += " : x = 1";
    line += " : y = = 1";
    size_t before = 7 + 40000 * 8 + 7;  // characters before the second "="
    Outcome r = runScript(line);
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.error.compile);
    EXPECT_EQ(r.error.number, 1023);
    EXPECT_EQ(size_t(r.error.column), before);
}

TEST(VbsLimits, RunawayNestingStopsWithOutOfStackSpace)
{
    // Each limit of the parser alone allows these; together with recursion
    // they would need far more stack than a thread has.
    std::string nested = "Sub R(n)\n";
    for (int i = 0; i < 150; ++i)
        nested += "If n > 0 Then\n";
    nested += "R n + 1\n";
    for (int i = 0; i < 150; ++i)
        nested += "End If\n";
    nested += "End Sub\nR 1\n";

    std::string longExpr = "Function R(n)\nR = R(n + 1)";
    for (int i = 0; i < 900; ++i)
        longExpr += " + 1";
    longExpr += "\nEnd Function\nx = R(1)\n";

    for (const std::string& script : {nested, longExpr}) {
        Outcome r = runScript(script);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.number, 28) << r.error.description;
        EXPECT_FALSE(r.error.compile);
    }
}

TEST(VbsLimits, ArrayGrowthCountsAgainstTheStepBudget)
{
    // Three statements, but ten million elements made.
    Outcome r = runScript("ReDim a(10)\nReDim Preserve a(10000000)\nOut.Echo 1\n", Locale::usEnglish(), 100000);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.number, int32_t(0x80004004));
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace qrv::vbs::test
