// The user settings wizard: the pages each logger's capabilities select,
// the step titles, and for each logger generation the whole road against its
// emulator on a pseudo-terminal: the wizard filled in as a user would, the
// record sent on Finish, then read back through the driver, field by field.
// A step the logger refuses and a port that goes away while the settings are
// sent end as failures, never with the success text.
#include "data/librarypath.h"
#include "data/readingword.h"
#include "lang/languagelibrary.h"
#include "logger/curespec.h"
#include "logger/downloadcommand.h"
#include "logger/downloadhost.h"
#include "logger/loggerthread.h"
#include "logger/settingswrite.h"
#include "logger/userwizard.h"
#include "logger/wizardfields.h"
#include "platform/com/classregistry.h"
#include "platform/com/date.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/common/help.h"
#include "ui/common/programtoolbar.h"
#include "tests/emulators/first-generation/rilo_emulator.h"
#include "tests/emulators/hygrel_emulator.h"
#include "tests/emulators/pyrox2_emulator.h"
#include "tests/logger/emulatorroad.h"
#include "tests/support/recordinghelp.h"
#include "tests/support/tempdir.h"
#include "tests/support/unlistedpick.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

using namespace qrv;
using namespace qrv::logger;

namespace {

namespace fs = std::filesystem;

// Zero-based, so 5 is the port shown as COM6. Three places have to agree on it: the "ComPort"
// setting written in SetUp, the Open call in ReadBack and the variable QRV_SERIAL_COM6 that
// UsePort sets to the emulator's terminal. Changing the number alone leaves the driver looking for
// a port that no emulator serves.
constexpr int kComIndex = 5;  // COM6: the first-generation library takes ports 1 to 8

// Builds a logger from capability numbers, with settings plain enough for a test to change one
// thing. Durations count hundredths of a second, so the interval of 1000 is ten seconds.
CWizardLogger LoggerWith(std::initializer_list<int> caps)
{
    CWizardLogger logger;
    logger.m_nSerial = 4711;
    for (int n : caps)
        logger.m_Capabilities[size_t(n)] = true;
    logger.m_Settings.m_nInterval = 1000;
    logger.m_Settings.m_nMaxPaintTypes = 14;
    return logger;
}

// Reads the template ids in the order the wizard holds its pages, so that comparing the result
// checks both the choice of pages and their sequence.
std::vector<int> Templates(const CDlgResetDatalogger& wizard)
{
    std::vector<int> ids;
    for (const CResetLoggerPage* page : wizard.Pages())
        ids.push_back(page->TemplateId());
    return ids;
}

// One row of the table below: the capability numbers that go in, and the pages, logger class and
// cure mode the wizard must derive from them. The name becomes part of the test's name, so it has
// to be unique and made of letters, digits or underscores.
struct PageSet {
    const char* name;
    std::vector<int> caps;
    std::vector<int> templates;
    int loggerClass;
    int cureMode;
};

class WizardPageSets : public ::testing::TestWithParam<PageSet> {};

// The page list, class and cure mode are settled by the constructor and checked before the wizard
// is shown. Titles and buttons are checked after show, because isVisible is false for a child of a
// window that is not on screen.
TEST_P(WizardPageSets, FollowTheCapabilities)
{
    const PageSet& c = GetParam();
    CWizardLogger logger;
    for (int n : c.caps)
        logger.m_Capabilities[size_t(n)] = true;
    CDlgResetDatalogger wizard(logger);
    EXPECT_EQ(Templates(wizard), c.templates);
    EXPECT_EQ(wizard.m_nLoggerClass, c.loggerClass);
    EXPECT_EQ(wizard.m_nCureMode, c.cureMode);
    wizard.show();
    QApplication::processEvents();
    EXPECT_EQ(wizard.windowTitle().toStdString(), "User Settings Wizard - Step 1 of " + std::to_string(c.templates.size()));
    // Finish is offered on the first step already, so a user may send the settings without walking
    // through the other pages.
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isVisible());
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
    EXPECT_FALSE(wizard.button(QWizard::BackButton)->isVisible());
    // A wizard of one page, as in the row "Bare", has no second step to check.
    if (c.templates.size() > 1) {
        wizard.next();
        EXPECT_EQ(wizard.windowTitle().toStdString(), "User Settings Wizard - Step 2 of " + std::to_string(c.templates.size()));
        EXPECT_TRUE(wizard.button(QWizard::BackButton)->isEnabled());
    }
}

