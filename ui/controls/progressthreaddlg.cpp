/*
 * Runs a worker function, on a thread of its own or inline, and shows its progress, status lines
 * and outcome. In a threaded run the worker's updates are queued to the thread of the dialog
 * object, where the widgets live, while DoModal keeps the modal window open there. CReadyEvent
 * joins the two sides: the worker's end waits on it to learn whether there is a window to finish
 * in. Cancelling is a request by flag; the window stays until the worker has returned or reported
 * an error. RunWithProgress owns all of these objects and derives the outcome from the flags
 * afterwards.
 */
#include "ui/controls/progressthreaddlg.h"

#include "settings/settings.h"
#include "ui/controls/uitexts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

using qrv::ui::DialogText;

namespace {

constexpr int kBusyAnimation = 278;
constexpr int kErrorAnimation = 285;
// Room for one formatted status line with its closing zero; ProgressStatusPrintf drops longer
// ones.
constexpr size_t kLineBuffer = 2048;

// An id of 0 means no text. The dialog takes an empty caption as "leave this step out".
std::string Text(int id)
{
    return id ? qrv::LoadResourceString(id) : std::string();
}

// Widgets need a QApplication; with a plain core application, or none at all, this is false and no
// dialog or message box is made.
bool HasWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// A message box when the program has widgets; otherwise the text is logged.
void Message(QWidget* parent, const std::string& text, bool warning)
{
    if (!HasWidgets()) {
        qInfo("%s", text.c_str());
        return;
    }
    if (warning)
        QMessageBox::warning(parent, qrv::ui::ProgramTitle(), QString::fromStdString(text));
    else
        QMessageBox::information(parent, qrv::ui::ProgramTitle(), QString::fromStdString(text));
}

}  // namespace

// --- CReadyEvent ---------------------------------------------------------------

void CReadyEvent::Signal(bool ready)
{
    {
        std::lock_guard lock(m_Mutex);
        // The first signal decides. Later ones, such as the false sent when the window closes or
        // the dialog is destroyed, change nothing, so a worker that was told the window is up is
        // never told otherwise.
        if (m_nState != 0)
            return;
        m_nState = ready ? 1 : 2;
    }
    m_Changed.notify_all();
}

// Blocks until Signal has been called and returns the value of the first call. Because the state
// is tested, a signal given before the wait isn't missed and a spurious wake-up doesn't end it.
bool CReadyEvent::Wait()
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_nState != 0; });
    return m_nState == 1;
}

bool CReadyEvent::IsSignalled() const
{
    std::lock_guard lock(m_Mutex);
    return m_nState != 0;
}

// --- CProgressThreadDlg ----------------------------------------------------------

CProgressThreadDlg::CProgressThreadDlg(QWidget* parent) : m_pParent(parent) {}

CProgressThreadDlg::~CProgressThreadDlg()
{
    // Frees a worker that may still be waiting. The event must be alive at this point or the
    // pointer null, which is why RunWithProgress resets it before leaving.
    if (m_pReadyEvent)
        m_pReadyEvent->Signal(false);
    delete m_pWindow;
}

// True from the end of OnInitDialog until the modal loop has returned.
bool CProgressThreadDlg::HasWindow() const { return m_bWindowUp; }

template <class F>
void CProgressThreadDlg::Queue(F call)
{
    if (!HasWidgets())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)]() mutable {
            // Tested when the call runs, not when it is queued, since the window may have gone in
            // between. Calls run later than the code that queued them, so they must capture their
            // values by copy.
            if (m_pWindow)
                call();
        },
        Qt::QueuedConnection);
}

// Starts a new count of n steps. The wait holds up the calling thread, not the dialog. With n = 0
// Qt shows a bar that is merely busy.
void CProgressThreadDlg::ResetProgress(int n)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Queue([this, n] {
        m_Progress->setRange(0, n);
        m_Progress->setValue(0);
    });
}

