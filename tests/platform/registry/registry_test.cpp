#include "platform/registry/registry.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using qrv::registry::Store;
using qrv::registry::Value;

namespace {

const char* kKey = "HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\General";

std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// Starts the writer program on file; with refuseFlock the file system seems
// to refuse flock to it.
pid_t startWriter(const std::filesystem::path& file, int id, int count, bool refuseFlock)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (refuseFlock)
            setenv("LD_PRELOAD", FLOCK_REFUSED, 1);
        const std::string ids = std::to_string(id), counts = std::to_string(count);
        execl(REGISTRY_WRITER, REGISTRY_WRITER, file.c_str(), ids.c_str(), counts.c_str(), (char*)nullptr);
        _exit(127);
    }
    return pid;
}

int exitCodeOf(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(RegistryStore, ReadsHandWrittenExport)
{
    TempDir dir;
    std::ofstream(dir / "u.reg") << "Windows Registry Editor Version 5.00\r\n\r\n"
                                    "[HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\General]\r\n"
                                    "\"MacroSecurity\"=dword:0000000a\r\n"
                                    "\"Path \\\"quoted\\\"\"=\"C:\\\\TEMP\\\\\"\r\n"
                                    "@=\"default\"\r\n"
                                    "\"Blob\"=hex:01,02,\\\r\n  ff\r\n"
                                    "; a comment\r\n"
                                    "garbage line\r\n";
    Store s(dir / "u.reg", true);
    EXPECT_EQ(s.value(kKey, "macrosecurity"), Value::ofDword(10));
    EXPECT_EQ(s.value(kKey, "Path \"quoted\""), Value::ofString("C:\\TEMP\\"));
    EXPECT_EQ(s.value(kKey, ""), Value::ofString("default"));
    EXPECT_EQ(s.value(kKey, "Blob"), Value::ofBinary({1, 2, 0xFF}));
    EXPECT_EQ(s.value("hkey_current_user\\software\\qrv\\zlm curaval\\general\\", "MACROSECURITY")->dword, 10u);
    EXPECT_FALSE(s.value(kKey, "Missing").has_value());
}

TEST(RegistryStore, WritesKeepTypesCaseAndOtherValues)
{
    TempDir dir;
    Store s(dir / "sub" / "u.reg", true);
    ASSERT_TRUE(s.setValue(kKey, "Colour", Value::ofString("255")));
    ASSERT_TRUE(s.setValue(kKey, "Count", Value::ofDword(0xFFFFFFFF)));
    ASSERT_TRUE(s.setValue(kKey, "COUNT", Value::ofDword(3)));  // same name, first case kept
    EXPECT_EQ(s.valueNames(kKey), (std::vector<std::string>{"Colour", "Count"}));

    Store fresh(dir / "sub" / "u.reg", true);
    EXPECT_EQ(fresh.value(kKey, "count"), Value::ofDword(3));
    EXPECT_EQ(fresh.value(kKey, "Colour")->type, qrv::registry::Type::String);
    EXPECT_EQ(fresh.subKeys("HKEY_CURRENT_USER\\Software\\QRV"), (std::vector<std::string>{"ZLM Curaval"}));

    ASSERT_TRUE(s.deleteKey("HKEY_CURRENT_USER\\Software\\QRV"));
    EXPECT_FALSE(fresh.keyExists(kKey));
}

TEST(RegistryStore, SeesChangesMadeByAnotherProgram)
{
    TempDir dir;
    Store a(dir / "u.reg", true), b(dir / "u.reg", true);
    ASSERT_TRUE(a.setValue(kKey, "X", Value::ofString("1")));
    EXPECT_EQ(b.value(kKey, "X")->text, "1");
    ASSERT_TRUE(b.setValue(kKey, "X", Value::ofString("2")));
    EXPECT_EQ(a.value(kKey, "X")->text, "2");
}

// Inside a read scope a store looks at its file once: one piece of work
// reads one state. Its own changes show at once; another program's after the
// scope. The generation follows every state a read can see.
TEST(RegistryStore, ReadScopeSeesOneStateOfTheFile)
{
    TempDir dir;
    Store a(dir / "u.reg", true), other(dir / "u.reg", true);
    ASSERT_TRUE(a.setValue(kKey, "X", Value::ofString("1")));
    const uint64_t before = a.generation();
    EXPECT_EQ(a.generation(), before) << "unchanged file, same generation";
    {
        const qrv::registry::ReadScope scope;
        EXPECT_EQ(a.value(kKey, "X")->text, "1");
        ASSERT_TRUE(other.setValue(kKey, "X", Value::ofString("2")));
        EXPECT_EQ(a.value(kKey, "X")->text, "1") << "the state the scope began with";
        EXPECT_EQ(a.generation(), before);
        {
            const qrv::registry::ReadScope inner;
            EXPECT_EQ(a.value(kKey, "X")->text, "1") << "an inner scope is part of the outer one";
        }
        ASSERT_TRUE(a.setValue(kKey, "Y", Value::ofString("own")));
        EXPECT_EQ(a.value(kKey, "Y")->text, "own");
        EXPECT_EQ(a.value(kKey, "X")->text, "2") << "a change re-reads the file under its lock";
    }
    const uint64_t after = a.generation();
    EXPECT_NE(after, before);
    ASSERT_TRUE(other.setValue(kKey, "X", Value::ofString("3")));
    EXPECT_EQ(a.value(kKey, "X")->text, "3");
    EXPECT_NE(a.generation(), after);
}

TEST(RegistryStore, ReadOnlyStoreRefusesWrites)
{
    TempDir dir;
    Store s(dir / "m.reg", false);
    EXPECT_FALSE(s.setValue(kKey, "X", Value::ofDword(1)));
    EXPECT_FALSE(std::filesystem::exists(dir / "m.reg"));
}

TEST(RegistryStore, TwoWritersAtOnceLoseNothing)
{
    TempDir dir;
    const auto file = dir / "u.reg";
    constexpr int kPerWriter = 40;
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            Store s(file, true);
            bool ok = true;
            for (int i = 0; i < kPerWriter; ++i)
                ok &= s.setValue(kKey, "w" + std::to_string(w) + "_" + std::to_string(i), Value::ofDword(uint32_t(i)));
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t c : children) {
        int status = 0;
        ASSERT_EQ(waitpid(c, &status, 0), c);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Store check(file, true);
    EXPECT_EQ(check.valueNames(kKey).size(), size_t(2 * kPerWriter));
    EXPECT_EQ(check.value(kKey, "w1_39"), Value::ofDword(39));
}

TEST(RegistryStore, ThreeProgramsWritingAtOnceLoseNothing)
{
    for (const bool refuseFlock : {false, true}) {
        SCOPED_TRACE(refuseFlock ? "flock refused" : "flock");
        TempDir dir;
        const auto file = dir / "u.reg";
        constexpr int kPerWriter = 30;
        pid_t writers[3];
        for (int w = 0; w < 3; ++w)
            writers[w] = startWriter(file, w, kPerWriter, refuseFlock);
        for (pid_t pid : writers)
            EXPECT_EQ(exitCodeOf(pid), 0);
        Store check(file, true);
        EXPECT_EQ(check.valueNames(kKey).size(), size_t(3 * kPerWriter));
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(check.value(kKey, "w" + std::to_string(w) + "_29"), Value::ofDword(29)) << w;
        EXPECT_FALSE(std::filesystem::exists(dir / "u.reg.lck"));
    }
}

TEST(RegistryStore, WithoutFlockAWriterWaitsForTheLockFileAndBreaksAStaleOne)
{
    TempDir dir;
    const auto file = dir / "u.reg";
    const auto lockFile = dir / "u.reg.lck";
    char host[256] = {};
    gethostname(host, sizeof host - 1);

    // Held by a live program (this one): the writer waits and writes nothing.
    spit(lockFile, std::to_string(getpid()) + " " + host + "\n");
    const pid_t writer = startWriter(file, 0, 1, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the writer went on without the lock";
    EXPECT_FALSE(std::filesystem::exists(file));
    std::filesystem::remove(lockFile);
    EXPECT_EQ(exitCodeOf(writer), 0);
    EXPECT_EQ(Store(file, true).value(kKey, "w0_0"), Value::ofDword(0));

    // Left behind by a program that is gone: broken at once.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_EQ(exitCodeOf(gone), 0);
    spit(lockFile, std::to_string(gone) + " " + host + "\n");
    EXPECT_EQ(exitCodeOf(startWriter(file, 1, 1, true)), 0);
    EXPECT_EQ(Store(file, true).value(kKey, "w1_0"), Value::ofDword(0));
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

// A program killed between making the lock file and naming itself in it left
// an empty lock file: it has no live owner and is broken at once (the next
// program waited for it until it gave up, and froze on close).
TEST(RegistryStore, WithoutFlockALockFileNamingNobodyIsStaleAtOnce)
{
    TempDir dir;
    const auto file = dir / "u.reg";
    const auto lockFile = dir / "u.reg.lck";
    for (const std::string leftover : {std::string(), std::string("12")}) {
        spit(lockFile, leftover);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(exitCodeOf(startWriter(file, 2, 3, true)), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(std::filesystem::exists(lockFile));
    }
    EXPECT_EQ(Store(file, true).value(kKey, "w2_2"), Value::ofDword(2));
    // Nothing of the writers' own is left beside the settings file.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"u.reg", "u.reg.lock"}));
}

// Lock files that cannot be had or judged: the writer waits no longer than
// its lock wait, then asks once, naming the lock file, whether to retry or
// save nothing this time; after "nothing" its later changes fail at once.
// (It used to wait 20 seconds for every change with flock refused, and with
// flock working an unusable ".lock" failed every change without a word.)
TEST(RegistryStore, ALockThatCannotBeHadIsAskedAboutAfterABoundedWait)
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const std::string live = std::to_string(getpid()) + " " + host + "\n";
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        bool refuseFlock;
        const char* lockName;
        std::function<void(const fs::path& lock)> make;
        const char* answers;
        int asked;
    } cases[] = {
        {"held by a live program", true, "u.reg.lck", [&](const fs::path& l) { spit(l, live); }, "n", 1},
        {"fresh, of another host", true, "u.reg.lck", [](const fs::path& l) { spit(l, "17 elsewhere\n"); }, "n", 1},
        {"a folder", true, "u.reg.lck", [](const fs::path& l) { fs::create_directory(l); }, "n", 1},
        {"a loop of links", true, "u.reg.lck", [](const fs::path& l) { fs::create_symlink(l.filename(), l); }, "n", 1},
        {"retried, then nothing", true, "u.reg.lck", [&](const fs::path& l) { spit(l, live); }, "rn", 2},
        {"flock: a folder", false, "u.reg.lock", [](const fs::path& l) { fs::create_directory(l); }, "n", 1},
        {"flock: a loop of links", false, "u.reg.lock", [](const fs::path& l) { fs::create_symlink(l.filename(), l); },
         "n", 1},
        {"flock: a dangling link", false, "u.reg.lock",
         [](const fs::path& l) { fs::create_symlink(l.parent_path() / "elsewhere", l); }, "n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "u.reg", lock = dir / c.lockName;
        c.make(lock);
        const std::string command = std::string("env REGISTRY_WRITER_WAIT_MS=300 REGISTRY_WRITER_GO_ON=1 ") +
                                    "REGISTRY_WRITER_ANSWERS=" + c.answers + " " +
                                    (c.refuseFlock ? std::string("LD_PRELOAD=") + FLOCK_REFUSED + " " : "") +
                                    REGISTRY_WRITER + " " + file.string() + " 4 3 2>/dev/null";
        const auto start = std::chrono::steady_clock::now();
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string said;
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;)
            said.append(buf, n);
        const int status = pclose(out);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3) << "changes not saved";
        EXPECT_LT(took, std::chrono::seconds(4)) << "waited without bound";
        std::vector<std::string> questions;
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("asked: ", 0) == 0)
                questions.push_back(line);
        ASSERT_EQ(int(questions.size()), c.asked) << said;
        EXPECT_NE(questions[0].find(lock.string()), std::string::npos) << questions[0];
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    }
}

