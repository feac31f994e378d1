/*
 * Shows the install page in a browser widget and carries out its links. A click goes through
 * FollowLink, which has the link classified and then opens a page, a document or a folder, or
 * starts the installation. Messages and questions go through the ISetupPrompts object, so another
 * implementation can answer in place of message boxes. The installation runs as a child process
 * beside the event loop; while m_pInstall is set, a second one cannot start and the window cannot
 * be closed.
 */
#include "tools/setup/setupwindow.h"

#include "identity/programfolder.h"
#include "tools/setup/serialadapter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QVersionNumber>

#include <algorithm>

// The window's icon, compiled into the library.
static void InitSetupResources()
{
    // The macro declares a function of the global namespace, so it has to be used outside
    // qrv::setup. Without the call, resources in a static library may be missing from the program.
    Q_INIT_RESOURCE(setup);
}

namespace qrv::setup {

namespace {

// The About box's texts are Setup's own.
constexpr char kAboutVersion[] = "Curaval  V4.0 Build 88";
constexpr char kAboutRights[] = "Copyright \u00A9 1998-2008 Ostavik. All rights reserved.";

// Shown when the folder holds no install page.
constexpr char kMissingPage[] =
    "<html><body><h2>*product*</h2><p>The install page \"install.htm\" is missing from the installation folder.</p>"
    "<p><a href=\"cmd:about\">About</a> &nbsp; <a href=\"cmd:exit\">Exit</a></p><p>*copy*</p></body></html>";

// Makes one shell word of any text: /tmp/it's.deb becomes '/tmp/it'\''s.deb'. It serves the
// commands shown to the user; processes started here get their arguments without a shell.
QString ShellQuoted(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// The prompts used when the constructor is given none. Each call blocks in a local event loop
// until the box is closed, so other events, such as the end of a process, can be handled
// meanwhile.
class CMessageBoxPrompts : public ISetupPrompts {
public:
    bool Ask(QWidget* parent, const QString& text) override
    {
        // No is the default button, so pressing Enter by habit installs nothing.
        return QMessageBox::question(parent, QStringLiteral("Setup"), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
    void Tell(QWidget* parent, const QString& text, const QString& detail, bool warning) override
    {
        QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, QStringLiteral("Setup"), text,
                        QMessageBox::Ok, parent);
        // Lets the user copy the group command out of the adapter's explanation.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (!detail.isEmpty())
            box.setInformativeText(detail);
        box.exec();
    }
    // The temporary pointer lives to the end of the statement, so the dialog is destroyed only
    // after exec returns.
    void ShowAbout(QWidget* parent) override { MakeAboutDialog(parent)->exec(); }
};

}  // namespace

// The caller owns the dialog even when a parent is given, and must destroy it before the parent
// does, or it would be deleted twice.
std::unique_ptr<QDialog> MakeAboutDialog(QWidget* parent)
{
    // Needed here too, since the box can be made without a CSetupDlg; repeating the call does no
    // harm.
    InitSetupResources();
    auto about = std::make_unique<QDialog>(parent);
    about->setWindowTitle(QStringLiteral("About Setup"));
    auto* layout = new QVBoxLayout(about.get());
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(about.get());
    icon->setPixmap(QIcon(QStringLiteral(":/setup/curaval.svg")).pixmap(48, 48));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QString::fromUtf8(kAboutVersion), about.get()));
    texts->addWidget(new QLabel(QString::fromUtf8(kAboutRights), about.get()));
    row->addLayout(texts, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, about.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, about.get(), &QDialog::accept);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return about;
}

// Picks the package with the highest version in the folder, or returns an empty string when there
// is none.
QString FindPackageFile(const QString& folder)
{
    QStringList files = QDir(folder).entryList({QString::fromLatin1(kPackageName) + QStringLiteral("_*.deb")},
                                               QDir::Files | QDir::Readable);
    if (files.isEmpty())
        return {};
    // By the version between the first two underscores, numbers compared as
    // numbers (4.0.10 after 4.0.9).
    const auto version = [](const QString& name) { return QVersionNumber::fromString(name.section(QLatin1Char('_'), 1, 1)); };
    // From name_4.0.10_amd64.deb the key is 4.0.10. Only the leading numbers count, so 4.0.9-1 and
    // 4.0.9-2 are equal; the stable sort leaves these in the listing's order and the last one is
    // taken.
    std::stable_sort(files.begin(), files.end(),
                     [&](const QString& a, const QString& b) { return version(a) < version(b); });
    // apt-get takes an argument for a file only when it contains a slash; a bare file name would
    // be looked up as a package name.
    return QFileInfo(QDir(folder).filePath(files.last())).absoluteFilePath();
}

// An empty folder means the one of the running program, and null prompts mean message boxes. The
// page itself is not loaded here: ShowInstallPage has to be called before the window is shown.
CSetupDlg::CSetupDlg(QString programFolder, std::shared_ptr<ISetupPrompts> prompts, QWidget* parent)
    : QDialog(parent),
      m_strFolder(programFolder.isEmpty() ? QString::fromStdString(ProgramFolder()) : std::move(programFolder)),
      m_pPrompts(prompts ? std::move(prompts) : std::make_shared<CMessageBoxPrompts>())
{
    InitSetupResources();
    setWindowTitle(QStringLiteral("Setup"));
    setWindowIcon(QIcon(QStringLiteral(":/setup/curaval.svg")));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pBrowser = new QTextBrowser(this);
    // Keeps the browser from loading links itself, so each click reaches FollowLink and its
    // checks.
    m_pBrowser->setOpenLinks(false);
    m_pBrowser->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_pBrowser);
    // The escapes stay encoded because ClassifyLink decodes them; decoding here as well would turn
    // "%2520" into a blank instead of "%20".
    connect(m_pBrowser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { FollowLink(url.toString(QUrl::FullyEncoded)); });

