// The report sender: packs, the mail through a loopback SMTP server, what
// stays after a refused or failed send, the one-per-user lock, the
// auto-start entry and the send sheet.
#include "platform/companion/companionpaths.h"
#include "tests/tools/tools_test.h"
#include "tools/ZLM_Report/reportmail.h"
#include "tools/ZLM_Report/senderstate.h"
#include "tools/ZLM_Report/sendsheet.h"
#include "tests/support/smtpsink.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>

#include <bzlib.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qrv::report;

namespace {

// Hands out one QApplication per process: an instance that already exists is reused, since Qt
// allows only one at a time. It must be called before a test creates its first widget.
QApplication& app()
{
    // QApplication keeps references to argc and argv, so all three are static and outlive this
    // call.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
    return *a;
}

using qrvtest::SmtpSink;

// Unpacks a whole bzip2 buffer in memory. Any failure, including output too large for the buffer,
// comes back as a marker text, so a comparison with the expected report fails visibly.
std::string bunzip(const std::string& packed)
{
    // The limit is 1 MiB of unpacked data; the larger test report is 5012 bytes (12 for its first
    // line and 5000 letters). On success size holds the real length, and the resize below cuts off
    // the unused zeros.
    std::string out(1 << 20, '\0');
    unsigned int size = unsigned(out.size());
    if (BZ2_bzBuffToBuffDecompress(out.data(), &size, const_cast<char*>(packed.data()), unsigned(packed.size()), 0,
                                   0) != BZ_OK)
        return "<not bzip2>";
    out.resize(size);
    return out;
}

// Sorted file names of a folder, because directory order is unspecified and the tests compare
// whole lists. With the error_code overload a missing folder gives an empty list rather than an
// exception, so an empty result does not prove that the folder exists.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test two fresh reports, one long and one short. home is a member, so it is
// constructed before SetUp asks for the report folder and lives until the test has ended.
class ReportFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = qrv::companion::ReportFolder("Curaval");
        // A fatal failure here makes googletest skip the test body, so no test goes on with an
        // empty folder path.
        ASSERT_FALSE(folder.empty());
        a = "crash log a\n" + std::string(5000, 'a');
        b = "crash log b\n";
        toolstest::WriteFile(fs::path(folder) / "a.txt", a);
        toolstest::WriteFile(fs::path(folder) / "b.txt", b);
    }
    // Builds a complete request to the loopback address; only the port differs between the tests.
    SendRequest request(int port) const
    {
        SendRequest r;
        r.folder = folder;
        r.productName = "Curaval";
        r.replyTo = "lab@example.com";
        r.server = "127.0.0.1";
        r.port = std::to_string(port);
        return r;
    }
    toolstest::ScratchHome home;
    std::string folder, a, b;
};

}  // namespace

TEST_F(ReportFolderTest, TwoReportsGoOutInOneMailAndTheFolderEmptiesAfterwards)
{
    const fs::path sinkDir = home.root / "sink";
    SmtpSink sink(sinkDir, false);
    ASSERT_GT(sink.port, 0);
    std::string error;
    ASSERT_EQ(SendPendingReports(request(sink.port), error), SendOutcome::Sent) << error;
    // Both the reports and the packs made from them must be gone after a successful send.
    EXPECT_TRUE(namesIn(folder).empty());
    ASSERT_TRUE(fs::exists(sinkDir / "message-1.eml"));
    EXPECT_FALSE(fs::exists(sinkDir / "message-2.eml"));
    EXPECT_EQ(namesIn(sinkDir / "1"), (std::vector<std::string>{"a.txt.bz2", "b.txt.bz2"}));
    // Unpacking the received attachments proves that the content survived packing and mail
    // encoding, not just the names.
    EXPECT_EQ(bunzip(toolstest::ReadFile(sinkDir / "1" / "a.txt.bz2")), a);
    EXPECT_EQ(bunzip(toolstest::ReadFile(sinkDir / "1" / "b.txt.bz2")), b);
    const std::string eml = toolstest::ReadFile(sinkDir / "message-1.eml");
    EXPECT_NE(eml.find("Content-Type: application/x-bzip2"), std::string::npos);
    EXPECT_EQ(eml.find("text/html"), std::string::npos);
    EXPECT_NE(toolstest::ReadFile(sinkDir / "envelope-1.txt").find(std::string("to=") + kSupportAddress),
              std::string::npos);
    EXPECT_EQ(toolstest::ReadFile(sinkDir / "subject-1.txt"), kWebFormAddress);
}

