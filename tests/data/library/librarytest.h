// Shared set-up of the library document tests: private settings in a
// temporary folder, the English strings of the language tables, and a folder
// per library number.
#pragma once

#include "data/subdocument.h"
#include "data/uiservices.h"
#include "platform/registry/registry.h"
#include "tests/data/blockfile/blockbytes.h"
#include "tests/support/englishstrings.h"
#include "tests/support/tempdir.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace librarytest {

using testsupport::EnglishStrings;

struct RecordingOwner : IDocumentOwner {
    std::vector<std::string> reports;
    void ReportSaveLoadException(const std::string& path, const qrv::FileError*, bool, int) override
    {
        reports.push_back(path);
    }
};

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrv::registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true);
        qrv::SetStringLoader([](int id) {
            const auto& t = EnglishStrings();
            const auto it = t.find(id);
            return it == t.end() ? std::string() : it->second;
        });
        for (int n = 0; n < 12; ++n) {
            const auto folder = dir / ("lib" + std::to_string(n));
            std::filesystem::create_directories(folder);
            qrv::WriteSettingString("Path", std::to_string(n), folder.string());
        }
    }
    void TearDown() override
    {
        qrv::SetStringLoader(nullptr);
        qrv::registry::Registry::instance().configure("ZLM Curaval");
    }
    std::filesystem::path library(int n) const { return dir / ("lib" + std::to_string(n)); }
    static std::string loadString(int id) { return qrv::LoadResourceString(id); }

    TempDir dir;
};

// Opens, writes to another file and gives that file's bytes.
template <typename Doc>
blockbytes::Bytes writtenBack(Doc& doc, const std::filesystem::path& to)
{
    EXPECT_TRUE(doc.SaveAs(to.string()));
    return blockbytes::readFile(to);
}

inline blockbytes::Bytes shortBlock(int16_t tag, int16_t index, const std::vector<int16_t>& values)
{
    blockbytes::Bytes p;
    for (int16_t v : values)
        blockbytes::u16(p, uint16_t(v));
    return blockbytes::block(uint32_t(p.size()), tag, index, 0, 3, 0, p);
}

}  // namespace librarytest
