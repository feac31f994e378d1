/*
 * Gives automation clients and the express download one logger object over the program's single
 * datalogger link. A call first checks CLinkOwner, the process-wide record of which client holds
 * the link, then hands its work to the logger thread with CallThen; a second function turns the
 * outcome into the caller's answer. bOpen must succeed before the serial number or a download is
 * given, and bClose or ReleaseLinkOf ends the ownership. The work given to the logger thread never
 * touches CLinkOwner and takes copies instead of the logger object, which may therefore go before
 * the answer comes.
 */
#include "app/automation/pyroxlogger.h"

#include "data/librarypath.h"
#include "data/probedocument.h"
#include "data/templatedocument.h"
#include "logger/dataloggercom.h"
#include "logger/downloadcommand.h"
#include "logger/downloadedrun.h"
#include "logger/downloadhost.h"
#include "logger/loggerthread.h"
#include "platform/file/folder.h"
#include "platform/text/textutil.h"
#include "settings/settings.h"
#include "ui/controls/uitexts.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace qrv::automation {

using qrv::logger::CDataloggerComLink;
using qrv::ui::ResourceText;

namespace {

// "The download folder %1 could not be made or opened: %2."
constexpr int IDS_DOWNLOAD_FOLDER_NOT_MADE = 60102;

// A text of the language library with its one "%d" filled in.
std::string TextWithNumber(int id, const char* english, long number)
{
    const QByteArray format = ResourceText(id, english).toUtf8();
    char text[1024];
    std::snprintf(text, sizeof text, format.constData(), number);
    return text;
}

std::string Text(int id, const char* english) { return ResourceText(id, english).toStdString(); }

std::string NotOpenText()
{
    return Text(IDS_AUTOMATION_LOGGER_NOT_OPEN, "The datalogger is not open: call bOpen first.");
}

// How an open on the logger thread went.
struct OpenOutcome {
    bool loaded = false;
    bool wasOpen = false;
    // 0 means opened. It stays -1 when Open was not called, so an early return cannot pass for
    // success.
    int32_t result = -1;
    bool busy = false;
};

// What a download on the logger thread gave.
struct DownloadOutcome {
    // Tells a closed link from an open one that had nothing to fetch; both leave the list empty.
    bool open = false;
    std::vector<std::string> written;
};

}  // namespace

CLinkOwner& CLinkOwner::Instance()
{
    static CLinkOwner owner;
    return owner;
}

std::string LoggerBusyText()
{
    return Text(IDS_AUTOMATION_LOGGER_BUSY, "This Datalogger is already being used by some other process");
}

// True means that the user has been told and the calling command must stop.
bool ReportLinkOwnedByClient(QWidget* parent)
{
    if (!CLinkOwner::Instance().IsOwned())
        return false;
    QMessageBox::warning(parent, qrv::ui::ProgramTitle(), QString::fromStdString(LoggerBusyText()));
    return true;
}

// Does nothing unless this client is the owner, so a departing client cannot close another's link.
// The ownership ends at once, while the close itself waits for its turn on the logger thread.
void ReleaseLinkOf(logger::IDownloadHost& host, const std::string& client)
{
    CLinkOwner& owner = CLinkOwner::Instance();
    if (!owner.IsOwnedBy(client))
        return;
    owner.Release();
    host.LoggerThread().Post([](CDataloggerComLink& link) {
        if (link.IsOpen())
            link.Close();
    });
}