// The old value is read when the queued call runs, so steps queued in quick succession add up and
// none is lost. The bar stays at its maximum when there are more steps than announced.
void CProgressThreadDlg::StepProgress()
{
    Queue([this] { m_Progress->setValue(std::min(m_Progress->value() + 1, m_Progress->maximum())); });
}

void CProgressThreadDlg::AddStatusLine(const std::string& line)
{
    std::lock_guard lock(m_LineMutex);
    // The worker starts before the dialog is built, so early lines are kept here until
    // OnInitDialog moves them into the list.
    if (!m_bReady) {
        m_PendingLines.push_back(line);
        return;
    }
    // Queued under the lock, so lines keep their order behind those moved
    // into the list when the dialog became ready.
    Queue([this, line] { m_StatusList->addItem(QString::fromStdString(line)); });
}

bool CProgressThreadDlg::IsReady() const
{
    std::lock_guard lock(m_LineMutex);
    return m_bReady;
}

// Reads the list widget and so belongs on the dialog's thread. Lines that are still pending or
// queued aren't included.
std::vector<std::string> CProgressThreadDlg::StatusLines() const
{
    std::vector<std::string> lines;
    if (m_StatusList && m_pWindow)
        for (int i = 0; i < m_StatusList->count(); ++i)
            lines.push_back(m_StatusList->item(i)->text().toStdString());
    return lines;
}

void CProgressThreadDlg::ReportError(const std::string& text)
{
    // From here on Cancel closes the window at once, even if the worker is still running;
    // RunWithProgress then waits for the thread. The failed flag makes the outcome a failure,
    // whatever else happens.
    m_bMayClose = true;
    m_bFailed = true;
    // Inline: no window; the text is shown on the caller's thread, at once or
    // (from another thread) before the outcome.
    if (m_bInline || (!HasWindow() && QThread::currentThread() == thread())) {
        if (QThread::currentThread() == thread())
            Message(m_pParent, text, true);
        else
            QMetaObject::invokeMethod(this, [this, text] { Message(m_pParent, text, true); }, Qt::QueuedConnection);
        return;
    }
    Queue([this, text] { ShowError(text); });
}

void CProgressThreadDlg::ShowError(const std::string& text)
{
    // Sets title and status text together, so it must come before the status text is replaced by
    // the error itself.
    if (!m_strAbortedCaption.empty())
        SetCaptionAndStatus(m_strAbortedCaption);
    m_StatusText->setText(QString::fromStdString(text));
    ShowAnimation(kErrorAnimation);
    m_ProgressLabel->hide();
    m_Progress->hide();
    // Last, because the message box blocks until it is answered and the window behind it should
    // already show the error.
    Message(m_pWindow, Text(m_nFailMessage), true);
}

void CProgressThreadDlg::SetCaptionAndStatus(const std::string& text)
{
    if (text.empty() || !m_pWindow)
        return;
    m_pWindow->setWindowTitle(QString::fromStdString(text));
    m_StatusText->setText(QString::fromStdString(text));
}

void CProgressThreadDlg::ShowAnimation(int id)
{
    if (m_pMovie) {
        m_pMovie->stop();
        delete m_pMovie;
        m_pMovie = nullptr;
    }
    // The label is the movie's parent, so the movie goes with the window if it isn't replaced
    // first.
    auto* movie = new QMovie(QStringLiteral(":/ANIMATED/%1.gif").arg(id), QByteArray(), m_Animation);
    if (movie->isValid()) {
        m_pMovie = movie;
        m_Animation->setMovie(movie);
        movie->start();
        return;
    }
    // Without the animation the dialog runs without one.
    delete movie;
    m_Animation->clear();
}

