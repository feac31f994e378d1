// Keyed access, the modified marks, zoom ranges, annotations and library paths
// of the sub-document base.
#include "blockbytes.h"
#include "data/contenthash.h"
#include "data/librarypath.h"
#include "data/subdocument.h"
#include "platform/file/file.h"
#include "platform/registry/registry.h"
#include "tests/support/tempdir.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

using namespace blockbytes;

namespace {

class SubDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrv::registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true);
    }
    void TearDown() override { qrv::registry::Registry::instance().configure("ZLM Curaval"); }
    TempDir dir;
};

struct RecordingOwner : IDocumentOwner {
    std::vector<std::pair<CSubDocument*, bool>> marks;
    std::vector<std::string> reports;
    void ReportSaveLoadException(const std::string& path, const qrv::FileError*, bool, int) override
    {
        reports.push_back(path);
    }
    void SubDocumentModified(CSubDocument* d, bool m) override { marks.emplace_back(d, m); }
};

TEST_F(SubDocumentTest, GetWithDefaultCreatesTheBlockOnce)
{
    CSubDocument doc;
    EXPECT_EQ(doc.GetLongValue(2, 7, 3, 0), 0);
    CDataDisk* b = doc.FindBlock(2, 7);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetPayloadLength(), 16u) << "elements 0..3 all 0";
    EXPECT_TRUE(doc.WasBlockCreated());
    EXPECT_TRUE(doc.IsModified());

    // The default applies only when the whole block is missing.
    doc.SetShortValue(2, 6, 11, 0);
    EXPECT_EQ(doc.GetShortValue(2, 6, 1, 5), 0);
    EXPECT_FALSE(doc.WasBlockCreated());
    EXPECT_EQ(doc.GetShortValue(2, 8, 1, 5), 5);

    // Reading through a preserved mark leaves the document unmarked.
    CSubDocument clean;
    {
        CSubDocument::PreserveModified keep(clean);
        EXPECT_EQ(clean.GetLongValue(1, 1, 0, 42), 42);
    }
    EXPECT_FALSE(clean.IsModified());
    EXPECT_EQ(clean.GetBlockCount(), 1u);
}

TEST_F(SubDocumentTest, DatesSpanTwoElements)
{
    CSubDocument doc;
    const double when = 45000.75;
    ASSERT_TRUE(doc.SetDateValue(4, 0, when, 2));
    double back = 0;
    ASSERT_TRUE(doc.GetDateValue(4, 0, back, 2));
    EXPECT_EQ(back, when);
    int32_t lo = 0, hi = 0;
    doc.FindBlock(4, 0)->GetLong(lo, 2);
    doc.FindBlock(4, 0)->GetLong(hi, 3);
    uint64_t bits = 0;
    std::memcpy(&bits, &when, 8);
    EXPECT_EQ(uint32_t(lo), uint32_t(bits));
    EXPECT_EQ(uint32_t(hi), uint32_t(bits >> 32));
}

TEST_F(SubDocumentTest, EachDocumentKeepsItsOwnMark)
{
    RecordingOwner owner;
    CSubDocument onScreen(&owner), zoomCopy;
    onScreen.SetStringValue(1, 0, "edited");
    ASSERT_TRUE(onScreen.IsModified());
    ASSERT_EQ(owner.marks.size(), 1u);

    // Writing another document (a zoom file, an export) leaves the on-screen mark alone.
    zoomCopy.SetLongValue(1, 0, 1, 0);
    ASSERT_TRUE(zoomCopy.SaveAs((dir / "zoom.qrv").string()));
    EXPECT_TRUE(onScreen.IsModified());
    EXPECT_TRUE(zoomCopy.IsModified()) << "a copy saved under another name is still unsaved";

    // So does saving a copy of the on-screen document itself.
    ASSERT_TRUE(onScreen.SaveAs((dir / "copy.qrv").string()));
    EXPECT_TRUE(onScreen.IsModified());

    // Its own save clears it.
    qrv::File f((dir / "own.qrv"), qrv::File::Write);
    ASSERT_TRUE(onScreen.Write(f));
    EXPECT_FALSE(onScreen.IsModified());
    EXPECT_EQ(owner.marks.back(), std::make_pair(&onScreen, false));
}

