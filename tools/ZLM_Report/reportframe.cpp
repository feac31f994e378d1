/*
 * Offers the waiting reports to the user through a tray icon, a desktop notification or, with
 * neither, the send sheet itself, and mails them on request. Create picks the way in and starts a
 * two-second timer; clicks and actions all lead to OnSend, which gathers, asks and sends on a
 * worker thread. The timer watches the folder and ends the program once nothing waits. The sending
 * flag links the two: it turns away a second OnSend and keeps the timer from quitting while a
 * dialog runs its own event loop.
 */
#include "tools/ZLM_Report/reportframe.h"

#include "identity/programfolder.h"
#include "lang/languagelibrary.h"
#include "platform/mail/secretstore.h"
#include "settings/mailsettings.h"
#include "tools/ZLM_Report/senderstate.h"
#include "tools/ZLM_Report/sendsheet.h"
#include "tools/companion/companionui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>

namespace qrv::report {

using companion::Text;

namespace {

// Used both as the service name and as the interface name, which are the same for desktop
// notifications.
constexpr const char kNotifyService[] = "org.freedesktop.Notifications";
constexpr const char kNotifyPath[] = "/org/freedesktop/Notifications";

QIcon senderIcon()
{
    return QIcon::fromTheme(QStringLiteral("curaval"), qApp->style()->standardIcon(QStyle::SP_MessageBoxInformation));
}

// Asks for the password in a modal dialog. On cancel it returns false and leaves the caller's
// values untouched.
bool askPassword(const std::string& server, const std::string& user, std::string& password, bool& remember)
{
    QDialog dialog;
    dialog.setWindowTitle(Text(51037, "Mail Server Password"));
    auto* layout = new QVBoxLayout(&dialog);
    QString prompt = Text(51036, "Password of %1 at %2:");
    auto* label = new QLabel(prompt.arg(QString::fromStdString(user), QString::fromStdString(server)), &dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    auto* keep = new QCheckBox(Text(51038, "&Remember the password in the keyring"), &dialog);
    keep->setVisible(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr);
    layout->addWidget(keep);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = edit->text().toStdString();
    remember = keep->isVisible() && keep->isChecked();
    return true;
}

}  // namespace

CReportFrame::CReportFrame(const std::string& productName, const std::string& reportFolder, QObject* parent)
    : QObject(parent), m_Product(productName), m_Folder(reportFolder)
{
    // Runs from construction on; the linger time set after a successful send is measured on it.
    // The timer is only connected here and starts in Create.
    m_Clock.start();
    connect(&m_Timer, &QTimer::timeout, this, &CReportFrame::OnTimer);
}

CReportFrame::~CReportFrame()
{
    // The tray icon does not take ownership of its context menu and the menu has no parent, so it
    // is deleted here. Without a tray the pointer is null and nothing happens.
    delete m_Menu;
}

// Returns false when no report waits, and the program then ends without showing anything. The
// sheet used as a last resort is opened through a zero timer, so it appears once the event loop
// runs instead of holding up this call.
bool CReportFrame::Create()
{
    if (!HasPendingReports(m_Folder))
        return false;
    // Back at each log-in while reports wait.
    WriteAutostartEntry(m_Product, ProgramFolder() + "/ZLM_Report");
    const QString product = QString::fromStdString(m_Product);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_Menu = new QMenu;
        QAction* send = m_Menu->addAction(Text(51012, "&Send"), this, &CReportFrame::OnSend);
        m_Menu->setDefaultAction(send);
        m_Menu->addAction(Text(51013, "Mail &Configuration"), this, &CReportFrame::OnMailConfiguration);
        m_Menu->addSeparator();
        m_Menu->addAction(Text(51014, "E&xit"), this, &CReportFrame::OnExit);
        m_Tray = new QSystemTrayIcon(senderIcon(), this);
        const QString tip = Text(51010, "'%s' Report Sender", {product});
        m_Tray->setToolTip(tip);
        m_Tray->setContextMenu(m_Menu);
        connect(m_Tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Both a single and a double click send. A further click that arrives while the sheet
            // is open is turned away in OnSend.
            if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                OnSend();
        });
        connect(m_Tray, &QSystemTrayIcon::messageClicked, this, &CReportFrame::OnSend);
        m_Tray->show();
        m_Tray->showMessage(tip, Text(51011, "Click to send %s reports", {product}), QSystemTrayIcon::Information,
                            10000);
    } else if (!ShowNotification()) {
        // Neither a tray nor notifications: the sheet opens at once.
        QTimer::singleShot(0, this, &CReportFrame::OnSend);
    }
    m_Timer.start(2000);
    return true;
}

