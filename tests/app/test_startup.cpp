// The program starts on the example library, opens the example profile
// through the one opening road, shows its main window and keeps what the
// user set for the next start.
#include "tests/app/apptest.h"

#include "data/profiledocument.h"
#include "logger/downloadcommand.h"
#include "platform/text/pathtext.h"
#include "ui/controls/uitexts.h"
#include "ui/import/dlgimportrilosoft.h"
#include "tests/support/unlistedpick.h"
#include "views/pages/templatepages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>

#include <fstream>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using apptest::AppFixture;

TEST_F(AppFixture, StartsOnTheExampleProfileAndShowsIt)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(WaitFor([&] { return Frame()->isVisible(); }));
    CSrcDoc* doc = m_app->GetDocument();
    ASSERT_NE(doc->GetProfileDocument(), nullptr);
    EXPECT_EQ(doc->GetProfileDocument()->GetProbeCount(), 12);
    EXPECT_EQ(doc->GetProfileDocument()->GetSampleCount(), 840);
    EXPECT_EQ(Frame()->GetMode(), 7);
    EXPECT_EQ(Frame()->windowTitle().toStdString(), "Powder panels.qrv - Curaval (Basic) [Profile] ");
    // The three panes of the profiles mode, the left one holding the document.
    CView* left = Frame()->GetActiveView();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetClassName(), "CViewProfileDirectory");
    EXPECT_NE(Frame()->findChild<QSplitter*>("InnerSplitter"), nullptr);
    const QImage english = Grab("main-window-en");
    EXPECT_GT(english.width(), 600);

    // The same window in German, switched while running.
    m_app->SetLanguage(1031);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_app->GetLanguageId(), 1031);
    EXPECT_EQ(Frame()->windowTitle().toStdString(), "Powder panels.qrv - Curaval (Basis) [Profil] ");
    QTest::qWait(800);  // the mode bar slides its new items in
    Grab("main-window-de");
}

TEST_F(AppFixture, WithoutAFileTheProfilesModeIsChosen)
{
    qrv::WriteSettingInt("Graph Options", "LoadOld", 0);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    EXPECT_FALSE(m_app->GetDocument()->HasDocumentType());
    EXPECT_EQ(Frame()->windowTitle().toStdString(), "Untitled - Curaval (Basic) [Profile] ");
}

TEST_F(AppFixture, TheLastFileIsOpenedAgainAtTheNextStart)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    Frame()->close();
    m_app->ExitInstance();
    m_app.reset();

    ASSERT_TRUE(Start());
    ASSERT_NE(m_app->GetDocument()->GetProfileDocument(), nullptr);
    EXPECT_EQ(m_app->GetDocument()->GetPathName(), apptest::ExampleProfile());
}

TEST_F(AppFixture, SettingsReadAtStartAreBoundedAsStored)
{
    // A level above Basic needs feature 22 (present in this build); units
    // outside their ranges fall back.
    qrv::WriteSettingInt("OverView", "Level", 2);
    qrv::WriteSettingInt("OverView", "Default Distance", 6);
    qrv::WriteSettingInt("OverView", "Default Temperature", 2);
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_app->GetUserLevel(), 2);
    EXPECT_EQ(m_app->m_nDefaultDistanceUnit, 2);
    EXPECT_EQ(m_app->m_nDefaultTemperatureUnit, 0);
    EXPECT_EQ(m_app->GetProductTitle(true), "Curaval (Professional)");
}

TEST_F(AppFixture, WithoutFeature22TheLevelIsBasicAndWrittenBackAsUsed)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start({}, [](CQRVApp& app) { app.OverrideModeFlags([](int n) { return n != 22; }); }));
    EXPECT_EQ(m_app->GetUserLevel(), 0);
    EXPECT_EQ(qrv::ReadSettingInt("OverView", "Level", -1), 2) << "unchanged while running";
    m_app->ExitInstance();
    EXPECT_EQ(qrv::ReadSettingInt("OverView", "Level", -1), 0);
}

TEST_F(AppFixture, AFileOfUnknownKindIsRefusedAndSwitchesNothing)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    const std::string text = (m_dir.path() / "notes.txt").string();
    std::ofstream(text) << "not a document";
    EXPECT_FALSE(m_app->OpenDocumentFile(text));
    EXPECT_EQ(Frame()->GetMode(), 7);
    EXPECT_EQ(m_app->GetDocument()->GetPathName(), apptest::ExampleProfile());
}

TEST_F(AppFixture, OpeningALibraryFileSwitchesToItsMode)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    const std::string paint = (apptest::Examples() / "PaintTypes" / "Polyester powder 180.prd").string();
    ASSERT_TRUE(m_app->OpenDocumentFile(paint));
    EXPECT_EQ(Frame()->GetMode(), 5);
    ASSERT_NE(m_app->GetDocument()->GetProductDocument(), nullptr);
    EXPECT_EQ(m_app->GetDocument()->GetProductDocument()->GetValue(CProductDocument::kCurePointCount), 3);
    // The recent list holds both, newest first.
    EXPECT_EQ((*m_app->GetRecentFileList())[0], paint);
    EXPECT_EQ((*m_app->GetRecentFileList())[1], apptest::ExampleProfile());
}

