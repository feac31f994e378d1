// The help: which file or address opens per language and context, with the
// HTML help present, only the PDF manual, or neither; the contents follow
// the current help context; F1 asks for the topic of the marked page around
// the focus, else for the contents.
#include "ui/common/help.h"

#include "tests/support/tempdir.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using qrv::CHelp;

void Touch(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// A help over a temporary folder whose opener and missing-help report only
// record what they were asked.
struct HelpRig {
    TempDir dir;
    uint16_t language = 1033;
    uint32_t context = 0;
    bool openerWorks = true;
    std::vector<QUrl> opened;
    int missingReports = 0;
    std::vector<QUrl> openFailures;
    CHelp help;

    HelpRig()
        : help(CHelp::Environment{{(dir.path() / "missing").string(), dir.path().string()},
                                  [this] { return language; },
                                  [this] { return context; },
                                  [] { return std::string("https://example.test/product"); },
                                  [] { return nullptr; }})
    {
        help.SetOpener([this](const QUrl& url) {
            opened.push_back(url);
            return openerWorks;
        });
        help.SetMissingHelpReport([this](QWidget*) { ++missingReports; });
        help.SetOpenFailureReport([this](QWidget*, const QUrl& url) { openFailures.push_back(url); });
    }
    std::string Opened() const
    {
        if (opened.size() != 1)
            return "opened " + std::to_string(opened.size()) + " times";
        const QUrl& url = opened.front();
        // Folder and file name: "qj409/ovens.html", "qj407.pdf".
        std::string name = url.toString().toStdString();
        if (url.isLocalFile()) {
            const std::filesystem::path path = url.toLocalFile().toStdString();
            name = path.extension() == ".pdf" ? path.filename().string()
                                              : (path.parent_path().filename() / path.filename()).string();
        }
        return url.hasFragment() ? name + "#" + url.fragment().toStdString() : name;
    }
};

TEST(HelpFiles, NamesFollowTheLanguageInLowerCaseHexadecimal)
{
    EXPECT_EQ(CHelp::HtmlHelpFileName(1033), "qj409/index.html");
    EXPECT_EQ(CHelp::HtmlHelpFileName(1031), "qj407/index.html");
    EXPECT_EQ(CHelp::HelpFolderName(1036), "qj40c");
    EXPECT_EQ(CHelp::PdfManualFileName(1034), "qj40a.pdf");
    EXPECT_EQ(CHelp::PdfManualFileName(2052), "qj804.pdf");
}

struct TopicCase {
    const char* name;
    uint16_t language;
    std::vector<std::string> files;  // present in the help folder
    uint32_t context;
    bool openerWorks;
    const char* expectOpened;  // null: nothing opens
    bool expectMissingReport;
};

class HelpTopic : public ::testing::TestWithParam<TopicCase> {};

TEST_P(HelpTopic, OpensTheRightFile)
{
    const TopicCase& c = GetParam();
    HelpRig rig;
    rig.language = c.language;
    rig.openerWorks = c.openerWorks;
    for (const std::string& file : c.files)
        Touch(rig.dir / file);
    rig.help.ShowHelpTopic(c.context);
    if (c.expectOpened)
        EXPECT_EQ(rig.Opened(), c.expectOpened);
    else
        EXPECT_TRUE(rig.opened.empty() || !c.openerWorks);
    EXPECT_EQ(rig.missingReports, c.expectMissingReport ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HelpTopic,
    ::testing::Values(
        TopicCase{"HtmlAtContext", 1033, {"qj409/index.html", "qj409/ovens.html", "qj409.pdf"}, 72160, true,
                  "qj409/ovens.html#72160", false},
        TopicCase{"HtmlContextZeroIsTheContents", 1033, {"qj409/index.html"}, 0, true, "qj409/index.html", false},
        // A context the manual does not know opens the contents, no fragment.
        TopicCase{"UnknownContextIsTheContents", 1033, {"qj409/index.html", "qj409/ovens.html"}, 99999, true,
                  "qj409/index.html", false},
        TopicCase{"GermanHtml", 1031,
                  {"qj409/index.html", "qj409/profile-sheet.html", "qj407/index.html", "qj407/profile-sheet.html"},
                  62020, true, "qj407/profile-sheet.html#62020", false},
        // A set being translated borrows the English page it lacks.
        TopicCase{"GermanSetWithoutThePage", 1031, {"qj409/index.html", "qj409/profile-sheet.html", "qj407/index.html"},
                  62020, true, "qj409/profile-sheet.html#62020", false},
        // The manual takes no context; the language's manual comes before English.
        TopicCase{"GermanOnlyPdf", 1031, {"qj409/index.html", "qj407.pdf"}, 62020, true, "qj407.pdf", false},
        TopicCase{"ChineseOnlyPdf", 2052, {"qj804.pdf"}, 41720, true, "qj804.pdf", false},
        // A language without help of its own gets the English help.
        TopicCase{"FrenchFallsBackToEnglish", 1036, {"qj409/index.html", "qj409/ovens.html", "qj409.pdf"}, 72160, true,
                  "qj409/ovens.html#72160", false},
        TopicCase{"FrenchFallsBackToTheEnglishPdf", 1036, {"qj409.pdf"}, 72160, true, "qj409.pdf", false},
        // A file with the old single-page name is not a help set.
        TopicCase{"OldSinglePageIsNoSet", 1033, {"qj409.html"}, 72160, true, nullptr, true},
        TopicCase{"NothingAtAll", 1033, {}, 0, true, nullptr, true},
        // A manual that no reader opens is reported like a missing one.
        TopicCase{"PdfWithoutReader", 1033, {"qj409.pdf"}, 72160, false, "qj409.pdf", true}),
    [](const ::testing::TestParamInfo<TopicCase>& info) { return std::string(info.param.name); });

TEST(Help, ShowHtmlHelpSaysWhetherTheHtmlHelpExists)
{
    HelpRig rig;
    EXPECT_FALSE(rig.help.ShowHtmlHelp(72160));
    EXPECT_TRUE(rig.opened.empty());
    Touch(rig.dir / "qj409/index.html");
    Touch(rig.dir / "qj409/ovens.html");
    EXPECT_TRUE(rig.help.ShowHtmlHelp(72160));
    EXPECT_EQ(rig.Opened(), "qj409/ovens.html#72160");
}

TEST(Help, ContentsFollowTheCurrentContextAndTheFirstFolderWins)
{
    HelpRig rig;
    Touch(rig.dir / "qj409/index.html");
    Touch(rig.dir / "qj409/profiles.html");
    Touch(rig.dir / "missing" / "qj409/index.html");
    Touch(rig.dir / "missing" / "qj409/profiles.html");
    rig.context = 41720;
    rig.help.OnHelpContents();
    ASSERT_EQ(rig.Opened(), "qj409/profiles.html#41720");
    EXPECT_EQ(rig.opened.front().toLocalFile().toStdString(), (rig.dir / "missing" / "qj409/profiles.html").string());
}

TEST(Help, WebPageUsingHelpAndFinder)
{
    HelpRig rig;
    rig.help.OnWebPage();
    EXPECT_EQ(rig.Opened(), "https://example.test/product");
    rig.opened.clear();
    // No reader help: nothing opens and nothing is reported.
    rig.help.OnUsingHelp();
    EXPECT_TRUE(rig.opened.empty());
    EXPECT_EQ(rig.missingReports, 0);
    Touch(rig.dir / "acrohelp.pdf");
    rig.help.OnUsingHelp();
    EXPECT_EQ(rig.Opened(), "acrohelp.pdf");
    rig.opened.clear();
    Touch(rig.dir / "qj409/index.html");
    rig.context = 72150;
    rig.help.OnHelpFinder();
    EXPECT_EQ(rig.Opened(), "qj409/index.html");
}

// Help that is there but that no program shows (no web browser installed)
// says so, naming what failed, instead of doing nothing.
TEST(Help, AFailureToShowTheHelpOrTheWebPageIsReported)
{
    HelpRig rig;
    rig.openerWorks = false;
    Touch(rig.dir / "qj409/index.html");
    Touch(rig.dir / "qj409/ovens.html");
    EXPECT_TRUE(rig.help.ShowHtmlHelp(72160));
    ASSERT_EQ(rig.openFailures.size(), 1u);
    EXPECT_EQ(std::filesystem::path(rig.openFailures[0].toLocalFile().toStdString()).filename(), "ovens.html");
    EXPECT_EQ(rig.missingReports, 0) << "the help file is there";
    rig.help.OnWebPage();
    ASSERT_EQ(rig.openFailures.size(), 2u);
    EXPECT_EQ(rig.openFailures[1].toString().toStdString(), "https://example.test/product");
    // A working opener reports nothing.
    rig.openerWorks = true;
    rig.help.OnHelpContents();
    EXPECT_EQ(rig.openFailures.size(), 2u);
}

TEST(Help, TheOpenFailureMessageNamesTheFileInTheLanguageTable)
{
    // Without a language library the English text, with the path in it.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/opt/help/qj409.html"));
    QString shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->reject();
        }
    });
    answer.start(20);
    CHelp::ShowOpenFailure(nullptr, url);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/opt/help/qj409.html could not be shown"))) << shown.toStdString();
}

