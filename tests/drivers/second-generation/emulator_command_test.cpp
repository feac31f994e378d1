// The emulator as a program: it prints its port's path and answers there
// until it is told to stop.
#include "platform/serial/serial_port.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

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
    FILE* in = ::fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
    std::string path(line);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
        path.pop_back();

    qrv::serial::SerialPort port;
    ASSERT_EQ(port.Open(path), 0u);
    port.SetTimeouts({250, 10, 2000, 0, 0});
    const uint8_t frame[] = {'Z', 0, 0, uint8_t(0x5A ^ 'Z')};
    size_t n = 0;
    ASSERT_TRUE(port.Write(frame, sizeof frame, n));
    uint8_t reply[23] = {};
    ASSERT_TRUE(port.Read(reply, sizeof reply, n));
    ASSERT_GE(n, 3u);
    EXPECT_EQ(reply[0], 0xA5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 2), reply[1]), "PX2 0 :V10.1");
    port.Close();

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::fclose(in);
}

}  // namespace
