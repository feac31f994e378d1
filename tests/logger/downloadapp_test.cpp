// "Download all data" in the running program: the logger emulators on a
// pseudo-terminal chosen through the settings, the dialogs answered as a
// user would, the files read back through the profile document, the last
// file opened through the program's road and listed with its date.
#include "app/loggerhost.h"
#include "app/recentfilelist.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/readingword.h"
#include "data/resultcolumn.h"
#include "logger/dlgdownload.h"
#include "logger/progressbutton.h"
#include "logger/userwizard.h"
#include "platform/com/classregistry.h"
#include "platform/com/date.h"
#include "tests/app/apptest.h"
#include "tests/emulators/first-generation/rilo_emulator.h"
#include "tests/emulators/hygrel_emulator.h"
#include "tests/emulators/pyrox2_emulator.h"
#include "tests/logger/emulatorroad.h"
#include "ui/controls/checklistctrl.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QLabel>
#include <QMovie>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace {

using namespace qrv;
using namespace qrv::logger;
namespace fs = std::filesystem;

ReadingWord TempWord(int tenths) { return ReadingWord(0x01000000u | uint32_t((tenths + 3000) * 100)); }
ReadingWord HumidityWord(int tenths) { return ReadingWord(0x03000000u | uint32_t(tenths * 10)); }

std::vector<int32_t> Readings(CProfileDocument& doc, int probe)
{
    size_t words = 0;
    const ReadingWord* r = doc.PeekProbeReadings(probe, words);
    return std::vector<int32_t>(r, r + std::min<size_t>(words, size_t(doc.GetSampleCount())));
}

// This build's feature table, with the logger families a test needs.
bool Features(int n, std::initializer_list<int> also)
{
    static constexpr unsigned char kBuild[31] = {1, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1,
                                                 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1};
    for (int a : also)
        if (a == n)
            return true;
    return n >= 0 && n <= 30 && kBuild[n];
}

class DownloadAppTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        runs = m_dir.path() / "runs";
        fs::create_directories(runs);
        qrv::WriteSettingString("Logger", "folder", runs.string() + "/");
        qrv::WriteSettingInt("Logger", "ComPort", 6);
        qrv::WriteSettingInt("OverView", "Level", 2);
        QObject::connect(&driver, &QTimer::timeout, [this] { Step(); });
    }
    void TearDown() override
    {
        driver.stop();
        AppFixture::TearDown();
        com::useClassFolder({});
        ::unsetenv("QRV_SERIAL_COM7");
    }

    // The logger's pseudo-terminal as COM7 of the program's settings.
    void UsePort(const std::string& path) { qrv::WriteSettingString("SerialPorts", "COM7", path); }

    // Answers the dialogs as a user would: every batch, a name suffix for the
    // first, Download.
    void Step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_messages.push_back(box->text().toStdString());
            box->accept();
        } else if (auto* select = qobject_cast<CDlgBatchSelect*>(modal)) {
            offered = select->List()->rowCount();
            select->accept();
        } else if (auto* batch = qobject_cast<CDlgDownloadLogger*>(modal)) {
            if (batch->IsDownloading() && whileDownloading)
                whileDownloading(*batch);
            if (batch->IsDownloading() || !batch->DownloadButton()->isEnabled() ||
                batch->property("seen").toInt() == batch->m_nBatchId)
                return;
            batch->setProperty("seen", batch->m_nBatchId);
            if (auto* paintType = batch->findChild<QLabel*>("1299")) {
                paintTypeShown = paintType->text().toStdString();
                paintTypeVisible = paintType->isVisible();
            }
            // With QRV_GRAB_DIR set, the dialog as the logger filled it.
            if (const char* grabs = std::getenv("QRV_GRAB_DIR"))
                batch->grab().save(QString("%1/download-batch-%2.png")
                                       .arg(grabs, ::testing::UnitTest::GetInstance()->current_test_info()->name()));
            if (suffix.size())
                batch->Sheet()->m_pDetails->findChild<QLineEdit*>("1071")->setText(QString::fromStdString(suffix));
            batch->DownloadButton()->click();
        }
    }

    void RunCommand()
    {
        driver.start(20);
        Frame()->ExecuteCommand(ID_DOWNLOAD_ALL);
        driver.stop();
    }

    // The file the program has open now.
    std::string OpenPath() const { return m_app->GetDocument()->GetPathName(); }

    fs::path runs;
    QTimer driver;
    int offered = -1;
    std::string suffix;
    // Called at each step while the per-batch dialog downloads.
    std::function<void(CDlgDownloadLogger&)> whileDownloading;
    // The per-batch dialog's paint-type text as the last batch showed it.
    std::string paintTypeShown;
    bool paintTypeVisible = false;
};

