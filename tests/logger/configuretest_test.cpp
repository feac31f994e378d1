// Configure and Test and the Real Time window against the logger emulators
// of each generation on a pseudo-terminal, through the real facade and
// drivers: Test lists the identity the logger holds, Start shows changing
// values in the level meters, the Real Time window feeds a live profile that
// holds each sample once, in order, at its time, and a logger that goes
// away mid-stream leaves a window that keeps answering, the readings taken
// and a message.
#include "data/profiledocument.h"
#include "lang/languagelibrary.h"
#include "logger/comports.h"
#include "logger/dlgconfiguretest.h"
#include "logger/livehost.h"
#include "logger/livereadings.h"
#include "logger/loggerthread.h"
#include "platform/com/classregistry.h"
#include "tests/data/live/livetest.h"
#include "tests/emulators/first-generation/rilo_emulator.h"
#include "tests/emulators/hygrel_emulator.h"
#include "tests/emulators/pyrox2_emulator.h"
#include "tests/logger/emulatorroad.h"
#include "settings/settings.h"
#include "ui/controls/editcontrols.h"
#include "ui/controls/ownerbuttons.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <optional>

using namespace qrv;
using namespace qrv::logger;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kPortIndex = 6;  // COM7

using logger_test::NoStoredLanguage;

// The program's side as the window needs it: the logger thread over the
// facade of the build, the live readings and the document.
class TestHost : public ILiveHost {
public:
    TestHost(int32_t style, CSrcDoc* doc)
        : m_Thread([style] {
              com::ComPtr<facade::IZLM_General3> facade;
              com::createInstance(facade::kProgIdZLM_General, facade);
              auto link = std::make_unique<CDataloggerComLink>(facade, style);
              link->SetPollPause(std::chrono::milliseconds(50));
              return link;
          }),
          m_Live(m_Thread), m_Doc(doc)
    {
        m_Live.SetDocumentSource([this] { return m_Doc; });
    }
    CLoggerThread& LoggerThread() override { return m_Thread; }
    QWidget* MainWindow() override { return nullptr; }
    bool HasProductFeature(int) override { return false; }
    int UserLevel() override { return 2; }
    std::string ProductTitle() override { return "Curaval"; }
    std::string VersionText() override { return "4.0"; }
    bool OpenDocumentFile(const std::string&) override { return true; }
    void AddRecentDownload(const std::string&, double) override {}
    CLiveReadings& LiveReadings() override { return m_Live; }
    CSrcDoc* CurrentDocument() override { return m_Doc; }
    void CloseRealTimeWindow(bool save) override
    {
        closedWithSave = save;
        if (window)
            window->DestroyModeless();
        window = nullptr;
    }

    std::optional<bool> closedWithSave;
    CDlgConfigureTest* window = nullptr;

private:
    CLoggerThread m_Thread;
    CLiveReadings m_Live;
    CSrcDoc* m_Doc;
};

// One logger of each generation, on its pseudo-terminal.
struct Generation {
    const char* name;
    int32_t style;
    int32_t serial;
    int probes;
    bool feedsProfile;  // no capability 3
};

const Generation kGenerations[] = {
    {"second", facade::LOGGER_STYLE_PYROX, 321, 12, true},
    {"dewpoint", facade::LOGGER_STYLE_HYGRANT, 40917, 4, true},
    {"first", facade::LOGGER_STYLE_PYROX, 1234, 6, false},
};

