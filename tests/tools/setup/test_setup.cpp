// The installer front end: which links run which of its fixed actions, the
// page of the user's language with the product's texts, and the window
// driving the real desktop and package tools (stand-ins on PATH record what
// they were asked to do).
#include "tools/setup/installpage.h"
#include "tools/setup/serialadapter.h"
#include "tools/setup/setuplinks.h"
#include "tools/setup/setupwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace qrv::setup;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An installation folder with a page, documents, a folder, programs and a
// link that leads out of it; beside it a file that must stay out of reach.
class SetupFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_folder = m_root.filePath(QStringLiteral("medium"));
        WriteFile(m_folder + "/install.htm", "<html><body><h1>*product*</h1><p>*copy*</p>"
                                             "<a href=\"cmd:install\">Install</a></body></html>");
        WriteFile(m_folder + "/install407.htm", "<html><body><h1>Willkommen</h1></body></html>");
        WriteFile(m_folder + "/readme.txt", "read me\n");
        WriteFile(m_folder + "/user guide.pdf", "%PDF-1.4\n");
        WriteFile(m_folder + "/help/qj409.html", "<html><body>help</body></html>");
        WriteFile(m_folder + "/help/second.htm", "<html><body><a href=\"../install.htm\">back</a></body></html>");
        WriteFile(m_folder + "/tool.sh", "#!/bin/sh\necho hi\n", true);
        WriteFile(m_folder + "/fake.pdf", QByteArray("\x7f" "ELF\x02\x01\x01", 7), true);
        WriteFile(m_folder + "/setup", QByteArray("\x7f" "ELF\x02\x01\x01", 7), true);
        QDir().mkpath(m_folder + "/Drivers");
        WriteFile(m_root.filePath("secret.txt"), "private\n");
        WriteFile(m_root.filePath("secret.htm"), "<html>private</html>");
        QFile::link(m_root.filePath("secret.txt"), m_folder + "/outside.txt");
        QFile::link(m_root.path(), m_folder + "/up");
    }

    QString Canonical(const QString& relative) const { return QFileInfo(m_folder + "/" + relative).canonicalFilePath(); }

    QTemporaryDir m_root;
    QString m_folder;
};

