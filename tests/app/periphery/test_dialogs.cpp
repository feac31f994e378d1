// The about box (texts, animation, folding credits), the system information
// sheet (the libraries with their versions, free space of local disks) and
// the tip of the day (reading on from where it stopped, kept in the
// settings), each grabbed to a picture when QRV_GRAB_DIR is set.
#include "app/periphery/aboutdlg.h"
#include "app/periphery/systeminfo.h"
#include "app/periphery/tipofthedaydlg.h"

#include "identity/productidentity.h"
#include "lang/languagelibrary.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"
#include "ui/controls/ownerbuttons.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <utime.h>

using namespace qrv::periphery;

namespace {

// Without the variable this does nothing, so the tests run the same with or without pictures. A
// failed save is not reported, which means the folder has to exist beforehand.
void GrabTo(QWidget& widget, const char* name)
{
    if (const char* dir = std::getenv("QRV_GRAB_DIR"))
        widget.grab().save(QString::fromUtf8(dir) + "/" + name);
}

// Settings in a fresh folder of their own.
class SettingsFixture : public ::testing::Test {
protected:
    // The folder is put into the environment before the registry is configured, so that a path
    // derived from it points into the temporary folder. The names come from the identity library,
    // which is why a failed load ends the set-up, and googletest then skips the test body.
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
        qrv::CProductIdentity identity;
        ASSERT_TRUE(identity.Load(QRV_BIN_DIR)) << identity.error();
        qrv::registry::Registry::instance().configure(identity.LocalRegistryName());
        qrv::SetSettingsRoots(identity.LocalRegistryName(), identity.GlobalRegistryLocation());
    }
    // A new folder for each test, so no tip position or time stamp is left over from the test
    // before.
    TempDir m_dir;
};

// Fixed texts instead of those of the installed product, so the expected strings in the tests do
// not depend on the identity library. showSystemInfo is left unset; the test for the button fills
// it in.
CAboutInfo SampleInfo()
{
    CAboutInfo info;
    info.titleWithLevel = QStringLiteral("Curaval (Professional)");
    info.version = QStringLiteral("4.0.94.0");
    info.copyright = QString::fromUtf8("Copyright © 1998-2008 Ostavik");
    return info;
}

}  // namespace

// --- About box ------------------------------------------------------------------

TEST(AboutBox, ShowsTheIdentityTextsAndOpensWithTheCreditsUnfolded)
{
    CAboutDlg about(SampleInfo());
    about.show();
    QApplication::processEvents();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Curaval (Professional)"));
    EXPECT_EQ(about.TitleStatic()->text(), QStringLiteral("Curaval (Professional)"));
    EXPECT_EQ(about.TitleStatic()->font().pixelSize(), 25);
    EXPECT_TRUE(about.TitleStatic()->font().bold());
    EXPECT_EQ(about.VersionStatic()->text(), QStringLiteral("4.0.94.0"));
    EXPECT_EQ(about.CopyrightStatic()->text(), QString::fromUtf8("Copyright © 1998-2008 Ostavik"));
    EXPECT_FALSE(about.TechSupportButton()->isVisible());
    EXPECT_TRUE(about.IsExpanded());
    EXPECT_TRUE(about.Credits()->isVisible());
    // Twenty lines: the three headings from the language table, the names,
    // the blank lines.
    const QStringList lines = about.Credits()->Lines();
    // An assertion and not an expectation, because the lines are indexed up to 19 below and a
    // shorter list would be read past its end.
    ASSERT_EQ(lines.size(), 20);
    // The digit after the first letter is the height multiple of the line and the text follows the
    // fourth comma. A lone "B" stands for a blank line.
    EXPECT_EQ(lines[0], QStringLiteral("Z1,0,0,0,Additional Software Development by "));
    EXPECT_TRUE(lines[10].startsWith(QStringLiteral("Z1,0,0,0,Built with Qt")));
    EXPECT_EQ(lines[12], QStringLiteral("Z1,0,0,0,Additional Technical Input by"));
    EXPECT_EQ(lines[9], QStringLiteral("B"));
    EXPECT_EQ(lines[19], QStringLiteral("B"));
    GrabTo(about, "about-start.png");
}

