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
#include "views/print/pagesetup.h"
#include "views/print/printpreview.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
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

// However the preview is left, the mode's views are back and shown: the
// browser, the graph and the sheet, not an empty window.
struct LeavePreviewCase {
    const char* name;
    std::function<void(CMainFrame&, qrv::print::CQRVPreviewView&)> leave;
};

class LeavingThePreview : public AppFixture, public ::testing::WithParamInterface<LeavePreviewCase> {};

TEST_P(LeavingThePreview, ShowsTheModesViewsAgain)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    CMainFrame* frame = m_app->GetMainFrame();
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 7 && frame->QueryCommand(57607).enabled; }));
    frame->resize(1280, 900);
    frame->show();
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QApplication::processEvents();
    const std::vector<CView*> views = frame->LayoutViews();
    ASSERT_EQ(views.size(), 3u);
    QWidget* client = frame->centralWidget();
    frame->ExecuteCommand(57609);
    auto* preview = qobject_cast<qrv::print::CQRVPreviewView*>(frame->centralWidget());
    ASSERT_NE(preview, nullptr);
    QApplication::processEvents();

    // A dialog the way out opens (the print dialog) is cancelled.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    cancel.start(50);
    GetParam().leave(*frame, *preview);
    cancel.stop();
    QApplication::processEvents();

    EXPECT_EQ(frame->centralWidget(), client);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->isVisible());
    EXPECT_EQ(frame->LayoutViews(), views);
    for (CView* view : views) {
        EXPECT_TRUE(view->isVisible()) << view->objectName().toStdString();
        EXPECT_GT(view->width(), 0) << view->objectName().toStdString();
        EXPECT_GT(view->height(), 0) << view->objectName().toStdString();
    }
    EXPECT_EQ(frame->QueryCommand(57609).checked, std::optional<bool>(false));
    Grab(std::string("preview-left-by-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, LeavingThePreview,
    ::testing::Values(
        LeavePreviewCase{"PreviewCommand", [](CMainFrame& frame, qrv::print::CQRVPreviewView&) { frame.ExecuteCommand(57609); }},
        LeavePreviewCase{"CloseButton",
                         [](CMainFrame&, qrv::print::CQRVPreviewView& preview) {
                             preview.Execute(qrv::print::ID_PREVIEW_CLOSE);
                         }},
        LeavePreviewCase{"EscapeKey",
                         [](CMainFrame&, qrv::print::CQRVPreviewView& preview) {
                             // The key goes where the keyboard is: in the preview.
                             QWidget* focus = QApplication::focusWidget();
                             if (!focus || (focus != &preview && !preview.isAncestorOf(focus))) {
                                 ADD_FAILURE() << "the keyboard is not in the preview";
                                 return;
                             }
                             QTest::keyClick(focus, Qt::Key_Escape);
                         }},
        LeavePreviewCase{"ProfilesModeItem", [](CMainFrame& frame, qrv::print::CQRVPreviewView&) { frame.ExecuteCommand(32833); }},
        LeavePreviewCase{"PrintFromThePreview",
                         [](CMainFrame&, qrv::print::CQRVPreviewView& preview) {
                             preview.Execute(qrv::print::ID_PREVIEW_PRINT);
                         }}),
    [](const ::testing::TestParamInfo<LeavePreviewCase>& info) { return std::string(info.param.name); });

// The print dialog proposes the report's PDF in a folder that exists: the
// one chosen last, else the export folder, else the profile's; never a
// documents folder the user does not have.
struct PdfFolderCase {
    const char* name;
    const char* lastChosen;    // below the test's folder; "" none
    bool lastChosenExists;
    const char* exportFolder;  // below the test's folder; "" none set
    const char* expected;      // below the test's folder
};

class PdfFolderOfThePrintDialog : public AppFixture, public ::testing::WithParamInterface<PdfFolderCase> {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        const char* home = std::getenv("HOME");
        m_home = home ? home : "";
        // A home without a documents folder.
        ::setenv("HOME", (m_files.path() / "home").c_str(), 1);
        std::filesystem::create_directories(m_files.path() / "home");
        std::filesystem::create_directories(m_files.path() / "profiles");
        m_profile = m_files.path() / "profiles" / "Powder panels.qrv";
        std::filesystem::copy_file(apptest::ExampleProfile(), m_profile);
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        ::setenv("HOME", m_home.c_str(), 1);
    }
    // Runs File > Print; `answer` sees the dialog and the printer and closes it.
    void Print(const std::function<void(QPrintDialog&, QPrinter&)>& answer)
    {
        bool seen = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                timer.stop();
                seen = true;
                answer(*dialog, *qrv::print::ApplicationPrinter());
            }
        });
        timer.start(50);
        Frame()->ExecuteCommand(57607);
        EXPECT_TRUE(seen);
    }
    TempDir m_files;
    std::string m_home;
    std::filesystem::path m_profile;
};