TEST_F(SetupFolder, LinksRunOnlyThePagesFixedActionsOnFilesOfTheFolder)
{
    struct Case {
        const char* href;
        LinkAction action;
        const char* target;  // relative to the folder; "" for none
    };
    const Case cases[] = {
        {"cmd:about", LinkAction::About, ""},
        {"CMD:ABOUT", LinkAction::About, ""},
        {"cmd:aboutx", LinkAction::Refused, ""},
        {"cmd:exit", LinkAction::Exit, ""},
        {"Cmd:Exit", LinkAction::Exit, ""},
        {"cmd:exereadme.txt", LinkAction::OpenDocument, "readme.txt"},
        {"cmd:exeuser%20guide.pdf", LinkAction::OpenDocument, "user guide.pdf"},
        {"cmd:exehelp/qj409.html", LinkAction::OpenDocument, "help/qj409.html"},
        // Outside the folder, by dots, escapes, an absolute path or a link.
        {"cmd:exe../secret.txt", LinkAction::Refused, ""},
        {"cmd:exe%2e%2e/secret.txt", LinkAction::Refused, ""},
        {"cmd:exe/etc/passwd", LinkAction::Refused, ""},
        {"cmd:exe~/secret.txt", LinkAction::Refused, ""},
        {"cmd:exeoutside.txt", LinkAction::Refused, ""},
        {"cmd:exeup/secret.txt", LinkAction::Refused, ""},
        // Programs, whatever they are called, are never started.
        {"cmd:exetool.sh", LinkAction::Refused, ""},
        {"cmd:exefake.pdf", LinkAction::Refused, ""},
        {"cmd:exesetup", LinkAction::Refused, ""},
        {"cmd:exemissing.pdf", LinkAction::Refused, ""},
        {"cmd:exe", LinkAction::Refused, ""},
        {"cmd:explore", LinkAction::OpenFolder, "."},
        {"cmd:exploreDrivers", LinkAction::OpenFolder, "Drivers"},
        {"cmd:explore..", LinkAction::Refused, ""},
        {"cmd:exploreup", LinkAction::Refused, ""},
        {"cmd:explorereadme.txt", LinkAction::Refused, ""},
        {"cmd:install", LinkAction::Install, ""},
        {"cmd:install;rm -rf ~", LinkAction::Install, ""},
        {"cmd:download", LinkAction::SerialAdapter, ""},
        {"https://www.example.com/downloads/software/usbdrivers/*", LinkAction::SerialAdapter, ""},
        // Commands the page does not have.
        {"cmd:run /bin/sh", LinkAction::Refused, ""},
        {"cmd:", LinkAction::Refused, ""},
        {"cmd:shell", LinkAction::Refused, ""},
        // Other links: pages of the folder, anchors, the web; nothing else.
        {"help/second.htm", LinkAction::ShowPage, "help/second.htm"},
        {"install407.htm", LinkAction::ShowPage, "install407.htm"},
        {"../secret.htm", LinkAction::Refused, ""},
        {"readme.txt", LinkAction::Refused, ""},
        {"#top", LinkAction::ScrollToAnchor, ""},
        {"https://www.example.com/support", LinkAction::WebLink, ""},
        {"mailto:support@example.com", LinkAction::WebLink, ""},
        {"file:///bin/sh", LinkAction::Refused, ""},
        {"javascript:alert(1)", LinkAction::Refused, ""},
        {"data:text/html,<b>x</b>", LinkAction::Refused, ""},
        {"ftp://example.com/x", LinkAction::Refused, ""},
        {"https://", LinkAction::Refused, ""},
    };
    for (const Case& c : cases) {
        const Link link = ClassifyLink(QString::fromUtf8(c.href), m_folder);
        EXPECT_EQ(int(link.action), int(c.action)) << c.href << ": " << link.reason.toStdString();
        if (*c.target && c.action != LinkAction::Refused) {
            EXPECT_EQ(link.target, Canonical(QString::fromUtf8(c.target))) << c.href;
        }
        if (c.action == LinkAction::Refused) {
            EXPECT_FALSE(link.reason.isEmpty()) << c.href;
        }
    }
    // A file link to a page of the folder is a page; one elsewhere is not.
    EXPECT_EQ(ClassifyLink(QUrl::fromLocalFile(m_folder + "/install.htm").toString(), m_folder).action,
              LinkAction::ShowPage);
    EXPECT_EQ(ClassifyLink(QUrl::fromLocalFile(m_root.filePath("secret.htm")).toString(), m_folder).action,
              LinkAction::Refused);
    // Relative to the page shown: back up to the folder's page, never above it.
    const Link back = ClassifyLink("../install.htm", m_folder, m_folder + "/help/second.htm");
    EXPECT_EQ(back.action, LinkAction::ShowPage);
    EXPECT_EQ(back.target, Canonical("install.htm"));
    EXPECT_EQ(ClassifyLink("../../secret.htm", m_folder, m_folder + "/help/second.htm").action, LinkAction::Refused);
}

TEST_F(SetupFolder, PageOfTheUsersLanguageThenItsPrimaryLanguageThenEnglish)
{
    EXPECT_EQ(InstallPagePath(m_folder, 0x407), m_folder + "/install407.htm");
    EXPECT_EQ(InstallPagePath(m_folder, 0xC07), m_folder + "/install407.htm");  // German of Austria
    EXPECT_EQ(InstallPagePath(m_folder, 0x409), m_folder + "/install.htm");
    EXPECT_EQ(InstallPagePath(m_folder, 0x809), m_folder + "/install.htm");
    EXPECT_EQ(InstallPagePath(m_folder, 0x416), m_folder + "/install.htm");
    QTemporaryDir empty;
    EXPECT_TRUE(InstallPagePath(empty.path(), 0x409).isEmpty());
}