// Settings that are not saved because the file cannot be read are told once,
// not at every change, and not for a file that is simply missing.
TEST(RegistryStore, AnUnreadableFileIsToldOnce)
{
    TempDir dir;
    std::vector<std::string> told;
    qrv::registry::SetUnreadableSettingsNotice([&](const std::string& reason) { told.push_back(reason); });
    Store fresh(dir / "new.reg", true);
    EXPECT_TRUE(fresh.setValue(kKey, "Level", Value::ofDword(1)));
    const auto file = dir / "u.reg";
    spit(file, "[General]\nUnits=1\n");
    Store s(file, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(s.setValue(kKey, "Level", Value::ofDword(uint32_t(i))));
    qrv::registry::SetUnreadableSettingsNotice(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(file.string()), std::string::npos) << told[0];
    EXPECT_EQ(slurp(file), "[General]\nUnits=1\n");
}

TEST(RegistryStore, NeverReplacesAFileItCannotReadOrParse)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no export header", "[HKEY_CURRENT_USER\\Software]\n\"Units\"=dword:00000001\n"},
        {"an ini file", "[General]\nUnits=1\n"},
        {"binary data", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"binary data after a header", std::string("REGEDIT4\n\0\x01\x02", 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = dir / "u.reg";
        spit(file, c.text);
        Store s(file, true);
        EXPECT_FALSE(s.setValue(kKey, "Level", Value::ofDword(2)));
        EXPECT_NE(s.lastError().find(file.string()), std::string::npos) << s.lastError();
        EXPECT_EQ(slurp(file), c.text);
        EXPECT_FALSE(s.value(kKey, "Level").has_value());
    }
    // A path that cannot be read as a file at all.
    TempDir dir;
    const auto file = dir / "u.reg";
    std::filesystem::create_directories(file / "inside");
    Store s(file, true);
    EXPECT_FALSE(s.setValue(kKey, "Level", Value::ofDword(2)));
    EXPECT_NE(s.lastError().find(file.string()), std::string::npos) << s.lastError();
    EXPECT_TRUE(std::filesystem::exists(file / "inside"));
}

