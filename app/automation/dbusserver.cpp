/*
 * Offers the application object and its logger objects on the session bus and follows the clients
 * that use them. Start exports the objects and then takes the service name; each application call
 * first goes through Note, which has the server watch the caller, and is then converted between Qt
 * and standard types. Logger calls are answered later, from the logger object's callback. When a
 * watched client leaves, ClientLeft removes its logger objects, and a program the bus started may
 * then quit. HandOffToRunningProgram is the calling side, by which a second start sends its file
 * to the first.
 */
#include "app/automation/dbusserver.h"

#include "app/automation/applicationobject.h"
#include "app/automation/pyroxlogger.h"
#include "app/cqrvapp.h"
#include "app/loggerhost.h"
#include "app/mainframe.h"
#include "ui/controls/uitexts.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QWidget>

#include <filesystem>

namespace qrv::automation {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The static's initialiser runs once per process, however many servers are made. QtDBus can pass
// these types only after they are registered, so the server's constructor calls this before an
// object is exported.
void RegisterTypes()
{
    static const bool done = [] {
        qDBusRegisterMetaType<CInfoPair>();
        qDBusRegisterMetaType<QList<CInfoPair>>();
        qDBusRegisterMetaType<QList<QStringList>>();
        return true;
    }();
    (void)done;
}

QDBusMessage ErrorReply(const QDBusMessage& call, const Status& status)
{
    return call.createErrorReply(Q(status.error), Q(status.text));
}

}  // namespace

// The fields must be written in the order in which operator>> reads them, inside one structure, or
// the two ends would disagree about the type.
QDBusArgument& operator<<(QDBusArgument& argument, const CInfoPair& pair)
{
    argument.beginStructure();
    argument << pair.label << pair.value;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, CInfoPair& pair)
{
    argument.beginStructure();
    argument >> pair.label >> pair.value;
    argument.endStructure();
    return argument;
}

// --- The application object -----------------------------------------------------

CApplicationAdaptor::CApplicationAdaptor(CAutomationServer& server, IApplication& application)
    : m_Server(server), m_Application(application)
{
}

// The message is valid only during a call from the bus. Its service is the caller's unique bus
// name, in the form ":1.42", under which the server counts it; callers within the process are not
// counted.
void CApplicationAdaptor::Note()
{
    if (calledFromDBus())
        m_Server.NoteClient(message().service());
}

QString CApplicationAdaptor::strGetSoftwareVersion()
{
    Note();
    return Q(m_Application.strGetSoftwareVersion());
}

bool CApplicationAdaptor::bOpenDocument(const QString& file)
{
    Note();
    return m_Application.bOpenDocument(S(file));
}

QByteArray CApplicationAdaptor::hGetGraphImage(int graphType, int width, int height)
{
    Note();
    return m_Application.hGetGraphImage(graphType, width, height);
}

QDBusObjectPath CApplicationAdaptor::PyroxLogger()
{
    Note();
    // A logger object is bound to its caller's bus name. A call from within the process has none
    // and gets an empty path.
    if (!calledFromDBus())
        return {};
    return m_Server.NewLogger(message().service());
}

QString CApplicationAdaptor::strGetCopyrightText()
{
    Note();
    return Q(m_Application.strGetCopyrightText());
}

void CApplicationAdaptor::PrintCurrentDocument(int style)
{
    Note();
    m_Application.PrintCurrentDocument(style);
}

QList<QStringList> CApplicationAdaptor::varProfileResults(int set)
{
    Note();
    // The reply is a list of string lists, type "aas" on the bus, one inner list for each row; no
    // results give an empty list, not an error.
    QList<QStringList> rows;
    for (const std::vector<std::string>& row : m_Application.varProfileResults(set)) {
        QStringList cells;
        for (const std::string& cell : row)
            cells << Q(cell);
        rows << cells;
    }
    return rows;
}

QList<CInfoPair> CApplicationAdaptor::arrGetProfileSupportingInformation()
{
    Note();
    QList<CInfoPair> pairs;
    for (const auto& [label, value] : m_Application.arrGetProfileSupportingInformation())
        pairs << CInfoPair{Q(label), Q(value)};
    return pairs;
}

void CApplicationAdaptor::SetGraphType(int graphType)
{
    Note();
    m_Application.SetGraphType(graphType);
}

void CApplicationAdaptor::SaveGraphAsImage(int graphType, int imageType, const QString& file)
{
    Note();
    const Status status = m_Application.SaveGraphAsImage(graphType, imageType, S(file));
    // The error reply takes the place of the normal one, so the client gets the named failure and
    // its text from a method that otherwise returns nothing.
    if (!status.ok())
        sendErrorReply(Q(status.error), Q(status.text));
}