std::optional<std::string> DownloadFolderFor(const std::string& directory)
{
    const std::optional<DownloadFolderParts> parts = DownloadFolderPartsFor(directory);
    if (!parts)
        return std::nullopt;
    // The base is never empty here, so back() is valid even when the rest is empty.
    std::string folder = parts->base + parts->rest;
    // Without the separator the last name would become part of every file name.
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// Splits the target into the program's download folder and a relative path below it, and gives
// nothing when no folder is set or the path would leave it. For example, "\site\june" gives the
// rest "site/june".
std::optional<DownloadFolderParts> DownloadFolderPartsFor(const std::string& directory)
{
    std::string base;
    GetFolderSetting(8, base);
    // The general folder setting is only the default; a folder stored for the logger wins.
    base = ReadSettingString("Logger", "folder", base);
    if (base.empty())
        return std::nullopt;
    if (base.back() != '/')
        base += '/';
    // Just one leading backslash is dropped. "\\host\share" thus becomes "/host/share" and is
    // refused below as absolute.
    std::string rest = directory;
    if (!rest.empty() && rest.front() == '\\')
        rest.erase(0, 1);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    // An empty directory, or a lone backslash, means the download folder itself.
    if (rest.empty())
        return DownloadFolderParts{base, rest};
    // Only a relative path below the download folder.
    if (rest.front() == '/' || (rest.size() >= 2 && rest[1] == ':') || rest.front() == '~')
        return std::nullopt;
    // Compares whole path parts, so "a/../b" is refused here while a folder named "a..b" passes.
    for (const fs::path& part : fs::path(rest))
        if (part == "..")
            return std::nullopt;
    for (unsigned char c : rest)
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
    // weakly_canonical resolves links in the part of the path that exists and accepts a missing
    // tail, so a folder not yet made can be checked and a link leading outside shows up in the
    // result.
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(base), ec);
    if (ec)
        return std::nullopt;
    const fs::path target = fs::weakly_canonical(fs::path(base) / rest, ec);
    if (ec)
        return std::nullopt;
    const std::string rootText = root.string(), targetText = target.string();
    // A common prefix alone is not enough: with the root "/data/logs", the target "/data/logs2"
    // matches all 10 characters, but the next one is '2' and not '/'. A root that itself ends in
    // '/' needs no such check.
    const bool inside = targetText.compare(0, rootText.size(), rootText) == 0 &&
                        (targetText.size() == rootText.size() || rootText.back() == '/' ||
                         targetText[rootText.size()] == '/');
    if (!inside)
        return std::nullopt;
    // The parts go back as written, not resolved, so that the caller can open the rest name by
    // name below the base.
    return DownloadFolderParts{base, rest};
}