TEST_F(SubDocumentTest, LinkedDocumentMarksTheDocumentLinkingIt)
{
    CSubDocument tmpl, paint;
    paint.SetLinkingDocument(&tmpl);
    paint.SetLongValue(3, 0, 120, 0);
    EXPECT_TRUE(paint.IsModified());
    EXPECT_TRUE(tmpl.IsModified());
}

TEST_F(SubDocumentTest, BlockListOperations)
{
    CSubDocument a, b;
    for (int i = 0; i < 3; ++i)
        a.SetLongValue(10, i, i, 0);
    a.SetStringValue(24, 0, "a24");
    b.SetLongValue(10, 1, 100, 0);
    b.SetStringValue(24, 0, "b24");
    b.SetStringValue(25, 0, "b25");
    b.SetStringValue(30, 0, "b30");
    b.SetStringValue(11, 0, "excluded");

    ASSERT_TRUE(a.MergeBlocks(b, 11));
    EXPECT_EQ(a.GetLongValue(10, 1, 0, -1), 100);
    EXPECT_EQ(a.GetStringValue(24, 0), "a24") << "tags 24 and 25 are never merged";
    EXPECT_EQ(a.FindBlock(25, 0), nullptr);
    EXPECT_EQ(a.FindBlock(11, 0), nullptr);
    EXPECT_EQ(a.GetStringValue(30, 0), "b30");

    EXPECT_TRUE(a.RemoveBlocks(10, -1));
    EXPECT_FALSE(a.RemoveBlocks(10, -1));
    EXPECT_EQ(a.FindBlock(10, 0), nullptr);
    a.SetLongValue(10, 5, 1, 0);  // appends after removal keep the list sound
    EXPECT_NE(a.FindBlock(10, 5), nullptr);

    CSubDocument c;
    c.SetStringValue(24, 0, "old");
    ASSERT_TRUE(c.ReplaceBlocksOfTags(b, 24, 30));
    EXPECT_EQ(c.GetStringValue(24, 0), "b24");
    EXPECT_EQ(c.GetStringValue(30, 0), "b30");

    // Tags compare as 16-bit values.
    CSubDocument d;
    d.SetLongValue(-1 & 0xFFFF, 3, 9, 0);
    EXPECT_NE(d.FindBlock(0xFFFF, 3), nullptr);
}

TEST_F(SubDocumentTest, AttachedDocumentSharesOneChainWithItsOwner)
{
    CSubDocument owner, attached;
    owner.SetLongValue(1, 0, 10, 0);
    ASSERT_TRUE(attached.AttachBlocks(owner.GetFirstBlock(), 3));
    EXPECT_FALSE(attached.OwnsBlocks());
    EXPECT_EQ(attached.GetLongValue(1, 0, 0, -1), 10);

    // Each appends; neither loses the other's block nor makes a second copy.
    attached.SetLongValue(50, 0, 5, 0);
    owner.SetLongValue(51, 0, 6, 0);
    attached.SetLongValue(52, 0, 7, 0);
    EXPECT_EQ(owner.GetLongValue(50, 0, 0, -1), 5);
    EXPECT_EQ(owner.GetLongValue(52, 0, 0, -1), 7);
    EXPECT_EQ(attached.GetLongValue(51, 0, 0, -1), 6);
    EXPECT_EQ(owner.GetBlockCount(), 4u);

    ASSERT_TRUE(owner.SaveAs((dir / "shared.qrv").string()));
    CSubDocument reread;
    ASSERT_TRUE(reread.Open((dir / "shared.qrv").string(), 6));
    EXPECT_EQ(reread.GetBlockCount(), 4u);
    EXPECT_EQ(reread.GetLongValue(52, 0, 0, -1), 7);
}

TEST_F(SubDocumentTest, ZoomRanges)
{
    CSubDocument doc;
    int32_t s = 1, e = 1;
    doc.GetZoomRange(-3, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 0));
    EXPECT_TRUE(doc.SetZoomRange(2, 100, 200));
    EXPECT_EQ(doc.GetZoomTableCount(), 6);
    doc.GetZoomRange(2, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(100, 200));
    EXPECT_FALSE(doc.SetZoomRange(3, 1, 2)) << "the table is not grown once made";
    doc.GetZoomRange(-4, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 0));
    EXPECT_FALSE(doc.SetZoomRange(-4, 1, 2));
}