// F1: a window with two marked pages in a tab widget and a field outside.
TEST(F1Help, AsksForTheMarkedPageAroundTheFocusElseTheContents)
{
    HelpRig rig;
    Touch(rig.dir / "qj409/index.html");
    Touch(rig.dir / "qj409/ovens.html");
    rig.context = 72150;
    qrv::SetHelp(&rig.help);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget;
    auto* first = new QWidget;
    auto* second = new QWidget;
    auto* firstEdit = new QLineEdit(first);
    auto* secondEdit = new QLineEdit(second);
    tabs->addTab(first, QStringLiteral("First"));
    tabs->addTab(second, QStringLiteral("Second"));
    auto* outside = new QLineEdit;
    layout->addWidget(tabs);
    layout->addWidget(outside);
    qrv::SetHelpContext(first, 72160);
    qrv::SetHelpContext(second, 72170);
    qrv::InstallF1Help(&window);
    window.show();
    QApplication::setActiveWindow(&window);

    struct Press {
        QWidget* at;
        const char* expect;
    };
    tabs->setCurrentIndex(0);
    for (const Press& p : {Press{firstEdit, "qj409/ovens.html#72160"}, Press{outside, "qj409/ovens.html#72150"},
                           Press{tabs->tabBar(), "qj409/ovens.html#72150"}}) {
        rig.opened.clear();
        p.at->setFocus();
        QTest::keyClick(p.at, Qt::Key_F1);
        EXPECT_EQ(rig.Opened(), p.expect) << p.expect;
    }
    tabs->setCurrentIndex(1);
    rig.opened.clear();
    secondEdit->setFocus();
    QTest::keyClick(secondEdit, Qt::Key_F1);
    EXPECT_EQ(rig.Opened(), "qj409/ovens.html#72170");

    // A dialog over the window has help of its own: the key is left alone.
    QDialog dialog(firstEdit);
    auto* dialogEdit = new QLineEdit(&dialog);
    dialog.show();
    rig.opened.clear();
    QTest::keyClick(dialogEdit, Qt::Key_F1);
    EXPECT_TRUE(rig.opened.empty());
    dialog.hide();

    // Outside a window with F1 help the key is left alone.
    QLineEdit stray;
    stray.show();
    rig.opened.clear();
    QTest::keyClick(&stray, Qt::Key_F1);
    EXPECT_TRUE(rig.opened.empty());
    qrv::SetHelp(nullptr);
}

TEST(F1Help, NothingHappensWithoutAnInstalledHelp)
{
    qrv::SetHelp(nullptr);
    QWidget window;
    auto* edit = new QLineEdit(&window);
    qrv::SetHelpContext(&window, 72160);
    qrv::InstallF1Help(&window);
    window.show();
    QTest::keyClick(edit, Qt::Key_F1);  // no crash, no help
    EXPECT_EQ(qrv::HelpContextAt(edit, &window), 72160u);
    qrv::SetHelpContext(&window, 0);
    EXPECT_EQ(qrv::HelpContextAt(edit, &window), 0u);
}

}  // namespace
