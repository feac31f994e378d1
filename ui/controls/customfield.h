// The ten custom fields of the program: named texts asked for when a run is
// downloaded and kept with the profile. A field's default text is a
// template whose codes ("$C" computer, "$U" user, "$D0" date, "$T0" time)
// are expanded at the moment the text is needed.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

class CCustomField {
public:
    // Kinds of the template's parts.
    enum PartKind : int { kLiteral = 0, kTime = 1, kDate = 2, kComputer = 3, kUser = 4 };
    struct Part {
        int kind = kLiteral;
        std::string text;  // literal parts only
    };
    static constexpr int kFieldCount = 10;

    CCustomField() = default;
    CCustomField(const CCustomField& other) { CopyFrom(other); }
    CCustomField& operator=(const CCustomField& other)
    {
        Assign(other);
        return *this;
    }
    // Copy number, label, flags and template; the template is parsed again.
    void CopyFrom(const CCustomField& other);
    void Assign(const CCustomField& other) { CopyFrom(other); }

    // Section "Custom Field", values "<n>Field Name", "<n>Enabled",
    // "<n>Read Only" and "<n>Default".
    bool Load(int n);
    bool Save() const;

    void SetTemplate(const std::string& text);
    const std::string& GetTemplate() const { return m_strTemplate; }
    // Expands the template now.
    const std::string& GetExpandedText();
    // "Custom field <n + 1>" in the user's language.
    void GetDefaultName(std::string& text) const;

    const std::vector<Part>& Parts() const { return m_Parts; }

    int m_nField = 0;
    std::string m_strLabel;
    int m_bEnabled = 0;
    int m_bReadOnly = 0;

private:
    void ParseTemplate();
    void Expand();

    std::string m_strTemplate;
    std::string m_strExpanded;
    std::vector<Part> m_Parts;
};

// The ten fields as the settings hold them.
std::array<CCustomField, CCustomField::kFieldCount> LoadCustomFields();