TEST_F(SubDocumentTest, Annotations)
{
    CSubDocument doc;
    for (int kind : {1, 1, 2, 1})
        doc.AddAnnotation(CGraphAnnotation(kind, int(doc.GetAnnotations().size())));
    EXPECT_EQ(doc.FindAnnotation(2002), 2);
    CGraphAnnotation replaced(2, 2);
    replaced.SetText("level", 0xFF);
    EXPECT_EQ(doc.SetAnnotation(replaced), 0);
    EXPECT_EQ(doc.GetAnnotations()[2].m_Text, "level");
    EXPECT_EQ(doc.SetAnnotation(CGraphAnnotation(1, 9)), 4);
    EXPECT_EQ(doc.RemoveAnnotation(1), 1);
    EXPECT_EQ(doc.GetAnnotations()[0].m_Kind, 2);
}

// The state a cache keeps of a document: the same while nothing changes,
// another after every kind of change, including one that writes the same
// length of other bytes and one that puts back what was there.
TEST_F(SubDocumentTest, StateChangesWithEveryChangeOfBlocksZoomOrAnnotations)
{
    CSubDocument d;
    d.SetLongValue(10, 0, 1, 0);
    d.SetStringValue(24, 0, "text");
    const int32_t words[4] = {1, 2, 3, 4};
    d.SetStructValue(18, 0, words, sizeof words);
    auto state = [&] {
        qrv::ContentHash hash;
        d.AddStateTo(hash);
        return hash.Value();
    };
    std::vector<uint64_t> seen{state()};
    EXPECT_EQ(state(), seen[0]);
    EXPECT_EQ(d.GetLongValue(10, 0, 0, -1), 1);
    EXPECT_EQ(state(), seen[0]) << "a read changes nothing";

    const std::function<void()> changes[] = {
        [&] { d.SetLongValue(10, 0, 2, 0); },
        [&] { d.SetLongValue(10, 0, 1, 0); },  // back to the first bytes: still a change
        [&] { d.SetStringValue(24, 0, "txet"); },
        [&] {
            const int32_t other[4] = {1, 2, 3, 5};
            d.SetStructValue(18, 0, other, sizeof other);
        },
        [&] { d.FindBlock(10, 0)->AppendLongs(words, 1); },
        [&] { d.FindBlock(18, 0)->AdoptStruct(std::shared_ptr<const uint8_t>(new uint8_t[8]{}, std::default_delete<uint8_t[]>()), 8); },
        [&] { d.FindBlock(24, 0)->TakeOver(CDataDisk(24, 0, CDataDisk::KindString, 0)); },
        [&] { d.SetShortValue(11, 0, 7, 0); },
        [&] { d.RemoveBlocks(10, -1); },
        [&] { d.SetZoomRange(0, 5, 9); },
        [&] { d.AddAnnotation(CGraphAnnotation(CGraphAnnotation::Line, 1)); },
        [&] { d.RemoveAnnotation(CGraphAnnotation::Line); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        const uint64_t now = state();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), now), 0) << "change " << i;
        seen.push_back(now);
    }
}

TEST_F(SubDocumentTest, ParseLibraryPath)
{
    struct Case {
        const char* path;
        bool ok;
        const char* folder;
        const char* name;
    } cases[] = {
        {"$4$Line 1\\Standard.tem", true, "Line 1", "Standard"},
        {"C:\\Data\\x.tem", false, "", ""},
        {"", true, "", ""},
        {"$4$NoFolder.tem", false, "", ""},
        {"$4$a\\b\\c.d.e", true, "a", "b\\c"},
    };
    for (const auto& c : cases) {
        std::string folder = "x", name = "y";
        EXPECT_EQ(CSubDocument::ParseLibraryPath(c.path, folder, name), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(folder, c.folder) << c.path;
            EXPECT_EQ(name, c.name) << c.path;
        }
    }
}

