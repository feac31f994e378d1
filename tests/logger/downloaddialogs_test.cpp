// The download command and its dialogs over a scripted facade on the logger
// thread: which batches are offered, what the per-batch dialog prepares, and
// the whole road from opening the logger to the last file opened.
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/templatedocument.h"
#include "logger/dlgdownload.h"
#include "logger/downloadcommand.h"
#include "logger/downloadhost.h"
#include "lang/languagelibrary.h"
#include "logger/loggerthread.h"
#include "logger/progressbutton.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "tests/logger/scripted_facade.h"
#include "tests/support/recordinghelp.h"
#include "tests/support/tempdir.h"
#include "ui/common/help.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/checklistctrl.h"
#include "ui/controls/ownercombos.h"
#include "ui/controls/uitexts.h"
#include "platform/file/file.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <atomic>

using namespace qrv;
using namespace qrv::logger;
using qrv::logger_test::Batch;
using qrv::logger_test::ScriptedFacade;

// Runs the logger download from opening the port to opening the last file without a real logger:
// DownloadLoggerRuns gets a TestHost whose logger thread talks to a ScriptedFacade, and the tests
// compare the return value, the files, the messages and what the host was told. Modal dialogs hold
// the calling thread in nested event loops, so a timer in the fixture calls Step, which finds the
// open dialog, runs the hook set by the test and presses the button. Other tests build the dialogs
// straight from a CLoggerSnapshot. Settings go to registry files in a temporary folder, filled by
// SetUp. Scripts and hooks must be in place before DownloadLoggerRuns, because it returns only
// after the dialogs have been answered.
QRV_COM_MODULE()

namespace {

using Chunk = std::optional<std::vector<int32_t>>;

std::filesystem::path Examples() { return std::filesystem::path(QRV_SOURCE_DIR) / "examples"; }

// Creates the file, or overwrites it, with a single byte. It is not a readable profile; the tests
// that use it depend only on the path being taken.
void Touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

// Builds a batch of logger 4711, the serial number that also starts the file names in these tests,
// such as 4711-1.qrv. An empty name makes the batch show up by its id alone.
CLoggerBatch MakeBatch(int32_t id, const std::string& name = {}, int32_t kind = kKindSecondGen)
{
    CLoggerBatch b;
    b.m_nSerial = 4711;
    b.m_nKind = kind;
    b.m_nBatchId = id;
    b.m_strName = name;
    b.m_StartTime = 45292.3333333333;  // 2024-01-01 08:00
    // The low six bits are set: probes 1 to 6.
    b.m_nProbeMask = 0x3F;
    return b;
}

// The program around the download command: the logger thread over a
// scripted facade, and what was opened and listed.
class TestHost : public IDownloadHost {
public:
    // The facade comes in as a raw pointer that the tests do not delete; attach hands it to the
    // link. Tests keep their own copy of the pointer to read counters such as closes, and do so
    // only while the host is alive. The link is made by a function given to the thread, not passed
    // in ready-made.
    explicit TestHost(ScriptedFacade* facade, std::chrono::milliseconds readyLimit = std::chrono::minutes(2))
        : m_Thread([facade, readyLimit] {
              auto link = std::make_unique<CDataloggerComLink>(com::ComPtr<facade::IZLM_General3>::attach(facade),
                                                               facade::LOGGER_STYLE_PYROX);
              // One millisecond between polls keeps tests that wait for a batch short.
              link->SetPollPause(std::chrono::milliseconds(1));
              // The default of two minutes is far longer than a test should last, so a test that
              // wants the limit to strike passes a short one.
              link->SetReadyTimeLimit(readyLimit);
              return link;
          })
    {
    }
    CLoggerThread& LoggerThread() override { return m_Thread; }
    // Without a main window the dialogs come up with no parent, so no frame has to be built for
    // the tests.
    QWidget* MainWindow() override { return nullptr; }
    bool HasProductFeature(int feature) override { return features.count(feature) != 0; }
    int UserLevel() override { return 2; }
    // This text ends up in the downloaded file as the program title, where a test reads it back.
    std::string ProductTitle() override { return "Curaval"; }
    std::string VersionText() override { return "4.0.94.0"; }
    // Only records the path and reports success. The order of the entries shows which file was
    // opened and that the earlier ones were not.
    bool OpenDocumentFile(const std::string& path) override
    {
        opened.push_back(path);
        return true;
    }
    void AddRecentDownload(const std::string& path, double date) override { recent.push_back({path, date}); }

    // Product features that are switched on; empty unless a test fills it. Feature 1 shortens the
    // hint shown when no logger is found.
    std::set<int> features;
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, double>> recent;

private:
    // Declared last, so it is destroyed first, while the lists above still exist.
    CLoggerThread m_Thread;
};

class DownloadDialogsTest : public ::testing::Test {
protected:
    // The registry files have to be set first: the settings written below then land in the
    // temporary folder and not in the user's own.
    void SetUp() override
    {
        registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true);
        folder = dir / "runs";
        std::filesystem::create_directories(folder);
        // The folder is stored with its closing slash, and the dialogs are handed folders in the
        // same form.
        WriteSettingString("Logger", "folder", folder.string() + "/");
        WriteSettingString("Path", "4", (Examples() / "Templates").string() + "/");
        WriteSettingString("Path", "1", (Examples() / "ProbeLayouts").string() + "/");
        WriteSettingString("Path", "3", (Examples() / "PaintTypes").string() + "/");
        WriteSettingString("Path", "0", (Examples() / "Ovens").string() + "/");
        WriteSettingString("logger", "template", "$4$none.tem");
        // Counted from zero, so 2 means COM3. The messages and the port passed to the facade both
        // show 3.
        WriteSettingInt("Logger", "ComPort", 2);
        QObject::connect(&driver, &QTimer::timeout, [this] { Step(); });
        // Ten milliseconds is short enough that a dialog is answered almost as soon as it appears.
        // The timer also fires inside the event loop of a modal dialog, which is what lets one
        // thread both open and answer it.
        driver.start(10);
    }
    // Stops the timer before the registry changes, so that no Step runs against the restored
    // settings.
    void TearDown() override
    {
        driver.stop();
        registry::Registry::instance().configure("ZLM Curaval");
    }

    // Answers the dialogs as they come up.
    void Step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // The text is stored before the box is accepted, as the box may be gone once its loop
            // ends.
            messages.push_back(box->text().toStdString());
            box->accept();
        } else if (auto* select = qobject_cast<CDlgBatchSelect*>(modal)) {
            // The hook runs before accept, so a row it unchecks is already left out when the
            // choice is taken.
            if (onSelect)
                onSelect(*select);
            select->accept();
        } else if (auto* batch = qobject_cast<CDlgDownloadLogger*>(modal)) {
            // A running download is checked first, because then the Download button must not be
            // pressed again; this branch ends with a return for the same reason.
            if (batch->IsDownloading()) {
                if (onDownloading)
                    onDownloading(*batch);
                // The mark is a property of the dialog object, so reject is called once per dialog
                // although ticks keep coming while the dialog waits for the logger.
                if (escapeDuringDownload && !batch->property("escaped").toBool()) {
                    batch->setProperty("escaped", true);
                    // Has to be set before reject, which starts the wait that this time limits.
                    batch->SetStopGrace(stopGraceMs);
                    batch->reject();
                }
                return;
            }
            // The batch id is remembered on the dialog, so a batch gets one hook call and one
            // click, even if the dialog stays up for several ticks. An unset property reads as 0,
            // so a batch with id 0 would never be started; the ids used here begin at 1.
            if (batch->DownloadButton()->isEnabled() && batch->property("seen").toInt() != batch->m_nBatchId) {
                batch->setProperty("seen", batch->m_nBatchId);
                // Texts typed by the hook are in the fields before the click reads them.
                if (onBatch)
                    onBatch(*batch);
                batch->DownloadButton()->click();
            }
        }
    }

    TempDir dir;
    std::filesystem::path folder;
    QTimer driver;
    std::vector<std::string> messages;
    std::function<void(CDlgBatchSelect&)> onSelect;
    // Called once for a batch, just before its Download button is pressed.
    std::function<void(CDlgDownloadLogger&)> onBatch;
    // Called on each tick while a download runs, so a hook that should act once has to keep its
    // own flag.
    std::function<void(CDlgDownloadLogger&)> onDownloading;
    // Read on every tick, so a hook may switch it off between two batches.
    bool escapeDuringDownload = false;
    // Milliseconds the dialog waits for the logger thread after Escape before it closes anyway.
    int stopGraceMs = 3000;
};

// A named batch reads "name (id)" and an unnamed one just "id". For "Line (A) (17)" the last
// parenthesis wins and gives 17. In "(5)" the parenthesis is the first character and does not
// count as a separator, so reading starts at "(" and finds no digits. In "42x" reading stops at
// the x and gives 42.
TEST(BatchColumnText, TheIdIsWhatFollowsTheLastParenthesis)
{
    struct Case {
        const char* text;
        int32_t id;
    } cases[] = {
        {"12", 12},
        {"Run 3 (3)", 3},
        {"Line (A) (17)", 17},
        {"(5)", 0},        // no name before it: no digits
        {"(A) line (9)", 9},  // a name that starts with "("
        {"abc", 0},
        {"42x", 42},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatchIdFromColumnText(c.text), c.id) << c.text;
}

TEST_F(DownloadDialogsTest, BatchesAlreadyInTheFolderAreOfferedUnchecked)
{
    CLoggerSnapshot logger;
    logger.m_nSerial = 4711;
    logger.m_Batches = {MakeBatch(1), MakeBatch(2, "Run 2"), MakeBatch(3), MakeBatch(4),
                        MakeBatch(5, {}, kKindFourth)};
    // Batches 1 and 2 count as present, the second with a suffix after two underscores. The next
    // two files must not count: one lacks the extension, and 4711-40 only begins like batch 4.
    Touch(folder / "4711-1.qrv");
    Touch(folder / "4711-2__Line 3.qrv");
    Touch(folder / "4711-3__no extension");
    Touch(folder / "4711-40.qrv");
    // The batch of the fourth kind is looked up by its own formatted id, so the name comes from
    // FormatBatchId and not from a literal.
    Touch(folder / (logger.m_Batches[4].FormatBatchId() + ".qrv"));

    CDlgBatchSelect select(logger, 2, nullptr);
    CListCtrlEx* list = select.List();
    ASSERT_EQ(list->rowCount(), 5);
    std::vector<bool> checked;
    for (int r = 0; r < 5; ++r)
        checked.push_back(list->IsItemChecked(r));
    // Row by row: 1 and 2 are found, 3 and 4 are not, 5 is found. Unchecked means the batch is
    // already in the folder.
    EXPECT_EQ(checked, (std::vector<bool>{false, false, true, true, false}));
    // A named batch shows its id in parentheses, the form that BatchIdFromColumnText takes apart
    // again.
    EXPECT_EQ(list->item(1, 1)->text(), "Run 2 (2)");
    // The field shows the stored form with its path number, not the resolved path.
    EXPECT_EQ(select.TemplatePath()->GetText(), "$4$none.tem");

    // Another folder: every row is looked at again.
    const std::filesystem::path other = dir / "other";
    std::filesystem::create_directories(other);
    // The new folder is empty, so the rows unchecked before must become checked again.
    select.FillBatchList(other.string() + "/");
    for (int r = 0; r < 5; ++r)
        EXPECT_TRUE(list->IsItemChecked(r)) << r;

    // Row 0 holds batch 1; ChosenIds gives batch ids, not rows, hence 2 to 5 below.
    list->SetItemChecked(0, false);
    select.accept();
    EXPECT_EQ(select.ChosenIds(), (std::vector<int32_t>{2, 3, 4, 5}));
    // The folder last listed is stored on accept, so it is offered the next time, while the
    // template setting stays as it was.
    EXPECT_EQ(ReadSettingString("Logger", "folder"), other.string() + "/");
    EXPECT_EQ(ReadSettingString("logger", "template"), "$4$none.tem");
}

TEST_F(DownloadDialogsTest, PreparingABatchNamesItsProbes)
{
    WriteSettingString("logger", "template", "$4$Powder Line 1.tem");
    // The names of the template's probe layout.
    std::vector<std::string> layoutNames(12);
    {
        CTemplateDocument tem;
        qrv::File in(Examples() / "Templates" / "Powder Line 1.tem", qrv::File::Read);
        ASSERT_TRUE(tem.Read(in, 5));
        ASSERT_NE(tem.GetProbeDocument(), nullptr);
        // Reads the expected names from the same template that the dialog will use, so the test
        // does not depend on what the example file contains.
        for (int i = 0; i < 12; ++i)
            tem.GetProbeDocument()->GetProbeName(i, layoutNames[size_t(i)]);
    }
    std::vector<std::string> dewPoint = {"T.air\u00B0", "RH %"}, fourth = {"RH %", layoutNames[1]};
    // The first two channels are air temperature and humidity, so thermocouple numbers lag the
    // index by one: index 2 gives TC1 and index 11 gives TC10.
    for (int i = 2; i < 12; ++i)
        dewPoint.push_back("TC" + std::to_string(i - 1) + "\u00B0");
    for (int i = 2; i < 12; ++i)
        fourth.push_back(layoutNames[size_t(i)]);
    // With this the list equals the template's twelve names, so the case fails if a fixed name
    // such as "RH %" is left in place.
    fourth[0] = layoutNames[0];
    struct Case {
        const char* name;
        int capability;
        std::vector<std::string> names;
    } cases[] = {
        {"thermocouple logger: the template's names", 8, layoutNames},
        {"dew-point logger: its own channel names", 12, dewPoint},
        {"fourth family: the template's names replace the fixed ones", 16, fourth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLoggerSnapshot logger;
        logger.m_nSerial = 4711;
        // This one flag is what differs between the cases; batch, mask and template are the same.
        logger.m_Capabilities[size_t(c.capability)] = true;
        CLoggerBatch batch = MakeBatch(7);
        // Binary 10011: bits 0, 1 and 4, which gives the enabled list 1, 1, 0, 0, 1 checked below.
        batch.m_nProbeMask = 0x13;  // probes 1, 2 and 5
        batch.m_nReady = 90;
        logger.m_Batches = {batch};
        ScriptedFacade* facade = new ScriptedFacade;
        TestHost host(facade);
        CDlgDownloadLogger dialog(host.LoggerThread(), logger);
        std::string templatePath;
        // The snapshot holds only batch 7, so asking for 8 must fail.
        EXPECT_FALSE(PrepareBatchDownload(logger, 8, dialog, templatePath));
        ASSERT_TRUE(PrepareBatchDownload(logger, 7, dialog, templatePath));
        // The path comes back resolved, with "$4$" replaced by the template folder from the
        // settings.
        EXPECT_EQ(templatePath, (Examples() / "Templates" / "Powder Line 1.tem").string());
        EXPECT_EQ(dialog.m_strBatchText, "7");
        EXPECT_EQ(dialog.m_nReady, 90);
        const CProbeNamesSummary& page = *dialog.Sheet()->m_pProbeNames;
        EXPECT_EQ(std::vector<std::string>(page.m_ProbeNames.begin(), page.m_ProbeNames.end()), c.names);
        EXPECT_EQ(std::vector<int32_t>(page.m_ProbeEnabled.begin(), page.m_ProbeEnabled.end()),
                  (std::vector<int32_t>{1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    }
}

TEST_F(DownloadDialogsTest, DetailsOfferTheEnabledCustomFieldsAndKeepWhatWasTyped)
{
    // The digit in front of the key is the index of the field. The same index selects the entry in
    // m_CustomTexts, and added to 100 it gives the object name of the combo box: field 1 is "101",
    // field 4 is "104".
    WriteSettingInt("Custom Field", "1Enabled", 1);
    WriteSettingString("Custom Field", "1Field Name", "Line");
    WriteSettingString("Custom Field", "1Default", "Line 3");
    WriteSettingInt("Custom Field", "4Enabled", 1);
    WriteSettingString("Custom Field", "4Field Name", "Shift");
    WriteSettingInt("Custom Field", "4Read Only", 1);
    WriteSettingString("Custom Field", "4Default", "early");
    // Has a name but is not enabled, so it must get no row.
    WriteSettingString("Custom Field", "5Field Name", "Not shown");
    CSummaryPPage page;
    auto* form = page.findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    page.LoadPage();
    EXPECT_EQ(form->rowCount(), 4);  // operator, file name, two fields
    auto* line = page.findChild<QComboBox*>("101");
    auto* shift = page.findChild<QComboBox*>("104");
    ASSERT_TRUE(line && shift);
    EXPECT_EQ(line->currentText(), "Line 3");
    EXPECT_TRUE(shift->lineEdit()->isReadOnly());
    EXPECT_EQ(page.findChild<QComboBox*>("105"), nullptr);
    line->setEditText("Line 4");
    page.SavePage();
    // The saved texts are kept at the field's index, with gaps for the fields that are not shown.
    EXPECT_EQ(page.m_CustomTexts[1], "Line 4");
    EXPECT_EQ(page.m_CustomTexts[4], "early");
    // The next batch: the rows are built anew with the texts typed before.
    page.LoadPage();
    // Still four rows: the old field rows were removed and not added to. The combo box is looked
    // up again because the earlier pointer belonged to the old rows.
    EXPECT_EQ(form->rowCount(), 4);
    EXPECT_EQ(page.findChild<QComboBox*>("101")->currentText(), "Line 4");
}

TEST_F(DownloadDialogsTest, AFailedOpenIsWordedWithThePortAndNothingElseHappens)
{
    struct Case {
        const char* name;
        // With 0 the port does not open and the logger counts as not found, whatever the statuses
        // say. With 1 it opens and the status decides.
        int32_t openStatus;
        std::deque<int16_t> statuses;
        // With feature 1 the third hint, about the MAIN menu, is left out.
        std::set<int> productFeatures;
        std::string message;
    } cases[] = {
        {"no logger", 0, {1000}, {},
         "Failed to find datalogger on COM Port:3.\n\nPlease ensure that the datalogger is:\n\t1. connected\n\t2.  "
         "switched on\n\t3. the MAIN menu is currently selected."},
        {"no logger, dew-point product", 0, {1000}, {1},
         "Failed to find datalogger on COM Port:3.\n\nPlease ensure that the datalogger is:\n\t1. connected\n\t2.  "
         "switched on"},
        {"busy logger", 1, {250}, {},
         "Found datalogger connected to COM3. However the datalogger is busy. Please stop it logging."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all cases, so messages of the previous case would otherwise
        // remain.
        messages.clear();
        auto* facade = new ScriptedFacade;
        facade->openStatus = c.openStatus;
        facade->statuses = c.statuses;
        TestHost host(facade);
        host.features = c.productFeatures;
        EXPECT_EQ(DownloadLoggerRuns(host), 0);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        // The stored 2 is passed on as port 3, the same number as in the message.
        EXPECT_EQ(facade->openPort, 3);
        EXPECT_TRUE(host.opened.empty());
    }
}

class DownloadRoadTest : public DownloadDialogsTest {
protected:
    void SetUp() override
    {
        // The base goes first: it sets up the registry and starts the timer that answers the
        // dialogs.
        DownloadDialogsTest::SetUp();
        facade = new ScriptedFacade;
        // The status with which the open succeeds; the busy case uses 250 instead.
        facade->statuses = {1000};
        facade->features = {8};
        // Tests go on changing the facade after this point. That works because they finish doing
        // so before they call DownloadLoggerRuns.
        host = std::make_unique<TestHost>(facade);
    }
    // Chunks of one value per sample for a batch of one probe.
    static std::deque<Chunk> Samples(std::vector<int32_t> values)
    {
        std::deque<Chunk> chunks;
        for (int32_t v : values)
            chunks.push_back(Chunk(std::vector<int32_t>{v}));
        return chunks;
    }
    ScriptedFacade* facade = nullptr;
    std::unique_ptr<TestHost> host;
};

TEST_F(DownloadRoadTest, ChosenBatchesBecomeFilesAndTheLastOneOpens)
{
    // One enabled custom field; it keeps its default.
    WriteSettingInt("Custom Field", "0Enabled", 1);
    WriteSettingString("Custom Field", "0Field Name", "Line");
    WriteSettingString("Custom Field", "0Default", "Line 3");
    // Id, number of samples, probe mask and name. The mask 0x1 means one probe, so one value per
    // sample is enough.
    facade->batches = {{1, 3, 0x1, "first"}, {2, 2, 0x1, "second"}, {3, 2, 0x1, "third"}};
    std::deque<Chunk> chunks = Samples({101, 102, 103});
    for (const Chunk& c : Samples({201, 202}))
        chunks.push_back(c);
    // One queue serves the whole run: batch 1 takes the first three chunks and batch 2 the next
    // two. The third batch is unchecked and needs none.
    facade->chunks = chunks;
    onSelect = [](CDlgBatchSelect& select) { select.List()->SetItemChecked(2, false); };
    onBatch = [](CDlgDownloadLogger& dialog) {
        CSummaryPPage& details = *dialog.Sheet()->m_pDetails;
        details.findChild<QComboBox*>("1211")->setEditText("Ann");
        if (dialog.m_nBatchId == 1) {
            details.findChild<QLineEdit*>("1071")->setText("../Line 3/\tpanels");
            dialog.Sheet()->m_pProbeNames->findChild<QComboBox*>("1300")->setEditText("Top left");
        }
    };
    // The return value is 1 although two batches were saved, so it is not a count of files.
    EXPECT_EQ(DownloadLoggerRuns(*host), 1);
    EXPECT_TRUE(messages.empty()) << messages.front();

    // The suffix typed for the first batch is offered again for the second.
    const std::string first = (folder / "4711-1__Line 3panels.qrv").string();
    const std::string second = (folder / "4711-2__Line 3panels.qrv").string();
    ASSERT_TRUE(std::filesystem::exists(first));
    ASSERT_TRUE(std::filesystem::exists(second));
    // Only the last saved file is opened, while both saved files are added to the recent
    // downloads.
    EXPECT_EQ(host->opened, std::vector<std::string>{second});
    ASSERT_EQ(host->recent.size(), 2u);
    EXPECT_EQ(host->recent[1], std::make_pair(second, 46000.5));
    // The port is closed once for the whole run, not once per batch.
    EXPECT_EQ(facade->closes, 1);

    CProfileDocument back;
    ASSERT_TRUE(back.Open(first, 6));
    size_t words = 0;
    const ReadingWord* r = back.PeekProbeReadings(0, words);
    // Guards the read of three values through the pointer below. More words than samples are
    // allowed; only the first three are compared.
    ASSERT_GE(words, 3u);
    EXPECT_EQ(std::vector<int32_t>(r, r + 3), (std::vector<int32_t>{101, 102, 103}));
    std::string text;
    back.GetInfoText(ZLM_OPERATOR_NAME, text);
    EXPECT_EQ(text, "Ann");
    // Custom field 0 was not touched in the dialog, so its default has to arrive in the file.
    back.GetDetailText(0, text);
    EXPECT_EQ(text, "Line 3");
    back.GetProbeName(0, text);
    EXPECT_EQ(text, "Top left");
    back.GetInfoText(ZLM_PROGRAM_TITLE, text);
    EXPECT_EQ(text, "Curaval");
}

TEST_F(DownloadRoadTest, AGivenUpBatchDoesNotStopTheNext)
{
    facade->batches = {{1, 3, 0x1, ""}, {2, 2, 0x1, ""}};
    std::deque<Chunk> chunks = Samples({1});
    // An empty chunk stands for a read that fails. The first batch gets one of its three samples
    // and then only failures, until the command gives up. If there were fewer failures than it
    // tolerates, the first batch would go on and take the 7 and 8 meant for the second.
    for (int i = 0; i < 26; ++i)
        chunks.push_back(std::nullopt);
    for (const Chunk& c : Samples({7, 8}))
        chunks.push_back(c);
    facade->chunks = chunks;
    // The run still counts as successful because the second batch was saved.
    EXPECT_EQ(DownloadLoggerRuns(*host), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Downloading aborted due to communication problems", 0), 0u);
    // The sample that did arrive must not be kept as a partial file.
    EXPECT_FALSE(std::filesystem::exists(folder / "4711-1.qrv"));
    EXPECT_EQ(host->opened, std::vector<std::string>{(folder / "4711-2.qrv").string()});
}

TEST_F(DownloadRoadTest, AFileThatCannotBeWrittenIsReportedAndNothingOpens)
{
    // The folder is a file.
    Touch(dir / "blocked");
    WriteSettingString("Logger", "folder", (dir / "blocked").string() + "/");
    facade->batches = {{1, 2, 0x1, ""}};
    facade->chunks = Samples({1, 2});
    EXPECT_EQ(DownloadLoggerRuns(*host), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be saved"), std::string::npos) << messages[0];
    EXPECT_TRUE(host->opened.empty());
    EXPECT_TRUE(host->recent.empty());
}

TEST_F(DownloadRoadTest, EscapeWhileTheLoggerPreparesTheBatchSkipsIt)
{
    facade->batches = {{1, 2, 0x1, ""}};
    facade->readySteps = {100};  // never ready
    facade->chunks = Samples({1, 2});
    escapeDuringDownload = true;
    EXPECT_EQ(DownloadLoggerRuns(*host), 0);
    // The logger thread lets go within the grace time of three seconds, so the skip passes without
    // a message.
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "4711-1.qrv"));
    EXPECT_TRUE(host->opened.empty());
}

// A logger that stops answering while it prepares the batch: the wait ends
// at its time limit, says so, and saves nothing.
TEST_F(DownloadDialogsTest, AWaitForABatchThatNeverComesEndsAtItsTimeLimit)
{
    auto* facade = new ScriptedFacade;
    facade->statuses = {1000};
    facade->features = {8};
    facade->batches = {{1, 2, 0x1, ""}};
    facade->readySteps = {0};  // stays at 0 %
    facade->chunks = {std::vector<int32_t>{1}, std::vector<int32_t>{2}};
    // A limit of 300 milliseconds in place of two minutes.
    TestHost host(facade, std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DownloadLoggerRuns(host), 0);
    // Twenty seconds leaves room for a slow machine and is still far below the default limit, so a
    // limit that is ignored would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("The logger stopped answering while it prepared the batch", 0), 0u) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(folder / "4711-1.qrv"));
    EXPECT_TRUE(host.opened.empty());
}

// A logger that stops answering before the batch comes: from the first
// moment of the download the dialog offers Cancel (it showed 0 % with greyed
// buttons until the two-minute limit), and Cancel stops the download at once,
// saving nothing; the next batch is offered as usual.
TEST_F(DownloadDialogsTest, CancelIsOfferedAndActsFromTheFirstMomentOfADownload)
{
    auto* facade = new ScriptedFacade;
    facade->statuses = {1000};
    facade->features = {8};
    facade->batches = {{1, 2, 0x1, ""}, {2, 1, 0x1, ""}};
    facade->readyOf = {{1, 0}};  // the first batch never gets ready; the second at once
    // A single chunk is enough: the first batch is cancelled before it has data, and the second
    // has one sample.
    facade->chunks = {std::vector<int32_t>{7}};
    TestHost host(facade);
    QElapsedTimer started;
    // Both start with the value that fails the test, so a hook that is never called cannot pass
    // unnoticed. skipShown holds whether the Download button is still visible while the download
    // runs.
    bool offered = false, skipShown = true;
    onDownloading = [&](CDlgDownloadLogger& dialog) {
        // The running timer doubles as the flag that the hook has acted, as it is called again on
        // later ticks.
        if (dialog.m_nBatchId != 1 || started.isValid())
            return;
        started.start();
        QPushButton* cancel = dialog.CancelButton();
        offered = cancel && cancel->isVisible() && cancel->isEnabled();
        skipShown = dialog.DownloadButton()->isVisible();
        // Kept for a look at what the user sees while the logger keeps silent.
        const auto output = std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "logger";
        std::filesystem::create_directories(output);
        // The picture is taken before the click, which may take the dialog out of this state.
        dialog.grab().save(QString::fromStdString((output / "download-cancel.png").string()));
        if (offered)
            cancel->click();
    };
    // Stays negative if the second batch is never offered or the hook above never ran; both then
    // fail the check for zero or more.
    qint64 stoppedAfter = -1;
    onBatch = [&](CDlgDownloadLogger& dialog) {
        if (dialog.m_nBatchId == 2) {
            stoppedAfter = started.isValid() ? started.elapsed() : -1;
            // Offered again as a fresh batch: Download and Skip, no Cancel.
            EXPECT_FALSE(dialog.CancelButton()->isVisible());
            EXPECT_TRUE(dialog.DownloadButton()->isVisible());
        }
    };
    DownloadLoggerRuns(host);
    EXPECT_TRUE(offered) << "no Cancel while the download runs";
    EXPECT_FALSE(skipShown);
    EXPECT_GE(stoppedAfter, 0);
    // Measured from the first tick of the download to the offer of the next batch, so it includes
    // taking the picture. A cancel that waited for the two-minute limit would be far over a
    // second.
    EXPECT_LT(stoppedAfter, 1000);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_FALSE(std::filesystem::exists(folder / "4711-1.qrv"));
    EXPECT_EQ(host.opened, std::vector<std::string>{(folder / "4711-2.qrv").string()});
}

// A logger call that does not come back: Escape still closes the dialog
// within its grace time, says what failed, and the late result changes
// nothing (the next batch is offered and downloaded as usual).
TEST_F(DownloadDialogsTest, EscapeClosesTheDialogWhenTheLoggerDoesNotLetGo)
{
    auto* facade = new ScriptedFacade;
    facade->statuses = {1000};
    facade->features = {8};
    facade->batches = {{1, 2, 0x1, ""}, {2, 1, 0x1, ""}};
    facade->chunks = {std::vector<int32_t>{1}, std::vector<int32_t>{2}, std::vector<int32_t>{7}};
    // Counted in the callback of the facade and declared before the host, so it outlives the host
    // and its thread. Atomic because the callback does not run on the thread of the test.
    std::atomic<int> readyCalls{0};
    facade->onReadyRead = [&readyCalls] {
        // Only the first call gets stuck; later ones return at once, so the second batch can come
        // through.
        if (readyCalls++ == 0)
            std::this_thread::sleep_for(std::chrono::seconds(4));  // the driver stuck on a dead line
    };
    TestHost host(facade);
    escapeDuringDownload = true;
    // The dialog may wait 200 milliseconds for a call that takes four seconds, so it has to close
    // without the call's result.
    stopGraceMs = 200;
    QElapsedTimer shown;
    bool closedInTime = false;
    onBatch = [&](CDlgDownloadLogger& dialog) {
        if (dialog.m_nBatchId == 2) {
            // Three seconds lies between the grace time and the four-second sleep. Being offered
            // batch 2 within it shows that the dialog did not wait for the call to return.
            closedInTime = shown.isValid() && shown.elapsed() < 3000;
            // Step reads this flag on every tick, so clearing it here, before the click, lets the
            // second download run to its end.
            escapeDuringDownload = false;
        } else {
            shown.start();
        }
    };
    DownloadLoggerRuns(host);
    EXPECT_TRUE(closedInTime);
    // Only the first message is checked; how many follow is left open.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].rfind("The logger does not answer", 0), 0u) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(folder / "4711-1.qrv"));
    EXPECT_EQ(host.opened, std::vector<std::string>{(folder / "4711-2.qrv").string()});
}

// The main frame's indicator, as the command installs it: every call that
// talks to the logger shows as 1 then 0, in order, on the user-interface
// thread.
TEST_F(DownloadRoadTest, TheFramesIndicatorFollowsEachLoggerCall)
{
    std::vector<int> states;
    bool elsewhere = false;
    const QThread* ui = QThread::currentThread();
    // Installed before the run so that the calls made while opening are recorded too.
    SetLoggerActivityHandler([&](int state) {
        elsewhere = elsewhere || QThread::currentThread() != ui;
        states.push_back(state);
    });
    // The first status is not yet the 1000 that lets the open go on, so a second read is needed,
    // which adds one pair of states.
    facade->statuses = {1, 1000};
    facade->batches = {{1, 3, 0x1, ""}};
    facade->chunks = Samples({1, 2, 3});
    EXPECT_EQ(DownloadLoggerRuns(*host), 1);
    // Delivers notices still queued for this thread, before they are counted.
    QApplication::processEvents();
    // The handler refers to local variables, so it is removed before the checks, one of which can
    // leave the test early.
    SetLoggerActivityHandler(nullptr);
    EXPECT_FALSE(elsewhere);
    // Two status reads and the identity at the open, the settings read, two
    // chunks after the first.
    ASSERT_EQ(states.size(), 2u * 6);
    for (size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ(states[i], i % 2 == 0 ? 1 : 0) << i;
}

TEST_F(DownloadRoadTest, ALoggerWithoutBatchesOpensNothing)
{
    // The script lists no batches, so the run ends without a message, but the port that was opened
    // must still be closed.
    EXPECT_EQ(DownloadLoggerRuns(*host), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(host->opened.empty());
    EXPECT_EQ(facade->closes, 1);
}

}  // namespace

namespace {

// F1 in the download dialogs asks the help for their topics: the batch
// selection's, the per-batch dialog's, and the probe names' while that page
// is active, wherever the focus is.
TEST_F(DownloadDialogsTest, F1AsksForTheTopicOfTheDialogAndItsActivePage)
{
    // The dialogs are only shown and examined here, so Step must not answer them.
    driver.stop();
    qrv::test::RecordingHelp help;
    auto pressF1 = [&](QWidget* at) { return help.PressF1(at); };

    CLoggerSnapshot logger;
    logger.m_nSerial = 4711;
    logger.m_Capabilities[8] = true;
    logger.m_Batches = {MakeBatch(1)};
    {
        CDlgBatchSelect select(logger, 2, nullptr);
        select.show();
        EXPECT_EQ(pressF1(select.List()), "41650");
    }
    auto* facade = new ScriptedFacade;
    TestHost host(facade);
    CDlgDownloadLogger dialog(host.LoggerThread(), logger);
    std::string templatePath;
    ASSERT_TRUE(PrepareBatchDownload(logger, 1, dialog, templatePath));
    dialog.show();
    CDownloadDataSheet& sheet = *dialog.Sheet();
    EXPECT_EQ(pressF1(sheet.m_pDetails->findChild<QComboBox*>("1211")), "41660");
    EXPECT_EQ(pressF1(dialog.DownloadButton()), "41660");
    // Page 0 holds the details and page 1 the probe names.
    sheet.setCurrentIndex(1);
    EXPECT_EQ(pressF1(sheet.m_pProbeNames->findChild<QComboBox*>("1300")), "41670");
    // The Download button gives another topic than before: the active page decides, not the widget
    // with the focus.
    EXPECT_EQ(pressF1(dialog.DownloadButton()), "41670");
    sheet.setCurrentIndex(0);
    EXPECT_EQ(pressF1(dialog.DownloadButton()), "41660");
}

// Reports that no language is stored and drops what would be stored, so the language depends only
// on what the test loads.
class NoStoredLanguage : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};

// With QRV_GRAB_DIR set, the download dialogs at their opening size and
// enlarged, in English and German.
TEST_F(DownloadDialogsTest, GrabsInEnglishAndGerman)
{
    const char* grabs = std::getenv("QRV_GRAB_DIR");
    if (!grabs)
        GTEST_SKIP() << "QRV_GRAB_DIR not set";
    // Otherwise Step would press Download in the dialog that is run below.
    driver.stop();
    WriteSettingInt("Custom Field", "0Enabled", 1);
    WriteSettingString("Custom Field", "0Field Name", "Line");
    WriteSettingString("Custom Field", "0Default", "Line 3");
    WriteSettingInt("Custom Field", "3Enabled", 1);
    WriteSettingString("Custom Field", "3Field Name", "Checked by");
    WriteSettingInt("Custom Field", "3Read Only", 1);
    WriteSettingString("Custom Field", "3Default", "$U");
    // Makes the first batch appear unchecked in the pictures.
    Touch(folder / "4711-1.qrv");
    CLoggerSnapshot logger;
    logger.m_nSerial = 4711;
    logger.m_Capabilities[8] = true;
    logger.m_Capabilities[13] = true;
    logger.m_Batches = {MakeBatch(1), MakeBatch(2, "Powder panels"), MakeBatch(3)};
    logger.m_Batches[1].m_bstrDescription = "Line 3, top shelf";
    logger.m_strPaintType = "$3$Polyester powder 180.prd";
    NoStoredLanguage settings;
    qrv::CLanguageManager manager(&settings, QRV_BIN_DIR);
    // The language ids for English and German; the second value becomes the ending of the
    // picture's file name.
    for (const auto& [language, suffix] : {std::pair{0x409u, "en"}, std::pair{0x407u, "de"}}) {
        ASSERT_TRUE(manager.LoadLanguageLibrary(language).requestedLoaded);
        // The dialogs take their texts when they are built, so manager and string loader are set
        // before the first one is made.
        qrv::SetCurrentLanguageManager(&manager);
        qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
        auto save = [&](QWidget& w, const char* name) {
            w.show();
            QApplication::processEvents();
            w.grab().save(QString("%1/%2-%3.png").arg(grabs, name, suffix));
        };
        {
            std::unique_ptr<QProgressDialog> connecting = MakeConnectingDialog(nullptr, 2);
            save(*connecting, "download-connecting");
        }
        {
            CDlgBatchSelect select(logger, 2, nullptr);
            save(select, "download-batches");
            select.resize(select.size() * 1.4);
            save(select, "download-batches-large");
        }
        {
            auto* facade = new ScriptedFacade;
            TestHost host(facade);
            CDlgDownloadLogger dialog(host.LoggerThread(), logger);
            dialog.m_strPaintType = logger.m_strPaintType;
            std::string templatePath;
            ASSERT_TRUE(PrepareBatchDownload(logger, 2, dialog, templatePath));
            // Runs as soon as exec starts its event loop. It has to be queued beforehand because
            // exec returns only when the dialog is closed.
            QTimer::singleShot(0, &dialog, [&] {
                QApplication::processEvents();
                dialog.grab().save(QString("%1/download-details-%2.png").arg(grabs, suffix));
                dialog.Sheet()->setCurrentIndex(1);
                QApplication::processEvents();
                dialog.grab().save(QString("%1/download-probes-%2.png").arg(grabs, suffix));
                // The state while the batch comes in.
                dialog.Sheet()->hide();
                dialog.DownloadButton()->setEnabled(false);
                dialog.ProgressButton()->SetFileText("/home/operator/Profiles/4711-2__Line 3.qrv");
                dialog.ProgressButton()->SetPercent(42);
                dialog.ProgressButton()->show();
                QApplication::processEvents();
                dialog.grab().save(QString("%1/download-running-%2.png").arg(grabs, suffix));
                // Ends the exec call below.
                dialog.reject();
            });
            dialog.exec();
        }
    }
    // The manager is a local variable, so the global pointer to it has to go before the test ends.
    qrv::SetCurrentLanguageManager(nullptr);
    qrv::SetStringLoader(nullptr);
}

}  // namespace

// A batch of twelve probes shows twelve rows, each inside the page; the
// operator is the user's name from the system, not "computer\user".
TEST_F(DownloadDialogsTest, EveryProbeOfTheBatchAndTheUsersName)
{
    CLoggerSnapshot logger;
    logger.m_nSerial = 4711;
    logger.m_Capabilities[8] = true;
    CLoggerBatch batch = MakeBatch(3);
    batch.m_nProbes = 12;
    // Twelve low bits set, one for each probe.
    batch.m_nProbeMask = 0xFFF;
    logger.m_Batches = {batch};
    auto* facade = new ScriptedFacade;
    TestHost host(facade);
    CDlgDownloadLogger dialog(host.LoggerThread(), logger);
    std::string templatePath;
    ASSERT_TRUE(PrepareBatchDownload(logger, 3, dialog, templatePath));
    // Set at the end of the queued function, so the test fails if that function does not run or
    // stops halfway.
    bool checked = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.Sheet()->setCurrentIndex(1);
        QApplication::processEvents();
        CProbeNamesSummary& page = *dialog.Sheet()->m_pProbeNames;
        int shown = 0;
        for (size_t i = 0; i < 12; ++i) {
            QWidget* combo = page.m_Combos[i];
            // Asks about visibility relative to the page, so only rows hidden within the page are
            // skipped.
            if (!combo->isVisibleTo(&page))
                continue;
            ++shown;
            // Positions are converted to page coordinates because a combo box may sit in a
            // container of its own.
            const QRect where(combo->mapTo(&page, QPoint(0, 0)), combo->size());
            EXPECT_TRUE(page.rect().contains(where)) << i;
            EXPECT_TRUE(page.m_Labels[i]->isVisibleTo(&page)) << i;
        }
        EXPECT_EQ(shown, 12);

        const std::string who = dialog.Sheet()->m_pDetails->m_strOperator;
        EXPECT_EQ(who.find('\\'), std::string::npos) << who;
        std::string name;
        ASSERT_TRUE(GetSystemUserName(name));
        EXPECT_EQ(who, name);
        EXPECT_EQ(dialog.Sheet()->m_pDetails->findChild<QComboBox*>("1211")->currentText().toStdString(), name);
        checked = true;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(checked);
}

namespace {

// Texts of the progress dialogs shown while it lives.
class ShownProgress : public QObject {
public:
    // A filter on the application sees the events of its widgets, including a dialog that is
    // created and destroyed inside the tested call.
    ShownProgress() { qApp->installEventFilter(this); }
    ~ShownProgress() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QProgressDialog*>(object))
                texts.push_back(dialog->labelText().toStdString());
        // The event is only watched; true would keep it from reaching the dialog.
        return false;
    }
    std::vector<std::string> texts;
};

}  // namespace

// The port opens but no status can ever be read: no logger is there, which
// is said as such (never "busy"), and the seconds of trying show what is
// going on from their start.
TEST_F(DownloadDialogsTest, APortWhereNothingAnswersIsNotFoundAndConnectingIsShown)
{
    auto* facade = new ScriptedFacade;
    // The port itself opens, unlike in the plain "no logger" case, so the result depends on the
    // failing status reads.
    facade->openStatus = 1;
    facade->statusFails = true;
    TestHost host(facade);
    ShownProgress shown;
    EXPECT_EQ(DownloadLoggerRuns(host), 0);
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Failed to find datalogger on COM Port:3.\n\nPlease ensure that the datalogger is:\n\t1. "
                            "connected\n\t2.  switched on\n\t3. the MAIN menu is currently selected."});
    // One entry means that the progress dialog was shown once and did not come up again between
    // attempts.
    EXPECT_EQ(shown.texts, std::vector<std::string>{"Connecting to the datalogger on COM3..."});
    // After the run no progress dialog may be left on the screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible());
}