TEST(AboutBox, TheFlagRunsElevenFramesAndStaysOnTheLast)
{
    CAboutDlg about(SampleInfo());
    EXPECT_EQ(about.Animation()->Frame(), 0);
    EXPECT_TRUE(about.IsAnimating());
    // The timer handler is called directly, so this part needs no waiting. Eleven ticks lead from
    // frame 0 to frame 11, and the last one also stops the animation.
    for (int tick = 1; tick <= 11; ++tick) {
        about.OnTimer();
        EXPECT_EQ(about.Animation()->Frame(), tick);
    }
    EXPECT_FALSE(about.IsAnimating());
    // A late tick after the stop must neither start again at 0 nor run past the last frame.
    about.OnTimer();
    EXPECT_EQ(about.Animation()->Frame(), 11);

    // In real time: about 1.1 s.
    CAboutDlg live(SampleInfo());
    live.show();
    // Eleven ticks in about 1.1 s make about 100 ms each, so after half a second the frame is near
    // 5, well away from both ends.
    QTest::qWait(500);
    EXPECT_GT(live.Animation()->Frame(), 0);
    EXPECT_LT(live.Animation()->Frame(), 11);
    // Waits in steps of 50 ms until the animation stops, at most 5 s, so a slow machine gets more
    // time without holding up a fast one.
    for (int i = 0; i < 100 && live.IsAnimating(); ++i)
        QTest::qWait(50);
    EXPECT_EQ(live.Animation()->Frame(), 11);
    GrabTo(live, "about.png");
}

TEST(AboutBox, FoldingHidesTheCreditsAndShortensTheBox)
{
    CAboutDlg about(SampleInfo());
    about.show();
    QApplication::processEvents();
    // Height and top of the list are measured before folding, because afterwards the list is
    // hidden and the box is shorter.
    const int full = about.height();
    const int listTop = about.Credits()->geometry().top();
    about.OnMoreLess();
    QApplication::processEvents();
    EXPECT_FALSE(about.IsExpanded());
    EXPECT_FALSE(about.Credits()->isVisible());
    EXPECT_FALSE(about.Credits()->isEnabled());
    EXPECT_LT(about.height(), full);
    // The folded box ends about where the list began; 12 pixels are allowed for the margin below.
    EXPECT_LE(about.height(), listTop + 12);
    EXPECT_TRUE(about.SystemInfoButton()->isEnabled());
    EXPECT_EQ(about.MoreLess()->text(), QStringLiteral("&More"));
    GrabTo(about, "about-folded.png");
    about.OnMoreLess();
    QApplication::processEvents();
    EXPECT_TRUE(about.IsExpanded());
    EXPECT_TRUE(about.Credits()->isVisible());
    EXPECT_TRUE(about.Credits()->isEnabled());
    // Unfolding has to bring the old height back, with 2 pixels of tolerance.
    EXPECT_GE(about.height(), full - 2);
    EXPECT_EQ(about.MoreLess()->text(), QStringLiteral("&Less"));
}

TEST(AboutBox, CreditLinesTakeTheirHeightMultiple)
{
    CCreditsListBox list;
    list.AddLine(QStringLiteral("Z1,0,0,0,Plain"));
    list.AddLine(QStringLiteral("Z2,0,0,0,Double"));
    list.AddLine(QStringLiteral("Y0,10,20,30,Zero counts as one"));
    list.AddLine(QStringLiteral("B"));
    // The heights are compared with the list's own base height, since that may vary with the font.
    // The multiples 1, 2 and 0 then give one, two and again one base height, and a line without a
    // multiple gives one.
    const int base = list.BaseItemHeight();
    EXPECT_GE(base, 15);
    EXPECT_EQ(list.LineHeight(0), base);
    EXPECT_EQ(list.LineHeight(1), 2 * base);
    EXPECT_EQ(list.LineHeight(2), base);
    EXPECT_EQ(list.LineHeight(3), base);
}

TEST(AboutBox, SystemInfoButtonOpensTheSheet)
{
    CAboutInfo info = SampleInfo();
    int opened = 0;
    // The check on the owner sits inside the callback, as the pointer is only known there. The
    // counter tells a button that calls nothing from one that calls twice.
    info.showSystemInfo = [&](QWidget* owner) {
        ++opened;
        EXPECT_NE(owner, nullptr);
    };
    CAboutDlg about(std::move(info));
    about.SystemInfoButton()->click();
    EXPECT_EQ(opened, 1);
}

// --- System information ------------------------------------------------------------

