// The packages as a user gets them: the suite's .deb that cpack built is
// unpacked into a scratch root; its programs start from there and find their
// modules and libraries by their own path and RPATH (no LD_LIBRARY_PATH), the
// desktop files name programs the package holds and pass the desktop's
// validator, and lintian finds no error. The GNOME Files extension comes in a
// package of its own, so that the suite needs no GNOME Files.
#include "tests/shell/profilefixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// An exit code of -1 stands for a run without a normal end: it could not start, ran out of time or
// crashed. A comparison with 0 then covers these cases too.
struct ProgramRun {
    int exitCode = -1;
    QString out;  // standard output and error
};

// Blocks until the program ends or timeoutMs milliseconds have passed. Does not fail by itself;
// the caller checks exitCode and prints out with its assertion.
ProgramRun RunProgram(const QString& program, const QStringList& args, int timeoutMs = 120000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With an inherited search path the loader could pick up a library from elsewhere, and a wrong
    // RPATH in the package would go unnoticed.
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ProgramRun r;
    // waitForFinished returns false for a program that could not be started as well as for one
    // that is too slow, so both end here with the same text. Output gathered so far is dropped.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // The second wait lets the killed child end before the QProcess object goes out of scope.
        p.waitForFinished();
        r.out = QStringLiteral("did not finish: ") + program;
        return r;
    }
    // After a crash QProcess gives no meaningful exit code, so the crash is mapped to -1 by hand.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAll());
    return r;
}

// A file that cannot be opened yields an empty string, so a contains check on the result fails in
// the test instead of needing a separate open check.
QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The unpacked trees are shared by the tests of the suite, so tests should read them and leave
// them unchanged.
class Package : public ::testing::Test {
protected:
    // Runs once, before the first test. It makes no assertion; what went wrong is left in the
    // static fields, an empty s_deb or a null s_root with s_error, and SetUp turns that into a
    // failure.
    static void SetUpTestSuite()
    {
        const QDir dir(QStringLiteral(QRV_PACKAGE_DIR));
        // QDir::Time sorts newest first, so of several builds in the folder the latest is tested.
        // The underscore after the name keeps the extension's package, which has a hyphen there,
        // out of this list.
        const QStringList debs = dir.entryList({QStringLiteral("curaval_*.deb")}, QDir::Files, QDir::Time);
        if (debs.isEmpty())
            return;
        s_deb = dir.filePath(debs.first());
        const QStringList extensions =
            dir.entryList({QStringLiteral("curaval-nautilus_*.deb")}, QDir::Files, QDir::Time);
        // A missing extension package is no failure at this point. The tests that need it assert
        // on s_extensionDeb or s_extensionRoot themselves.
        if (!extensions.isEmpty())
            s_extensionDeb = dir.filePath(extensions.first());
        s_root = new QTemporaryDir;
        // With -x dpkg-deb only extracts the files: it registers nothing with the system and runs
        // no maintainer scripts.
        ProgramRun x = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), s_deb, s_root->path()});
        if (x.exitCode == 0 && !s_extensionDeb.isEmpty()) {
            // A root of its own keeps the two packages' files apart; in a common one the check
            // that the suite holds no extension would find the other package's module.
            s_extensionRoot = new QTemporaryDir;
            x = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), s_extensionDeb, s_extensionRoot->path()});
        }
        // x holds the last unpacking that ran, so a failure of either package ends here. Clearing
        // s_root is the signal to SetUp; an extension root already created stays until
        // TearDownTestSuite.
        if (x.exitCode != 0) {
            s_error = x.out;
            delete s_root;
            s_root = nullptr;
        }
    }
    // Deleting a QTemporaryDir also removes its folder from the disk. Either pointer may be null
    // here, which delete accepts.
    static void TearDownTestSuite()
    {
        delete s_root;
        s_root = nullptr;
        delete s_extensionRoot;
        s_extensionRoot = nullptr;
    }
    // A fatal failure in SetUp makes googletest skip the test body, so the tests may use s_root
    // without checking it. The package is checked first, because without one s_error is empty and
    // would explain nothing.
    void SetUp() override
    {
        ASSERT_FALSE(s_deb.isEmpty()) << "no package in " QRV_PACKAGE_DIR;
        ASSERT_NE(s_root, nullptr) << s_error.toStdString();
    }
    // Maps an installed path to its place in the scratch root. The path must begin with a slash,
    // since none is inserted, and s_root must not be null.
    static QString Root(const QString& path) { return s_root->path() + path; }
    // An empty name gives the program folder itself, with a trailing slash.
    static QString Program(const QString& name) { return Root(QStringLiteral(QRV_PROGRAM_DIR "/") + name); }

    // Static, because googletest creates a new fixture object for each test while the unpacked
    // packages have to outlast them all.
    static inline QString s_deb;
    static inline QString s_extensionDeb;
    static inline QString s_error;
    static inline QTemporaryDir* s_root = nullptr;
    static inline QTemporaryDir* s_extensionRoot = nullptr;
};

