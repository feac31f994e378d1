// Scripts whose results the language reference fixes, grouped by the kind of
// rule: statement forms, calls, conversions, Null, the Err object, arrays,
// dates and Randomize. Errors a script can catch are printed through
// On Error Resume Next so one case checks the value and the error number.
#include "tests/platform/vbscript/harness.h"

#include <gtest/gtest.h>

namespace qrv::vbs::test {
namespace {

struct Case {
    const char* name;
    const char* script;
    const char* out;
    int error = 0;  // error the run stops with, 0 for a clean run
};

const Case kCases[] = {
    // ---- a statement after a Sub or Function header on the same line ----
    {"sub_header_statement_end_sub", "Sub t() x = 1 End Sub\nt\nOut.Echo \"ok\"\n", "ok\n"},
    {"sub_body_on_header_line", "Sub t() x = 1 : Out.Echo x End Sub\nt\n", "1\n"},
    {"function_body_on_header_line", "Function f(a) f = a * 3 End Function\nOut.Echo f(2)\n", "6\n"},
    {"sub_without_parens_body_on_header_line", "Sub s Out.Echo \"s\"\nEnd Sub\ns\n", "s\n"},
    {"class_method_body_on_header_line", "Class C\n Function g() g = 5 End Function\nEnd Class\nSet o = New C\nOut.Echo o.g\n", "5\n"},

    // ---- a callee in parentheses ----
    {"paren_callee_in_expression", "Function f(a) : f = a * 2 : End Function\ny = (f)(3)\nOut.Echo y, ((f))(7), (f)(1) + (f)(2)\n", "6 14 6\n"},
    {"paren_callee_with_call", "Sub s(a) : Out.Echo \"s\", a : End Sub\nCall (s)(5)\nCall (s) (6)\n", "s 5\ns 6\n"},
    {"paren_callee_class_method", "Class C\n Function g(a) : g = a + 1 : End Function\n Function h() : h = (g)(4) : End Function\nEnd Class\nSet o = New C\nOut.Echo o.h\n", "5\n"},
    {"paren_array_is_indexed", "Dim arr(3) : arr(2) = \"two\"\nv = (arr)(2)\nOut.Echo v\n", "two\n"},

    // ---- conversions ----
    {"numeric_conversions_refuse_boolean_words", R"(On Error Resume Next
x = CInt("TRUE") : Out.Echo Err.Number : Err.Clear
x = CLng("false") : Out.Echo Err.Number : Err.Clear
x = CSng("True") : Out.Echo Err.Number : Err.Clear
x = CCur("FALSE") : Out.Echo Err.Number : Err.Clear
x = CByte("True") : Out.Echo Err.Number : Err.Clear
Out.Echo CInt(" 12 "), CLng("-3"), CByte("7"), CBool("TRUE")
)", "13\n13\n13\n13\n13\n12 -3 7 True\n"},
    {"cbyte_of_booleans", "Out.Echo CByte(True), CByte(False), TypeName(CByte(True))\n", "255 0 Byte\n"},
    {"single_equals_double_literal", "Out.Echo CSng(3.3) = 3.3, 3.3 = CSng(3.3), CSng(0.1) <> 0.1, CSng(1.5) < 1.50000001\n",
        "True True False False\n"},
    {"not_of_boolean_strings", "If Not \"#FALSE#\" Then Out.Echo \"t\" Else Out.Echo \"f\"\nOut.Echo Not \"True\", Not \"#true#\", Not \"1\"\n",
        "t\nFalse False -2\n"},
    {"string_against_boolean_literal_spelling", "Out.Echo \"true\" <> True, \"True\" <> True, \"#true#\" <> True, \"False\" = False\n",
        "True False False True\n"},
    {"isnumeric_of_default_property", R"(Class N
  Public Default Property Get V : V = 42 : End Property
End Class
Class T
  Public Default Property Get V : V = "abc" : End Property
End Class
Out.Echo IsNumeric(New N), IsNumeric(New T)
)", "True False\n"},

    // ---- Null ----
    {"mid_of_null_is_null_after_checking_the_numbers", R"(On Error Resume Next
Out.Echo IsNull(Mid(Null, 2)), IsNull(Mid(Null, 1, 3))
x = Mid(Null, 0) : Out.Echo Err.Number : Err.Clear
x = Mid("abc", Null) : Out.Echo Err.Number : Err.Clear
x = Mid(Null, 1, -1) : Out.Echo Err.Number : Err.Clear
)", "True True\n5\n94\n5\n"},
    {"date_builders_refuse_null", R"(On Error Resume Next
x = DateSerial(Null, 1, 1) : Out.Echo Err.Number : Err.Clear
x = DateSerial(2000, 1, Null) : Out.Echo Err.Number : Err.Clear
x = TimeSerial(1, Null, 0) : Out.Echo Err.Number : Err.Clear
x = DateAdd("d", Null, #1/1/2000#) : Out.Echo Err.Number : Err.Clear
x = DateAdd("d", 1, Null) : Out.Echo Err.Number : Err.Clear
x = DateAdd(Null, 1, #1/1/2000#) : Out.Echo Err.Number : Err.Clear
)", "94\n94\n94\n94\n94\n94\n"},
    {"date_parts_of_null_are_null", "Out.Echo IsNull(Weekday(Null)), IsNull(Year(Null)), IsNull(Minute(Null)), IsNull(DatePart(\"d\", Null))\n",
        "True True True True\n"},
    {"weekday_checks_first_day_before_null", "On Error Resume Next\nx = Weekday(Null, 9) : Out.Echo Err.Number\n", "5\n"},
    {"join_with_a_null_element", "On Error Resume Next\nx = Join(Array(\"a\", Null, \"b\")) : Out.Echo Err.Number\nOut.Echo Join(Array(\"a\", Empty, 1), \"-\")\n",
        "94\na--1\n"},

    // ---- Err.Raise ----
    {"err_raise_numbers", R"(On Error Resume Next
Err.Raise 0 : Out.Echo Err.Number, Err.Description : Err.Clear
Err.Raise &h800A000D : Out.Echo Err.Number, Err.Description : Err.Clear
Err.Raise &h8007000E : Out.Echo Err.Number, Err.Description : Err.Clear
Err.Raise &h80020009 : Out.Echo Hex(Err.Number) : Err.Clear
Err.Raise 70000 : Out.Echo Err.Number, Err.Description : Err.Clear
Err.Raise vbObjectError + 5 : Out.Echo Err.Number - vbObjectError : Err.Clear
)", "5 Invalid procedure call or argument\n13 Type mismatch\n7 Out of memory\n80020009\n70000 Unknown runtime error\n5\n"},
    {"err_raise_keeps_help_and_uncleared_texts", R"(On Error Resume Next
Err.Raise 5000, "src", "desc", "help.chm", 12
Out.Echo Err.Number, Err.Source, Err.Description, Err.HelpFile, Err.HelpContext
Err.Raise 5001
Out.Echo Err.Number, Err.Source, Err.Description, Err.HelpFile, Err.HelpContext
Err.Raise 9
Out.Echo Err.Number, Err.Description
Err.Clear
Out.Echo "[" & Err.HelpFile & "]", Err.HelpContext
Err.HelpFile = "x.hlp" : Err.HelpContext = 3
Err.Raise 5002, "s2"
Out.Echo Err.Source, Err.Description, Err.HelpFile, Err.HelpContext
)", "5000 src desc help.chm 12\n5001 src desc help.chm 12\n9 Subscript out of range\n[] 0\ns2 Unknown runtime error x.hlp 3\n"},
    {"err_raise_uncaught_stops_with_its_number", "Err.Raise &h800A0035\n", "", 53},

    // ---- parts of a date round to the nearest second ----
    {"date_parts_round_to_the_second", "Out.Echo Minute(2.02083), Hour(2.02083), Second(2.02083), DatePart(\"n\", 2.02083)\n", "30 0 0 30\n"},
    {"half_second_rounds_up", "Out.Echo Second(0.0000057), Second(0.0000058), DatePart(\"s\", 0.0000058)\n", "0 1 1\n"},
    {"rounding_reaches_the_next_day", "Out.Echo Day(1.999995), Hour(1.999995), Month(1.999995), Year(1.999995)\n", "1 0 1 1900\n"},
    {"negative_dates_round_within_their_day", "Out.Echo Hour(-1.25), Minute(-1.9999999), Day(-1.9999999), Day(-1.25)\n", "6 0 30 29\n"},

    // ---- Randomize is a statement ----
    {"randomize_as_a_function_is_an_error", R"(On Error Resume Next
x = Randomize(1) : Out.Echo Err.Number : Err.Clear
x = Randomize : Out.Echo Err.Number : Err.Clear
y = 1 + Randomize() : Out.Echo Err.Number : Err.Clear
)", "13\n13\n13\n"},
    {"randomize_as_a_statement", "Randomize 3 : Randomize : Randomize(4) : Call Randomize(5)\nOut.Echo Rnd < 1\n", "True\n"},
    {"randomize_repeats_with_a_negative_rnd", "Rnd -1 : Randomize 7 : a = Rnd\nRnd -1 : Randomize 7 : b = Rnd\nOut.Echo a = b\n", "True\n"},

    // ---- arrays are made where Dim stands ----
    {"local_is_empty_before_its_dim", R"(Sub S
  Out.Echo TypeName(x), IsArray(x)
  Dim x(3)
  Out.Echo TypeName(x), UBound(x)
End Sub
S
)", "Empty False\nVariant() 3\n"},
    {"global_is_empty_before_its_dim", "Out.Echo TypeName(g)\nDim g(2), d()\nOut.Echo TypeName(g), UBound(g), TypeName(d)\n", "Empty\nVariant() 2 Variant()\n"},
    {"dim_in_a_loop_keeps_the_array", R"(Sub S
  For i = 1 To 3
    Dim a(2)
    a(i - 1) = i
  Next
  Out.Echo Join(a, ",")
End Sub
S
)", "1,2,3\n"},
    {"dim_fixed_array_still_refuses_redim", "On Error Resume Next\nDim f(2)\nReDim f(5)\nOut.Echo Err.Number, UBound(f)\n", "10 2\n"},
    {"redim_with_a_text_bound", "On Error Resume Next\nReDim a(\"abc\") : Out.Echo Err.Number : Err.Clear\nReDim b(\"2\") : Out.Echo Err.Number, UBound(b)\n",
        "13\n0 2\n"},

    // ---- literal and constant types ----
    {"hex_and_octal_literal_types", R"(Out.Echo TypeName(&h10&), TypeName(&h10), &h8000, TypeName(&h8000), &h8000&, TypeName(&h8000&)
Out.Echo &hFFFF&, &hFFFFFFFF, TypeName(&hFFFFFFFF), TypeName(&h10000), &o177777, TypeName(&o77&)
)", "Long Integer -32768 Integer 32768 Long\n65535 -1 Long Long -1 Long\n"},
    {"decimal_literal_types", "Out.Echo TypeName(32767), TypeName(32768), TypeName(2147483647), TypeName(2147483648), TypeName(1.0)\n",
        "Integer Long Long Double Double\n"},
    {"constant_types", "Out.Echo TypeName(vbRed), TypeName(vbOK), TypeName(vbCrLf), TypeName(vbTrue), TypeName(vbObjectError), TypeName(vbSunday), TypeName(vbString)\n",
        "Long Integer String Integer Long Integer Integer\n"},

    // ---- the RegExp object ----
    {"regexp_test_execute_and_matches", R"v(Set re = New RegExp
re.Pattern = "(\w+)@(\w+)\.com"
re.Global = True
re.IgnoreCase = True
s = "Mail bob@example.com or ANN@Test.COM today"
Out.Echo re.Test(s), re.Test("none here"), re.Global, re.IgnoreCase, re.Pattern
Set ms = re.Execute(s)
Out.Echo ms.Count
For Each m In ms
  Out.Echo m.Value, m.FirstIndex, m.Length, m.SubMatches(0), m.SubMatches.Count, m
Next
Out.Echo ms(1).SubMatches(1), ms.Item(0).SubMatches.Item(1)
)v", "True False True True (\\w+)@(\\w+)\\.com\n2\nbob@example.com 5 15 bob 2 bob@example.com\nANN@Test.COM 24 12 ANN 2 ANN@Test.COM\nTest example\n"},
    {"regexp_first_match_only_without_global", R"v(Set re = New RegExp
re.Pattern = "a(b)?"
Out.Echo re.Execute("xa ab").Count, re.Replace("aa ab", "X")
re.Global = True
Out.Echo re.Execute("xa ab").Count, re.Replace("aa ab", "X"), IsEmpty(re.Execute("xa")(0).SubMatches(0))
)v", "1 Xa ab\n2 XX X True\n"},
    {"regexp_replace_references", R"v(Set re = New RegExp
re.Pattern = "(\d+)-(\d+)"
re.Global = True
Out.Echo re.Replace("1-2 and 30-40", "$2-$1"), re.Replace("5-6", "[$&]"), re.Replace("5-6", "$$")
)v", "2-1 and 40-30 [5-6] $\n"},
    {"regexp_case_multiline_and_characters", R"v(Set re = New RegExp
re.Pattern = "^b"
Out.Echo re.Test("a" & vbLf & "b"), re.Test("B")
re.Multiline = True : re.IgnoreCase = True
Out.Echo re.Test("a" & vbLf & "B")
re.Pattern = "ü+"
Set m = re.Execute("aäüüx")(0)
Out.Echo m.FirstIndex, m.Length, m.Value
)v", "False False\nTrue\n2 2 üü\n"},
    {"regexp_errors", R"v(On Error Resume Next
Set re = New RegExp
re.Pattern = "("
x = re.Test("a") : Out.Echo Err.Number, Err.Description : Err.Clear
re.Pattern = "a"
x = re.Execute("b")(0) : Out.Echo Err.Number : Err.Clear
x = re.Test(Null) : Out.Echo Err.Number : Err.Clear
)v", "5017 Syntax error in regular expression\n5\n94\n"},
    {"class_named_regexp_takes_precedence", "Class RegExp\n Public Pattern\nEnd Class\nSet r = New RegExp\nOut.Echo TypeName(r)\n", "RegExp\n"},
};

class LanguageReference : public ::testing::TestWithParam<Case> {};

TEST_P(LanguageReference, GivesTheReferenceResult)
{
    const Case& c = GetParam();
    Outcome r = runScript(c.script);
    EXPECT_EQ(r.out, c.out);
    if (c.error == 0) {
        EXPECT_TRUE(r.ok) << r.error.number << " at " << r.error.line + 1 << "," << r.error.column + 1 << ": "
                          << r.error.description;
    } else {
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.number, c.error) << r.error.description;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, LanguageReference, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qrv::vbs::test