// The program as a process: the switches that end it at once.
class ProgramProcess : public ::testing::Test {
protected:
    int Run(const QStringList& arguments, QString* out = nullptr)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_dir.path() / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((m_dir.path() / "share").string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LANGUAGE", "en");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QRV_BIN_DIR "/curaval"), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        if (out)
            *out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return process.exitCode();
    }
    TempDir m_dir;
};

TEST_F(ProgramProcess, PrintingFromTheCommandLineWritesTheReportAndSaysWhetherItPrinted)
{
    // No printer here: the report goes into a PDF file beside the profile.
    const auto copy = m_dir.path() / "run.qrv";
    std::filesystem::copy_file(apptest::ExampleProfile(), copy);
    QString out;
    EXPECT_EQ(Run({"/p", QString::fromStdString(copy.string())}, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("Printed")) << out.toStdString();
    const auto pdf = m_dir.path() / "run.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    QProcess text;
    text.start("pdftotext", {QString::fromStdString(pdf.string()), "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Page 1")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Panel 1 mm top")) << printed.toStdString();

    EXPECT_NE(Run({"-p", QString::fromStdString((m_dir.path() / "missing.qrv").string())}, &out), 0);
    EXPECT_TRUE(out.contains("could not be printed")) << out.toStdString();
}

TEST_F(ProgramProcess, RegisteringWritesAndUnregisteringRemovesTheDesktopFiles)
{
    const auto desktop = m_dir.path() / "share/applications/curaval.desktop";
    const auto mime = m_dir.path() / "share/mime/packages/curaval-documents.xml";
    EXPECT_EQ(Run({"-RegServer"}), 0);
    ASSERT_TRUE(std::filesystem::exists(desktop));
    ASSERT_TRUE(std::filesystem::exists(mime));
    std::ifstream in(mime);
    const std::string xml((std::istreambuf_iterator<char>(in)), {});
    for (const char* glob : {"*.ovn", "*.ost", "*.ply", "*.prd", "*.tem", "*.qrv", "*.tolerance", "*.tarvel"})
        EXPECT_NE(xml.find(glob), std::string::npos) << glob;
    EXPECT_EQ(Run({"/UnregServer"}), 0);
    EXPECT_FALSE(std::filesystem::exists(desktop));
    EXPECT_FALSE(std::filesystem::exists(mime));
}

// A file whose name holds a Latin-1 byte (0xE9) opens from the command line
// and again from the recent-file list as the file it is, and its name shows
// with the replacement character.
TEST_F(AppFixture, AFileNameThatIsNotUtf8OpensAsItIs)
{
    const std::string bytes = (m_dir.path() / "Caf\xE9 run.qrv").string();
    std::filesystem::copy_file(apptest::ExampleProfile(), bytes);
    std::string program = "curaval";
    std::string file = bytes;
    char* argv[] = {program.data(), file.data()};
    ASSERT_TRUE(Start(CCommandLineInfo::ArgumentsOf(2, argv).mid(1)));
    ASSERT_NE(m_app->GetDocument()->GetProfileDocument(), nullptr);
    EXPECT_EQ(m_app->GetDocument()->GetPathName(), bytes);
    EXPECT_EQ(m_app->GetDocument()->GetProfileDocument()->GetProbeCount(), 12);
    EXPECT_TRUE(Frame()->windowTitle().startsWith(QString::fromUtf8("Caf\uFFFD run.qrv"))) << Frame()->windowTitle().toStdString();
    Frame()->close();
    m_app->ExitInstance();
    m_app.reset();

    ASSERT_TRUE(Start());
    ASSERT_NE(m_app->GetDocument()->GetProfileDocument(), nullptr);
    EXPECT_EQ(m_app->GetDocument()->GetPathName(), bytes);
}

// The same file through File Open: the dialog lists it apart (the toolkit's
// listing leaves it out) and the profile opens as the file it is.
TEST_F(AppFixture, AFileNameThatIsNotUtf8OpensThroughTheFileDialog)
{
    const auto folder = m_dir.path() / "runs";
    std::filesystem::create_directories(folder);
    const std::string bytes = (folder / "Caf\xE9 run.qrv").string();
    std::filesystem::copy_file(apptest::ExampleProfile(), bytes);
    qrv::WriteSettingString("Path", "8", folder.string() + "/");
    ASSERT_TRUE(Start());
    bool picked = false;
    QTimer::singleShot(0, [&] {
        WaitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; });
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* list = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("unlistedFiles")) : nullptr;
        auto* box = dialog ? dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) : nullptr;
        if (!list || !box || list->count() != 1) {
            if (dialog)
                dialog->reject();
            return;
        }
        picked = true;
        list->setCurrentIndex(0);
        emit list->activated(0);
        box->button(QDialogButtonBox::Open)->click();
    });
    m_app->OnFileOpenKind(33017);
    ASSERT_TRUE(picked);
    ASSERT_NE(m_app->GetDocument()->GetProfileDocument(), nullptr);
    EXPECT_EQ(m_app->GetDocument()->GetPathName(), bytes);
    EXPECT_EQ(m_app->GetDocument()->GetProfileDocument()->GetProbeCount(), 12);
}

