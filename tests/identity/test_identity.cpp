#include "identity/productidentity.h"
#include "identity/txr.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

using namespace qrv;
namespace fs = std::filesystem;

namespace {

const std::string kModule = std::string(QRV_BIN_DIR) + "/txr.so";

class TxrExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle = ::dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
    }
    void TearDown() override
    {
        if (handle)
            ::dlclose(handle);
    }
    template <typename F>
    F fn(const char* name)
    {
        void* p = ::dlsym(handle, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F>(p);
    }
    void* handle = nullptr;
};

using Text1 = int (*)(char*);
using Text2 = int (*)(char*, int);

struct TextCase {
    const char* symbol;
    const char* text;
    int result;
};

TEST_F(TxrExports, NamesAndLocations)
{
    const TextCase cases[] = {
        {"GetProductNameT", "Curaval", 0},
        {"GetLocalRegistryNameT", "ZLM Curaval", 0},
        {"GetGlobalRegistryNameT", "Curaval V3", 0},
        {"GetGlobalRegistryLocationA", "Curaval V3", 0},
    };
    for (const auto& c : cases) {
        char buf[1024];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(fn<Text1>(c.symbol)(buf), c.result) << c.symbol;
        EXPECT_STREQ(buf, c.text) << c.symbol;
    }
    auto wide = fn<int (*)(unsigned short*)>(TXR_GLOBAL_LOCATION_W_SYMBOL);
    unsigned short w[512];
    EXPECT_EQ(wide(w), 0);
    std::string narrow;
    for (int i = 0; w[i]; ++i)
        narrow += char(w[i]);
    EXPECT_EQ(narrow, "Curaval V3");
    EXPECT_EQ(*fn<int32_t*>("nCuraval"), 0);
}

TEST_F(TxrExports, ModeFlagsTable)
{
    auto flags = fn<int (*)(unsigned)>("GetModeFlags");
    const int expected[31] = {1, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1,
        1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1};
    for (unsigned n = 0; n < 31; ++n)
        EXPECT_EQ(flags(n), expected[n]) << n;
    EXPECT_EQ(flags(31), 0);
    EXPECT_EQ(flags(unsigned(-1)), 0);
    EXPECT_EQ(flags(1000), 0);
}

TEST_F(TxrExports, ProductStrings)
{
    auto page = fn<Text2>("GetProductString");
    const std::string folder = "https://www.ostavik.com/downloads/software/curaval/";
    const std::string query = "?major=4&minor=0&build=94";
    const struct {
        int page;
        const char* name;
    } cases[] = {{0, "info.php"}, {1, "latest.php"}, {2, "unknown"}, {-1, "unknown"}};
    for (const auto& c : cases) {
        char buf[1024];
        EXPECT_EQ(page(buf, c.page), 0);
        EXPECT_EQ(std::string(buf), folder + c.name + query) << c.page;
    }
}

TEST_F(TxrExports, CopyrightKinds)
{
    auto copyright = fn<Text2>("GetCopyrightName");
    char buf[1024];
    EXPECT_EQ(copyright(buf, 3), 1);
    EXPECT_STREQ(buf, "4.0 Build 94");
    EXPECT_EQ(copyright(buf, 0), 1);
    EXPECT_NE(std::strstr(buf, "1998-2008"), nullptr);
    EXPECT_NE(std::strstr(buf, "Curaval"), nullptr);
    EXPECT_EQ(copyright(buf, 2), 1);
    EXPECT_NE(std::strstr(buf, "2008"), nullptr);
    for (int kind : {4, 99, -1}) {
        EXPECT_EQ(copyright(buf, kind), 1) << kind;
        EXPECT_NE(std::strstr(buf, "Written by"), nullptr) << kind;
    }
}

TEST_F(TxrExports, DllGetVersionIgnoresTheSizeField)
{
    auto version = fn<int32_t (*)(TxrDllVersionInfo*)>("DllGetVersion");
    for (uint32_t size : {0u, 4u, uint32_t(sizeof(TxrDllVersionInfo)), 0xFFFFFFFFu}) {
        TxrDllVersionInfo v{size, 0, 0, 0, 0};
        EXPECT_EQ(version(&v), 0);
        EXPECT_EQ(v.cbSize, size);
        EXPECT_EQ(v.dwMajorVersion, 4u);
        EXPECT_EQ(v.dwMinorVersion, 0u);
        EXPECT_EQ(v.dwBuildNumber, 94u);
        EXPECT_EQ(v.dwPlatformID, 1u);
    }
}