    // 600 x 350, in the middle of the screen's work area.
    resize(600, 350);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Half the size is taken off the centre: a work area of 1920 x 1040 at the origin has its
        // centre at (959, 519), so the window goes to (659, 344).
        move(area.center() - QPoint(300, 175));
    }
    m_Texts = LoadPageTexts(m_strFolder);
}

// Destroying a running QProcess kills it, which could leave the package tool's work half done, so
// this waits without a time limit. The signals are cut first, or the wait would call
// OnInstallFinished on a window being destroyed.
CSetupDlg::~CSetupDlg()
{
    if (m_pInstall) {
        m_pInstall->disconnect(this);
        m_pInstall->waitForFinished(-1);
    }
}

void CSetupDlg::ShowInstallPage(uint16_t languageId)
{
    const QString path = InstallPagePath(m_strFolder, languageId ? languageId : PageLanguageId(m_strFolder));
    if (path.isEmpty()) {
        // With no page shown, relative links are resolved against the program folder.
        m_strPage.clear();
        m_pBrowser->document()->setBaseUrl(QUrl::fromLocalFile(m_strFolder + QLatin1Char('/')));
        m_pBrowser->setHtml(FillPage(QString::fromLatin1(kMissingPage), m_Texts));
        return;
    }
    ShowPage(path);
}

// Expects a path that is already checked. It is kept in m_strPage because ClassifyLink resolves
// the next relative link against it.
void CSetupDlg::ShowPage(const QString& path)
{
    m_strPage = path;
    // Set before the HTML so that relative pictures are looked up beside the page. The final slash
    // marks the last part as a folder; without it, resolving a relative address would drop that
    // part.
    m_pBrowser->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + QLatin1Char('/')));
    m_pBrowser->setHtml(FillPage(ReadPage(path), m_Texts));
}

// Escape, the window's close button and the page's Exit link all end here, so this one test covers
// every way of cancelling.
void CSetupDlg::reject()
{
    // The package tool runs as the administrator and cannot be stopped from
    // here: Setup stays until it has ended.
    if (m_pInstall) {
        m_pPrompts->Tell(this, QStringLiteral("Please wait until the installation has ended."), {}, false);
        return;
    }
    done(2);
}

// Does what the link stands for and returns the classification, so a caller can see what was
// decided. Boxes opened on the way are closed by then, but an installation may still be running.
Link CSetupDlg::FollowLink(const QString& href)
{
    const Link link = ClassifyLink(href, m_strFolder, m_strPage);
    switch (link.action) {
    case LinkAction::About: m_pPrompts->ShowAbout(this); break;
    case LinkAction::Exit: reject(); break;
    case LinkAction::OpenDocument:
    case LinkAction::OpenFolder: OpenWithDesktop(link.target); break;
    case LinkAction::Install: Install(); break;
    case LinkAction::SerialAdapter: ExplainSerialAdapter(); break;
    case LinkAction::ShowPage: ShowPage(link.target); break;
    case LinkAction::ScrollToAnchor: m_pBrowser->scrollToAnchor(link.target); break;
    // The target was fully encoded by ClassifyLink, so strict parsing takes it as it is and
    // repairs nothing.
    case LinkAction::WebLink: QDesktopServices::openUrl(QUrl(link.target, QUrl::StrictMode)); break;
    case LinkAction::Refused: m_pPrompts->Tell(this, link.reason, {}, true); break;
    }
    return link;
}

