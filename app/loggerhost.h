// The program's side of the logger: the one logger link on its thread,
// created with the first logger command and closed with the application,
// its live readings, and what the logger commands need of the program.
#pragma once

#include "logger/livehost.h"

#include <QObject>

#include <memory>

class CQRVApp;

class CAppLoggerHost : public QObject, public qrv::logger::ILiveHost {
    Q_OBJECT
public:
    // The host of `app`, made on first use as a child of the application
    // object, so the link is closed when the application goes.
    static CAppLoggerHost& Of(CQRVApp& app);
    // The host when one was made; null otherwise.
    static CAppLoggerHost* Find(CQRVApp& app);
    ~CAppLoggerHost() override;

    qrv::logger::CLoggerThread& LoggerThread() override;
    QWidget* MainWindow() override;
    bool HasProductFeature(int feature) override;
    int UserLevel() override;
    std::string ProductTitle() override;
    std::string VersionText() override;
    bool OpenDocumentFile(const std::string& path) override;
    void AddRecentDownload(const std::string& path, double date) override;

    qrv::logger::CLiveReadings& LiveReadings() override;
    CSrcDoc* CurrentDocument() override;
    void CloseRealTimeWindow(bool save) override;
    // The idle pass of the live readings: skipped while a modal dialog other
    // than one that runs idle (Configure and Test) is open.
    void OnIdle();

private:
    explicit CAppLoggerHost(CQRVApp& app);
    CQRVApp& m_App;
    std::unique_ptr<qrv::logger::CLoggerThread> m_pThread;
    // Made after the thread and gone before it.
    std::unique_ptr<qrv::logger::CLiveReadings> m_pLive;
};
