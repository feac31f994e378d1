// The language index beside the libraries: the choosers list an indexed
// library from the index without loading it, and load any library the index
// does not name; the build writes an index that agrees with the libraries.
#include "lang/languagelibrary.h"

#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using qrv::EnumerateLanguageLibraries;
using qrv::LanguageLibraryInfo;

const std::string kBin = QRV_BIN_DIR;

std::map<uint16_t, LanguageLibraryInfo> ById(const std::vector<LanguageLibraryInfo>& list)
{
    std::map<uint16_t, LanguageLibraryInfo> byId;
    for (const auto& info : list)
        byId[info.languageId] = info;
    return byId;
}

TEST(LanguageIndex, IndexedLibrariesAreListedWithoutLoadingThem)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    for (const char* file : {"txr409.so", "txr40c.so", "txr40a.so"})
        fs::copy_file(kBin + "/" + file, dir / file);
    // The index names two of the three (the second with an escaped name),
    // one library that is not there, and has a line that is no entry.
    std::ofstream(dir / "languages.idx") << "txr40c.so\t2\tFran\\347ais (index)\n"
                                          << "txr40a.so\t4\tEspa\\361ol\n"
                                          << "txr804.so\t6\tChinese\n"
                                          << "garbled line\n";
    const auto found = EnumerateLanguageLibraries(folder);
    ASSERT_EQ(found.size(), 3u);
    auto byId = ById(found);
    EXPECT_EQ(byId[0x40c].name, "Fran\xC3\xA7" "ais (index)");
    EXPECT_EQ(byId[0x40c].flagId, 2);
    EXPECT_EQ(byId[0x40c].path, (dir / "txr40c.so").string());
    EXPECT_EQ(byId[0x40a].name, "Espa\xC3\xB1ol");
    // Not in the index: loaded for its name and flag.
    EXPECT_EQ(byId[0x409].name, "English");
    EXPECT_EQ(byId[0x409].flagId, 0);
    for (const char* file : {"txr40c.so", "txr40a.so", "txr409.so"})
        EXPECT_EQ(::dlopen((dir / file).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << file;
}

TEST(LanguageIndex, TheBuiltIndexAgreesWithTheLibraries)
{
    // The program folder of the build, with its index, against copies of the
    // same libraries without one.
    TempDir dir;
    for (const char* file : {"txr409.so", "txr407.so", "txr40c.so", "txr410.so", "txr40a.so", "txr804.so"})
        fs::copy_file(kBin + "/" + file, dir / file);
    ASSERT_TRUE(fs::exists(kBin + "/languages.idx"));
    auto indexed = ById(EnumerateLanguageLibraries(kBin));
    auto loaded = ById(EnumerateLanguageLibraries(dir.path().string()));
    ASSERT_EQ(loaded.size(), 6u);
    for (const auto& [id, info] : loaded) {
        ASSERT_TRUE(indexed.count(id)) << id;
        EXPECT_EQ(indexed[id].name, info.name) << id;
        EXPECT_EQ(indexed[id].flagId, info.flagId) << id;
    }
}

}  // namespace
