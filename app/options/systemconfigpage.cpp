/*
 * Builds the options page for user level, language and default units, and moves its choices
 * between the controls and the page's values. The constructor fills the lists and picks the
 * language from the context; LoadPage then sets the other three from the stored numbers. SavePage
 * reads all four back, and ApplyLanguage works from the text SavePage stored, so it has to run
 * after it. Level and units are stored as plain list positions, so the order of the entries is
 * part of their meaning.
 */
#include "app/options/programoptions.h"

#include "lang/languagelibrary.h"
#include "ui/common/flagcombobox.h"
#include "ui/controls/uitexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using qrv::ui::DialogText;

namespace {
constexpr int kDialog = 233;
}

CProgramOptionsSystemConfiguration::CProgramOptionsSystemConfiguration(const CProgramOptionsContext& context,
                                                                       QWidget* parent)
    : CPropertyPage(DialogText(kDialog, 0, "System Configuration"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_pLevel = new QComboBox(this);
    m_pLevel->setObjectName(QStringLiteral("UserLevel"));
    // Position, stored level and string id run in step: level 2 is string 59102, "Professional".
    const char* levels[3] = {"Basic", "Advanced", "Professional"};
    for (int i = 0; i < 3; ++i)
        m_pLevel->addItem(DialogText(kDialog, 59100 + i, levels[i]));
    m_pLevelLabel = new QLabel(DialogText(kDialog, 1168, "&User level:"), this);
    m_pLevelLabel->setBuddy(m_pLevel);
    form->addRow(m_pLevelLabel, m_pLevel);

    m_pLanguage = new CFlagComboBox(this);
    m_pLanguage->setObjectName(QStringLiteral("Language"));
    m_pLanguage->SetSampleSize(16);
    m_pLanguage->setMinimumWidth(220);
    auto* languageLabel = DialogLabel(kDialog, 65535, "&Language:", this, m_pLanguage);
    form->addRow(languageLabel, m_pLanguage);
    layout->addLayout(form);

    auto* defaults = new QGroupBox(DialogText(kDialog, 65534, "Default"), this);
    auto* defaultsForm = new QFormLayout(defaults);
    defaultsForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_pTemperature = new QComboBox(defaults);
    m_pTemperature->setObjectName(QStringLiteral("Temperature"));
    m_pTemperature->addItem(DialogText(kDialog, 59110, "Degrees C"));
    m_pTemperature->addItem(DialogText(kDialog, 59111, "Degrees F"));
    m_pDistance = new QComboBox(defaults);
    m_pDistance->setObjectName(QStringLiteral("Distance"));
    // The position is the stored distance unit, so 3 means Inches (string 59123); reordering the
    // entries would change what saved numbers mean.
    const char* distances[6] = {"mm", "cm", "m", "Inches", "Feet", "Feet and inches"};
    for (int i = 0; i < 6; ++i)
        m_pDistance->addItem(DialogText(kDialog, 59120 + i, distances[i]));
    auto* temperatureLabel = DialogLabel(kDialog, 65533, "&Temperature:", defaults, m_pTemperature);
    auto* distanceLabel = DialogLabel(kDialog, 65532, "&Distance:", defaults, m_pDistance);
    defaultsForm->addRow(temperatureLabel, m_pTemperature);
    defaultsForm->addRow(distanceLabel, m_pDistance);
    layout->addWidget(defaults);
    layout->addStretch(1);

    // The languages installed beside the program, sorted by their entry text.
    for (const qrv::LanguageLibraryInfo& info : qrv::EnumerateLanguageLibraries(context.programFolder)) {
        const QString entry = QStringLiteral("%1  %2 * %3")
                                  .arg(QString::fromStdString(info.name))
                                  .arg(info.languageId)
                                  .arg(info.flagId);
        // Inserting at the same position in the list and in m_Entries keeps the two parallel, and
        // m_Entries stays sorted for the next search.
        const auto at = std::lower_bound(m_Entries.begin(), m_Entries.end(), entry);
        m_pLanguage->insertItem(int(at - m_Entries.begin()), entry);
        m_Entries.insert(at, entry);
    }
    // The first item inserted became current on its own: start from none.
    m_pLanguage->setCurrentIndex(-1);
    for (int i = 0; i < m_pLanguage->count(); ++i)
        if (LanguageIdOf(m_pLanguage->itemText(i)) == context.languageId)
            m_pLanguage->setCurrentIndex(i);
    // No installed language matches the current one: show the first rather than an empty box.
    if (m_pLanguage->currentIndex() < 0 && m_pLanguage->count() > 0)
        m_pLanguage->setCurrentIndex(0);
    if (m_pLanguage->count() == 1)
        m_pLanguage->setEnabled(false);
    // Without a hasFeature function the level stays visible. When hidden, the box still takes part
    // in LoadPage and SavePage, so the stored level is kept.
    if (context.hasFeature && !context.hasFeature(22)) {
        m_pLevelLabel->hide();
        m_pLevel->hide();
    }
}

// Takes the number that follows the first run of spaces. In "English  1033 * 2" the first loop
// stops after the name, the second skips both spaces, and the digits give 1033 up to the space
// before the star. Text with no digit at that place, or empty text, gives 0, which ApplyLanguage
// treats as no language.
int CProgramOptionsSystemConfiguration::LanguageIdOf(const QString& entry)
{
    int i = 0;
    while (i < entry.size() && !entry[i].isSpace())
        ++i;
    while (i < entry.size() && entry[i].isSpace())
        ++i;
    int id = 0;
    while (i < entry.size() && entry[i].isDigit())
        id = id * 10 + entry[i++].digitValue();
    return id;
}

void CProgramOptionsSystemConfiguration::LoadPage()
{
    // Clamped because a position outside the list would leave the box without a selection, and
    // SavePage would then store -1. A stored level of 7 shows as 2.
    m_pLevel->setCurrentIndex(std::clamp(m_nUserLevel, 0, 2));
    m_pTemperature->setCurrentIndex(std::clamp(m_nTemperatureUnit, 0, 1));
    m_pDistance->setCurrentIndex(std::clamp(m_nDistanceUnit, 0, 5));
}

void CProgramOptionsSystemConfiguration::SavePage()
{
    // With no language installed nothing is current; the empty text later yields id 0 and
    // ApplyLanguage does nothing.
    m_strLanguage = m_pLanguage->currentIndex() >= 0 ? m_pLanguage->currentText() : QString();
    m_nUserLevel = m_pLevel->currentIndex();
    m_nTemperatureUnit = m_pTemperature->currentIndex();
    m_nDistanceUnit = m_pDistance->currentIndex();
}

void CProgramOptionsSystemConfiguration::ApplyLanguage(int currentLanguage,
                                                       const std::function<void(int)>& setLanguage) const
{
    const int id = LanguageIdOf(m_strLanguage);
    // Switches only for a real id that differs from the current one, so confirming the page
    // unchanged does not load the language again.
    if (id != 0 && id != currentLanguage && setLanguage)
        setLanguage(id);
}
