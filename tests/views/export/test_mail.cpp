// Mail: the message text, addresses, the e-mail message dialog, and a
// profile with its report page sent to a loopback SMTP server.
#include "platform/mail/desktopmail.h"
#include "platform/mail/mailmessage.h"
#include "platform/mail/smtpclient.h"
#include "settings/mailsettings.h"
#include "tests/views/export/exporttest.h"
#include "views/export/emailmessagedlg.h"
#include "views/export/mailreport.h"
#include "tests/support/smtpsink.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

using namespace exporttest;

namespace {

using qrvtest::SmtpSink;

// Gives each test a profile saved on disk together with its bytes, so that a test can show that
// sending neither changed nor removed it. The password hook sits in the shared export shell and
// outlasts a single test, which is why it is cleared both before and after each one.
class MailFixture : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        profilePath = (dir / "run 7.qrv").string();
        ASSERT_TRUE(doc->OnSaveDocument(profilePath));
        profileBytes = readFile(profilePath);
        // An empty profile would let the later comparisons with profileBytes hold without proving
        // anything.
        ASSERT_FALSE(profileBytes.empty());
        qrv::views::GetExportShell().askPassword = nullptr;
    }
    void TearDown() override
    {
        // A test may have installed a hook that captures its locals by reference; those are gone
        // by now, so the hook must not stay callable.
        qrv::views::GetExportShell().askPassword = nullptr;
        ExportFixture::TearDown();
    }
    // Names the loopback server in the settings; without a user no password is asked for.
    // ASSERT_TRUE leaves only this helper, so after a failure here the calling test still runs on.
    void useServer(int port, const std::string& user = {})
    {
        ASSERT_TRUE(qrv::SetMailSettings({"lab@example.com", "127.0.0.1", std::to_string(port), user}));
    }
    std::string profilePath;
    std::string profileBytes;
};

}  // namespace

TEST(MailMessage, AddressesAreCheckedForTheirForm)
{
    // The line-break case matters most: put into a header unchanged, it would end the line and
    // start a Bcc header of its own.
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        {"a@example.com", true},          {"first.last+tag@sub.example.org", true}, {"x@localhost", true},
        {"", false},                      {"no-at.example.com", false},             {"a@b@c.org", false},
        {"a b@example.com", false},       {"<a@example.com>", false},               {"a@example..com", false},
        {".a@example.com", false},        {"a@-example.com", false},                {"a@example.com\r\nBcc: x@y.org", false},
        {"\"quoted\"@example.com", false}, {"a@", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qrv::mail::IsValidAddress(c.address), c.valid) << c.address;
    // Semicolon, comma and line break all separate; blanks around an address go, and empty pieces
    // such as those in " ,, " yield no entry.
    EXPECT_EQ(qrv::mail::SplitRecipients(" a@x.org; b@y.org\nc@z.org ,, "),
              (std::vector<std::string>{"a@x.org", "b@y.org", "c@z.org"}));
}