// Stricter than the folder check: ".." is refused anywhere, even in "a..b". An empty name passes,
// and TemplatePathFor then uses "default".
bool IsPlainTemplateName(const std::string& name)
{
    if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The name only forms the fallback; a template path stored in the settings takes precedence over
// it.
std::string TemplatePathFor(const std::string& name)
{
    const std::string fallback = "$4$" + (name.empty() ? std::string("default") : name);
    return ExpandLibraryPath(ReadSettingString("logger", "template", fallback));
}

// Gives 12 names whatever happens: the numbered ones are filled in first, index 0 getting number
// 1, and a readable template then supplies its own.
std::vector<std::string> LoadProbeNames(const std::string& templatePath)
{
    std::vector<std::string> names(12);
    for (int i = 0; i < 12; ++i)
        names[size_t(i)] = TextWithNumber(logger::IDS_PROBE_NUMBER, "Probe #%d", i + 1);
    try {
        // With the error code, a missing file or one that cannot be examined gives false instead
        // of an exception.
        std::error_code ec;
        if (templatePath.empty() || !fs::is_regular_file(templatePath, ec))
            return names;
        qrv::File in(templatePath, qrv::File::Read);
        CTemplateDocument tem;
        if (tem.Read(in, 5))
            if (CProbeDocument* layout = tem.GetProbeDocument())
                for (int i = 0; i < 12; ++i)
                    layout->GetProbeName(i, names[size_t(i)]);
    } catch (const std::exception&) {
        // A template that cannot be read leaves the numbered names.
    }
    return names;
}

// Lists the batch numbers to fetch, in the link's order. The link's batches must have been read
// before. With `all` set the folder is not even listed; otherwise a batch is left out when a file
// name shows that it was fetched.
std::vector<int32_t> BuildBatchList(const CDataloggerComLink& link, const qrv::Folder& folder, bool all)
{
    std::vector<std::string> present;
    if (!all)
        present = folder.names();
    std::vector<int32_t> ids;
    for (const logger::CLoggerBatch& batch : link.Batches()) {
        bool fetched = false;
        if (!all) {
            // With the stem "run7", both "run7.qrv" and "run7__2.qrv" count as fetched.
            // "run70.qrv" does not, since neither ".qrv" nor "__" follows the stem, and "run7__2"
            // lacks the dot.
            const std::string stem = batch.FormatBatchId();
            for (const std::string& name : present) {
                if (name == stem + ".qrv") {
                    fetched = true;
                } else if (name.size() > stem.size() + 2 && name.compare(0, stem.size() + 2, stem + "__") == 0 &&
                           name.find('.', stem.size() + 2) != std::string::npos) {
                    fetched = true;
                }
                if (fetched)
                    break;
            }
        }
        if (!fetched)
            ids.push_back(batch.m_nBatchId);
    }
    return ids;
}

CPyroxLogger::CPyroxLogger(logger::IDownloadHost& host, std::string client)
    : m_Host(host), m_strClient(std::move(client))
{
}

// Separates the two refusals: busy when another client holds the link, not open when nobody does.
Status CPyroxLogger::CheckOwner() const
{
    const CLinkOwner& owner = CLinkOwner::Instance();
    if (owner.IsOwnedBy(m_strClient))
        return Status::Success();
    if (owner.IsOwned())
        return Status::Failure(kErrorBusy, LoggerBusyText());
    return Status::Failure(kErrorNotOpen, NotOpenText());
}

// Calls done once, either at once when the link is owned or after the attempt on the logger
// thread. Only a successful open makes the client the owner.
void CPyroxLogger::bOpen(std::function<void(bool, std::string)> done)
{
    // Asks for any owner, so a second bOpen by the client that already holds the link is refused
    // as well.
    if (CLinkOwner::Instance().IsOwned()) {
        done(false, LoggerBusyText());
        return;
    }
    logger::CLoggerThread& thread = m_Host.LoggerThread();
    const int32_t port = logger::GetComPort();
    const bool shortText = m_Host.HasProductFeature(1) || m_Host.HasProductFeature(2);
    const std::string title = m_Host.ProductTitle(), version = m_Host.VersionText();
    logger::IDownloadHost* host = &m_Host;
    thread.ClearCancel();
    thread.CallThen(
        [port, title, version, host](CDataloggerComLink& link) {
            OpenOutcome outcome;
            outcome.loaded = link.IsLoaded();
            outcome.wasOpen = link.IsOpen();
            // A link that is already open belongs to someone else, so it is left as it is: no new
            // texts, no new sink and no close.
            if (!outcome.loaded || outcome.wasOpen)
                return outcome;
            link.SetProductTexts(title, version);
            // The link works on the logger thread, so the call to the host is queued to the
            // application object's thread, with the path and start time copied.
            link.SetRecentDownloadSink([host](const std::string& path, logger::DATE start) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [host, path, start] { host->AddRecentDownload(path, start); },
                    Qt::QueuedConnection);
            });
            outcome.result = link.Open(port, true, false);
            // Asked before the close below, while the link is still in the state that Open left it
            // in.
            outcome.busy = link.IsBusy();
            if (outcome.result != 0)
                link.Close();
            return outcome;
        },
        QCoreApplication::instance(),
        [client = m_strClient, port, shortText, done = std::move(done)](const OpenOutcome& outcome) {
            if (!outcome.loaded) {
                done(false, Text(IDS_AUTOMATION_LOGGER_NOT_CREATED, "Error: the Datalogger was not properly created."));
            } else if (outcome.wasOpen || CLinkOwner::Instance().IsOwned()) {
                done(false, LoggerBusyText());
            } else if (outcome.result == 0) {
                // The one place where this object claims the link; a client whose open failed has
                // nothing to give back.
                CLinkOwner::Instance().Claim(client);
                done(true, {});
            } else if (outcome.busy) {
                // The port counts from 0 and the message from 1, so port 0 is shown as COM1.
                done(false, TextWithNumber(logger::IDS_LOGGER_BUSY,
                                           "Found datalogger connected to COM%d. However the datalogger is busy. "
                                           "Please stop it logging.",
                                           port + 1));
            } else if (shortText) {
                done(false, TextWithNumber(logger::IDS_LOGGER_NOT_FOUND,
                                           "Failed to find datalogger on COM Port:%d.\n\nPlease ensure that the "
                                           "datalogger is:\n\t1. connected\n\t2.  switched on",
                                           port + 1));
            } else {
                done(false, TextWithNumber(logger::IDS_LOGGER_NOT_FOUND_MAIN_MENU,
                                           "Failed to find datalogger on COM Port:%d.\n\nPlease ensure that the "
                                           "datalogger is:\n\t1. connected\n\t2.  switched on\n\t3. the MAIN menu "
                                           "is currently selected.",
                                           port + 1));
            }
        });
}

