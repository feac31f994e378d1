// What the download command needs of the program: the logger thread with
// the one logger link, the main window, product features and texts, the
// user level, the program's road for opening a document and its list of
// recent downloads.
#pragma once

#include <string>

class QWidget;

namespace qrv::logger {

class CLoggerThread;

class IDownloadHost {
public:
    virtual ~IDownloadHost() = default;
    virtual CLoggerThread& LoggerThread() = 0;
    virtual QWidget* MainWindow() = 0;
    virtual bool HasProductFeature(int feature) = 0;
    virtual int UserLevel() = 0;
    // The product title without the user level, and the version text.
    virtual std::string ProductTitle() = 0;
    virtual std::string VersionText() = 0;
    // The program's only road that opens a document file.
    virtual bool OpenDocumentFile(const std::string& path) = 0;
    virtual void AddRecentDownload(const std::string& path, double date) = 0;
};

}  // namespace qrv::logger