TEST(MailMessage, MessageTextKeepsHeadersOnOneLineAndAttachmentsInBase64)
{
    TempDir dir;
    // The length 5 is needed because the text holds a zero byte, at which a plain literal would
    // end. The unnamed stream closes at the end of the statement, so the file is complete before
    // the message is built.
    std::ofstream(dir / "a \"b\".bin", std::ios::binary) << std::string("Man\0\xff", 5);
    qrv::mail::Message m;
    m.from = "lab@example.com";
    m.to = {"one@example.com", "two@example.org"};
    m.subject = "Run\r\nBcc: evil@example.net";
    m.textBody = "Hello";
    m.attachments.push_back({(dir / "a \"b\".bin").string(), {}, {}});
    std::string text, error;
    ASSERT_TRUE(qrv::mail::BuildMimeMessage(m, "seed", text, error)) << error;
    EXPECT_NE(text.find("\r\nFrom: <lab@example.com>\r\n"), std::string::npos);
    // Each further recipient goes on a continuation line; its leading space is what keeps it part
    // of the To header.
    EXPECT_NE(text.find("\r\nTo: <one@example.com>,\r\n <two@example.org>\r\n"), std::string::npos);
    // The CR and the LF each turn into one space, hence the two spaces before "Bcc:", which stays
    // part of the subject.
    EXPECT_NE(text.find("\r\nSubject: Run  Bcc: evil@example.net\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\nBcc:"), std::string::npos);
    // "Man" encodes to TWFu and the remaining bytes 00 FF to AP8=, so zero and high bytes survive.
    // The quotes in the file name are escaped, as they would otherwise end the filename value
    // early.
    EXPECT_NE(text.find("Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                        "Content-Disposition: attachment; filename=\"a \\\"b\\\".bin\"\r\n\r\nTWFuAP8=\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\nSGVsbG8=\r\n"),
              std::string::npos);

    // A subject beyond ASCII travels as encoded words; a file name as UTF-8.
    m.subject = "Ofenlauf \xc3\xbc""ber 200 \xc2\xb0""C";
    // A name given here replaces the one taken from the path, while the contents still come from
    // that path. The two UTF-8 bytes C3 BC appear below as %C3%BC.
    m.attachments[0].name = "\xc3\xbc.bin";
    ASSERT_TRUE(qrv::mail::BuildMimeMessage(m, "seed", text, error));
    EXPECT_NE(text.find("Subject: =?UTF-8?B?T2ZlbmxhdWYgw7xiZXIgMjAwIMKwQw==?=\r\n"), std::string::npos);
    EXPECT_NE(text.find("filename*=UTF-8''%C3%BC.bin"), std::string::npos);

    m.to.push_back("not an address");
    EXPECT_FALSE(qrv::mail::BuildMimeMessage(m, "seed", text, error));
    EXPECT_NE(error.find("not an address"), std::string::npos);
    // The bad address is taken out again so that the missing file is the only reason left for the
    // next failure.
    m.to.pop_back();
    m.attachments.push_back({(dir / "missing.bin").string(), {}, {}});
    EXPECT_FALSE(qrv::mail::BuildMimeMessage(m, "seed", text, error));
    // The string still held the last good message before this call; a failed build has to empty
    // it, so that no caller can send old or partial text.
    EXPECT_TRUE(text.empty());
}

TEST(MailMessage, DesktopMailProgramGetsEachValueAsItsOwnArgument)
{
    qrv::mail::Message m;
    m.to = {"a@example.com", "bad; rm -rf ~"};
    m.subject = "S $(x)";
    m.textBody = "B";
    m.attachments = {{"/tmp/p q.htm", {}, {}}, {"/tmp/r.qrv", {}, {}}};
    // Each value is a list element of its own, so the blank in "p q.htm" and the "$(x)" need no
    // quoting. The malformed second recipient is left out, and the list ends with the one valid
    // address.
    EXPECT_EQ(qrv::mail::DesktopMailArguments(m),
              (std::vector<std::string>{"--utf8", "--subject", "S $(x)", "--body", "B", "--attach", "/tmp/p q.htm",
                                        "--attach", "/tmp/r.qrv", "a@example.com"}));
    std::string error;
    // The standard commands true and false take the mail program's place: they ignore their
    // arguments and exit with success and failure. The nonexistent path below covers a program
    // that cannot be started.
    EXPECT_TRUE(qrv::mail::SendThroughDesktop(m, error, "true"));
    EXPECT_FALSE(qrv::mail::SendThroughDesktop(m, error, "false"));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(qrv::mail::SendThroughDesktop(m, error, "/nonexistent/mailer"));
}

TEST(MailMessage, PortTextFallsBackTo25)
{
    // Ports run from 1 to 65535, so 0 and 65536 lie just outside at either end and give 25.
    const struct {
        const char* text;
        int port;
    } cases[] = {{"587", 587}, {"", 25}, {"0", 25}, {"65536", 25}, {"25x", 25}, {"465", 465}};
    for (const auto& c : cases)
        EXPECT_EQ(qrv::mail::PortOf(c.text), c.port) << c.text;
}

