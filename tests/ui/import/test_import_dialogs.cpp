// The import dialogs driven headless: the file dialog's name preview and
// template setting, the Import command end to end, and the older database
// dialog's controls and checks.
#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "data/uiservices.h"
#include "tests/data/library/librarytest.h"
#include "ui/import/dlgimportrilosoft.h"
#include "ui/import/importdlg.h"
#include "ui/import/importfiles.h"
#include "lang/languagelibrary.h"
#include "lang/languagesettings.h"
#include "settings/settings.h"
#include "ui/controls/uitexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Records every message and answers with a chosen button.
struct RecordingUi : qrv::UiServices {
    std::vector<std::string> messages;
    int answer = qrv::IDYES;
    int MessageBox(const std::string& text, const std::string&, unsigned) override
    {
        messages.push_back(text);
        return answer;
    }
};

// Runs `step` on the next modal dialog once it is shown.
void onModal(std::function<void(QWidget*)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            step(w);
            // A step that failed leaves no dialog open behind it.
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && ::testing::Test::HasFailure())
                d->reject();
        }
    });
    timer->start();
}

// Types a path into a file dialog's own name field (selectFile leaves a
// field that has the focus alone).
void typeFile(QFileDialog* dlg, const std::string& path)
{
    auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(path));
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

const std::string kBatch = "SensorNr=1\r\nLoggings=2\r\nLogInterval=1\r\n[BeginData]\r\n640\r\n320\r\n";
const std::string kFixture = std::string(QRV_SOURCE_DIR) + "/../shared/fixtures/access/DateTestDatabase.mdb";
// The older software's tables, written page by page beside their script.
const std::string kWrittenDatabase = std::string(QRV_FIXTURE_DIR) + "/access/rilosoft.mdb";

class ImportDialogTest : public librarytest::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        qrv::SetUiServices(&ui);
        source = dir / "source";
        target = dir / "target";
        std::filesystem::create_directories(source);
        std::filesystem::create_directories(target);
        // The import dialog starts in the folder of files to import.
        qrv::WriteSettingString("Path", "9", source.string());
    }
    void TearDown() override
    {
        qrv::SetUiServices(nullptr);
        LibraryTest::TearDown();
    }
    RecordingUi ui;
    std::filesystem::path source, target;
};

}  // namespace

TEST(FilterList, WindowsFiltersBecomeQtFilters)
{
    EXPECT_EQ(qrv::ui::FilterListFromResource("Profiles (*.csv,*.bch)|*.csv;*.bch;;*.qrv|All Files (*.*)|*.*||"),
              (QStringList{"Profiles (*.csv *.bch *.qrv)", "All Files (*)"}));
}

TEST_F(ImportDialogTest, PreviewProposesAFreeName)
{
    writeFile(source / "a.#00", "Run name\tOven 3 [2]\r\n");
    writeFile(target / "Oven 3.qrv", "x");
    CImportDlg dlg;
    dlg.UpdatePreview(QString::fromStdString((source / "a.#00").string()));
    EXPECT_EQ(dlg.NameEdit()->text(), "Oven 3.qrv");
    EXPECT_TRUE(dlg.NameEdit()->isEnabled());
    dlg.SetTargetFolder(target.string() + "/");
    dlg.UpdatePreview(QString::fromStdString((source / "a.#00").string()));
    EXPECT_EQ(dlg.NameEdit()->text(), "Oven 3 (2).qrv");
    dlg.UpdatePreview(QString::fromStdString(source.string()));  // a folder
    EXPECT_EQ(dlg.NameEdit()->text(), "");
    EXPECT_FALSE(dlg.NameEdit()->isEnabled());
}

TEST_F(ImportDialogTest, TemplateComesFromAndGoesBackToTheSetting)
{
    const std::string tem = (library(4) / "chosen.tem").string();
    writeFile(tem, "x");
    qrv::WriteSettingString("Import", "Template", "/old.tem");
    {
        CImportDlg dlg;
        EXPECT_EQ(dlg.TemplateStatic()->GetText(), "/old.tem");
        onModal([&](QWidget* w) {
            auto* chooser = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(chooser, nullptr);
            typeFile(chooser, tem);
            QMetaObject::invokeMethod(chooser, "accept");
        });
        dlg.OnChooseTemplate();
        EXPECT_EQ(dlg.TemplateStatic()->GetText().toStdString(), tem);
        dlg.reject();
    }
    EXPECT_EQ(qrv::ReadSettingString("Import", "Template", {}), tem);
}