TEST_F(Package, EveryDeliverableSitsInTheProgramFolder)
{
    for (const char* name : {"curaval", "setup", "ThumbPane", "curaval-fileinfo", "txr.so", "txr409.so", "txr407.so",
                             "txr40c.so", "txr410.so", "txr40a.so", "txr804.so", "languages.idx", "libqrv_com.so",
                             "Logger.so", "Logger.classes", "Pyrox2.so", "Pyrox2.classes", "HygrelLogger_1.so",
                             "HygrelLogger_1.classes", "PX_RiloSoft.so", "PX_RiloSoft.classes", "rilodll.so",
                             "ZLM_FileStructure.so", "ZLM_FileStructure.classes", "install.htm", "install407.htm",
                             "help/qj409/index.html", "help/qj804/index.html", "help/qj409.pdf", "help/manual.css",
                             "watch", "ZLM_Report", "Tools.tip"})
        EXPECT_TRUE(QFileInfo::exists(Program(QString::fromLatin1(name)))) << name;
    // Code-assist definitions beside the program.
    EXPECT_FALSE(QDir(Program({})).entryList({QStringLiteral("auto.*")}).isEmpty());
    // Commands: relative links into the program folder.
    const struct {
        // The command is the name in bin and of the manual page; the program is the file in the
        // program folder that the link must reach. The two can differ, as with curaval-thumbnailer
        // and ThumbPane.
        const char* command;
        const char* program;
    } commands[] = {{"curaval", "curaval"},
                    {"curaval-fileinfo", "curaval-fileinfo"},
                    {"curaval-thumbnailer", "ThumbPane"},
                    {"curaval-setup", "setup"},
                    {"curaval-watch", "watch"},
                    {"curaval-report", "ZLM_Report"}};
    for (const auto& c : commands) {
        const QFileInfo link(Root(QStringLiteral(QRV_INSTALL_PREFIX "/bin/")) + QString::fromLatin1(c.command));
        // Fatal, because read_symlink below throws when the path is no symbolic link.
        ASSERT_TRUE(link.isSymLink()) << c.command;
        // Reads the target as stored in the link, without resolving it. An absolute target would
        // leave the scratch root and point at the host's own installation.
        EXPECT_TRUE(std::filesystem::read_symlink(link.filePath().toStdString()).is_relative()) << c.command;
        // Both sides are resolved to real paths before comparing. A missing file resolves to an
        // empty string, but the programs named here were already checked for existence in the
        // first list.
        EXPECT_EQ(link.canonicalFilePath(), QFileInfo(Program(QString::fromLatin1(c.program))).canonicalFilePath())
            << c.command;
        EXPECT_TRUE(QFileInfo::exists(Root(QStringLiteral(QRV_INSTALL_PREFIX "/share/man/man1/")) +
                                      QString::fromLatin1(c.command) + ".1.gz"))
            << c.command;
    }
    // The bus interface's page.
    EXPECT_TRUE(QFileInfo::exists(Root(QStringLiteral(QRV_INSTALL_PREFIX "/share/man/man7/curaval-automation.7.gz"))));
    EXPECT_TRUE(QFileInfo::exists(Root(QStringLiteral(QRV_INSTALL_PREFIX "/share/doc/curaval/copyright"))));
    EXPECT_TRUE(QFileInfo::exists(Root(QStringLiteral(QRV_INSTALL_PREFIX "/share/doc/curaval/changelog.gz"))));
    for (const char* name : {"_standard.html", "_email.html"})
        EXPECT_TRUE(QFileInfo::exists(Root(QStringLiteral(QRV_INSTALL_PREFIX "/share/doc/curaval/examples/HTML/") + QString::fromLatin1(name)))) << name;
}