TEST_F(MailFixture, ProfileAndItsReportArriveIntactThroughSmtp)
{
    SmtpSink sink(dir / "received");
    ASSERT_GT(sink.port, 0);
    useServer(sink.port);
    qrv::views::ReportPackage package;
    std::string error;
    ASSERT_TRUE(qrv::views::WriteReportPackage(*view, "_email.html", "report.htm", package, error)) << error;
    const std::vector<std::string> files = package.FileList();
    ASSERT_GE(files.size(), 3u) << "page, graph picture and logo";
    qrv::mail::Message message = qrv::views::BuildProfileMail(package, profilePath, "lab@example.com",
                                                              {"customer@example.com"}, "run 7.qrv");
    bool cancelled = false;
    // No user is set, so this has to succeed although no password hook is installed.
    ASSERT_TRUE(qrv::views::SendThroughMailSettings(message, nullptr, error, cancelled)) << error;

    EXPECT_EQ(readFile((dir / "received" / "envelope-1.txt").string()),
              "from=lab@example.com\nto=customer@example.com\n");
    EXPECT_EQ(readFile((dir / "received" / "subject-1.txt").string()), "run 7.qrv");
    std::vector<std::string> all = files;
    all.push_back(profilePath);
    for (const std::string& file : all) {
        const std::string name = std::filesystem::path(file).filename().string();
        EXPECT_EQ(readFile((dir / "received" / "1" / name).string()), readFile(file)) << name;
    }
    // The loop compares with the file as it is now; this compares with the bytes read before
    // sending, so a change to the profile itself would show too.
    EXPECT_EQ(readFile((dir / "received" / "1" / "run 7.qrv").string()), profileBytes);
    // The page in the mail carries no script of the profile's texts.
    EXPECT_EQ(parsedScripts((dir / "received" / "1" / "report.htm").string()), "script=0 handlers=0\n");

    // The private folder goes with its package; the profile stays.
    const std::string folder = package.folder->path().toStdString();
    package = qrv::views::ReportPackage();
    // The path was copied first because assigning an empty package lets go of the old one and its
    // folder.
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(readFile(profilePath), profileBytes);
}

TEST_F(MailFixture, RefusingServerGivesItsAnswerAndDeletesNothing)
{
    SmtpSink sink(dir / "received", true);
    ASSERT_GT(sink.port, 0);
    useServer(sink.port);
    qrv::views::ReportPackage package;
    std::string error;
    ASSERT_TRUE(qrv::views::WriteReportPackage(*view, "_email.html", "report.htm", package, error));
    const qrv::mail::Message message =
        qrv::views::BuildProfileMail(package, profilePath, "lab@example.com", {"customer@example.com"}, "run");
    bool cancelled = false;
    EXPECT_FALSE(qrv::views::SendThroughMailSettings(message, nullptr, error, cancelled));
    // Failure and cancelling are reported apart: a refusal returns false but must not look like
    // the user backing out.
    EXPECT_FALSE(cancelled);
    EXPECT_NE(error.find("554"), std::string::npos) << error;
    EXPECT_NE(error.find("127.0.0.1"), std::string::npos) << error;
    // The package is still alive here, so its files must be too; a failed send may not clean them
    // up.
    for (const std::string& file : package.FileList())
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(readFile(profilePath), profileBytes);

    // No server at all: a clear reason too.
    useServer(1);
    // This relies on nothing listening on port 1 of the test machine.
    EXPECT_FALSE(qrv::views::SendThroughMailSettings(message, nullptr, error, cancelled));
    EXPECT_NE(error.find("127.0.0.1:1"), std::string::npos) << error;
}