TEST_F(ImportDialogTest, ImportCommandWritesTheProfile)
{
    const std::string bch = (source / "run.bch").string();
    writeFile(bch, kBatch);
    onModal([&](QWidget* w) {
        auto* dlg = dynamic_cast<CImportDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        typeFile(dlg, bch);
        dlg->UpdatePreview(QString::fromStdString(bch));
        dlg->accept();
    });
    EXPECT_TRUE(ImportFiles(target.string() + "/", nullptr));
    CProfileDocument profile;
    ASSERT_TRUE(profile.Open((target / "run.qrv").string(), kDocProfile));
    EXPECT_EQ(profile.GetSampleCount(), 2);
    EXPECT_TRUE(ui.messages.empty());
}

// A file to import whose name holds a Latin-1 byte is left out of the
// toolkit's listing: it is chosen from the dialog's own row, read as the file
// it is, and the new profile's proposed name shows the replacement character.
TEST_F(ImportDialogTest, ASourceWhoseNameIsNotUtf8IsChosenAndImported)
{
    const std::string bch = (source / "Caf\xE9 run.bch").string();
    writeFile(bch, kBatch);
    QString proposed;
    std::string chosen;
    onModal([&](QWidget* w) {
        auto* dlg = dynamic_cast<CImportDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        auto* list = dlg->findChild<QComboBox*>(QStringLiteral("unlistedFiles"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        list->setCurrentIndex(0);
        emit list->activated(0);
        proposed = dlg->NameEdit()->text();
        chosen = dlg->GetSourcePath();
        dlg->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open)->click();
    });
    EXPECT_TRUE(ImportFiles(target.string() + "/", nullptr));
    EXPECT_EQ(chosen, bch);
    EXPECT_EQ(proposed, QString::fromUtf8("Caf\uFFFD run.qrv"));
    CProfileDocument profile;
    ASSERT_TRUE(profile.Open((target / "Caf\xEF\xBF\xBD run.qrv").string(), kDocProfile));
    EXPECT_EQ(profile.GetSampleCount(), 2);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ImportDialogTest, ImportCommandAsksBeforeReplacingAndReportsFailures)
{
    const std::string bch = (source / "run.bch").string();
    writeFile(bch, kBatch);
    writeFile(target / "taken.qrv", "keep");
    auto choose = [&](const std::string& file, const QString& name) {
        onModal([=](QWidget* w) {
            auto* dlg = dynamic_cast<CImportDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            typeFile(dlg, file);
            dlg->NameEdit()->setText(name);
            dlg->accept();
        });
    };
    ui.answer = qrv::IDNO;
    choose(bch, "taken.qrv");
    EXPECT_FALSE(ImportFiles(target.string() + "/", nullptr));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("already exists"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(target / "taken.qrv"), 4u);

    const std::string junk = (source / "junk.bch").string();
    writeFile(junk, std::string("\0\1", 2));
    choose(junk, "junk.qrv");
    EXPECT_FALSE(ImportFiles(target.string() + "/", nullptr));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1], "Failed to import the file '" + junk + "'.");
    EXPECT_FALSE(std::filesystem::exists(target / "junk.qrv"));

    onModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(ImportFiles(target.string() + "/", nullptr));
}

TEST_F(ImportDialogTest, DatabaseDialogDefaultsAndControls)
{
    CDlgImportRiloSoft dlg(2);
    EXPECT_EQ(dlg.TargetStatic()->GetText().toStdString(), library(8).string() + "/");
    EXPECT_EQ(dlg.TemplateStatic()->GetText().toStdString(), library(4).string() + "/default.tem");
    EXPECT_TRUE(dlg.PaintTypesCheck()->isChecked());
    EXPECT_TRUE(dlg.BatchesCheck()->isChecked());
    dlg.BatchesCheck()->setChecked(false);
    EXPECT_FALSE(dlg.findChild<QPushButton*>("1003")->isEnabled());
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    dlg.PaintTypesCheck()->setChecked(false);
    EXPECT_FALSE(dlg.OkButton()->isEnabled());

    CDlgImportRiloSoft basic(0);
    EXPECT_FALSE(basic.TemplateStatic()->isVisibleTo(&basic));
    EXPECT_TRUE(basic.TargetStatic()->isVisibleTo(&basic));
}

TEST_F(ImportDialogTest, DatabaseDialogChecksTheFile)
{
    CDlgImportRiloSoft dlg(2);
    dlg.SourceStatic()->SetText(QString::fromStdString((dir / "missing.mdb").string()));
    dlg.OnOK();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "File '" + (dir / "missing.mdb").string() +
                                  "' does not exist. Please specify a valid RiloSoft/Brenix V2.X import file.");
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    writeFile(dir / "text.mdb", "this is not a database, just some text long enough");
    dlg.SourceStatic()->SetText(QString::fromStdString((dir / "text.mdb").string()));
    dlg.OnOK();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].rfind("The database '" + (dir / "text.mdb").string() + "' could not be opened.", 0), 0u);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(ImportDialogTest, DatabaseDialogReadsARealAccessFile)
{
    if (!std::ifstream(kFixture).good())
        GTEST_SKIP() << "shared fixture not beside the checkout: " << kFixture;
    CDlgImportRiloSoft dlg(2);
    dlg.SourceStatic()->SetText(QString::fromStdString(kFixture));
    dlg.TargetStatic()->SetText(QString::fromStdString(target.string() + "/"));
    dlg.OnOK();
    // The fixture holds none of the older software's tables: each is reported
    // (the missing template once), nothing is written, and the dialog closes.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_GE(ui.messages.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(target));
}

