/*
 * Gives the logger code its view of the program: most methods pass a question on to the
 * application object or the main frame. The link's thread and the live readings are created on
 * first request and then kept. OnIdle drives the readings and does nothing until real-time reading
 * is active.
 */
#include "app/loggerhost.h"

#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "drivers/facade/logger.h"
#include "logger/downloadcommand.h"
#include "logger/livereadings.h"
#include "logger/loggerthread.h"
#include "platform/com/classregistry.h"
#include "ui/common/uihelpers.h"

#include <QApplication>

CAppLoggerHost& CAppLoggerHost::Of(CQRVApp& app)
{
    if (auto* host = app.findChild<CAppLoggerHost*>(QString(), Qt::FindDirectChildrenOnly))
        return *host;
    // The constructor makes the application the parent, which is how the next call finds this
    // object.
    return *new CAppLoggerHost(app);
}

CAppLoggerHost* CAppLoggerHost::Find(CQRVApp& app)
{
    return app.findChild<CAppLoggerHost*>(QString(), Qt::FindDirectChildrenOnly);
}

CAppLoggerHost::CAppLoggerHost(CQRVApp& app) : QObject(&app), m_App(app) {}

CAppLoggerHost::~CAppLoggerHost()
{
    // Live readings stop before the link's thread closes it.
    m_pLive.reset();
    m_pThread.reset();
}

qrv::logger::CLoggerThread& CAppLoggerHost::LoggerThread()
{
    if (!m_pThread) {
        // The facade by its class name, with the logger families the
        // product offers.
        const int32_t style = qrv::logger::CDataloggerComLink::StyleFromFeatures(
            m_App.GetModeFlag(0), m_App.GetModeFlag(1), m_App.GetModeFlag(2), m_App.GetModeFlag(3));
        // The facade is created when this factory runs, not here. The style is worked out
        // beforehand and captured by value, so the factory does not touch the application object.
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

qrv::logger::CLiveReadings& CAppLoggerHost::LiveReadings()
{
    if (!m_pLive) {
        // Asking for the live readings also creates the link's thread when there is none yet.
        m_pLive = std::make_unique<qrv::logger::CLiveReadings>(LoggerThread());
        m_pLive->SetDocumentSource([this] { return CurrentDocument(); });
        m_pLive->SetActivitySink([](int state) { ShowLoggerActivity(state); });
    }
    return *m_pLive;
}

CSrcDoc* CAppLoggerHost::CurrentDocument()
{
    CMainFrame* frame = m_App.GetMainFrame();
    return frame ? frame->GetCurrentDocument() : nullptr;
}

void CAppLoggerHost::CloseRealTimeWindow(bool save)
{
    if (CMainFrame* frame = m_App.GetMainFrame())
        frame->CloseRealTimeWindow(save);
}

void CAppLoggerHost::OnIdle()
{
    // Tests m_pLive directly, because LiveReadings() would create the readings and the thread on
    // the first idle pass.
    if (!m_pLive || !m_pLive->IsRealTimeActive())
        return;
    // A modal dialog opts in to idle reading through its qrvRunsIdle property.
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->property("qrvRunsIdle").toBool())
        m_pLive->ReadProbeValuesEx();
}
