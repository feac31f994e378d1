// The automation objects on the session bus: one well-known name for the
// running program, the application object at /Application, a logger object
// per request at /PyroxLogger/<n>, and /Instance for a second start of the
// program. Only the session bus (the same user) is used.
//
// The adaptors are thin: they turn bus arguments into the C++ interfaces'
// and their answers and failures into replies and named errors. Long logger
// calls are answered later (delayed replies), so the program keeps running
// meanwhile; clients give those calls a long time-out.
#pragma once

#include "app/automation/automation.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>

class CQRVApp;
class QDBusArgument;
class QDBusServiceWatcher;

namespace qrv::automation {

// One label and value of the run information, "(ss)" on the bus.
struct CInfoPair {
    QString label;
    QString value;
};
QDBusArgument& operator<<(QDBusArgument& argument, const CInfoPair& pair);
const QDBusArgument& operator>>(const QDBusArgument& argument, CInfoPair& pair);

class CAutomationServer;

class CApplicationAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Curaval.IApplication")
public:
    CApplicationAdaptor(CAutomationServer& server, IApplication& application);

public Q_SLOTS:
    QString strGetSoftwareVersion();
    bool bOpenDocument(const QString& file);
    QByteArray hGetGraphImage(int graphType, int width, int height);
    QDBusObjectPath PyroxLogger();
    QString strGetCopyrightText();
    void PrintCurrentDocument(int style);
    QList<QStringList> varProfileResults(int set);
    QList<qrv::automation::CInfoPair> arrGetProfileSupportingInformation();
    void SetGraphType(int graphType);
    void SaveGraphAsImage(int graphType, int imageType, const QString& file);
    void function1(int item);

private:
    void Note();
    CAutomationServer& m_Server;
    IApplication& m_Application;
};

class CPyroxLoggerAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Curaval.IPyroxLogger")
public:
    CPyroxLoggerAdaptor(CAutomationServer& server, std::shared_ptr<IPyroxLogger> logger, QString client);
    const QString& Client() const { return m_strClient; }

public Q_SLOTS:
    bool bOpen(QString& strValue);
    bool bClose();
    int lGetLoggerSerialNumber();
    QStringList varDownloadData(const QString& strOperator, const QString& strDownloadDirectory,
                                bool bOverwriteExisting, const QString& strTemplateName);

private:
    // Only the client that asked for the object may use it.
    bool CallerAllowed();
    CAutomationServer& m_Server;
    std::shared_ptr<IPyroxLogger> m_pLogger;
    QString m_strClient;
};

class CInstanceAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Curaval.Instance")
public:
    explicit CInstanceAdaptor(CAutomationServer& server) : m_Server(server) {}

public Q_SLOTS:
    // Opens the file (when one is named) in the main window and shows it.
    bool Open(const QString& file);
    // The same with the path as its bytes ("ay"): a file name need not be
    // UTF-8, which a bus string must be.
    bool OpenPath(const QByteArray& file);

private:
    CAutomationServer& m_Server;
};

class CAutomationServer : public QObject {
    Q_OBJECT
public:
    enum class StartResult { Serving, NoBus, NameTaken };

    // Serves `application` on `connection`; `startedByBus`: the program was
    // started for a client and ends when its last client has gone, unless
    // its window was shown meanwhile. `window`: the main window.
    CAutomationServer(QDBusConnection connection, IApplication& application, bool startedByBus, QWidget* window,
                      QObject* parent = nullptr);
    ~CAutomationServer() override;
    StartResult Start();

    // A caller of any method holds the program like a reference: noted
    // until it leaves the bus.
    void NoteClient(const QString& client);
    int ClientCount() const { return int(m_Clients.size()); }
    QDBusObjectPath NewLogger(const QString& client);
    int LoggerCount() const { return int(m_Loggers.size()); }
    // The file of a second start (its path's bytes; empty for none).
    bool OpenFromSecondStart(const std::string& file);
    IApplication& Application() { return m_Application; }
    QDBusConnection& Connection() { return m_Connection; }
    // The user has the window: a second start handed it over, or it is on
    // the screen.
    bool WindowShown() const { return m_bWindowShown || (m_pWindow && m_pWindow->isVisible()); }

    // Called when a client leaves the bus (with its unique name); the
    // application closes the logger link it owns.
    std::function<void(const std::string&)> clientGone;
    // A second start hands the program to the user (before its file opens).
    std::function<void()> userTakesOver;
    // Opens a file for a second start; true when it was opened.
    std::function<bool(const std::string&)> openFile;

    // How long a program started by the bus waits for its first client.
    static constexpr int kFirstClientWait = 60000;

private:
    void ClientLeft(const QString& client);
    void EndWhenUnused();

    QDBusConnection m_Connection;
    IApplication& m_Application;
    bool m_bStartedByBus;
    bool m_bWindowShown = false;
    bool m_bServing = false;
    QPointer<QWidget> m_pWindow;
    QDBusServiceWatcher* m_pWatcher = nullptr;
    std::set<QString> m_Clients;
    std::map<QString, CPyroxLoggerAdaptor*> m_Loggers;  // by object path
    int m_nNextLogger = 1;
    std::unique_ptr<CApplicationAdaptor> m_pApplicationAdaptor;
    std::unique_ptr<CInstanceAdaptor> m_pInstanceAdaptor;
    QTimer m_FirstClient;
};

// A second start of the program: when the program already runs for this
// user on the session bus and the command line asks to open a file (or
// nothing), the running program gets the file (its absolute path's bytes),
// shows its window, and true is returned (this start then ends). Print and
// automation starts never hand off.
bool HandOffToRunningProgram(const QStringList& arguments);

// Starts serving the application object of `app` on the session bus, as a
// child of the application object. False when the program must end: the
// bus is there but another program of this user has the name (an automation
// start is then not needed).
bool StartAutomation(CQRVApp& app, bool startedByBus);

}  // namespace qrv::automation

Q_DECLARE_METATYPE(qrv::automation::CInfoPair)
