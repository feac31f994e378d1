// The printing commands of the main frame in the profiles mode: Print and
// Print Preview enabled only with a profile's graph view; the preview takes the
// client area and gives it back.
#include "tests/app/apptest.h"

#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "views/print/printpreview.h"

#include <QApplication>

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

}  // namespace
