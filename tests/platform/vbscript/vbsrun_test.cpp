// The vbsrun command: files run as one script, WScript.Echo, error line and exit code.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    std::string out;
    int code = -1;
};

Result run(const std::string& args)
{
    std::string cmd = std::string(QRV_BIN_DIR) + "/vbsrun " + args + " 2>&1";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 256> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p))
        r.out.append(buf.data(), n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const std::string kDir = std::string(QRV_FIXTURE_DIR) + "/vbscript/";

TEST(VbsRun, RunsFilesAsOneScriptInOrder)
{
    Result r = run(kDir + "lib.vbs " + kDir + "main.vbs");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Hello, oven 2\n\na b\n");
}

TEST(VbsRun, UncaughtErrorPrintsPositionAndExitsOne)
{
    Result r = run(kDir + "fails.vbs");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "before\nError 11 in " + kDir + "fails.vbs at line 2, column 3: Division by zero\n");
}

TEST(VbsRun, AnErrorNamesItsFileAndItsLineThere)
{
    Result r = run(kDir + "lib.vbs " + kDir + "fails.vbs");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Error 11 in " + kDir + "fails.vbs at line 2, column 3"), std::string::npos) << r.out;
}

TEST(VbsRun, HelpVersionAndFilesThatCannotBeRead)
{
    Result help = run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: vbsrun"), std::string::npos);
    Result version = run("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("vbsrun ", 0), 0u) << version.out;

    struct Case {
        std::string args;
        std::string message;
    };
    for (const Case& c : {Case{kDir, "is a folder"}, Case{kDir + "no-such.vbs", "No such file"},
                          Case{"/dev/zero", "larger than 16 MiB"}, Case{"--frobnicate", "unknown option"},
                          Case{"", "usage: vbsrun"}}) {
        Result r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
    }
}

TEST(VbsRun, ReadsScriptFilesInTheOtherPlatformsEncodings)
{
    Result r = run(kDir + "bom_utf8.vbs " + kDir + "cp1252.vbs " + kDir + "utf16.vbs");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "caf\xC3\xA9\ncaf\xC3\xA9 4\ncaf\xC3\xA9\n");
}

}  // namespace
