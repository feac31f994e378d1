#include "logger/settingswrite.h"

#include "logger/downloadcommand.h"
#include "logger/loggerthread.h"
#include "settings/settings.h"
#include "ui/controls/progressthreaddlg.h"
#include "ui/controls/uitexts.h"

#include <QApplication>
#include <QMessageBox>

#include <chrono>
#include <future>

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
    CDialogWriteProgress(CProgressThreadDlg& dialog, CLoggerThread& thread, bool inlineRun)
        : m_Dialog(dialog), m_Thread(thread), m_bInline(inlineRun)
    {
    }
    void ResetProgress(int range) override { m_Dialog.ResetProgress(range); }
    void StepProgress() override { m_Dialog.StepProgress(); }
    bool IsCancelRequested() const override
    {
        // With no window, Escape (which cancels the logger's waits) is the
        // user's cancel.
        if (m_bInline && m_Thread.IsCancelled())
            m_Dialog.RequestCancel();
        return m_Dialog.IsCancelRequested();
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
    CLoggerThread& m_Thread;
    bool m_bInline;
};

struct WriteJob {
    CLoggerThread* thread = nullptr;
    bool inlineRun = false;
};

// The progress dialog's worker. The write itself runs on the logger thread,
// where the link and its facade live; the worker waits for it: beside the
// dialog on its own thread, or inline on the user-interface thread in a
// local event loop.
int SendSettingsWorker(void* data, CProgressThreadDlg* dialog)
{
    auto* job = static_cast<WriteJob*>(data);
    CDialogWriteProgress progress(*dialog, *job->thread, job->inlineRun);
    const auto send = [&progress](CDataloggerComLink& link) { return link.SendSettings(progress); };
    if (job->inlineRun)
        return WaitForLogger(*job->thread, send);
    std::future<int> sent = job->thread->Call(send);
    while (sent.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // Cancel also ends the step in progress: a logger that stopped
        // answering does not hold the write for its exchange's tries.
        if (dialog->IsCancelRequested() && !job->thread->IsCancelled())
            job->thread->Cancel();
    }
    job->thread->ClearCancel();
    return sent.get();
}

}  // namespace

int WriteLoggerSettings(CLoggerThread& thread, QWidget* parent)
{
    struct Capabilities {
        bool dewPoint = false, selectStart = false, inlineRun = false;
    };
    const Capabilities caps = WaitForLogger(thread, [](CDataloggerComLink& link) {
        Capabilities c;
        c.dewPoint = link.HasFeature(12) || link.HasFeature(16);
        c.selectStart = link.HasFeature(2);
        c.inlineRun = link.HasFeature(7);
        return c;
    });
    const int doneId = caps.dewPoint ? IDS_DONE_DEW_POINT : caps.selectStart ? IDS_DONE_SELECT_START : IDS_DONE_PRESS_START;
    WriteJob job{&thread, caps.inlineRun};
    return RunWithProgress(&SendSettingsWorker, IDS_SENDING, IDS_CANCELLING, IDS_CANCELLED, IDS_FINISHED, IDS_ABORTED,
                           IDS_SETUP_ABORTED, doneId, IDS_RESET_FAILED, !caps.inlineRun, &job,
                           QThread::NormalPriority, parent);
}

}  // namespace qrv::logger