// Builds the window, runs it and returns 1 when it was accepted, 2 when it was closed otherwise,
// or -1 without widgets. In the last case the event is signalled false first, as the worker would
// otherwise wait for a window that never comes.
int CProgressThreadDlg::DoModal()
{
    if (!HasWidgets()) {
        if (m_pReadyEvent)
            m_pReadyEvent->Signal(false);
        return -1;
    }
    auto* window = new QDialog(m_pParent);
    m_pWindow = window;
    window->setObjectName(QString::number(IDD_PROGRESS_THREAD));
    window->setWindowTitle(DialogText(IDD_PROGRESS_THREAD, 0, "Sending Setup"));

    auto* layout = new QVBoxLayout(window);
    auto* top = new QGridLayout;
    m_Animation = new QLabel(window);
    m_Animation->setObjectName(QString::number(IDC_PROGRESS_ANIMATION));
    m_Animation->setFrameShape(QFrame::StyledPanel);
    const int iconSize = window->style()->pixelMetric(QStyle::PM_MessageBoxIconSize) + 8;
    m_Animation->setFixedSize(iconSize, iconSize);
    m_Animation->setAlignment(Qt::AlignCenter);
    m_StatusText = new QLabel(window);
    m_StatusText->setObjectName(QString::number(IDC_PROGRESS_STATUS_TEXT));
    m_StatusText->setWordWrap(true);
    m_StatusText->setFixedHeight(window->fontMetrics().lineSpacing() * 2 + 4);
    m_StatusText->setMinimumWidth(window->fontMetrics().averageCharWidth() * 50);
    top->addWidget(m_Animation, 0, 0, 2, 1, Qt::AlignTop);
    top->addWidget(m_StatusText, 0, 1, 2, 1);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);

    m_ProgressLabel = new QLabel(DialogText(IDD_PROGRESS_THREAD, IDC_PROGRESS_LABEL, "Progress:"), window);
    m_ProgressLabel->setObjectName(QString::number(IDC_PROGRESS_LABEL));
    m_Progress = new QProgressBar(window);
    m_Progress->setObjectName(QString::number(IDC_PROGRESS_BAR));
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    m_ProgressLabel->setBuddy(m_Progress);
    layout->addWidget(m_ProgressLabel);
    layout->addWidget(m_Progress);

    // The end text takes the place of the status list.
    auto* stack = new QStackedLayout;
    m_StatusList = new QListWidget(window);
    m_StatusList->setObjectName(QString::number(IDC_PROGRESS_STATUS_LIST));
    m_StatusList->setMinimumHeight(window->fontMetrics().lineSpacing() * 8);
    m_EndText = new QLabel(window);
    m_EndText->setObjectName(QString::number(IDC_PROGRESS_END_TEXT));
    m_EndText->setAlignment(Qt::AlignCenter);
    m_EndText->setWordWrap(true);
    stack->addWidget(m_StatusList);
    stack->addWidget(m_EndText);
    layout->addLayout(stack, 1);

    auto* buttons = new QDialogButtonBox(window);
    m_pOk = buttons->addButton(QDialogButtonBox::Ok);
    m_pOk->setText(DialogText(IDD_PROGRESS_THREAD, 1, "OK"));
    m_pOk->setObjectName("1");
    // EndFinished enables it; until then Cancel is the button to use.
    m_pOk->setEnabled(false);
    m_pCancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_pCancel->setText(DialogText(IDD_PROGRESS_THREAD, 2, "Cancel"));
    m_pCancel->setObjectName("2");
    layout->addWidget(buttons);
    QObject::connect(m_pOk, &QPushButton::clicked, window, &QDialog::accept);
    QObject::connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    // Esc and closing the window go through OnCancel: the dialog stays
    // while the worker runs.
    class Guard : public QObject {
    public:
        explicit Guard(CProgressThreadDlg* owner) : QObject(owner), m_pOwner(owner) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // OnCancel sets m_bClosing before it rejects the dialog. Without that test, a close
            // event raised by the rejection would be ignored here and lead back into OnCancel.
            if (watched == m_pOwner->Window() && event->type() == QEvent::Close && !m_pOwner->m_bClosing) {
                event->ignore();
                m_pOwner->OnCancel();
                return true;
            }
            // The key is swallowed, so QDialog's own handling, which would reject the dialog at
            // once, doesn't see it.
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                m_pOwner->OnCancel();
                return true;
            }
            return false;
        }
        CProgressThreadDlg* m_pOwner;
    };
    window->installEventFilter(new Guard(this));

    stack->setCurrentWidget(m_StatusList);
    m_StatusStack = stack;
    // Needs all the widgets above, and comes before exec(): calls the worker queues from now on
    // are carried out by the modal loop.
    OnInitDialog();
    const int result = window->exec();
    m_bWindowUp = false;
    // Without effect when OnInitDialog has already signalled true.
    if (m_pReadyEvent)
        m_pReadyEvent->Signal(false);
    if (m_pMovie)
        m_pMovie->stop();
    delete window;
    return result == QDialog::Accepted ? 1 : 2;
}

