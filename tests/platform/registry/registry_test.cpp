#include "platform/registry/registry.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using qrv::registry::Store;
using qrv::registry::Value;

namespace {

const char* kKey = "HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\General";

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
