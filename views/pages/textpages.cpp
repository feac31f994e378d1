/*
 * Three property pages tie their widgets to one profile document in both directions. SetProfile
 * fills the widgets from the profile, and the edit signals carry changes back, so there is no
 * apply step. Each SetProfile clears m_pProfile before it fills anything and sets it again as its
 * last step, which makes the change handlers do nothing while text is loaded. The constructors end
 * with SetProfile(nullptr), so a page starts disabled until it is given a profile. The notes and
 * oven start pages also reload themselves when the update hint with their number arrives.
 */
#include "views/pages/textpages.h"

#include "data/profiledocument.h"
#include "data/templatedocument.h"
#include "settings/units.h"
#include "ui/controls/runstart.h"
#include "ui/controls/uitexts.h"
#include "views/pages/columndlg.h"
#include "views/results/viewservices.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

// --- Notes -------------------------------------------------------------------------

CProfileNotesPage::CProfileNotesPage(QWidget* parent)
    : CProfilePage(DialogText(8608, 0, "Notes"), 62000, parent), m_edit(new CTabEditDefault(this))
{
    m_edit->setObjectName("notes");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    // textChanged fires for setPlainText as well as for typing, so the test of m_pProfile is what
    // keeps a load from being written back as an edit.
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (m_pProfile)
            m_pProfile->SetInfoText(ZLM_USER_NOTES, m_edit->toPlainText().toStdString());
    });
    SetProfile(nullptr);
}

void CProfileNotesPage::SetProfile(CProfileDocument* profile)
{
    // OnDocumentUpdate passes m_pProfile itself; the parameter is a copy of that pointer, so
    // clearing the member here does not lose the profile.
    m_pProfile = nullptr;
    std::string notes;
    if (profile) {
        CSubDocument::PreserveModified keep(*profile);
        profile->GetInfoText(ZLM_USER_NOTES, notes, true);
    }
    // setPlainText drops the undo history and moves the cursor to the start. Equal text is
    // therefore left alone, so that a reload during typing does not disturb the user.
    if (m_edit->toPlainText().toStdString() != notes)
        m_edit->setPlainText(QString::fromStdString(notes));
    m_edit->setEnabled(profile != nullptr);
    m_pProfile = profile;
}

HintEffect CProfileNotesPage::OnDocumentUpdate(const UpdateHint& hint)
{
    // Reloads from the same profile; hints with another number leave the page as it is.
    if (hint.id == 320)
        SetProfile(m_pProfile);
    return HintEffect::ReadOnly;
}

// --- Details -------------------------------------------------------------------------

CProfileUserDetailsPage::CProfileUserDetailsPage(QWidget* parent)
    : CProfilePage(DialogText(8609, 0, "Details"), 62010, parent), m_operator(new CEditDefault(this))
{
    auto* grid = new QGridLayout;
    auto* label = new QLabel(DialogText(8609, 1212, "&Operator:"), this);
    label->setBuddy(m_operator);
    std::string who;
    GetComputerUserName(who);
    m_operator->SetDefaultText(QString::fromStdString(who));
    m_operator->setMinimumWidth(300);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_operator, 0, 1);
    connect(m_operator, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_pProfile)
            m_pProfile->SetInfoText(ZLM_OPERATOR_NAME, text.toStdString());
    });
    const std::vector<qrv::views::CustomFieldInfo> fields = qrv::views::GetCustomFields();
    int row = 1;
    // Disabled fields get no row, but the others keep their index in the full list. With fields 0
    // and 2 enabled, the rows are 1 and 2, the numbers 0 and 2, and the object names field100 and
    // field102.
    for (size_t n = 0; n < fields.size(); ++n) {
        if (!fields[n].enabled)
            continue;
        auto* edit = new CEditDefault(this);
        edit->setObjectName(QString("field%1").arg(100 + int(n)));
        edit->setReadOnly(fields[n].readOnly);
        edit->SetDefaultText(QString::fromStdString(fields[n].defaultText));
        auto* fieldLabel = new QLabel("&" + QString::fromStdString(fields[n].name), this);
        fieldLabel->setBuddy(edit);
        grid->addWidget(fieldLabel, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
        // The lambda needs its own copy of the index, because n goes on counting. The profile is
        // addressed by this number, not by the grid row.
        const int number = int(n);
        connect(edit, &QLineEdit::textChanged, this, [this, number](const QString& text) {
            if (m_pProfile)
                m_pProfile->SetDetailText(number, text.toStdString());
        });
        m_fields.emplace_back(number, edit);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    SetProfile(nullptr);
}

// m_fields holds enabled fields only, so n is not a position in it and has to be searched for. A
// number out of range gives null too.
CEditDefault* CProfileUserDetailsPage::GetFieldEdit(int n) const
{
    for (const auto& [number, edit] : m_fields)
        if (number == n)
            return edit;
    return nullptr;
}

void CProfileUserDetailsPage::SetProfile(CProfileDocument* profile)
{
    // While this is null, the handlers of the operator edit and of the custom fields ignore the
    // setText and clear calls below.
    m_pProfile = nullptr;
    if (profile) {
        CSubDocument::PreserveModified keep(*profile);
        std::string text;
        profile->GetInfoText(ZLM_OPERATOR_NAME, text);
        m_operator->setText(QString::fromStdString(text));
        for (const auto& [number, edit] : m_fields) {
            profile->GetDetailText(number, text);
            edit->setText(QString::fromStdString(text));
        }
    } else {
        for (const auto& [number, edit] : m_fields)
            edit->clear();
    }
    m_operator->setEnabled(profile != nullptr);
    for (const auto& [number, edit] : m_fields)
        edit->setEnabled(profile != nullptr);
    m_pProfile = profile;
}

// --- Oven start -------------------------------------------------------------------

CProfileOvenStartPage::CProfileOvenStartPage(QWidget* parent)
    : CProfilePage(DialogText(8617, 0, "Oven Start"), 62030, parent),
      m_position(new QLineEdit(this)),
      m_label(new QLabel(DialogText(8617, 1016, "&Position:"), this)),
      m_hint(new QLabel("(***)", this)),
      m_detect(new QPushButton(DialogText(8617, 1243, "&Auto-Detect..."), this))
{
    m_label->setBuddy(m_position);
    m_position->setMinimumWidth(120);
    auto* row = new QHBoxLayout;
    row->addWidget(m_label);
    row->addWidget(m_position);
    row->addWidget(m_hint);
    row->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_detect);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    layout->addStretch(1);
    // textEdited is emitted for typing only, not for setText, so filling the field in SetProfile
    // does not come back as a position change.
    connect(m_position, &QLineEdit::textEdited, this, [this] { OnPositionChange(); });
    connect(m_detect, &QPushButton::clicked, this, [this] { OnAutoDetect(); });
    SetProfile(nullptr);
}

