// The Options command of the application and the graph view's Options
// command: the sheets with what they need of the application.
#include "app/commandimages.h"
#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "app/options/graphoptions.h"
#include "app/options/programoptions.h"
#include "app/programservices.h"
#include "data/srcdoc.h"
#include "views/graphview/graphview.h"

#include <QAction>

void CMainFrame::ReloadCommandImages()
{
    m_CommandImages->BuildCommandImageTable();
    for (auto& [id, action] : m_Actions) {
        action->setIcon(m_CommandImages->Icon(id));
        action->setIconVisibleInMenu(m_CommandImages->Settings().images);
    }
}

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
        m_nUserLevel = c.userLevel;
        m_nDefaultTemperatureUnit = c.temperatureUnit;
        m_nDefaultDistanceUnit = c.distanceUnit;
        m_nScriptSecurity = c.scriptSecurity;
        m_strBasicTemplateName = c.basicTemplateName;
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
