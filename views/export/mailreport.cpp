/*
 * Delivers the HTML report of a profile: saved where the user chooses, shown in a browser, or
 * mailed with its pictures and the profile file. Preview and mail both use WriteReportPackage,
 * which puts the page and its pictures in a temporary folder owned by the package; the folder goes
 * with the package unless KeepUntilExit takes it over. Mail goes by SMTP when a server is set,
 * else through the desktop's mail program. The hooks of GetExportShell, where set, open the page,
 * ask for the password and open the mail options.
 */
#include "views/export/mailreport.h"

#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "platform/mail/desktopmail.h"
#include "platform/mail/secretstore.h"
#include "platform/mail/smtpclient.h"
#include "settings/mailsettings.h"
#include "settings/settings.h"
#include "views/export/emailmessagedlg.h"
#include "views/export/exporttexts.h"
#include "ui/common/help.h"
#include "views/graphview/graphview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

namespace qrv::views {

namespace {

// The pattern is a copy, so the caller's text stays as it was. A "%s" inside `value` is not filled
// again.
QString fill(QString pattern, const QString& value) { return pattern.replace(QLatin1String("%s"), value); }

void warn(QWidget* parent, const QString& text) { QMessageBox::warning(parent, QString(), text); }

// "/tmp/a/report.htm" gives "report.htm"; a path without a slash comes back whole.
std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The password dialog: the password hidden, "remember" only where a keyring
// can keep it.
bool askPasswordDialog(QWidget* parent, const std::string& server, const std::string& user, std::string& password,
                       bool canRemember, bool& remember)
{
    // On cancel, `password` and `remember` keep the values they came with. The widgets made with
    // new belong to the dialog and are deleted with it.
    QDialog dialog(parent);
    dialog.setWindowTitle(ExportText(IDS_MAIL_PASSWORD_TITLE, "Mail Server Password"));
    auto* layout = new QVBoxLayout(&dialog);
    QString prompt = ExportText(IDS_MAIL_PASSWORD_PROMPT, "Password of %1 at %2:");
    // Both values go in with one call: with two calls, a user name containing "%2" would be filled
    // with the server.
    auto* label = new QLabel(prompt.arg(QString::fromStdString(user), QString::fromStdString(server)), &dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    // Stays null where no keyring is offered, and `remember` then comes out false.
    QCheckBox* keep = nullptr;
    if (canRemember) {
        keep = new QCheckBox(ExportText(IDS_MAIL_REMEMBER_PASSWORD, "&Remember the password in the keyring"), &dialog);
        layout->addWidget(keep);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = edit->text().toStdString();
    remember = keep && keep->isChecked();
    return true;
}

// Runs `work` on a thread of its own while a busy dialog keeps the window
// alive; the program's other windows wait.
bool runBusy(QWidget* parent, const std::function<bool()>& work)
{
    // `result` needs no atomic of its own, being read only after the join. `work` runs outside the
    // window's thread: it must not touch widgets, nor let an exception out, which would end the
    // program.
    std::atomic<bool> done{false};
    bool result = false;
    std::thread worker([&] {
        result = work();
        done = true;
    });
    if (QApplication::instance()) {
        // An empty button text means no cancel button, and the range 0 to 0 shows a bar without an
        // amount. Work done within 300 ms normally brings up no dialog.
        QProgressDialog progress(ExportText(IDS_MAIL_SENDING, "Sending the mail..."), QString(), 0, 0, parent);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done)
                loop.quit();
        });
        // The worker touches no Qt object here; the window's thread looks at `done` every 20 ms
        // instead. If the work ends between the test and exec(), the next tick still ends the
        // loop, because the timer repeats.
        poll.start(20);
        if (!done)
            loop.exec();
    }
    // Needed before the return: the thread uses this call's locals by reference, and destroying a
    // thread not yet joined ends the program.
    worker.join();
    return result;
}

// A QTemporaryDir deletes its folder when it is destroyed, which for these happens at normal
// program exit.
std::vector<std::unique_ptr<QTemporaryDir>>& keptFolders()
{
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    return folders;
}

}  // namespace

// One shell for the whole program, returned open to change. A hook may be empty, so callers test
// it before the call.
ExportShell& GetExportShell()
{
    static ExportShell shell;
    return shell;
}

// A configured server wins over the desktop's mail program. The settings are read at each call, so
// a change counts at once.
MailSystem DetectMailSystem()
{
    MailSettings settings;
    GetMailSettings(settings);
    if (!settings.server.empty())
        return MailSystem::Smtp;
    // Searched for once per run: a mail opener installed later is found after a restart.
    static const bool desktop = !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty();
    return desktop ? MailSystem::Desktop : MailSystem::None;
}

