// A long operation run as a plain function on a worker thread beside a modal
// progress dialog (animation, caption and status text, progress bar, status
// lines, OK and Cancel), or inline on the calling thread with no dialog.
//
// The worker never touches a widget: every change it asks of the dialog is a
// call queued to the dialog's thread; it reads the cancel flag and sets the
// failure flag, both atomic. Its final steps wait until the dialog window is
// up, or until it is known that no window will come (the program has no
// widgets, or the dialog ended without being shown), so the wait never hangs.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QMovie;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QWidget;

class CProgressThreadDlg;

// The operation: its result is not used; the outcome comes from the dialog's
// flags.
using ProgressWorkerFn = int (*)(void* data, CProgressThreadDlg* dialog);

// Outcomes of RunWithProgress.
enum : int { kProgressDone = 0, kProgressCancelled = 1, kProgressFailed = 2 };

// Dialog template of the progress dialog and its controls.
enum : int {
    IDD_PROGRESS_THREAD = 267,
    IDC_PROGRESS_STATUS_LIST = 1067,
    IDC_PROGRESS_ANIMATION = 1168,
    IDC_PROGRESS_STATUS_TEXT = 1208,
    IDC_PROGRESS_END_TEXT = 1209,
    IDC_PROGRESS_LABEL = 1142,
    IDC_PROGRESS_BAR = 1374,
    IDC_PROGRESS_CANCEL_COMMAND = 1343,
};

// Signalled once: ready (the dialog window is up) or gone (there will be
// none). Wait answers which.
class CReadyEvent {
public:
    void Signal(bool ready);
    bool Wait();
    bool IsSignalled() const;

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_nState = 0;  // 0 waiting, 1 ready, 2 gone
};

class CProgressThreadDlg : public QObject {
    Q_OBJECT
public:
    explicit CProgressThreadDlg(QWidget* parent = nullptr);
    ~CProgressThreadDlg() override;

    // --- Called by the worker, from any thread ---------------------------
    // Waits 100 ms, then sets the range 0..n and the position 0.
    void ResetProgress(int n);
    void StepProgress();
    bool IsCancelRequested() const { return m_bCancelRequested; }
    // A cancel asked for without the window (an inline run has none).
    void RequestCancel() { m_bCancelRequested = true; }
    // Reports a failure: aborted caption, the text as status text, the error
    // animation, then the fail message in a message box.
    virtual void ReportError(const std::string& text);
    // A status line; held until the dialog is ready, then shown in order.
    void AddStatusLine(const std::string& line);

    // --- The user-interface side -------------------------------------------
    // Shows the dialog modally: 1 OK, 2 Cancel, -1 when no window can be made.
    int DoModal();
    QDialog* Window() const { return m_pWindow; }
    bool IsReady() const;
    bool HasFailed() const { return m_bFailed; }
    bool MayClose() const { return m_bMayClose; }
    // Lines shown in the status list (on the user-interface thread).
    std::vector<std::string> StatusLines() const;

    // The captions (running, cancelling, cancelled, finished, aborted) from
    // the language library, and the ids of the closing messages.
    void SetTexts(int runningId, int cancellingId, int cancelledId, int finishedId, int abortedId, int cancelMessageId,
                  int doneMessageId, int failMessageId);

    std::string m_strRunningCaption;
    std::string m_strCancellingCaption;
    std::string m_strAbortedCaption;
    std::string m_strCancelledCaption;
    std::string m_strFinishedCaption;
    int m_nCancelMessage = 0;
    int m_nFailMessage = 0;
    int m_nDoneMessage = 0;
    CReadyEvent* m_pReadyEvent = nullptr;

private:
    friend struct CProgressThreadInfo;
    friend void ProgressThreadProc(struct CProgressThreadInfo* info);
    friend int RunWithProgress(ProgressWorkerFn, int, int, int, int, int, int, int, int, bool, void*,
                               QThread::Priority, QWidget*);

    void OnInitDialog();
    void OnCancel();
    void SetCaptionAndStatus(const std::string& text);
    void ShowAnimation(int id);
    // Queues `call` to the dialog's thread; nothing when there is no window.
    template <class F>
    void Queue(F call);
    // The worker's end steps (ProgressThreadProc 4 and 5), on the dialog's thread.
    void EndCancelled();
    void EndFinished();
    void ShowError(const std::string& text);
    bool HasWindow() const;

    QWidget* m_pParent = nullptr;
    QPointer<QDialog> m_pWindow;
    QListWidget* m_StatusList = nullptr;
    QLabel* m_Animation = nullptr;
    QMovie* m_pMovie = nullptr;
    QLabel* m_StatusText = nullptr;
    QLabel* m_ProgressLabel = nullptr;
    QProgressBar* m_Progress = nullptr;
    QLabel* m_EndText = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QStackedLayout* m_StatusStack = nullptr;
    bool m_bClosing = false;

    std::atomic<bool> m_bCancelRequested{false};
    std::atomic<bool> m_bMayClose{false};
    std::atomic<bool> m_bFailed{false};
    std::atomic<bool> m_bWindowUp{false};
    bool m_bInline = false;  // run with no window: failures are told in message boxes
    mutable std::mutex m_LineMutex;
    bool m_bReady = false;  // under m_LineMutex
    std::vector<std::string> m_PendingLines;
};

// What the worker thread is given.
struct CProgressThreadInfo {
    CProgressThreadDlg* m_pDialog = nullptr;
    ProgressWorkerFn m_pWorker = nullptr;
    void* m_pData = nullptr;
    CReadyEvent* m_pReadyEvent = nullptr;
    bool m_bThreaded = true;
};

void ProgressThreadProc(CProgressThreadInfo* info);

// Runs `worker` with the dialog. Caption ids in the order running,
// cancelling, cancelled, finished, aborted; message ids cancelled, done,
// failed. Result kProgressDone, kProgressCancelled or kProgressFailed (also
// when the worker thread cannot be started).
int RunWithProgress(ProgressWorkerFn worker, int runningId, int cancellingId, int cancelledId, int finishedId,
                    int abortedId, int cancelMessageId, int doneMessageId, int failMessageId, bool threaded,
                    void* data, QThread::Priority priority = QThread::NormalPriority, QWidget* parent = nullptr);

// Formats string `formatId` of the language library as a printf format with
// the further arguments and adds it as a status line; a line longer than
// 2047 bytes is dropped.
void ProgressStatusPrintf(CProgressThreadDlg* dialog, int formatId, ...);