// The same file in the profiles library: the tree lists it with the
// replacement character and opens it as the file it is.
TEST_F(AppFixture, ALibraryFileWhoseNameIsNotUtf8IsListedAndOpens)
{
    const auto folder = m_dir.path() / "profiles";
    std::filesystem::create_directories(folder);
    const std::string bytes = (folder / "Caf\xE9 run.qrv").string();
    std::filesystem::copy_file(apptest::ExampleProfile(), bytes);
    qrv::WriteSettingString("Path", "8", folder.string() + "/");
    ASSERT_TRUE(Start());
    auto* tree = Frame()->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == QString::fromUtf8("Caf\uFFFD run.qrv"))
            found = *it;
    ASSERT_NE(found, nullptr);
    tree->setCurrentItem(found);
    QCoreApplication::processEvents();
    ASSERT_NE(m_app->GetDocument()->GetProfileDocument(), nullptr);
    EXPECT_EQ(m_app->GetDocument()->GetPathName(), bytes);
}

// The program's pickers reach a file whose name holds a Latin-1 byte and
// hand on the file it is: each opens its dialog, the file is chosen from the
// dialog's own row, and what the picker gives back names that file.
TEST_F(AppFixture, FileDialogOfEveryPickerReachesAFileWhoseNameIsNotUtf8)
{
    const auto folder = m_dir.path() / "Latin-1 names";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(Start());
    struct Picker {
        const char* what;
        const char* name;  // the file's name, with a Latin-1 byte
        std::function<std::string()> run;  // the path the picker gives back, as bytes
    };
    const Picker pickers[] = {
        {"Save As of a document without a path", "Caf\xE9 run.qrv", [&] { return Frame()->AskSavePath("Untitled"); }},
        {"library file of the download", "Ofen \xE9.tem",
         [&] {
             qrv::ui::CPathStatic field;
             if (!qrv::logger::ChooseLibraryFile(Frame(), "tem", 1153, 1154, 4, &field))
                 return std::string();
             return qrv::ui::PathBytes(field.GetText());
         }},
        {"link of a template", "Pulver \xE9.prd",
         [&] {
             const LinkFileRequest request =
                 MakeLinkRequest(1277, "Paint-Types", 1278, "Paint-Types", "prd", 6, std::string());
             return qrv::ui::PathBytes(ChooseLinkFile(Frame(), request));
         }},
        {"database of the import", "Alt \xE9.mdb",
         [&] {
             CDlgImportRiloSoft dialog(2, Frame());
             dialog.OnBrowseSource();
             return qrv::ui::PathBytes(dialog.SourceStatic()->GetText());
         }},
        {"template of the import", "Vorlage \xE9.tem",
         [&] {
             CDlgImportRiloSoft dialog(2, Frame());
             dialog.OnBrowseTemplate();
             return qrv::ui::PathBytes(dialog.TemplateStatic()->GetText());
         }},
    };
    for (const Picker& picker : pickers) {
        SCOPED_TRACE(picker.what);
        const std::string bytes = (folder / picker.name).string();
        std::ofstream(bytes) << "x";
        int listed = -1;
        testsupport::ChooseUnlistedFile(folder.string(), &listed);
        const std::string chosen = picker.run();
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(chosen, bytes) << qrv::displayPath(chosen);
        std::filesystem::remove(bytes);
    }
}

// A settings file whose lock file cannot be used (here a folder): a change
// waits a bounded time, then the program asks, naming the lock file, whether
// to retry or save nothing this time; Cancel saves nothing, and the changes
// that follow fail at once without asking again (every change used to fail
// without a word, or a close waited a minute).
TEST_F(AppFixture, ASettingsLockThatCannotBeUsedIsAskedAboutOnce)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    AnswerMessageBoxes();
    const std::filesystem::path settings = qrv::registry::Registry::instance().user().file();
    const std::filesystem::path lock = settings.string() + ".lock";
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(qrv::WriteSettingInt("Locked", "First", 1));
    EXPECT_FALSE(qrv::WriteSettingInt("Locked", "Second", 2));
    EXPECT_LT(timer.elapsed(), 15000);
    QTest::qWait(100);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find(lock.string()), std::string::npos) << m_messages[0];
    EXPECT_NE(m_messages[0].find("Retry"), std::string::npos) << m_messages[0];
    std::filesystem::remove(lock);
    EXPECT_TRUE(qrv::WriteSettingInt("Locked", "Third", 3));
    EXPECT_EQ(qrv::ReadSettingInt("Locked", "Third", 0), 3);
    EXPECT_EQ(qrv::ReadSettingInt("Locked", "First", 0), 0);
}