// The page comes first. Without one the list is empty even if pictures were made, so a package
// whose writing failed yields no attachments.
std::vector<std::string> ReportPackage::FileList() const
{
    std::vector<std::string> list;
    if (page.empty())
        return list;
    list.push_back(page);
    for (const std::string* f : {&files.image, &files.logo, &files.third})
        if (!f->empty())
            list.push_back(*f);
    list.insert(list.end(), files.extraImages.begin(), files.extraImages.end());
    return list;
}

bool WriteReportPackage(CViewGraphContainer& view, const std::string& templateName, const std::string& pageName,
                        ReportPackage& package, std::string& error)
{
    package = ReportPackage();
    package.folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/curaval-XXXXXX"));
    // Whatever the package held before is already gone here, its old folder included, so a package
    // can be used again but not added to.
    if (!package.folder->isValid()) {
        error = "No private temporary folder could be made: " + package.folder->errorString().toStdString();
        return false;
    }
    package.page = package.folder->filePath(QString::fromStdString(pageName)).toStdString();
    // The page path is cleared on failure, which marks the package as having no page. The folder
    // stays with the package and is deleted with it, along with pictures already made.
    if (!WriteHtmlReport(view, templateName, package.page, package.files, error)) {
        package.page.clear();
        return false;
    }
    return true;
}

// Attachments are given by path, so the package's folder has to exist until the mail has been
// sent. `from` may be empty on the desktop route, where no address is demanded.
qrv::mail::Message BuildProfileMail(const ReportPackage& package, const std::string& profilePath,
                                    const std::string& from, const std::vector<std::string>& to,
                                    const std::string& subject)
{
    qrv::mail::Message message;
    message.from = from;
    message.to = to;
    message.subject = subject;
    const std::string pageName = fileNameOf(package.page);
    message.textBody =
        fill(ExportText(IDS_MAIL_DESKTOP_NOTE,
                        "Please copy ALL attached files to a specific folder and view the HTML (%s) from that location."),
             QString::fromStdString(pageName))
            .toStdString() +
        "\r\n";
    for (const std::string& file : package.FileList())
        message.attachments.push_back({file, {}, {}});
    // A profile never saved has no path and is left out; the report goes alone.
    if (!profilePath.empty())
        message.attachments.push_back({profilePath, {}, "application/zlm"});
    return message;
}

// Takes over only the folder: the path texts in `package` stay readable, but the package no longer
// deletes anything. One without a folder is ignored.
void KeepUntilExit(ReportPackage&& package)
{
    if (package.folder)
        keptFolders().push_back(std::move(package.folder));
}

// False as well when the view has no document or the document no profile, so callers need no null
// tests of their own.
bool CanSendProfile(CViewGraphContainer& view)
{
    CSrcDoc* doc = view.GetSrcDoc();
    CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr;
    return profile && !profile->IsGrowing();
}