// Page 8622 is in every row, and 8623 appears exactly where capability 0 is given. The two
// SecondGeneration rows differ in one number, 8 against 9, which changes the class from 1 to 2 and
// leaves the pages and the cure mode alone. When adding a row, list the templates in the order
// they are shown.
INSTANTIATE_TEST_SUITE_P(
    Loggers, WizardPageSets,
    ::testing::Values(PageSet{"Bare", {}, {8622}, 0, 0},
                      PageSet{"FirstGeneration", {0, 3, 4, 7, 13}, {8623, 8622, 8624}, 0, 1},
                      PageSet{"SecondGeneration", {0, 2, 5, 6, 8, 11, 13}, {8623, 8622, 8632, 8633, 8624}, 1, 2},
                      PageSet{"SecondGenerationVariant", {0, 2, 5, 6, 9, 11, 13}, {8623, 8622, 8632, 8633, 8624}, 2, 2},
                      PageSet{"DewPoint", {0, 2, 5, 11, 12, 14, 15}, {8623, 8622, 8632, 8638}, 3, 0},
                      PageSet{"Fourth", {0, 2, 14, 16, 17, 18}, {8623, 8622, 8641, 8638}, 4, 0},
                      PageSet{"CureMode3", {10, 13}, {8622, 8624}, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserWizardPages, TheFourthLoggersDefaultBatchNamesAreNotWrittenBack)
{
    CWizardLogger logger = LoggerWith({16, 18});
    CDlgResetDatalogger wizard(logger);
    // The logger brings no names, so the page fills in its own, numbered from one: index 0 gives
    // "*Batch 1" and index 7 "*Batch 8".
    EXPECT_EQ(wizard.m_pBatchNames->m_Names[0], "*Batch 1");
    EXPECT_EQ(wizard.m_pBatchNames->m_Names[7], "*Batch 8");
    wizard.show();
    wizard.accept();
    // Accepted without an edit, these placeholders must not come back as names, or the logger
    // would be given texts the user did not type.
    EXPECT_TRUE(wizard.Result().m_BatchNames.empty());
}

TEST(UserWizardPages, StartAndStopMomentsInThePastAreMovedOn)
{
    CWizardLogger logger = LoggerWith({5, 12});
    // A DATE counts days, so 1000 lies in 1902, long past for both moments.
    logger.m_Settings.m_StartTime = 1000;
    logger.m_Settings.m_StopTime = 1000;
    CDlgResetDatalogger wizard(logger);
    wizard.show();
    wizard.next();  // the interval page, then start and stop
    wizard.next();
    // Stops here if the page order changes, since the checks below are about what this page does
    // with its two moments.
    ASSERT_EQ(wizard.currentPage(), wizard.m_pStartStop);
    wizard.accept();
    const DATE now = com::nowLocal();
    // Fractions of a day: 5.0 / 86400 is five seconds, the time allowed between the wizard's own
    // look at the clock and the one above.
    EXPECT_NEAR(wizard.Result().m_StartTime, now, 5.0 / 86400);
    // The stop is set relative to the new start and not to its old value: 0.1 of a day is 2 hours
    // 24 minutes later.
    EXPECT_NEAR(wizard.Result().m_StopTime, wizard.Result().m_StartTime + 0.1, 2.0 / 86400);
}

TEST(UserWizardPages, TheDisplayUnitChangesTheShownStartTemperatureButNotItsValue)
{
    CWizardLogger logger = LoggerWith({0, 1, 6});
    // The settings hold the encoded Celsius value whatever unit is displayed. The test would fail
    // if the wizard stored the number shown in its field.
    logger.m_Settings.m_nStartTemperature = int32_t(EncodeTemperature(100));
    CDlgResetDatalogger wizard(logger);
    wizard.show();
    wizard.m_pUnits->m_pUnits->setCurrentIndex(1);
    wizard.next();
    wizard.next();
    ASSERT_EQ(wizard.currentPage(), wizard.m_pStartStop);
    EXPECT_EQ(wizard.m_pStartStop->m_pStartTemp->GetUnit(), 1);
    // 100 degrees Celsius shown in Fahrenheit: 100 * 9 / 5 + 32 = 212.
    EXPECT_EQ(wizard.m_pStartStop->m_pStartTemp->GetField(0)->GetValue(), 212);
    wizard.accept();
    EXPECT_EQ(wizard.Result().m_nStartTemperature, int32_t(EncodeTemperature(100)));
    EXPECT_EQ(wizard.Result().m_nTemperatureUnit, 1);
}

// The alarm-limit fields take the logger's range as theirs: in the display
// unit, and a bound typed beyond it is brought back into it.
TEST(UserWizardPages, AlarmLimitFieldsAreBoundedByTheLoggersRange)
{
    CWizardLogger logger = LoggerWith({0, 2, 14});
    // The two limits have different ranges, so a page that gave every row the same bounds would be
    // caught.
    const struct {
        const char* name;
        double lower, upper, minimum, maximum;
    } kLimits[2] = {{"Air", 20, 100, -40, 125}, {"TC1", 0, 60, 0, 80}};
    for (const auto& k : kLimits) {
        CLoggerSimpleLimit l;
        l.m_strName = k.name;
        l.m_dLower = k.lower;
        l.m_dUpper = k.upper;
        l.m_dMinimum = k.minimum;
        l.m_dMaximum = k.maximum;
        l.m_bEnabled = 1;
        logger.m_Settings.m_SimpleLimits.push_back(l);
    }
    CDlgResetDatalogger wizard(logger);
    wizard.show();
    wizard.m_pUnits->m_pUnits->setCurrentIndex(1);  // Fahrenheit
    // The count of pages bounds the walk. If the limits page is missing the loop still ends, and
    // the assertion below reports it.
    for (size_t i = 0; i < wizard.Pages().size() && wizard.currentPage() != wizard.m_pLimits; ++i)
        wizard.next();
    ASSERT_EQ(wizard.currentPage(), wizard.m_pLimits);
    struct Range {
        int low, high;
    };
    // The same ranges converted: -40 stays -40, 125 becomes 257, 0 becomes 32 and 80 becomes 176.
    const Range fahrenheit[2] = {{-40, 257}, {32, 176}};
    for (size_t r = 0; r < 2; ++r)
        for (CWizardTemperatureField* field : {wizard.m_pLimits->m_Rows[r].lowerTemp, wizard.m_pLimits->m_Rows[r].upperTemp}) {
            int low = 0, high = 0;
            field->GetField(0)->GetRange(low, high);
            EXPECT_EQ(low, fahrenheit[r].low) << kLimits[r].name;
            EXPECT_EQ(high, fahrenheit[r].high) << kLimits[r].name;
        }
    // Typed beyond the range: the field keeps the logger's highest degree.
    wizard.m_pLimits->m_Rows[1].upperTemp->GetField(0)->setText("500");
    wizard.accept();
    // 500 is brought back to 176 Fahrenheit, which is 80 Celsius. The small tolerance allows for
    // the conversion from the displayed degree.
    EXPECT_NEAR(wizard.Result().m_SimpleLimits[1].m_dUpper, 80.0, 0.1);
    // The row nobody typed in keeps its bound exactly, although its field was shown in the other
    // unit.
    EXPECT_DOUBLE_EQ(wizard.Result().m_SimpleLimits[0].m_dUpper, 100.0);
}

TEST(UserWizardPages, TheCureComboFollowsTheModeAndTheEditedPaintTypes)
{
    CWizardLogger logger = LoggerWith({8, 13});
    CLoggerPaintType three;
    three.m_Name = "Three";
    three.m_PointCount = 3;
    // Gives the points 60000, 120000 and 180000 with 200, 190 and 180 degrees. The last one is
    // what the Custom check further down looks for.
    for (int i = 0; i < 3; ++i) {
        three.m_Times[i] = 60000 * (i + 1);
        three.m_Temperatures[i] = EncodeTemperature(200 - 10 * i);
    }
    logger.m_Settings.m_PaintTypes = {three};
    CDlgResetDatalogger wizard(logger);
    wizard.show();
    wizard.next();  // paint types
    ASSERT_EQ(wizard.currentPage(), wizard.m_pPaintTypes);
    wizard.next();  // cure
    // The page object stays the same while the wizard moves back and forth, so this reference is
    // still good after the return to the paint types.
    CPageResetLogger3& cure = *wizard.m_pCure;
    // Two fixed entries come first, then one for each paint type in the list, so the paint type at
    // position n sits at combo index n + 2.
    ASSERT_EQ(cure.m_pCombo->count(), 3);
    EXPECT_EQ(cure.m_pCombo->itemText(0).toStdString(), "Current");
    EXPECT_EQ(cure.m_pCombo->itemText(1).toStdString(), "Custom");
    EXPECT_EQ(cure.m_pCombo->itemText(2).toStdString(), "Three");
    // A paint type, then Custom: its points stay for editing.
    cure.m_pCombo->setCurrentIndex(2);
    cure.Evaluate();
    // Points of a listed paint type can be seen but not edited; Custom opens the same fields.
    EXPECT_FALSE(cure.m_pTimes[0]->isEnabled());
    cure.m_pCombo->setCurrentIndex(1);
    cure.Evaluate();
    EXPECT_TRUE(cure.m_pTimes[0]->isEnabled());
    EXPECT_EQ(cure.m_pTimes[2]->GetDuration(), 180000);
    EXPECT_EQ(cure.m_pTempFields[2]->GetTemperature(), EncodeTemperature(180));
    // Back to the paint types, remove the entry: the combo follows.
    wizard.back();
    wizard.m_pPaintTypes->m_pList->setCurrentRow(0);
    wizard.m_pPaintTypes->RemoveSelected();
    wizard.next();
    // Entering the page again rebuilds the choices from the edited list: with "Three" removed,
    // Current and Custom remain.
    EXPECT_EQ(cure.m_pCombo->count(), 2);
}

TEST(UserWizardPages, ThePaintTypeBarShowsItsOwnPicturesGreyedWhileDisabled)
{
    const QImage strip(QStringLiteral(":/IMAGES/261.png"));
    // Six cells of 16 by 16 pixels side by side. The cell for button i starts at x = 16 * i, so
    // the size is checked before any cell is cut.
    ASSERT_EQ(strip.size(), QSize(6 * 16, 16));
    CWizardLogger logger = LoggerWith({8});
    CDlgResetDatalogger wizard(logger);
    wizard.show();
    wizard.next();  // paint types
    ASSERT_EQ(wizard.currentPage(), wizard.m_pPaintTypes);
    const QList<QAction*> buttons = wizard.m_pPaintTypes->m_pTools->actions();
    ASSERT_EQ(buttons.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(buttons[i]->text().toStdString());
        // The button's picture is its cell of the bar's strip, its tip the command's text.
        const QImage cell = strip.copy(i * 16, 0, 16, 16).convertToFormat(QImage::Format_ARGB32);
        // Both pictures are brought to one pixel format first, because images that look alike but
        // are stored in different formats do not compare equal.
        const QImage shown = buttons[i]->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, cell);
        const QImage greyed =
            buttons[i]->icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        // Asks the icon for its disabled picture directly, so the check does not depend on which
        // buttons happen to be disabled.
        EXPECT_NE(greyed, cell);
        EXPECT_FALSE(buttons[i]->toolTip().isEmpty());
    }
    // Add is offered while the logger takes more; the four ordering buttons never are.
    EXPECT_TRUE(buttons[0]->isEnabled());
    for (int i = 2; i < 6; ++i)
        EXPECT_FALSE(buttons[i]->isEnabled());
}

TEST(UserWizardPages, IntervalsOfferedByTheLoggerAreChosenFromAList)
{
    // With a list of offered intervals the page shows a combo box and hides the free entry field.
    CWizardLogger logger = LoggerWith({17});
    logger.m_Intervals = {100, 500, 6000};
    logger.m_Settings.m_nInterval = 1000;  // not offered
    {
        CDlgResetDatalogger wizard(logger);
        wizard.show();
        QComboBox* list = wizard.m_pInterval->m_pIntervals;
        ASSERT_EQ(list->count(), 3);
        // 6000 hundredths of a second are one minute, shown as 1, the separator from the unit
        // texts, then 00.
        EXPECT_EQ(list->itemText(2).toStdString(), "1" + GetUnitText(3) + "00");
        // The logger's present interval of 1000 is not among the three, so no entry is selected.
        // Picking the nearest one instead would change the setting without the user asking for it.
        EXPECT_EQ(list->currentIndex(), -1);
        EXPECT_TRUE(wizard.m_pInterval->m_pInterval->isHidden());
        wizard.accept();
        EXPECT_EQ(wizard.Result().m_nInterval, 1000);  // untouched: unchanged
    }
    // A second wizard on the same logger, built after the first is gone, so the choice starts
    // again from the unchanged settings.
    CDlgResetDatalogger wizard(logger);
    wizard.show();
    wizard.m_pInterval->m_pIntervals->setCurrentIndex(1);
    wizard.accept();
    EXPECT_EQ(wizard.Result().m_nInterval, 500);
}

TEST(UserWizardPages, F1AsksForTheActivePagesTopic)
{
    qrv::test::RecordingHelp help;
    CDlgResetDatalogger wizard(LoggerWith({0, 5, 14}));
    wizard.show();
    std::vector<std::string> topics;
    for (int i = 0; i < 4; ++i) {
        // The key goes to the Cancel button, which belongs to the wizard and not to a page. The
        // topic must still be that of the page on show.
        topics.push_back(help.PressF1(wizard.button(QWizard::CancelButton)));
        wizard.next();
    }
    // One topic for each page in the order of the steps: units, interval, start and stop, limits.
    // The last call to next has no page to go to and leaves the wizard where it is.
    EXPECT_EQ(topics, (std::vector<std::string>{"41610", "41590", "41600", "41580"}));
}

TEST(UserWizardPages, PaintTypeFilesAreNamedCutAndCheckedAsTheyAreAdded)
{
    TempDir dir;
    // Points the shared registry at files in the temporary folder, so the test neither reads nor
    // changes the user's settings. The call to configure at the end undoes this before the folder
    // is removed.
    registry::Registry::instance().setFiles(dir.path() / "user.reg", dir.path() / "machine.reg", true);
    const fs::path source = fs::path(QRV_SOURCE_DIR) / "examples" / "PaintTypes" / "Polyester powder 180.prd";
    fs::copy_file(source, dir.path() / "Polyester powder 180.prd");
    fs::copy_file(source, dir.path() / "short.prd");
    // Needs a file system that tells upper from lower case: elsewhere this name is already taken
    // by the copy above and copy_file throws.
    fs::copy_file(source, dir.path() / "SHORT.prd");
    std::ofstream(dir.path() / "broken.prd") << "not a paint type";
    CWizardLogger logger = LoggerWith({8, 13});
    // Room for exactly the three files that should be kept. The repeated and the broken one must
    // not use up a place, or "SHORT" would no longer fit.
    logger.m_Settings.m_nMaxPaintTypes = 3;
    CDlgResetDatalogger wizard(logger);
    wizard.show();
    wizard.next();
    std::vector<std::string> messages;
    QTimer answer;
    // AddFiles does not return while one of its message boxes is open, so the boxes are answered
    // from a timer that runs in their event loop. Each text is noted before its box is closed.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages.push_back(box->text().toStdString());
            box->accept();
        }
    });
    answer.start(10);
    auto path = [&](const char* name) { return QString::fromStdString((dir.path() / name).string()); };
    wizard.m_pPaintTypes->AddFiles({path("Polyester powder 180.prd"), path("short.prd"), path("short.prd"),
                                    path("broken.prd"), path("SHORT.prd")});
    answer.stop();
    const auto& list = wizard.m_pPaintTypes->m_List;
    ASSERT_EQ(list.size(), 3u);
    // The name is cut to its first 11 characters: "Polyester" has nine, then the blank and the
    // "p".
    EXPECT_EQ(list[0].m_Name, "Polyester p");
    EXPECT_EQ(list[1].m_Name, "short");
    EXPECT_EQ(list[2].m_Name, "SHORT");  // names compare with their case
    EXPECT_TRUE(list[0].m_bDiffers);
    EXPECT_GE(list[0].m_PointCount, 2);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Repeated paint-type 'short' is being ignored");
    EXPECT_EQ(messages[1], "The data logger requires the paint-type 'broken' to have two or more cure points.");
    // The note about the cut name comes last, although the file it concerns was added first. It
    // pairs the short name with the full path, so the user can tell which file it stands for.
    EXPECT_NE(messages[2].find("'Polyester p' " + (dir.path() / "Polyester powder 180.prd").string()), std::string::npos)
        << messages[2];
    // The list is full: adding is off.
    EXPECT_FALSE(wizard.m_pPaintTypes->m_pAdd->isEnabled());
    registry::Registry::instance().configure("ZLM Curaval");
}