TEST(SetupPage, ProductTextsComeFromTheIdentityLibraryAndAreEscaped)
{
    const PageTexts texts = LoadPageTexts(QStringLiteral(QRV_BIN_DIR));
    EXPECT_EQ(texts.title, QStringLiteral("Curaval V4.0 Build 94"));
    EXPECT_TRUE(texts.rights.contains(QStringLiteral("Ostavik"))) << texts.rights.toStdString();
    EXPECT_TRUE(texts.rights.contains(QChar(0xA9)));

    QTemporaryDir noLibrary;
    const PageTexts defaults = LoadPageTexts(noLibrary.path());
    EXPECT_EQ(defaults.title, QStringLiteral("Curaval"));
    EXPECT_TRUE(defaults.rights.isEmpty());

    const QString page = FillPage(QStringLiteral("<h1>*product*</h1><p>*copy*</p><p>*product*</p>"),
                                  PageTexts{QStringLiteral("A<b>&C"), QStringLiteral("\"R\"")});
    EXPECT_EQ(page, QStringLiteral("<h1>A&lt;b&gt;&amp;C</h1><p>&quot;R&quot;</p><p>A&lt;b&gt;&amp;C</p>"));
}

TEST(SetupPage, EveryShippedTranslationHasTheSameLinks)
{
    const QDir pages(QStringLiteral(QRV_SOURCE_DIR "/tools/setup/pages"));
    const QStringList names = pages.entryList({QStringLiteral("install*.htm")}, QDir::Files);
    ASSERT_EQ(names.size(), 6);
    QTemporaryDir folder;
    for (const QString& name : names) {
        const QString html = ReadPage(pages.filePath(name));
        EXPECT_TRUE(html.contains(QStringLiteral("*product*"))) << name.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("*copy*"))) << name.toStdString();
        for (const char* link : {"cmd:install", "cmd:download", "cmd:explore", "cmd:about", "cmd:exit"})
            EXPECT_TRUE(html.contains(QString::fromLatin1("href=\"%1\"").arg(QLatin1String(link)))) << name.toStdString() << " " << link;
        // The PDF manual of the page's own language, made from its help pages.
        const QString id = name.mid(7, name.size() - 11);
        EXPECT_TRUE(html.contains(QStringLiteral("cmd:exehelp/qj%1.pdf").arg(id.isEmpty() ? QStringLiteral("409") : id)))
            << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(QRV_SOURCE_DIR "/help/qj%1/index.html").arg(id.isEmpty() ? QStringLiteral("409") : id)));
    }
}

