// The printing commands of the main frame in the profiles mode: Print and
// Print Preview enabled only with a profile's graph view; the preview takes the
// client area and gives it back.
#include "tests/app/apptest.h"

#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "data/srcdoc.h"
#include "settings/printsettings.h"
#include "settings/settings.h"
#include "views/graphview/graphview.h"
#include "views/print/printpreview.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTimer>

#include <cstdlib>

namespace {

using apptest::AppFixture;

TEST_F(AppFixture, PrintPreviewTakesTheClientAreaAndGivesItBack)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    CMainFrame* frame = m_app->GetMainFrame();
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 7 && frame->QueryCommand(57607).enabled; }));
    EXPECT_TRUE(frame->QueryCommand(57609).enabled);
    frame->resize(1280, 900);
    frame->show();
    QWidget* client = frame->centralWidget();
    frame->ExecuteCommand(57609);
    auto* preview = qobject_cast<qrv::print::CQRVPreviewView*>(frame->centralWidget());
    ASSERT_NE(preview, nullptr);
    EXPECT_GE(preview->PageCount(), 1);
    for (int id : {qrv::print::ID_PREVIEW_PRINT, qrv::print::ID_PREVIEW_REPORT_FORMAT, qrv::print::ID_PREVIEW_FORMAT_SETUP})
        EXPECT_TRUE(preview->IsCommandEnabled(id)) << id;
    EXPECT_EQ(frame->QueryCommand(57609).checked, std::optional<bool>(true));
    QApplication::processEvents();
    const QImage shot = frame->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("QRV_GRAB_DIR"))
        shot.save(QString(dir) + "/main_preview.png");
    frame->ExecuteCommand(57609);
    EXPECT_EQ(frame->centralWidget(), client);

    // Another mode has no report to print.
    frame->ExecuteCommand(32828);
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 2; }));
    EXPECT_FALSE(frame->QueryCommand(57607).enabled);
    EXPECT_FALSE(frame->QueryCommand(57609).enabled);
}

// The preview follows the document: a change of the report kind (an update
// hint from the graph view) records the pages again while it is shown.
TEST_F(AppFixture, PrintPreviewRecordsThePagesAgainOnADocumentChange)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    CMainFrame* frame = m_app->GetMainFrame();
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 7 && frame->QueryCommand(57607).enabled; }));
    frame->resize(1280, 900);
    frame->show();
    qrv::WriteSettingInt("View", "Print Layout", 1);  // graph only: one page
    frame->ExecuteCommand(57609);
    auto* preview = qobject_cast<qrv::print::CQRVPreviewView*>(frame->centralWidget());
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->PageCount(), 1);

    CViewGraphContainer* view = nullptr;
    for (CView* v : frame->LayoutViews())
        if (auto* g = dynamic_cast<CViewGraphContainer*>(v))
            view = g;
    ASSERT_NE(view, nullptr);
    view->SetReportKind(0, true);  // data only: the readings over several pages
    ASSERT_TRUE(WaitFor([&] { return preview->PageCount() > 1; }));

    // Closing the preview lets the document go: a later hint reaches no
    // deleted preview.
    frame->ExecuteCommand(57609);
    QApplication::processEvents();
    view->SetReportKind(1, true);
    QApplication::processEvents();
    EXPECT_EQ(qobject_cast<qrv::print::CQRVPreviewView*>(frame->centralWidget()), nullptr);
}

}  // namespace

namespace {

// The left margin, in millimetres, that the next page set-up dialog shows;
// the dialog is cancelled.
double leftMarginOfNextPageSetup(CMainFrame* frame)
{
    double left = -1;
    QTimer::singleShot(0, [&left] {
        if (auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget())) {
            left = dialog->printer()->pageLayout().margins(QPageLayout::Millimeter).left();
            dialog->reject();
        }
    });
    frame->ExecuteCommand(32886);
    return left;
}

}  // namespace

// Page Set-up changes the margins of the printable view of the mode: the
// graph of the profiles, the probe image of the probe layouts, each in its
// own settings section.
TEST_F(AppFixture, PageSetupKeepsTheMarginsOfEachPrintableView)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}, [](CQRVApp& app) {
        app.OverrideModeFlags([](int) { return true; });
    }));
    CMainFrame* frame = m_app->GetMainFrame();
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 7 && frame->QueryCommand(57607).enabled; }));
    ASSERT_TRUE(qrv::SavePrintMargins({720, 720, 720, 720}, "CViewGraphContainer"));
    ASSERT_TRUE(qrv::SavePrintMargins({1440, 1440, 1440, 1440}, "CViewProbeImage"));
    EXPECT_NEAR(leftMarginOfNextPageSetup(frame), 12.7, 0.2);

    frame->ExecuteCommand(32830);
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 4; }));
    ASSERT_NE(frame->GetReportView(), nullptr);
    EXPECT_EQ(frame->GetReportView()->GetClassName(), "CViewProbeImage");
    EXPECT_NEAR(leftMarginOfNextPageSetup(frame), 25.4, 0.2);
}
