// The program's side of the logger: the one logger link on its thread,
// created with the first logger command and closed with the application,
// and what the download command needs of the program.
#pragma once

#include "logger/downloadhost.h"

#include <QObject>

#include <memory>

class CQRVApp;

class CAppLoggerHost : public QObject, public qrv::logger::IDownloadHost {
    Q_OBJECT
public:
    // The host of `app`, made on first use as a child of the application
    // object, so the link is closed when the application goes.
    static CAppLoggerHost& Of(CQRVApp& app);
    ~CAppLoggerHost() override;

    qrv::logger::CLoggerThread& LoggerThread() override;
    QWidget* MainWindow() override;
    bool HasProductFeature(int feature) override;
    int UserLevel() override;
    std::string ProductTitle() override;
    std::string VersionText() override;
    bool OpenDocumentFile(const std::string& path) override;
    void AddRecentDownload(const std::string& path, double date) override;

private:
    explicit CAppLoggerHost(CQRVApp& app);
    CQRVApp& m_App;
    std::unique_ptr<qrv::logger::CLoggerThread> m_pThread;
};