void CProgressThreadDlg::OnInitDialog()
{
    {
        // The flag is set and the pending lines are moved under one lock. A line added meanwhile
        // waits, then finds the flag set and is queued behind them, so none is lost or overtakes
        // another.
        std::lock_guard lock(m_LineMutex);
        m_bReady = true;
        for (const std::string& line : m_PendingLines)
            m_StatusList->addItem(QString::fromStdString(line));
        m_PendingLines.clear();
    }
    SetCaptionAndStatus(m_strRunningCaption);
    m_bWindowUp = true;
    // After the list is filled and the window flag is set, because a worker that has already
    // finished goes on immediately and queues its closing step.
    if (m_pReadyEvent)
        m_pReadyEvent->Signal(true);
    ShowAnimation(kBusyAnimation);
}

// Works in two stages. While the worker runs, a cancel just sets the request flag, which the
// worker has to look at and return. ProgressThreadProc then allows closing and has EndCancelled
// call this method again, which now rejects the dialog.
void CProgressThreadDlg::OnCancel()
{
    if (!m_pWindow)
        return;
    if (m_bMayClose) {
        if (m_pMovie)
            m_pMovie->stop();
        m_bClosing = true;
        m_pWindow->reject();
        return;
    }
    if (!m_strCancellingCaption.empty())
        SetCaptionAndStatus(m_strCancellingCaption);
    m_bCancelRequested = true;
}

void CProgressThreadDlg::EndCancelled()
{
    if (!m_strCancelledCaption.empty()) {
        SetCaptionAndStatus(m_strCancelledCaption);
        m_StatusText->setText(m_StatusText->text() + "\n" + QString::fromStdString(Text(m_nCancelMessage)));
    }
    OnCancel();  // may close now: the dialog closes itself
}

void CProgressThreadDlg::EndFinished()
{
    m_pOk->setEnabled(true);
    m_pCancel->setEnabled(false);
    m_pOk->setDefault(true);
    m_pOk->setFocus();
    // A failed run keeps the error on view, and one without a finished caption keeps its status
    // list; in both cases OK is all that changes.
    if (m_strFinishedCaption.empty() || m_bFailed)
        return;
    m_Progress->setRange(0, 10);
    m_Progress->setValue(10);
    if (m_pMovie)
        m_pMovie->stop();
    m_Animation->hide();
    m_ProgressLabel->hide();
    m_Progress->hide();
    SetCaptionAndStatus(m_strFinishedCaption);
    m_EndText->setText(QString::fromStdString(Text(m_nDoneMessage)));
    m_StatusStack->setCurrentWidget(m_EndText);
}

void CProgressThreadDlg::SetTexts(int runningId, int cancellingId, int cancelledId, int finishedId, int abortedId,
                                  int cancelMessageId, int doneMessageId, int failMessageId)
{
    // Captions are loaded now, while the three messages are kept as ids and loaded when they are
    // shown.
    m_strRunningCaption = Text(runningId);
    m_strCancellingCaption = Text(cancellingId);
    m_strCancelledCaption = Text(cancelledId);
    m_strFinishedCaption = Text(finishedId);
    m_strAbortedCaption = Text(abortedId);
    m_nCancelMessage = cancelMessageId;
    m_nDoneMessage = doneMessageId;
    m_nFailMessage = failMessageId;
}

// --- The worker thread -------------------------------------------------------------