TEST_F(ImportDialogTest, DatabaseDialogImportsTheBatchesOfADatabase)
{
    auto importOnce = [&] {
        CDlgImportRiloSoft dlg(2);
        dlg.SourceStatic()->SetText(QString::fromStdString(kWrittenDatabase));
        dlg.TargetStatic()->SetText(QString::fromStdString(target.string() + "/"));
        dlg.TemplateStatic()->SetText(QString());
        dlg.show();
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // The last batch stays in the progress text.
        EXPECT_EQ(dlg.ProgressLabel()->text().toStdString(), "215-1003.qrv\nShort run. Second");
        if (const char* grabs = std::getenv("QRV_GRAB_DIR"))
            dlg.grab().save(QString(grabs) + "/import-database-done.png");
    };
    importOnce();
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(),
              "The import is finished.\n\nWritten: Polyester 180.prd, Epoxy.prd, 215-1001.qrv, 215-1003.qrv");
    EXPECT_TRUE(std::filesystem::exists(target / "215-1001.qrv"));
    EXPECT_TRUE(std::filesystem::exists(library(3) / "Epoxy.prd"));

    // Again: one question, answered yes here, and the files are replaced.
    ui.messages.clear();
    importOnce();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].rfind("Files of the names this import writes exist already:", 0), 0u) << ui.messages[0];
    EXPECT_EQ(ui.messages[1],
              "The import is finished.\n\nReplaced: Polyester 180.prd, Epoxy.prd, 215-1001.qrv, 215-1003.qrv");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target), {}), 2);
}

TEST_F(ImportDialogTest, DatabaseDialogRefusesADamagedDatabaseAndWritesNothing)
{
    std::ifstream in(kWrittenDatabase, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(bytes.size(), 12u * 4096u);
    std::fill_n(bytes.begin() + 7 * 4096, 4096, '\0');  // the rows of tblData
    const std::string damaged = (source / "damaged.mdb").string();
    writeFile(damaged, bytes);
    CDlgImportRiloSoft dlg(2);
    dlg.SourceStatic()->SetText(QString::fromStdString(damaged));
    dlg.TargetStatic()->SetText(QString::fromStdString(target.string() + "/"));
    dlg.OnOK();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind("The database '" + damaged + "' could not be opened.", 0), 0u) << ui.messages[0];
    EXPECT_NE(ui.messages[0].find("The table \"tblData\" holds 10 rows by its definition, but 0 were read."),
              std::string::npos)
        << ui.messages[0];
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(std::filesystem::is_empty(target));
    EXPECT_TRUE(std::filesystem::is_empty(library(3)));
}

TEST_F(ImportDialogTest, WithNobodyToAskAnExistingProfileIsKept)
{
    const std::string bch = (source / "run.bch").string();
    writeFile(bch, kBatch);
    writeFile(target / "taken.qrv", "keep");
    qrv::SetUiServices(nullptr);  // the quiet default: nobody to ask
    onModal([&](QWidget* w) {
        auto* dlg = dynamic_cast<CImportDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        typeFile(dlg, bch);
        dlg->NameEdit()->setText("taken.qrv");
        dlg->accept();
    });
    EXPECT_FALSE(ImportFiles(target.string() + "/", nullptr));
    EXPECT_EQ(std::filesystem::file_size(target / "taken.qrv"), 4u);
}