TEST_F(ReportFolderTest, RefusedOrUnreachableServerKeepsEverything)
{
    SmtpSink sink(home.root / "sink", true);
    ASSERT_GT(sink.port, 0);
    std::string error;
    EXPECT_EQ(SendPendingReports(request(sink.port), error), SendOutcome::NotSent);
    EXPECT_FALSE(error.empty());
    // After a refusal the packs made for the attempt stay beside their reports. The second attempt
    // must find the same four names, so packing again adds nothing.
    const std::vector<std::string> all = {"a.txt", "a.txt.bz2", "b.txt", "b.txt.bz2"};
    EXPECT_EQ(namesIn(folder), all);
    EXPECT_TRUE(HasPendingReports(folder));
    // No server at all on that port any more: the same.
    SendRequest r = request(1);
    EXPECT_EQ(SendPendingReports(r, error), SendOutcome::NotSent);
    EXPECT_EQ(namesIn(folder), all);
    // A pack left alone (its report gone) is still pending and sent later.
    fs::remove(fs::path(folder) / "b.txt");
    EXPECT_TRUE(HasPendingReports(folder));
    std::string packError;
    const auto reports = GatherReports(folder, packError);
    // The size is asserted before indexing. A pack without its report still counts as an entry:
    // its report path is empty and only pack is set.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1].report.empty());
    EXPECT_EQ(fs::path(reports[1].pack).filename(), "b.txt.bz2");
}

TEST_F(ReportFolderTest, ReportWhosePackCannotBeWrittenIsNeverDeleted)
{
    // A folder in the pack's place: the pack of b cannot be written.
    fs::create_directory(fs::path(folder) / "b.txt.bz2");
    const fs::path sinkDir = home.root / "sink";
    SmtpSink sink(sinkDir, false);
    std::string error;
    ASSERT_EQ(SendPendingReports(request(sink.port), error), SendOutcome::Sent) << error;
    // Sent and a filled error can occur together: report a went out, while the text names the pack
    // that could not be written.
    EXPECT_NE(error.find("b.txt.bz2"), std::string::npos);
    EXPECT_EQ(namesIn(sinkDir / "1"), (std::vector<std::string>{"a.txt.bz2"}));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"b.txt", "b.txt.bz2"}));
    EXPECT_EQ(toolstest::ReadFile(fs::path(folder) / "b.txt"), b);
    EXPECT_TRUE(HasPendingReports(folder));
}

TEST(Report, FormTextHoldsNothingAboutTheMachineOrThePerson)
{
    const std::string text = BuildFormText("Curaval", "lab@example.com", 1031);
    EXPECT_EQ(text,
              "Form type: crashreport\r\nCompany name: \r\nAddress: \r\nCity: \r\nCountry: \r\nVAT No.: \r\n"
              "Nature of business: Industrial Finishing\r\nName: \r\nE-mail: lab@example.com\r\nPhone: \r\nFax: \r\n"
              "Position: \r\nGender: \r\nLanguage: german\r\nSubscribe ZLM newsletter: \r\n"
              "Found us through: Curaval Reports Version 4.0.94\r\nSend Catalogue: \r\nSend Software: \r\nOrder: \r\n"
              "Quantity: \r\nContact me about: \r\nItems: \r\n");
    // The nature of business follows the product name. The language follows the primary part of
    // the id: 2067 is 0x813, whose low ten bits are 0x13, Dutch. French, 1036, has no name of its
    // own here and becomes english.
    EXPECT_NE(BuildFormText("Other", "", 2067).find("Nature of business: Protective Coatings\r\n"), std::string::npos);
    EXPECT_NE(BuildFormText("Other", "", 2067).find("Language: dutch\r\n"), std::string::npos);
    EXPECT_NE(BuildFormText("Other", "", 1036).find("Language: english\r\n"), std::string::npos);
}