// Returns false if there is no session bus, no notification service or no valid answer; Create
// then opens the sheet instead.
bool CReportFrame::ShowNotification()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusInterface notify(QString::fromLatin1(kNotifyService), QString::fromLatin1(kNotifyPath),
                          QString::fromLatin1(kNotifyService), bus);
    if (!notify.isValid())
        return false;
    const QString product = QString::fromStdString(m_Product);
    // The list is made of pairs, a key and its label. "default" is the click on the notification
    // itself, "send" the button.
    const QStringList actions = {QStringLiteral("default"), Text(51041, "Send"), QStringLiteral("send"),
                                 Text(51041, "Send")};
    // The id passed in names a notification to replace. The resident hint keeps it in place after
    // an action, and the final 0 means that it does not expire by itself.
    QDBusReply<uint> reply =
        notify.call(QStringLiteral("Notify"), Text(51042, "Report Sender"), m_NotificationId, QStringLiteral("curaval"),
                    Text(51010, "'%s' Report Sender", {product}), Text(51011, "Click to send %s reports", {product}),
                    actions, QVariantMap{{"resident", true}},
                    0);
    if (!reply.isValid())
        return false;
    m_NotificationId = reply.value();
    // The connection goes by name and signature, so the slot must keep exactly these parameter
    // types.
    bus.connect(QString::fromLatin1(kNotifyService), QString::fromLatin1(kNotifyPath),
                QString::fromLatin1(kNotifyService), QStringLiteral("ActionInvoked"), this,
                SLOT(OnNotificationAction(uint, QString)));
    return true;
}

void CReportFrame::OnNotificationAction(uint id, const QString& action)
{
    // The signal is broadcast for the notifications of other programs too, so the id is compared
    // first.
    if (id == m_NotificationId && (action == QLatin1String("send") || action == QLatin1String("default")))
        OnSend();
}