void CSetupDlg::OpenWithDesktop(const QString& path)
{
    // The desktop's opener gets the one checked path; the working folder is
    // the installation folder.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const QString name = QFileInfo(path).fileName();
    bool started = false;
    if (!opener.isEmpty()) {
        // Watched, not detached: when the opener finds no program for the
        // document (no PDF viewer for the manual) it says so in its status,
        // and the user is told. Without a parent: a viewer that the opener
        // runs in its place stays open when Setup is closed.
        auto* process = new QProcess;
        process->setProcessChannelMode(QProcess::SeparateChannels);
        // Only the error output is kept, for the message below; the rest is discarded.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setWorkingDirectory(m_strFolder);
        QPointer<CSetupDlg> window(this);
        // The process is the connection's context, so this runs even after the window is gone and
        // still frees the process. The window pointer therefore has to be tested before any member
        // is used.
        connect(process, &QProcess::finished, process, [this, window, process, name](int code, QProcess::ExitStatus status) {
            const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
            process->deleteLater();
            if (!window || (status == QProcess::NormalExit && code == 0))
                return;
            QString why;
            // A crash has no meaningful exit code and is mapped to -1, which takes the default
            // text.
            switch (status == QProcess::NormalExit ? code : -1) {
            case 2: why = QStringLiteral("the file is missing."); break;
            case 3: why = QStringLiteral("no program for documents of this kind is installed (for the manual: a PDF "
                                         "viewer). Install one, then try again."); break;
            default: why = QStringLiteral("the program for documents of this kind failed."); break;
            }
            m_pPrompts->Tell(this, QStringLiteral("\"%1\" could not be opened: %2").arg(name, why), said, true);
        });
        process->start(opener, {path});
        started = process->waitForStarted(5000);
        // A process that failed to start sends no finished signal, so the handler above would not
        // free it.
        if (!started)
            process->deleteLater();
    }
    if (!started)
        m_pPrompts->Tell(this, QStringLiteral("\"%1\" could not be opened: the desktop's program for opening files "
                                              "(xdg-open) is not installed.").arg(name),
                         {}, true);
    // "started" says only that the opener ran. If it fails later, the handler above tells the
    // user, and no second signal follows.
    emit opened(path, started);
}