void SaveAsHtml(CViewGraphContainer& view, QWidget* parent)
{
    if (!view.GetSrcDoc())
        return;
    std::string folder;
    qrv::GetFolderSetting(10, folder);
    const QString filter = ExportText(IDS_EXPORT_HTML_DOCUMENT, "HTML Document") + QStringLiteral(" (*.htm);;") +
                           ExportText(50005, "All Files") + QStringLiteral(" (*)");
    QFileDialog dialog(parent, ExportText(IDS_EXPORT_SAVE_AS_HTML, "Save As HTML"), QString::fromStdString(folder),
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the user types a name without a suffix: "run1" is saved as "run1.htm".
    dialog.setDefaultSuffix(QStringLiteral("htm"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    HtmlReportFiles files;
    std::string error;
    if (!WriteHtmlReport(view, "_standard.html", dialog.selectedFiles().front().toStdString(), files, error))
        warn(parent, fill(ExportText(IDS_EXPORT_WRITE_FAILED, "The page could not be written:\n%s"),
                          QString::fromStdString(error)));
}

// True means the page was handed over, not that it was seen: the desktop's opener can still report
// a failure later, through the callback.
bool ShowWebPagePreview(CViewGraphContainer& view, QWidget* parent)
{
    if (!view.GetSrcDoc())
        return false;
    ReportPackage package;
    std::string error;
    if (!WriteReportPackage(view, "_standard.html", "preview.htm", package, error)) {
        warn(parent, fill(ExportText(IDS_EXPORT_WRITE_FAILED, "The page could not be written:\n%s"),
                          QString::fromStdString(error)));
        return false;
    }
    const ExportShell& shell = GetExportShell();
    // No browser to show it: said at once, or when the desktop's opener
    // finds none.
    QPointer<QWidget> owner(parent);
    // The callback may run after this function has returned, so it holds the window through a
    // QPointer. If the window has been closed by then, the pointer is null and the warning appears
    // without a parent.
    const bool shown = shell.openPage ? shell.openPage(package.page)
                                      : qrv::HandToDesktop(QUrl::fromLocalFile(QString::fromStdString(package.page)), [owner] {
                                            warn(owner, ExportText(IDS_EXPORT_PREVIEW_FAILED,
                                                                   "The page could not be shown in the browser."));
                                        });
    // Kept even when showing failed at once. A browser loads the page and its pictures after this
    // function returns, and the folder would otherwise vanish with `package`.
    KeepUntilExit(std::move(package));
    if (!shown)
        warn(parent, ExportText(IDS_EXPORT_PREVIEW_FAILED, "The page could not be shown in the browser."));
    return shown;
}

// `cancelled` tells the two kinds of false apart: the user gave no password, or the sending failed
// and `error` is for the caller to show.
bool SendThroughMailSettings(const qrv::mail::Message& message, QWidget* parent, std::string& error, bool& cancelled)
{
    cancelled = false;
    MailSettings settings;
    GetMailSettings(settings);
    qrv::mail::SmtpAccount account;
    account.server = settings.server;
    account.port = qrv::mail::PortOf(settings.port);
    account.user = settings.user;
    bool fromKeyring = false;
    bool remember = false;
    // Without a user name no password is looked up or asked for. The keyring comes first; the
    // dialog appears only when it has none for this server and user.
    if (!account.user.empty()) {
        fromKeyring = qrv::mail::LookupMailPassword(account.server, account.user, account.password);
        if (!fromKeyring) {
            const ExportShell& shell = GetExportShell();
            // A desktop keyring is reached over the session bus, so "remember" is offered only
            // where one is announced.
            const bool canRemember = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
            const bool given = shell.askPassword
                                   ? shell.askPassword(parent, account.server, account.user, account.password,
                                                       canRemember, remember)
                                   : askPasswordDialog(parent, account.server, account.user, account.password,
                                                       canRemember, remember);
            if (!given) {
                cancelled = true;
                return false;
            }
        }
    }
    // The worker writes `error` by reference; reading it afterwards is in order because runBusy
    // joins the thread before it returns.
    const bool sent = runBusy(parent, [&] { return qrv::mail::SendSmtp(account, message, error); });
    // Stored only after a successful send, so that a mistyped password is not remembered. One that
    // came from the keyring is not stored again, as `remember` is still false then.
    if (sent && remember)
        qrv::mail::StoreMailPassword(account.server, account.user, account.password);
    return sent;
}

// The page is written before the user is asked for anything. `package` is local, so leaving early
// removes the temporary folder, and the SMTP route needs it no longer than this call.
void SendProfileByMail(CViewGraphContainer& view, QWidget* parent)
{
    if (!CanSendProfile(view))
        return;
    const MailSystem system = DetectMailSystem();
    if (system == MailSystem::None)
        return;
    CSrcDoc* doc = view.GetSrcDoc();
    const std::string profilePath = doc->GetPathName();
    ReportPackage package;
    std::string error;
    if (!WriteReportPackage(view, "_email.html", "report.htm", package, error)) {
        warn(parent, fill(ExportText(IDS_EXPORT_WRITE_FAILED, "The page could not be written:\n%s"),
                          QString::fromStdString(error)));
        return;
    }
    MailSettings settings;
    GetMailSettings(settings);
    // SMTP needs a sender address. The mail is not resumed after the options were opened: the user
    // starts it again.
    if (system == MailSystem::Smtp && settings.address.empty()) {
        warn(parent, ExportText(IDS_MAIL_NOT_CONFIGURED,
                                "The email system needs to be configured. Select the Email Configuration Tab on the "
                                "following dialog box."));
        if (GetExportShell().openMailOptions)
            GetExportShell().openMailOptions();
        return;
    }
    std::string recipients;
    // "/data/run1.zlm" proposes the subject "run1.zlm"; an unsaved profile uses the document's
    // title instead.
    std::string subject = fileNameOf(profilePath.empty() ? doc->GetTitle() : profilePath);
    // On the desktop route no dialog is shown here, so `recipients` stays empty.
    if (system == MailSystem::Smtp) {
        CDlgEmailMessage dialog(recipients, subject, parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    qrv::mail::Message message = BuildProfileMail(package, profilePath, settings.address,
                                                  qrv::mail::SplitRecipients(recipients), subject);
    if (system == MailSystem::Desktop) {
        // The mail program reads the attachments later: the folder stays.
        if (!qrv::mail::SendThroughDesktop(message, error))
            warn(parent, QString::fromStdString(error));
        KeepUntilExit(std::move(package));
        return;
    }
    bool cancelled = false;
    // A cancelled password dialog ends in silence, since the user knows about it; other failures
    // are shown with the recipients and the reason.
    if (!SendThroughMailSettings(message, parent, error, cancelled) && !cancelled)
        warn(parent, fill(ExportText(IDS_MAIL_SEND_FAILED, "Fail to send email to '%s'."),
                          QString::fromStdString(recipients)) +
                         QStringLiteral("\n\n") + QString::fromStdString(error));
}

}  // namespace qrv::views
