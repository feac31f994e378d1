#include "views/profile/profilesheet.h"

#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "settings/settings.h"
#include "ui/common/help.h"
#include "ui/controls/headerlistwnd.h"
#include "ui/controls/uitexts.h"
#include "views/pages/listpages.h"
#include "views/pages/resultspage.h"
#include "views/pages/templatepages.h"
#include "views/pages/textpages.h"
#include "views/results/viewservices.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using qrv::views::GetUserLevel;

namespace {

// Every view of the document hears a page's change.
std::function<void(const UpdateHint&)> notifier(CSrcDoc* document)
{
    return [document](const UpdateHint& hint) {
        if (document)
            document->UpdateAllViews(nullptr, hint);
    };
}

// A probe layout stores the default of a value it is asked for and does not
// hold yet (a probe's "Probe #n" name, the display colours, the probe flags),
// and a change of the layout marks the profile that holds it. The values the
// pages and lists show are settled once, with both marks kept, so that
// showing them later marks nothing.
void settleProbeNames(CProfileDocument* profile)
{
    CProbeDocument* layout = profile ? profile->GetProbeDocument() : nullptr;
    if (!layout)
        return;
    CSubDocument::PreserveModified keepProfile(*profile);
    CSubDocument::PreserveModified keepLayout(*layout);
    int flag = 0;
    for (int n = 0; n < 6; ++n)
        layout->GetDisplayColour(n, flag);
    std::string name;
    for (int p = 0; p < std::max(layout->GetLayoutValue(6), profile->GetProbeCount()); ++p) {
        layout->GetProbeName(p, name);
        layout->GetProbeColour(p, flag);
        layout->IsProbeEnabled(p);
        layout->IsAirProbe(p);
        layout->IsAirTemperatureChannel(p);
        layout->IsChannelKind(p, 3);
        layout->IsSpecialChannel(p);
        layout->IsResultProbe(p);
    }
}

}  // namespace

CProfileProbePositionPage::CProfileProbePositionPage(CSrcDoc* document, QWidget* parent)
    : CProbePropertyInfoPage([document]() -> CProbeDocument* { return document ? document->GetProbeDocument() : nullptr; },
                             notifier(document), 62040, parent),
      m_pSource(document)
{
}

void CProfileProbePositionPage::SetDocument(CSubDocument* document)
{
    if (auto* profile = dynamic_cast<CProfileDocument*>(document))
        document = profile->GetProbeDocument();
    auto* layout = dynamic_cast<CProbeDocument*>(document);
    CTemplateDocument* owner = nullptr;
    if (layout && GetSourceDocument())
        owner = GetSourceDocument()->GetProfileDocument();
    if (!owner) {
        CProbePropertyInfoPage::SetDocument(document);
        return;
    }
    // Viewing marks nothing: the layout's own mark is kept by the page.
    settleProbeNames(dynamic_cast<CProfileDocument*>(owner));
    CSubDocument::PreserveModified keepProfile(*owner);
    CProbePropertyInfoPage::SetDocument(document);
}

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
    if (qrv::HasProductFeature(21))
        addNumbered(kProbePosition, new CProfileProbePositionPage(document));
    if (level > 0 && qrv::HasProductFeature(25)) {
        TemplatePageContext context;
        context.source = [document]() -> CTemplateDocument* {
            return document ? document->GetProfileDocument() : nullptr;
        };
        context.notify = notifier(document);
        context.modeAvailable = qrv::views::Services().modeCommandAvailable;
        addNumbered(kOverlay, new CTemplateOveralPage(std::move(context), 62050));
    }
    connect(this, &QTabWidget::currentChanged, this, &CModelessProfileSheet::activated);
    m_nPreviousIndex = currentIndex();
}

void CModelessProfileSheet::addNumbered(int number, CPropertyPage* page)
{
    if (auto* profilePage = dynamic_cast<CProfilePage*>(page))
        profilePage->SetSourceDocument(m_pDocument);
    page->setObjectName(QString("page%1").arg(number));
    qrv::SetHelpContext(page, uint32_t(HelpContextOf(page)));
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
    CPropertyPage* page = GetNumberedPage(number);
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
    // The pages of the editors carry their own titles there.
    if (const int i = FindPageIndex(kOverlay); i >= 0)
        setTabText(i, qrv::ui::ResourceText(1238, "2-D Overlay"));
    if (const int i = FindPageIndex(kProbePosition); i >= 0)
        setTabText(i, qrv::ui::ResourceText(1188, "Probe Position"));
}

