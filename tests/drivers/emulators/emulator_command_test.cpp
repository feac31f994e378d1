// The emulators as programs: each prints its port's path and answers there
// until it is told to stop; its help names the options, bad values are
// refused.
#include "platform/serial/serial_port.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a forked child: runs the program args[0] with its arguments.
[[noreturn]] void Exec(std::vector<std::string> args)
{
    // execv needs a null-terminated array of writable pointers. They point into args, which is
    // held by value and so lives until the call. There is no search along PATH, so args[0] must be
    // a full path. execv returns only when it fails; _exit then ends the child without flushing
    // output buffers copied from the parent.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// One emulator program: how it is started, a frame it must answer and what
// the reply must say.
struct Program {
    const char* name;
    std::vector<std::string> args;
    // The whole frame with its checksum, ready to be written to the port.
    std::vector<uint8_t> frame;
    // The size of the read buffer; check gets the number of bytes that really arrived.
    size_t replyLength;
    std::function<void(const uint8_t* reply, size_t n)> check;
    std::vector<const char*> options;  // named in its help
    // Each entry is a complete argument list, so an option without its value or an unknown option
    // can be listed too.
    std::vector<std::vector<std::string>> badValues;
};

std::vector<Program> Programs()
{
    return {
        {"pyrox2-emulator",
         {"--firmware", "10.1", "--probes", "6"},
         {'Z', 0, 0, uint8_t(0x5A ^ 'Z')},
         23,
         [](const uint8_t* reply, size_t n) {
             // Stops before a reply too short to hold its own length: byte 1 gives the length of
             // the text that starts at byte 2.
             ASSERT_GE(n, 3u);
             EXPECT_EQ(reply[0], 0xA5);
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply + 2), reply[1]), "PX2 0 :V10.1");
         },
         {"--firmware", "--probes", "--baud", "--echo", "--stall-after", "--stall-seconds", "--truncate-every",
          "--corrupt-every", "--late-every", "--late-ms", "--fault-command"},
         {{"--probes", "7"}, {"--probes", "twelve"}, {"--firmware", "x.1"}, {"--firmware", "5.7junk"},
          {"--baud", "-9600"}, {"--baud", "fast"}, {"--probes"}, {"--bogus"}, {"--corrupt-every", "1"},
          {"--stall-seconds", "soon"}, {"--fault-command", "300"}, {"--late-ms"}}},
        {"hygrel-emulator",
         {"--firmware", "3.4"},
         // Parameter 10 (firmware) read: command 0, 0, id, ten zero bytes.
         {0x50, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(0x5A ^ 0x50 ^ 10)},
         14,
         [](const uint8_t* reply, size_t n) {
             // Three leading bytes, ten data bytes and the checksum. The version 3.4 fills the
             // first two data bytes.
             ASSERT_EQ(n, 14u);
             EXPECT_EQ(reply[0], 0xAF);
             EXPECT_EQ(reply[2], 1);  // done
             EXPECT_EQ(reply[3], 3);
             EXPECT_EQ(reply[4], 4);
         },
         {"--firmware", "--fahrenheit", "--baud", "--echo", "--stall-after", "--truncate-every", "--late-every"},
         {{"--firmware", "3.x"}, {"--firmware", "300"}, {"--baud", "0"}, {"--baud"}, {"--celsius"},
          {"--truncate-every", "0"}, {"--stall-after", "-3"}}},
    };
}

// Starts an emulator program; the path of the port it printed ("" when it
// printed none), its process and its output.
std::string StartProgram(const char* name, const std::vector<std::string>& options, pid_t& pid, FILE*& in)
{
    // The child's standard output goes into this pipe. The caller takes over both the process and
    // the stream, and must wait for the one and close the other.
    int out[2];
    if (::pipe(out) != 0)
        return {};
    pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<std::string> args = {std::string(QRV_BIN_DIR "/") + name};
        args.insert(args.end(), options.begin(), options.end());
        Exec(args);
    }
    ::close(out[1]);
    in = ::fdopen(out[0], "r");
    // Blocks until the program has printed its line. The parent has closed its own writing end, so
    // a program that ends without printing gives end of file here instead of an endless wait.
    char line[256] = {};
    if (!std::fgets(line, sizeof line, in))
        return {};
    std::string path(line);
    // With the line end still attached, the path would not name the port.
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
        path.pop_back();
    return path;
}

