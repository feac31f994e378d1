// The emulator as a program: it prints its port's path and answers there
// until it is told to stop.
#include "platform/serial/serial_port.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the emulator program as a child process and checks it from outside. One test leaves it
// running, takes the port's path from its first output line, exchanges a frame there and ends it
// with SIGTERM. The others use RunToEnd, which waits for the exit and collects the code and both
// output streams. If exec fails, the child leaves with 127 through _exit, so it does not carry on
// as a second copy of the test run.
TEST(Pyrox2EmulatorCommand, PrintsItsPortAndAnswersThere)
{
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(QRV_BIN_DIR "/pyrox2-emulator", "pyrox2-emulator", "--firmware", "10.1", "--probes", "6",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its copy of the write end, so a child that dies without printing gives
    // end of file here instead of a read that blocks forever.
    FILE* in = ::fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
    std::string path(line);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
        path.pop_back();

    qrv::serial::SerialPort port;
    ASSERT_EQ(port.Open(path), 0u);
    port.SetTimeouts({250, 10, 2000, 0, 0});
    // The last byte is 0x5A combined by XOR with the command. 'Z' is itself 0x5A, so it comes out
    // as 0 here.
    const uint8_t frame[] = {'Z', 0, 0, uint8_t(0x5A ^ 'Z')};
    size_t n = 0;
    ASSERT_TRUE(port.Write(frame, sizeof frame, n));
    uint8_t reply[23] = {};
    ASSERT_TRUE(port.Read(reply, sizeof reply, n));
    ASSERT_GE(n, 3u);
    EXPECT_EQ(reply[0], 0xA5);
    // Byte 1 is the length of the text that starts at byte 2; for this version it is 12.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 2), reply[1]), "PX2 0 :V10.1");
    port.Close();

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WIFEXITED is false for a process killed by the signal, so this demands that the program
    // handles SIGTERM and returns by itself.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::fclose(in);
}

// Runs the program to its end; its exit code and what it wrote.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Output goes to temporary files and not to pipes, so the child can write any amount while the
// parent only waits. The arguments are taken by value because execv wants pointers to modifiable
// text.
RunResult RunToEnd(std::vector<std::string> args)
{
    RunResult r;
    char outPath[] = "/tmp/qrv-emu-outXXXXXX";
    char errPath[] = "/tmp/qrv-emu-errXXXXXX";
    const int outFd = ::mkstemp(outPath);
    const int errFd = ::mkstemp(errPath);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and is reported as -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Opening the file by its path starts at the beginning; outFd and errFd share their offset
    // with the child and stand at the end of what it wrote.
    const auto slurp = [](const char* path) {
        std::string text;
        if (FILE* f = std::fopen(path, "r")) {
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            std::fclose(f);
        }
        return text;
    };
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    ::close(outFd);
    ::close(errFd);
    ::unlink(outPath);
    ::unlink(errPath);
    return r;
}

TEST(Pyrox2EmulatorCommand, HelpExplainsTheOptions)
{
    const RunResult r = RunToEnd({QRV_BIN_DIR "/pyrox2-emulator", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--firmware", "--probes", "--baud", "--echo"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(Pyrox2EmulatorCommand, BadOptionValuesAreRefused)
{
    // Covers a count that is not offered, text instead of a number, trailing characters after a
    // valid version, a negative rate, an option without its value and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"--probes", "7"}, {"--probes", "twelve"}, {"--firmware", "x.1"}, {"--firmware", "5.7junk"},
        {"--baud", "-9600"}, {"--baud", "fast"}, {"--probes"}, {"--bogus"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {QRV_BIN_DIR "/pyrox2-emulator"};
        args.insert(args.end(), c.begin(), c.end());
        const RunResult r = RunToEnd(args);
        EXPECT_EQ(r.exitCode, 2) << c[0];
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << c[0];
        EXPECT_TRUE(r.out.empty()) << c[0];  // no port was made
    }
}

}  // namespace
