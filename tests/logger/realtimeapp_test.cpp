// "Real Time..." in the running program: the window tests the logger on the
// configured port, Start feeds a live profile that the main window shows and
// the program's idle passes keep reading, the colliding logger commands wait
// while the window is open, and OK closes it and saves the profile.
#include "app/loggerhost.h"
#include "data/profiledocument.h"
#include "library/dirtree.h"
#include "library/filetree.h"
#include "logger/dlgconfiguretest.h"
#include "logger/livereadings.h"
#include "platform/com/classregistry.h"
#include "tests/app/apptest.h"
#include "tests/emulators/pyrox2_emulator.h"
#include "ui/controls/ownerbuttons.h"
#include "ui/controls/resultslistctrl.h"
#include "views/pages/resultspage.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <memory>

namespace {

using namespace qrv;
using namespace qrv::logger;
namespace fs = std::filesystem;

class RealTimeAppTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        runs = m_dir.path() / "runs";
        fs::create_directories(runs);
        qrv::WriteSettingString("Path", "8", runs.string() + "/");
        qrv::WriteSettingInt("Logger", "ComPort", 6);
        qrv::WriteSettingInt("OverView", "Level", 2);
        qrv::WriteSettingString("logger", "template", "$4$Powder Line 1.tem");
        com::useClassFolder(QRV_BIN_DIR);
    }
    void TearDown() override
    {
        m_logger.reset();
        AppFixture::TearDown();
        com::useClassFolder({});
        ::unsetenv("QRV_SERIAL_COM7");
    }

    // A second-generation logger (a serial number of 0 keeps the emulator's)
    // reading every second on COM7, then the program started.
    bool StartWithLogger(int serial)
    {
        emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
        if (serial != 0)
            emu::SetSerialNumber(model, serial);
        emu::SetSampleInterval(model, 1);
        m_logger = std::make_unique<emu::Pyrox2Emulator>(model);
        if (!m_logger->Start())
            return false;
        qrv::WriteSettingString("SerialPorts", "COM7", m_logger->Path());
        if (!Start())
            return false;
        AnswerMessageBoxes();
        return true;
    }
    std::unique_ptr<emu::Pyrox2Emulator> m_logger;

    // Waits until the window has found the logger and offers Start. On a
    // heavily loaded machine the emulator's answer can miss the driver's
    // time-outs; a user then presses Test again, and so does this, twice at
    // most.
    bool WaitUntilReady(CDlgConfigureTest* window)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (WaitFor([&] { return !window->IsBusy() && window->m_btnStart->isVisible(); }, 20000))
                return true;
            if (window->IsBusy() || !window->m_btnTest->isEnabled())
                return false;
            window->m_btnTest->click();
        }
        return false;
    }

    // The main window with the real-time window beside it, as one picture.
    QImage SideBySide(QWidget* window)
    {
        const QImage left = Frame()->grab().toImage();
        const QImage right = window->grab().toImage();
        QImage both(left.width() + right.width() + 16, std::max(left.height(), right.height()),
                    QImage::Format_RGB32);
        both.fill(Qt::darkGray);
        QPainter p(&both);
        p.drawImage(0, 0, left);
        p.drawImage(left.width() + 16, 0, right);
        p.end();
        const fs::path folder = fs::path(QRV_BIN_DIR).parent_path() / "test-output" / "logger";
        fs::create_directories(folder);
        both.save(QString::fromStdString((folder / "realtime-beside-live-profile.png").string()));
        if (const char* grabs = std::getenv("QRV_GRAB_DIR"))
            both.save(QString("%1/realtime-beside-live-profile.png").arg(grabs));
        return both;
    }

    // The live profile the program records into the runs folder, once it
    // is the open document.
    CProfileDocument* LiveProfile() const
    {
        CSrcDoc* doc = m_app->GetDocument();
        auto* profile = doc ? dynamic_cast<CProfileDocument*>(doc->GetSubDocument()) : nullptr;
        return profile && doc->GetPathName().rfind(runs.string(), 0) == 0 ? profile : nullptr;
    }
    int32_t LiveSamples() const { return LiveProfile() ? LiveProfile()->GetSampleCount() : 0; }

    fs::path runs;
};

}  // namespace