// A paint-type file whose name holds a Latin-1 byte, added through the Add
// command's file dialog: chosen from the dialog's row of files the toolkit
// leaves out, it is read as the file it is.
TEST(UserWizardPages, APaintTypeFileWhoseNameIsNotUtf8IsAddedThroughTheDialog)
{
    TempDir dir;
    registry::Registry::instance().setFiles(dir.path() / "user.reg", dir.path() / "machine.reg", true);
    const fs::path source = fs::path(QRV_SOURCE_DIR) / "examples" / "PaintTypes" / "Polyester powder 180.prd";
    // The byte E9 on its own is not valid UTF-8, so a QString cannot carry this name unchanged.
    // The escape ends at the dot, which is not a hexadecimal digit.
    const std::string latin1 = (dir.path() / "Pulver \xE9.prd").string();
    fs::copy_file(source, latin1);
    CWizardLogger logger = LoggerWith({8, 13});
    CDlgResetDatalogger wizard(logger);
    wizard.show();
    wizard.next();
    // Starts at -1 so that a dialog that did not report a count can be told from one that listed
    // no files.
    int listed = -1;
    // Has to be set up before the trigger below, because the file dialog runs inside that call.
    testsupport::ChooseUnlistedFile(dir.path().string(), &listed);
    wizard.m_pPaintTypes->m_pAdd->trigger();
    EXPECT_EQ(listed, 1);
    const auto& list = wizard.m_pPaintTypes->m_List;
    ASSERT_EQ(list.size(), 1u);
    // The stored path may be in its library form, so it is expanded before comparing. It must have
    // the original byte, or the file could not be opened again.
    EXPECT_EQ(ExpandLibraryPath(list[0].m_strFile), latin1);
    EXPECT_GE(list[0].m_PointCount, 2) << "the file was read";
    // EF BF BD is the replacement character in UTF-8. The displayed name loses the byte while the
    // path above keeps it.
    EXPECT_EQ(list[0].m_Name, "Pulver \xEF\xBF\xBD");  // shown with the replacement character
    registry::Registry::instance().configure("ZLM Curaval");
}