// The emulator of a generation with live values that a test can change.
class AnyLogger {
public:
    explicit AnyLogger(const std::string& name) : m_name(name)
    {
        if (name == "second") {
            emu::Pyrox2Model m = emu::MakePyrox2(5, 7);
            emu::SetSerialNumber(m, 321);
            emu::SetSampleInterval(m, 1);
            m_pyrox = std::make_unique<emu::Pyrox2Emulator>(m);
        } else if (name == "dewpoint") {
            emu::HygrelModel m = emu::MakeHygrel();
            emu::SetHygrelSampleInterval(m, 1);
            m_hygrel = std::make_unique<emu::HygrelEmulator>(m);
        } else {
            m_rilo = std::make_unique<emu::RiloEmulator>(emu::MakeRiloLogger());
        }
    }
    bool Start() { return m_pyrox ? m_pyrox->Start() : m_hygrel ? m_hygrel->Start() : m_rilo->Start(); }
    void Stop()
    {
        if (m_pyrox)
            m_pyrox->Stop();
        else if (m_hygrel)
            m_hygrel->Stop();
        else
            m_rilo->Stop();
    }
    std::string Path() const { return m_pyrox ? m_pyrox->Path() : m_hygrel ? m_hygrel->Path() : m_rilo->Path(); }
    // The first probe's live value moves by `tenths`.
    void Move(int tenths)
    {
        if (m_pyrox)
            m_pyrox->WithModel([&](emu::Pyrox2Model& m) { return m.probeTenths[0] += int16_t(tenths); });
        else if (m_hygrel)
            m_hygrel->WithModel([&](emu::HygrelModel& m) { return m.values[4] += int16_t(tenths); });
        else
            m_rilo->WithModel([&](emu::RiloModel& m) { return m.calibrated[0] += int16_t(tenths); });
    }

private:
    std::string m_name;
    std::unique_ptr<emu::Pyrox2Emulator> m_pyrox;
    std::unique_ptr<emu::HygrelEmulator> m_hygrel;
    std::unique_ptr<emu::RiloEmulator> m_rilo;
};

class ConfigureTestRoad : public livetest::LiveTest, public ::testing::WithParamInterface<Generation> {
protected:
    void SetUp() override
    {
        LiveTest::SetUp();
        if (std::string(GetParam().name) == "first") {
            logger_test::UseFirstGenerationOnly(dir / "classes");
        } else {
            com::useClassFolder(QRV_BIN_DIR);
        }
        ASSERT_TRUE(languages.LoadLanguageLibrary(0x409).requestedLoaded);
        qrv::SetCurrentLanguageManager(&languages);
        logger = std::make_unique<AnyLogger>(GetParam().name);
        ASSERT_TRUE(logger->Start());
        qrv::WriteSettingString("SerialPorts", "COM7", logger->Path());
        qrv::WriteSettingInt("Logger", "ComPort", kPortIndex);
        host = std::make_unique<TestHost>(GetParam().style, &doc);
        // The program's idle passes.
        QObject::connect(&idle, &QTimer::timeout, [this] { host->LiveReadings().ReadProbeValuesEx(); });
        idle.start(100);
    }
    void TearDown() override
    {
        idle.stop();
        // Message boxes the test left open.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->close();
        host.reset();
        logger.reset();
        ::unsetenv("QRV_SERIAL_COM7");
        com::useClassFolder({});
        qrv::SetCurrentLanguageManager(nullptr);
        LiveTest::TearDown();
    }

    static bool WaitFor(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    // Closes every message box as it opens and keeps its text.
    void AnswerBoxes()
    {
        QObject::connect(&boxes, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.push_back(box->text().toStdString());
                box->accept();
            }
        });
        boxes.start(20);
    }

    bool WaitForTest(CDlgConfigureTest& dialog)
    {
        return WaitFor([&] { return !dialog.IsBusy() && dialog.m_btnStart->isVisible(); }, 20000);
    }

    std::string Row(CDlgConfigureTest& dialog, const QString& label)
    {
        for (int i = 0; i < dialog.m_lcInfo->topLevelItemCount(); ++i)
            if (dialog.m_lcInfo->topLevelItem(i)->text(0) == label)
                return dialog.m_lcInfo->topLevelItem(i)->text(1).toStdString();
        return "<none>";
    }

    NoStoredLanguage languageSettings;
    qrv::CLanguageManager languages{&languageSettings, QRV_BIN_DIR};
    std::unique_ptr<AnyLogger> logger;
    std::unique_ptr<TestHost> host;
    QTimer idle, boxes;
    std::vector<std::string> messages;
};

}  // namespace