void CProfileOvenStartPage::SetProfile(CProfileDocument* profile)
{
    m_pProfile = nullptr;
    if (profile) {
        // Sample number times interval, divided by 10, gives hundredths: sample 120 at an interval
        // of 500 becomes 6000. The product is formed in 64 bits because it can exceed an int
        // before the division.
        const int64_t hundredths = int64_t(profile->GetOvenStartSample()) * profile->GetSampleInterval() / 10;
        m_position->setText(QString::fromStdString(qrv::FormatDuration(int(hundredths), 0)));
        std::string hint;
        qrv::FormatDurationHint(hint, 0);
        m_hint->setText("(" + QString::fromStdString(hint) + ")");
    }
    m_position->setEnabled(profile != nullptr);
    m_position->setVisible(profile != nullptr);
    m_label->setEnabled(profile != nullptr);
    m_detect->setEnabled(profile != nullptr);
    m_pProfile = profile;
}

void CProfileOvenStartPage::OnPositionChange()
{
    if (!m_pProfile)
        return;
    const int32_t interval = m_pProfile->GetSampleInterval();
    // A negative result counts as unusable text. The profile then keeps its last position, as may
    // happen while an entry is half typed.
    const int hundredths = ParseDurationText(m_position->text());
    // Without a sample interval no position can be worked out.
    if (interval <= 0 || hundredths < 0)
        return;
    // The reverse of the calculation in SetProfile, rounded down to a whole sample: 6004
    // hundredths at an interval of 500 give 60040 / 500 = 120.
    const int32_t sample = int32_t(int64_t(hundredths) * 10 / interval);
    // Different texts can mean the same sample, as 6000 and 6004 do at an interval of 500. Such an
    // edit neither stores anything nor sends a hint.
    if (sample == m_pProfile->GetOvenStartSample())
        return;
    m_pProfile->SetOvenStartSample(sample);
    Notify(UpdateHint(302));
}

// Virtual, so a subclass can answer without showing the message box. An answer other than Yes
// leaves the position alone.
bool CProfileOvenStartPage::AskAutoDetect()
{
    return QMessageBox::question(this, windowTitle(),
                                 ResourceText(1244, "Auto-detect the oven start's position from the profile?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CProfileOvenStartPage::OnAutoDetect()
{
    if (!m_pProfile || !AskAutoDetect())
        return;
    // A detection function set in the view services takes precedence; FindRunStart is used only
    // when there is none.
    const auto& source = qrv::views::Services().findRunStart;
    const int32_t start = source ? source(*m_pProfile) : int32_t(FindRunStart(*m_pProfile));
    if (start == m_pProfile->GetOvenStartSample())
        return;
    m_pProfile->SetOvenStartSample(start);
    // The new start did not come from the edit field, so the field has to be filled again from the
    // profile before others are told.
    SetProfile(m_pProfile);
    Notify(UpdateHint(302));
}

HintEffect CProfileOvenStartPage::OnDocumentUpdate(const UpdateHint& hint)
{
    // The same number that OnPositionChange and OnAutoDetect send, so a start changed elsewhere
    // shows up here as well.
    if (hint.id == 302)
        SetProfile(m_pProfile);
    return HintEffect::ReadOnly;
}