TEST_F(DownloadAppTest, SecondGenerationLoggerRunsBecomeProfilesAndTheLastOneOpens)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::SetSerialNumber(model, 321);
    emu::BatchSpec first;
    first.batchId = 5;
    first.probeMask = 0x0005;
    first.sampleTime = 2;
    first.day = 3, first.month = 4, first.year = 2024, first.hour = 9, first.minute = 15;
    first.description = "Panels";
    for (int r = 0; r < 30; ++r)
        first.samples.insert(first.samples.end(), {int16_t(205 + r), int16_t(-12 - r)});
    emu::AddBatch(model, first);
    emu::BatchSpec second;
    second.slot = 1;
    second.batchId = 6;
    second.probeMask = 0x0001;
    second.sampleTime = 2;
    second.day = 4, second.month = 4, second.year = 2024, second.hour = 10;
    for (int r = 0; r < 12; ++r)
        second.samples.push_back(int16_t(1800 + r));
    emu::AddBatch(model, second);
    emu::Pyrox2Emulator logger(model);
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    ASSERT_TRUE(Start());
    // The paint type the user settings sent earlier in this run: this logger's
    // settings read leaves the link's text as it was.
    CAppLoggerHost::Of(*m_app)
        .LoggerThread()
        .Call([](CDataloggerComLink& link) {
            link.Settings().m_bstrPaintType = "$3$Polyester powder 180.prd";
            return 0;
        })
        .get();
    suffix = "Line 3";
    RunCommand();
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    EXPECT_EQ(offered, 2);
    EXPECT_TRUE(paintTypeVisible);
    EXPECT_NE(paintTypeShown.find("Polyester powder 180.prd"), std::string::npos) << paintTypeShown;
    EXPECT_EQ(paintTypeShown.find('$'), std::string::npos) << paintTypeShown;

    const fs::path a = runs / "321-5__Line 3.qrv", b = runs / "321-6__Line 3.qrv";
    ASSERT_TRUE(fs::exists(a));
    ASSERT_TRUE(fs::exists(b));
    {
        CProfileDocument back;
        ASSERT_TRUE(back.Open(a.string(), 6));
        EXPECT_EQ(back.GetProbeCount(), 3);
        EXPECT_EQ(back.GetSampleCount(), 30);
        EXPECT_EQ(back.GetSampleInterval(), 2000u);
        std::vector<int32_t> p0, p2;
        for (int r = 0; r < 30; ++r) {
            p0.push_back(int32_t(TempWord(205 + r)));
            p2.push_back(int32_t(TempWord(-12 - r)));
        }
        EXPECT_EQ(Readings(back, 0), p0);
        EXPECT_EQ(Readings(back, 2), p2);
        EXPECT_EQ(Readings(back, 1), std::vector<int32_t>(30, int32_t(0x80000005u)));
        std::string text;
        back.GetInfoText(ZLM_LOGGER_SERIAL_ID, text);
        EXPECT_EQ(text, "321");
        back.GetInfoText(ZLM_LOGGER_BATCH_ID, text);
        EXPECT_EQ(text, "5");
        back.GetProbeName(0, text);
        EXPECT_FALSE(text.empty());
    }
    // The last file is open in the profiles mode and heads the recent downloads.
    EXPECT_EQ(OpenPath(), b.string());
    EXPECT_EQ(Frame()->GetMode(), 7);
    CRecentDownloadList* recent = m_app->GetRecentDownloadList();
    ASSERT_GE(recent->GetSize(), 2);
    EXPECT_EQ((*recent)[0], b.string());
    EXPECT_EQ((*recent)[1], a.string());
    com::DATE start = 0;
    ASSERT_TRUE(com::makeDate(2024, 4, 4, 10, 0, 0, start));
    EXPECT_NEAR(recent->GetDate(0), start, 1.0 / 86400);
}

