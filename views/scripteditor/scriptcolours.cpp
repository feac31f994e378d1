/*
 * Lets the user change script colours and text styles on a copy of the settings. The constructor
 * loads the copy into m_Rows and fills the list in the same order, so the current list row serves
 * as index into m_Rows everywhere. Selecting a row shows its values in the attribute group, the
 * controls write back into that row, and accept() saves the whole copy.
 */
#include "views/scripteditor/scriptcolours.h"

#include "settings/settings.h"
#include "ui/common/colourlistbox.h"
#include "ui/common/selectcolour.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/uitexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using qrv::ui::ResourceText;

// The order of this table is the order shown in the list. A row with false in its last place gets
// no Bold and Italic boxes.
CDlgScriptColours::CDlgScriptColours(QWidget* parent)
    : QDialog(parent),
      m_Rows{{{51628, "Background", 38, false},
              {51629, "Text", 39, true},
              {51631, "Selected text background", 40, false},
              {51632, "Selected text", 41, false},
              {51633, "Keyword", 42, true},
              {51637, "Function", 43, true},
              {51634, "Comment", 44, true},
              {51635, "Number", 46, true},
              {51636, "String", 47, true},
              {51630, "Margin", 45, false}}}
{
    setWindowTitle(ResourceText(51700, "Color"));
    auto* layout = new QHBoxLayout(this);
    m_pList = new COwnerDrawListBox(this);
    m_pList->setMinimumWidth(220);
    layout->addWidget(m_pList, 1);
    auto* side = new QVBoxLayout;
    m_pGroup = new QGroupBox(ResourceText(51701, "Attributes"), this);
    m_pGroup->setMinimumWidth(220);
    auto* group = new QVBoxLayout(m_pGroup);
    m_pColour = new CColouredBitmapButton(m_pGroup);
    m_pColour->SetBitmap(160);
    m_pColour->setToolTip(ResourceText(1030, "Select Color"));
    m_pBold = new QCheckBox(ResourceText(51702, "&Bold"), m_pGroup);
    m_pItalic = new QCheckBox(ResourceText(51703, "&Italic"), m_pGroup);
    group->addWidget(m_pColour, 0, Qt::AlignLeft);
    group->addWidget(m_pBold);
    group->addWidget(m_pItalic);
    group->addStretch(1);
    side->addWidget(m_pGroup, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgScriptColours::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    side->addWidget(buttons);
    layout->addLayout(side);

    for (Row& row : m_Rows) {
        row.colour = qrv::GetColourSetting(row.colourId);
        // Style flag 0 is bold and 1 is italic; accept() writes them with the same numbers.
        row.bold = qrv::GetColourStyleFlag(row.colourId, 0, 0) != 0;
        row.italic = qrv::GetColourStyleFlag(row.colourId, 1, 0) != 0;
        m_pList->AddItem(ResourceText(row.nameId, row.name), row.colour);
    }
    m_pList->SetSwatchColumn();
    // The signals are connected once the list is filled, so no handler meets a partly loaded
    // table.
    connect(m_pList, &QListWidget::currentRowChanged, this, &CDlgScriptColours::OnSelChange);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CDlgScriptColours::OnChangeColour);
    connect(m_pColour, &QPushButton::clicked, this, &CDlgScriptColours::OnChangeColour);
    connect(m_pBold, &QCheckBox::toggled, this, [this](bool on) {
        if (const int r = m_pList->currentRow(); r >= 0)
            m_Rows[size_t(r)].bold = on;
    });
    connect(m_pItalic, &QCheckBox::toggled, this, [this](bool on) {
        if (const int r = m_pList->currentRow(); r >= 0)
            m_Rows[size_t(r)].italic = on;
    });
    m_pList->setCurrentRow(0);
    // Called directly as well, so the group is filled even if row 0 was already current and no
    // change was signalled.
    OnSelChange();
    m_pList->setFocus();
}

void CDlgScriptColours::OnSelChange()
{
    const int r = m_pList->currentRow();
    if (r < 0)
        return;
    const Row& row = m_Rows[size_t(r)];
    m_pGroup->setTitle(ResourceText(51638, "Attributes - %s")
                           .replace(QLatin1String("%s"), ResourceText(row.nameId, row.name)));
    m_pBold->setVisible(row.styles);
    m_pItalic->setVisible(row.styles);
    m_pColour->SetFaceColour(row.colour);
    // setChecked can fire toggled, whose handlers write into this same row; the copies hold the
    // values to show apart from those writes. The list already reports the new row by then, so the
    // row left behind is not altered.
    const bool bold = row.bold, italic = row.italic;
    m_pBold->setChecked(bold);
    m_pItalic->setChecked(italic);
}

// Keeps three places in step: the working copy, the face of the button and the swatch in the list.
// Without a current row nothing happens.
void CDlgScriptColours::SetSelectedColour(qrv::Colour colour)
{
    const int r = m_pList->currentRow();
    if (r < 0)
        return;
    m_Rows[size_t(r)].colour = colour;
    m_pColour->SetFaceColour(colour);
    m_pList->SetSelectedColour(colour);
}

void CDlgScriptColours::OnChangeColour()
{
    const int r = m_pList->currentRow();
    if (r < 0)
        return;
    // The button is brought to the row's colour before the picker gets it, and after a successful
    // pick the new colour is read back from the button. A cancelled pick leaves the row as it was.
    m_pColour->SetFaceColour(m_Rows[size_t(r)].colour);
    if (PickButtonColour(m_Rows[size_t(r)].colourId, 1030, m_pColour))
        SetSelectedColour(m_pColour->GetColour());
}

void CDlgScriptColours::accept()
{
    // Every row is written, changed or not. Rows without style boxes write back the flags they
    // were loaded with, reduced to 0 or 1.
    for (const Row& row : m_Rows) {
        qrv::SetColourSetting(row.colourId, row.colour);
        qrv::SetColourStyleFlag(row.colourId, 0, row.bold ? 1 : 0);
        qrv::SetColourStyleFlag(row.colourId, 1, row.italic ? 1 : 0);
    }
    QDialog::accept();
}