TEST(SystemInformation, ListsQtAndOurOwnLibrariesWithTheirVersions)
{
    // The identity library as the program loads it.
    qrv::CProductIdentity identity;
    // Loading comes before collecting: the list shows what is loaded in the process, and txr.so is
    // only sure to be among it once the identity has loaded it.
    ASSERT_TRUE(identity.Load(QRV_BIN_DIR)) << identity.error();
    const std::vector<LoadedModule> modules = CollectLoadedModules(QRV_BIN_DIR);
    std::map<std::string, std::string> versions;
    std::set<std::string> paths;
    for (const LoadedModule& m : modules) {
        versions[m.file] = m.version;
        // insert() reports false for a path that is already in the set. Paths are compared and not
        // file names, since two folders may hold libraries of the same name.
        EXPECT_TRUE(paths.insert(m.path).second) << "listed twice: " << m.path;
        EXPECT_FALSE(m.version.empty()) << m.file;
    }
    ASSERT_TRUE(versions.count("libQt6Core.so.6")) << "Qt is not listed";
    // rfind() with position 0 can only match at the start, so this asks whether the listed version
    // begins with the version Qt reports at run time.
    EXPECT_EQ(versions["libQt6Core.so.6"].rfind(qVersion(), 0), 0u) << versions["libQt6Core.so.6"];
    EXPECT_TRUE(versions.count("libQt6Widgets.so.6"));
    ASSERT_TRUE(versions.count("txr.so")) << "the identity library is not listed";
    EXPECT_EQ(versions["txr.so"], "4.0.94.0");
    ASSERT_TRUE(versions.count("libc.so.6"));
    // npos means that no character other than digits and dots was found. An empty version would
    // pass here too, but the loop above has already ruled that out.
    EXPECT_EQ(versions["libc.so.6"].find_first_not_of("0123456789."), std::string::npos);
}

