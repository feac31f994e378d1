// "Download all data to PC": open the logger, let the user choose the
// batches, download each chosen one into a profile file and open the last
// file written. Every logger call runs on the logger thread; the user
// interface waits in its own event loop meanwhile, and Escape stops a wait.
#pragma once

#include "logger/dataloggercom.h"
#include "logger/loggerthread.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <bitset>
#include <string>
#include <vector>

class QProgressDialog;
class QWidget;

namespace qrv::ui {
class CPathStatic;
}

namespace qrv::logger {

class CDlgDownloadLogger;
class CLoggerThread;
class IDownloadHost;

// What the dialogs show of the open logger, read once on the logger thread.
struct CLoggerSnapshot {
    int32_t m_nSerial = 0;
    int32_t m_nKind = 0;
    std::bitset<32> m_Capabilities;
    std::vector<CLoggerBatch> m_Batches;
    std::string m_strPaintType;  // the settings record's paint-type link

    bool HasFeature(int n) const { return n >= 0 && n < 32 && m_Capabilities[size_t(n)]; }
    const CLoggerBatch* FindBatch(int32_t id) const;
    // Reads identity, capabilities and the batch list of the link.
    static CLoggerSnapshot Read(CDataloggerComLink& link);
};

// Strings of the download.
enum : int {
    IDS_LOGGER_NOT_LOADED = 1257,
    IDS_LOGGER_BUSY = 1281,
    IDS_LOGGER_NOT_FOUND = 1352,
    IDS_LOGGER_NOT_FOUND_MAIN_MENU = 1255,
    IDS_DOWNLOAD_ABORTED = 1356,
    IDS_DOCUMENT_NOT_SAVED = 61700,
    IDS_LOGGER_STOPPED_ANSWERING = 60002,
    IDS_LOGGER_DID_NOT_STOP = 60003,
    IDS_PROBE_NUMBER = 1033,
    IDS_SELECT_TEMPLATE = 1153,
    IDS_TEMPLATES = 1154,
    IDS_LIBRARY_FILTER = 1069,
    IDS_CONNECTING = 62502,
};

// Makes the link show its activity in the main frame's indicator: each 1
// and 0 the link reports on the logger thread reaches ShowLoggerActivity on
// the user-interface thread, in order.
void InstallActivityIndicator(CLoggerThread& thread);

// The busy dialog shown while the logger on port index `port` is sought.
std::unique_ptr<QProgressDialog> MakeConnectingDialog(QWidget* parent, int32_t port);

// Returns 1 when at least one batch was downloaded and saved.
int DownloadLoggerRuns(IDownloadHost& host);

// Fills the per-batch dialog for batch `id`: batch and start texts, ready
// value, probe flags and names, and the template (expanded to its folder).
// False when the logger's list has no such batch.
bool PrepareBatchDownload(const CLoggerSnapshot& logger, int32_t id, CDlgDownloadLogger& dialog,
                          std::string& templatePath);

// The library paint-type or template choice behind a "..." button: opens in
// library folder `library`, and stores a file inside it as "$<n>$<rest>".
bool ChooseLibraryFile(QWidget* parent, const std::string& extension, int titleId, int filterNameId, int library,
                       qrv::ui::CPathStatic* path);
// A path below library folder `library` as "$<n>$<rest>"; other paths as
// they are.
std::string LibraryPathOf(const std::string& path, int library);

// The banner of a logger family: the first of capabilities 8, 9, 12, 16
// decides, else the product's own picture.
int BannerPictureId(const CLoggerSnapshot& logger);
// The picture of a banner id, or the product's own when that one is missing.
QPixmap BannerPicture(int id);

// The start time as the lists show it: the locale's time, two blanks, the
// locale's long date.
QString FormatStartTime(DATE start);

// Escape anywhere in the program cancels the logger's waits while it lives.
class CEscapeCancels : public QObject {
public:
    explicit CEscapeCancels(CLoggerThread& thread) : m_Thread(thread) { qApp->installEventFilter(this); }
    ~CEscapeCancels() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_Thread.Cancel();
        return false;
    }

private:
    CLoggerThread& m_Thread;
};

// Runs `work` on the logger thread and waits for it in a local event loop
// (Escape meanwhile cancels the logger's waits); its result.
template <class F>
auto WaitForLogger(CLoggerThread& thread, F work) -> decltype(work(std::declval<CDataloggerComLink&>()))
{
    using R = decltype(work(std::declval<CDataloggerComLink&>()));
    QObject context;
    QEventLoop loop;
    CEscapeCancels escape(thread);
    std::optional<R> result;
    thread.CallThen(std::move(work), &context, [&](R value) {
        result = std::move(value);
        loop.quit();
    });
    if (!result)
        loop.exec();
    thread.ClearCancel();
    return std::move(*result);
}

}  // namespace qrv::logger