void CApplicationAdaptor::function1(int item)
{
    Note();
    const Status status = m_Application.function1(item);
    if (!status.ok())
        sendErrorReply(Q(status.error), Q(status.text));
}

// --- The logger object ------------------------------------------------------------

CPyroxLoggerAdaptor::CPyroxLoggerAdaptor(CAutomationServer& server, std::shared_ptr<IPyroxLogger> logger,
                                         QString client)
    : m_Server(server), m_pLogger(std::move(logger)), m_strClient(std::move(client))
{
}

// Gate of the four logger methods, called before they delay their reply: the error must go out
// while the call is still the current one. Object paths can be guessed or passed on, so the
// caller's bus name is compared with that of the client the object was made for.
bool CPyroxLoggerAdaptor::CallerAllowed()
{
    if (!calledFromDBus())
        return false;
    if (message().service() == m_strClient)
        return true;
    sendErrorReply(QDBusError::AccessDenied,
                   qrv::ui::ResourceText(IDS_AUTOMATION_NO_OBJECT, "This logger object belongs to another client."));
    return false;
}

bool CPyroxLoggerAdaptor::bOpen(QString&)
{
    if (!CallerAllowed())
        return false;
    // The answer comes later, so QtDBus is told not to send this slot's return value. The callback
    // copies the message and the connection, which it needs after the slot has returned, and does
    // not touch the adaptor, which may be gone by then. Its keep member holds the logger object
    // until the answer is in. The three methods below work the same way.
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    m_pLogger->bOpen([call, bus, keep = m_pLogger](bool opened, std::string reason) mutable {
        // The slot's return value goes first and its output argument, the reason, second. A link
        // that did not open is an ordinary reply with false, not a bus error.
        bus.send(call.createReply(QVariantList{opened, Q(reason)}));
    });
    return false;
}

bool CPyroxLoggerAdaptor::bClose()
{
    if (!CallerAllowed())
        return false;
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    m_pLogger->bClose([call, bus, keep = m_pLogger](Status status, bool closed) mutable {
        // The closed flag is sent only when the call itself succeeded; a failure, such as a link
        // owned by another client, becomes a bus error.
        bus.send(status.ok() ? call.createReply(QVariant(closed)) : ErrorReply(call, status));
    });
    return false;
}

int CPyroxLoggerAdaptor::lGetLoggerSerialNumber()
{
    if (!CallerAllowed())
        return 0;
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    m_pLogger->lGetLoggerSerialNumber([call, bus, keep = m_pLogger](Status status, int32_t serial) mutable {
        bus.send(status.ok() ? call.createReply(QVariant(int(serial))) : ErrorReply(call, status));
    });
    // This value is not sent: the reply was delayed above, and the serial number goes out from the
    // callback.
    return 0;
}

QStringList CPyroxLoggerAdaptor::varDownloadData(const QString& strOperator, const QString& strDownloadDirectory,
                                                 bool bOverwriteExisting, const QString& strTemplateName)
{
    if (!CallerAllowed())
        return {};
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    m_pLogger->varDownloadData(
        S(strOperator), S(strDownloadDirectory), bOverwriteExisting, S(strTemplateName),
        [call, bus, keep = m_pLogger](Status status, std::vector<std::string> paths) mutable {
            // The list is sent on success only; with a failed status the client gets the error and
            // no paths.
            QStringList list;
            for (const std::string& path : paths)
                list << Q(path);
            bus.send(status.ok() ? call.createReply(QVariant(list)) : ErrorReply(call, status));
        });
    return {};
}

// --- A second start ----------------------------------------------------------------

bool CInstanceAdaptor::Open(const QString& file) { return m_Server.OpenFromSecondStart(S(file)); }

bool CInstanceAdaptor::OpenPath(const QByteArray& file)
{
    // A path never holds a zero byte: the system would stop reading it there
    // and open another file than the one named.
    if (file.contains('\0'))
        return false;
    return m_Server.OpenFromSecondStart(file.toStdString());
}

// --- The server ------------------------------------------------------------------------

CAutomationServer::CAutomationServer(QDBusConnection connection, IApplication& application, bool startedByBus,
                                     QWidget* window, QObject* parent)
    : QObject(parent), m_Connection(std::move(connection)), m_Application(application),
      m_bStartedByBus(startedByBus), m_pWindow(window)
{
    // The timer is only set up here, and Start runs it when the bus started the program. When it
    // expires, EndWhenUnused looks at the client set again, so the timer need not be stopped when
    // a client arrives.
    RegisterTypes();
    m_FirstClient.setSingleShot(true);
    m_FirstClient.setInterval(kFirstClientWait);
    connect(&m_FirstClient, &QTimer::timeout, this, [this] { EndWhenUnused(); });
}