// --- The whole road against the emulators --------------------------------------------------

using logger_test::NoStoredLanguage;


// Stands in for the program's main window towards the wizard. The logger thread, driver link and
// facade behind it are the real ones, while the rest are fixed answers: no parent window, no
// optional features, and documents reported as opened without opening any.
class TestHost : public IDownloadHost {
public:
    // The style decides which kind of logger the link looks for, so a test for another kind has to
    // build its own host. The factory is handed to the thread object, which obtains its link
    // through it.
    explicit TestHost(int32_t style)
        : m_Thread([style] {
              com::ComPtr<facade::IZLM_General3> facade;
              com::createInstance(facade::kProgIdZLM_General, facade);
              auto link = std::make_unique<CDataloggerComLink>(facade, style);
              link->SetPollPause(std::chrono::milliseconds(50));
              return link;
          })
    {
    }
    CLoggerThread& LoggerThread() override { return m_Thread; }
    QWidget* MainWindow() override { return nullptr; }
    bool HasProductFeature(int) override { return false; }
    int UserLevel() override { return 2; }
    std::string ProductTitle() override { return "Curaval"; }
    std::string VersionText() override { return "4.0"; }
    bool OpenDocumentFile(const std::string&) override { return true; }
    void AddRecentDownload(const std::string&, double) override {}

private:
    CLoggerThread m_Thread;
};

