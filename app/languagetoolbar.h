// The tool bar with the list of user-interface languages installed beside
// the program, each with its flag; choosing one switches the language at once.
#pragma once

#include <QToolBar>

#include <functional>
#include <string>
#include <vector>

class CFlagComboBox;

class CLanguageToolBar : public QToolBar {
    Q_OBJECT
public:
    // `currentLanguage` gives the language in force; `setLanguage` switches.
    CLanguageToolBar(const QString& title, const std::string& programFolder, std::function<int()> currentLanguage,
                     std::function<void(int)> setLanguage, QWidget* parent = nullptr);

    CFlagComboBox* Combo() const { return m_pCombo; }
    // The entry texts, "name $ id * flag", in ascending order.
    const std::vector<QString>& Entries() const { return m_Entries; }
    // Selects the entry of the language in force unless the list has the focus.
    void OnUpdateCmdUI();
    // The language id of an entry text (the number after "$"); -1 without one.
    static int LanguageIdOf(const QString& entry);

private:
    void Apply();

    CFlagComboBox* m_pCombo = nullptr;
    std::vector<QString> m_Entries;
    std::function<int()> m_Current;
    std::function<void(int)> m_SetLanguage;
};