TEST_F(RealTimeAppTest, TheWindowFeedsTheLiveProfileShownInTheMainWindow)
{
    ASSERT_TRUE(StartWithLogger(321));

    Frame()->ExecuteCommand(ID_REAL_TIME);
    auto* window = qobject_cast<CDlgConfigureTest*>(Frame()->RealTimeWindow());
    ASSERT_NE(window, nullptr);
    // The logger commands that would collide wait while the window is open;
    // Real Time itself brings the one window to the front.
    for (int id : {ID_CONFIGURE_TEST, ID_DOWNLOAD_ALL, ID_USER_SETTINGS})
        EXPECT_FALSE(Frame()->QueryCommand(id).enabled) << id;
    EXPECT_TRUE(Frame()->QueryCommand(ID_REAL_TIME).enabled);
    Frame()->ExecuteCommand(ID_REAL_TIME);
    EXPECT_EQ(Frame()->RealTimeWindow(), window);
    // A tool window of the main window.
    EXPECT_EQ(window->parentWidget(), Frame());
    EXPECT_EQ(window->windowType(), Qt::Tool);

    ASSERT_TRUE(WaitUntilReady(window))
        << window->m_stStatus->text().toStdString();
    ASSERT_EQ(window->m_bFeedLiveProfile, 1);
    window->m_btnStart->click();

    // The program's idle passes read; the live profile grows in the main window.
    CSrcDoc* doc = m_app->GetDocument();
    ASSERT_TRUE(WaitFor([&] { return LiveSamples() >= 4; }, 30000)) << window->m_stStatus->text().toStdString();
    EXPECT_EQ(Frame()->GetMode(), 7);
    // The meters stay in sight while the readings run.
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    const std::string path = doc->GetPathName();
    EXPECT_NE(fs::path(path).filename().string().find("321 @ "), std::string::npos) << path;

    window->showNormal();
    QTest::qWait(300);
    const QImage picture = SideBySide(window);
    EXPECT_GT(picture.width(), Frame()->width());

    // OK closes the window; the main frame saves the live profile.
    const int32_t shown = LiveSamples();
    window->m_btnOk->click();
    ASSERT_TRUE(WaitFor([&] { return Frame()->RealTimeWindow() == nullptr; }, 5000));
    EXPECT_FALSE(CAppLoggerHost::Of(*m_app).LiveReadings().IsRealTimeActive());
    for (int id : {ID_CONFIGURE_TEST, ID_DOWNLOAD_ALL, ID_USER_SETTINGS, ID_REAL_TIME})
        EXPECT_TRUE(Frame()->QueryCommand(id).enabled) << id;
    CProfileDocument saved;
    ASSERT_TRUE(saved.Open(path, kDocProfile));
    EXPECT_GE(saved.GetSampleCount(), shown);
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// The example template's layout puts the last probes of the twelve behind the
// leading edge, so their readings show some samples later: the results of
// the live profile list them as soon as they do, as the saved file does.
TEST_F(RealTimeAppTest, TheLiveResultsFollowEveryProbe)
{
    ASSERT_TRUE(StartWithLogger(0));
    Frame()->ExecuteCommand(ID_REAL_TIME);
    auto* window = qobject_cast<CDlgConfigureTest*>(Frame()->RealTimeWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntilReady(window))
        << window->m_stStatus->text().toStdString();
    window->m_btnStart->click();

    CSrcDoc* doc = m_app->GetDocument();
    ASSERT_TRUE(WaitFor([&] { return LiveSamples() >= 1; }, 30000)) << window->m_stStatus->text().toStdString();
    CProfileDocument* profile = LiveProfile();
    ASSERT_EQ(profile->GetProbeCount(), 12);
    int32_t behind = 0;
    for (int p = 0; p < 12; ++p)
        behind = std::max(behind, profile->GetProbeShift(p));
    ASSERT_GT(behind, 0) << "the layout puts no probe behind the leading edge";
    auto* page = Frame()->findChild<CProfileResultsPage*>();
    ASSERT_NE(page, nullptr);
    CResultsListCtrl* list = page->GetList();
    auto listed = [&] {
        int found = 0;
        for (int p = 0; p < 12; ++p) {
            std::string name;
            profile->GetProbeName(p, name);
            for (int r = 0; r < list->rowCount(); ++r)
                if (list->GetCellText(r, 0) == name) {
                    ++found;
                    break;
                }
        }
        return found;
    };
    ASSERT_TRUE(WaitFor([&] { return LiveProfile() == profile && profile->GetSampleCount() > behind + 2; }, 60000))
        << window->m_stStatus->text().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(listed(), 12);
    const fs::path folder = fs::path(QRV_BIN_DIR).parent_path() / "test-output" / "logger";
    fs::create_directories(folder);
    Frame()->resize(1100, 1000);
    QTest::qWait(200);
    Frame()->grab().save(QString::fromStdString((folder / "live-results-every-probe.png").string()));

    const std::string path = doc->GetPathName();
    window->m_btnOk->click();
    ASSERT_TRUE(WaitFor([&] { return Frame()->RealTimeWindow() == nullptr; }, 5000));
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

namespace {

// Live readings started while another mode is shown: the program switches to
// the profiles mode, shows the live profile there and records into it. The
// default template of the templates folder is applied when it is there; when
// it is missing, the profile starts without it and nobody is asked.
struct LiveStartCase {
    const char* name;
    int modeCommand;
    int mode;
    bool defaultTemplate;  // the templates folder holds default.tem
};

class LiveStartFromAnyMode : public RealTimeAppTest, public ::testing::WithParamInterface<LiveStartCase> {};

TEST_P(LiveStartFromAnyMode, SwitchesToTheProfilesModeAndRecords)
{
    const LiveStartCase& c = GetParam();
    // No template chosen: the default template of the templates folder.
    qrv::WriteSettingString("logger", "template", "");
    const fs::path emptyTemplates = m_dir.path() / "no templates";
    fs::create_directories(emptyTemplates);
    if (!c.defaultTemplate)
        qrv::WriteSettingString("Path", "4", emptyTemplates.string() + "/");
    ASSERT_TRUE(StartWithLogger(654));
    Frame()->ExecuteCommand(c.modeCommand);
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == c.mode; }));

    Frame()->ExecuteCommand(ID_REAL_TIME);
    auto* window = qobject_cast<CDlgConfigureTest*>(Frame()->RealTimeWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntilReady(window))
        << window->m_stStatus->text().toStdString();
    window->m_btnStart->click();

    CSrcDoc* doc = m_app->GetDocument();
    ASSERT_TRUE(WaitFor([&] { return LiveSamples() >= 3; }, 30000)) << window->m_stStatus->text().toStdString();
    EXPECT_EQ(Frame()->GetMode(), 7);
    auto* profile = dynamic_cast<CProfileDocument*>(doc->GetSubDocument());
    ASSERT_NE(profile, nullptr);
    if (c.defaultTemplate)
        EXPECT_EQ(profile->CTemplateDocument::GetName(), "Default");
    else
        EXPECT_NE(profile->CTemplateDocument::GetName(), "Default");

    const std::string path = doc->GetPathName();
    // The profiles browser highlights the live profile.
    bool browsed = false;
    for (CView* view : Frame()->LayoutViews())
        if (auto* tree = dynamic_cast<CViewDirectoryTree*>(view)) {
            browsed = true;
            QTreeWidgetItem* item = tree->GetTree()->currentItem();
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(tree->GetItemPath(item).toStdString(), path);
        }
    EXPECT_TRUE(browsed);
    const int32_t shown = LiveSamples();
    window->m_btnOk->click();
    ASSERT_TRUE(WaitFor([&] { return Frame()->RealTimeWindow() == nullptr; }, 5000));
    CProfileDocument saved;
    ASSERT_TRUE(saved.Open(path, kDocProfile));
    EXPECT_GE(saved.GetSampleCount(), shown);
    EXPECT_GE(shown, 3);
    // Back in the mode the readings were started from: its own kind of file.
    if (c.mode != 7) {
        Frame()->ExecuteCommand(c.modeCommand);
        ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == c.mode; }));
        QCoreApplication::processEvents();
        EXPECT_NE(doc->GetDocumentType(), kDocProfile);
    }
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LiveStartFromAnyMode,
    ::testing::Values(LiveStartCase{"FromProfiles", 32833, 7, true},
                      LiveStartCase{"FromPaintTypes", 32831, 5, true},
                      LiveStartCase{"FromTemplatesWithoutADefaultTemplate", 32832, 6, false}),
    [](const ::testing::TestParamInfo<LiveStartCase>& info) { return std::string(info.param.name); });

}  // namespace
