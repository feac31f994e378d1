// Check for Updates against an HTTPS server on 127.0.0.1 that the test starts
// with a certificate made for the test: each kind of reply comes to the
// right outcome, and the browser is given an address only when it is an
// https:// address on the product's own web site.
#include "app/periphery/updatecheck.h"

#include "tests/support/tempdir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace qrv::periphery;

namespace {

// Only the host of this address is compared with a download's host. The path plays no part, as the
// table of allowed addresses further down shows by accepting /x on the same host.
constexpr char kProductPage[] = "https://www.ostavik.com/downloads/software/curaval/info.php?major=4&minor=0&build=94";
constexpr char kOwnDownload[] = "https://www.ostavik.com/downloads/software/curaval/setup-4.1.exe";

// The shell's exit status is the answer, so a program that isn't installed gives false just like
// one that fails. The redirection is appended last and keeps the output of the command out of the
// test log.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A self-signed certificate for 127.0.0.1 and its key.
bool MakeCertificate(const std::string& cert, const std::string& key)
{
    // The key is written without a passphrase, so the server can load it unattended. The
    // alternative name holds the IP address because the tests connect by address, not by host
    // name.
    return Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1"
               " -addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert + "'");
}

class UpdateServer : public ::testing::Test {
protected:
    // Runs once for the whole suite: makes two certificates, starts the server with the first and
    // reads its port from the first line it prints. A step that fails leaves s_port at 0, and
    // SetUp then skips each test instead of failing it.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        s_cert = (*s_dir / "server.pem").string();
        // The server never presents this second certificate. It serves as a trust root that
        // doesn't match, and its key is not needed after creation.
        s_otherCert = (*s_dir / "other.pem").string();
        const std::string key = (*s_dir / "server.key").string();
        if (!MakeCertificate(s_cert, key) || !MakeCertificate(s_otherCert, (*s_dir / "other.key").string()))
            return;
        s_server = new QProcess;
        s_server->setProgram(QStringLiteral("python3"));
        s_server->setArguments({QStringLiteral(QRV_TEST_DIR "/update_server.py"), QString::fromStdString(s_cert),
                                QString::fromStdString(key)});
        s_server->start();
        if (!s_server->waitForStarted(5000))
            return;
        QElapsedTimer timer;
        timer.start();
        // No event loop runs here, so waitForReadyRead has to pump the process's output.
        // canReadLine holds out for a complete line, so a port number that has arrived only in
        // part is not parsed. The loop gives up after about ten seconds.
        while (timer.elapsed() < 10000 && !s_server->canReadLine())
            s_server->waitForReadyRead(200);
        const QString line = QString::fromUtf8(s_server->readLine()).trimmed();
        // "PORT 43210" gives 43210 from the sixth character on. toInt returns 0 for text that is
        // not a number, which counts as having no server.
        if (line.startsWith(QLatin1String("PORT ")))
            s_port = line.mid(5).toInt();
    }
    static void TearDownTestSuite()
    {
        // The pointer is null when the certificates could not be made. The process is ended and
        // waited for before its object and then the directory with its certificate files are
        // deleted.
        if (s_server) {
            s_server->kill();
            s_server->waitForFinished(5000);
        }
        delete s_server;
        s_server = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (s_port == 0)
            GTEST_SKIP() << "no test server (python3 and openssl are needed)";
    }

    static std::string Address(const std::string& kind)
    {
        return "https://127.0.0.1:" + std::to_string(s_port) + "/" + kind + "/latest.php?major=4&minor=0&build=94";
    }
    // The request lines the server has logged so far.
    static std::vector<std::string> Requests()
    {
        // Gives a line that is still on its way 100 ms to arrive. The result is ignored because
        // complete lines may already be buffered. s_log is static, so the returned list also holds
        // requests of earlier checks and tests.
        s_server->waitForReadyRead(100);
        while (s_server->canReadLine())
            s_log.push_back(QString::fromUtf8(s_server->readLine()).trimmed().toStdString());
        return s_log;
    }

    // The command against one kind of reply, with the browser and the
    // messages recorded.
    UpdateCheckResult Check(const std::string& kind, HttpOptions options = {})
    {
        UpdateCommandContext context;
        context.queryAddress = Address(kind);
        context.productAddress = kProductPage;
        // Unless a test names a certificate of its own, the server's is trusted, so the connection
        // succeeds and the reply decides the outcome.
        if (options.caFile.empty())
            options.caFile = s_cert;
        context.options = options;
        // Records the address in place of starting a browser. The returned flag tells the check
        // whether opening worked; false leads to OpenFailed.
        context.open = [this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
            return browserWorks;
        };
        context.report = [this](int icon, const QString& text, const QString&) {
            messages.push_back(text.toStdString());
            icons.push_back(icon);
        };
        return RunUpdateCheck(context);
    }

    // These lists grow with every Check in a test, so a test that calls it repeatedly must clear
    // the ones it compares.
    std::vector<std::string> opened;
    std::vector<std::string> messages;
    std::vector<int> icons;
    bool browserWorks = true;

    static inline TempDir* s_dir = nullptr;
    static inline QProcess* s_server = nullptr;
    static inline int s_port = 0;
    static inline std::string s_cert, s_otherCert;
    static inline std::vector<std::string> s_log;
};

}  // namespace

TEST_F(UpdateServer, EachReplyComesToItsOutcomeAndOnlyTheProductsOwnAddressIsOpened)
{
    struct Case {
        const char* kind;
        UpdateOutcome outcome;
        long code;            // -1: any error code
        const char* message;  // the start of the message; null: none
        bool opens;
    };
    // The code tells what the check found and the outcome what came of it: a refused address still
    // has the code kUpdateFound. Messages show the code in hexadecimal, so
    // CURLE_HTTP_RETURNED_ERROR, 22, appears as 0x16.
    const Case cases[] = {
        {"address", UpdateOutcome::Opened, kUpdateFound, nullptr, true},
        {"none", UpdateOutcome::UpToDate, kUpdateNone, "Software is upto date", false},
        // Ends early, after the address: an error, not a reply.
        {"truncated", UpdateOutcome::Failed, -1, "Unable to check for updates.", false},
        {"oversized", UpdateOutcome::Failed, kHttpReplyTooLarge, "Unable to check for updates.", false},
        {"oversized-chunked", UpdateOutcome::Failed, kHttpReplyTooLarge, "Unable to check for updates.", false},
        {"http", UpdateOutcome::Refused, kUpdateFound, "The update server named", false},
        {"foreign", UpdateOutcome::Refused, kUpdateFound, "The update server named", false},
        {"lookalike", UpdateOutcome::Refused, kUpdateFound, "The update server named", false},
        {"missing", UpdateOutcome::Failed, CURLE_HTTP_RETURNED_ERROR, "Unable to check for updates. (Perhaps internet connection error 0x16)", false},
        // Never off HTTPS, not even through a redirect.
        {"redirect-http", UpdateOutcome::Failed, kHttpNotHttps, "Unable to check for updates.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        opened.clear();
        messages.clear();
        const UpdateCheckResult result = Check(c.kind);
        EXPECT_EQ(result.outcome, c.outcome) << result.detail;
        // For -1 the exact error is left open; it just must not be one of the two codes of a
        // proper reply.
        if (c.code >= 0)
            EXPECT_EQ(result.code, c.code) << result.detail;
        else
            EXPECT_TRUE(result.code != kUpdateFound && result.code != kUpdateNone) << result.code;
        if (c.opens)
            EXPECT_EQ(opened, std::vector<std::string>{kOwnDownload});
        else
            EXPECT_TRUE(opened.empty()) << opened.front();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
        } else {
            EXPECT_TRUE(messages.empty()) << messages.front();
        }
    }
    // The query carries the version, the language and the logger family.
    bool sawQuery = false;
    // The whole request line must match, which also proves that the check appended Lang and logger
    // after the query given by Address.
    for (const std::string& line : Requests())
        sawQuery |= line == "GET /address/latest.php?major=4&minor=0&build=94&Lang=english&logger=Pyrox";
    EXPECT_TRUE(sawQuery);
}

TEST_F(UpdateServer, AServerWhoseCertificateIsNotTrustedIsNotBelieved)
{
    HttpOptions options;
    options.caFile = s_otherCert;
    const UpdateCheckResult result = Check("address", options);
    EXPECT_EQ(result.outcome, UpdateOutcome::Failed);
    EXPECT_EQ(result.code, CURLE_PEER_FAILED_VERIFICATION) << result.detail;
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(messages.size(), 1u);
    // 0x3c is 60, the value of CURLE_PEER_FAILED_VERIFICATION, so the message carries the same
    // code as the result.
    EXPECT_NE(messages[0].find("0x3c"), std::string::npos) << messages[0];
}