TEST(EmulatorCommand, PrintsItsPortAndAnswersThere)
{
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        pid_t pid = -1;
        FILE* in = nullptr;
        const std::string path = StartProgram(program.name, program.args, pid, in);
        // An empty path means that the program did not start or printed nothing.
        ASSERT_FALSE(path.empty());
        qrv::serial::SerialPort port;
        ASSERT_EQ(port.Open(path), 0u);
        port.SetTimeouts({250, 10, 2000, 0, 0});
        size_t n = 0;
        ASSERT_TRUE(port.Write(program.frame.data(), program.frame.size(), n));
        // Sized for the expected reply; n then says how much of it was filled.
        std::vector<uint8_t> reply(program.replyLength, 0);
        ASSERT_TRUE(port.Read(reply.data(), reply.size(), n));
        program.check(reply.data(), n);
        port.Close();

        ::kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The program must handle SIGTERM and leave by itself with 0. Killed by the signal's
        // default action, it would not count as having exited.
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::fclose(in);
    }
}

TEST(EmulatorCommand, LineFaultOptionsSpoilTheChosenReplies)
{
    // Every second version reply (command 90) comes damaged.
    pid_t pid = -1;
    FILE* in = nullptr;
    // For firmware 5.7 the version text has the short form "PX2 57", not the longer one given for
    // 10.1.
    const std::string path = StartProgram("pyrox2-emulator",
                                          {"--firmware", "5.7", "--corrupt-every", "2", "--fault-command", "90"}, pid, in);
    ASSERT_FALSE(path.empty());
    qrv::serial::SerialPort port;
    ASSERT_EQ(port.Open(path), 0u);
    port.SetTimeouts({250, 10, 2000, 0, 0});
    // 'Z' is 0x5A, or 90, the same value the checksum starts from, so the checksum byte is 0.
    const uint8_t frame[] = {'Z', 0, 0, uint8_t(0x5A ^ 'Z')};
    std::vector<std::string> texts;
    // Three rounds show the pattern: the first and third replies are intact and the second is
    // spoiled.
    for (int i = 0; i < 3; ++i) {
        size_t n = 0;
        ASSERT_TRUE(port.Write(frame, sizeof frame, n));
        uint8_t reply[23] = {};
        ASSERT_TRUE(port.Read(reply, sizeof reply, n));
        ASSERT_GE(n, 3u);
        // The text starts at byte 2 and runs to the last byte received. An intact reply is 8 bytes
        // long, so the read ends well short of the 23 asked for.
        texts.emplace_back(reinterpret_cast<const char*>(reply + 2), n - 2);
    }
    EXPECT_EQ(texts[0], "PX2 57");
    EXPECT_NE(texts[1], texts[0]);
    // The damage lies behind the first five characters, so the reply can still be recognised.
    EXPECT_EQ(texts[1].substr(0, 5), "PX2 5");
    EXPECT_EQ(texts[2], texts[0]);
    port.Close();
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    std::fclose(in);
}

// Runs the program to its end; its exit code and what it wrote.
struct RunResult {
    // Stays -1 for a program that was ended by a signal.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program that is expected to end by itself. There is no time limit, so an emulator that
// started serving would keep the test waiting.
RunResult RunToEnd(std::vector<std::string> args)
{
    RunResult r;
    // mkstemp writes the final name into these arrays, so they must be writable. Files take output
    // of any length, so the parent can wait for the end before reading; a full pipe would block
    // the child.
    char outPath[] = "/tmp/qrv-emu-outXXXXXX";
    char errPath[] = "/tmp/qrv-emu-errXXXXXX";
    const int outFd = ::mkstemp(outPath);
    const int errFd = ::mkstemp(errPath);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        Exec(args);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Opens the file again by name to read from its beginning. The descriptor shared with the
    // child stands at the end of what was written. A file that cannot be opened gives an empty
    // text.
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
    // Both files are read before they are removed below.
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    ::close(outFd);
    ::close(errFd);
    ::unlink(outPath);
    ::unlink(errPath);
    return r;
}

TEST(EmulatorCommand, HelpExplainsTheOptions)
{
    for (const Program& program : Programs()) {
        // Help must go to standard output and end with 0, unlike the usage text after a mistake,
        // which goes to standard error.
        const RunResult r = RunToEnd({std::string(QRV_BIN_DIR "/") + program.name, "--help"});
        EXPECT_EQ(r.exitCode, 0) << program.name;
        for (const char* option : program.options)
            EXPECT_NE(r.out.find(option), std::string::npos) << program.name << " " << option;
    }
}

// Options must be checked before a port is created: code 2, usage on standard error and not a byte
// on standard output, where a caller would look for the path.
TEST(EmulatorCommand, BadOptionValuesAreRefused)
{
    for (const Program& program : Programs()) {
        for (const auto& c : program.badValues) {
            std::vector<std::string> args = {std::string(QRV_BIN_DIR "/") + program.name};
            args.insert(args.end(), c.begin(), c.end());
            const RunResult r = RunToEnd(args);
            EXPECT_EQ(r.exitCode, 2) << program.name << " " << c[0];
            EXPECT_NE(r.err.find("usage:"), std::string::npos) << program.name << " " << c[0];
            EXPECT_TRUE(r.out.empty()) << program.name << " " << c[0];  // no port was made
        }
    }
}

}  // namespace