// The second-generation logger stops answering in the middle of a batch (its
// line stalls): Escape closes the per-batch dialog at once, the dialog says
// what failed when the logger does not let go, nothing is saved, and the
// command ends within the time limits of its waits.
TEST_F(DownloadAppTest, ALoggerThatStopsAnsweringMidDownloadCanBeLeft)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::SetSerialNumber(model, 321);
    emu::AddBatch(model, emu::LongTwoProbeBatch(5, 3000));
    emu::Pyrox2Emulator logger(model);
    // A line as slow as a real one, so that the batch is still coming when
    // the logger stops answering.
    logger.SetBaudRate(38400);
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    ASSERT_TRUE(Start());

    QElapsedTimer sinceEscape;
    bool stalled = false;
    whileDownloading = [&](CDlgDownloadLogger& dialog) {
        if (!stalled) {
            // From its next reply on the logger says nothing for two minutes.
            emu::LineFaults faults;
            faults.stallAfter = 1;
            faults.stallMs = 120000;
            logger.SetLineFaults(faults);
            stalled = true;
            QTimer::singleShot(500, &dialog, [&dialog, &sinceEscape] {
                sinceEscape.start();
                QTest::keyClick(&dialog, Qt::Key_Escape);
            });
        }
    };
    bool closedInTime = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sinceEscape.isValid() && !closedInTime && !qobject_cast<CDlgDownloadLogger*>(QApplication::activeModalWidget()))
            closedInTime = sinceEscape.elapsed() < 5000;
    });
    watch.start(20);
    RunCommand();
    const qint64 afterEscape = sinceEscape.isValid() ? sinceEscape.elapsed() : -1;
    watch.stop();
    EXPECT_TRUE(stalled);
    EXPECT_TRUE(closedInTime);
    // Escape reaches every wait on the logger thread, down to the drivers'
    // serial reads and retries: the command ends and the port is free within
    // a few seconds (the bound leaves room for a loaded machine), not when
    // the retries against the silent logger have run out.
    EXPECT_GE(afterEscape, 0);
    EXPECT_LT(afterEscape, 15000);
    std::printf("command ended %lld ms after Escape\n", static_cast<long long>(afterEscape));
    for (const std::string& m : m_messages)
        EXPECT_EQ(m.rfind("The logger does not answer", 0), 0u) << m;
    EXPECT_FALSE(fs::exists(runs / "321-5.qrv"));
    EXPECT_TRUE(fs::is_empty(runs));
}

TEST_F(DownloadAppTest, DewPointLoggerRunKeepsItsLimits)
{
    emu::HygrelModel model = emu::MakeHygrel();
    emu::HygrelBatchSpec batch = emu::SteppedHygrelBatch(12);
    batch.airEnabled = 1;
    batch.airLower = 100;
    batch.airUpper = 400;
    emu::AddHygrelBatch(model, batch);
    emu::HygrelEmulator logger(model);
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    ASSERT_TRUE(Start({}, [](CQRVApp& app) { app.OverrideModeFlags([](int n) { return Features(n, {1}); }); }));
    RunCommand();
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();

    const fs::path file = runs / "40917-515.qrv";
    ASSERT_TRUE(fs::exists(file));
    CProfileDocument back;
    ASSERT_TRUE(back.Open(file.string(), 6));
    std::vector<int32_t> air, humidity;
    for (int r = 0; r < 12; ++r) {
        air.push_back(int32_t(TempWord(200 + r)));
        humidity.push_back(int32_t(HumidityWord(500 - r)));
    }
    EXPECT_EQ(Readings(back, 0), air);
    EXPECT_EQ(Readings(back, 1), humidity);
    bool limitFound = false;
    for (const CLoggerLimit& limit : back.GetLoggerLimits())
        limitFound = limitFound || (limit.m_Enabled && limit.m_Low == EncodeTemperature(10.0) &&
                                    limit.m_High == EncodeTemperature(40.0));
    EXPECT_TRUE(limitFound);
    std::string text;
    back.GetInfoText(ZLM_LOGGER_TYPE, text);
    EXPECT_EQ(text, "Dew logger north");
    EXPECT_EQ(back.GetInfo(ZLM_SHOW_LOGGER_LIMITS), 1);
    EXPECT_EQ(OpenPath(), file.string());
    EXPECT_EQ((*m_app->GetRecentDownloadList())[0], file.string());
}