// Runs the real wizard without a person at the screen. Run blocks in modal dialogs while the
// driver timer calls Step, which fills pages through the test's fill function and collects what
// the user would see. The test then compares those texts, and ReadBack gives the logger's own view
// to set against the copy in sent.
class UserWizardRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the settings are written below, so that they land in the temporary
        // registry.
        registry::Registry::instance().setFiles(dir.path() / "user.reg", dir.path() / "machine.reg", true);
        paintFolder = dir.path() / "PaintTypes";
        fs::create_directories(paintFolder);
        fs::copy_file(fs::path(QRV_SOURCE_DIR) / "examples" / "PaintTypes" / "Polyester powder 180.prd",
                      paintFolder / "Polyester powder 180.prd");
        // Registers the folder under number 3. This is why a paint-type file from it is later
        // expected as "$3$Polyester powder 180.prd" and not by its full path.
        WriteSettingString("Path", "3", paintFolder.string() + "/");
        WriteSettingInt("Logger", "ComPort", kComIndex);
        fs::create_directories(dir.path() / "state");
        ::setenv("XDG_STATE_HOME", (dir.path() / "state").c_str(), 1);
        com::useClassFolder(QRV_BIN_DIR);
        QObject::connect(&driver, &QTimer::timeout, [this] { Step(); });
        // The program's texts, so the dialogs show what a user reads.
        ASSERT_TRUE(languages.LoadLanguageLibrary(0x409).requestedLoaded);
        qrv::SetCurrentLanguageManager(&languages);
        // The loader looks texts up through the current language manager, so the manager is set
        // first.
        qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
    }
    void TearDown() override
    {
        // Stops the timer and ends the host with its logger thread before the texts and the class
        // folder are taken away, since that thread may still be using them.
        driver.stop();
        host.reset();
        qrv::SetCurrentLanguageManager(nullptr);
        qrv::SetStringLoader(nullptr);
        com::useClassFolder({});
        ::unsetenv("QRV_SERIAL_COM6");
        ::unsetenv("XDG_STATE_HOME");
        // Leaves the temporary registry files while the folder still exists; the folder goes with
        // the fixture's members afterwards.
        registry::Registry::instance().configure("ZLM Curaval");
    }
    void UsePort(const std::string& path) { ::setenv("QRV_SERIAL_COM6", path.c_str(), 1); }
    // Only the facade and the first-generation wrapper, as that logger is
    // reached on its own.
    void FirstGenerationOnly() { logger_test::UseFirstGenerationOnly(dir.path() / "classes"); }

    // Answers what comes up as a user would: each wizard page filled once
    // by `fill`, then Next or Finish; message boxes noted and closed; the
    // progress dialog's lines noted and closed with OK once it may.
    void Step()
    {
        // Looks at the topmost modal window on each tick. A message box raised over the wizard is
        // therefore answered first, and the page below it waits.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.push_back(box->text().toStdString());
            box->accept();
        } else if (auto* wizard = dynamic_cast<CDlgResetDatalogger*>(modal)) {
            auto* page = dynamic_cast<CResetLoggerPage*>(wizard->currentPage());
            // The mark on the page keeps later ticks from filling it again. It is set before the
            // work is queued, because the timer may fire again while the page is still on show.
            if (!page || page->property("filled").toBool())
                return;
            page->setProperty("filled", true);
            titles.push_back(wizard->windowTitle().toStdString());
            pages.push_back(page->TemplateId());
            // Outside this timer's handler, so that the timer answers any
            // message box the page raises meanwhile.
            QTimer::singleShot(0, wizard, [this, wizard, page] {
                // Without a fill function the pages are passed with the values they came with.
                if (fill)
                    fill(*wizard, *page);
                // No next page means this is the last step. The result is copied after Finish,
                // when the pages have handed in their values; copying it earlier would miss the
                // last edits.
                if (wizard->nextId() == -1) {
                    wizard->button(QWizard::FinishButton)->click();
                    sent = wizard->Result();
                } else {
                    wizard->next();
                }
            });
        } else if (modal && modal->objectName() == "267") {
            auto* ok = modal->findChild<QPushButton*>("1");
            // OK is enabled once the sending has ended, well or badly. Waiting for it means the
            // lines are collected complete and in one go.
            if (!ok || !ok->isEnabled())
                return;
            if (auto* list = modal->findChild<QListWidget*>("1067"))
                for (int i = 0; i < list->count(); ++i)
                    lines.push_back(list->item(i)->text().toStdString());
            if (auto* text = modal->findChild<QLabel*>("1208"))
                statusText = text->text().toStdString();
            if (auto* end = modal->findChild<QLabel*>("1209"))
                endText = end->text().toStdString();
            ok->click();
        }
    }

    // Returns the wizard's dialog code, which says that the user finished and not that the logger
    // took the settings: the tests with refused writes expect Accepted too. Success has to be
    // judged from lines, endText and messages.
    int Run()
    {
        driver.start(20);
        // A host the test made beforehand is kept, which is how the dew-point test gets its own
        // style.
        if (!host)
            host = std::make_unique<TestHost>(facade::LOGGER_STYLE_PYROX);
        const int result = RunUserSettingsWizard(*host);
        driver.stop();
        return result;
    }

    // The record as the logger gives it now, read through the driver.
    logger::CLoggerSettings ReadBack()
    {
        // Opens the port anew on the logger thread, so the values come from the emulator and not
        // from the wizard's copy. If opening fails, the default settings are returned and the
        // comparisons in the test fail.
        return WaitForLogger(host->LoggerThread(), [](CDataloggerComLink& link) {
            logger::CLoggerSettings s;
            if (link.Open(kComIndex, false, false) == 0) {
                link.ReadSettings();
                s = link.Settings();
            }
            link.Close();
            return s;
        });
    }

    // Joins the progress lines into one text, for searching and for the failure output.
    std::string Lines() const
    {
        std::string text;
        for (const std::string& l : lines)
            text += l + "\n";
        return text;
    }

    // Declared before the language manager, which keeps a pointer to it: members are built in this
    // order and destroyed in reverse.
    NoStoredLanguage languageSettings;
    qrv::CLanguageManager languages{&languageSettings, QRV_BIN_DIR};
    TempDir dir;
    fs::path paintFolder;
    std::unique_ptr<TestHost> host;
    QTimer driver;
    std::function<void(CDlgResetDatalogger&, CResetLoggerPage&)> fill;
    std::vector<std::string> messages, titles, lines;
    std::vector<int> pages;
    std::string statusText, endText;
    logger::CLoggerSettings sent;
};

// The same window as the logger keeps it: whole seconds, the points in use.
void ExpectSameCure(const CCureSpecification& a, const CCureSpecification& b)
{
    EXPECT_EQ(a.m_Name, b.m_Name);
    // The loop below runs to the count of the first window, so unequal counts end the comparison
    // here.
    ASSERT_EQ(a.m_PointCount, b.m_PointCount);
    for (int i = 0; i < a.m_PointCount; ++i) {
        // Division by 100 drops the fractions of a second: 90050 and 90000 both give 900 and count
        // as equal.
        EXPECT_EQ(a.m_Times[i] / 100, b.m_Times[i] / 100) << i;
        EXPECT_EQ(a.m_Temperatures[i], b.m_Temperatures[i]) << i;
    }
    // The program's own comparison must agree with the one made field by field.
    EXPECT_TRUE(IsSameCure(a, b));
}