TEST(SetupSerialAdapter, TheTextSaysWhatTheAccountStillNeeds)
{
    SerialAccess access{QStringLiteral("alice"), true, false, false};
    QString text = SerialAdapterText(access);
    EXPECT_TRUE(text.contains(QStringLiteral("kernel"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("sudo usermod -a -G dialout alice"))) << text.toStdString();

    access.inGroupDatabase = true;
    text = SerialAdapterText(access);
    EXPECT_FALSE(text.contains(QStringLiteral("usermod")));
    EXPECT_TRUE(text.contains(QStringLiteral("Log out"))) << text.toStdString();

    access.inSession = true;
    text = SerialAdapterText(access);
    EXPECT_TRUE(text.contains(QStringLiteral("nothing else is needed"))) << text.toStdString();

    access = SerialAccess{QStringLiteral("alice"), false, false, false};
    EXPECT_TRUE(SerialAdapterText(access).contains(QStringLiteral("administrator")));

    EXPECT_EQ(AddToGroupCommand(QStringLiteral("bob.smith-2")), QStringLiteral("sudo usermod -a -G dialout bob.smith-2"));
    EXPECT_EQ(AddToGroupCommand(QStringLiteral("o'neil x")), QStringLiteral("sudo usermod -a -G dialout 'o'\\''neil x'"));
    // The running account is known.
    EXPECT_FALSE(CurrentSerialAccess().user.isEmpty());
}

TEST(SetupPackage, TheNewestPackageOfTheSuiteIsChosen)
{
    QTemporaryDir folder;
    EXPECT_TRUE(FindPackageFile(folder.path()).isEmpty());
    for (const char* name : {"curaval_4.0.0_amd64.deb", "curaval_4.0.10_amd64.deb", "curaval_4.0.9_amd64.deb",
                             "other_9.0_amd64.deb", "curaval_5.0.0_amd64.deb.part"})
        WriteFile(folder.filePath(QString::fromLatin1(name)), "x");
    EXPECT_EQ(FindPackageFile(folder.path()), folder.filePath(QStringLiteral("curaval_4.0.10_amd64.deb")));
}

// What the window asked and told.
class RecordingPrompts : public ISetupPrompts {
public:
    bool answer = true;
    QStringList asked, told, details;
    QList<bool> warnings;
    int abouts = 0;
    bool Ask(QWidget*, const QString& text) override
    {
        asked << text;
        return answer;
    }
    void Tell(QWidget*, const QString& text, const QString& detail, bool warning) override
    {
        told << text;
        details << detail;
        warnings << warning;
    }
    void ShowAbout(QWidget*) override { ++abouts; }
};

// The window over a folder with the identity library, and a PATH of
// stand-ins for the desktop's opener and the package tools that write what
// they were given into files of the test.
class SetupWindow : public SetupFolder {
protected:
    void SetUp() override
    {
        SetupFolder::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(QRV_BIN_DIR "/txr.so"), m_folder + "/txr.so"));
        m_tools = m_root.filePath(QStringLiteral("tools"));
        m_log = m_root.filePath(QStringLiteral("log"));
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", m_tools.toLocal8Bit());
        m_prompts = std::make_shared<RecordingPrompts>();
    }
    void TearDown() override { qputenv("PATH", m_oldPath); }

    // A stand-in that writes its working folder and arguments, one a line.
    void AddTool(const QString& name, int exitCode = 0)
    {
        WriteFile(m_tools + "/" + name,
                  QStringLiteral("#!/bin/sh\n{ echo \"$PWD\"; for a in \"$@\"; do echo \"$a\"; done; } > '%1.%2.tmp'\n"
                                 "/bin/mv '%1.%2.tmp' '%1.%2'\nexit %3\n")
                      .arg(m_log, name)
                      .arg(exitCode)
                      .toUtf8(),
                  true);
    }
    QStringList ToolCall(const QString& name, int waitMs = 10000)
    {
        const QString file = m_log + "." + name;
        for (int waited = 0; !QFileInfo::exists(file) && waited < waitMs; waited += 20)
            QTest::qWait(20);
        return QString::fromUtf8(ReadFile(file)).split('\n', Qt::SkipEmptyParts);
    }

    QString m_tools, m_log;
    QByteArray m_oldPath;
    std::shared_ptr<RecordingPrompts> m_prompts;
};

