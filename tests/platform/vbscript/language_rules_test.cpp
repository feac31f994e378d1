// Rules of the language that scripts written for the other platform rely on:
// operator precedence, literal types, comparisons with Booleans, the texts of
// the Err object, forms the parser accepts, built-ins with odd arguments, and
// the limits that stop runaway nesting and growth.
#include "tests/platform/vbscript/harness.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <tuple>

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
        "Integer Integer Integer -1 Integer -1\n"},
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
    {"copies_of_fixed_arrays_are_dynamic", R"(Sub T
  Dim a(2), b, c(1), x
  a(0) = 1
  c(1) = a
  For k = 1 To 2
    b = 0
    b = a
    b(0) = 5
    ReDim Preserve b(4)
    x = 0
    x = c(1)
    ReDim x(7)
    Out.Echo a(0), b(0), UBound(b), UBound(x), UBound(c(1))
  Next
End Sub
T
)", "1 5 4 7 2\n1 5 4 7 2\n"},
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

// A number or date conversion used as a statement: its result is a type the
// statement cannot take.
const Case kConversionStatements[] = {
    {"cint", "On Error Resume Next\nCall CInt(1)\nOut.Echo Err.Number, Err.Description\n",
        "458 Variable uses an Automation type not supported in VBScript\n"},
    {"clng", "On Error Resume Next\nCall CLng(1)\nOut.Echo Err.Number\n", "458\n"},
    {"cbyte", "On Error Resume Next\nCall CByte(1)\nOut.Echo Err.Number\n", "458\n"},
    {"cdbl", "On Error Resume Next\nCall CDbl(1)\nOut.Echo Err.Number\n", "458\n"},
    {"csng", "On Error Resume Next\nCall CSng(1)\nOut.Echo Err.Number\n", "458\n"},
    {"ccur", "On Error Resume Next\nCall CCur(1)\nOut.Echo Err.Number\n", "458\n"},
    {"cdate", "On Error Resume Next\nCall CDate(1)\nOut.Echo Err.Number\n", "458\n"},
    {"without_call", "On Error Resume Next\nCInt 1\nOut.Echo Err.Number\n", "458\n"},
};
INSTANTIATE_TEST_SUITE_P(ConversionStatements, LanguageRules, ::testing::ValuesIn(kConversionStatements),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A hex literal with "&" takes the smallest type that holds its value.
const Case kHexLiterals[] = {
    {"small", "x = &h10&\nOut.Echo TypeName(x), x\n", "Integer 16\n"},
    {"all_bits", "x = &hffFFffFF&\nOut.Echo TypeName(x), x\n", "Integer -1\n"},
    {"all_but_one_bit", "x = &hffFFffFE&\nOut.Echo TypeName(x), x\n", "Integer -2\n"},
    {"three_digits", "x = &hffF&\nOut.Echo TypeName(x), x\n", "Integer 4095\n"},
    {"a_word_is_long", "x = &hffFF&\nOut.Echo TypeName(x), x\n", "Long 65535\n"},
};
INSTANTIATE_TEST_SUITE_P(HexLiterals, LanguageRules, ::testing::ValuesIn(kHexLiterals),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

const Case kConstantTypes[] = {
    {"help_button_is_long", "Out.Echo TypeName(vbMsgBoxHelpButton), vbMsgBoxHelpButton\n", "Long 16384\n"},
};
INSTANTIATE_TEST_SUITE_P(ConstantTypes, LanguageRules, ::testing::ValuesIn(kConstantTypes),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Null where a built-in wants a value: which error, or Null back.
#define NULL_ARG(NAME, EXPR, OUT) {NAME, "On Error Resume Next\nx = " EXPR "\nOut.Echo Err.Number, TypeName(x)\n", OUT}
const Case kNullArguments[] = {
    NULL_ARG("mid_text_start_null_length", "Mid(\"test\", \"a\", Null)", "94 Empty\n"),
    NULL_ARG("mid_zero_start_null_length", "Mid(\"test\", 0, Null)", "94 Empty\n"),
    NULL_ARG("mid_negative_start_null_length", "Mid(\"test\", -1, Null)", "94 Empty\n"),
    NULL_ARG("mid_null_text_bad_start", "Mid(Null, -1, -1)", "5 Empty\n"),
    NULL_ARG("join_null_element", "Join(Array(1, Null))", "13 Empty\n"),
    NULL_ARG("monthname_null_abbreviation", "MonthName(\"a\", Null)", "94 Empty\n"),
    NULL_ARG("formatnumber_null", "FormatNumber(Null)", "13 Empty\n"),
    NULL_ARG("formatnumber_null_digits", "FormatNumber(0.1, Null)", "94 Empty\n"),
    NULL_ARG("formatcurrency_null", "FormatCurrency(Null)", "13 Empty\n"),
    NULL_ARG("formatpercent_null", "FormatPercent(Null)", "13 Empty\n"),
    NULL_ARG("formatdatetime_null", "FormatDateTime(Null)", "13 Empty\n"),
    NULL_ARG("dateadd_null_date", "DateAdd(\"d\", 1, Null)", "0 Null\n"),
};
#undef NULL_ARG
INSTANTIATE_TEST_SUITE_P(NullArguments, LanguageRules, ::testing::ValuesIn(kNullArguments),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

const Case kErrRaise[] = {
    {"zero", "On Error Resume Next\nErr.Raise 0\nOut.Echo Err.Number, Err.Description\n",
        "5 Invalid procedure call or argument\n"},
    {"past_a_word", "On Error Resume Next\nErr.Raise &h10000&\nOut.Echo Err.Number, Err.Description\n",
        "5 Invalid procedure call or argument\n"},
    {"system_out_of_memory", "On Error Resume Next\nErr.Raise &h8007000E&\nOut.Echo Err.Number, Err.Description\n",
        "7 Out of memory\n"},
    {"later_raise_keeps_the_given_texts", R"(On Error Resume Next
Err.Raise 1, 2, "desc", "hf", 1
Err.Raise 5
Out.Echo Err.Number, Err.Source, Err.Description, Err.HelpFile, Err.HelpContext
)", "5 2 desc hf 1\n"},
};
INSTANTIATE_TEST_SUITE_P(ErrRaise, LanguageRules, ::testing::ValuesIn(kErrRaise),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ReDim of an array declared with bounds fails before its new bounds are worked out.
const Case kReDimOfFixedArrays[] = {
    {"global", "On Error Resume Next\nDim a(4)\nReDim a(\"abc\")\nOut.Echo Err.Number, UBound(a)\n", "10 4\n"},
    {"local", "Sub S\n On Error Resume Next\n Dim a(4)\n ReDim a(\"abc\")\n Out.Echo Err.Number, UBound(a)\nEnd Sub\nS\n",
        "10 4\n"},
    {"field", R"(Class C
  Public a(4)
  Sub Grow
    On Error Resume Next
    ReDim a("abc")
    Out.Echo Err.Number, UBound(a)
  End Sub
End Class
Set o = New C
o.Grow
)", "10 4\n"},
};
INSTANTIATE_TEST_SUITE_P(ReDimOfFixedArrays, LanguageRules, ::testing::ValuesIn(kReDimOfFixedArrays),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

const Case kBuiltInClassNames[] = {
    {"new_regexp_is_the_built_in", R"(Class RegExp
  Public Global
  Private Sub Class_Initialize
    Global = "mine"
  End Sub
End Class
Set r = New RegExp
r.Pattern = "b+"
Out.Echo r.Global, TypeName(r), r.Replace("abbc", "-")
)", "False IRegExp2 a-c\n"},
};
INSTANTIATE_TEST_SUITE_P(BuiltInClassNames, LanguageRules, ::testing::ValuesIn(kBuiltInClassNames),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Arrays larger than a script may have: "Out of memory", not the step budget.
const Case kRefusedAllocations[] = {
    {"one_dimension", "On Error Resume Next\nReDim a(2000000000)\nOut.Echo Err.Number, Err.Description, IsArray(a)\n",
        "7 Out of memory False\n"},
    {"two_dimensions", "On Error Resume Next\nReDim a(60000, 60000)\nOut.Echo Err.Number, Err.Description, IsArray(a)\n",
        "7 Out of memory False\n"},
    {"preserve", "On Error Resume Next\nReDim a(2)\na(2) = 5\nReDim Preserve a(2000000000)\nOut.Echo Err.Number, UBound(a), a(2)\n",
        "7 2 5\n"},
};
INSTANTIATE_TEST_SUITE_P(RefusedAllocations, LanguageRules, ::testing::ValuesIn(kRefusedAllocations),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(VbsLimits, RefusedAllocationStopsTheRunWithOutOfMemory)
{
    for (const char* script : {"ReDim a(2000000000)\nOut.Echo 1\n", "ReDim a(60000, 60000)\nOut.Echo 1\n"}) {
        Outcome r = runScript(script);
        ASSERT_FALSE(r.ok) << script;
        EXPECT_EQ(r.error.number, 7) << script;
        EXPECT_EQ(r.error.description, "Out of memory") << script;
        EXPECT_EQ(r.out, "");
    }
}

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


// Scripts that recurse through every way the engine calls script code. Each
// runs on a thread of its own with the stack given; the run must end with
// "Out of stack space" (or carry on past it under On Error Resume Next), and
// never take the program down.
struct Hostile {
    const char* name;
    const char* script;
    const char* out;  // what the script echoes
    bool ok;          // the run ends without an error (the script handles it)
};

const Hostile kHostile[] = {
    {"procedure", "Sub R(n)\n R n + 1\nEnd Sub\nR 1\n", "", false},
    {"property_get", "Class C\n Property Get P\n  P = Me.P\n End Property\nEnd Class\nSet o = New C\nx = o.P\n", "", false},
    {"property_let", "Class C\n Property Let P(v)\n  Me.P = v\n End Property\nEnd Class\nSet o = New C\no.P = 1\n", "", false},
    {"default_property",
        "Class C\n Public Default Property Get D(n)\n  D = Me(n + 1)\n End Property\nEnd Class\nSet o = New C\nx = o(1)\n", "",
        false},
    {"initializer", "Class C\n Private t\n Sub Class_Initialize\n  Set t = New C\n End Sub\nEnd Class\nSet o = New C\n", "", false},
    {"terminator_local", "Class C\n Sub Class_Terminate\n  Dim t\n  Set t = New C\n End Sub\nEnd Class\nSet o = New C\nSet o = Nothing\n",
        "", false},
    {"terminator_release",
        "Class C\n Sub Class_Terminate\n  Set t = New C\n  Set t = Nothing\n End Sub\nEnd Class\nSet o = New C\nSet o = Nothing\n", "",
        false},
    {"terminator_under_resume_next",
        "On Error Resume Next\nClass C\n Sub Class_Terminate\n  Dim t\n  Set t = New C\n End Sub\nEnd Class\n"
        "Set o = New C\nSet o = Nothing\nOut.Echo Err.Number, Err.Description\n",
        "28 Out of stack space\n", true},
    {"terminator_at_the_end_of_a_call",
        "Class C\n Sub Class_Terminate\n  Dim t\n  Set t = New C\n End Sub\nEnd Class\nSub S\n Dim o\n Set o = New C\nEnd Sub\nS\n", "",
        false},
    {"execute", "Sub R\n Execute \"R\"\nEnd Sub\nR\n", "", false},
    {"execute_global", "s = \"ExecuteGlobal s\"\nExecuteGlobal s\n", "", false},
    {"eval", "Function F(n)\n F = G(n + 1)\nEnd Function\nFunction G(n)\n G = Eval(\"F(n)\")\nEnd Function\nx = F(1)\n", "", false},
    {"getref", "Function F\n F = r() + 1\nEnd Function\nSet r = GetRef(\"F\")\nx = F()\n", "", false},
    {"deep_text_at_depth",
        "Sub R(n)\n Execute \"x = \" & String(60, \"(\") & \"1\" & String(60, \")\")\n R n + 1\nEnd Sub\nR 1\n", "", false},
};

struct StackRun {
    const char* script;
    Outcome result;
};

void runOnStack(size_t stackBytes, StackRun& run)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
    pthread_t thread;
    auto body = [](void* p) -> void* {
        auto* r = static_cast<StackRun*>(p);
        r->result = runScript(r->script, Locale::usEnglish(), 50'000'000);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

class HostileScripts : public ::testing::TestWithParam<std::tuple<Hostile, size_t>> {};

TEST_P(HostileScripts, StopWithOutOfStackSpace)
{
    const auto& [h, stack] = GetParam();
    StackRun run{h.script, {}};
    runOnStack(stack, run);
    EXPECT_EQ(run.result.ok, h.ok);
    if (!h.ok) {
        EXPECT_EQ(run.result.error.number, 28) << run.result.error.description;
        EXPECT_FALSE(run.result.error.compile);
    }
    EXPECT_EQ(run.result.out, h.out);
}

INSTANTIATE_TEST_SUITE_P(Limits, HostileScripts,
    ::testing::Combine(::testing::ValuesIn(kHostile), ::testing::Values(size_t(256) << 10, size_t(8) << 20)),
    [](const ::testing::TestParamInfo<std::tuple<Hostile, size_t>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param) >> 10) + "k";
    });

}  // namespace
}  // namespace qrv::vbs::test