void ProgressThreadProc(CProgressThreadInfo* info)
{
    CProgressThreadDlg* dialog = info->m_pDialog;
    info->m_pWorker(info->m_pData, dialog);
    bool window = false;
    // Waited for after the work, so a worker that is done before the window exists still gets its
    // closing step. False means that there is no window to update.
    if (info->m_bThreaded && info->m_pReadyEvent)
        window = info->m_pReadyEvent->Wait();
    if (dialog->m_bCancelRequested) {
        // Must be set before the call is queued: EndCancelled relies on it to close the dialog
        // instead of requesting another cancel.
        dialog->m_bMayClose = true;
        if (window)
            dialog->Queue([dialog] { dialog->EndCancelled(); });
        return;
    }
    if (info->m_bThreaded) {
        // The work has ended: Escape now closes the dialog and no longer
        // turns a finished run into a cancelled one.
        dialog->m_bMayClose = true;
        if (window)
            dialog->Queue([dialog] { dialog->EndFinished(); });
    }
}

int RunWithProgress(ProgressWorkerFn worker, int runningId, int cancellingId, int cancelledId, int finishedId,
                    int abortedId, int cancelMessageId, int doneMessageId, int failMessageId, bool threaded,
                    void* data, QThread::Priority priority, QWidget* parent)
{
    CProgressThreadDlg dialog(parent);
    dialog.SetTexts(runningId, cancellingId, cancelledId, finishedId, abortedId, cancelMessageId, doneMessageId,
                    failMessageId);

    CReadyEvent ready;
    // The event is declared after the dialog and so is destroyed before it. Each way out of this
    // function therefore sets the pointer back to null, or the dialog's destructor would signal a
    // dead event.
    dialog.m_pReadyEvent = &ready;
    CProgressThreadInfo info{&dialog, worker, data, &ready, threaded};

    if (threaded) {
        // The thread uses info, and through it the dialog and the event, all of them locals of
        // this function. It must have ended before the function returns.
        QThread* thread = QThread::create([&info] { ProgressThreadProc(&info); });
        thread->start(priority);
        // The thread could not be started: the run counts as failed, without any message.
        if (!thread->isRunning() && !thread->isFinished()) {
            delete thread;
            dialog.m_pReadyEvent = nullptr;
            return kProgressFailed;
        }
        dialog.DoModal();
        // The worker's wait has ended by now: ready, or gone when no window
        // could be made.
        thread->wait();
        delete thread;
    } else {
        dialog.m_bInline = true;
        // There will be no window, so the event is settled at once.
        ready.Signal(false);
        ProgressThreadProc(&info);
        // A failure the worker reported from another thread is told first.
        QCoreApplication::sendPostedEvents(&dialog, QEvent::MetaCall);
    }
    dialog.m_pReadyEvent = nullptr;

    int outcome = kProgressDone;
    int message = doneMessageId;
    if (dialog.m_bCancelRequested) {
        outcome = kProgressCancelled;
        message = cancelMessageId;
    }
    // Tested after the cancel flag, so a failure wins: an error reported after a cancel request
    // gives kProgressFailed and the fail message.
    if (dialog.m_bFailed) {
        outcome = kProgressFailed;
        message = failMessageId;
    }
    // A threaded run has told its outcome in the dialog; an inline run tells it here, as a warning
    // unless the work was done.
    if (!threaded)
        Message(parent, Text(message), outcome != kProgressDone);
    return outcome;
}

// The format comes from a string resource, so the arguments must match its placeholders in number
// and type; the compiler can't check them.
void ProgressStatusPrintf(CProgressThreadDlg* dialog, int formatId, ...)
{
    const std::string format = qrv::LoadResourceString(formatId);
    char buffer[kLineBuffer];
    va_list args;
    va_start(args, formatId);
    const int n = std::vsnprintf(buffer, sizeof buffer, format.c_str(), args);
    va_end(args);
    // The count leaves out the closing zero: 2047 characters still fit, 2048 don't.
    if (n < 0 || size_t(n) >= sizeof buffer)
        return;  // does not fit: dropped
    dialog->AddStatusLine(buffer);
}
