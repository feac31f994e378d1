// A write that changes nothing leaves the settings file alone: no new file
// is put in its place (same inode, same bytes), and the value still reads.
#include "platform/registry/registry.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using qrv::registry::Store;
using qrv::registry::Value;

namespace {

const char* kKey = "HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\OverView";

ino_t Inode(const std::filesystem::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(RegistryUnchanged, SameValueAgainDoesNotReplaceTheFile)
{
    TempDir dir;
    const auto file = dir / "user.reg";
    Store store(file, true);
    ASSERT_TRUE(store.setValue(kKey, "Level", Value::ofDword(1)));
    ASSERT_TRUE(store.setValue(kKey, "Basic Template Name", Value::ofString("Default")));
    const ino_t before = Inode(file);
    const std::string bytes = Slurp(file);
    ASSERT_NE(before, 0u);

    // The same values again, a key that exists, a value that is not there.
    EXPECT_TRUE(store.setValue(kKey, "Level", Value::ofDword(1)));
    EXPECT_TRUE(store.setValue(kKey, "Basic Template Name", Value::ofString("Default")));
    EXPECT_TRUE(store.createKey(kKey));
    EXPECT_TRUE(store.deleteValue(kKey, "Missing"));
    EXPECT_EQ(Inode(file), before);
    EXPECT_EQ(Slurp(file), bytes);
    EXPECT_EQ(store.value(kKey, "Level"), Value::ofDword(1));

    // A change replaces it, and another store sees the change.
    ASSERT_TRUE(store.setValue(kKey, "Level", Value::ofDword(2)));
    EXPECT_NE(Slurp(file), bytes);
    Store other(file, false);
    EXPECT_EQ(other.value(kKey, "Level"), Value::ofDword(2));
}

TEST(RegistryUnchanged, ValuesWrittenByAnotherProgramMeanwhileAreKept)
{
    TempDir dir;
    const auto file = dir / "user.reg";
    Store store(file, true);
    ASSERT_TRUE(store.setValue(kKey, "Level", Value::ofDword(1)));
    {
        Store other(file, true);
        ASSERT_TRUE(other.setValue(kKey, "Default Distance", Value::ofDword(3)));
    }
    // Our unchanged write reads the file afresh and keeps the other's value.
    EXPECT_TRUE(store.setValue(kKey, "Level", Value::ofDword(1)));
    EXPECT_EQ(store.value(kKey, "Default Distance"), Value::ofDword(3));
}

}  // namespace