CAutomationServer::~CAutomationServer()
{
    if (m_bServing) {
        // The name is given up first, so that no new client finds the service with its objects
        // already gone.
        m_Connection.unregisterService(kServiceName);
        m_Connection.unregisterObject(kApplicationPath);
        m_Connection.unregisterObject(QStringLiteral("/Instance"));
        for (const auto& [path, adaptor] : m_Loggers)
            m_Connection.unregisterObject(path);
    }
    // The logger adaptors have no QObject parent; the map owns them.
    for (const auto& [path, adaptor] : m_Loggers)
        delete adaptor;
}

// NoBus stands for a missing connection and for objects that could not be registered; NameTaken
// for a failure to get the service name. The server is usable only after Serving.
CAutomationServer::StartResult CAutomationServer::Start()
{
    if (!m_Connection.isConnected())
        return StartResult::NoBus;
    m_pApplicationAdaptor = std::make_unique<CApplicationAdaptor>(*this, m_Application);
    m_pInstanceAdaptor = std::make_unique<CInstanceAdaptor>(*this);
    const auto options = QDBusConnection::ExportAllSlots;
    if (!m_Connection.registerObject(kApplicationPath, m_pApplicationAdaptor.get(), options) ||
        !m_Connection.registerObject(QStringLiteral("/Instance"), m_pInstanceAdaptor.get(), options))
        return StartResult::NoBus;
    // The objects are in place before the name appears.
    if (!m_Connection.registerService(kServiceName)) {
        m_Connection.unregisterObject(kApplicationPath);
        m_Connection.unregisterObject(QStringLiteral("/Instance"));
        return StartResult::NameTaken;
    }
    m_bServing = true;
    m_pWatcher = new QDBusServiceWatcher(this);
    // NoteClient adds names to this watcher, so it has to exist before the event loop delivers the
    // first call.
    m_pWatcher->setConnection(m_Connection);
    m_pWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_pWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& client) { ClientLeft(client); });
    // Only a program the bus started has a time limit for its first client; one started by a user
    // stays without any.
    if (m_bStartedByBus)
        m_FirstClient.start();
    return StartResult::Serving;
}

void CAutomationServer::NoteClient(const QString& client)
{
    // Repeated calls of a known client end here. The program's own connection is left out too: it
    // would not leave while the program runs and would keep the client set from becoming empty.
    if (client.isEmpty() || client == m_Connection.baseService() || m_Clients.count(client))
        return;
    m_Clients.insert(client);
    m_pWatcher->addWatchedService(client);
    // A client that left before it was watched would never be reported.
    if (!m_Connection.interface()->isServiceRegistered(client).value())
        QTimer::singleShot(0, this, [this, client] { ClientLeft(client); });
}

QDBusObjectPath CAutomationServer::NewLogger(const QString& client)
{
    // The counter moves on even when the registration below fails, so a path is not handed out
    // twice and an old path kept by a client cannot reach a newer object.
    const QString path = QString::fromLatin1(kLoggerPathPrefix) + QString::number(m_nNextLogger++);
    auto* adaptor = new CPyroxLoggerAdaptor(*this, m_Application.PyroxLogger(S(client)), client);
    if (!m_Connection.registerObject(path, adaptor, QDBusConnection::ExportAllSlots)) {
        // The adaptor is not in the map yet and has no other owner. The empty path tells the
        // client that there is no object.
        delete adaptor;
        return {};
    }
    m_Loggers[path] = adaptor;
    return QDBusObjectPath(path);
}

bool CAutomationServer::OpenFromSecondStart(const std::string& file)
{
    // The flag is set and control passes to the user before the file is opened.
    m_bWindowShown = true;
    if (userTakesOver)
        userTakesOver();
    // A second start without a file has nothing to open and counts as success. The window comes to
    // the front in either case, even when the file did not open.
    bool opened = true;
    if (!file.empty() && openFile)
        opened = openFile(file);
    // The window is the user's now.
    if (m_pWindow) {
        m_pWindow->showNormal();
        m_pWindow->raise();
        m_pWindow->activateWindow();
    }
    return opened;
}