TEST_P(PdfFolderOfThePrintDialog, ProposesAFolderThatExists)
{
    const PdfFolderCase& c = GetParam();
    if (*c.lastChosen) {
        if (c.lastChosenExists)
            std::filesystem::create_directories(m_files.path() / c.lastChosen);
        qrv::WriteSettingString("Print", "PDF Folder", (m_files.path() / c.lastChosen).string());
    }
    if (*c.exportFolder) {
        std::filesystem::create_directories(m_files.path() / c.exportFolder);
        qrv::WriteSettingString("Path", "11", (m_files.path() / c.exportFolder).string() + "/");
    }
    ASSERT_TRUE(Start({QString::fromStdString(m_profile.string())}));
    ASSERT_TRUE(WaitFor([&] { return Frame()->QueryCommand(57607).enabled; }));
    if (!qrv::print::PrintsToPdf(*qrv::print::ApplicationPrinter()))
        GTEST_SKIP() << "a printer is installed: the program prints to it, not to a PDF file";
    QString proposed;
    Print([&](QPrintDialog& dialog, QPrinter& printer) {
        proposed = printer.outputFileName();
        dialog.reject();
    });
    const std::filesystem::path expected = m_files.path() / c.expected / "Powder panels.pdf";
    EXPECT_EQ(proposed.toStdString(), expected.string());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PdfFolderOfThePrintDialog,
    ::testing::Values(PdfFolderCase{"TheProfilesFolder", "", false, "", "profiles"},
                      PdfFolderCase{"TheExportFolder", "", false, "export", "export"},
                      PdfFolderCase{"TheFolderChosenLast", "reports", true, "export", "reports"},
                      PdfFolderCase{"NotAFolderChosenLastThatIsGone", "gone", false, "", "profiles"}),
    [](const ::testing::TestParamInfo<PdfFolderCase>& info) { return std::string(info.param.name); });

// The folder chosen in the print dialog is where the PDF goes, and the next
// print proposes it again.
TEST_F(PdfFolderOfThePrintDialog, RemembersTheFolderChosenLast)
{
    ASSERT_TRUE(Start({QString::fromStdString(m_profile.string())}));
    ASSERT_TRUE(WaitFor([&] { return Frame()->QueryCommand(57607).enabled; }));
    if (!qrv::print::PrintsToPdf(*qrv::print::ApplicationPrinter()))
        GTEST_SKIP() << "a printer is installed: the program prints to it, not to a PDF file";
    AnswerMessageBoxes();
    const std::filesystem::path chosen = m_files.path() / "chosen";
    std::filesystem::create_directories(chosen);
    const std::filesystem::path written = chosen / "first.pdf";
    Print([&](QPrintDialog& dialog, QPrinter&) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(written.string()));
        dialog.accept();
    });
    EXPECT_TRUE(std::filesystem::exists(written));
    QString proposed;
    Print([&](QPrintDialog& dialog, QPrinter& printer) {
        proposed = printer.outputFileName();
        dialog.reject();
    });
    EXPECT_EQ(proposed.toStdString(), (chosen / "Powder panels.pdf").string());
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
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