TEST_P(ConfigureTestRoad, TestListsTheIdentityAndStartShowsChangingValues)
{
    AnswerBoxes();
    CDlgConfigureTest dialog(*host, CDlgConfigureTest::kConfigureTest);
    dialog.show();
    // The port of the settings is chosen, shown by its device.
    ASSERT_EQ(dialog.SelectedPort(), kPortIndex);
    EXPECT_EQ(dialog.SelectedDevice().toStdString(), logger->Path());
    EXPECT_FALSE(dialog.m_btnStart->isVisible());

    dialog.m_btnTest->click();
    ASSERT_TRUE(WaitForTest(dialog)) << dialog.m_stStatus->text().toStdString();
    EXPECT_EQ(dialog.LastTest().m_nResult, 0);
    EXPECT_EQ(Row(dialog, "Serial #:"), std::to_string(GetParam().serial));
    EXPECT_EQ(Row(dialog, "No. Probes:"), std::to_string(GetParam().probes));
    EXPECT_EQ(dialog.m_Legend->GetEntryCount(), GetParam().probes);
    EXPECT_TRUE(dialog.m_btnMore->isVisible());
    // The port that answered is kept by OK, so Cancel is no longer offered.
    EXPECT_FALSE(dialog.m_btnCancel->isEnabled());
    EXPECT_FALSE(dialog.m_stBattery->text().isEmpty());
    // The details below "More", as the user opens them.
    dialog.m_btnMore->click();
    EXPECT_TRUE(dialog.m_pAdvanced->isVisible());
    {
        const fs::path folder = fs::path(QRV_BIN_DIR).parent_path() / "test-output" / "logger";
        fs::create_directories(folder);
        QTest::qWait(50);
        dialog.grab().save(QString::fromStdString(
            (folder / ("configure-test-" + std::string(GetParam().name) + ".png")).string()));
    }

    dialog.m_btnStart->click();
    ASSERT_TRUE(WaitFor([&] { return host->LiveReadings().IsRealTimeValueReady(); }, 20000))
        << dialog.m_stStatus->text().toStdString();
    EXPECT_EQ(dialog.m_btnStart->GetImageIndex(), 1);
    EXPECT_FALSE(dialog.m_btnTest->isEnabled());
    // The legend follows the logger's first probe as it changes.
    const int entry = 0;  // the first probe; the dew-point logger's air temperature
    ASSERT_TRUE(WaitFor([&] { return IsValidReading(dialog.m_Legend->GetEntryValue(entry)); }, 20000));
    const ReadingWord before = dialog.m_Legend->GetEntryValue(entry);
    logger->Move(57);
    ASSERT_TRUE(WaitFor([&] { return dialog.m_Legend->GetEntryValue(entry) != before; }, 20000));
    EXPECT_TRUE(IsValidReading(dialog.m_Legend->GetEntryValue(entry)));
    EXPECT_GT(DecodeTemperature(dialog.m_Legend->GetEntryValue(entry)), DecodeTemperature(before));

    // Stop; the link is closed again.
    dialog.m_btnStart->click();
    EXPECT_FALSE(host->LiveReadings().IsRealTimeActive());
    EXPECT_EQ(dialog.m_btnStart->GetImageIndex(), 0);
    EXPECT_FALSE(host->LoggerThread().Call([](CDataloggerComLink& link) { return link.IsOpen(); }).get());

    // OK keeps the port.
    qrv::WriteSettingInt("Logger", "ComPort", 0);
    dialog.accept();
    EXPECT_EQ(GetComPort(), kPortIndex);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_P(ConfigureTestRoad, TheRealTimeWindowFeedsTheLiveProfileEachSampleOnceAtItsTime)
{
    AnswerBoxes();
    auto* window = new CDlgConfigureTest(*host, CDlgConfigureTest::kRealTimeWindow);
    host->window = window;
    window->show();
    // Tested at once on the configured port, which cannot be changed here.
    ASSERT_TRUE(WaitForTest(*window)) << window->m_stStatus->text().toStdString();
    EXPECT_FALSE(window->m_cbPort->isEnabled());
    EXPECT_FALSE(window->m_btnTest->isVisible());
    EXPECT_FALSE(window->m_btnMore->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "Logger RealTime");
    EXPECT_EQ(window->m_bFeedLiveProfile, GetParam().feedsProfile ? 1 : 0);
    {
        const fs::path folder = fs::path(QRV_BIN_DIR).parent_path() / "test-output" / "logger";
        fs::create_directories(folder);
        QTest::qWait(50);
        window->grab().save(
            QString::fromStdString((folder / ("realtime-" + std::string(GetParam().name) + ".png")).string()));
    }

    struct Seen {
        DATE time;
        int32_t first;
    };
    std::vector<Seen> seen;
    int32_t firstSaved = -1;
    QObject::connect(&host->LiveReadings(), &CLiveReadings::SampleArrived, [&] {
        seen.push_back({host->LiveReadings().GetLiveTime(), host->LiveReadings().GetLiveValue(0)});
        if (seen.size() == 1 && !doc.GetPathName().empty()) {
            CProfileDocument onDisk;
            if (onDisk.Open(doc.GetPathName(), kDocProfile))
                firstSaved = onDisk.GetSampleCount();
        }
        logger->Move(13);
    });
    window->m_btnStart->click();
    ASSERT_TRUE(WaitFor([&] { return seen.size() >= 4; }, 30000)) << window->m_stStatus->text().toStdString();
    // Stop through the window: the live profile is saved.
    window->m_btnStart->click();
    EXPECT_FALSE(host->LiveReadings().IsRealTimeActive());

    if (!GetParam().feedsProfile) {
        EXPECT_TRUE(doc.GetPathName().empty());
        window->accept();
        EXPECT_EQ(host->closedWithSave, std::optional<bool>(true));
        return;
    }
    // Saved at the first sample.
    EXPECT_EQ(firstSaved, 1);
    CProfileDocument* profile = doc.GetProfileDocument();
    ASSERT_NE(profile, nullptr);
    const int32_t interval = profile->GetSampleInterval();
    ASSERT_GT(interval, 0);
    CProfileDocument saved;
    ASSERT_TRUE(saved.Open(doc.GetPathName(), kDocProfile));
    ASSERT_EQ(saved.GetSampleCount(), profile->GetSampleCount());
    size_t words = 0;
    const ReadingWord* r = saved.PeekProbeReadings(0, words);
    ASSERT_NE(r, nullptr);
    // Each sample seen lies at the index of its time, in order; the last is
    // the profile's last sample.
    int32_t last = -1;
    for (const Seen& s : seen) {
        const int32_t index = int32_t((s.time - seen.front().time) * 86400000.0 / interval + 1e-6);
        ASSERT_GT(index, last);
        ASSERT_LT(size_t(index), words);
        EXPECT_EQ(r[index], uint32_t(s.first)) << "sample at index " << index;
        last = index;
    }
    EXPECT_EQ(saved.GetSampleCount(), last + 1);

    // OK closes the window through the main frame, which then saves.
    window->accept();
    EXPECT_EQ(host->closedWithSave, std::optional<bool>(true));
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A second serial device, a pseudo-terminal of the test's own, configured
// as COM3; closed at the end.
class SecondPort {
public:
    SecondPort()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            if (const char* name = ::ptsname(m_master))
                m_path = name;
        if (!m_path.empty())
            qrv::WriteSettingString("SerialPorts", "COM3", m_path);
    }
    ~SecondPort()
    {
        qrv::WriteSettingString("SerialPorts", "COM3", "");
        if (m_master >= 0)
            ::close(m_master);
    }
    const std::string& Path() const { return m_path; }

private:
    int m_master = -1;
    std::string m_path;
};

TEST_P(ConfigureTestRoad, AdvancedFoldsOutTheExtraFrameAndPortsRunFromLastToFirst)
{
    SecondPort second;
    ASSERT_FALSE(second.Path().empty());
    AnswerBoxes();
    const fs::path folder = fs::path(QRV_BIN_DIR).parent_path() / "test-output" / "logger";
    fs::create_directories(folder);
    // A port found without a number gets one the first time the ports are
    // listed; from then on the list stays the same.
    {
        std::vector<CComPortInfo> settle;
        EnumerateComPorts(settle, true);
    }
    qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
    for (const int language : {0x409, 0x407}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(languages.LoadLanguageLibrary(language).requestedLoaded);
        CDlgConfigureTest dialog(*host, CDlgConfigureTest::kConfigureTest);
        dialog.show();

        // The ports from the last found to the first; the configured one chosen.
        std::vector<int> indices;
        for (int row = 0; row < dialog.m_cbPort->count(); ++row)
            indices.push_back(dialog.m_cbPort->itemData(row).toInt());
        std::vector<CComPortInfo> found;
        EnumerateComPorts(found, true);
        std::vector<int> lastToFirst;
        for (const CComPortInfo& port : PortsToOffer(found))
            lastToFirst.insert(lastToFirst.begin(), port.m_nIndex);
        ASSERT_GE(indices.size(), 2u);
        EXPECT_EQ(indices, lastToFirst);
        const auto com7 = std::find(indices.begin(), indices.end(), kPortIndex);
        const auto com3 = std::find(indices.begin(), indices.end(), 2);
        ASSERT_NE(com7, indices.end());
        ASSERT_NE(com3, indices.end());
        EXPECT_EQ(dialog.SelectedPort(), kPortIndex);

        // Offered once a test has found the logger, folded in.
        EXPECT_FALSE(dialog.m_btnMore->isVisible());
        dialog.m_btnTest->click();
        ASSERT_TRUE(WaitForTest(dialog)) << dialog.m_stStatus->text().toStdString();
        ASSERT_TRUE(dialog.m_btnMore->isVisible());
        const QString open = language == 0x409 ? QStringLiteral("&Advanced >>") : QStringLiteral("&Erweitert >>");
        const QString close = language == 0x409 ? QStringLiteral("<< &Less") : QStringLiteral("<< &Weniger");
        EXPECT_EQ(dialog.m_btnMore->text(), open);
        auto* extra = dialog.findChild<QGroupBox*>(QStringLiteral("1168"));
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(extra->title(), QStringLiteral("Extra"));
        EXPECT_FALSE(dialog.IsExpanded());
        EXPECT_FALSE(extra->isVisible());
        EXPECT_FALSE(extra->isEnabled()) << "folded in, its controls cannot be reached";
        QTest::qWait(50);
        const int foldedHeight = dialog.height();
        dialog.grab().save(QString::fromStdString(
            (folder / ("advanced-closed-" + std::to_string(language) + ".png")).string()));

        // Folded out: the frame with the logger's details.
        dialog.m_btnMore->click();
        QTest::qWait(50);
        EXPECT_TRUE(dialog.IsExpanded());
        EXPECT_TRUE(extra->isVisible());
        EXPECT_TRUE(extra->isEnabled());
        EXPECT_TRUE(dialog.m_lcInfo->isVisible());
        EXPECT_GT(dialog.m_lcInfo->topLevelItemCount(), 3);
        // No value is cut: each column is as wide as its longest text.
        for (int i = 0; i < dialog.m_lcInfo->topLevelItemCount(); ++i)
            for (int column = 0; column < 2; ++column) {
                const QTreeWidgetItem* item = dialog.m_lcInfo->topLevelItem(i);
                const int needed = dialog.m_lcInfo->fontMetrics().horizontalAdvance(item->text(column));
                EXPECT_LE(needed, dialog.m_lcInfo->columnWidth(column)) << item->text(column).toStdString();
            }
        EXPECT_EQ(dialog.m_btnMore->text(), close);
        EXPECT_GT(dialog.height(), foldedHeight);
        dialog.grab().save(QString::fromStdString(
            (folder / ("advanced-open-" + std::to_string(language) + ".png")).string()));

        // And in again.
        dialog.m_btnMore->click();
        QTest::qWait(50);
        EXPECT_FALSE(dialog.IsExpanded());
        EXPECT_FALSE(extra->isVisible());
        EXPECT_FALSE(extra->isEnabled());
        EXPECT_EQ(dialog.m_btnMore->text(), open);
        EXPECT_LE(dialog.height(), foldedHeight);

        // Another port needs a new test: Start and Advanced go.
        dialog.m_cbPort->setCurrentIndex(int(com3 - indices.begin()));
        EXPECT_FALSE(dialog.m_btnMore->isVisible());
        EXPECT_FALSE(dialog.m_btnStart->isVisible());
        dialog.reject();
    }
    qrv::SetStringLoader(nullptr);
    ASSERT_TRUE(languages.LoadLanguageLibrary(0x409).requestedLoaded);
}

INSTANTIATE_TEST_SUITE_P(EachGeneration, ConfigureTestRoad, ::testing::ValuesIn(kGenerations),
                         [](const auto& info) { return std::string(info.param.name); });

// The logger goes away while live readings run: the window keeps answering
// while the port times out on the logger thread, the profile keeps the
// readings taken, and the user is told.
class DroppedLogger : public ConfigureTestRoad {};

TEST_P(DroppedLogger, TheWindowStaysResponsiveKeepsTheReadingsAndSaysSo)
{
    host->LiveReadings().SetSilenceLimit(4000);
    auto* window = new CDlgConfigureTest(*host, CDlgConfigureTest::kRealTimeWindow);
    host->window = window;
    window->show();
    ASSERT_TRUE(WaitForTest(*window));
    int samples = 0;
    QObject::connect(&host->LiveReadings(), &CLiveReadings::SampleArrived, [&] { ++samples; });
    window->m_btnStart->click();
    ASSERT_TRUE(WaitFor([&] { return samples >= 2; }, 30000));
    logger->Stop();

    // A timer of the window's thread keeps firing all along.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.elapsed(), longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    ticker.start(20);
    ASSERT_TRUE(WaitFor([&] { return !host->LiveReadings().IsRealTimeActive(); }, 30000));
    // The link closes behind it on the logger thread; the window waits for nothing.
    auto closed = host->LoggerThread().Call([](CDataloggerComLink& link) { return !link.IsOpen(); });
    ASSERT_TRUE(WaitFor([&] { return closed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                        30000));
    EXPECT_TRUE(closed.get());
    EXPECT_LT(longestGap, 500);

    // Told in the window and in a message that does not hold it up.
    EXPECT_NE(window->m_stStatus->text().indexOf("no new reading"), -1) << window->m_stStatus->text().toStdString();
    auto* box = window->findChild<QMessageBox*>("liveFailed");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), window->m_stStatus->text());
    EXPECT_EQ(window->m_btnStart->GetImageIndex(), 0);
    EXPECT_FALSE(window->isMinimized());

    // The profile on disk holds the readings taken.
    if (GetParam().feedsProfile) {
        CProfileDocument saved;
        ASSERT_TRUE(saved.Open(doc.GetPathName(), kDocProfile));
        EXPECT_GE(saved.GetSampleCount(), 1);
        EXPECT_EQ(saved.GetSampleCount(), doc.GetProfileDocument()->GetSampleCount());
    }
    window->reject();
}

INSTANTIATE_TEST_SUITE_P(EachGeneration, DroppedLogger, ::testing::ValuesIn(kGenerations),
                         [](const auto& info) { return std::string(info.param.name); });

// A port whose name gives no port number is not offered, so Test and OK
// can only use a port that is shown.
TEST(ConfigureTestPorts, OnlyPortsWithANumberAndADeviceAreOffered)
{
    auto port = [](std::string path, std::string friendly, std::string name) {
        CComPortInfo p;
        p.m_strDevicePath = std::move(path);
        p.m_strFriendlyName = std::move(friendly);
        p.m_strPortName = std::move(name);
        CompleteComPortInfo(p);
        return p;
    };
    const std::vector<CComPortInfo> offered = PortsToOffer({
        port("/dev/ttyUSB0", "USB adapter (COM5)", ""),
        port("/dev/ttyUSB1", "USB adapter", ""),  // no number: index -1
        port("", "Nothing (COM6)", ""),           // no device
        port("/dev/ttyS0", "", "COM1"),
    });
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].m_nIndex, 4);
    EXPECT_EQ(offered[0].m_strDevicePath, "/dev/ttyUSB0");
    EXPECT_EQ(offered[1].m_nIndex, 0);
}