void CAutomationServer::ClientLeft(const QString& client)
{
    // A client can be reported twice, by the watcher and by the delayed check in NoteClient. The
    // second time erase finds nothing, and the clean-up is not repeated.
    if (!m_Clients.erase(client))
        return;
    m_pWatcher->removeWatchedService(client);
    for (auto it = m_Loggers.begin(); it != m_Loggers.end();) {
        if (it->second->Client() == client) {
            // The object leaves the bus at once, but the adaptor is deleted only when control is
            // back in the event loop. A logger call still running keeps its own hold on the logger
            // object.
            m_Connection.unregisterObject(it->first);
            it->second->deleteLater();
            it = m_Loggers.erase(it);
        } else {
            ++it;
        }
    }
    // Called after the client's objects are gone and before the program may quit; StartAutomation
    // uses it to release the logger link if this client held it.
    if (clientGone)
        clientGone(S(client));
    EndWhenUnused();
}

// Runs when the first wait expires and after each departure. The quit is posted, so the function
// that called this finishes before the event loop ends.
void CAutomationServer::EndWhenUnused()
{
    // A program the bus started ends with its last client, unless the
    // user has its window.
    if (m_bStartedByBus && !WindowShown() && m_Clients.empty())
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

// --- Start-up ----------------------------------------------------------------------------

bool HandOffToRunningProgram(const QStringList& arguments)
{
    CCommandLineInfo info;
    info.Parse(arguments);
    // Only a plain start or one that opens a file is handed over. Automated and embedded starts
    // and the other shell commands stay in this process.
    if (info.m_bRunAutomated || info.m_bRunEmbedded ||
        (info.m_nShellCommand != CCommandLineInfo::FileNew && info.m_nShellCommand != CCommandLineInfo::FileOpen))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kServiceName).value())
        return false;
    // The path stays its bytes: a name need not be UTF-8.
    std::string file;
    if (!info.m_strFileName.empty()) {
        // The running program may have another working folder, so a relative name is completed
        // here: "run1" given in /data goes out as "/data/run1". If that fails the name is sent as
        // it was given.
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(info.m_strFileName, ec);
        file = ec ? info.m_strFileName : absolute.string();
    }
    // Opening may ask the user to save the document first.
    constexpr int kWait = 10 * 60 * 1000;
    QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, QStringLiteral("/Instance"), kInstanceInterface,
                                                       QStringLiteral("OpenPath"));
    call << QByteArray::fromStdString(file);
    // Blocks this start until the answer comes, for at most 600,000 ms; Qt's usual limit of some
    // 25 seconds could pass while the user is still deciding about the open document.
    QDBusMessage reply = bus.call(call, QDBus::Block, kWait);
    // A running program of an earlier build knows only the text form.
    if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        QDBusMessage text = QDBusMessage::createMethodCall(kServiceName, QStringLiteral("/Instance"), kInstanceInterface,
                                                           QStringLiteral("Open"));
        text << Q(file);
        // Only an unknown method leads to this second try. After another error or a timeout the
        // file is not sent again, as the first request may still be at work.
        reply = bus.call(text, QDBus::Block, kWait);
    }
    // A reply carrying false also counts: the running program had the request, even if the file
    // did not open. An error or a timeout returns false.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool StartAutomation(CQRVApp& app, bool startedByBus)
{
    // The application object lives as long as the server, which is a child
    // of the application.
    struct Object {
        explicit Object(CQRVApp& app) : m_Object(app) {}
        CApplicationObject m_Object;
    };
    // Bases are built in the order listed, so m_Object exists when the server's constructor takes
    // a reference to it, and it is destroyed only after the server.
    struct Served : Object, CAutomationServer {
        Served(CQRVApp& app, bool byBus)
            : Object(app),
              CAutomationServer(QDBusConnection::sessionBus(), m_Object, byBus, app.GetMainFrame(), &app)
        {
        }
    };
    auto* server = new Served(app, startedByBus);
    // The three hooks are set before Start, so they are in place when the first call arrives.
    server->openFile = [&app](const std::string& path) { return app.OpenDocumentFile(path); };
    server->userTakesOver = [&app] { app.TakeUserControl(); };
    server->clientGone = [&app](const std::string& client) { ReleaseLinkOf(CAppLoggerHost::Of(app), client); };
    const CAutomationServer::StartResult result = server->Start();
    // A server that does not serve is deleted at once; one that does belongs to the application,
    // its QObject parent.
    if (result != CAutomationServer::StartResult::Serving)
        delete server;
    // False only when the bus started this program and the name could not be had, since it then
    // has no clients to serve. A start by a user goes on without automation, and a missing bus
    // gives true in both cases.
    return result != CAutomationServer::StartResult::NameTaken || !startedByBus;
}

}  // namespace qrv::automation