TEST_F(DownloadAppTest, FirstGenerationLoggerRunTakesTheLoggersCureLimits)
{
    // The facade and the wrapper only, as the first-generation logger is
    // reached on its own.
    fs::create_directories(m_dir.path() / "state");
    ::setenv("XDG_STATE_HOME", (m_dir.path() / "state").c_str(), 1);
    logger_test::UseFirstGenerationOnly(m_dir.path() / "classes");

    emu::RiloModel model = emu::MakeRiloLogger();
    emu::SeriesSpec series;
    series.number = 3;
    series.interval = 10;
    series.sensorBits = 0x05;
    series.values = {980, 1940, 2900, 52, 1940, 980};
    series.limitCount = 1;
    series.limits = {180, 0, 0, 0};
    series.limitTimes = {600, 0, 0, 0};
    emu::AddSeries(model, series);
    emu::RiloEmulator logger(model);
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    ASSERT_TRUE(Start());
    RunCommand();
    logger.Stop();
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    // The per-batch dialog showed the paint type the logger holds.
    EXPECT_TRUE(paintTypeVisible);
    // The logger's fixed-width field ends at its padding of NULs.
    EXPECT_EQ(paintTypeShown.find('\0'), std::string::npos);
    EXPECT_EQ(paintTypeShown.substr(0, paintTypeShown.find_last_not_of(' ') + 1), "Polyester white");

    const fs::path file = runs / "1234-3.qrv";
    ASSERT_TRUE(fs::exists(file));
    CProfileDocument back;
    ASSERT_TRUE(back.Open(file.string(), 6));
    EXPECT_EQ(Readings(back, 0), (std::vector<int32_t>{int32_t(TempWord(3000)), int32_t(TempWord(9000)),
                                                       int32_t(TempWord(6000))}));
    EXPECT_EQ(Readings(back, 2), (std::vector<int32_t>{int32_t(TempWord(6000)), int32_t(TempWord(0)),
                                                       int32_t(TempWord(3000))}));
    EXPECT_EQ(back.GetSampleInterval(), 10000u);
    // The logger's cure limit becomes a result column of the profile.
    bool column = false;
    for (int n = 0; n < back.GetOption(4); ++n) {
        CResultColumn record;
        std::string title;
        if (back.GetResultColumn(0, n, record, title) && record.GetKind() == 10)
            column = column || (record.GetDuration(0) == 60000 &&
                                ReadingKind(ReadingWord(record.GetParameter(0))) == kReadingKindTemperature);
    }
    EXPECT_TRUE(column);
    std::string text;
    back.GetInfoText(ZLM_LOGGER_TYPE, text);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(OpenPath(), file.string());
}