// Without an owner the call is not refused at once: it succeeds with false when the link is
// closed, and reports busy when the link is open, because then the client did not open it.
void CPyroxLogger::bClose(std::function<void(Status, bool)> done)
{
    CLinkOwner& owner = CLinkOwner::Instance();
    if (owner.IsOwned() && !owner.IsOwnedBy(m_strClient)) {
        done(Status::Failure(kErrorBusy, LoggerBusyText()), false);
        return;
    }
    // Decided here and passed by value, so that the logger thread need not read CLinkOwner.
    const bool mine = owner.IsOwnedBy(m_strClient);
    m_Host.LoggerThread().CallThen(
        [mine](CDataloggerComLink& link) {
            // A link the user's own command holds open is not this client's.
            if (!link.IsOpen())
                return 0;
            if (!mine)
                return -1;
            // 1 is a link closed now, 0 one that was not open or whose close failed, and -1 above
            // a link held by someone else.
            return link.IsLoaded() && link.Close() == 0 ? 1 : 0;
        },
        QCoreApplication::instance(),
        [client = m_strClient, done = std::move(done)](int closed) {
            if (closed < 0) {
                done(Status::Failure(kErrorBusy, LoggerBusyText()), false);
                return;
            }
            // Checked again because ReleaseLinkOf may have ended this ownership while the close
            // was waiting. It is released even when the close failed.
            if (CLinkOwner::Instance().IsOwnedBy(client))
                CLinkOwner::Instance().Release();
            done(Status::Success(), closed == 1);
        });
}

void CPyroxLogger::lGetLoggerSerialNumber(std::function<void(Status, int32_t)> done)
{
    const Status status = CheckOwner();
    if (!status.ok()) {
        done(status, 0);
        return;
    }
    // The link may have closed since the owner check, so the logger thread looks again. The
    // optional keeps a closed link apart from any serial number, 0 included.
    m_Host.LoggerThread().CallThen(
        [](CDataloggerComLink& link) { return link.IsOpen() ? std::optional<int32_t>(link.GetSerialNumber()) : std::nullopt; },
        QCoreApplication::instance(), [done = std::move(done)](std::optional<int32_t> serial) {
            if (serial)
                done(Status::Success(), *serial);
            else
                done(Status::Failure(kErrorNotOpen, NotOpenText()), 0);
        });
}