TEST(RegistryStore, HandEditedFileKeepsWhatAWriteDoesNotTouch)
{
    const std::string head = "Windows Registry Editor Version 5.00\r\n"
                             "\r\n"
                             "; oven PC of line 3\r\n"
                             "[HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\General]\r\n"
                             "\"Big\"=dword:123456789\r\n"
                             "\"Expand\"=hex(2):25,00,54,00,4d,00,50,00,25,00,00,00\r\n"
                             "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,\\\r\n"
                             "  00,00\r\n"
                             "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                             "; keep me\r\n"
                             "this line is not a value\r\n"
                             "\"Units\"=dword:00000001\r\n";
    const std::string tail = "\r\n"
                             "[-HKEY_CURRENT_USER\\Software\\Old]\r\n"
                             "\"Gone\"=\"x\"\r\n";
    TempDir dir;
    const auto file = dir / "u.reg";
    spit(file, head + tail);
    Store s(file, true);

    ASSERT_TRUE(s.setValue(kKey, "Level", Value::ofDword(2))) << s.lastError();
    EXPECT_EQ(slurp(file), head + "\"Level\"=dword:00000002\r\n" + tail);

    ASSERT_TRUE(s.setValue(kKey, "units", Value::ofDword(3)));
    std::string changed = head;
    const std::string units = "\"Units\"=dword:00000001";
    changed.replace(changed.find(units), units.size(), "\"Units\"=dword:00000003");
    EXPECT_EQ(slurp(file), changed + "\"Level\"=dword:00000002\r\n" + tail);

    // The values keep their types, and the malformed one is not read as a
    // number cut to eight digits.
    Store fresh(file, true);
    EXPECT_EQ(fresh.value(kKey, "Expand"), Value::ofBinary({0x25, 0, 0x54, 0, 0x4d, 0, 0x50, 0, 0x25, 0, 0, 0}, 2));
    EXPECT_EQ(fresh.value(kKey, "Multi"), Value::ofBinary({0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0}, 7));
    EXPECT_EQ(fresh.value(kKey, "Quad"), Value::ofBinary({1, 0, 0, 0, 0, 0, 0, 0}, 11));
    EXPECT_FALSE(fresh.value(kKey, "Big").has_value());
    EXPECT_FALSE(fresh.keyExists("HKEY_CURRENT_USER\\Software\\Old"));

    // Writing the malformed value replaces its line; a rewritten hex(7)
    // value stays a hex(7) value.
    ASSERT_TRUE(s.setValue(kKey, "Big", Value::ofDword(0x12345678)));
    ASSERT_TRUE(s.setValue(kKey, "Multi", Value::ofBinary({0x63, 0, 0, 0, 0, 0}, 7)));
    const std::string text = slurp(file);
    EXPECT_NE(text.find("\"Big\"=dword:12345678\r\n\"Expand\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Multi\"=hex(7):63,00,00,00,00,00\r\n\"Quad\""), std::string::npos) << text;
    EXPECT_NE(text.find("; keep me\r\nthis line is not a value\r\n"), std::string::npos) << text;
}

