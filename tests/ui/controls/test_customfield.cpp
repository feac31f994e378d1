// Custom fields: the codes of a default text, and the fields as the
// settings keep them.
#include "ui/controls/customfield.h"

#include "data/templatedocument.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"

#include <ctime>

#include <gtest/gtest.h>

namespace {

// Checks how custom fields expand the codes of their template, split it into parts and pass
// through the settings. The expected texts come from the same clock and the same computer and user
// name as the fields use, so nothing depends on the machine. The fixture points the registry at
// files in a temporary directory before each test, so what Save writes stays apart from the real
// settings and a field never saved really is unsaved.
std::string Now(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    // strftime returns the number of characters written, which becomes the length of the string; a
    // result too long for the buffer returns 0 and so gives an empty string.
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

class CustomFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrv::registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true);
        std::string both;
        GetComputerUserName(both);
        const size_t slash = both.find('\\');
        computer = slash == std::string::npos ? "" : both.substr(0, slash);
        user = slash == std::string::npos ? both : both.substr(slash + 1);
    }
    void TearDown() override { qrv::registry::Registry::instance().configure("ZLM Curaval"); }
    TempDir dir;
    std::string computer, user;
};

TEST_F(CustomFieldTest, CodesExpandAtTheMomentOfUse)
{
    // With an empty user the "$U" cases could pass without any expansion.
    ASSERT_FALSE(user.empty());
    struct Case {
        const char* templ;
        std::string expanded;
    };
    const Case cases[] = {
        {"Line $U on $C", "Line " + user + " on " + computer},
        {"$D0", Now("%x")},
        {"$Dx", Now("%x")},  // any character after D
        {"ends in $", "ends in "},
        {"$$U", user},                // the first "$" is no code
        {"$F(0,0)", "F(0,0)"},        // data fields are no code here
        {"$u and $c", "u and c"},     // codes are upper case
        {"plain text", "plain text"},
        {"", ""},
        {"$C$U", computer + user},
    };
    for (const Case& c : cases) {
        CCustomField field;
        field.SetTemplate(c.templ);
        EXPECT_EQ(field.GetExpandedText(), c.expanded) << c.templ;
        // Expanding leaves the template as it was, codes included, so it can be expanded afresh
        // later.
        EXPECT_EQ(field.GetTemplate(), c.templ);
    }
    // A time code gives the current time (a second may pass meanwhile).
    CCustomField time;
    // The clock is read before and after the expansion, so a tick between the readings still
    // matches one of them.
    time.SetTemplate("at $T0.");
    const std::string before = "at " + Now("%X") + ".";
    const std::string got = time.GetExpandedText();
    EXPECT_TRUE(got == before || got == "at " + Now("%X") + ".") << got;
}

TEST_F(CustomFieldTest, TemplatesSplitIntoParts)
{
    CCustomField field;
    field.SetTemplate("A$D0b$T0$Cc");
    std::vector<int> kinds;
    std::vector<std::string> texts;
    for (const CCustomField::Part& p : field.Parts()) {
        kinds.push_back(p.kind);
        texts.push_back(p.text);
    }
    // "$D" and "$T" swallow the character after them, here "0", while "$C" does not, so the last
    // "c" is a literal. Parts that are codes carry an empty text.
    EXPECT_EQ(kinds, (std::vector<int>{CCustomField::kLiteral, CCustomField::kDate, CCustomField::kLiteral,
                                       CCustomField::kTime, CCustomField::kComputer, CCustomField::kLiteral}));
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "", "b", "", "", "c"}));
}

TEST_F(CustomFieldTest, FieldsKeepTheirSettings)
{
    // A field never saved.
    CCustomField fresh;
    // The field number counts from 0 and the default label from 1, so number 4 is labelled 5.
    fresh.Load(4);
    EXPECT_EQ(fresh.m_strLabel, "Custom field 5");
    EXPECT_EQ(fresh.m_bEnabled, 0);
    EXPECT_EQ(fresh.m_bReadOnly, 0);
    EXPECT_EQ(fresh.GetTemplate(), "");

    CCustomField field;
    field.m_nField = 2;
    field.m_strLabel = "Line";
    field.m_bEnabled = 1;
    field.m_bReadOnly = 1;
    field.SetTemplate("L-$U");
    field.Save();
    // The fields share one section; the field number in front of each key keeps them apart.
    EXPECT_EQ(qrv::ReadSettingString("Custom Field", "2Field Name"), "Line");
    EXPECT_EQ(qrv::ReadSettingInt("Custom Field", "2Enabled", 0), 1);
    EXPECT_EQ(qrv::ReadSettingInt("Custom Field", "2Read Only", 0), 1);
    EXPECT_EQ(qrv::ReadSettingString("Custom Field", "2Default"), "L-$U");

    // The position in the result is the field number, so the field saved as 2 is found at index 2,
    // and index 9 shows the default of one never saved.
    const auto fields = LoadCustomFields();
    EXPECT_EQ(fields[2].m_strLabel, "Line");
    EXPECT_EQ(fields[2].m_bEnabled, 1);
    CCustomField copy = fields[2];
    EXPECT_EQ(copy.GetExpandedText(), "L-" + user);
    EXPECT_EQ(copy.m_nField, 2);
    EXPECT_EQ(fields[9].m_strLabel, "Custom field 10");
}

}  // namespace