TEST_F(SetupWindow, ShowsThePageWithTheProductsTextsAndRunsItsActions)
{
    CSetupDlg dlg(m_folder, m_prompts);
    dlg.ShowInstallPage(0x409);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Setup"));
    EXPECT_EQ(dlg.size(), QSize(600, 350));
    EXPECT_EQ(dlg.currentPage(), m_folder + "/install.htm");
    const QString shown = dlg.browser()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Curaval V4.0 Build 94"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Ostavik"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("*product*")));

    dlg.FollowLink(QStringLiteral("cmd:about"));
    EXPECT_EQ(m_prompts->abouts, 1);

    // A document goes to the desktop's opener, run in the folder.
    AddTool(QStringLiteral("xdg-open"));
    QSignalSpy opened(&dlg, &CSetupDlg::opened);
    dlg.FollowLink(QStringLiteral("cmd:exeuser%20guide.pdf"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0][1].toBool());
    EXPECT_EQ(ToolCall(QStringLiteral("xdg-open")), (QStringList{Canonical("."), Canonical("user guide.pdf")}));

    // The opener that finds no program for the document (no PDF viewer for
    // the manual) does not fail silently: the user is told what failed.
    QFile::remove(m_log + ".xdg-open");
    AddTool(QStringLiteral("xdg-open"), 3);
    const int toldBefore = int(m_prompts->told.size());
    dlg.FollowLink(QStringLiteral("cmd:exeuser%20guide.pdf"));
    ASSERT_EQ(opened.size(), 2);
    for (int waited = 0; m_prompts->told.size() == toldBefore && waited < 10000; waited += 20)
        QTest::qWait(20);
    ASSERT_EQ(m_prompts->told.size(), toldBefore + 1);
    EXPECT_TRUE(m_prompts->told.last().contains(QStringLiteral("\"user guide.pdf\" could not be opened")))
        << m_prompts->told.last().toStdString();
    EXPECT_TRUE(m_prompts->told.last().contains(QStringLiteral("PDF viewer"))) << m_prompts->told.last().toStdString();
    EXPECT_TRUE(m_prompts->warnings.last());
    const int opens = int(opened.size());

    // Refused links say why and start nothing.
    QFile::remove(m_log + ".xdg-open");
    for (const char* href : {"cmd:exe../secret.txt", "cmd:exetool.sh", "cmd:run xterm", "file:///bin/sh"}) {
        const int told = int(m_prompts->told.size());
        EXPECT_EQ(dlg.FollowLink(QString::fromLatin1(href)).action, LinkAction::Refused) << href;
        ASSERT_EQ(m_prompts->told.size(), told + 1) << href;
        EXPECT_TRUE(m_prompts->warnings.last()) << href;
    }
    EXPECT_EQ(opened.size(), opens);
    QTest::qWait(100);
    EXPECT_FALSE(QFileInfo::exists(m_log + ".xdg-open"));

    // Pages of the folder are shown in the window.
    dlg.FollowLink(QStringLiteral("help/second.htm"));
    EXPECT_EQ(dlg.currentPage(), Canonical("help/second.htm"));
    dlg.FollowLink(QStringLiteral("../install.htm"));
    EXPECT_EQ(dlg.currentPage(), Canonical("install.htm"));

    // The adapter link explains the group the account needs.
    dlg.FollowLink(QStringLiteral("cmd:download"));
    EXPECT_TRUE(m_prompts->told.last().contains(QStringLiteral("dialout"))) << m_prompts->told.last().toStdString();

    dlg.show();
    dlg.FollowLink(QStringLiteral("cmd:exit"));
    EXPECT_EQ(dlg.result(), 2);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(SetupWindow, TheTranslatedPageIsShownForItsLanguage)
{
    CSetupDlg dlg(m_folder, m_prompts);
    dlg.ShowInstallPage(0x407);
    EXPECT_TRUE(dlg.browser()->toPlainText().contains(QStringLiteral("Willkommen")));
    QTemporaryDir empty;
    CSetupDlg bare(empty.path(), m_prompts);
    bare.ShowInstallPage(0x409);
    EXPECT_TRUE(bare.browser()->toPlainText().contains(QStringLiteral("install.htm")));
}

TEST_F(SetupWindow, InstallsThePackageThroughThePackageToolWithConsent)
{
    WriteFile(m_folder + "/curaval_4.0.0_amd64.deb", "package");
    AddTool(QStringLiteral("apt-get"));
    AddTool(QStringLiteral("pkexec"));
    CSetupDlg dlg(m_folder, m_prompts);

    // Without consent nothing runs.
    m_prompts->answer = false;
    dlg.FollowLink(QStringLiteral("cmd:install"));
    ASSERT_EQ(m_prompts->asked.size(), 1);
    EXPECT_TRUE(m_prompts->asked[0].contains(QStringLiteral("curaval_4.0.0_amd64.deb")));
    EXPECT_FALSE(dlg.IsInstalling());

    m_prompts->answer = true;
    QSignalSpy finished(&dlg, &CSetupDlg::installFinished);
    dlg.FollowLink(QStringLiteral("cmd:install"));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_EQ(ToolCall(QStringLiteral("pkexec")),
              (QStringList{m_folder, m_tools + "/apt-get", "install", "--yes", "--no-remove",
                           QFileInfo(m_folder + "/curaval_4.0.0_amd64.deb").absoluteFilePath()}));
    EXPECT_TRUE(m_prompts->told.join('\n').contains(QStringLiteral("has been installed")));
}

TEST_F(SetupWindow, ARefusedOrFailedInstallationIsReported)
{
    WriteFile(m_folder + "/curaval_4.0.0_amd64.deb", "package");
    AddTool(QStringLiteral("apt-get"));
    // pkexec's 126: the password dialog was dismissed; any other failure is
    // the package tool's.
    const struct {
        int exitCode;
        const char* told;
    } cases[] = {{126, "permission was not given"}, {100, "could not be installed"}};
    for (const auto& c : cases) {
        AddTool(QStringLiteral("pkexec"), c.exitCode);
        CSetupDlg dlg(m_folder, m_prompts);
        QSignalSpy finished(&dlg, &CSetupDlg::installFinished);
        dlg.FollowLink(QStringLiteral("cmd:install"));
        ASSERT_TRUE(finished.wait(10000)) << c.exitCode;
        EXPECT_FALSE(finished[0][0].toBool());
        EXPECT_TRUE(m_prompts->told.last().contains(QLatin1String(c.told))) << m_prompts->told.last().toStdString();
        EXPECT_TRUE(m_prompts->warnings.last());
        EXPECT_FALSE(dlg.IsInstalling());
    }
}

TEST_F(SetupWindow, WithoutPkexecTheCommandIsShown)
{
    WriteFile(m_folder + "/curaval_4.0.0_amd64.deb", "package");
    AddTool(QStringLiteral("apt-get"));
    CSetupDlg dlg(m_folder, m_prompts);
    dlg.FollowLink(QStringLiteral("cmd:install"));
    EXPECT_TRUE(m_prompts->asked.isEmpty());
    EXPECT_FALSE(dlg.IsInstalling());
    ASSERT_FALSE(m_prompts->details.isEmpty());
    EXPECT_EQ(m_prompts->details.last(),
              "sudo apt-get install '" + QFileInfo(m_folder + "/curaval_4.0.0_amd64.deb").absoluteFilePath() + "'");
    QTest::qWait(50);
    EXPECT_FALSE(QFileInfo::exists(m_log + ".apt-get"));

    // No package in the folder: said so, nothing asked.
    QFile::remove(m_folder + "/curaval_4.0.0_amd64.deb");
    dlg.FollowLink(QStringLiteral("cmd:install"));
    EXPECT_TRUE(m_prompts->asked.isEmpty());
    EXPECT_TRUE(m_prompts->told.last().contains(m_folder)) << m_prompts->told.last().toStdString();
}

TEST_F(SetupWindow, GrabOfTheWindow)
{
    // The shipped pages in place of the test's own.
    const QDir shipped(QStringLiteral(QRV_SOURCE_DIR "/tools/setup/pages"));
    for (const QString& name : shipped.entryList({QStringLiteral("install*.htm")})) {
        QFile::remove(m_folder + "/" + name);
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), m_folder + "/" + name));
    }
    for (uint16_t language : {uint16_t(0x409), uint16_t(0x804)}) {
        CSetupDlg dlg(m_folder, m_prompts);
        dlg.ShowInstallPage(language);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        const QImage image = dlg.grab().toImage();
        EXPECT_EQ(image.size(), QSize(600, 350) * image.devicePixelRatio());
        const QString out = QStringLiteral(QRV_BIN_DIR "/../tests-output/setup_%1.png").arg(language, 0, 16);
        QDir().mkpath(QFileInfo(out).absolutePath());
        EXPECT_TRUE(image.save(out));
        // The page's banner is drawn: its dark blue fills the top left.
        EXPECT_EQ(image.pixelColor(10, 10), QColor(0x2c, 0x3e, 0x50));
    }
}

TEST(SetupAbout, GrabOfTheAboutBox)
{
    auto about = MakeAboutDialog(nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Setup"));
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about.get()));
    const QStringList texts = [&] {
        QStringList all;
        for (const QLabel* label : about->findChildren<QLabel*>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("Curaval  V4.0 Build 88")));
    const QImage image = about->grab().toImage();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QRV_BIN_DIR "/../tests-output")));
    EXPECT_TRUE(image.save(QStringLiteral(QRV_BIN_DIR "/../tests-output/setup_about.png")));
}

}  // namespace