// "Custom" on the cure page with 180 degrees for 10 minutes and 160 for 20.
void TypeCustomCure(CPageResetLogger3& cure)
{
    // Custom has to be chosen and evaluated before typing, since the fields are locked while a
    // listed paint type is selected.
    cure.m_pCombo->setCurrentIndex(1);
    cure.Evaluate();
    // Hundredths of a second: 60000 / 100 = 600 seconds, or 10 minutes, and 120000 is 20 minutes.
    // The zeros clear the two points not in use.
    const int32_t times[4] = {60000, 120000, 0, 0};
    const double temps[4] = {180, 160, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        cure.m_pTimes[i]->SetDuration(times[i]);
        cure.m_pTempFields[i]->SetTemperature(EncodeTemperature(temps[i]));
    }
}

TEST_F(UserWizardRoad, SecondGenerationLoggerIsProgrammedAndReadsBackTheSame)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::SetSerialNumber(model, 321);
    emu::SetLoggerType(model, 0);
    // Each entry has a name, temperatures, times in seconds and the number of points in use.
    emu::SetPaintTypes(model, {{"Custom", {200, 190, 180, 0}, {300, 600, 900, 0}, 3},
                               {"Enamel 160", {160, 150, 0, 0}, {1200, 1800, 0, 0}, 2}});
    emu::Pyrox2Emulator logger(model);
    // The terminal has a path to give to UsePort once the emulator has started, so the order
    // matters.
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    // Pages are told apart by address against the wizard's own pointers. The function is called
    // once for each page, just before the wizard moves on.
    fill = [&](CDlgResetDatalogger& w, CResetLoggerPage& page) {
        if (&page == w.m_pUnits) {
            w.m_pUnits->m_pSync->setChecked(true);
        } else if (&page == w.m_pInterval) {
            w.m_pInterval->m_pInterval->SetDuration(1000);
        } else if (&page == w.m_pStartStop) {
            w.m_pStartStop->m_pTempCheck->setChecked(true);
            w.m_pStartStop->m_pStartTemp->SetTemperature(EncodeTemperature(45.0));
            w.m_pStartStop->m_pStopTemp->SetTemperature(EncodeTemperature(40.0));
        } else if (&page == w.m_pPaintTypes) {
            w.m_pPaintTypes->AddFiles({QString::fromStdString((paintFolder / "Polyester powder 180.prd").string())});
        } else if (&page == w.m_pCure) {
            TypeCustomCure(*w.m_pCure);
        }
    };
    EXPECT_EQ(Run(), QDialog::Accepted);
    EXPECT_EQ(pages, (std::vector<int>{8623, 8622, 8632, 8633, 8624}));
    EXPECT_EQ(titles.front(), "User Settings Wizard - Step 1 of 5");
    EXPECT_EQ(titles.back(), "User Settings Wizard - Step 5 of 5");
    EXPECT_TRUE(messages.size() <= 1) << messages.back();  // the trimmed name note
    EXPECT_NE(Lines().find("Successfully sent setup."), std::string::npos) << Lines() << statusText;
    EXPECT_NE(endText.find("The data logger has been reset successfully."), std::string::npos) << endText;

    const logger::CLoggerSettings back = ReadBack();
    EXPECT_EQ(back.m_nInterval, 1000);
    EXPECT_EQ(back.m_nTemperatureUnit, sent.m_nTemperatureUnit);
    // The clock was to be set from the computer, as ticked on the units page. Ten seconds allow
    // for sending and reading back.
    EXPECT_NEAR(back.m_LoggerClock, com::nowLocal(), 10.0 / 86400);
    EXPECT_EQ(back.m_nStartTemperature, int32_t(EncodeTemperature(45)));
    EXPECT_EQ(back.m_nStopTemperature, int32_t(EncodeTemperature(40)));
    // The setup's own window: three points, the middle one between the two typed.
    EXPECT_EQ(back.m_nPointCount, 3);
    EXPECT_EQ(sent.m_CustomSpec.m_PointCount, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.m_CustomSpec.m_Times[i], sent.m_CustomSpec.m_Times[i]) << i;
        // The fourth point is not in use, so its temperature is not compared.
        if (i < 3)
            EXPECT_EQ(back.m_CustomSpec.m_Temperatures[i], sent.m_CustomSpec.m_Temperatures[i]) << i;
    }
    // The inserted point lies halfway in time between the two typed ones: (60000 + 120000) / 2 =
    // 90000.
    EXPECT_EQ(sent.m_CustomSpec.m_Times[1], 90000);
    // The emulator began with "Custom" and "Enamel 160", and one file was added. Two entries here
    // mean that "Custom" is not counted among the paint types, as it holds the setup's own window.
    ASSERT_EQ(sent.m_PaintTypes.size(), 2u);
    ASSERT_EQ(back.m_PaintTypes.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        ExpectSameCure(back.m_PaintTypes[i], sent.m_PaintTypes[i]);
    EXPECT_EQ(back.m_PaintTypes[1].m_Name, "Polyester p");
    EXPECT_EQ(back.m_PaintTypes[1].m_strFile, "$3$Polyester powder 180.prd");
    EXPECT_EQ(back.m_nSelectedPaintType, sent.m_nSelectedPaintType);
}