TEST(RegistryStore, AValueWrittenAfterAHexLineCutOffByTheEndStaysAValue)
{
    TempDir dir;
    const auto file = dir / "u.reg";
    spit(file, "REGEDIT4\n\n[" + std::string(kKey) + "]\n\"Blob\"=hex:01,02,\\\n");
    Store s(file, true);
    ASSERT_TRUE(s.setValue(kKey, "Level", Value::ofDword(2)));
    ASSERT_TRUE(s.setValue("HKEY_CURRENT_USER\\Other", "X", Value::ofString("x")));
    Store fresh(file, true);
    EXPECT_EQ(fresh.value(kKey, "Level"), Value::ofDword(2)) << slurp(file);
    EXPECT_EQ(fresh.value("HKEY_CURRENT_USER\\Other", "X"), Value::ofString("x"));
    EXPECT_NE(slurp(file).find("\"Blob\"=hex:01,02,\\\n"), std::string::npos);
}

TEST(RegistryStore, MalformedValuesAreNotRead)
{
    const struct {
        const char* line;
        bool readable;
    } cases[] = {
        {"\"V\"=dword:123456789", false},
        {"\"V\"=dword:", false},
        {"\"V\"=dword:12x", false},
        {"\"V\"=dword:0000000A", true},
        {"\"V\"=hex:100,02", false},
        {"\"V\"=hex:01,,02", false},
        {"\"V\"=hex(zz):01", false},
        {"\"V\"=\"text\" trailing", false},
        {"\"V\"=\"unterminated", false},
        {"\"V\"=\"text\"", true},
        {"\"V\"=hex:", true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        spit(dir / "u.reg", "REGEDIT4\n\n[" + std::string(kKey) + "]\n" + c.line + "\n");
        EXPECT_EQ(Store(dir / "u.reg", false).value(kKey, "V").has_value(), c.readable) << c.line;
    }
}

TEST(Registry, FilesFollowTheEnvironment)
{
    TempDir dir;
    setenv("XDG_CONFIG_HOME", (dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", ((dir / "a").string() + ":" + (dir / "b").string()).c_str(), 1);
    std::filesystem::create_directories(dir / "b" / "QRV");
    std::ofstream(dir / "b" / "QRV" / "Test.reg") << "";
    bool writable = false;
    EXPECT_EQ(qrv::registry::Registry::userFileFor("Test"), dir / "home" / "QRV" / "Test.reg");
    EXPECT_EQ(qrv::registry::Registry::machineFileFor("Test", writable), dir / "b" / "QRV" / "Test.reg");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace
