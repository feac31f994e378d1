// The Options command of the application and the graph view's Options
// command: the sheets with what they need of the application.
#include "app/commandimages.h"
#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "app/options/graphoptions.h"
#include "app/options/programoptions.h"
#include "app/programservices.h"
#include "data/ovendocument.h"
#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "views/graphview/graphview.h"

#include <QAction>

#include <deque>

void CMainFrame::ReloadCommandImages()
{
    m_CommandImages->BuildCommandImageTable();
    for (auto& [id, action] : m_Actions) {
        action->setIcon(m_CommandImages->Icon(id));
        action->setIconVisibleInMenu(m_CommandImages->Settings().images);
    }
}

namespace {

// Every view of the open document takes the temperature unit, as a click on
// a graph's unit pane does. A changed option is no change of the document:
// its modified marks stay as they were.
void ShowInTemperatureUnit(CSrcDoc* doc, int unit)
{
    if (!doc)
        return;
    const bool modified = doc->IsModified();
    {
        std::deque<CSubDocument::PreserveModified> keep;
        for (CSubDocument* part : {static_cast<CSubDocument*>(doc->GetSubDocument()),
                                   static_cast<CSubDocument*>(doc->GetTemplateDocument()),
                                   static_cast<CSubDocument*>(doc->GetOvenDocument())})
            if (part)
                keep.emplace_back(*part);
        doc->UpdateAllViews(nullptr, UpdateHint(321, unit));
    }
    doc->SetModifiedFlag(modified);
}

}  // namespace

void CQRVApp::OnProgramOptions()
{
    CProgramOptionsContext context;
    GetProgramFolder(context.programFolder);
    context.languageId = GetLanguageId();
    context.hasFeature = [this](int feature) { return GetModeFlag(feature); };
    CSrcDoc* doc = m_pMainFrame ? m_pMainFrame->GetCurrentDocument() : nullptr;
    context.documentType = doc ? doc->GetDocumentType() : -1;
    context.userLevel = m_nUserLevel;
    context.temperatureUnit = m_nDefaultTemperatureUnit;
    context.distanceUnit = m_nDefaultDistanceUnit;
    context.scriptSecurity = m_nScriptSecurity;
    context.basicTemplateName = m_strBasicTemplateName;
    context.setLanguage = [this](int id) { SetLanguage(uint16_t(id)); };
    context.applyValues = [this](const CProgramOptionsContext& c) {
        const int unitBefore = m_nDefaultTemperatureUnit;
        m_nUserLevel = c.userLevel;
        m_nDefaultTemperatureUnit = c.temperatureUnit;
        m_nDefaultDistanceUnit = c.distanceUnit;
        m_nScriptSecurity = c.scriptSecurity;
        m_strBasicTemplateName = c.basicTemplateName;
        // One unit everywhere: what is open now shows in the new unit too.
        if (m_nDefaultTemperatureUnit != unitBefore && m_pMainFrame)
            ShowInTemperatureUnit(m_pMainFrame->GetCurrentDocument(), m_nDefaultTemperatureUnit);
    };
    context.reloadCustomFields = [] { ReloadCustomFields(); };
    context.rebuildMenus = [this] {
        if (m_pMainFrame)
            m_pMainFrame->RebuildMenus();
    };
    context.buildCommandImages = [this] {
        if (m_pMainFrame)
            m_pMainFrame->ReloadCommandImages();
    };
    RunProgramOptions(context, m_pMainFrame);
}

bool CQRVApp::ShowGraphOptions(int graphType, CViewGraphContainer& view)
{
    switch (graphType) {
    case GraphType2D:
    case GraphTypeDewPoint:
        Show2DGraphOptions(&view);
        return true;
    case GraphType3D:
        return Show3DGraphOptions(view.DefaultTemperatureUnit(), &view) != 0;
    case GraphTypeTimeAbove:
        ShowTimeAboveOptions(&view);
        return true;
    default:
        return false;
    }
}