TEST(Report, OneSenderPerUserAndTheLockGoesWithItsProcess)
{
    toolstest::ScratchHome home;
    const std::string lockFile = (home.root / "ZLM_Report.lock").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child takes the lock in a separate process and then sleeps until killed, so it does not
    // return into the test runner.
    const pid_t child = ::fork();
    if (child == 0) {
        CInstanceLock lock;
        const char c = lock.Acquire(lockFile) ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        for (;;)
            ::pause();
    }
    char got = 0;
    // This read blocks until the child has tried the lock; without it the parent could get there
    // first.
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, 'y');
    {
        CInstanceLock second;
        EXPECT_FALSE(second.Acquire(lockFile));
    }
    // Killed: no clean-up ran, yet the lock is free.
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // waitpid has returned by now, so the child is gone and its lock released before this attempt.
    CInstanceLock third;
    EXPECT_TRUE(third.Acquire(lockFile));
    // third is still in scope, so the lock must also exclude a second holder within the same
    // process. A POSIX fcntl record lock alone would not do that.
    CInstanceLock fourth;
    EXPECT_FALSE(fourth.Acquire(lockFile));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(Report, AutostartEntryStartsTheSenderAndGoesWhenAsked)
{
    toolstest::ScratchHome home;
    // Two layers of escaping meet here. Quoting the argument puts a backslash before $, the double
    // quote and the backslash; the desktop file's string rules then double each backslash. One
    // backslash in the path thus becomes four, and % becomes %% so that it is not read as a field
    // code.
    EXPECT_EQ(AutostartEntryText("Curaval", "/opt/a b/$x\"%\\ZLM_Report"),
              "[Desktop Entry]\nType=Application\nName=Curaval Report Sender\n"
              "Exec=\"/opt/a b/\\\\$x\\\\\"%%\\\\\\\\ZLM_Report\"\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n");
    ASSERT_TRUE(WriteAutostartEntry("Curaval", "/usr/libexec/curaval/ZLM_Report"));
    const fs::path entry = home.config / "autostart" / "Curaval-report-sender.desktop";
    EXPECT_EQ(AutostartEntryPath("Curaval"), entry.string());
    EXPECT_NE(toolstest::ReadFile(entry).find("Exec=\"/usr/libexec/curaval/ZLM_Report\"\n"), std::string::npos);
    ASSERT_TRUE(WriteAutostartEntry("Curaval", "/usr/libexec/curaval/ZLM_Report"));  // replaced, not refused
    EXPECT_TRUE(RemoveAutostartEntry("Curaval"));
    EXPECT_FALSE(fs::exists(entry));
    // Removing an entry that is already gone counts as success.
    EXPECT_TRUE(RemoveAutostartEntry("Curaval"));
}

TEST_F(ReportFolderTest, SheetShowsTheExactMailBeforeSend)
{
    app();
    std::string packError;
    const auto reports = GatherReports(folder, packError);
    ASSERT_EQ(reports.size(), 2u);
    qrv::MailSettings settings;
    settings.port = "25";
    CReportSheet sheet("Curaval", MailKind::Smtp, settings, true, reports,
                       [](const std::string& to) { return BuildFormText("Curaval", to, 1033); });
    // QWizard enters its first page when shown, which next() further down relies on.
    sheet.show();
    ASSERT_NE(sheet.settingsPage(), nullptr);
    // The placeholder reply-to address is filled in; the server is missing.
    EXPECT_FALSE(sheet.settingsPage()->isComplete());
    sheet.grab().save(QStringLiteral(QRV_BIN_DIR "/../tests/tools/report_settings.png"));
    // The fields are picked by position: first the reply-to address, then the server. A line edit
    // placed before them on the page would shift these indexes.
    auto edits = sheet.settingsPage()->findChildren<QLineEdit*>();
    ASSERT_GE(edits.size(), 2);
    edits[0]->setText(QStringLiteral("lab@example.com"));
    edits[1]->setText(QStringLiteral("mail.example.com"));
    EXPECT_TRUE(sheet.settingsPage()->isComplete());
    sheet.next();
    EXPECT_EQ(sheet.currentPage(), sheet.tellUsPage());
    QString expected = QString::fromStdString(BuildFormText("Curaval", "lab@example.com", 1033));
    // The mail text uses CRLF, while the page's text is compared with plain line feeds.
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(sheet.tellUsPage()->FormText(), expected);
    EXPECT_EQ(sheet.tellUsPage()->AttachmentNames(), (QStringList{"a.txt.bz2", "b.txt.bz2"}));
    EXPECT_EQ(sheet.Settings().server, "mail.example.com");
    sheet.grab().save(QStringLiteral(QRV_BIN_DIR "/../tests/tools/report_tellus.png"));
    // Each part of the page keeps its own place: the mail text, then the
    // "Attachments:" label whole, then the list of attachments.
    QLabel* label = nullptr;
    for (QLabel* l : sheet.tellUsPage()->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Attachments:"))
            label = l;
    auto* list = sheet.tellUsPage()->findChild<QListWidget*>();
    auto* form = sheet.tellUsPage()->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(label && list && form);
    // QRect::bottom() is top + height - 1, so the strict comparison still accepts widgets that
    // touch: a form at top 0 with height 100 ends at 99, and a label at 100 passes.
    EXPECT_LT(form->geometry().bottom(), label->geometry().top());
    EXPECT_LT(label->geometry().bottom(), list->geometry().top());
    EXPECT_GE(label->height(), label->sizeHint().height());
    EXPECT_GE(list->height(), list->minimumSizeHint().height());
}
