/*
 * Fills a combo box from the language libraries found in the program folder and uses the entry
 * text itself as the record, parsing the language id back out of it. A user's choice goes through
 * Apply to the caller's setter, and OnUpdateCmdUI follows the caller's getter, so the bar keeps no
 * language of its own.
 */
#include "app/languagetoolbar.h"

#include "lang/languagelibrary.h"
#include "ui/common/flagcombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

CLanguageToolBar::CLanguageToolBar(const QString& title, const std::string& programFolder,
                                   std::function<int()> currentLanguage, std::function<void(int)> setLanguage,
                                   QWidget* parent)
    : QToolBar(title, parent), m_Current(std::move(currentLanguage)), m_SetLanguage(std::move(setLanguage))
{
    setObjectName(QStringLiteral("LanguageBar"));
    const QFontMetrics metrics(QApplication::font());
    m_pCombo = new CFlagComboBox(this);
    m_pCombo->setObjectName(QStringLiteral("LanguageList"));
    m_pCombo->SetSampleSize(16);
    m_pCombo->setMinimumWidth(metrics.averageCharWidth() * 45 / 2);
    m_pCombo->setToolTip(title);
    for (const qrv::LanguageLibraryInfo& info : qrv::EnumerateLanguageLibraries(programFolder)) {
        const QString entry = QStringLiteral("%1 $ %2 * %3")
                                  .arg(QString::fromStdString(info.name))
                                  .arg(info.languageId)
                                  .arg(info.flagId);
        // m_Entries stays sorted, and the same position goes to the combo box, so an index means
        // the same entry in both.
        const auto at = std::lower_bound(m_Entries.begin(), m_Entries.end(), entry);
        m_pCombo->insertItem(int(at - m_Entries.begin()), entry);
        m_Entries.insert(at, entry);
    }
    addSeparator();
    addWidget(m_pCombo);
    addSeparator();
    OnUpdateCmdUI();
    if (m_pCombo->currentIndex() < 0 && m_pCombo->count() > 0)
        m_pCombo->setCurrentIndex(0);
    m_pCombo->setEnabled(m_pCombo->count() > 1);
    // activated fires for a user's choice and not for setCurrentIndex, so following the language
    // does not set it again.
    connect(m_pCombo, QOverload<int>::of(&QComboBox::activated), this, [this](int) { Apply(); });
}

int CLanguageToolBar::LanguageIdOf(const QString& entry)
{
    const int dollar = entry.indexOf(QLatin1Char('$'));
    if (dollar < 0)
        return -1;
    bool ok = false;
    // From "Name $ 7 * 3" this takes "7 * 3" and then its first word, 7.
    const int id = entry.mid(dollar + 1).trimmed().section(QLatin1Char(' '), 0, 0).toInt(&ok);
    return ok ? id : -1;
}

void CLanguageToolBar::OnUpdateCmdUI()
{
    // A list in use is left alone, or an update would undo the selection before it is confirmed.
    if (m_pCombo->hasFocus() || m_pCombo->view()->isVisible() || !m_Current)
        return;
    const int current = m_Current();
    for (int i = 0; i < m_pCombo->count(); ++i) {
        if (LanguageIdOf(m_pCombo->itemText(i)) == current) {
            if (m_pCombo->currentIndex() != i)
                m_pCombo->setCurrentIndex(i);
            return;
        }
    }
}

void CLanguageToolBar::Apply()
{
    if (m_pCombo->currentIndex() < 0 || !m_SetLanguage)
        return;
    const int id = LanguageIdOf(m_pCombo->currentText());
    if (id > 0)
        m_SetLanguage(id);
}