void CReportFrame::OnSend()
{
    // The dialogs below run event loops in which a tray click can arrive again; a second pass
    // would gather and send the same reports.
    if (m_Sending)
        return;
    m_Sending = true;
    // Clears the flag on each of the returns below. Left set, it would block further sending and
    // keep the timer from ending the program.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_Sending};

    MailSettings settings;
    const bool complete = GetMailSettings(settings);
    const MailKind kind = DetectMailKind();
    std::string packError;
    const std::vector<PendingReport> reports = GatherReports(m_Folder, packError);
    bool anyPacked = false;
    for (const PendingReport& r : reports)
        anyPacked = anyPacked || r.packed;
    // With nothing packed there is nothing to send. An empty folder is passed over in silence; a
    // packing error is shown.
    if (!anyPacked) {
        if (!packError.empty())
            QMessageBox::warning(nullptr, QString::fromStdString(m_Product),
                                 Text(51040, "The reports could not be packed: %s", {QString::fromStdString(packError)}));
        return;
    }
    const uint16_t systemLanguage = LanguageIdFromEnvironment() ? LanguageIdFromEnvironment() : kEnglishLanguageId;
    const std::string product = m_Product;
    // A desktop mail program needs no server settings, so they are left out even when incomplete.
    // With no kind detected they are shown even when complete; otherwise only when something is
    // missing.
    const bool withSettings = kind != MailKind::Desktop && (!complete || kind == MailKind::None);
    CReportSheet sheet(m_Product, kind, settings, withSettings, reports, [product, systemLanguage](const std::string& to) {
        return BuildFormText(product, to, systemLanguage);
    });
    if (sheet.exec() != QDialog::Accepted)
        return;  // cancelled: everything stays
    const MailSettings chosen = sheet.Settings();
    // Saved before sending, so the entries are kept even if the password is cancelled or the mail
    // fails.
    if (withSettings)
        SetMailSettings(chosen);

    SendRequest request;
    request.folder = m_Folder;
    request.productName = m_Product;
    request.replyTo = chosen.address;
    request.systemLanguageId = systemLanguage;
    request.server = chosen.server;
    request.port = chosen.port;
    request.user = chosen.user;
    bool remember = false;
    // Evaluated left to right: without a server or user no password is needed, a stored one is
    // used if found, and only then is the user asked. Cancelling ends the attempt with the reports
    // still in place.
    if (!request.server.empty() && !request.user.empty() &&
        !mail::LookupMailPassword(request.server, request.user, request.password) &&
        !askPassword(request.server, request.user, request.password, remember))
        return;

    // The mail goes out on a thread of its own while a busy dialog shows.
    QProgressDialog progress(Text(51032, "Sending the reports..."), QString(), 0, 0);
    progress.setWindowTitle(QString::fromStdString(m_Product));
    progress.setMinimumDuration(300);
    QFutureWatcher<std::pair<SendOutcome, std::string>> watcher;
    QEventLoop loop;
    // Connected before the future is set, so the end of a quick send is not missed.
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    // Reports, error text and request are captured by copy; the worker thread touches no member
    // and no widget.
    watcher.setFuture(QtConcurrent::run([reports, packError, request] {
        std::string error;
        const SendOutcome outcome = SendGatheredReports(reports, packError, request, error);
        return std::make_pair(outcome, error);
    }));
    // The local loop keeps the progress dialog alive during the send. Asking for the result
    // straight away would block the interface until the mail is out.
    if (!watcher.isFinished())
        loop.exec();
    progress.close();
    const auto [outcome, error] = watcher.result();
    const QString folder = QString::fromStdString(m_Folder);
    const QString title = QString::fromStdString(m_Product);
    if (outcome == SendOutcome::Sent) {
        if (remember)
            mail::StoreMailPassword(request.server, request.user, request.password);
        if (m_Tray)
            m_Tray->showMessage(title, Text(51033, "The reports were sent. Thank you."), QSystemTrayIcon::Information,
                                5000);
        // With the folder empty the next tick would quit and take the tray message along. If the
        // clock reads 60000 here, the timer holds off until 63000.
        m_LingerUntil = m_Clock.elapsed() + 3000;
    } else if (outcome == SendOutcome::HandedOver) {
        QMessageBox::information(nullptr, title,
                                 Text(51034, "The mail was handed to your mail program. The reports stay in %s until "
                                             "you delete them.",
                                      {folder}));
    } else if (outcome == SendOutcome::NotSent) {
        QMessageBox::warning(nullptr, title,
                             Text(51026, "Fail to send email to '%s'.", {QString::fromLatin1(kSupportAddress)}) +
                                 QStringLiteral("\n\n") + QString::fromStdString(error) + QStringLiteral("\n\n") +
                                 Text(51031, "The reports were not sent. They stay in %s and can be sent later.",
                                      {folder}));
    }
}

// Loaded settings go into the dialog even if they are incomplete, and are written back only when
// it is accepted.
void CReportFrame::OnMailConfiguration()
{
    MailSettings settings;
    GetMailSettings(settings);
    CMailConfigDialog dialog(settings);
    if (dialog.exec() == QDialog::Accepted)
        SetMailSettings(dialog.Settings());
}

void CReportFrame::OnExit()
{
    // The log-in entry is left alone: a user who exits while reports wait is asked again at the
    // next log-in.
    Quit();
}

void CReportFrame::OnTimer()
{
    // Holds off while a send is running, while reports remain and while the thank-you message is
    // still to be read. Only after that is the log-in entry removed.
    if (m_Sending || HasPendingReports(m_Folder) || m_Clock.elapsed() < m_LingerUntil)
        return;
    // Nothing waits any more: no start at the next log-in.
    RemoveAutostartEntry(m_Product);
    Quit();
}

// Shared end of OnExit and OnTimer. The notification does not expire by itself, so it is closed
// here; otherwise it would stay behind with an action nobody answers.
void CReportFrame::Quit()
{
    m_Timer.stop();
    if (m_Tray)
        m_Tray->hide();
    if (m_NotificationId) {
        QDBusInterface notify(QString::fromLatin1(kNotifyService), QString::fromLatin1(kNotifyPath),
                              QString::fromLatin1(kNotifyService), QDBusConnection::sessionBus());
        notify.call(QStringLiteral("CloseNotification"), m_NotificationId);
    }
    QCoreApplication::quit();
}

}  // namespace qrv::report
