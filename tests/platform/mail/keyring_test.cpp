// The mail account's password in the desktop's secret service: a private
// session bus and a keyring daemon of the test's own (never the user's),
// started unlocked, hold it; store, look up, replace and forget go through
// the real service, and the settings files never see the password.
#include "platform/mail/secretstore.h"
#include "platform/registry/registry.h"
#include "settings/mailsettings.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A session bus and a secret service on it, both stopped at the end.
class PrivateKeyring {
public:
    explicit PrivateKeyring(const std::filesystem::path& root)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty()) {
            m_why = "dbus-daemon, gdbus or gnome-keyring-daemon is not installed (packages dbus, "
                    "libglib2.0-bin, gnome-keyring)";
            return;
        }
        // The daemons keep their files under the test's own folders.
        for (const char* sub : {"home", "data", "run"})
            std::filesystem::create_directories(root / sub);
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString((root / "home").string()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((root / "data").string()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((root / "run").string()));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

        m_bus.setProcessEnvironment(env);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_bus.waitForStarted(5000)) {
            m_why = "dbus-daemon did not start";
            return;
        }
        QByteArray line;
        for (int i = 0; i < 50 && !line.contains('\n'); ++i) {
            m_bus.waitForReadyRead(100);
            line += m_bus.readAllStandardOutput();
        }
        m_address = line.left(line.indexOf('\n')).trimmed().toStdString();
        if (m_address.empty()) {
            m_why = "dbus-daemon gave no address";
            return;
        }
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(m_address));

        // Unlocked at start with a password on its standard input.
        m_keyring.setProcessEnvironment(env);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                         QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted(5000)) {
            m_why = "gnome-keyring-daemon did not start";
            return;
        }
        // Written out before the channel closes: there is no event loop here
        // to flush it later.
        m_keyring.write("test-keyring-password");
        m_keyring.waitForBytesWritten(5000);
        m_keyring.closeWriteChannel();
        // The service owns its name on the bus a moment after it starts; the
        // program's first call must find it there.
        bool owned = false;
        for (int i = 0; i < 100 && !owned; ++i) {
            QProcess ask;
            ask.setProcessEnvironment(env);
            ask.start(QStringLiteral("gdbus"),
                      {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                       QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                       QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("org.freedesktop.secrets")});
            ask.waitForFinished(5000);
            owned = ask.readAllStandardOutput().contains("true");
            if (!owned)
                QThread::msleep(100);
        }
        if (!owned) {
            m_why = "the keyring daemon never took its name on the bus: " +
                    m_keyring.readAllStandardError().toStdString();
            return;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    }
    ~PrivateKeyring()
    {
        for (QProcess* p : {&m_keyring, &m_bus}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    bool Running() const { return m_why.empty(); }
    const std::string& Why() const { return m_why; }

private:
    QProcess m_bus, m_keyring;
    std::string m_address, m_why;
};

// One bus and one keyring for the whole suite: the secret-service client
// of the process keeps its connection to the first bus it meets.
class MailKeyring : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        suiteDir = new TempDir;
        keyring = new PrivateKeyring(*suiteDir / "keyring");
    }
    static void TearDownTestSuite()
    {
        delete keyring;
        keyring = nullptr;
        delete suiteDir;
        suiteDir = nullptr;
    }
    void SetUp() override
    {
        qrv::registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", false);
        ASSERT_TRUE(keyring->Running()) << "no secret service: " << keyring->Why();
    }
    void TearDown() override { qrv::registry::Registry::instance().configure("ZLM Curaval"); }

    static inline TempDir* suiteDir = nullptr;
    static inline PrivateKeyring* keyring = nullptr;
    TempDir dir;
};

TEST_F(MailKeyring, StoreLookUpReplaceAndForgetThePassword)
{
    const std::string server = "smtp.example.org", user = "oven.line@example.org";
    std::string password = "unchanged";
    EXPECT_FALSE(qrv::mail::LookupMailPassword(server, user, password)) << "nothing stored yet";
    EXPECT_EQ(password, "unchanged");

    const std::string first = "pä$$ wörd \"1\"; <x>";
    ASSERT_TRUE(qrv::mail::StoreMailPassword(server, user, first));
    ASSERT_TRUE(qrv::mail::LookupMailPassword(server, user, password));
    EXPECT_EQ(password, first);

    // Another user at the same server, and the same user at another server,
    // are other accounts.
    ASSERT_TRUE(qrv::mail::StoreMailPassword(server, "second@example.org", "other"));
    EXPECT_FALSE(qrv::mail::LookupMailPassword("smtp2.example.org", user, password));
    ASSERT_TRUE(qrv::mail::LookupMailPassword(server, user, password));
    EXPECT_EQ(password, first);

    // Storing again replaces it: one password per account.
    ASSERT_TRUE(qrv::mail::StoreMailPassword(server, user, "second"));
    ASSERT_TRUE(qrv::mail::LookupMailPassword(server, user, password));
    EXPECT_EQ(password, "second");

    ASSERT_TRUE(qrv::mail::ForgetMailPassword(server, user));
    EXPECT_FALSE(qrv::mail::LookupMailPassword(server, user, password));
    EXPECT_FALSE(qrv::mail::ForgetMailPassword(server, user)) << "nothing left to forget";
    ASSERT_TRUE(qrv::mail::LookupMailPassword(server, "second@example.org", password));
    EXPECT_EQ(password, "other");
}

TEST_F(MailKeyring, AnAccountWithoutServerOrUserStoresNothing)
{
    std::string password;
    EXPECT_FALSE(qrv::mail::StoreMailPassword("", "user", "p"));
    EXPECT_FALSE(qrv::mail::StoreMailPassword("smtp.example.org", "", "p"));
    EXPECT_FALSE(qrv::mail::LookupMailPassword("", "user", password));
}

TEST_F(MailKeyring, TheSettingsFilesNeverHoldThePassword)
{
    const std::string secret = "Sh0uld-never-be-on-disk-7341";
    qrv::MailSettings account{"sender@example.org", "smtp.example.org", "587", "sender@example.org"};
    ASSERT_TRUE(qrv::SetMailSettings(account));
    ASSERT_TRUE(qrv::mail::StoreMailPassword(account.server, account.user, secret));
    qrv::MailSettings read;
    ASSERT_TRUE(qrv::GetMailSettings(read));
    EXPECT_EQ(read.user, account.user);
    std::string password;
    ASSERT_TRUE(qrv::mail::LookupMailPassword(read.server, read.user, password));
    EXPECT_EQ(password, secret);

    // The account is in the settings; the password is in no file, the
    // settings' nor the keyring's own (which keeps it encrypted).
    EXPECT_NE(readFile(dir / "user.reg").find("smtp.example.org"), std::string::npos);
    int files = 0;
    bool keyringFile = false;
    for (const std::filesystem::path& root : {dir.path(), suiteDir->path()}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".pid")
                continue;
            ++files;
            keyringFile = keyringFile || entry.path().extension() == ".keyring";
            EXPECT_EQ(readFile(entry.path()).find(secret), std::string::npos) << entry.path();
        }
    }
    EXPECT_GT(files, 1);
    EXPECT_TRUE(keyringFile) << "the keyring keeps its file in the test's folder";
}

}  // namespace
