#include "views/profile/profilesheet.h"

#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "settings/settings.h"
#include "ui/common/help.h"
#include "ui/controls/headerlistwnd.h"
#include "ui/controls/uitexts.h"
#include "views/pages/listpages.h"
#include "views/pages/resultspage.h"
#include "views/pages/textpages.h"
#include "views/results/viewservices.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using qrv::views::GetUserLevel;

CModelessProfileSheet::CModelessProfileSheet(CSrcDoc* document, QWidget* parent)
    : CModelessPropertySheet([document]() -> CSubDocument* { return document ? document->GetProfileDocument() : nullptr; },
                             parent),
      m_pDocument(document)
{
    const int level = GetUserLevel();
    addNumbered(kResults, new CProfileResultsPage);
    addNumbered(kNotes, new CProfileNotesPage);
    addNumbered(kDetails, new CProfileUserDetailsPage);
    if (level > 0 || !qrv::HasProductFeature(22)) {
        addNumbered(kData, new CProfileDataPage);
        if (qrv::HasProductFeature(20))
            addNumbered(kOvenStart, new CProfileOvenStartPage);
    }
    if (qrv::HasProductFeature(14))
        addNumbered(kEvents, new CProfileAlarmsPage);
    if (qrv::HasProductFeature(26))
        addNumbered(kLimits, new CProfileLimitsPage);
    // The probe position page and the 2-D overlay page belong to the probe
    // layout and template editors; the sheet adds them once they exist.
    connect(this, &QTabWidget::currentChanged, this, &CModelessProfileSheet::activated);
    m_nPreviousIndex = currentIndex();
}

void CModelessProfileSheet::addNumbered(int number, CProfilePage* page)
{
    page->SetSourceDocument(m_pDocument);
    page->setObjectName(QString("page%1").arg(number));
    qrv::SetHelpContext(page, uint32_t(page->GetHelpContext()));
    m_pages[size_t(number)] = page;
    AddPage(page);
}

void CModelessProfileSheet::activated(int index)
{
    if (m_nPreviousIndex >= 0 && m_nPreviousIndex != index)
        if (auto* previous = dynamic_cast<CProfilePage*>(GetPage(m_nPreviousIndex)))
            previous->OnKillActive();
    m_nPreviousIndex = index;
}

int CModelessProfileSheet::FindPageIndex(int number) const
{
    CProfilePage* page = GetNumberedPage(number);
    return page ? indexOf(page) : -1;
}

int CModelessProfileSheet::GetActivePageIndex() const
{
    const CPropertyPage* active = GetActivePage();
    for (int n = 0; n < kPageCount; ++n)
        if (m_pages[size_t(n)] && m_pages[size_t(n)] == active)
            return n;
    return 0;
}

void CModelessProfileSheet::SetTabTitles()
{
    for (int i = 0; i < count(); ++i)
        if (CPropertyPage* page = GetPage(i))
            setTabText(i, page->GetTitle());
}

void CModelessProfileSheet::SetPageDocument(CProfileDocument* profile)
{
    m_pProfile = profile;
    if (auto* page = dynamic_cast<CProfilePage*>(GetActivePage()))
        page->HandOver(profile);
}

HintEffect CModelessProfileSheet::OnDocumentUpdate(const UpdateHint& hint)
{
    // Live readings: the results page refreshes whichever page is active.
    if (hint.id == 6 && m_pProfile)
        if (auto* results = static_cast<CProfileResultsPage*>(m_pages[kResults]))
            if (results == GetActivePage())
                results->Refresh(m_pProfile);
    auto* page = dynamic_cast<CProfilePage*>(GetActivePage());
    if (!page)
        return HintEffect::ReadOnly;
    return page->OnDocumentUpdate(hint);
}

// --- Data view ---------------------------------------------------------------------------

CProfileDataView::CProfileDataView(const ViewContext& context, QWidget* parent) : CView(context, parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    m_sheet = new CModelessProfileSheet(context.document);
    m_sheet->setWindowTitle(qrv::ui::ResourceText(57344, "Profile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_area = m_sheet->PlaceInScrollArea(this);
    layout->addWidget(m_area);
    EnableSheet();
    m_sheet->SetTabTitles();
    // F1: the topic of the page around the focus; on the sheet's tabs or
    // the view outside a page, the help contents.
    qrv::InstallF1Help(this);
}

void CProfileDataView::OnInitialUpdate()
{
    if (m_sheet)
        m_sheet->setMinimumSize(m_sheet->sizeHint());
}

CSrcDoc* CProfileDataView::EnableSheet()
{
    CSrcDoc* document = GetDocument();
    const bool on = document && document->HasDocumentType();
    if (m_sheet)
        m_sheet->setEnabled(on);
    return on ? document : nullptr;
}

HintEffect CProfileDataView::OnUpdate(ISrcDocView*, const UpdateHint& hint)
{
    if (!m_sheet)
        return HintEffect::ReadOnly;
    switch (hint.id) {
    case 1:
    case 2:
        if (CSrcDoc* document = EnableSheet())
            m_sheet->SetPageDocument(document->GetProfileDocument());
        return HintEffect::ReadOnly;
    case 3:
        m_sheet->setEnabled(false);
        m_sheet->SetPageDocument(nullptr);
        update();
        return HintEffect::ReadOnly;
    default: return m_sheet->OnDocumentUpdate(hint);
    }
}

void CProfileDataView::focusInEvent(QFocusEvent* event)
{
    CView::focusInEvent(event);
    if (m_sheet)
        m_sheet->setFocus();
}

