#include "ui/common/colourspage.h"

#include "data/uiservices.h"
#include "settings/settings.h"
#include "ui/common/colourlistbox.h"
#include "ui/common/selectcolour.h"
#include "ui/controls/uitexts.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {
constexpr int kDialog = 172;
constexpr int kColourNames = 405;
constexpr int kHintColoursChanged = 199;
}  // namespace

CFileOptionsColour::CFileOptionsColour(QWidget* parent) : CPropertyPage(DialogText(kDialog, 0, "Colors"), parent)
{
    auto* layout = new QGridLayout(this);
    m_pOption = new QLabel(this);
    m_pList = new COwnerDrawListBox(this);
    m_pList->setObjectName(QStringLiteral("ColourList"));
    m_pOption->setBuddy(m_pList);
    m_pColourLabel = new QLabel(this);
    m_pModify = new QPushButton(this);
    m_pDefaults = new QPushButton(this);
    layout->addWidget(m_pOption, 0, 0);
    layout->addWidget(m_pColourLabel, 0, 1, Qt::AlignRight);
    layout->addWidget(m_pList, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pModify);
    buttons->addStretch(1);
    buttons->addWidget(m_pDefaults);
    layout->addLayout(buttons, 2, 0, 1, 2);
    layout->setRowStretch(1, 1);
    m_pList->setMinimumSize(360, 260);
    connect(m_pModify, &QPushButton::clicked, this, &CFileOptionsColour::OnModify);
    connect(m_pDefaults, &QPushButton::clicked, this, &CFileOptionsColour::OnSetDefaults);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnModify(); });
    retranslate();
}

void CFileOptionsColour::retranslate()
{
    m_pOption->setText(DialogText(kDialog, 65535, "&Option:"));
    m_pColourLabel->setText(DialogText(kDialog, 1070, "Color:"));
    m_pModify->setText(DialogText(kDialog, 1068, "&Modify..."));
    m_pDefaults->setText(DialogText(kDialog, 1087, "&Set Colors to Default"));
}

void CFileOptionsColour::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    CPropertyPage::changeEvent(event);
}

void CFileOptionsColour::LoadPage()
{
    m_pList->ResetItems();
    m_pList->SetSwatchColumn();
    m_loaded.clear();
    for (int id = 0; id < qrv::GetColourCount(); ++id) {
        const qrv::Colour colour = qrv::GetColourSetting(id);
        m_loaded.push_back(colour);
        m_pList->AddItem(ResourceText(kColourNames + id, ""), colour);
    }
    m_pList->setCurrentRow(0);
}

void CFileOptionsColour::SavePage()
{
    // A colour left as it was is not written, so the colours that follow the
    // desktop (script background, text and margin) keep following it until
    // the user sets one.
    for (int id = 0; id < qrv::GetColourCount() && size_t(id) < m_loaded.size(); ++id) {
        const qrv::Colour colour = m_pList->GetColour(id);
        if (colour != m_loaded[size_t(id)])
            qrv::SetColourSetting(id, colour);
    }
    qrv::Ui().UpdateMainDocumentViews(kHintColoursChanged, nullptr);
}

void CFileOptionsColour::OnModify()
{
    int id = -1;
    qrv::Colour colour = 0;
    if (!m_pList->GetSelectedColour(id, colour))
        return;
    CDlgSelectColour dialog(this, 1030, 1, qrv::DefaultColour(id));
    dialog.m_AnchorWnd = m_pList;
    dialog.m_Colour = colour;
    dialog.m_Automatic = 0;
    if (dialog.DoModal() == 1)
        m_pList->SetSelectedColour(dialog.m_Colour);
}

void CFileOptionsColour::OnSetDefaults()
{
    for (int id = 0; id < m_pList->GetCount(); ++id)
        m_pList->SetColour(id, qrv::DefaultColour(id));
}
