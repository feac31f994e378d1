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