// The owner, the template name and the folder path are checked in that order before anything is
// made on disk, so a call refused by them leaves no folder behind.
void CPyroxLogger::varDownloadData(const std::string& operatorName, const std::string& directory,
                                   bool overwriteExisting, const std::string& templateName,
                                   std::function<void(Status, std::vector<std::string>)> done)
{
    const Status status = CheckOwner();
    if (!status.ok()) {
        done(status, {});
        return;
    }
    if (!IsPlainTemplateName(templateName)) {
        done(Status::Failure(kErrorBadPath, Text(IDS_AUTOMATION_TEMPLATE_REFUSED,
                                                 "The template name must be a plain file name in the templates "
                                                 "folder.")),
             {});
        return;
    }
    const std::optional<DownloadFolderParts> parts = DownloadFolderPartsFor(directory);
    if (!parts) {
        done(Status::Failure(kErrorBadPath, Text(IDS_AUTOMATION_FOLDER_REFUSED,
                                                 "The download folder must lie inside the download folder of the "
                                                 "program: absolute paths and \"..\" are refused.")),
             {});
        return;
    }
    // The folder is opened once, each name below the program's download
    // folder without following a link, and every file is made through that
    // descriptor: the files land in the folder checked here or nowhere, even
    // when its path is made to lead elsewhere during the download.
    std::error_code ec;
    // The error is not looked at here: if the base could not be made, the open below fails and
    // supplies the path and reason for the message.
    fs::create_directories(parts->base, ec);
    // Shared because the logger thread and each download job use the folder after this function
    // has returned.
    auto folder = std::make_shared<qrv::Folder>();
    if (!folder->open(parts->base, parts->rest, true)) {
        const int error = folder->lastError();
        // These errors mean that the path itself is unsuitable, such as a file or a link where a
        // folder is needed. Others, such as missing permission, are reported as a write failure.
        const bool refused = error == ENOTDIR || error == ELOOP || error == EINVAL;
        done(Status::Failure(refused ? kErrorBadPath : kErrorWriteFailed,
                             qrv::FillPlaceholders(Text(IDS_DOWNLOAD_FOLDER_NOT_MADE,
                                                        "The download folder %1 could not be made or opened: %2."),
                                                   {folder->failedPath().string(), std::strerror(error)})),
             {});
        return;
    }
    const std::string templatePath = TemplatePathFor(templateName);
    // Read once, before the logger thread takes over; every batch of this call gets the same 12
    // names.
    const std::vector<std::string> probeNames = LoadProbeNames(templatePath);

    logger::CLoggerThread& thread = m_Host.LoggerThread();
    thread.ClearCancel();
    thread.CallThen(
        [folder, templatePath, probeNames, operatorName, all = overwriteExisting](CDataloggerComLink& link) {
            DownloadOutcome outcome;
            if (!link.IsOpen())
                return outcome;
            outcome.open = true;
            // Must come before BuildBatchList, which walks the batches held by the link. The
            // settings supply the paint type for each job.
            link.ReadBatches();
            link.ReadSettings();
            const int32_t serial = link.GetSerialNumber();
            // The list is built once before the first download, so files written by this loop do
            // not change which batches are fetched.
            for (int32_t id : BuildBatchList(link, *folder, all)) {
                logger::CDownloadedRun job;
                job.m_pFolder = folder;
                job.m_strOperator = operatorName;
                job.m_strPaintTypeLink = link.Settings().m_bstrPaintType;
                for (size_t i = 0; i < 12; ++i)
                    job.m_ProbeNames[i] = probeNames[i];
                std::string fileName;
                link.BeginDownload(job, serial, id, folder->path().string(), fileName, templatePath);
                // Chunks until the end, or 26 failures in a row.
                if (!job.IsAbandoned())
                    while (link.DownloadNextBlock(job, id) >= 1 && job.m_nFailures < logger::kAbortAfterFailures) {
                    }
                // Only files that were written are reported: a batch given
                // up after failures writes none.
                if (job.WasSaved())
                    outcome.written.push_back(job.m_strPath);
            }
            return outcome;
        },
        QCoreApplication::instance(), [done = std::move(done)](const DownloadOutcome& outcome) {
            // An open link with no file written is still a success, with an empty list.
            if (!outcome.open)
                done(Status::Failure(kErrorNotOpen, NotOpenText()), {});
            else
                done(Status::Success(), outcome.written);
        });
}

}  // namespace qrv::automation
