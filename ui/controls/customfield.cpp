/*
 * Turns a field's template into text in two stages and keeps the field in the settings.
 * SetTemplate is the way in for Load and CopyFrom: it stores the text, has ParseTemplate cut it
 * into parts, and has Expand join the parts with current values. GetExpandedText runs Expand
 * again, so dates and times belong to the moment of the call, while the parts are reused until the
 * template changes.
 */
#include "ui/controls/customfield.h"

#include "data/templatedocument.h"
#include "settings/settings.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr const char* kSection = "Custom Field";
constexpr int kDefaultNameId = 1221;

std::string ValueName(int n, const char* name) { return std::to_string(n) + name; }

std::string FormatNow(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    // A result that does not fit the buffer makes strftime return 0, which gives an empty string.
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// The computer's name and the user's, as the operator text of a download
// joins them ("computer\user").
void ComputerAndUser(std::string& computer, std::string& user)
{
    std::string both;
    GetComputerUserName(both);
    const size_t slash = both.find('\\');
    // Text without a backslash counts as the user alone: "PC1\op" gives "PC1" and "op", plain "op"
    // gives an empty computer name and "op".
    computer = slash == std::string::npos ? std::string() : both.substr(0, slash);
    user = slash == std::string::npos ? both : both.substr(slash + 1);
}

}  // namespace

void CCustomField::CopyFrom(const CCustomField& other)
{
    if (this == &other)
        return;
    m_nField = other.m_nField;
    m_strLabel = other.m_strLabel;
    m_bEnabled = other.m_bEnabled;
    m_bReadOnly = other.m_bReadOnly;
    // The expanded text is not copied but built anew, so its date and time are those of the
    // copying.
    SetTemplate(other.m_strTemplate);
}

bool CCustomField::Load(int n)
{
    // The number must be set before GetDefaultName, which builds the fallback label from it.
    m_nField = n;
    std::string name;
    GetDefaultName(name);
    m_strLabel = qrv::ReadSettingString(kSection, ValueName(n, "Field Name"), name);
    m_bEnabled = qrv::ReadSettingInt(kSection, ValueName(n, "Enabled"), 0);
    m_bReadOnly = qrv::ReadSettingInt(kSection, ValueName(n, "Read Only"), 0);
    SetTemplate(qrv::ReadSettingString(kSection, ValueName(n, "Default"), {}));
    return true;
}

bool CCustomField::Save() const
{
    qrv::WriteSettingString(kSection, ValueName(m_nField, "Field Name"), m_strLabel);
    qrv::WriteSettingInt(kSection, ValueName(m_nField, "Enabled"), m_bEnabled);
    qrv::WriteSettingInt(kSection, ValueName(m_nField, "Read Only"), m_bReadOnly);
    qrv::WriteSettingString(kSection, ValueName(m_nField, "Default"), m_strTemplate);
    return true;
}

void CCustomField::SetTemplate(const std::string& text)
{
    m_strTemplate = text;
    ParseTemplate();
    Expand();
}

// The reference points to the member that the next expansion overwrites; copy the text to keep it.
const std::string& CCustomField::GetExpandedText()
{
    Expand();
    return m_strExpanded;
}

void CCustomField::GetDefaultName(std::string& text) const
{
    std::string format = qrv::LoadResourceString(kDefaultNameId);
    if (format.empty())
        format = "Custom field %d";
    char buffer[256];
    // The resource text serves as the printf format, so a translation must keep exactly one
    // integer placeholder. Field 0 becomes "Custom field 1".
    std::snprintf(buffer, sizeof buffer, format.c_str(), m_nField + 1);
    text = buffer;
}

void CCustomField::ParseTemplate()
{
    m_Parts.clear();
    std::string rest = m_strTemplate;
    size_t at;
    // Each pass handles one "$" and cuts the text up to and including its code. "Run $U-$D0" gives
    // the literal "Run ", the user, the literal "-" and the date.
    while ((at = rest.find('$')) != std::string::npos) {
        if (at > 0)
            m_Parts.push_back({kLiteral, rest.substr(0, at)});
        const char code = at + 1 < rest.size() ? rest[at + 1] : '\0';
        size_t drop = 1;
        switch (code) {
        case 'C':
            m_Parts.push_back({kComputer, {}});
            drop = 2;
            break;
        case 'U':
            m_Parts.push_back({kUser, {}});
            drop = 2;
            break;
        case 'D':
            m_Parts.push_back({kDate, {}});
            // Three characters go: "$", the letter and the one after it, whatever that is.
            drop = 3;
            break;
        case 'T':
            m_Parts.push_back({kTime, {}});
            drop = 3;
            break;
        default: break;  // only the "$" goes; the character stays as text
        }
        // The limit covers a code cut short by the end of the text, such as a final "$D", where
        // three characters are to go but two are left.
        rest.erase(0, std::min(rest.size(), at + drop));
    }
    if (!rest.empty())
        m_Parts.push_back({kLiteral, rest});
}

void CCustomField::Expand()
{
    std::string computer, user;
    bool named = false;
    m_strExpanded.clear();
    for (const Part& part : m_Parts) {
        // The names are looked up at most once per expansion, and not at all for a template
        // without them.
        if ((part.kind == kComputer || part.kind == kUser) && !named) {
            ComputerAndUser(computer, user);
            named = true;
        }
        switch (part.kind) {
        case kLiteral: m_strExpanded += part.text; break;
        case kTime: m_strExpanded += FormatNow("%X"); break;
        case kDate: m_strExpanded += FormatNow("%x"); break;
        case kComputer: m_strExpanded += computer.substr(0, 15); break;
        case kUser: m_strExpanded += user.substr(0, 99); break;
        default: break;
        }
    }
}

std::array<CCustomField, CCustomField::kFieldCount> LoadCustomFields()
{
    std::array<CCustomField, CCustomField::kFieldCount> fields;
    for (int n = 0; n < CCustomField::kFieldCount; ++n)
        fields[size_t(n)].Load(n);
    return fields;
}