TEST_F(Package, DesktopFilesNameTheInstalledPrograms)
{
    const QString share = Root(QStringLiteral(QRV_INSTALL_PREFIX "/share/"));
    const QString desktop = ReadText(share + "applications/curaval.desktop");
    // The expected path is the installed one, without the scratch root. The desktop puts the path
    // of one file in place of %f.
    EXPECT_TRUE(desktop.contains(QStringLiteral("Exec=\"" QRV_PROGRAM_DIR "/curaval\" %f"))) << desktop.toStdString();
    EXPECT_TRUE(desktop.contains(QStringLiteral("Icon=curaval")));
    EXPECT_TRUE(desktop.contains(QStringLiteral("MimeType=application/x-curaval-oven;")));
    EXPECT_TRUE(QFileInfo::exists(share + "icons/hicolor/scalable/apps/curaval.svg"));
    EXPECT_TRUE(QFileInfo::exists(share + "icons/hicolor/scalable/mimetypes/application-x-curaval-profile.svg"));
    const QString mime = ReadText(share + "mime/packages/curaval-documents.xml");
    EXPECT_TRUE(mime.contains(QStringLiteral("*.qrv"))) << mime.toStdString();
    const QString thumbnailer = ReadText(share + "thumbnailers/curaval.thumbnailer");
    // The newline in the pattern pins the end of the value, so a longer path that merely starts
    // the same way does not match.
    EXPECT_TRUE(thumbnailer.contains(QStringLiteral("TryExec=" QRV_PROGRAM_DIR "/ThumbPane\n"))) << thumbnailer.toStdString();
    const QString service = ReadText(share + "dbus-1/services/Curaval.Application.service");
    EXPECT_TRUE(service.contains(QStringLiteral("Name=Curaval.Application\n")));
    EXPECT_TRUE(service.contains(QStringLiteral("Exec='" QRV_PROGRAM_DIR "/curaval' -Automation"))) << service.toStdString();
    // The GNOME Files extension, in its own package, asks the suite's
    // installed helper; the suite's package holds no extension.
    QDirIterator inSuite(Root(QStringLiteral(QRV_INSTALL_PREFIX "/lib")), {QStringLiteral("libcuraval-nautilus.so")},
                         QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(inSuite.hasNext());
    // The pointer is used right below. It is null when no extension package was found; a failed
    // unpacking would have stopped the test in SetUp.
    ASSERT_NE(s_extensionRoot, nullptr) << "no curaval-nautilus package in " QRV_PACKAGE_DIR;
    EXPECT_TRUE(QFileInfo::exists(s_extensionRoot->path() + QStringLiteral(QRV_INSTALL_PREFIX "/share/doc/curaval-nautilus/copyright")));
    bool found = false;
    // Searches the whole lib tree, since on Debian systems the library folder can carry the name
    // of the architecture.
    QDirIterator it(s_extensionRoot->path() + QStringLiteral(QRV_INSTALL_PREFIX "/lib"), {QStringLiteral("libcuraval-nautilus.so")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString module = it.next();
        found = module.contains(QStringLiteral("/nautilus/extensions-4/"));
        QFile f(module);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The helper's path is looked for in the raw bytes of the module, where a string constant
        // is stored as plain text.
        EXPECT_TRUE(f.readAll().contains(QRV_PROGRAM_DIR "/curaval-fileinfo"));
    }
    EXPECT_TRUE(found);
}

TEST_F(Package, TheInstalledProgramStartsFromTheScratchRoot)
{
    const ProgramRun r = RunProgram(Root(QStringLiteral(QRV_INSTALL_PREFIX "/bin/curaval")), {QStringLiteral("--version")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Curaval 4.0 Build 94\n"))) << r.out.toStdString();
    // Its own shared library comes from the scratch root through RPATH.
    const ProgramRun ldd = RunProgram(QStringLiteral("ldd"), {Program(QStringLiteral("curaval"))});
    // ldd prints the path each library was resolved to. Looking for the full path in the scratch
    // root rules out a copy installed on the host.
    EXPECT_TRUE(ldd.out.contains(Program(QStringLiteral("libqrv_com.so")))) << ldd.out.toStdString();
    EXPECT_FALSE(ldd.out.contains(QStringLiteral("not found"))) << ldd.out.toStdString();
}

TEST_F(Package, TheInstalledThumbnailerAndHelperReadAProfile)
{
    QTemporaryDir work;
    // The space in the name shows that both programs take the path as a single argument.
    const QString profile = work.filePath(QStringLiteral("Run 7.qrv"));
    fixture::normalProfile().write(profile.toStdString());
    const QString png = work.filePath(QStringLiteral("thumb.png"));
    const ProgramRun r = RunProgram(Root(QStringLiteral(QRV_INSTALL_PREFIX "/bin/curaval-thumbnailer")),
                             {QStringLiteral("-s"), QStringLiteral("128"), profile, png});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PNG begins with an 8 byte signature, then the IHDR chunk's length and type, 4 bytes each.
    // Width and height follow at offsets 16 and 20 as big-endian 32 bit numbers, so 24 bytes reach
    // to the end of the height.
    const QByteArray head = f.read(24);
    ASSERT_EQ(head.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    // IHDR: the profile's 100 x 50 preview, which fits as it is.
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 16), 100u);
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 20), 50u);

    const ProgramRun tip = RunProgram(Root(QStringLiteral(QRV_INSTALL_PREFIX "/bin/curaval-fileinfo")), {QStringLiteral("--columns"), profile});
    EXPECT_EQ(tip.exitCode, 0) << tip.out.toStdString();
    EXPECT_FALSE(tip.out.trimmed().isEmpty());
}

TEST_F(Package, DependsOnTheLibrariesItLinksAndTheQtPlatformPlugins)
{
    const ProgramRun r = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), s_deb, QStringLiteral("Depends")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // Looks for bare package names, so version conditions in the field do not matter.
    for (const char* dep : {"libc6", "libqt6widgets6", "libqt6dbus6", "libpng16-16", "libcurl4", "libbz2-1.0",
                            "qt6-qpa-plugins"})
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(dep))) << dep << " in " << r.out.toStdString();
    // The suite installs on a desktop without GNOME Files.
    EXPECT_FALSE(r.out.contains(QStringLiteral("nautilus"))) << r.out.toStdString();
    // The extension needs the suite of its own version and the file manager's
    // extension library.
    ASSERT_FALSE(s_extensionDeb.isEmpty());
    const ProgramRun version = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), s_deb, QStringLiteral("Version")});
    const ProgramRun e = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), s_extensionDeb, QStringLiteral("Depends")});
    ASSERT_EQ(e.exitCode, 0) << e.out.toStdString();
    // dpkg-deb ends its output with a newline, which has to go before the text is put together.
    // For a version 1.2 the field must hold "curaval (= 1.2)".
    EXPECT_TRUE(e.out.contains(QStringLiteral("curaval (= ") + version.out.trimmed() + QStringLiteral(")"))) << e.out.toStdString();
    EXPECT_TRUE(e.out.contains(QStringLiteral("libnautilus-extension4"))) << e.out.toStdString();
}

