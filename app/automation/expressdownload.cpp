/*
 * Runs the express download from start to end as one blocking call, although the logger object
 * answers through callbacks. Await turns each callback into a return value by spinning a local
 * event loop, so open, download and close read in sequence while the program still handles events.
 * The order matters: the link is closed before any download error is shown and before printing
 * starts. Every path written then goes to the print request, which by default starts a separate
 * process for each file.
 */
#include "app/automation/expressdownload.h"

#include "app/automation/pyroxlogger.h"
#include "settings/settings.h"
#include "ui/controls/uitexts.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>

#include <optional>

namespace qrv::automation {

namespace {

// Waits in a local event loop for the answer of an automation call.
template <class Result, class Start>
Result Await(Start start)
{
    std::optional<Result> result;
    QEventLoop loop;
    start([&](Result value) {
        result = std::move(value);
        loop.quit();
    });
    // The answer can come before start returns, as when bOpen refuses at once. A quit() before
    // exec() has no effect, so exec() would then wait for ever.
    if (!result)
        loop.exec();
    return std::move(*result);
}

}  // namespace

void PrintThroughProgram(const std::string& path, const std::string& program)
{
    const QFileInfo file(QString::fromStdString(path));
    const QString executable =
        program.empty() ? QCoreApplication::applicationFilePath() : QString::fromStdString(program);
    QProcess::startDetached(executable, {QStringLiteral("-p"), file.absoluteFilePath()}, file.absolutePath());
}

// Returned by reference, so assigning to it changes what later callers get.
PrintRequest& ExpressPrintRequest()
{
    static PrintRequest request = [](const std::string& path) { PrintThroughProgram(path); };
    return request;
}

ExpressSettings ExpressSettings::Read()
{
    ExpressSettings s;
    s.overwrite = ReadSettingInt("ExpressDownload", "Overwrite", 0);
    s.relativeDir = ReadSettingString("ExpressDownload", "RelativeDir", "");
    s.operatorName = ReadSettingString("ExpressDownload", "OperatorName", "");
    s.templateToUse = ReadSettingString("ExpressDownload", "TemplateToUse", "");
    return s;
}

std::vector<std::string> RunExpressDownload(IApplication& application, QWidget* window, const PrintRequest& print)
{
    // The loops in Await keep handling events, so the command can be called again while it runs;
    // that second call returns an empty list.
    static bool running = false;
    if (running || ReportLinkOwnedByClient(window))
        return {};
    running = true;
    struct Reset {
        ~Reset() { running = false; }
    } reset;

    const ExpressSettings settings = ExpressSettings::Read();
    std::shared_ptr<IPyroxLogger> logger = application.PyroxLogger(kExpressClient);
    if (!logger)
        return {};
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct Cursor {
        ~Cursor() { QGuiApplication::restoreOverrideCursor(); }
    } cursor;

    using Opened = std::pair<bool, std::string>;
    // A failed open claims no ownership, so the early return below needs no bClose.
    const Opened opened = Await<Opened>([&](auto done) {
        logger->bOpen([done](bool ok, std::string reason) { done(Opened{ok, std::move(reason)}); });
    });
    if (!opened.first) {
        QMessageBox::warning(window, qrv::ui::ProgramTitle(), QString::fromStdString(opened.second));
        return {};
    }
    std::string folder = settings.relativeDir;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    using Downloaded = std::pair<Status, std::vector<std::string>>;
    const Downloaded downloaded = Await<Downloaded>([&](auto done) {
        // The stored value is inverted: 0 passes true and fetches every run, while any other value
        // skips runs that already have a file.
        logger->varDownloadData(settings.operatorName, folder, settings.overwrite == 0, settings.templateToUse,
                                [done](Status status, std::vector<std::string> paths) {
                                    done(Downloaded{std::move(status), std::move(paths)});
                                });
    });
    // Closed before the status is looked at, so a failed download gives the link back too.
    Await<bool>([&](auto done) { logger->bClose([done](Status, bool closed) { done(closed); }); });
    if (!downloaded.first.ok()) {
        QMessageBox::warning(window, qrv::ui::ProgramTitle(), QString::fromStdString(downloaded.first.text));
        return {};
    }
    // Each file written is printed; a failed print request is not reported.
    for (const std::string& path : downloaded.second)
        if (print)
            print(path);
    return downloaded.second;
}

}  // namespace qrv::automation
