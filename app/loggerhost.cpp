#include "app/loggerhost.h"

#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "drivers/facade/logger.h"
#include "logger/downloadcommand.h"
#include "logger/loggerthread.h"
#include "platform/com/classregistry.h"

CAppLoggerHost& CAppLoggerHost::Of(CQRVApp& app)
{
    if (auto* host = app.findChild<CAppLoggerHost*>(QString(), Qt::FindDirectChildrenOnly))
        return *host;
    return *new CAppLoggerHost(app);
}

CAppLoggerHost::CAppLoggerHost(CQRVApp& app) : QObject(&app), m_App(app) {}

CAppLoggerHost::~CAppLoggerHost() = default;

qrv::logger::CLoggerThread& CAppLoggerHost::LoggerThread()
{
    if (!m_pThread) {
        // The facade by its class name, with the logger families the
        // product offers.
        const int32_t style = qrv::logger::CDataloggerComLink::StyleFromFeatures(
            m_App.GetModeFlag(0), m_App.GetModeFlag(1), m_App.GetModeFlag(2), m_App.GetModeFlag(3));
        m_pThread = std::make_unique<qrv::logger::CLoggerThread>([style] {
            qrv::com::ComPtr<qrv::facade::IZLM_General3> facade;
            qrv::com::createInstance(qrv::facade::kProgIdZLM_General, facade);
            return std::make_unique<qrv::logger::CDataloggerComLink>(facade, style);
        });
        // Every logger command shows the logger's activity in the status bar.
        qrv::logger::InstallActivityIndicator(*m_pThread);
    }
    return *m_pThread;
}

QWidget* CAppLoggerHost::MainWindow() { return m_App.GetMainFrame(); }

bool CAppLoggerHost::HasProductFeature(int feature) { return m_App.GetModeFlag(feature); }

int CAppLoggerHost::UserLevel() { return m_App.GetUserLevel(); }

std::string CAppLoggerHost::ProductTitle() { return m_App.GetProductTitle(false); }

std::string CAppLoggerHost::VersionText() { return CQRVApp::GetVersionText(1); }

bool CAppLoggerHost::OpenDocumentFile(const std::string& path) { return m_App.OpenDocumentFile(path); }

void CAppLoggerHost::AddRecentDownload(const std::string& path, double date) { m_App.AddRecentDownload(path, date); }