// Logger > User Settings opens the logger and shows the wizard with the
// pages of the connected logger; Cancel sends nothing.
TEST_F(DownloadAppTest, UserSettingsShowTheWizardOfTheConnectedLogger)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::SetLoggerType(model, 0);
    emu::Pyrox2Emulator logger(model);
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    ASSERT_TRUE(Start());
    std::string title;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (auto* wizard = dynamic_cast<CDlgResetDatalogger*>(QApplication::activeModalWidget())) {
            title = wizard->windowTitle().toStdString();
            wizard->reject();
        } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            m_messages.push_back(box->text().toStdString());
            box->accept();
        }
    });
    cancel.start(20);
    logger.ClearLog();
    Frame()->ExecuteCommand(ID_USER_SETTINGS);
    cancel.stop();
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    EXPECT_EQ(title, "User Settings Wizard - Step 1 of 5");
    // Nothing was written: no configuration or parameter write went out.
    EXPECT_EQ(logger.CountFrames('S'), 0u);
    EXPECT_EQ(logger.CountFrames('Y'), 0u);
}

// Accepting the wizard sends the settings beside the progress dialog, which
// ends showing that the logger was reset; OK closes it.
TEST_F(DownloadAppTest, UserSettingsAcceptedAreSentBesideTheProgressDialog)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::SetLoggerType(model, 0);
    emu::Pyrox2Emulator logger(model);
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    ASSERT_TRUE(Start());
    std::string caption, endText, animation;
    bool wizardSeen = false;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* wizard = dynamic_cast<CDlgResetDatalogger*>(modal)) {
            wizardSeen = true;
            wizard->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_messages.push_back(box->text().toStdString());
            box->accept();
        } else if (modal && modal->objectName() == "267") {
            if (auto* movie = modal->findChild<QLabel*>("1168")->movie())
                animation = movie->fileName().toStdString();
            auto* ok = modal->findChild<QPushButton*>("1");
            if (!ok->isEnabled())
                return;
            caption = modal->windowTitle().toStdString();
            endText = modal->findChild<QLabel*>("1209")->text().toStdString();
            ok->click();
        }
    });
    drive.start(20);
    logger.ClearLog();
    Frame()->ExecuteCommand(ID_USER_SETTINGS);
    drive.stop();
    EXPECT_TRUE(wizardSeen);
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    EXPECT_EQ(caption, "Finished sending User Settings to the Logger");
    EXPECT_EQ(endText.rfind("The data logger has been reset successfully.", 0), 0u) << endText;
    EXPECT_EQ(animation, ":/ANIMATED/278.gif");
    EXPECT_GT(logger.CountFrames('S') + logger.CountFrames('Y'), 0u);
}

// A first-generation logger is written with no progress window: the
// outcome is told in a message box afterwards, a failure's own text first.
TEST_F(DownloadAppTest, FirstGenerationUserSettingsTellTheOutcomeInMessageBoxes)
{
    fs::create_directories(m_dir.path() / "state");
    ::setenv("XDG_STATE_HOME", (m_dir.path() / "state").c_str(), 1);
    logger_test::UseFirstGenerationOnly(m_dir.path() / "classes");
    emu::RiloEmulator logger(emu::MakeRiloLogger());
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    ASSERT_TRUE(Start());
    struct Case {
        const char* name;
        bool refused;
        size_t messages;
        std::string last;  // how the last message begins
    };
    const Case cases[] = {
        {"written", false, 1, "The data logger has been reset successfully."},
        {"refused", true, 2, "Failed to reset the datalogger."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        logger.ClearFaults();
        if (c.refused)
            logger.InjectFault({emu::RiloFault::Refused, -1, 1000});
        bool windowSeen = false;
        QTimer drive;
        QObject::connect(&drive, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* wizard = dynamic_cast<CDlgResetDatalogger*>(modal)) {
                wizard->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                m_messages.push_back(box->text().toStdString());
                box->accept();
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                windowSeen = windowSeen || (w->objectName() == "267" && w->isVisible());
        });
        drive.start(20);
        logger.ClearLog();
        Frame()->ExecuteCommand(ID_USER_SETTINGS);
        drive.stop();
        EXPECT_FALSE(windowSeen);
        ASSERT_EQ(m_messages.size(), c.messages) << (m_messages.empty() ? "" : m_messages.front());
        EXPECT_EQ(m_messages.back().rfind(c.last, 0), 0u) << m_messages.back();
        EXPECT_EQ(logger.Writes().empty(), c.refused);
    }
    logger.Stop();
    ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
