/*
 * Builds a modal dialog of seven check boxes, fills them from seven int flags before it runs and
 * copies them back after OK. One index ties the id table, the box array and the flag list in
 * UpdateData together, so the three have to keep the same order.
 */
#include "ui/controls/statusbarcustomize.h"

#include "ui/controls/uitexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {
// Check box ids with their English texts, in the order of the flags.
struct Box {
    int id;
    const char* text;
};
// Positions count here: the two group boxes pick their check boxes by index, so a new entry in the
// middle would shift them.
constexpr Box kBoxes[7] = {{1137, "&NUM Lock"}, {1138, "&CAPS Lock"}, {1139, "&SCROLL Lock"}, {1140, "&Date"},
                           {1141, "&Time"},     {1142, "&Kana"},     {1159, "&Logger"}};
}  // namespace

CDlgStatusBarCustomize::CDlgStatusBarCustomize(QWidget* parent) : QDialog(parent)
{
    using qrv::ui::DialogText;
    setObjectName(QStringLiteral("StatusBarCustomize"));
    setWindowTitle(DialogText(IDD, 0, "Status Bar Customization"));
    for (size_t i = 0; i < m_Boxes.size(); ++i) {
        m_Boxes[i] = new QCheckBox(DialogText(IDD, kBoxes[i].id, kBoxes[i].text), this);
        m_Boxes[i]->setObjectName(QStringLiteral("check%1").arg(kBoxes[i].id));
    }
    auto* keyboard = new QGroupBox(DialogText(IDD, 65535, "Enable keyboard"), this);
    auto* keys = new QVBoxLayout(keyboard);
    // Indexes into kBoxes. Number 5 stands fourth in this group although its flag comes after the
    // date and time flags.
    for (size_t i : {0u, 1u, 2u, 5u})
        keys->addWidget(m_Boxes[i]);
    auto* general = new QGroupBox(DialogText(IDD, 65534, "Enable general"), this);
    auto* rest = new QVBoxLayout(general);
    for (size_t i : {3u, 4u, 6u})
        rest->addWidget(m_Boxes[i]);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* groups = new QHBoxLayout;
    groups->addWidget(keyboard);
    groups->addWidget(general);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addStretch(1);
    layout->addWidget(buttons);
}

QCheckBox* CDlgStatusBarCustomize::CheckBox(int controlId) const
{
    // An id that is not in the table gives null, so callers have to check the result.
    for (size_t i = 0; i < m_Boxes.size(); ++i)
        if (kBoxes[i].id == controlId)
            return m_Boxes[i];
    return nullptr;
}

void CDlgStatusBarCustomize::UpdateData(bool save)
{
    // Entry i belongs to kBoxes[i]; the box with id 1142 fills m_bKanja.
    int* flags[7] = {&m_bNumLock, &m_bCapsLock, &m_bScrollLock, &m_bDate, &m_bTime, &m_bKanja, &m_bLogger};
    for (size_t i = 0; i < m_Boxes.size(); ++i) {
        if (save)
            *flags[i] = m_Boxes[i]->isChecked() ? 1 : 0;
        else
            m_Boxes[i]->setChecked(*flags[i] != 0);
    }
}

int CDlgStatusBarCustomize::DoModal()
{
    // Loaded on each run, so ticks left over from a cancelled run do not show up in the next one.
    UpdateData(false);
    const int result = exec();
    if (result == QDialog::Accepted)
        UpdateData(true);
    return result;
}
