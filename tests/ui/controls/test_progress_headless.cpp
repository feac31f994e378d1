// The progress dialog's worker in a program without widgets: no window can
// be made, so the worker's wait for it ends at once and the outcome is the
// worker's.
#include "ui/controls/progressthreaddlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

struct Seen {
    bool cancelled = true;
    bool fail = false;
};

int Worker(void* data, CProgressThreadDlg* dialog)
{
    auto* seen = static_cast<Seen*>(data);
    dialog->ResetProgress(3);
    dialog->StepProgress();
    ProgressStatusPrintf(dialog, 4711);
    seen->cancelled = dialog->IsCancelRequested();
    if (seen->fail)
        dialog->ReportError("lost");
    return 0;
}

TEST(ProgressHeadless, TheWorkersWaitEndsWhenNoWindowCanBeMade)
{
    int argc = 1;
    char name[] = "progress_headless";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    for (bool fail : {false, true}) {
        Seen seen;
        seen.fail = fail;
        QElapsedTimer timer;
        timer.start();
        const int outcome = RunWithProgress(&Worker, 0, 0, 0, 0, 0, 0, 0, 0, true, &seen);
        EXPECT_EQ(outcome, fail ? kProgressFailed : kProgressDone);
        EXPECT_FALSE(seen.cancelled);
        EXPECT_LT(timer.elapsed(), 5000);
    }
}

}  // namespace
