/*
 * Hosts a property sheet inside a document view and keeps it in step with the document. SetSheet
 * stores a function that makes the sheet, and placeSheet calls it at the start and again after a
 * language change. OnUpdate binds the sheet to the document for hints 1 and 2, unbinds it for hint
 * 3 and passes other hints on to the sheet.
 */
#include "library/sheetview.h"

#include "ui/common/help.h"

#include <QEvent>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

CSheetView::CSheetView(const ViewContext& context, QWidget* parent) : CView(context, parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CSheetView::SetSheet(std::function<CModelessPropertySheet*()> make)
{
    m_makeSheet = std::move(make);
    placeSheet();
    // F1: the topic of the page around the focus, else the help contents.
    qrv::InstallF1Help(this);
}

void CSheetView::placeSheet()
{
    m_sheet = m_makeSheet();
    m_sheet->setUsesScrollButtons(false);  // every tab shows; a narrow pane scrolls
    m_area = m_sheet->PlaceInScrollArea(this);
    layout()->addWidget(m_area);
    EnableSheet();
}

void CSheetView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_sheet) {
        // The pages write every change into the document at once: a sheet
        // built afresh loses nothing.
        const int active = RetireSheet(m_area, m_sheet);
        placeSheet();
        m_sheet->SetActivePage(active);
        if (GetDocument() && GetDocument()->HasDocumentType())
            m_sheet->SetDocument(SheetDocument());
    }
    CView::changeEvent(event);
}

// Contexts are matched to pages by position, the first one going to page 0, so the list must
// follow the order of the AddPage calls.
void SetPageHelpContexts(CPropertySheet* sheet, std::initializer_list<uint32_t> contexts)
{
    int index = 0;
    for (uint32_t context : contexts)
        qrv::SetHelpContext(sheet->GetPage(index++), context);
}

void CSheetView::EnableSheet()
{
    const CSrcDoc* doc = GetDocument();
    EnableTwoLevels(m_sheet, doc && doc->HasDocumentType());
}

void CSheetView::Notify(const UpdateHint& hint)
{
    if (CSrcDoc* doc = GetDocument())
        doc->UpdateAllViews(this, hint);
}

HintEffect CSheetView::OnUpdate(ISrcDocView*, const UpdateHint& hint)
{
    // A view exists before its derived class calls SetSheet, so there may be no sheet yet.
    if (!m_sheet)
        return HintEffect::ReadOnly;
    switch (hint.id) {
    case 1:
    case 2:
        EnableSheet();
        if (GetDocument() && GetDocument()->HasDocumentType())
            m_sheet->SetDocument(SheetDocument());
        return HintEffect::ReadOnly;
    case 3:
        m_sheet->SetDocument(nullptr);
        EnableTwoLevels(m_sheet, false);
        update();
        return HintEffect::ReadOnly;
    default:
        return m_sheet->OnDocumentUpdate(hint);
    }
}

void EnableTwoLevels(QWidget* widget, bool enable)
{
    widget->setEnabled(enable);
}

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}
