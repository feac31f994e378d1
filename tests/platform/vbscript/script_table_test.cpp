// A table of scripts with the output they print or the error they stop with
// (number, line and column counted from 1).
#include "tests/platform/vbscript/harness.h"

#include <gtest/gtest.h>

namespace qrv::vbs::test {
namespace {

// Runs VBScript snippets through `runScript` and checks the exact text they print and, for scripts
// that must fail, the number and place of the error. A table row is the only input: GoogleTest
// turns it into a test of its own, the test body runs its script once, and the result is compared
// with the other fields of the same row. The expected error number also acts as a switch between a
// run that must finish and one that must stop. Tests share nothing here but the constant table, so
// a new behaviour is covered by adding a row and leaving the code below alone.
struct Case {
    // Becomes the last part of the GoogleTest name through the lambda at the end, so the row
    // "overflow" runs as Scripts/ScriptTable.PrintsExpectedOutputOrError/overflow and can be
    // picked with a filter. GoogleTest accepts only letters, digits and underscores here and needs
    // the names in one instantiation to be unique. A space, a hyphen or a duplicate stops the
    // whole test program while it registers tests, not just the row at fault.
    const char* name;
    const char* script;
    const char* out;     // expected output (lines joined with \n)
    // The default lets a row for a clean run end after its output. A nonzero value means the
    // script must stop with an error nobody caught. Errors caught by On Error Resume Next do not
    // belong here: the script prints `Err.Number` and they are checked as output, with this field
    // left at 0. The row on_error_resume_next uses both ways. It prints 11 and 13 while errors are
    // being resumed, then turns that off with On Error GoTo 0, and its last division by zero stops
    // the run with 11.
    int error = 0;       // expected error number, 0 for a clean run
    int line = 0;        // 1-based
    int column = 0;      // 1-based
};

const Case kCases[] = {
    // ---- statements and syntax ----
    {"comments_and_separators", R"(Rem a comment
' another
Out.Echo 1 : Out.Echo 2 ' trailing
Out.Echo 3 + _
   4
)", "1\n2\n7\n"},
    {"option_explicit_undefined", "Option Explicit\nDim a\na = 1\nb = 2\nOut.Echo a\n", "", 500, 4, 1},
    {"implicit_variables", "a = 1\nb = a + 1\nOut.Echo b\n", "2\n"},
    {"const_and_illegal_assignment", "Const K = 5, S = \"x\"\nOut.Echo K, S\nK = 6\n", "5 x\n", 501, 3, 1},
    {"negative_const", "Const N = -3\nOut.Echo N * 2\n", "-6\n"},
    {"if_block_elseif_else", R"(For i = 1 To 4
  If i = 1 Then
    Out.Echo "one"
  ElseIf i = 2 Then
    Out.Echo "two"
  ElseIf i = 3 Then Out.Echo "three"
  Else
    Out.Echo "many"
  End If
Next
)", "one\ntwo\nthree\nmany\n"},
    {"single_line_if", "x = 3\nIf x > 2 Then Out.Echo \"a\" : Out.Echo \"b\" Else Out.Echo \"c\"\nIf x > 5 Then Out.Echo \"d\" Else Out.Echo \"e\" : Out.Echo \"f\"\n", "a\nb\ne\nf\n"},
    {"select_case", R"(Function Kind(v)
  Select Case v
    Case 1, 2, 3
      Kind = "low"
    Case "9"
      Kind = "nine"
    Case Else
      Kind = "other"
  End Select
End Function
Out.Echo Kind(2), Kind(9), Kind(7)
)", "low nine other\n"},
    {"for_step_and_exit", R"(For i = 10 To 1 Step -4
  Out.Echo i
Next
For i = 1 To 100
  If i = 3 Then Exit For
Next
Out.Echo "after", i
For i = 1 To 0
  Out.Echo "never"
Next
Out.Echo i
)", "10\n6\n2\nafter 3\n1\n"},
    {"for_fractional_step", "For x = 0 To 1 Step 0.25 : s = s & x & \";\" : Next\nOut.Echo s\n", "0;0.25;0.5;0.75;1;\n"},
    {"for_each_array_and_exit", R"(For Each v In Array(3, "a", 2.5)
  If TypeName(v) = "Double" Then Exit For
  Out.Echo TypeName(v), v
Next
)", "Integer 3\nString a\n"},
    {"exit_do_from_inner_for", "Do\n  For i = 1 To 3\n    If i = 2 Then Exit Do\n  Next\nLoop\nOut.Echo i\n", "2\n"},
    {"do_loops_all_forms", R"(i = 0
Do While i < 3 : i = i + 1 : Loop
Out.Echo i
Do Until i = 0 : i = i - 1 : Loop
Out.Echo i
Do : i = i + 2 : Loop While i < 5
Out.Echo i
Do : i = i - 1 : Loop Until i < 3
Out.Echo i
Do
  i = i + 1
  If i > 7 Then Exit Do
Loop
Out.Echo i
)", "3\n0\n6\n2\n8\n"},
    {"while_wend", "n = 0\nWhile n < 4\n n = n + 1\nWend\nOut.Echo n\n", "4\n"},
    {"with_block", R"(Class C
  Public A, B
End Class
Set o = New C
With o
  .A = 1
  .B = .A + 1
End With
Out.Echo o.A, o.B
)", "1 2\n"},
    {"exit_sub_and_function", R"(Function F(x)
  F = "small"
  If x < 10 Then Exit Function
  F = "big"
End Function
Sub S()
  Out.Echo "in"
  Exit Sub
  Out.Echo "not reached"
End Sub
Out.Echo F(1), F(20)
S
)", "small big\nin\n"},
    {"procedures_hoisted", "Out.Echo Twice(4)\nFunction Twice(n)\n Twice = n * 2\nEnd Function\n", "8\n"},
    {"recursion", "Function Fib(n)\n If n < 2 Then Fib = n Else Fib = Fib(n - 1) + Fib(n - 2)\nEnd Function\nOut.Echo Fib(20)\n", "6765\n"},
    {"private_public_globals", "Private a\nPublic b\na = 1 : b = 2\nOut.Echo a + b\n", "3\n"},

    // ---- calls: parentheses and ByRef ----
    {"byref_default", R"(Sub Inc(x)
  x = x + 1
End Sub
v = 1
Inc v
Out.Echo v
Inc (v)
Out.Echo v
Call Inc(v)
Out.Echo v
Inc v + 0
Out.Echo v
)", "2\n2\n3\n3\n"},
    {"byval_and_byref", R"(Sub T(ByVal a, ByRef b)
  a = a * 10 : b = b * 10
End Sub
x = 1 : y = 2
T x, y
Out.Echo x, y
T (x), (y)
Out.Echo x, y
)", "1 20\n1 20\n"},
    {"byref_array_element", R"(Sub SetIt(e)
  e = "set"
End Sub
Dim a(2)
SetIt a(1)
Out.Echo a(1)
)", "set\n"},
    {"function_result_byref_in_expression", R"(Function AddOne(n)
  n = n + 1
  AddOne = n
End Function
k = 5
r = AddOne(k)
Out.Echo r, k
r = AddOne((k))
Out.Echo r, k
)", "6 6\n7 6\n"},
    {"sub_call_with_parens_two_args", "Sub S(a, b)\nEnd Sub\nS(1, 2)\n", "", 1044, 3, 2},
    {"paren_first_argument_expression", "Sub S(a, b)\n Out.Echo a, b\nEnd Sub\nS (1) + 2, 3\n", "3 3\n"},
    {"wrong_argument_count", "Sub S(a)\nEnd Sub\nS 1, 2\n", "", 450, 3, 1},
    {"undefined_sub", "Out.Echo 1\nNoSuchSub 3\n", "1\n", 13, 2, 1},
    {"getref", "Function Sq(x)\n Sq = x * x\nEnd Function\nSet f = GetRef(\"Sq\")\nOut.Echo f(7)\n", "49\n"},

    // ---- arrays ----
    {"arrays_multi_dim", R"(Dim m(2, 3)
For i = 0 To 2
  For j = 0 To 3
    m(i, j) = i * 10 + j
  Next
Next
Out.Echo m(2, 3), m(1, 0), UBound(m, 1), UBound(m, 2), LBound(m, 2)
)", "23 10 2 3 0\n"},
    {"redim_preserve", R"(ReDim a(1)
a(0) = "x" : a(1) = "y"
ReDim Preserve a(3)
Out.Echo a(0), a(1), IsEmpty(a(3)), UBound(a)
ReDim a(0)
Out.Echo IsEmpty(a(0)), UBound(a)
)", "x y True 3\nTrue 0\n"},
    {"redim_fixed_array", "Dim a(3)\nReDim a(5)\n", "", 10, 2, 1},
    {"subscript_out_of_range", "Dim a(3)\nOut.Echo a(4)\n", "", 9, 2, 1},
    {"arrays_are_values", "a = Array(1, 2)\nb = a\nb(0) = 9\nOut.Echo a(0), b(0)\n", "1 9\n"},
    {"erase", "Dim f(2)\nf(1) = 5\nErase f\nOut.Echo IsEmpty(f(1)), UBound(f)\nReDim d(3)\nErase d\nOut.Echo IsArray(d)\nOut.Echo UBound(d)\n", "True 2\nTrue\n", 9, 8, 1},
    {"array_of_arrays", "a = Array(Array(1, 2), Array(3, 4))\nOut.Echo a(1)(0), UBound(a(0))\n", "3 1\n"},
    {"empty_split", "s = Split(\"\")\nOut.Echo UBound(s), LBound(s)\n", "-1 0\n"},
    {"index_expression_replaces_the_array", R"(Function Clobber()
  a = "now a string"
  Clobber = 0
End Function
Sub S(e)
End Sub
On Error Resume Next
a = Array(1, 2, 3)
x = a(Clobber())
Out.Echo x, Err.Number
a = Array(1, 2, 3)
a(Clobber()) = 5
Out.Echo a, Err.Number
Err.Clear
a = Array(1, 2, 3)
S a(Clobber())
Out.Echo a, Err.Number
)", "1 0\nnow a string 13\nnow a string 13\n"},
    {"dynamic_array_declared_empty", "Dim d()\nOut.Echo IsArray(d)\nReDim d(2)\nd(2) = 1\nOut.Echo d(2)\n", "True\n1\n"},

    // ---- classes ----
    {"class_properties", R"(Class Temp
  Private m_c
  Public Property Get Celsius
    Celsius = m_c
  End Property
  Public Property Let Celsius(v)
    If v < -273.15 Then Err.Raise 5
    m_c = v
  End Property
  Public Property Get Fahrenheit
    Fahrenheit = m_c * 9 / 5 + 32
  End Property
  Private Sub Class_Initialize()
    m_c = 20
  End Sub
End Class
Set t = New Temp
Out.Echo t.Celsius, t.Fahrenheit
t.Celsius = 100
Out.Echo t.Fahrenheit, TypeName(t)
t.Celsius = -300
)", "20 68\n212 Temp\n", 5, 7, 25},
    {"class_set_property_and_me", R"(Class Node
  Public Value
  Private m_next
  Public Property Set NextNode(n)
    Set m_next = n
  End Property
  Public Property Get NextNode
    Set NextNode = m_next
  End Property
  Public Function Self()
    Set Self = Me
  End Function
End Class
Set a = New Node : a.Value = 1
Set b = New Node : b.Value = 2
Set a.NextNode = b
Out.Echo a.NextNode.Value, a.Self.Value, a Is a.Self, a Is b
)", "2 1 True False\n"},
    {"class_default_property", R"(Class Box
  Private v
  Public Default Property Get Item(i)
    Item = v * i
  End Property
  Public Sub Init(x)
    v = x
  End Sub
End Class
Set b = New Box
b.Init 3
Out.Echo b(2), b.Item(4)
)", "6 12\n"},
    {"class_field_declared_after_methods", R"(Class Buf
  Public Sub Grow(n)
    ReDim Preserve items(n)
    items(n) = n
  End Sub
  Public Function Top()
    Top = items(UBound(items))
  End Function
  Private items
End Class
Set b = New Buf
b.Grow 3
b.Grow 5
Out.Echo b.Top(), IsEmpty(items)
)", "5 True\n"},
    {"default_member_returning_itself", "Class S\n Public Default Property Get Self\n  Set Self = Me\n End Property\nEnd Class\nSet o = New S\nx = o\n", "", 438, 7, 1},
    {"class_private_member_hidden", "Class K\n Private x\nEnd Class\nSet obj = New K\nobj.x = 1\n", "", 438, 5, 1},
    {"class_terminate", R"(Class T
  Private Sub Class_Terminate()
    Out.Echo "bye"
  End Sub
End Class
Set obj = New T
Out.Echo "made"
Set obj = Nothing
Out.Echo "done"
)", "made\nbye\ndone\n"},
    {"nothing_member", "Set o = Nothing\nOut.Echo o.Name\n", "", 424, 2, 1},
    {"set_requires_object", "Set x = 5\n", "", 424, 1, 1},
    {"undefined_class", "Set x = New Nope\n", "", 506, 1, 1},

    // ---- errors ----
    {"on_error_resume_next", R"(On Error Resume Next
x = 1 / 0
Out.Echo Err.Number, Err.Description
Err.Clear
Out.Echo Err.Number
y = CInt("abc")
Out.Echo Err.Number
On Error GoTo 0
Out.Echo Err.Number
z = 1 / 0
)", "11 Division by zero\n0\n13\n0\n", 11, 10, 1},
    {"error_propagates_to_caller_handler", R"(Sub Bad()
  Out.Echo "before"
  x = 1 / 0
  Out.Echo "not reached"
End Sub
On Error Resume Next
Bad
Out.Echo "after", Err.Number
)", "before\nafter 11\n"},
    {"err_raise_custom", R"(On Error Resume Next
Err.Raise vbObjectError + 1, "Src", "Mine"
Out.Echo Err.Number - vbObjectError, Err.Source, Err.Description
Err.Raise 9
Out.Echo Err.Number, Err.Description
)", "1 Src Mine\n9 Mine\n"},
    {"exit_sub_clears_err", R"(Sub Quiet(leave)
  On Error Resume Next
  x = 1 / 0
  If leave Then Exit Sub
End Sub
Quiet False
Out.Echo Err.Number
Quiet True
Out.Echo Err.Number
)", "11\n0\n"},
    {"uncaught_error_in_procedure_reports_its_line", "Sub S()\n  x = 1\n  y = CLng(\"q\")\nEnd Sub\nS\n", "", 13, 3, 3},
    {"overflow", "Out.Echo CInt(40000)\n", "", 6, 1, 1},
    {"division_by_zero", "x = 5 \\ 0\n", "", 11, 1, 1},
    {"invalid_use_of_null", "x = CLng(Null)\n", "", 94, 1, 1},
    {"object_refused", "Set fso = CreateObject(\"Scripting.FileSystemObject\")\n", "", 429, 1, 1},
    {"getobject_refused", "Set x = GetObject(\"winmgmts:\")\n", "", 429, 1, 1},
    {"loadpicture_refused", "x = LoadPicture(\"a.bmp\")\n", "", 429, 1, 1},

    // ---- syntax errors: reported before anything runs ----
    {"syntax_missing_then", "Out.Echo 1\nIf x Out.Echo 2\n", "", 1017, 2, 6},
    {"syntax_missing_end_if", "Out.Echo 1\nIf x Then\n  y = 1\n", "", 1014, 4, 1},
    {"syntax_unterminated_string", "Out.Echo 1\nx = \"abc\n", "", 1033, 2, 5},
    {"syntax_expected_expression", "Out.Echo 1\nx = \n", "", 1023, 2, 5},
    {"syntax_next_without_for", "Out.Echo 1\nNext\n", "", 1055, 2, 1},
    {"syntax_invalid_character", "Out.Echo 1\nx = 1 ? 2\n", "", 1032, 2, 7},
    {"syntax_exit_outside_loop", "Exit For\n", "", 1039, 1, 6},
    {"syntax_name_redefined", "Dim a\nDim a\n", "", 1041, 2, 5},
    {"syntax_end_of_statement", "x = 1 2\n", "", 1025, 1, 7},
    {"syntax_end_sub_expected", "Sub S()\n x = 1\nEnd Function\n", "", 1016, 3, 5},
    {"syntax_property_arguments_inconsistent", "Class C\n Property Get P(i)\n End Property\n Property Let P(v)\n End Property\nEnd Class\n", "", 1051, 4, 2},
    {"syntax_loop_without_do", "Loop\n", "", 1038, 1, 1},

    // ---- values and operators ----
    {"integer_promotion", "Out.Echo TypeName(32767 + 1), TypeName(2147483647 + 1), TypeName(1 + 1), TypeName(CByte(255) + CByte(1))\n",
        "Long Double Integer Integer\n"},
    {"division_types", "Out.Echo 7 / 2, 7 \\ 2, -7 \\ 2, 7 Mod 3, -7 Mod 3, 2 ^ 10, TypeName(4 / 2)\n", "3.5 3 -3 1 -1 1024 Double\n"},
    {"unary_minus_and_power", "Out.Echo -2 ^ 2, 2 ^ -1, -(3)\n", "4 0.5 -3\n"},
    {"hex_octal_literals", "Out.Echo &HFF, &HFFFF, &HFFFF&, &H10000, &O17, &HFFFFFFFF\n", "255 -1 65535 65536 15 -1\n"},
    {"booleans", "Out.Echo True, CInt(True), True + True, Not True, TypeName(True + True)\n", "True -1 -2 False Integer\n"},
    {"logical_bitwise", "Out.Echo 5 And 3, 5 Or 3, 5 Xor 3, Not 5, True Eqv False, False Imp True, 12 Imp 5\n", "1 7 6 -6 False True -9\n"},
    {"string_number_compare", R"(a = 10 : b = "9"
Out.Echo a > b, a = 10, "10" = 10, 10 = "10", "abc" < "abd", "a" < "B"
)", "False True True True True False\n"},
    {"literals_decide_how_strings_and_numbers_compare", R"(n = 5 : s = "5" : t = "abc"
Out.Echo n = "5", s = 5, n = s, n < t, "10" = 10, s = -5
Select Case n
  Case "x" : Out.Echo "x"
  Case 5 : Out.Echo "five"
End Select
Out.Echo t = 1
)", "True True False True True False\nfive\n", 13, 7, 1},
    {"empty_and_null", R"(Out.Echo IsEmpty(e), e = 0, e = "", Len(e), TypeName(e + 1)
n = Null
Out.Echo IsNull(n + 1), IsNull(n = 1), n & "x", IsNull(n And False), n And False, n Or True
)", "True True True 0 Integer\nTrue True x False False True\n"},
    {"concat_and_plus", "Out.Echo \"1\" + \"2\", \"1\" + 2, 1 & 2, TypeName(\"1\" + 2)\n", "12 3 12 Double\n"},
    {"type_mismatch_plus", "x = \"abc\" + 1\n", "", 13, 1, 1},
    {"double_formatting", "Out.Echo 0.1 + 0.2, 1 / 3, 1E+20, 1.5E-07, 123456789012345, 1234567890123456, 100000, 0.0001, 1 / 7 / 10, 9.2 * 100, CSng(\"0.01\") + 0.01, CSng(0.01) + CSng(0.01)\n",
        "0.3 0.333333333333333 1E+20 0.00000015 123456789012345 1.23456789012346E+15 100000 0.0001 1.42857142857143E-02 920 1.99999997764826E-02 0.02\n"},
    {"currency", "Out.Echo CCur(1.23456), TypeName(CCur(1)), CCur(10) / 4, CCur(0.1) * 3\n", "1.2346 Currency 2.5 0.3\n"},
    {"vartype_values", "Out.Echo VarType(Empty), VarType(Null), VarType(1), VarType(100000), VarType(1.5), VarType(\"s\"), VarType(True), VarType(Array()), VarType(Now)\n",
        "0 1 2 3 5 8 11 8204 7\n"},
    {"date_literals_and_arithmetic", R"(d = #3/1/2024#
Out.Echo d, d - 1, TypeName(d - 1), #3/1/2024# - #2/1/2024#, #1/1/2024 2:30:00 PM#, #14:30#
)", "3/1/2024 2/29/2024 Date 29 1/1/2024 2:30:00 PM 2:30:00 PM\n"},

    // ---- conversions ----
    {"conversions_rounding", "Out.Echo CInt(2.5), CInt(3.5), CInt(-2.5), CLng(\"12\"), CByte(1.5), Int(-1.5), Fix(-1.5), Round(2.5), Round(3.5), Round(1.2345, 2)\n",
        "2 4 -2 12 2 -2 -1 2 4 1.23\n"},
    {"cstr_and_cbool", "Out.Echo CStr(1.5), CStr(True), CBool(\"false\"), CBool(2), CBool(\"1\"), CDbl(\"1e3\"), CDbl(\"  12.5  \")\n",
        "1.5 True False True True 1000 12.5\n"},
    {"cbool_bad_string", "x = CBool(\"maybe\")\n", "", 13, 1, 1},
    {"isnumeric_isdate", "Out.Echo IsNumeric(\"1.5\"), IsNumeric(\"1,000\"), IsNumeric(\"abc\"), IsNumeric(Empty), IsNumeric(Null), IsDate(\"2024-02-30\"), IsDate(\"2024-02-29\"), IsDate(#1/1/2000#)\n",
        "True True False True False False True True\n"},
    {"hex_oct", "Out.Echo Hex(255), Hex(-1), Hex(CLng(-1)), Hex(65536), Oct(8), Oct(-1)\n", "FF FFFF FFFFFFFF 10000 10 177777\n"},
    {"cdate_parsing", "Out.Echo CDate(\"2024-03-05\"), CDate(\"March 5, 2024\"), CDate(\"5 Mar 2024 10:15\"), CDate(\"13/1/2024\")\n",
        "3/5/2024 3/5/2024 3/5/2024 10:15:00 AM 1/13/2024\n"},

    // ---- built-in functions ----
    {"string_functions", R"(s = "Hello World"
Out.Echo Len(s), Left(s, 5), Right(s, 5), Mid(s, 7), Mid(s, 7, 3), UCase(s), LCase(s)
Out.Echo InStr(s, "o"), InStr(6, s, "o"), InStr(1, s, "WORLD", 1), InStr(s, "z"), InStrRev(s, "o"), InStrRev(s, "o", 7)
Out.Echo Replace(s, "o", "0"), Replace(s, "O", "_", 1, 1, 1), Replace(s, "l", "L", 4), StrReverse("abc")
Out.Echo "[" & Trim("  a  ") & "]", "[" & LTrim("  a  ") & "]", "[" & RTrim("  a  ") & "]", Space(3) & "|", String(3, "ab"), String(2, 65)
Out.Echo StrComp("a", "A"), StrComp("a", "A", 1), StrComp("b", "a"), Asc("A"), Chr(97), AscW(ChrW(8364))
)", "11 Hello World World Wor HELLO WORLD hello world\n5 8 7 0 8 5\nHell0 W0rld Hell_ World Lo WorLd cba\n[a] [a  ] [  a]    | aaa AA\n1 0 1 65 a 8364\n"},
    {"split_join_filter", R"(p = Split("a,b,,c", ",")
Out.Echo UBound(p), p(3), Join(p, "|")
Out.Echo Join(Split("a-b-c-d", "-", 2), "|"), Join(Split("aXbxc", "x", -1, 1), "|")
f = Filter(Array("apple", "banana", "cherry"), "an")
Out.Echo UBound(f), f(0), Join(Filter(Array("apple", "banana"), "an", False))
)", "3 c a|b||c\na|b-c-d a|b|c\n0 banana apple\n"},
    {"math_functions", "Out.Echo Abs(-3), Sgn(-2), Sgn(0), Sqr(16), Int(Exp(1) * 1000), Int(Log(100) * 1000), Round(Atn(1) * 4, 5), Round(Sin(0), 2), Cos(0)\n",
        "3 -1 0 4 2718 4605 3.14159 0 1\n"},
    {"sqr_negative", "x = Sqr(-1)\n", "", 5, 1, 1},
    {"rnd_sequence_repeatable", "x = Rnd(-1)\nRandomize 5\na = Rnd\nx = Rnd(-1)\nRandomize 5\nb = Rnd\nOut.Echo a = b, a >= 0 And a < 1\n", "True True\n"},
    {"date_functions", R"(d = #2024-03-05 13:45:10#
Out.Echo Year(d), Month(d), Day(d), Hour(d), Minute(d), Second(d), Weekday(d), WeekdayName(Weekday(d)), MonthName(3, True)
Out.Echo DateSerial(2024, 14, 1), DateSerial(2024, 3, 0), TimeSerial(25, 0, 0), DateValue(d), TimeValue(d)
Out.Echo DateAdd("m", 1, #1/31/2024#), DateAdd("d", -1, #3/1/2024#), DateAdd("h", 36, #1/1/2024#), DateAdd("yyyy", 1, #2/29/2024#)
Out.Echo DateDiff("d", #1/1/2024#, #12/31/2024#), DateDiff("m", #1/31/2024#, #2/1/2024#), DateDiff("yyyy", #12/31/2023#, #1/1/2024#), DateDiff("h", #1/1/2024#, #1/2/2024 6:00#)
Out.Echo DatePart("q", d), DatePart("y", d), DatePart("ww", #1/1/2024#), DatePart("w", d, vbMonday)
)", "2024 3 5 13 45 10 3 Tuesday Mar\n2/1/2025 2/29/2024 12/31/1899 1:00:00 AM 3/5/2024 1:45:10 PM\n2/29/2024 2/29/2024 1/2/2024 12:00:00 PM 2/28/2025\n365 1 1 30\n1 65 1 2\n"},
    {"format_functions", R"(Out.Echo FormatNumber(1234567.891), FormatNumber(1234.5, 0), FormatNumber(0.5, 2, 0), FormatNumber(-3.5, 1, -1, -1), FormatNumber(1234.5, 1, -1, 0, 0)
Out.Echo FormatCurrency(1234.5), FormatPercent(0.125), FormatPercent(0.5, 0)
d = #2024-03-05 13:45:10#
Out.Echo FormatDateTime(d), "|", FormatDateTime(d, vbLongDate), "|", FormatDateTime(d, vbShortDate), "|", FormatDateTime(d, vbLongTime), "|", FormatDateTime(d, vbShortTime)
)", "1,234,567.89 1,235 .50 (3.5) 1234.5\n$1,234.50 12.50% 50%\n3/5/2024 1:45:10 PM | Tuesday, March 5, 2024 | 3/5/2024 | 1:45:10 PM | 13:45\n"},
    {"typename_values", "Out.Echo TypeName(1), TypeName(1.5), TypeName(\"\"), TypeName(Empty), TypeName(Null), TypeName(Nothing), TypeName(Array()), TypeName(CSng(1))\n",
        "Integer Double String Empty Null Nothing Variant() Single\n"},
    {"vb_constants", "Out.Echo Len(vbCrLf), Asc(vbTab), vbYes, vbTextCompare, vbObjectError, vbRed, vbLongDate, vbArray, Len(vbNullString)\n",
        "2 9 6 1 -2147221504 255 1 8192 0\n"},
    {"rgb", "Out.Echo RGB(255, 0, 0), RGB(0, 0, 255), RGB(300, 1, 1)\n", "255 16711680 66047\n"},
    {"script_engine", "Out.Echo ScriptEngine, ScriptEngineMajorVersion\n", "VBScript 5\n"},
    {"eval_execute", R"(x = 2
Out.Echo Eval("x * 21"), Eval("x = 2")
Execute "y = x + 1 : Out.Echo y"
ExecuteGlobal "Function G(n) : G = n + 100 : End Function"
Out.Echo G(1)
Sub Local()
  Dim a
  a = 5
  Execute "a = a * 2"
  Out.Echo a, Eval("a + 1")
End Sub
Local
)", "42 True\n3\n101\n10 11\n"},
    {"execute_syntax_error", "On Error Resume Next\nExecute \"x = \"\nOut.Echo Err.Number\n", "1023\n"},
    {"msgbox_without_host", "Out.Echo MsgBox(\"hi\"), IsEmpty(InputBox(\"q\"))\n", "1 True\n"},

    // ---- the skeleton of a new script ----
    {"new_script_skeleton", "OPTION EXPLICIT\r\nrem * File:\tFile Open.script\r\nrem * Author:\t\r\nrem * Date:\tTuesday, March 5, 2024\r\nFunction MyFunction()\r\nEnd Function\r\n\r\nMyFunction()", ""},

    // ==== results fixed by the language reference; catchable errors are
    // printed through On Error Resume Next ====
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

    {"conversion_as_a_statement", R"(On Error Resume Next
Call CInt(1) : Out.Echo Err.Number : Err.Clear
CStr 5 : Out.Echo Err.Number : Err.Clear
Call CDate(#1/2/2000#) : Out.Echo Err.Number : Err.Clear
Sub S
  Call CBool(1)
  Out.Echo "not reached"
End Sub
S : Out.Echo Err.Number : Err.Clear
Call Len("x") : Out.Echo Err.Number
)", "458\n13\n458\n13\n0\n"},
    {"conversion_as_a_statement_converts_first", R"(On Error Resume Next
Call CInt(40000) : Out.Echo Err.Number : Err.Clear
Call CLng("x") : Out.Echo Err.Number : Err.Clear
Call CByte(-1) : Out.Echo Err.Number : Err.Clear
)", "6\n13\n6\n"},
    {"conversion_as_a_statement_uncaught", "x = 1\nCall CDbl(x)\n", "", 458, 2, 6},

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
)", "94\n94\n94\n94\n0\n94\n"},
    {"date_parts_of_null_are_null", "Out.Echo IsNull(Weekday(Null)), IsNull(Year(Null)), IsNull(Minute(Null)), IsNull(DatePart(\"d\", Null))\n",
        "True True True True\n"},
    {"weekday_checks_first_day_before_null", "On Error Resume Next\nx = Weekday(Null, 9) : Out.Echo Err.Number\n", "5\n"},
    {"join_with_a_null_element", "On Error Resume Next\nx = Join(Array(\"a\", Null, \"b\")) : Out.Echo Err.Number\nOut.Echo Join(Array(\"a\", Empty, 1), \"-\")\n",
        "13\na--1\n"},

    {"monthname_refuses_null", R"(On Error Resume Next
x = MonthName(Null) : Out.Echo Err.Number : Err.Clear
x = MonthName(2, Null) : Out.Echo Err.Number : Err.Clear
x = MonthName(13, Null) : Out.Echo Err.Number : Err.Clear
x = MonthName(Null, True) : Out.Echo Err.Number : Err.Clear
Out.Echo MonthName(2, False)
)", "94\n94\n94\n94\nFebruary\n"},
    {"format_functions_refuse_null", R"(On Error Resume Next
x = FormatNumber(Null) : Out.Echo Err.Number, IsNull(x) : Err.Clear
x = FormatCurrency(Null) : Out.Echo Err.Number : Err.Clear
x = FormatPercent(Null, 1) : Out.Echo Err.Number : Err.Clear
x = FormatDateTime(Null) : Out.Echo Err.Number : Err.Clear
x = FormatNumber(1.5, Null) : Out.Echo Err.Number : Err.Clear
x = FormatCurrency(1, 2, , Null) : Out.Echo Err.Number : Err.Clear
x = FormatDateTime(#1/2/2000#, Null) : Out.Echo Err.Number : Err.Clear
)", "13 False\n13\n13\n13\n94\n94\n94\n"},
    {"format_functions_check_options_before_the_value", R"(On Error Resume Next
x = FormatDateTime(Null, 9) : Out.Echo Err.Number : Err.Clear
x = FormatNumber(Null, 100) : Out.Echo Err.Number : Err.Clear
x = FormatPercent("abc", 100) : Out.Echo Err.Number : Err.Clear
x = FormatDateTime("abc", 2) : Out.Echo Err.Number : Err.Clear
x = FormatNumber("abc", 1) : Out.Echo Err.Number : Err.Clear
Out.Echo FormatNumber("2.5", 1), FormatDateTime(#1/2/2000 3:04:05 PM#, vbShortTime)
)", "5\n5\n5\n13\n13\n2.5 15:04\n"},

    // ---- Err.Raise ----
    {"err_raise_numbers", R"(On Error Resume Next
Err.Raise 0 : Out.Echo Err.Number, Err.Description : Err.Clear
Err.Raise &h800A000D : Out.Echo Err.Number, Err.Description : Err.Clear
Err.Raise &h8007000E : Out.Echo Err.Number, Err.Description : Err.Clear
Err.Raise &h80020009 : Out.Echo Hex(Err.Number) : Err.Clear
Err.Raise 70000 : Out.Echo Err.Number, Err.Description : Err.Clear
Err.Raise vbObjectError + 5 : Out.Echo Err.Number - vbObjectError : Err.Clear
)", "5 Invalid procedure call or argument\n13 Type mismatch\n7 Out of memory\n80020009\n5 Invalid procedure call or argument\n5\n"},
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
)", "5000 src desc help.chm 12\n5001 src desc help.chm 12\n9 desc\n[] 0\ns2 Unknown runtime error x.hlp 3\n"},
    {"err_raise_uncaught_stops_with_its_number", "Err.Raise &h800A0035\n", "", 53, 1, 1},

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
)", "Integer Integer -32768 Integer 32768 Long\n65535 -1 Long Long -1 Long\n"},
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
    {"regexp_long_subjects_do_not_exhaust_the_stack", R"v(Set re = New RegExp
re.Pattern = "(a|b)*c"
Out.Echo re.Test(String(20000, "a"))
re.Pattern = "\w+" : re.Global = True
Out.Echo re.Execute(String(200000, "x") & " y").Count
)v", "False\n2\n"},
    {"regexp_replace_group_numbers_beyond_the_groups", R"v(Set re = New RegExp
re.Pattern = "(a)(b)"
Out.Echo re.Replace("ab", "$3|$12|$2$1|$`$'|$")
)v", "$3|a2|ba||$\n"},
    {"class_named_regexp_leaves_new_regexp_built_in", "Class RegExp\n Public Pattern\nEnd Class\nSet r = New RegExp\nOut.Echo TypeName(r)\n", "IRegExp2\n"},
};

// Stays empty because a row needs no setup of its own. The base class supplies `GetParam()` and
// fixes `Case` as the parameter type. GoogleTest builds a fresh object of this class for each row,
// so a member added here would start anew each time and could not carry a value from one script to
// the next. The same class name has to appear in the `TEST_P` and in the instantiation below,
// since that is how GoogleTest joins the body to the table.
class ScriptTable : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptTable, PrintsExpectedOutputOrError)
{
    // Refers to the parameter object that GoogleTest keeps alive for the length of the test, so no
    // copy is needed. The name is not used in the body, because a failure is already reported
    // under the test name made from it.
    const Case& c = GetParam();
    // The script is run once and the checks below read this one result, so the printed text and
    // the error belong to the same run. Failure comes back as data, in `ok` and `error`, and an
    // error the script handled itself must not count as one: execute_syntax_error resumes after a
    // bad `Execute`, prints 1023 and is still expected to come back with `ok` true.
    Outcome r = runScript(c.script);
    // Stands ahead of the branch because both kinds of row have an expected output. It is also
    // what shows that execution stopped or went on at the right place. In
    // error_propagates_to_caller_handler the division fails inside `Bad`, the rest of that Sub is
    // dropped and the caller goes on after the call, so the text must be "before\nafter 11\n"; a
    // "not reached" line would show up here. For syntax error rows the empty text proves that
    // nothing ran before the error was found. `EXPECT` rather than `ASSERT` keeps the checks below
    // running, which helps to explain a wrong output.
    EXPECT_EQ(r.out, c.out);
    // The row decides the branch, not the result. Were it to test `r.ok`, a script that should
    // have stopped but ran to its end would skip the error checks and could pass whenever its
    // output matched.
    if (c.error == 0) {
        EXPECT_TRUE(r.ok) << r.error.number << " at " << r.error.line + 1 << "," << r.error.column + 1 << ": "
                          << r.error.description;
    } else {
        // `ASSERT` leaves the body here if the script ran to its end, because there is then no
        // error whose number and place could be compared, and the three checks below would only
        // add noise to the one useful message. The other rows are not affected, since each is a
        // separate test.
        ASSERT_FALSE(r.ok);
        // The number compared is the one a script would see in `Err.Number`, after any mapping. In
        // err_raise_uncaught_stops_with_its_number the script raises &h800A0035 and the row
        // expects 53, which is the low part &h35. The description is only added to the failure
        // message and is not compared, so its wording is pinned solely by rows that print
        // `Err.Description` as output. A wrong number does not stop the test, so the position is
        // still checked and can show whether a different statement failed.
        EXPECT_EQ(r.error.number, c.error) << r.error.description;
        // The result counts lines from 0 and the table from 1. The shift is made on the result so
        // that rows can carry the number an editor would show. In option_explicit_undefined the
        // assignment to the undeclared `b` is the fourth line, stored as 3 and compared as 4.
        // Dropping the shift here without changing the message of the clean-run check would make
        // the two disagree about the same place.
        EXPECT_EQ(r.error.line + 1, c.line);
        // Columns are stored from 0 as well. For `x = "abc` the opening quote has four characters
        // before it, so 4 is stored and 5 expected. The column is what tells apart statements that
        // share a line, as after `Then` or a colon, where the line alone would also match a wrong
        // one. Leading spaces count: the `Property Let` of syntax_property_arguments_inconsistent
        // is indented by one space and expects 2.
        EXPECT_EQ(r.error.column + 1, c.column);
    }
}

// Connects the table to the test body; without it the body would have no rows to run. `ValuesIn`
// takes the whole array, so the number of rows is written nowhere and a new one is picked up by
// itself. It copies the rows, but this copies only pointers to string literals, which live as long
// as the program. The lambda replaces GoogleTest's default suffixes 0, 1, 2 and so on, which would
// shift for later rows whenever one is inserted and would not say which script failed.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTable, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qrv::vbs::test