TEST_F(ImportDialogTest, DatabaseDialogLayoutAndRememberedSource)
{
    // No earlier import: the source starts in the user's documents folder,
    // never at a Windows path.
    qrv::WriteSettingString("Import", "RiloSoftDatabase", "");
    CDlgImportRiloSoft dlg(2);
    const QString source = dlg.SourceStatic()->GetText();
    EXPECT_FALSE(source.contains('\\')) << source.toStdString();
    EXPECT_TRUE(source.endsWith("/rilosoft.mdb")) << source.toStdString();

    dlg.show();
    QApplication::processEvents();
    // The source path lines up with the paths of the batch group, and every
    // path field is wide enough to read a path.
    auto left = [&](QWidget* w) { return w->mapTo(&dlg, QPoint(0, 0)).x(); };
    EXPECT_EQ(left(dlg.SourceStatic()), left(dlg.TargetStatic()));
    EXPECT_EQ(left(dlg.TargetStatic()), left(dlg.TemplateStatic()));
    EXPECT_GE(dlg.SourceStatic()->width(), 300);
    // A row that is off greys its value too; the status line keeps its height.
    dlg.BatchesCheck()->setChecked(false);
    EXPECT_FALSE(dlg.TargetStatic()->isEnabled());
    EXPECT_FALSE(dlg.TemplateStatic()->isEnabled());
    auto* status = dlg.findChild<QLabel*>("1320");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->minimumHeight(), status->maximumHeight());
    // Every "..." button says what it does.
    for (const char* id : {"1002", "1003", "1004"})
        EXPECT_FALSE(dlg.findChild<QPushButton*>(id)->toolTip().isEmpty()) << id;
    // It grows both ways.
    const QSize opening = dlg.size();
    dlg.resize(opening + QSize(200, 150));
    QApplication::processEvents();
    EXPECT_EQ(dlg.size(), opening + QSize(200, 150));
    if (const char* grabs = std::getenv("QRV_GRAB_DIR")) {
        dlg.resize(opening);
        dlg.BatchesCheck()->setChecked(true);
        QApplication::processEvents();
        dlg.grab().save(QString(grabs) + "/import-database.png");
    }

    // The database imported from last is where the next import starts.
    qrv::WriteSettingString("Import", "RiloSoftDatabase", "/data/old/rilosoft.mdb");
    CDlgImportRiloSoft again(2);
    EXPECT_EQ(again.SourceStatic()->GetText(), "/data/old/rilosoft.mdb");
}

TEST_F(ImportDialogTest, ImportFileDialogTemplateButtonHasATip)
{
    CImportDlg dlg;
    auto* choose = dlg.findChild<QPushButton*>(QString::number(CImportDlg::IDC_CHOOSE_TEMPLATE));
    ASSERT_NE(choose, nullptr);
    EXPECT_FALSE(choose->toolTip().isEmpty());
    // Each filter shows its patterns once.
    for (const QString& filter : dlg.nameFilters())
        EXPECT_EQ(filter.count('('), 1) << filter.toStdString();
}

namespace {
class NoStoredLanguage : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};
}  // namespace

// With QRV_GRAB_DIR set, the import dialogs are kept there as pictures in
// English and German (the longer texts), at their opening size.
TEST_F(ImportDialogTest, GrabsInEnglishAndGerman)
{
    const char* grabs = std::getenv("QRV_GRAB_DIR");
    if (!grabs)
        GTEST_SKIP() << "QRV_GRAB_DIR not set";
    NoStoredLanguage settings;
    qrv::CLanguageManager manager(&settings, QRV_BIN_DIR);
    for (const auto& [language, suffix] : {std::pair{0x409u, "en"}, std::pair{0x407u, "de"}}) {
        ASSERT_TRUE(manager.LoadLanguageLibrary(language).requestedLoaded);
        qrv::SetCurrentLanguageManager(&manager);
        {
            CDlgImportRiloSoft dlg(2);
            dlg.show();
            QApplication::processEvents();
            dlg.grab().save(QString("%1/import-database-%2.png").arg(grabs, suffix));
        }
        {
            CImportDlg dlg;
            dlg.show();
            QApplication::processEvents();
            dlg.grab().save(QString("%1/import-file-%2.png").arg(grabs, suffix));
        }
    }
    qrv::SetCurrentLanguageManager(nullptr);
}

// The title of the database import ("Importer RiloSoft/Brenix version 2")
// is read whole in every language: the dialog opens at least as wide as the
// title in bold with a title bar's icon and buttons beside it.
TEST_F(ImportDialogTest, TitleFitsInEveryLanguage)
{
    NoStoredLanguage settings;
    qrv::CLanguageManager manager(&settings, QRV_BIN_DIR);
    for (uint32_t language : {0x409u, 0x407u, 0x40cu, 0x410u, 0x40au, 0x804u}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(manager.LoadLanguageLibrary(language).requestedLoaded);
        qrv::SetCurrentLanguageManager(&manager);
        CDlgImportRiloSoft dlg(2);
        dlg.show();
        QApplication::processEvents();
        QFont bold = dlg.font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const int buttons = 4 * metrics.height();  // icon and three buttons at the least
        EXPECT_GE(dlg.width(), metrics.horizontalAdvance(dlg.windowTitle()) + buttons)
            << dlg.windowTitle().toStdString();
        if (const char* grabs = std::getenv("QRV_GRAB_DIR"))
            dlg.grab().save(QString("%1/import-database-title-%2.png").arg(grabs).arg(language, 0, 16));
    }
    qrv::SetCurrentLanguageManager(nullptr);
}