TEST_F(UpdateServer, AServerThatNeverAnswersRunsIntoTheTimeOut)
{
    HttpOptions options;
    options.totalTimeoutSeconds = 2;
    QElapsedTimer timer;
    timer.start();
    const UpdateCheckResult result = Check("stall", options);
    EXPECT_EQ(result.outcome, UpdateOutcome::Failed);
    EXPECT_EQ(result.code, CURLE_OPERATION_TIMEDOUT) << result.detail;
    // The bound is far above the two-second limit, leaving room for a slow machine while still
    // catching a check that hangs.
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateServer, CancelInTheBusyDialogGivesUpQuietly)
{
    QProgressDialog* seen = nullptr;
    QTimer watch;
    // Check doesn't return until the update check is over, so the click has to come from a timer
    // that fires while the busy dialog is up. It looks for the dialog every 50 ms.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* busy = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
            // Kept only for the comparison with null below; the dialog may be gone by then, so the
            // pointer must not be followed.
            seen = busy;
            if (const char* grabs = std::getenv("QRV_GRAB_DIR"))
                busy->grab().save(QString::fromUtf8(grabs) + QStringLiteral("/update-busy.png"));
            for (QPushButton* button : busy->findChildren<QPushButton*>())
                button->click();
        }
    });
    watch.start(50);
    QElapsedTimer timer;
    timer.start();
    const UpdateCheckResult result = Check("stall");
    watch.stop();
    EXPECT_NE(seen, nullptr) << "no busy dialog while the server did not answer";
    EXPECT_EQ(result.outcome, UpdateOutcome::Cancelled);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateServer, ANewerBuildThatNoBrowserCanShowIsReportedWithItsAddress)
{
    // The address passes as the product's own, and only the opening fails. The message must then
    // contain the full address.
    browserWorks = false;
    const UpdateCheckResult result = Check("address");
    EXPECT_EQ(result.outcome, UpdateOutcome::OpenFailed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(kOwnDownload), std::string::npos);
}

// The messages as the user sees them, in message boxes.
TEST_F(UpdateServer, MessageBoxesOfTheOutcomes)
{
    for (const char* kind : {"none", "foreign", "truncated"}) {
        // Declared inside the loop so that text left from the previous kind can't satisfy the
        // checks of the next one.
        QString text, informative;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                informative = box->informativeText();
                if (const char* grabs = std::getenv("QRV_GRAB_DIR"))
                    box->grab().save(QString::fromUtf8(grabs) + QStringLiteral("/update-%1.png").arg(kind));
                box->accept();
            }
        });
        watch.start(50);
        // No report function is set here, unlike in Check, so the messages come up as real message
        // boxes. Each one blocks the run until the timer accepts it.
        UpdateCommandContext context;
        context.queryAddress = Address(kind);
        context.productAddress = kProductPage;
        context.options.caFile = s_cert;
        context.open = [this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
            return true;
        };
        RunUpdateCheck(context);
        watch.stop();
        EXPECT_FALSE(text.isEmpty()) << kind;
        if (std::string(kind) == "foreign")
            EXPECT_TRUE(informative.contains(QLatin1String("downloads.example.net")));
    }
    EXPECT_TRUE(opened.empty());
}

TEST(UpdateReply, TheDownloadAddressIsTheFirstQuotedUrlAfterTheStart)
{
    struct Case {
        const char* reply;
        bool found;
        const char* address;
    };
    // In the first row two addresses are quoted and the first wins. The last row counts as found
    // although its address is empty; the host test below refuses an empty address.
    const Case cases[] = {
        {"x URL=\"https://a/1\" URL=\"https://b/2\"", true, "https://a/1"},
        {"URL=\"https://a/1\"", false, ""},              // at the very start: none
        {"x URL=\"https://a/1", false, ""},              // no closing quotation mark
        {"x URL=https://a/1", false, ""},                // no opening one
        {"", false, ""},
        {"x\nURL=\"\"", true, ""},
    };
    for (const Case& c : cases) {
        std::string address;
        EXPECT_EQ(ParseDownloadAddress(c.reply, address), c.found) << c.reply;
        // The address is compared only after a find, so its content after a failed parse is left
        // open.
        if (c.found)
            EXPECT_EQ(address, c.address) << c.reply;
    }
    // The additions are joined with an ampersand, so this base address already has its query.
    EXPECT_EQ(UpdateQueryAddress("https://h/latest.php?major=4"), "https://h/latest.php?major=4&Lang=english&logger=Pyrox");
}

TEST(UpdateReply, OnlyHttpsAddressesOnTheProductsOwnHostAreOpened)
{
    // The host must match as a whole, whatever its case. Port 443 is accepted as the HTTPS
    // default, 8443 is not. In the row with the at sign, the part before it is a user name and the
    // real host is example.net; a user name before the right host is refused too.
    const std::pair<const char*, bool> cases[] = {
        {kOwnDownload, true},
        {"https://WWW.OSTAVIK.COM/downloads/x.exe", true},
        {"https://www.ostavik.com:443/x", true},
        {"http://www.ostavik.com/x", false},
        {"ftp://www.ostavik.com/x", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://www.ostavik.com.example.net/x", false},
        {"https://example.net/www.ostavik.com/x", false},
        {"https://www.ostavik.com@example.net/x", false},
        {"https://user@www.ostavik.com/x", false},
        {"https://www.ostavik.com:8443/x", false},
        {"https://ostavik.com/x", false},
        {"https://www.ostavik.com/a b", false},
        {"https://www.ostavik.com/x\n", false},
        {"", false},
    };
    for (const auto& [address, allowed] : cases)
        EXPECT_EQ(IsProductDownloadAddress(address, kProductPage), allowed) << address;
    // Without a product address nothing is opened.
    EXPECT_FALSE(IsProductDownloadAddress(kOwnDownload, ""));
}
