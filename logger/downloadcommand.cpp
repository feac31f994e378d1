/*
 * Runs the download of logged batches, from finding the logger on its serial port to opening the
 * last file saved. DownloadLoggerRuns drives the rest: each use of the link is a job handed to the
 * logger thread, and what the dialogs need comes back as a CLoggerSnapshot, so the user interface
 * does not touch the link itself. Batches are read before the snapshot is taken, and the link is
 * closed before the saved file is opened. PrepareBatchDownload refills one shared dialog for each
 * chosen batch. The remaining functions turn snapshot values, dates and library paths into what
 * the dialogs display.
 */
#include "logger/downloadcommand.h"

#include "data/librarypath.h"
#include "data/probedocument.h"
#include "data/templatedocument.h"
#include "lang/languagelibrary.h"
#include "logger/dlgdownload.h"
#include "logger/downloadhost.h"
#include "platform/com/date.h"
#include "platform/file/file.h"
#include "settings/settings.h"
#include "ui/common/filedialog.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/uitexts.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

#include <cstdio>
#include <ctime>

namespace qrv::logger {

using qrv::ui::ResourceText;

namespace {

// Used when no template setting is stored; the "$4$" prefix makes ExpandLibraryPath look in
// library folder 4.
constexpr const char* kDefaultTemplate = "$4$default.tem";
constexpr int kProductBanner = 241;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A string of the language library formatted with one number.
QString Formatted(int id, const char* english, long number)
{
    const QString format = ResourceText(id, english);
    char text[1024];
    // Output longer than 1023 bytes is cut, not overrun. The format comes from the language
    // library, so a translated string must keep exactly one number placeholder.
    std::snprintf(text, sizeof text, format.toUtf8().constData(), number);
    return QString::fromUtf8(text);
}

// The wait cursor of the whole command.
class WaitCursor {
public:
    // Qt stacks override cursors, so each set needs one restore; tying the pair to scope covers
    // every early return of the command.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Carries the answer of the open job back across threads. `logger` is filled only when `result` is
// 0.
struct OpenOutcome {
    int32_t result = 0;
    bool busy = false;
    CLoggerSnapshot logger;
};

}  // namespace

// The pointer leads into m_Batches, so it lasts only while the snapshot and its list stay
// unchanged. Null when no batch has the id.
const CLoggerBatch* CLoggerSnapshot::FindBatch(int32_t id) const
{
    for (const CLoggerBatch& batch : m_Batches)
        if (batch.m_nBatchId == id)
            return &batch;
    return nullptr;
}

// Must run on the logger thread, after ReadBatches and ReadSettings, because it copies what the
// link holds at that moment.
CLoggerSnapshot CLoggerSnapshot::Read(CDataloggerComLink& link)
{
    CLoggerSnapshot logger;
    logger.m_nSerial = link.GetSerialNumber();
    logger.m_nKind = link.GetLoggerKind();
    // Only 0 to 18 are asked of the link; bits 19 to 31 stay clear, so HasFeature(20) is false
    // whatever the logger.
    for (int n = 0; n <= 18; ++n)
        logger.m_Capabilities[size_t(n)] = link.HasFeature(n);
    logger.m_Batches = link.Batches();
    logger.m_strPaintType = link.Settings().m_bstrPaintType;
    return logger;
}

int BannerPictureId(const CLoggerSnapshot& logger)
{
    // The order of the tests matters: a logger with both 8 and 12 gets 22916, not 265.
    if (logger.HasFeature(8))
        return 22916;
    if (logger.HasFeature(9))
        return 22917;
    if (logger.HasFeature(12))
        return 265;
    if (logger.HasFeature(16))
        return 22919;
    return kProductBanner;
}

QPixmap BannerPicture(int id)
{
    QPixmap picture;
    // Tries the wanted picture, then the product's own. A picture that exists but cannot be
    // decoded also moves on to the next; if both fail the result is a null pixmap.
    for (int candidate : {id, kProductBanner}) {
        const std::string_view bytes = LoadPicture(uint32_t(candidate));
        if (!bytes.empty() && picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size())))
            break;
    }
    return picture;
}