// Goes from the package file to a running installation and returns without waiting for its end,
// which OnInstallFinished handles. Each missing piece (package, apt-get, pkexec) ends the attempt
// with its own advice. installFinished is emitted only once a start has been tried, so not after
// such advice or a "No".
void CSetupDlg::Install()
{
    if (m_pInstall)
        return;
    const QString package = FindPackageFile(m_strFolder);
    if (package.isEmpty()) {
        QProcess query;
        query.start(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${Status}\t${Version}"),
                                                   QString::fromLatin1(kPackageName)});
        QString version;
        // If dpkg-query is missing or fails, the version stays empty and the user is told that
        // there is no package.
        if (query.waitForFinished(5000) && query.exitCode() == 0) {
            const QStringList parts = QString::fromUtf8(query.readAllStandardOutput()).split(QLatin1Char('\t'));
            // The status of an installed package is "install ok installed". The blank before the
            // word matters: "unknown ok not-installed" would otherwise match too, while "deinstall
            // ok config-files" fails either way.
            if (parts.size() == 2 && parts[0].endsWith(QLatin1String(" installed")))
                version = parts[1];
        }
        if (!version.isEmpty())
            m_pPrompts->Tell(this, QStringLiteral("%1 %2 is installed on this computer. Start it from the "
                                                  "applications menu or with the command \"curaval\".")
                                       .arg(QStringLiteral("Curaval"), version), {}, false);
        else
            m_pPrompts->Tell(this, QStringLiteral("There is no package to install in the folder %1.").arg(m_strFolder),
                             {}, true);
        return;
    }
    const QString name = QFileInfo(package).fileName();
    const QString apt = QStandardPaths::findExecutable(QStringLiteral("apt-get"));
    if (apt.isEmpty()) {
        m_pPrompts->Tell(this, QStringLiteral("This system has no apt-get. Install the package %1 with the "
                                              "system's package tool.").arg(name), package, true);
        return;
    }
    const QString command = QStringLiteral("sudo apt-get install ") + ShellQuoted(package);
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
        m_pPrompts->Tell(this, QStringLiteral("To install %1, run this command in a terminal as a user who may "
                                              "administer the system:").arg(name), command, false);
        return;
    }
    if (!m_pPrompts->Ask(this, QStringLiteral("Install %1 from %2?\n\nThe system's package tool installs it and the "
                                              "programs it needs; you will be asked for an administrator's password.")
                                   .arg(m_Texts.title, name)))
        return;
    // Kept for OnInstallFinished, which gets only the exit code and status from the signal.
    m_strInstallFile = package;
    m_pInstall = new QProcess(this);
    // Merging keeps errors and normal output in the order written, so the last lines shown after a
    // failure make sense together.
    m_pInstall->setProcessChannelMode(QProcess::MergedChannels);
    m_pInstall->setWorkingDirectory(m_strFolder);
    connect(m_pInstall, &QProcess::finished, this, &CSetupDlg::OnInstallFinished);
    // --no-remove: the installation never takes other packages away.
    m_pInstall->start(pkexec, {apt, QStringLiteral("install"), QStringLiteral("--yes"), QStringLiteral("--no-remove"),
                               package});
    if (!m_pInstall->waitForStarted(5000)) {
        m_pInstall->deleteLater();
        // Has to be cleared before the message: a pointer left set would block closing the window
        // and any new attempt.
        m_pInstall = nullptr;
        m_pPrompts->Tell(this, QStringLiteral("The package tool could not be started. Install the package with:"),
                         command, true);
        emit installFinished(false);
        return;
    }
    // The null button text leaves out a Cancel button, as the tool cannot be stopped from here.
    // The range 0 to 0 shows a busy bar, since no progress is known.
    m_pProgress = new QProgressDialog(QStringLiteral("Installing %1...").arg(name), QString(), 0, 0, this);
    m_pProgress->setWindowTitle(QStringLiteral("Setup"));
    m_pProgress->setMinimumDuration(0);
    m_pProgress->setWindowModality(Qt::WindowModal);
    m_pProgress->show();
}

// Ends the installation's state first and talks to the user afterwards. The output is read before
// the process is released, and m_pInstall is cleared before the first box, whose event loop could
// otherwise still find an installation running.
void CSetupDlg::OnInstallFinished(int exitCode, QProcess::ExitStatus status)
{
    const QString output = QString::fromLocal8Bit(m_pInstall->readAll());
    m_pInstall->deleteLater();
    m_pInstall = nullptr;
    if (m_pProgress)
        m_pProgress->deleteLater();
    const QString name = QFileInfo(m_strInstallFile).fileName();
    const bool ok = status == QProcess::NormalExit && exitCode == 0;
    if (ok) {
        m_pPrompts->Tell(this, QStringLiteral("%1 has been installed.").arg(m_Texts.title), {}, false);
        // Skipped when the session already has the group, as there is nothing left to do.
        if (!CurrentSerialAccess().inSession)
            ExplainSerialAdapter();
    } else if (status == QProcess::NormalExit && (exitCode == 126 || exitCode == 127)) {
        // pkexec: the password dialog was dismissed or the user may not
        // administer the system.
        m_pPrompts->Tell(this, QStringLiteral("%1 was not installed: the administrator's permission was not given.")
                                   .arg(name), {}, true);
    } else {
        QStringList lines = output.trimmed().split(QLatin1Char('\n'));
        if (lines.size() > 15)
            lines = lines.mid(lines.size() - 15);
        m_pPrompts->Tell(this, QStringLiteral("%1 could not be installed. The package tool said:").arg(name),
                         lines.join(QLatin1Char('\n')), true);
    }
    // Comes after the boxes are closed, so a receiver may close or destroy the window's
    // surroundings without cutting off a message.
    emit installFinished(ok);
}

void CSetupDlg::ExplainSerialAdapter()
{
    // Read afresh each time: if the group command is run while Setup is open, the next click
    // advises logging out and in instead of showing the command again.
    const SerialAccess access = CurrentSerialAccess();
    m_pPrompts->Tell(this, SerialAdapterText(access), {}, false);
}

}  // namespace qrv::setup
