/*
 * Offers the search form for a script view and leaves the searching to that view. Each action
 * first hands the entered text and options to the view through remember(), so a repeated search
 * and the next dialog start from them. FindNext and ReplaceOne go on with the view's OnEditRepeat,
 * while ReplaceAll runs a search of its own. The replacement edit exists in the Replace form
 * alone, so ReplaceOne and ReplaceAll must not be called on the Find form.
 */
#include "views/scripteditor/findreplacedlg.h"

#include "ui/controls/uitexts.h"
#include "views/scripteditor/scripttextview.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using qrv::ui::ResourceText;

CFindReplaceDlg::CFindReplaceDlg(CScriptTextView* view, bool replace) : QDialog(view), m_pView(view)
{
    setWindowTitle(replace ? ResourceText(51711, "Replace") : ResourceText(51710, "Find"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pFind = new QLineEdit(this);
    m_pFind->setMinimumWidth(260);
    QString start = view->hasSelectedText() ? view->selectedText() : view->LastSearchText();
    // The edit holds a single line, so a selection that spans lines is passed over in favour of
    // the last search text.
    if (start.contains(QLatin1Char('\n')))
        start = view->LastSearchText();
    m_pFind->setText(start);
    m_pFind->selectAll();
    auto* findLabel = new QLabel(ResourceText(51712, "Fi&nd what:"), this);
    findLabel->setBuddy(m_pFind);
    form->addRow(findLabel, m_pFind);
    if (replace) {
        m_pReplace = new QLineEdit(this);
        auto* replaceLabel = new QLabel(ResourceText(51713, "Re&place with:"), this);
        replaceLabel->setBuddy(m_pReplace);
        form->addRow(replaceLabel, m_pReplace);
    }
    layout->addLayout(form);
    m_pMatchCase = new QCheckBox(ResourceText(51714, "Match &case"), this);
    m_pWholeWord = new QCheckBox(ResourceText(51715, "Match &whole word only"), this);
    m_pMatchCase->setChecked(view->LastMatchCase());
    m_pWholeWord->setChecked(view->LastWholeWord());
    layout->addWidget(m_pMatchCase);
    layout->addWidget(m_pWholeWord);
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next = buttons->addButton(ResourceText(51716, "&Find Next"), QDialogButtonBox::ActionRole);
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &CFindReplaceDlg::FindNext);
    if (replace) {
        QPushButton* one = buttons->addButton(ResourceText(51717, "&Replace"), QDialogButtonBox::ActionRole);
        QPushButton* all = buttons->addButton(ResourceText(51718, "Replace &All"), QDialogButtonBox::ActionRole);
        connect(one, &QPushButton::clicked, this, &CFindReplaceDlg::ReplaceOne);
        connect(all, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    }
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Close has another role and stays enabled when the search text is empty. The text was set
    // before the signal was connected, so the state has to be worked out once by hand below.
    auto enable = [this, buttons] {
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::ActionRole)
                b->setEnabled(!m_pFind->text().isEmpty());
    };
    connect(m_pFind, &QLineEdit::textChanged, this, enable);
    enable();
}

void CFindReplaceDlg::remember()
{
    m_pView->SetSearchOptions(m_pFind->text(), m_pMatchCase->isChecked(), m_pWholeWord->isChecked());
}

void CFindReplaceDlg::FindNext()
{
    remember();
    m_pView->OnEditRepeat();
}

void CFindReplaceDlg::ReplaceOne()
{
    remember();
    // The current match is replaced, then the next one is sought.
    if (m_pView->hasSelectedText()) {
        const QString selected = m_pView->selectedText();
        // The selection may be something other than a match, for instance on the first click; then
        // nothing is replaced and the search just moves on. Looking for "Cat" without match case
        // accepts a selected "cat" but not "dog".
        const bool same = m_pMatchCase->isChecked() ? selected == m_pFind->text()
                                                    : selected.compare(m_pFind->text(), Qt::CaseInsensitive) == 0;
        if (same)
            m_pView->replaceSelectedText(m_pReplace->text());
    }
    m_pView->OnEditRepeat();
}

int CFindReplaceDlg::ReplaceAll()
{
    remember();
    int count = 0;
    // The bracketing makes all replacements a single undo step, so both calls must stay paired.
    m_pView->beginUndoAction();
    // The search does not wrap, so it has to start at the top to reach matches before the cursor.
    m_pView->setCursorPosition(0, 0);
    // Without wrapping each match is found once; the replacement text is
    // never searched again.
    if (m_pView->findFirst(m_pFind->text(), false, m_pMatchCase->isChecked(), m_pWholeWord->isChecked(), false,
                           true)) {
        do {
            // replace() moves the search start behind the inserted text. Replacing "a" with "aa"
            // in "a a" therefore ends with "aa aa" and a count of 2 instead of running on.
            m_pView->replace(m_pReplace->text());
            ++count;
        } while (m_pView->findNext());
    }
    m_pView->endUndoAction();
    return count;
}