// Every desktop file either package installs passes the desktop's validator.
TEST_F(Package, EveryDesktopFilePassesTheValidator)
{
    QStringList files;
    for (const QString& root : {s_root->path(), s_extensionRoot ? s_extensionRoot->path() : QString()}) {
        if (root.isEmpty())
            continue;
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    // The program's entry and the two KDE service menus at least.
    EXPECT_GE(files.size(), 3) << files.join(' ').toStdString();
    // With an empty list this loop would check nothing and pass, which is why the number of files
    // is tested first.
    for (const QString& file : files) {
        const ProgramRun r = RunProgram(QStringLiteral("desktop-file-validate"), {file});
        EXPECT_EQ(r.exitCode, 0) << file.toStdString() << "\n" << r.out.toStdString();
    }
}

TEST_F(Package, LintianFindsNoError)
{
    for (const QString& deb : {s_deb, s_extensionDeb}) {
        ASSERT_FALSE(deb.isEmpty());
        // Warnings do not change the exit code with this option, errors do. The limit is raised
        // from the default 120 seconds to 500.
        const ProgramRun r = RunProgram(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"), deb}, 500000);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        // Printed after a pass too, so that warnings show up in the test log.
        std::printf("%s", r.out.toLocal8Bit().constData());
    }
}

}  // namespace
