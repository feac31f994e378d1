#include "logger/settingswrite.h"

#include "logger/downloadcommand.h"
#include "logger/loggerthread.h"
#include "settings/settings.h"
#include "ui/controls/progressthreaddlg.h"
#include "ui/controls/uitexts.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QPointer>

namespace qrv::logger {

namespace {

enum : int {
    IDS_SENDING = 1367,
    IDS_CANCELLING = 1368,
    IDS_CANCELLED = 1369,
    IDS_FINISHED = 1370,
    IDS_ABORTED = 1371,
    IDS_SETUP_ABORTED = 1386,
    IDS_DONE_DEW_POINT = 1353,
    IDS_DONE_SELECT_START = 1318,
    IDS_DONE_PRESS_START = 1265,
    IDS_RESET_FAILED = 1264,
};

void Message(QWidget* parent, const std::string& text, bool warning)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qInfo("%s", text.c_str());
        return;
    }
    const QString title = qrv::ui::ProgramTitle();
    if (warning)
        QMessageBox::warning(parent, title, QString::fromStdString(text));
    else
        QMessageBox::information(parent, title, QString::fromStdString(text));
}

// The write's reports, passed on to the dialog (queued to its thread).
class CDialogWriteProgress : public ISettingsWriteProgress {
public:
    CDialogWriteProgress(CProgressThreadDlg& dialog, const CLoggerThread& thread, bool inlineRun)
        : m_Dialog(dialog), m_Thread(thread), m_bInline(inlineRun)
    {
    }
    void ResetProgress(int range) override { m_Dialog.ResetProgress(range); }
    void StepProgress() override { m_Dialog.StepProgress(); }
    bool IsCancelRequested() const override
    {
        return m_Dialog.IsCancelRequested() || (m_bInline && m_Thread.IsCancelled());
    }
    void StatusLine(const std::string& line) override { m_Dialog.AddStatusLine(line); }
    void ReportError(const std::string& text) override { m_Dialog.ReportError(text); }
    void ShowWarnings(const std::string& text) override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [text] { Message(nullptr, text, true); }, Qt::QueuedConnection);
    }

private:
    CProgressThreadDlg& m_Dialog;
    const CLoggerThread& m_Thread;
    bool m_bInline;
};

struct WriteJob {
    CDataloggerComLink* link = nullptr;
    ISettingsWriteProgress* progress = nullptr;
};

int SendSettingsWorker(void* data, CProgressThreadDlg*)
{
    auto* job = static_cast<WriteJob*>(data);
    return job->link->SendSettings(*job->progress);
}

struct Capabilities {
    bool dewPoint = false, selectStart = false, inlineRun = false;
};

}  // namespace

int WriteLoggerSettings(CLoggerThread& thread, QWidget* parent)
{
    const Capabilities caps = WaitForLogger(thread, [](CDataloggerComLink& link) {
        Capabilities c;
        c.dewPoint = link.HasFeature(12) || link.HasFeature(16);
        c.selectStart = link.HasFeature(2);
        c.inlineRun = link.HasFeature(7);
        return c;
    });
    const int doneId = caps.dewPoint ? IDS_DONE_DEW_POINT : caps.selectStart ? IDS_DONE_SELECT_START : IDS_DONE_PRESS_START;

    CProgressThreadDlg dialog(parent);
    dialog.SetTexts(IDS_SENDING, IDS_CANCELLING, IDS_CANCELLED, IDS_FINISHED, IDS_ABORTED, IDS_SETUP_ABORTED, doneId,
                    IDS_RESET_FAILED);

    CReadyEvent ready;
    dialog.m_pReadyEvent = &ready;
    CDialogWriteProgress progress(dialog, thread, caps.inlineRun);
    WriteJob job{nullptr, &progress};
    CProgressThreadInfo info{&dialog, &SendSettingsWorker, &job, &ready, !caps.inlineRun};
    if (caps.inlineRun)
        ready.Signal(false);

    // The worker runs on the logger thread, where the link and its facade
    // live; the dialog meanwhile runs modally here.
    QObject context;
    QEventLoop loop;
    bool finished = false;
    CSettingsWriteReport report;
    thread.CallThen(
        [&info, &job](CDataloggerComLink& link) {
            job.link = &link;
            ProgressThreadProc(&info);
            return link.LastWriteReport();
        },
        &context,
        [&](CSettingsWriteReport done) {
            report = std::move(done);
            finished = true;
            loop.quit();
        });
    if (!caps.inlineRun) {
        // The dialog's Cancel also ends the step in progress: a logger that
        // stopped answering does not hold the write for its exchange's tries.
        QTimer cancelWatch;
        QObject::connect(&cancelWatch, &QTimer::timeout, [&dialog, &thread] {
            if (dialog.IsCancelRequested() && !thread.IsCancelled())
                thread.Cancel();
        });
        cancelWatch.start(50);
        dialog.DoModal();
    } else {
        CEscapeCancels escape(thread);
        if (!finished)
            loop.exec();
    }
    if (!finished)
        loop.exec();
    thread.ClearCancel();
    dialog.m_pReadyEvent = nullptr;

    int outcome = kProgressDone;
    int message = doneId;
    if (dialog.IsCancelRequested() || report.m_bCancelled) {
        outcome = kProgressCancelled;
        message = IDS_SETUP_ABORTED;
    }
    if (dialog.HasFailed() || report.m_bFailed) {
        outcome = kProgressFailed;
        message = IDS_RESET_FAILED;
    }
    if (caps.inlineRun) {
        // No window was shown: the outcome is told here.
        if (outcome == kProgressFailed && !report.m_strError.empty())
            Message(parent, report.m_strError, true);
        Message(parent, LoadResourceString(message), outcome != kProgressDone);
    }
    return outcome;
}

}  // namespace qrv::logger