TEST_F(SubDocumentTest, LibraryPathsStayInsideTheirFolder)
{
    const auto templates = dir / "Templates";
    std::filesystem::create_directories(templates / "Line 1");
    writeFile(templates / "Line 1" / "Standard.TEM", stringBlock(1, 0, "x"));
    qrv::WriteSettingString("Path", "4", templates.string());  // no trailing separator

    CSubDocument doc;
    std::string p = "$4$default.tem";
    EXPECT_TRUE(doc.ExpandPath(p));
    EXPECT_EQ(p, templates.string() + "/default.tem");

    p = "$4$..\\..\\etc\\passwd";
    EXPECT_FALSE(doc.ExpandPath(p));
    EXPECT_TRUE(p.empty());

    // Stored with another case and '\' separators: found case-insensitively.
    const auto found = qrv::ResolveLibraryFile("$4$line 1\\standard.tem");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, templates / "Line 1" / "Standard.TEM");
    EXPECT_FALSE(qrv::ResolveLibraryFile("$4$Line 1").has_value()) << "a folder is not a file";
    EXPECT_FALSE(qrv::ResolveLibraryFile("$4$Line 1\\..\\..\\user.reg").has_value());

    // A link out of the library is followed only to a regular file.
    std::filesystem::create_symlink("/dev/zero", templates / "dev.tem");
    EXPECT_FALSE(qrv::ResolveLibraryFile("$4$dev.tem").has_value());
}

TEST_F(SubDocumentTest, SafePathComponent)
{
    EXPECT_EQ(qrv::SafePathComponent("Line 1/../../etc"), "Line 1_.._.._etc");
    EXPECT_EQ(qrv::SafePathComponent(".."), "_");
    EXPECT_EQ(qrv::SafePathComponent("..hidden"), "hidden");
    EXPECT_EQ(qrv::SafePathComponent("a\\b:c"), "a_b_c");
    EXPECT_EQ(qrv::SafePathComponent(""), "_");
}

struct FakeHeader : IHeaderLayout {
    std::vector<int> widths{0, 0, 0};
    std::vector<int> order{0, 1, 2};
    bool orderSet = false;
    int GetColumnCount() const override { return 3; }
    bool SetColumnWidth(int c, int w) override
    {
        widths[size_t(c)] = w;
        return true;
    }
    bool GetItemWidth(int p, int& w) const override
    {
        w = widths[size_t(p)];
        return true;
    }
    std::vector<int> GetOrder() const override { return order; }
    bool SetOrder(const std::vector<int>& o) override
    {
        order = o;
        orderSet = true;
        return true;
    }
};

TEST_F(SubDocumentTest, HeaderLayoutRoundTrip)
{
    CSubDocument doc;
    FakeHeader saved;
    saved.widths = {50, 60, 70};
    saved.order = {2, 0, 1};
    ASSERT_TRUE(doc.SaveHeaderLayout(saved, 19, 1));
    EXPECT_EQ(doc.GetHeaderLayoutValue(19, 1, 0, 1), 60);
    EXPECT_EQ(doc.GetHeaderLayoutValue(19, 1, 1, 0), 2);

    FakeHeader restored;
    ASSERT_TRUE(doc.RestoreHeaderLayout(restored, 19, 1));
    EXPECT_EQ(restored.widths, saved.widths);
    EXPECT_EQ(restored.order, saved.order);

    // A column of width 0 stops the order from being applied.
    doc.SetLongValue(19, 1, 0, 10);
    FakeHeader partial;
    doc.RestoreHeaderLayout(partial, 19, 1);
    EXPECT_FALSE(partial.orderSet);
}

TEST_F(SubDocumentTest, ColourWords)
{
    qrv::SetColourSetting(48, qrv::rgb(1, 2, 3));
    int flag = -1;
    EXPECT_EQ(CSubDocument::SplitColourWord(CSubDocument::MakeColourWord(qrv::rgb(9, 8, 7), 1), flag, 48),
              qrv::rgb(9, 8, 7));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(CSubDocument::SplitColourWord(0x00ABCDEF, flag, 48), qrv::rgb(1, 2, 3)) << "flag 0: the setting";
    EXPECT_EQ(flag, 0);
}

}  // namespace