TEST_F(MailFixture, PasswordIsNeverSentWithoutEncryption)
{
    SmtpSink sink(dir / "received");
    ASSERT_GT(sink.port, 0);
    // Naming a user is what makes sending ask for a password.
    useServer(sink.port, "lab");
    int asked = 0;
    qrv::views::GetExportShell().askPassword = [&](QWidget*, const std::string& server, const std::string& user,
                                                   std::string& password, bool, bool& remember) {
        ++asked;
        EXPECT_EQ(server, "127.0.0.1");
        EXPECT_EQ(user, "lab");
        password = "secret";
        remember = false;
        return true;
    };
    qrv::mail::Message message;
    message.from = "lab@example.com";
    message.to = {"customer@example.com"};
    message.subject = "s";
    message.textBody = "t";
    std::string error;
    bool cancelled = false;
    // The loopback server offers no STARTTLS: nothing is sent.
    EXPECT_FALSE(qrv::views::SendThroughMailSettings(message, nullptr, error, cancelled));
    EXPECT_EQ(asked, 1);
    EXPECT_NE(error.find("never sent"), std::string::npos) << error;
    // Looking in the sink's folder as well as at the return value would reveal a message that got
    // through before the error was raised.
    EXPECT_FALSE(std::filesystem::exists(dir / "received" / "message-1.eml"));
    // The settings file holds no password.
    EXPECT_EQ(readFile((dir / "user.reg").string()).find("secret"), std::string::npos);

    // A cancelled password question sends nothing and reports no failure.
    qrv::views::GetExportShell().askPassword = [](QWidget*, const std::string&, const std::string&, std::string&, bool,
                                                  bool&) { return false; };
    EXPECT_FALSE(qrv::views::SendThroughMailSettings(message, nullptr, error, cancelled));
    // Both sends return false; only this flag tells the caller that the user cancelled, so that no
    // error need be shown.
    EXPECT_TRUE(cancelled);
}

TEST_F(MailFixture, MailSystemFollowsTheSettings)
{
    // No sink is started here, so the answer has to follow from the settings alone.
    useServer(25);
    EXPECT_EQ(qrv::views::DetectMailSystem(), qrv::views::MailSystem::Smtp);
    ASSERT_TRUE(qrv::SetMailSettings({"lab@example.com", "", "25", ""}));
    // Without a server name SMTP is ruled out; which other value comes back is left open, but the
    // profile must still count as sendable.
    EXPECT_NE(qrv::views::DetectMailSystem(), qrv::views::MailSystem::Smtp);
    EXPECT_TRUE(qrv::views::CanSendProfile(*view));
}

TEST(EmailMessageDialog, ChecksTheAddressesBeforeItSends)
{
    std::string to = "a@example.com; b@example.org\nbad address";
    std::string subject = "run.qrv";
    {
        // The dialog writes to the caller's strings when it is accepted. The inner block ends its
        // life before they are checked.
        CDlgEmailMessage dialog(to, subject);
        dialog.show();
        // Qt delivers shortcuts only in the active window, and the Ctrl+K below depends on that.
        QApplication::setActiveWindow(&dialog);
        EXPECT_EQ(dialog.SubjectEdit()->text(), "run.qrv");
        // Send with a bad address: refused, the bad one named.
        dialog.accept();
        // A refused accept() leaves the dialog open with its result unchanged, which for a dialog
        // not yet finished equals Rejected.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.ProblemLabel()->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.ProblemLabel()->text().contains("bad address"));
        dialog.RecipientsEdit()->setText("a@example.com; b@example.org\n c@example.net");
        // Checking the names rewrites the field: the mixed separators and blanks become single
        // semicolons, the form the caller later receives.
        QTest::keyClick(dialog.RecipientsEdit(), Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(dialog.RecipientsEdit()->text(), "a@example.com;b@example.org;c@example.net");
        dialog.SubjectEdit()->setText("Oven 3");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(to, "a@example.com;b@example.org;c@example.net");
    EXPECT_EQ(subject, "Oven 3");

    // Empty recipients: Ctrl+K does nothing, Send is refused; Escape cancels
    // and leaves the caller's texts.
    std::string none, keep = "s";
    CDlgEmailMessage empty(none, keep);
    empty.show();
    // Having no recipients is no error for the name check, although Send refuses it.
    EXPECT_TRUE(empty.OnCheckNames());
    EXPECT_EQ(empty.RecipientsEdit()->text(), "");
    empty.accept();
    EXPECT_EQ(empty.result(), QDialog::Rejected);
    empty.SubjectEdit()->setText("changed");
    // The subject was edited just before, so the unchanged string below shows that cancelling does
    // not write edits back.
    QTest::keyClick(&empty, Qt::Key_Escape);
    EXPECT_FALSE(empty.isVisible());
    EXPECT_EQ(keep, "s");
    empty.grab().save(QString::fromStdString((std::filesystem::temp_directory_path() / "curaval-mail-dialog.png").string()));
}
