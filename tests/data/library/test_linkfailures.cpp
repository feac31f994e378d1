// A good profile whose oven set-up cannot be used: missing, a folder named
// like a set-up, a dangling link, or a damaged file. Every one gives the one
// message a linked document gets, naming the set-up and the cause, and the
// profile opens without it.
#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "librarytest.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace blockbytes;
namespace fs = std::filesystem;

namespace {

struct RecordingUi : qrv::UiServices {
    int MessageBox(const std::string& text, const std::string&, unsigned) override
    {
        messages.push_back(text);
        return qrv::IDOK;
    }
    std::vector<std::string> messages;
};

class LinkFailureTest : public librarytest::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        qrv::SetUiServices(&ui);
    }
    void TearDown() override
    {
        qrv::SetUiServices(nullptr);
        LibraryTest::TearDown();
    }
    RecordingUi ui;
};

struct LinkCase {
    const char* what;
    std::function<void(const fs::path&)> make;  // makes what stands at the set-up's path
    std::string reason;
};

TEST_F(LinkFailureTest, AMissingFolderDanglingOrDamagedSetUpGetsTheSameMessage)
{
    const fs::path ovenFolder = library(0) / "Line1";
    fs::create_directories(ovenFolder);
    COvenDocument oven;
    oven.InitNew(kDocOven, (ovenFolder / "oven.ovn").string(), 0, 0, 0);
    oven.SetZoneCount(2);
    ASSERT_TRUE(oven.SaveAs((ovenFolder / "oven.ovn").string()));
    const fs::path profilePath = library(8) / "run.qrv";
    writeFile(profilePath, concat({stringBlock(0, 0, "run"), longBlock(0, 1, {}), stringBlock(10, 2, "$0$Line1\\Fast.ost")}));

    // A set-up cut inside its second block.
    const Bytes cut = concat({stringBlock(4, 0, "Fast"), Bytes{40, 0, 0, 0, 4, 0, 4, 0}});
    const std::vector<LinkCase> cases = {
        {"missing", [](const fs::path&) {}, std::strerror(ENOENT)},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, std::strerror(EISDIR)},
        {"a dangling link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone.ost", p); },
         std::strerror(ENOENT)},
        {"damaged", [&cut](const fs::path& p) { writeFile(p, cut); }, "The file is damaged or is not a document of its kind"},
        {"counts past the file", [](const fs::path& p) {
             writeFile(p, concat({stringBlock(4, 0, "Fast"), longBlock(4, 4, {3600})}));
             writeFile(p.parent_path() / "oven.ovn", librarytest::shortBlock(2, 0, {32767}));
         }, ""},
    };
    std::string first;
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path setup = ovenFolder / "Fast.ost";
        std::error_code ec;
        fs::remove_all(setup, ec);
        c.make(setup);
        ui.messages.clear();
        CSrcDoc doc;
        ASSERT_TRUE(doc.OpenDocumentOfType(profilePath.string(), kDocProfile));
        ASSERT_EQ(ui.messages.size(), 1u);
        const std::string& message = ui.messages.front();
        // The set-up, or for the last case its oven, is named.
        const std::string named = c.reason.empty() ? (ovenFolder / "oven.ovn").string() : setup.string();
        EXPECT_NE(message.find(named), std::string::npos) << message;
        if (!c.reason.empty()) {
            EXPECT_NE(message.find("\n" + c.reason + "."), std::string::npos) << message;
        }
        const std::string form = message.substr(named.size(), message.find('\n') - named.size());
        if (first.empty())
            first = form;
        EXPECT_EQ(form, first) << message;
    }
}

}  // namespace
