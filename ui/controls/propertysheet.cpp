/*
 * Passes documents, update hints and commands from a tab sheet to the page in front, and loads and
 * saves the pages of an option dialog. In a modeless sheet a tab change leads to pageActivated,
 * which gives the new page the document from the source function, or the remembered one when there
 * is no source. Once placed, the sheet belongs to its scroll area, so RetireSheet deletes both
 * together.
 */
#include "ui/controls/propertysheet.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

CPropertyPage::CPropertyPage(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {}

CPropertySheet::CPropertySheet(QWidget* parent) : QTabWidget(parent) {}

int CPropertySheet::AddPage(CPropertyPage* page)
{
    // The first page added to an empty sheet becomes current at once, so a modeless sheet already
    // calls that page's SetDocument from inside this call.
    return addTab(page, page->GetTitle());
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    // Null for an index out of range, such as the -1 pageActivated gets when the last page goes.
    return qobject_cast<CPropertyPage*>(widget(index));
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return qobject_cast<CPropertyPage*>(currentWidget());
}

bool CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= count())
        return false;
    setCurrentIndex(index);
    return true;
}

bool CPropertySheet::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    if (OnSheetCommand(id, msg))
        return true;
    CPropertyPage* page = GetActivePage();
    return page && page->OnCmdMsg(id, msg);
}

CModelessPropertySheet::CModelessPropertySheet(DocumentSource source, QWidget* parent)
    : CPropertySheet(parent), m_source(std::move(source))
{
    connect(this, &QTabWidget::currentChanged, this, &CModelessPropertySheet::pageActivated);
}

void CModelessPropertySheet::SetDocument(CSubDocument* document)
{
    m_document = document;
    if (CPropertyPage* page = GetActivePage())
        page->SetDocument(document);
}

void CModelessPropertySheet::pageActivated(int index)
{
    // A source's answer is used even when it is null, and m_document keeps its value.
    if (CPropertyPage* page = GetPage(index))
        page->SetDocument(m_source ? m_source() : m_document);
}

HintEffect CModelessPropertySheet::OnDocumentUpdate(const UpdateHint& hint)
{
    CPropertyPage* page = GetActivePage();
    return page ? page->OnDocumentUpdate(hint) : HintEffect::ReadOnly;
}

QScrollArea* CModelessPropertySheet::PlaceInScrollArea(QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The hint is taken once, here: pages added later do not raise the minimum. With a hint 500
    // wide, an area 300 wide keeps the sheet at 500 and scrolls.
    setMinimumSize(sizeHint());
    area->setWidget(this);
    return area;
}

int RetireSheet(QWidget* area, const CPropertySheet* sheet)
{
    const int active = sheet->GetActiveIndex();
    if (QWidget* parent = area->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(area);
    area->hide();
    // Out of the window's children at once, so nothing finds the old sheet
    // before it is deleted.
    area->setParent(nullptr);
    area->deleteLater();
    return active;
}

COptionSheet::COptionSheet(const QString& title, QWidget* parent) : QDialog(parent), m_sheet(new CPropertySheet(this))
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionSheet::reject);
    layout->addWidget(buttons);
}

int COptionSheet::AddPage(CPropertyPage* page)
{
    page->LoadPage();
    return m_sheet->AddPage(page);
}

void COptionSheet::accept()
{
    for (int i = 0; i < m_sheet->GetPageCount(); ++i)
        m_sheet->GetPage(i)->SavePage();
    // Comes last, so the pages have saved before the dialog reports acceptance; Cancel goes to
    // reject and saves nothing.
    QDialog::accept();
}