TEST_F(TxrExports, BoundedFormsNeverOverrun)
{
    auto product = fn<int (*)(char*, size_t, int)>("GetProductString_s");
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(product(buf, 10, 0), 0);
    EXPECT_STREQ(buf, "https://w");
    EXPECT_EQ(buf[10], 'x');
    auto name = fn<int (*)(char*, size_t)>("GetProductNameT_s");
    EXPECT_EQ(name(buf, 1), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(name(nullptr, 0), 0);
    auto copyright = fn<int (*)(char*, size_t, int)>("GetCopyrightName_s");
    EXPECT_EQ(copyright(buf, 5, 3), 1);
    EXPECT_STREQ(buf, "4.0 ");
}

TEST(ProductIdentity, LoadsFromAFolderByAbsolutePath)
{
    CProductIdentity id;
    ASSERT_TRUE(id.Load(QRV_BIN_DIR)) << id.error();
    EXPECT_EQ(id.ProductName(), "Curaval");
    EXPECT_EQ(id.LocalRegistryName(), "ZLM Curaval");
    EXPECT_EQ(id.GlobalRegistryName(), "Curaval V3");
    EXPECT_EQ(id.GlobalRegistryLocation(), "Curaval V3");
    EXPECT_EQ(id.CopyrightText(3), "4.0 Build 94");
    // The copyright sign arrives as UTF-8.
    EXPECT_NE(id.CopyrightText(0).find("\xC2\xA9 1998-2008"), std::string::npos);
    EXPECT_TRUE(id.GetModeFlag(30));
    EXPECT_FALSE(id.GetModeFlag(26));
}

// The pictures are whole bitmap files of the stated sizes and depths.
TEST(ProductIdentity, CarriesItsTwoPictures)
{
    CProductIdentity id;
    ASSERT_TRUE(id.Load(QRV_BIN_DIR)) << id.error();
    struct Case {
        int id, width, height, bits;
    } cases[] = {{189, 168, 156, 1}, {241, 120, 229, 4}};
    for (const auto& c : cases) {
        const std::vector<unsigned char> b = id.Bitmap(c.id);
        ASSERT_GT(b.size(), 54u) << c.id;
        auto u32 = [&](size_t at) { return uint32_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24)); };
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(u32(2), b.size()) << "the file header's size is the whole file";
        EXPECT_EQ(int32_t(u32(18)), c.width);
        EXPECT_EQ(int32_t(u32(22)), c.height);
        EXPECT_EQ(b[28], c.bits);
        const uint32_t stride = ((uint32_t(c.width) * uint32_t(c.bits) + 31) / 32) * 4;
        EXPECT_EQ(b.size() - u32(10), stride * uint32_t(c.height)) << "pixels fill the rest";
    }
    EXPECT_TRUE(id.Bitmap(190).empty());
}

TEST(ProductIdentity, ProgramFolderIsTheDefault)
{
    // The test runs from the bin folder, next to txr.so.
    CProductIdentity id;
    EXPECT_TRUE(id.Load()) << id.error();
}

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/qrv-identity-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

TEST(ProductIdentity, MissingOrBrokenLibraryIsReported)
{
    TempDir empty;
    CProductIdentity id;
    EXPECT_FALSE(id.Load(empty.path));
    EXPECT_EQ(id.error(), "Unable to load resource DLL txr.so. Try re-installing the software");
    EXPECT_FALSE(id.IsLoaded());
    EXPECT_EQ(id.ProductName(), "");
    EXPECT_FALSE(id.GetModeFlag(0));

    TempDir broken;
    std::ofstream(broken.path + "/txr.so") << "not a shared object";
    EXPECT_FALSE(id.Load(broken.path));
    EXPECT_FALSE(id.error().empty());
}

TEST(ProductIdentity, BareNameIsNeverSearched)
{
    // A txr.so in the working folder or on the loader path must not be taken
    // when the given folder lacks it.
    TempDir elsewhere;
    fs::copy_file(kModule, elsewhere.path + "/txr.so");
    const std::string old = fs::current_path();
    fs::current_path(elsewhere.path);
    ::setenv("LD_LIBRARY_PATH", elsewhere.path.c_str(), 1);
    TempDir empty;
    CProductIdentity id;
    EXPECT_FALSE(id.Load(empty.path));
    fs::current_path(old);
}

}  // namespace