TEST_F(UserWizardRoad, DewPointLoggerIsProgrammedAndReadsBackTheSame)
{
    emu::HygrelModel model = emu::MakeHygrel();
    emu::HygrelEmulator logger(model);
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    // Made before Run, which would otherwise create a host for the other logger style.
    host = std::make_unique<TestHost>(facade::LOGGER_STYLE_HYGRANT);
    // A day ahead, because the wizard moves moments in the past on to the present and the times
    // typed below would then be lost.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    int changed = -1;
    fill = [&](CDlgResetDatalogger& w, CResetLoggerPage& page) {
        if (&page == w.m_pInterval) {
            w.m_pInterval->m_pInterval->SetDuration(500);
        } else if (&page == w.m_pStartStop) {
            CPageResetLogger4& p = *w.m_pStartStop;
            p.m_pTimeCheck->setChecked(true);
            p.m_pStartDate->setDate(tomorrow);
            p.m_pStartClock->setTime(QTime(8, 0, 0));
            p.m_pStopDate->setDate(tomorrow);
            p.m_pStopClock->setTime(QTime(16, 30, 0));
        } else if (&page == w.m_pLimits) {
            // The first temperature limit with two bounds: on, upper bound 45 degrees.
            for (size_t r = 0; r < 4; ++r) {
                auto& row = w.m_pLimits->m_Rows[r];
                // Rows without temperature fields have a null pointer or hidden fields. The test
                // on changed lets the first suitable row take the new bound and leaves the others
                // to the branch below.
                if (row.upperTemp && !row.upperTemp->isHidden() && changed < 0) {
                    changed = int(r);
                    row.check->setChecked(true);
                    row.upperTemp->SetTemperature(EncodeTemperature(45.0));
                } else {
                    // Every other switch is turned over, so a logger that kept its old switches
                    // would not read back the same.
                    row.check->setChecked(!row.check->isChecked());
                }
            }
        }
    };
    EXPECT_EQ(Run(), QDialog::Accepted);
    EXPECT_EQ(pages, (std::vector<int>{8623, 8622, 8632, 8638}));
    EXPECT_NE(Lines().find("Successfully sent setup."), std::string::npos) << Lines();
    EXPECT_NE(endText.find("Start logging"), std::string::npos) << endText;

    const logger::CLoggerSettings back = ReadBack();
    EXPECT_EQ(back.m_nInterval, 500);
    DATE start = 0, stop = 0;
    ASSERT_TRUE(com::makeDate(tomorrow.year(), tomorrow.month(), tomorrow.day(), 8, 0, 0, start));
    ASSERT_TRUE(com::makeDate(tomorrow.year(), tomorrow.month(), tomorrow.day(), 16, 30, 0, stop));
    // Start and stop are compared to within one second, written as a fraction of a day.
    EXPECT_NEAR(back.m_StartTime, start, 1.0 / 86400);
    EXPECT_NEAR(back.m_StopTime, stop, 1.0 / 86400);
    ASSERT_EQ(back.m_SimpleLimits.size(), sent.m_SimpleLimits.size());
    // Guards the index in the next check: changed is still -1 if no row had a temperature bound to
    // set.
    ASSERT_GE(changed, 0);
    EXPECT_DOUBLE_EQ(sent.m_SimpleLimits[size_t(changed)].m_dUpper, 45.0);
    for (size_t i = 0; i < back.m_SimpleLimits.size(); ++i) {
        EXPECT_EQ(back.m_SimpleLimits[i].m_bEnabled, sent.m_SimpleLimits[i].m_bEnabled) << i;
        // The bounds may be rounded on their way through the logger, so they are compared to
        // within 0.05.
        EXPECT_NEAR(back.m_SimpleLimits[i].m_dLower, sent.m_SimpleLimits[i].m_dLower, 0.05) << i;
        EXPECT_NEAR(back.m_SimpleLimits[i].m_dUpper, sent.m_SimpleLimits[i].m_dUpper, 0.05) << i;
    }
}

TEST_F(UserWizardRoad, FirstGenerationLoggerIsProgrammedAndReadsBackTheSame)
{
    // Has to come before Run, because the facade is created when the host is made.
    FirstGenerationOnly();
    emu::RiloEmulator logger(emu::MakeRiloLogger());
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    fill = [&](CDlgResetDatalogger& w, CResetLoggerPage& page) {
        if (&page == w.m_pUnits) {
            w.m_pUnits->m_pSync->setChecked(true);
        } else if (&page == w.m_pInterval) {
            w.m_pInterval->m_pInterval->SetDuration(2000);
            w.m_pInterval->m_pDescription->setText("Night shift");
        } else if (&page == w.m_pCure) {
            TypeCustomCure(*w.m_pCure);
        }
    };
    EXPECT_EQ(Run(), QDialog::Accepted);
    logger.WithModel([](emu::RiloModel&) { return 0; });
    EXPECT_EQ(pages, (std::vector<int>{8623, 8622, 8624}));
    // No progress window for this logger: the outcome comes as a message.
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("The data logger has been reset successfully."), std::string::npos)
        << messages.back();

    const logger::CLoggerSettings back = ReadBack();
    EXPECT_EQ(back.m_nInterval, 2000);
    // "Night shift" has 11 characters. The logger may fill the rest of its field with blanks, so
    // the text is compared first, and then the last character that is not a blank must be at index
    // 10.
    EXPECT_EQ(back.m_bstrDescription.substr(0, 11), "Night shift");
    EXPECT_EQ(back.m_bstrDescription.find_last_not_of(' '), 10u);
    EXPECT_EQ(back.m_bstrPaintType, sent.m_bstrPaintType);
    EXPECT_NEAR(back.m_LoggerClock, com::nowLocal(), 10.0 / 86400);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.m_CustomSpec.m_Times[i], sent.m_CustomSpec.m_Times[i]) << i;
        EXPECT_EQ(back.m_CustomSpec.m_Temperatures[i], sent.m_CustomSpec.m_Temperatures[i]) << i;
    }
}

TEST_F(UserWizardRoad, AWriteTheLoggerRefusesEndsAsAFailure)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    // Makes the emulator turn down writes of its configuration while it still answers, so the port
    // opens and the failure comes from the logger itself.
    model.configWriteStatus = 0;
    emu::Pyrox2Emulator logger(model);
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    EXPECT_EQ(Run(), QDialog::Accepted);
    EXPECT_EQ(Lines().find("Successfully sent setup."), std::string::npos) << Lines();
    // The end text may be missing altogether after a failure; if there is one, it must not speak
    // of success.
    EXPECT_TRUE(endText.empty() || endText.find("successfully") == std::string::npos) << endText;
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Failed to reset the datalogger. Please check COM ports, charge of battery and try again.");
    // The driver answers the refusal with 1, not an error code: still a
    // failure, named with the step it stopped at.
    EXPECT_EQ(statusText, "The logger did not take the settings (answer 1).");
    EXPECT_NE(Lines().find("Failed to set interval time and clock."), std::string::npos) << Lines();
}

TEST_F(UserWizardRoad, AFirstGenerationLoggerThatRefusesItsWritesIsReportedAsAFailure)
{
    FirstGenerationOnly();
    emu::RiloEmulator logger(emu::MakeRiloLogger());
    // The fault is put in before the emulator starts, so it is in place from the first exchange.
    logger.InjectFault({emu::RiloFault::Refused, 5, 1000});
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    fill = [&](CDlgResetDatalogger& w, CResetLoggerPage& page) {
        if (&page == w.m_pInterval)
            w.m_pInterval->m_pDescription->setText("Changed text");
    };
    EXPECT_EQ(Run(), QDialog::Accepted);
    // No window: the error and the failure come as messages, never the success text.
    ASSERT_GE(messages.size(), 2u);
    // The cause comes first and the general advice after it, as the last two messages.
    EXPECT_EQ(messages[messages.size() - 2], "The logger did not confirm that it took the settings.");
    EXPECT_EQ(messages.back(), "Failed to reset the datalogger. Please check COM ports, charge of battery and try again.");
    for (const std::string& m : messages)
        EXPECT_EQ(m.find("successfully"), std::string::npos) << m;
}