QString FormatStartTime(DATE start)
{
    CivilTime t{};
    if (!com::splitDate(start, t))
        return {};
    const QDateTime when(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    const QLocale locale;
    // Only the text before the first blank of the time is kept, which drops a zone name: "14:05:09
    // CET" becomes "14:05:09".
    return locale.toString(when.time(), QLocale::LongFormat).section(' ', 0, 0) + "  " +
           locale.toString(when.date(), QLocale::LongFormat);
}

std::string LibraryPathOf(const std::string& path, int library)
{
    std::string folder;
    GetFolderSetting(library, folder);
    // A plain, case-sensitive prefix test. With folder 4 set to "/lib/t/", "/lib/t/a.tem" becomes
    // "$4$a.tem"; the folder itself, or an unset folder, leaves the path as it is.
    if (!folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
        return "$" + std::to_string(library) + "$" + path.substr(folder.size());
    return path;
}

bool ChooseLibraryFile(QWidget* parent, const std::string& extension, int titleId, int filterNameId, int library,
                       qrv::ui::CPathStatic* path)
{
    const QString name = ResourceText(filterNameId, "Files");
    QString filter = ResourceText(IDS_LIBRARY_FILTER, "%s (*.%s)|*.%s|All Files (*.*)|*.*||");
    const QByteArray format = filter.toUtf8();
    char text[1024];
    // The three placeholders take the name once and the extension twice: "Files" and "tem" give
    // "Files (*.tem)|*.tem|All Files (*.*)|*.*||".
    std::snprintf(text, sizeof text, format.constData(), name.toUtf8().constData(), extension.c_str(),
                  extension.c_str());
    // The control may hold the "$<n>$" form, which the dialog needs as a real path; the choice is
    // turned back into that form when stored.
    std::string initial = ExpandLibraryPath(qrv::ui::PathBytes(path->GetText()));
    CFileDialogEx dialog(true, extension, initial, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, text, parent);
    dialog.m_ofn.title = ResourceText(titleId, "Select").toStdString();
    GetFolderSetting(library, dialog.m_ofn.initialDir);
    // Cancelling leaves the control's text untouched.
    if (dialog.DoModal() != IDOK_DIALOG)
        return false;
    path->SetText(qrv::ui::PathText(LibraryPathOf(dialog.m_ofn.file, library)));
    return true;
}

// The same dialog serves one batch after another, so every value that differs by batch has to be
// set again here.
bool PrepareBatchDownload(const CLoggerSnapshot& logger, int32_t id, CDlgDownloadLogger& dialog,
                          std::string& templatePath)
{
    dialog.m_strBatchText = std::to_string(id);
    dialog.m_nBatchId = id;
    // The search runs to the end of the list, so with duplicate ids the last entry is used.
    const CLoggerBatch* found = nullptr;
    for (const CLoggerBatch& batch : logger.m_Batches)
        if (batch.m_nBatchId == id)
            found = &batch;
    if (!found)
        return false;
    CProbeNamesSummary& page = *dialog.Sheet()->m_pProbeNames;
    dialog.m_strStartText = FormatStartTime(found->m_StartTime).toStdString();
    dialog.m_nReady = found->m_nReady;
    // Bit i of the mask stands for probe i + 1: a mask of 5 enables probes 1 and 3.
    for (int i = 0; i < 12; ++i)
        page.m_ProbeEnabled[size_t(i)] = (found->m_nProbeMask >> i) & 1;

    templatePath = ExpandLibraryPath(ReadSettingString("logger", "template", kDefaultTemplate));

    // Default names: the dew-point loggers name their fixed channels.
    auto thermocouple = [](int i) { return "TC" + std::to_string(i - 1) + "\u00B0"; };
    // Every name is set first, so there is something to show if the template supplies none.
    // Thermocouples start at index 2, which gives TC1, and end at index 11 with TC10.
    for (int i = 0; i < 12; ++i) {
        std::string& name = page.m_ProbeNames[size_t(i)];
        if (logger.HasFeature(12))
            name = i == 0 ? "T.air\u00B0" : i == 1 ? "RH %" : thermocouple(i);
        else if (logger.HasFeature(16))
            name = i == 0 ? "RH %" : i == 1 ? "Ta\u00B0" : thermocouple(i);
        else
            name = Formatted(IDS_PROBE_NUMBER, "Probe #%d", i + 1).toStdString();
    }
    // The template's probe layout names the probes.
    if (!logger.HasFeature(12)) {
        // Loggers with feature 12 keep their fixed names; those with feature 16 can still be
        // renamed by the template. An unresolved path, a failed read or a template without a probe
        // document changes nothing.
        try {
            const auto file = ResolveLibraryFile(templatePath);
            CTemplateDocument tem;
            if (file) {
                qrv::File in(*file, qrv::File::Read);
                if (tem.Read(in, 5))
                    if (CProbeDocument* layout = tem.GetProbeDocument())
                        for (int i = 0; i < 12; ++i)
                            layout->GetProbeName(i, page.m_ProbeNames[size_t(i)]);
            }
        } catch (const std::exception&) {
            // A damaged template leaves the names set so far.
        }
    }
    dialog.m_strTemplatePath = templatePath;
    return true;
}

void InstallActivityIndicator(CLoggerThread& thread)
{
    // The sink is installed by a posted job, since the link is used on the logger thread; nothing
    // waits for it here.
    thread.Post([](CDataloggerComLink& link) {
        link.SetActivitySink([](int state) {
            // Cheap on the logger thread: one queued call, run in order.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [state] { ShowLoggerActivity(state); }, Qt::QueuedConnection);
        });
    });
}

std::unique_ptr<QProgressDialog> MakeConnectingDialog(QWidget* parent, int32_t port)
{
    auto connecting = std::make_unique<QProgressDialog>(parent);
    connecting->setObjectName("connecting");
    connecting->setWindowTitle(qrv::ui::ProgramTitle());
    // Port indexes start at zero: index 0 is shown as COM1.
    connecting->setLabelText(Formatted(IDS_CONNECTING, "Connecting to the datalogger on COM%d...", port + 1));
    // An empty range makes Qt show a moving busy bar instead of a percentage.
    connecting->setRange(0, 0);
    // Without this Qt holds the dialog back for its default delay.
    connecting->setMinimumDuration(0);
    connecting->setAutoClose(false);
    connecting->setAutoReset(false);
    return connecting;
}

int DownloadLoggerRuns(IDownloadHost& host)
{
    // The waits below run an event loop, so the command can be triggered again while it is still
    // active; the second call returns 0 at once. The flag has no lock and relies on calls from the
    // user-interface thread.
    static bool running = false;
    if (running)
        return 0;
    running = true;
    // Clears the flag on every way out, exceptions included.
    struct Reset {
        ~Reset() { running = false; }
    } reset;

    WaitCursor cursor;
    QWidget* window = host.MainWindow();
    CLoggerThread& thread = host.LoggerThread();
    const int32_t port = GetComPort();

    // The link reports each file written, with its run's start time, on the
    // logger thread; the list is kept on the user-interface thread.
    InstallActivityIndicator(thread);
    // Both texts are fetched here and copied into the job, so the host is not asked for them on
    // the logger thread.
    const std::string title = host.ProductTitle();
    const std::string version = host.VersionText();
    const bool loaded = WaitForLogger(thread, [&host, title, version](CDataloggerComLink& link) {
        link.SetProductTexts(title, version);
        // The sink stays with the link after this function returns and holds the host by
        // reference, so the host must outlive its use. Path and start time are copied because the
        // queued call runs later.
        link.SetRecentDownloadSink([&host](const std::string& path, DATE start) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&host, path, start] { host.AddRecentDownload(path, start); },
                Qt::QueuedConnection);
        });
        return link.IsLoaded();
    });
    if (!loaded) {
        QMessageBox::warning(window, qrv::ui::ProgramTitle(),
                             ResourceText(IDS_LOGGER_NOT_LOADED, "Failed to load Datalogger object."));
        return 0;
    }

    // Finding the logger takes seconds: say so from the start; Cancel stops
    // the wait as Escape does.
    std::unique_ptr<QProgressDialog> connecting = MakeConnectingDialog(window, port);
    // Cancel acts on the wait in progress; WaitForLogger clears the request when it ends, so it
    // does not reach the next job.
    QObject::connect(connecting.get(), &QProgressDialog::canceled, [&thread] { thread.Cancel(); });
    connecting->show();
    OpenOutcome opened = WaitForLogger(thread, [port](CDataloggerComLink& link) {
        OpenOutcome outcome;
        outcome.result = link.Open(port, true, false);
        // Read in the same job as the open, so the message chosen below matches this attempt.
        outcome.busy = link.IsBusy();
        if (outcome.result == 0) {
            link.ReadBatches();
            link.ReadSettings();
            outcome.logger = CLoggerSnapshot::Read(link);
        }
        return outcome;
    });
    // Taken down before any message or the batch selection appears.
    connecting.reset();
    int result = 0;
    std::string lastSaved;
    if (opened.result != 0) {
        QString text;
        // A busy logger was found, so that message comes first. The MAIN menu hint is left out for
        // products with feature 1 or 2.
        if (opened.busy)
            text = Formatted(IDS_LOGGER_BUSY,
                             "Found datalogger connected to COM%d. However the datalogger is busy. Please stop it "
                             "logging.",
                             port + 1);
        else if (host.HasProductFeature(1) || host.HasProductFeature(2))
            text = Formatted(IDS_LOGGER_NOT_FOUND,
                             "Failed to find datalogger on COM Port:%d.\n\nPlease ensure that the datalogger "
                             "is:\n\t1. connected\n\t2.  switched on",
                             port + 1);
        else
            text = Formatted(IDS_LOGGER_NOT_FOUND_MAIN_MENU,
                             "Failed to find datalogger on COM Port:%d.\n\nPlease ensure that the datalogger "
                             "is:\n\t1. connected\n\t2.  switched on\n\t3. the MAIN menu is currently selected.",
                             port + 1);
        QMessageBox::warning(window, qrv::ui::ProgramTitle(), text);
    } else {
        const CLoggerSnapshot& logger = opened.logger;
        CDlgBatchSelect select(logger, host.UserLevel(), window);
        if (select.exec() == QDialog::Accepted) {
            CDlgDownloadLogger dialog(thread, logger, window);
            dialog.m_strPaintType = logger.m_strPaintType;
            dialog.m_strFolder = select.Folder();
            for (int32_t id : select.ChosenIds()) {
                std::string templatePath;
                // An id missing from the snapshot is skipped without ending the loop.
                if (!PrepareBatchDownload(logger, id, dialog, templatePath))
                    continue;
                // Cancelling one batch does not stop the others. With 3, 4 and 5 chosen and 4
                // cancelled, the result is 1 and the file of 5 is opened.
                if (dialog.exec() == QDialog::Accepted) {
                    result = 1;
                    lastSaved = dialog.SavedPath();
                }
            }
        }
    }
    // Runs after a failed open too. Its value is returned only because WaitForLogger needs a
    // result to store; it is not checked.
    WaitForLogger(thread, [](CDataloggerComLink& link) { return link.Close(); });
    // The recent-download entries queued by the link are in before the file opens.
    QCoreApplication::processEvents();
    if (!lastSaved.empty())
        host.OpenDocumentFile(lastSaved);
    return result;
}

}  // namespace qrv::logger
