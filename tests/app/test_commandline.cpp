// The program's command line as a user meets it on a machine without a
// display: the forms that need no window do their work and end with their
// status; a form that needs a window says so instead of aborting.
#include "tests/support/tempdir.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// What one run of the program left behind. The status and the texts mean something only once
// finished is true; a run that had to be killed has finished false.
struct Outcome {
    bool finished = false;
    bool crashed = false;
    int status = -1;
    QString out, err;
};

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name holds a space, so each run given this profile also shows that such a path
        // arrives as one argument.
        m_profile = m_dir.path() / "run 7.qrv";
        fs::copy_file(fs::path(QRV_SOURCE_DIR) / "examples/Profiles/10234-17__Powder panels.qrv", m_profile);
    }

    // The program with no display at all: no DISPLAY, no WAYLAND_DISPLAY and
    // no platform chosen for the toolkit.
    Outcome Run(const QStringList& arguments)
    {
        // This is a copy of the test's own environment; the changes below reach only the child
        // process.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // The three folders lie in the fixture's temporary folder, so what a run registers or
        // stores there stays out of the user's home, and the tests know where to look for it.
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_dir.path() / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((m_dir.path() / "share").string()));
        env.insert("XDG_STATE_HOME", QString::fromStdString((m_dir.path() / "state").string()));
        // The expected texts are English, whatever language the machine is set to.
        env.insert("LANGUAGE", "en");
        env.insert("QRV_CRASH_WATCH", "0");
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QRV_BIN_DIR "/curaval"), arguments);
        Outcome o;
        // Waits up to 60 seconds; false also comes back when the program could not be started.
        o.finished = process.waitForFinished(60000);
        // The second wait lets the killed process really end before its status and output are
        // read.
        if (!o.finished)
            process.kill(), process.waitForFinished();
        o.crashed = process.exitStatus() == QProcess::CrashExit;
        o.status = process.exitCode();
        o.out = QString::fromUtf8(process.readAllStandardOutput());
        o.err = QString::fromUtf8(process.readAllStandardError());
        return o;
    }

    QString Profile() const { return QString::fromStdString(m_profile.string()); }

    // GoogleTest builds a new fixture for each test, so files pass between the runs of one test
    // but not from one test to another.
    TempDir m_dir;
    fs::path m_profile;
};

TEST_F(CommandLine, EveryFormRunsWithoutADisplay)
{
    // Both files are looked for under share, the folder Run hands over as XDG_DATA_HOME.
    const fs::path desktop = m_dir.path() / "share/applications/curaval.desktop";
    const fs::path service = m_dir.path() / "share/dbus-1/services/Curaval.Application.service";
    const fs::path pdf = m_dir.path() / "run 7.pdf";
    // The order of the rows counts: they share one folder, and the /unregserver row removes the
    // files that the -RegServer row before it has written.
    const struct {
        QStringList arguments;
        int status;
        const char* printed;  // in standard output (0) or standard error (1)
        int stream;
        // Looks at the files a run leaves; {} stands for no such check.
        std::function<bool()> done;
    } cases[] = {
        {{"--help"}, 0, "-UnregServer", 0, {}},
        {{"--version"}, 0, "Curaval 4.0", 0, {}},
        {{"-RegServer"}, 0, "", 0, [&] { return fs::exists(desktop) && fs::exists(service); }},
        {{"/unregserver"}, 0, "", 0, [&] { return !fs::exists(desktop) && !fs::exists(service); }},
        {{"-p", Profile()}, 0, "Printed", 0, [&] { return fs::exists(pdf) && fs::file_size(pdf) > 1000; }},
        {{"-p", QString::fromStdString((m_dir.path() / "missing.qrv").string())}, 1, "could not be printed", 1, {}},
        // The window forms: a message, not an abort in the toolkit.
        {{Profile()}, 1, "needs a display", 1, {}},
        {{}, 1, "needs a display", 1, {}},
    };
    for (const auto& c : cases) {
        const std::string name = c.arguments.join(' ').toStdString();
        SCOPED_TRACE(name);
        const Outcome o = Run(c.arguments);
        // A run that did not end stops the whole test, as its other results would say nothing.
        ASSERT_TRUE(o.finished);
        EXPECT_FALSE(o.crashed) << o.err.toStdString();
        EXPECT_EQ(o.status, c.status) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE((c.stream == 0 ? o.out : o.err).contains(QString::fromLatin1(c.printed)))
            << "out: " << o.out.toStdString() << "\nerr: " << o.err.toStdString();
        // Calling an empty std::function would throw, hence the test first.
        if (c.done)
            EXPECT_TRUE(c.done());
    }
}

TEST_F(CommandLine, TheUsageNamesEveryForm)
{
    const Outcome o = Run({"--help"});
    ASSERT_EQ(o.status, 0);
    for (const char* form : {"[FILE]", "-p FILE", "-pt FILE PRINTER", "-RegServer", "-UnregServer", "-Unregister",
                             "-Automation", "-Embedding", "--version", "--help"})
        EXPECT_TRUE(o.out.contains(QString::fromLatin1(form))) << form << "\n" << o.out.toStdString();
    // The manual page's synopsis lists the same forms.
    QFile page(QStringLiteral(QRV_SOURCE_DIR "/man/curaval.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The first section keeps what follows the SYNOPSIS heading, the second cuts it at the next
    // .SH: ".SH SYNOPSIS a .SH OPTIONS b" leaves " a ". Without the heading the result is empty
    // and every form below fails.
    const QString synopsis = QString::fromUtf8(page.readAll()).section(".SH SYNOPSIS", 1).section(".SH", 0, 0);
    // The page's source writes a hyphen as \-, so "\\-p" looks for the characters \-p.
    for (const char* form : {"RegServer", "UnregServer", "Automation", "\\-p", "\\-pt", "version", "help"})
        EXPECT_TRUE(synopsis.contains(QString::fromLatin1(form))) << form << "\n" << synopsis.toStdString();
}

}  // namespace
