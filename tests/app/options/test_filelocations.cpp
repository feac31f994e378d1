// The file locations page: the twelve folders, the questions before a
// change, refusing another library's folder, making a missing folder with
// consent, and the shortened paths.
#include "tests/app/options/optionstest.h"

#include "app/options/programoptions.h"

#include <QFontMetrics>
#include <QListWidget>

using namespace optionstest;

namespace {

// Drives the page through Modify, which plants a folder picker that answers at once, selects a row
// and runs OnModify. What the page then asks is answered from ui.answers and kept in ui.messages,
// and the outcome is read both from the list and from the stored Path values. Rows and folder
// numbers differ: the list shows the folders in an order of its own, so row 3 is folder 4 and row
// 4 is folder 8. SetUp has to write the settings before the page loads them.
class FileLocations : public OptionsFixture {
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        page.LoadPage();
    }
    void TearDown() override
    {
        // The picker is set through a static call and refers to locals of Modify, so it must not
        // outlast the test.
        CProgramOptionsFileLocations::SetFolderChooser(nullptr);
        OptionsFixture::TearDown();
    }
    // Picks `folder` for the kind in list row `row`; true when the picker ran.
    bool Modify(int row, const std::string& folder)
    {
        // Tests assert this flag, so a change that never reached the picker can't pass for a
        // refused one.
        bool asked = false;
        CProgramOptionsFileLocations::SetFolderChooser([&](std::string& path, QWidget*) {
            asked = true;
            path = folder;
            return true;
        });
        page.List()->setCurrentRow(row);
        page.OnModify();
        return asked;
    }
    // Declared before the page, so the language is in force when the page is built and until it is
    // gone.
    Language english{1033};
    CProgramOptionsFileLocations page;
};

}  // namespace

TEST_F(FileLocations, ListsTheTwelveFoldersInTheirOrder)
{
    ASSERT_EQ(page.List()->count(), 12);
    // Folder number by row: row 4 holds 8, so its path must be the one SetUp stored for lib8.
    const int folders[12] = {0, 1, 3, 4, 8, 2, 5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(page.List()->Path(i).toStdString(), (dir / ("lib" + std::to_string(folders[i]))).string() + "/");
        EXPECT_EQ(page.List()->item(i)->toolTip(), page.List()->Path(i));
    }
    EXPECT_EQ(page.List()->Label(0), "Oven Configuration");
    EXPECT_EQ(page.List()->Label(11), "Path to Export");
    EXPECT_EQ(page.List()->currentRow(), 0);
}

TEST_F(FileLocations, QuestionsBeforeAChangeAndWhatIsStored)
{
    const std::string fresh = (dir / "fresh").string() + "/";
    std::filesystem::create_directories(fresh);
    const std::string update = "Are you sure that you wish to update this path?\n(Some templates may use this path as a relative offset.)";
    struct Case {
        int row;
        std::string folder;
        std::deque<int> answers;
        std::vector<std::string> questions;  // prefixes
        bool stored;
    };
    // In the last case Yes to the update question leads on to the root folder question, and No
    // there keeps lib0.
    const Case cases[] = {
        {3, fresh, {}, {}, true},                                       // Templates: no question
        {0, fresh, {qrv::IDNO}, {update}, false},                       // Ovens: No keeps the folder
        {0, fresh, {qrv::IDYES}, {update}, true},
        {3, "/", {qrv::IDNO}, {"Root folders such as '/'"}, false},   // a root folder
        {0, "/", {qrv::IDYES, qrv::IDNO}, {update, "Root folders such as '/'"}, false},
    };
    for (const Case& c : cases) {
        // Writes the twelve folders afresh and reloads the page, so a path stored by one case
        // isn't the starting point of the next.
        SetUp();
        ui.messages.clear();
        ui.answers = c.answers;
        const int folder = CProgramOptionsFileLocations::Kinds()[size_t(c.row)].folder;
        const std::string before = Stored("Path", std::to_string(folder));
        ASSERT_TRUE(Modify(c.row, c.folder));
        ASSERT_EQ(ui.messages.size(), c.questions.size()) << c.row << " " << c.folder;
        for (size_t i = 0; i < c.questions.size(); ++i)
            EXPECT_EQ(ui.messages[i].rfind(c.questions[i], 0), 0u) << ui.messages[i];
        EXPECT_EQ(Stored("Path", std::to_string(folder)), c.stored ? c.folder : before) << c.row;
        EXPECT_EQ(page.List()->Path(c.row).toStdString(), c.stored ? c.folder : before);
        // A library folder gets its desktop.ini; nothing is written into a
        // folder the user did not confirm.
        EXPECT_EQ(std::filesystem::exists(fresh + "desktop.ini"), c.stored && qrv::FolderIconIndex(folder) >= 0) << c.row;
        // The cases share this folder; a file left here would fail the next case that expects
        // none.
        std::filesystem::remove(fresh + "desktop.ini");
    }
}

TEST_F(FileLocations, AnotherLibrarysFolderIsRefused)
{
    const std::string ovens = (dir / "lib0").string() + "/";
    ASSERT_TRUE(Modify(3, ovens));  // Templates into the ovens' folder
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("Oven Configuration"), std::string::npos) << ui.messages[0];
    EXPECT_EQ(Stored("Path", "4"), (dir / "lib4").string() + "/");
    EXPECT_FALSE(std::filesystem::exists(ovens + "desktop.ini"));
    // The plain folders may share one.
    ui.messages.clear();
    // Passed without a closing slash but stored with one.
    ASSERT_TRUE(Modify(10, (dir / "lib11").string()));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Stored("Path", "10"), (dir / "lib11").string() + "/");
}

TEST_F(FileLocations, AMissingFolderIsMadeOnlyWithConsent)
{
    // Neither new nor profiles exists, so consent has to make both levels.
    const std::string missing = (dir / "new" / "profiles").string() + "/";
    ui.answers = {qrv::IDNO};
    ASSERT_TRUE(Modify(4, missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(Stored("Path", "8"), (dir / "lib8").string() + "/");
    ui.answers = {qrv::IDYES};
    ASSERT_TRUE(Modify(4, missing));
    EXPECT_TRUE(std::filesystem::is_directory(missing));
    EXPECT_EQ(Stored("Path", "8"), missing);
    // A file is no folder.
    std::ofstream(dir / "plain.txt") << "x";
    ui.messages.clear();
    ASSERT_TRUE(Modify(4, (dir / "plain.txt").string()));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(Stored("Path", "8"), missing);
}

TEST_F(FileLocations, ALongPathShowsItsFirstFolderDotsAndItsEnd)
{
    const QFontMetrics metrics(page.font());
    const QString path = QStringLiteral("/home/operator/libraries/line 4/profiles/2026/");
    EXPECT_EQ(CPathListBox::ShortenedPath(path, metrics, 2000), path);
    const QString shown = CPathListBox::ShortenedPath(path, metrics, metrics.horizontalAdvance(QStringLiteral("/home/...profiles/2026/")));
    EXPECT_EQ(shown, QStringLiteral("/home/...profiles/2026/"));
}