TEST(SystemInformation, FreeSpaceIsAWholeNumberWithItsUnit)
{
    // The unit changes at 1024 and at 1024 * 1024 bytes, and MB is the largest: 3 GB give 3072MB.
    // Fractions are rounded and not cut, so 1536 bytes (1.5 KB) give 2KB. One byte below a
    // megabyte is still counted in KB and comes out as 1024KB.
    const std::pair<uint64_t, const char*> cases[] = {
        {3ull << 30, "3072MB"},  {5000ull << 20, "5000MB"}, {(1ull << 20) - 1, "1024KB"},
        {1536, "2KB"},           {1024, "1KB"},             {1023, "1023Bytes"},
        {0, "0Bytes"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatFreeSpace(bytes).toStdString(), text) << bytes;
}

TEST(SystemInformation, OnlyLocalDisksAreListedEachOnce)
{
    TempDir dir;
    const std::string blank = (dir / "with blank").string();
    std::filesystem::create_directories(blank);
    // The mount table separates its fields by blanks, so a blank in a path is written there as the
    // octal code \040, which is 32. The result must hold the decoded path, and the folder is
    // really created for it.
    const std::string escaped = dir.path().string() + "/with\\040blank";
    // The root counts although its device is only "overlay", while proc, tmpfs and the network
    // share drop out. /dev/sda2 is kept at /usr, where it comes first, and not listed again at
    // /tmp. The points come out in the order of the table.
    const std::string mounts = "overlay / overlay rw 0 0\n"
                               "proc /proc proc rw 0 0\n"
                               "tmpfs /run tmpfs rw 0 0\n"
                               "/dev/sda2 /usr ext4 rw 0 0\n"
                               "/dev/sda2 /tmp ext4 rw 0 0\n"  // the same disk again
                               "server:/export /mnt nfs4 rw 0 0\n"
                               "/dev/sdb1 /var vfat rw 0 0\n"  // a removable stick
                               "/dev/sda3 /etc/hostname ext4 rw 0 0\n"  // a file mounted over a file
                               "/dev/nvme0n1p1 " + escaped + " xfs rw 0 0\n";
    // Decides by name which device is removable, so the result does not depend on the disks of the
    // machine running the test.
    const auto removable = [](const std::string& device) { return device == "/dev/sdb1"; };
    const std::vector<std::string> points = LocalMountPoints(mounts, removable);
    EXPECT_EQ(points, (std::vector<std::string>{"/", "/usr", blank}));
}

TEST(SystemInformation, OsReleaseValuesLoseTheirQuotes)
{
    // One line for each form: a comment, double quotes, no quotes, single quotes, a line without
    // an equals sign, and quotes escaped inside quotes. The line without the sign yields no entry,
    // and the escaped quotes stay in the value without their backslashes.
    const auto fields = ParseOsRelease("# comment\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n"
                                       "NAME='Plain'\nBAD\nVERSION=\"say \\\"12\\\"\"\n");
    EXPECT_EQ(fields.at("PRETTY_NAME"), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(fields.at("ID"), "debian");
    EXPECT_EQ(fields.at("NAME"), "Plain");
    EXPECT_EQ(fields.at("VERSION"), "say \"12\"");
    EXPECT_EQ(fields.count("BAD"), 0u);
}

TEST(SystemInformation, TheSheetFillsEachPageOnce)
{
    qrv::CProductIdentity identity;
    ASSERT_TRUE(identity.Load(QRV_BIN_DIR)) << identity.error();
    CHelpSystem sheet(QRV_BIN_DIR);
    sheet.show();
    QApplication::processEvents();
    QTreeWidget* data = sheet.DataList();
    // An assertion, because the first item is dereferenced right below.
    ASSERT_GE(data->topLevelItemCount(), 5);
    EXPECT_EQ(data->topLevelItem(0)->text(0), QStringLiteral("Operating System :"));
    EXPECT_FALSE(data->topLevelItem(0)->text(1).isEmpty());
    bool root = false;
    // The row of the root is searched for, as its place depends on the rows before it. The anchors
    // in the expression demand that the whole text is a number with its unit, such as "3072MB".
    for (int i = 0; i < data->topLevelItemCount(); ++i)
        root |= data->topLevelItem(i)->text(0) == QStringLiteral("Space Available /") &&
                data->topLevelItem(i)->text(1).contains(QRegularExpression(QStringLiteral("^\\d+(MB|KB|Bytes)$")));
    EXPECT_TRUE(root) << "no free space of the root";
    GrabTo(sheet, "sysinfo-system.png");

    // The list of libraries is still empty here; it is filled when its page is first opened.
    EXPECT_EQ(sheet.ModulesList()->topLevelItemCount(), 0);
    sheet.Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    const int rows = sheet.ModulesList()->topLevelItemCount();
    EXPECT_GT(rows, 5);
    // Leaving the page and coming back must not append the rows a second time, so the count stays
    // the same.
    sheet.Tabs()->setCurrentIndex(0);
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet.ModulesList()->topLevelItemCount(), rows);
    GrabTo(sheet, "sysinfo-libraries.png");
}

// --- Tip of the day -----------------------------------------------------------------

class TipOfTheDay : public SettingsFixture {
protected:
    // Replaces the whole file each time, and binary mode keeps the line ends as given. The stream
    // is a temporary that closes at the end of its statement, so the text is on disk before the
    // path is returned.
    std::string Write(const std::string& text)
    {
        const std::string path = (m_dir / "Tools.tip").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    // Making a dialog takes the next tip and moves the stored position on, so each call stands for
    // one start of the program.
    static QString TipOf(const std::string& file)
    {
        CTipOfTheDayDlg tip(file);
        return tip.TipText();
    }
};

TEST_F(TipOfTheDay, EachDialogMadeMovesOnByOneTipAndWrapsAround)
{
    // Only lines that begin with neither a semicolon, a blank nor a tab count as tips, and empty
    // lines are passed over. The second tip ends in \r\n, which must not become part of its text,
    // and the third has no line end at all.
    const std::string file = Write("; a comment\nFirst tip\n\n indented, no tip\n\ttabbed, no tip\r\nSecond tip\r\n"
                                   "Third tip");
    EXPECT_EQ(TipOf(file), QStringLiteral("First tip"));
    EXPECT_GT(qrv::ReadSettingInt("Tip", "FilePos", 0), 0);
    EXPECT_EQ(TipOf(file), QStringLiteral("Second tip"));
    EXPECT_EQ(TipOf(file), QStringLiteral("Third tip"));
    EXPECT_EQ(TipOf(file), QStringLiteral("First tip"));

    // The Next button walks on and round, and the position is kept.
    CTipOfTheDayDlg tip(file);
    EXPECT_EQ(tip.TipText(), QStringLiteral("Second tip"));
    tip.NextTipButton()->click();
    EXPECT_EQ(tip.TipText(), QStringLiteral("Third tip"));
    tip.NextTipButton()->click();
    EXPECT_EQ(tip.TipText(), QStringLiteral("First tip"));
}

TEST_F(TipOfTheDay, ANewTipsFileIsReadFromItsFirstTip)
{
    const std::string file = Write("One\nTwo\nThree\n");
    EXPECT_EQ(TipOf(file), QStringLiteral("One"));
    EXPECT_EQ(TipOf(file), QStringLiteral("Two"));
    const std::string stamp = qrv::ReadSettingString("Tip", "TimeStamp");
    EXPECT_FALSE(stamp.empty());
    // The stamp is kept as text; a digit at its end shows that no line end was stored with it.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp.back())));  // "... 2026", no line end
    // An updated file (another time stamp) starts again at its first tip.
    Write("Alpha\nBeta\nGamma\n");
    // The time is set by hand, since two writes shortly after each other could carry the same
    // stamp. With the old position, right after "Two" at byte 8, reading would go on in the middle
    // of "Beta" instead of starting at "Alpha".
    utimbuf times{1000000000, 1000000000};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
    EXPECT_EQ(TipOf(file), QStringLiteral("Alpha"));
    EXPECT_EQ(qrv::ReadSettingString("Tip", "TimeStamp"), TipsTimeStampText(1000000000));
    // The new stamp has been stored along with the position, so the next dialog goes on and does
    // not start over.
    EXPECT_EQ(TipOf(file), QStringLiteral("Beta"));
}

TEST_F(TipOfTheDay, TheCheckBoxOpensUncheckedAndCloseStoresItsOpposite)
{
    const std::string file = Write("Tip\n");
    qrv::WriteSettingInt("Tip", "StartUp", 1);
    {
        // StartUp is 1 here and the box still opens unchecked: it does not show the stored value.
        // A ticked box stores 0 on closing, an unticked one 1.
        CTipOfTheDayDlg tip(file);
        EXPECT_FALSE(tip.StartUpCheck()->isChecked());
        EXPECT_FALSE(tip.ShowAtStartUp());
        tip.StartUpCheck()->setChecked(true);
        tip.accept();
    }
    EXPECT_EQ(qrv::ReadSettingInt("Tip", "StartUp", -1), 0);
    {
        // Now 0 is stored and the box opens unchecked all the same, so closing without touching it
        // sets StartUp back to 1.
        CTipOfTheDayDlg tip(file);
        EXPECT_FALSE(tip.StartUpCheck()->isChecked());
        tip.accept();
    }
    // The default of -1 is neither of the two stored values, so a missing entry cannot pass for a
    // 0 or a 1.
    EXPECT_EQ(qrv::ReadSettingInt("Tip", "StartUp", -1), 1);
    {
        // Escape keeps what was stored.
        CTipOfTheDayDlg tip(file);
        tip.StartUpCheck()->setChecked(true);
        tip.reject();
    }
    EXPECT_EQ(qrv::ReadSettingInt("Tip", "StartUp", -1), 1);
}

TEST_F(TipOfTheDay, MissingEmptyAndOverlongFiles)
{
    {
        CTipOfTheDayDlg tip((m_dir / "none.tip").string());
        EXPECT_EQ(tip.TipText(), QStringLiteral("Tips file does not exist in the prescribed directory"));
        EXPECT_FALSE(tip.NextTipButton()->isEnabled());
    }
    {
        // This file exists but has no line that counts as a tip, so it gets a message of its own.
        // The Next button is disabled as it is for a missing file.
        CTipOfTheDayDlg tip(Write("; only comments\n\n  and indented lines\n"));
        EXPECT_EQ(tip.TipText(), QStringLiteral("The tips file holds no tips."));
        EXPECT_FALSE(tip.NextTipButton()->isEnabled());
    }
    {
        // A tip is cut at 1000 characters and the other 500 are dropped: the next tip is "short"
        // and not the rest of the long line.
        const std::string longTip(1500, 'x');
        CTipOfTheDayDlg tip(Write(longTip + "\nshort\n"));
        EXPECT_EQ(tip.TipText().size(), 1000);
        tip.NextTipButton()->click();
        EXPECT_EQ(tip.TipText(), QStringLiteral("short"));
    }
    {
        // A stored position past the end goes round to the start.
        qrv::WriteSettingInt("Tip", "FilePos", 1 << 20);
        CTipOfTheDayDlg tip(Write("Only\n"));
        EXPECT_EQ(tip.TipText(), QStringLiteral("Only"));
    }
}

TEST_F(TipOfTheDay, TheShippedTipsFilesHoldTipsInEnglishAndGerman)
{
    const std::string english = TipsFilePath(QRV_BIN_DIR);
    EXPECT_EQ(std::filesystem::path(english).filename(), "Tools.tip");
    std::set<QString> seen;
    {
        CTipOfTheDayDlg tip(english);
        // Forty steps go round a file with fewer tips, which does no harm because the set keeps
        // each text once. The count below then requires at least 20 different tips.
        for (int i = 0; i < 40; ++i) {
            EXPECT_FALSE(tip.TipText().isEmpty());
            // The length is measured in UTF-8 bytes here, where a letter such as an umlaut counts
            // as two.
            EXPECT_LE(tip.TipText().toUtf8().size(), 1000);
            seen.insert(tip.TipText());
            tip.NextTipButton()->click();
        }
        tip.show();
        QApplication::processEvents();
        GrabTo(tip, "tip-of-the-day.png");
    }
    EXPECT_GE(seen.size(), 20u);

    // Reports no stored language and stores none, so the language is decided by the explicit load
    // below and no settings are changed by it.
    struct NoSettings : qrv::ILanguageSettings {
        std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
        void WriteStoredLanguageId(uint32_t) override {}
    } settings;
    qrv::CLanguageManager manager(&settings, QRV_BIN_DIR);
    // 0x407 is 1031, German. requestedLoaded makes sure that this very language was loaded and no
    // other took its place.
    ASSERT_TRUE(manager.LoadLanguageLibrary(0x407).requestedLoaded);
    qrv::SetCurrentLanguageManager(&manager);
    qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
    // The same call as for English; the file name now differs because it depends on the language
    // in force.
    const std::string german = TipsFilePath(QRV_BIN_DIR);
    {
        EXPECT_EQ(std::filesystem::path(german).filename(), "Tools-de.tip");
        CTipOfTheDayDlg tip(german);
        EXPECT_EQ(tip.windowTitle(), QString::fromUtf8("Hinweise & Tipps"));
        EXPECT_FALSE(seen.count(tip.TipText()));
        tip.show();
        QApplication::processEvents();
        GrabTo(tip, "tip-of-the-day-de.png");
    }
    // Manager and loader are set globally, while the manager is a local of this test. Both are
    // taken back before it goes out of scope, or later tests would reach a destroyed object and
    // get German texts.
    qrv::SetCurrentLanguageManager(nullptr);
    qrv::SetStringLoader(nullptr);
}

TEST(AboutBox, InGermanTheBoxAndTheSheetTakeTheirTextsFromTheLanguageTable)
{
    struct NoSettings : qrv::ILanguageSettings {
        std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
        void WriteStoredLanguageId(uint32_t) override {}
    } settings;
    qrv::CLanguageManager manager(&settings, QRV_BIN_DIR);
    ASSERT_TRUE(manager.LoadLanguageLibrary(0x407).requestedLoaded);
    // The language has to be in force before the dialogs are made, since they take their texts
    // from it. The block below ends their lives before the manager is taken away again.
    qrv::SetCurrentLanguageManager(&manager);
    qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
    {
        CAboutDlg about(SampleInfo());
        about.show();
        // Eleven ticks bring the flag to its last frame, so the picture shows the finished box
        // without waiting for the timer.
        for (int i = 0; i < 11; ++i)
            about.OnTimer();
        QApplication::processEvents();
        EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Info über Curaval (Professional)"));
        EXPECT_EQ(about.SystemInfoButton()->text(), QStringLiteral("&Systeminfo..."));
        GrabTo(about, "about-de.png");
        CHelpSystem sheet(QRV_BIN_DIR);
        sheet.show();
        QApplication::processEvents();
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Systeminformationen"));
        EXPECT_EQ(sheet.DataList()->topLevelItem(0)->text(0), QStringLiteral("Betriebssystem :"));
        GrabTo(sheet, "sysinfo-de.png");
    }
    qrv::SetCurrentLanguageManager(nullptr);
    qrv::SetStringLoader(nullptr);
}