TEST_F(UserWizardRoad, APortThatGoesAwayWhileSendingEndsAsAFailure)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::SetPaintTypes(model, {{"Custom", {200, 190, 180, 0}, {300, 600, 900, 0}, 3},
                               {"Enamel 160", {160, 150, 0, 0}, {1200, 1800, 0, 0}, 2},
                               {"Powder 180", {190, 180, 170, 0}, {600, 900, 1200, 0}, 3}});
    emu::Pyrox2Emulator logger(model);
    ASSERT_TRUE(logger.Start());
    UsePort(logger.Path());
    // Gone after the first configuration writes of the settings.
    std::thread unplug;
    fill = [&](CDlgResetDatalogger& w, CResetLoggerPage& page) {
        // Started on the last page, before Finish is pressed, so the thread is already watching
        // when sending begins. The test on joinable keeps a second thread from being assigned over
        // a running one, which would end the program.
        if (&page == w.m_pCure && !unplug.joinable())
            unplug = std::thread([&] {
                // Waits for the third 'S' frame, for up to 20 seconds, and then stops the emulator
                // in the middle of the transfer.
                logger.WaitForFrames('S', 3, std::chrono::seconds(20));
                logger.Stop();
            });
    };
    EXPECT_EQ(Run(), QDialog::Accepted);
    // The thread uses the emulator and must be joined before either goes out of scope; destroying
    // a joinable thread ends the program.
    if (unplug.joinable())
        unplug.join();
    EXPECT_EQ(Lines().find("Successfully sent setup."), std::string::npos) << Lines();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Failed to reset the datalogger. Please check COM ports, charge of battery and try again.");
}

// --- Pictures ---------------------------------------------------------------------------------

// With QRV_GRAB_DIR set, every page of the wizard in English and German.
TEST(UserWizardPictures, EveryPageInEnglishAndGerman)
{
    // Without the folder there is nowhere to put the pictures, so the test is reported as skipped
    // and not as passed.
    const char* grabs = std::getenv("QRV_GRAB_DIR");
    if (!grabs)
        GTEST_SKIP() << "QRV_GRAB_DIR not set";
    NoStoredLanguage languageSettings;
    qrv::CLanguageManager manager(&languageSettings, QRV_BIN_DIR);
    for (const auto& [language, suffix] : {std::pair{0x409u, "en"}, std::pair{0x407u, "de"}}) {
        ASSERT_TRUE(manager.LoadLanguageLibrary(language).requestedLoaded);
        qrv::SetCurrentLanguageManager(&manager);
        qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
        // Four sets of capabilities, which between them bring up the wizard's different pages. The
        // name goes into the file name.
        for (const auto& [name, caps] :
             {std::pair{"second", std::vector<int>{0, 2, 5, 6, 8, 11, 13}}, std::pair{"dewpoint", std::vector<int>{0, 12, 14}},
              std::pair{"fourth", std::vector<int>{16, 18}}, std::pair{"first", std::vector<int>{0, 4, 7, 13}}}) {
            CWizardLogger logger;
            logger.m_nSerial = 4711;
            for (int n : caps)
                logger.m_Capabilities[size_t(n)] = true;
            logger::CLoggerSettings& s = logger.m_Settings;
            s.m_nInterval = 1000;
            s.m_nMaxPaintTypes = 14;
            s.m_bstrDescription = "Line 3";
            s.m_bstrPaintType = "$3$Polyester powder 180.prd";
            // The logger's clock is put 0.01 of a day, a little over 14 minutes, behind the moment
            // of reading, so the two times differ in the picture.
            s.m_LoggerClock = com::nowLocal() - 0.01;
            s.m_ReadTime = com::nowLocal();
            s.m_nStartTemperature = int32_t(EncodeTemperature(45));
            s.m_nStopTemperature = int32_t(EncodeTemperature(40));
            s.m_CustomSpec.m_PointCount = 3;
            for (int i = 0; i < 3; ++i) {
                s.m_CustomSpec.m_Times[i] = 60000 * (i + 10);
                s.m_CustomSpec.m_Temperatures[i] = EncodeTemperature(190 - 10 * i);
            }
            for (const char* paint : {"Enamel 160", "Powder 180"}) {
                CLoggerPaintType p;
                p.m_Name = paint;
                // The assignment through the base class copies the whole window, including its
                // name. That is why the name is set again on the next line; without it both
                // entries would lose theirs.
                static_cast<CCureSpecification&>(p) = s.m_CustomSpec;
                p.m_Name = paint;
                p.m_bFileRead = 1;
                s.m_PaintTypes.push_back(p);
            }
            const char* limitNames[5] = {"RH", "Air", "TC1", "TC2", "Delta T"};
            for (int i = 0; i < 5; ++i) {
                CLoggerSimpleLimit l;
                // Sample rows with varied values: the first runs from 0 to 40, the last from 40 to
                // 80, and the second and fourth are switched on.
                l.m_strName = limitNames[i];
                l.m_nValueKind = i == 0 ? 1 : 0;
                l.m_dLower = 10 * i;
                l.m_dUpper = 40 + 10 * i;
                l.m_dMinimum = -40;
                l.m_dMaximum = 300;
                l.m_bEnabled = i % 2;
                s.m_SimpleLimits.push_back(l);
            }
            s.m_BatchNames = {"Mon", "Tue", "Wed"};
            CDlgResetDatalogger wizard(logger);
            wizard.show();
            for (size_t i = 0; i < wizard.Pages().size(); ++i) {
                // Selects an entry so that the picture shows the list with a selection.
                if (wizard.currentPage() == wizard.m_pPaintTypes)
                    wizard.m_pPaintTypes->m_pList->setCurrentRow(1);
                // Lets the page be laid out and painted before it is grabbed.
                QApplication::processEvents();
                // Gives names such as wizard-second-8623-en.png. The index i and the page on show
                // move together, so the template number in the name fits the picture.
                wizard.grab().save(QString("%1/wizard-%2-%3-%4.png")
                                       .arg(grabs, name)
                                       .arg(wizard.Pages()[i]->TemplateId())
                                       .arg(suffix));
                wizard.next();
            }
        }
    }
    // The manager is local to this test, so the global pointer to it is cleared before it goes out
    // of scope.
    qrv::SetCurrentLanguageManager(nullptr);
    qrv::SetStringLoader(nullptr);
}

}  // namespace