int CModelessProfileSheet::HelpContextOf(const CPropertyPage* page)
{
    if (auto* p = dynamic_cast<const CProfilePage*>(page))
        return p->GetHelpContext();
    if (auto* p = dynamic_cast<const CTemplatePage*>(page))
        return p->GetHelpId();
    if (auto* p = dynamic_cast<const CProbePropertyInfoPage*>(page))
        return p->GetHelpId();
    return 0;
}

void CModelessProfileSheet::SetPageDocument(CProfileDocument* profile)
{
    settleProbeNames(profile);
    m_pProfile = profile;
    CPropertyPage* active = GetActivePage();
    // A page that is not active keeps nothing of another profile: the one it
    // showed may be gone (another file opened, a folder chosen in the
    // browser), and its lists hold engines over it. It loads the current
    // profile again when it becomes active.
    for (CPropertyPage* page : m_pages) {
        if (!page || page == active)
            continue;
        if (auto* p = dynamic_cast<CProfilePage*>(page)) {
            if (p->GetProfile() && p->GetProfile() != profile)
                p->SetProfile(nullptr);
        } else if (auto* t = dynamic_cast<CTemplatePage*>(page)) {
            if (t->GetTemplate() && t->GetTemplate() != profile)
                t->SetDocument(nullptr);
        } else {
            page->SetDocument(nullptr);
        }
    }
    if (auto* page = dynamic_cast<CProfilePage*>(active)) {
        page->HandOver(profile);
    } else if (active == m_pages[kProbePosition] && active) {
        // The profile's probe layout; without a profile the page shows none.
        active->SetDocument(profile ? profile->GetProbeDocument() : nullptr);
    } else if (active) {
        active->SetDocument(profile);
    }
}

HintEffect CModelessProfileSheet::OnDocumentUpdate(const UpdateHint& hint)
{
    // Live readings: the results page refreshes whichever page is active.
    if (hint.id == 6 && m_pProfile)
        if (auto* results = static_cast<CProfileResultsPage*>(m_pages[kResults]))
            if (results == GetActivePage())
                results->Refresh(m_pProfile);
    CPropertyPage* active = GetActivePage();
    if (active && active == m_pages[kProbePosition]) {
        auto* probes = static_cast<CProfileProbePositionPage*>(active);
        if ((hint.id == HINT_PROBE_POSITION || hint.id == HINT_PROBE_DRAG_ENDED) && hint.HasNumber())
            probes->RefreshProbe(int(hint.Number(-1)));
        else if (hint.id == 320)
            SetPageDocument(m_pProfile);
        return HintEffect::ReadOnly;
    }
    auto* page = dynamic_cast<CProfilePage*>(active);
    if (!page)
        return HintEffect::ReadOnly;  // the overlay page hears no hint
    return page->OnDocumentUpdate(hint);
}

// --- Data view ---------------------------------------------------------------------------

CProfileDataView::CProfileDataView(const ViewContext& context, QWidget* parent) : CView(context, parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    placeSheet();
    // F1: the topic of the page around the focus; on the sheet's tabs or
    // the view outside a page, the help contents.
    qrv::InstallF1Help(this);
}

void CProfileDataView::placeSheet()
{
    m_sheet = new CModelessProfileSheet(GetDocument());
    m_sheet->setWindowTitle(qrv::ui::ResourceText(57344, "Profile"));
    m_area = m_sheet->PlaceInScrollArea(this);
    layout()->addWidget(m_area);
    EnableSheet();
    m_sheet->SetTabTitles();
}

void CProfileDataView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_sheet) {
        // The pages write every change into the profile at once: a sheet
        // built afresh loses nothing.
        const int active = RetireSheet(m_area, m_sheet);
        placeSheet();
        m_sheet->SetActivePage(active);
        if (CSrcDoc* document = EnableSheet())
            m_sheet->SetPageDocument(document->GetProfileDocument());
    }
    CView::changeEvent(event);
}

void CProfileDataView::OnInitialUpdate()
{
    if (m_sheet)
        m_sheet->setMinimumSize(m_sheet->sizeHint());
}

void CProfileDataView::OnSubDocumentClosing()
{
    if (m_sheet)
        m_sheet->SetPageDocument(nullptr);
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

