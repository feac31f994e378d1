// The block file as bytes on disk: fixtures are laid out field by field from
// the header table, opened, queried and written back.
#include "blockbytes.h"
#include "data/datadisk.h"
#include "data/subdocument.h"
#include "data/uiservices.h"
#include "platform/file/file.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>

using namespace blockbytes;

namespace {

struct CapturingUi : qrv::UiServices {
    std::vector<std::pair<std::string, std::string>> messages;
    int MessageBox(const std::string& text, const std::string& caption, unsigned) override
    {
        messages.emplace_back(text, caption);
        return qrv::IDOK;
    }
};

class BlockFileTest : public ::testing::Test {
protected:
    void SetUp() override { qrv::SetUiServices(&ui); }
    void TearDown() override { qrv::SetUiServices(nullptr); }
    std::string path(const char* name) { return (dir / name).string(); }

    TempDir dir;
    CapturingUi ui;
};

// A fixture with every kind of block the format knows.
Bytes mixedFixture()
{
    Bytes raw654(654);
    for (size_t i = 0; i < raw654.size(); ++i)
        raw654[i] = uint8_t(i * 7);
    return concat({
        stringBlock(2, 1, "abc"),
        longBlock(3, 0, {10, -20, 30}, 0x8005),       // bit 15 set: still an int32 array
        block(0, 4, 0, 0, 5, 0, {}),                    // no payload: the next header follows at once
        block(654, 18, 0, 7, 4, 654, raw654),           // reserved word 7 kept
        block(10, 5, 2, 0, 3, 0, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}),
        block(3, 9, 9, 0xDEADBEEF, 9, 0x12345, {0xAA, 0xBB, 0xCC}),  // an unknown kind
        block(4, 6, 0, 0, 0x8001, 0, {'x', 'y', 0, 0}),  // not a string block
    });
}

TEST_F(BlockFileTest, OpensFixtureWithEveryKind)
{
    writeFile(dir / "mixed.ovn", mixedFixture());
    CSubDocument doc;
    ASSERT_TRUE(doc.Open(path("mixed.ovn"), 1));
    EXPECT_FALSE(doc.IsDamaged());
    EXPECT_EQ(doc.GetBlockCount(), 7u);
    EXPECT_EQ(doc.GetTitle(), "mixed");

    EXPECT_EQ(doc.GetStringValue(2, 1), "abc");
    EXPECT_EQ(doc.GetLongValue(3, 0, 1, 99), -20);
    EXPECT_EQ(doc.GetLongValue(3, 0, 5, 99), 0);  // beyond the end: 0, no default
    int16_t s = -1;
    ASSERT_TRUE(doc.FindBlock(5, 2)->GetShort(s, 4));
    EXPECT_EQ(s, 5);
    ASSERT_TRUE(doc.FindBlock(5, 2)->GetShort(s, 7));
    EXPECT_EQ(s, 0);

    std::vector<uint8_t> rec(654);
    ASSERT_TRUE(doc.GetStructValue(18, 0, rec.data(), 654));
    EXPECT_EQ(rec[653], uint8_t(653 * 7));
    std::vector<uint8_t> shortRead(69);
    EXPECT_TRUE(doc.GetStructValue(18, 0, shortRead.data(), 69)) << "tag 18 allows shorter reads";

    // Kind word 0x8001 is not a string block for the string operations.
    std::string text = "untouched";
    EXPECT_FALSE(doc.FindBlock(6, 0)->GetString(text));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(doc.FindBlock(9, 9)->GetReserved(), 0xDEADBEEFu);
}

TEST_F(BlockFileTest, UnchangedFileIsWrittenBackByteForByte)
{
    const Bytes original = mixedFixture();
    writeFile(dir / "in.ovn", original);
    CSubDocument doc;
    ASSERT_TRUE(doc.Open(path("in.ovn"), 1));
    ASSERT_TRUE(doc.SaveAs(path("out.ovn")));
    EXPECT_EQ(readFile(dir / "out.ovn"), original);
}

TEST_F(BlockFileTest, EmptyAndShortFiles)
{
    writeFile(dir / "empty.qrv", {});
    CSubDocument empty;
    ASSERT_TRUE(empty.Open(path("empty.qrv"), 6));
    EXPECT_EQ(empty.GetBlockCount(), 0u);
    EXPECT_EQ(empty.GetTypeNumber(), 0) << "a 0-byte file opens as an empty document with type 0";
    EXPECT_FALSE(empty.IsDamaged());

    writeFile(dir / "short.qrv", Bytes(17, 0x41));
    CSubDocument cut;
    ASSERT_TRUE(cut.Open(path("short.qrv"), 6));
    EXPECT_EQ(cut.GetBlockCount(), 0u);
    EXPECT_TRUE(cut.IsDamaged());

    // Blocks before a cut header stay.
    writeFile(dir / "tail.qrv", concat({stringBlock(1, 0, "kept"), Bytes(5, 0)}));
    CSubDocument tail;
    ASSERT_TRUE(tail.Open(path("tail.qrv"), 6));
    EXPECT_EQ(tail.GetBlockCount(), 1u);
    EXPECT_EQ(tail.GetStringValue(1, 0), "kept");
    EXPECT_TRUE(tail.IsDamaged());
}

TEST_F(BlockFileTest, RefusedPayloadIsKeptEmptyAndWrittenWithLengthZero)
{
    // The second block claims 1000 bytes but only 10 follow.
    const Bytes good = longBlock(1, 0, {42});
    Bytes damaged = block(1000, 2, 0, 0, 5, 0, Bytes(10, 0x55));
    writeFile(dir / "bad.qrv", concat({good, damaged}));

    CSubDocument doc;
    ASSERT_TRUE(doc.Open(path("bad.qrv"), 6));
    EXPECT_TRUE(doc.IsDamaged());
    ASSERT_EQ(doc.GetBlockCount(), 2u);
    EXPECT_EQ(doc.GetLongValue(1, 0, 0, 0), 42);
    CDataDisk* refused = doc.FindBlock(2, 0);
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->WasRefused());
    int32_t v = 7;
    EXPECT_FALSE(refused->GetLong(v, 0)) << "no payload";

    // Appending after it and saving must not let its old length swallow what follows.
    doc.SetStringValue(3, 0, "after");
    ASSERT_TRUE(doc.SaveAs(path("saved.qrv")));
    const Bytes expected = concat({good, block(0, 2, 0, 0, 5, 0, {}), stringBlock(3, 0, "after")});
    EXPECT_EQ(readFile(dir / "saved.qrv"), expected);

    CSubDocument again;
    ASSERT_TRUE(again.Open(path("saved.qrv"), 6));
    EXPECT_FALSE(again.IsDamaged());
    EXPECT_EQ(again.GetStringValue(3, 0), "after");
}

TEST_F(BlockFileTest, ElementAccessRules)
{
    CDataDisk longs(1, 0, CDataDisk::KindLong, 0);
    ASSERT_TRUE(longs.SetLong(77, 3));
    ASSERT_EQ(longs.GetPayloadLength(), 16u);
    const uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 77, 0, 0, 0};
    EXPECT_EQ(std::memcmp(longs.GetPayload(), expected, 16), 0);

    CDataDisk empty(1, 0, CDataDisk::KindShort, 0);
    int16_t s = 9;
    EXPECT_FALSE(empty.GetShort(s, 7));
    EXPECT_EQ(s, 0);

    // Kind mismatch: FALSE, value untouched.
    int32_t l = 5;
    CDataDisk str(1, 0, CDataDisk::KindString, 0);
    str.SetString("x");
    EXPECT_FALSE(str.GetLong(l, 0));
    EXPECT_EQ(l, 5);
    EXPECT_FALSE(str.SetShort(1, 0));

    // An odd-sized int16 payload becomes even when it grows.
    const uint8_t h[18] = {3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0};
    CDataDisk odd(h);
    ASSERT_EQ(odd.GetPayloadLength(), 3u);
    ASSERT_TRUE(odd.SetShort(1, 2));
    EXPECT_EQ(odd.GetPayloadLength(), 6u);
}

TEST_F(BlockFileTest, StringsAndRecords)
{
    CDataDisk str(1, 0, CDataDisk::KindString, 0);
    std::string text;
    ASSERT_TRUE(str.GetString(text));
    EXPECT_TRUE(text.empty());
    ASSERT_TRUE(str.SetString("abc"));
    ASSERT_EQ(str.GetPayloadLength(), 5u);
    EXPECT_EQ(std::memcmp(str.GetPayload(), "abc\0\0", 5), 0);

    // Text is code page 1252 in the file and UTF-8 in the program.
    ASSERT_TRUE(str.SetString("25 \xC2\xB0" "C \xE2\x82\xAC"));
    EXPECT_EQ(std::memcmp(str.GetPayload(), "25 \xB0" "C \x80\0\0", 9), 0);
    ASSERT_TRUE(str.GetString(text));
    EXPECT_EQ(text, "25 \xC2\xB0" "C \xE2\x82\xAC");

    CDataDisk rec(20, 0, CDataDisk::KindStruct, 654);
    std::vector<uint8_t> src(654, 3), dst(654, 0);
    ASSERT_TRUE(rec.SetStruct(src.data(), 654));
    EXPECT_FALSE(rec.GetStruct(dst.data(), 69, false));
    EXPECT_TRUE(rec.GetStruct(dst.data(), 69, true));
    EXPECT_FALSE(rec.GetStruct(dst.data(), 700, true)) << "never longer than declared";
    ASSERT_TRUE(rec.GetStruct(dst.data(), 654, false));
    EXPECT_EQ(dst, src);
    EXPECT_EQ(rec.GetDeclaredSize(), 654);

    // Declared size spans both halves of the header.
    std::vector<uint8_t> big(70000, 1);
    ASSERT_TRUE(rec.SetStruct(big.data(), 70000));
    uint8_t h[18];
    rec.HeaderImage(h);
    EXPECT_EQ(h[12] | (h[13] << 8), 1);           // high half
    EXPECT_EQ(h[16] | (h[17] << 8), 70000 - 65536);  // low half
}

TEST_F(BlockFileTest, AdoptedRecordsAreWrittenAsSetOnesAndChangedOnTheirOwn)
{
    // Two records kept in one allocation without copying: the file holds the
    // same bytes as records set by copying, header included.
    auto shared = std::shared_ptr<uint8_t[]>(new uint8_t[70000 + 12]);
    for (size_t i = 0; i < 70012; ++i)
        shared[i] = uint8_t(i * 13 + 1);
    const std::vector<uint8_t> twelve(shared.get() + 70000, shared.get() + 70012);
    auto doc = std::make_unique<CSubDocument>();
    ASSERT_TRUE(doc->AdoptStructValue(18, 0, std::shared_ptr<const uint8_t>(shared, shared.get()), 70000));
    ASSERT_TRUE(doc->AdoptStructValue(18, 1, std::shared_ptr<const uint8_t>(shared, shared.get() + 70000), 12));
    CSubDocument copied;
    ASSERT_TRUE(copied.SetStructValue(18, 0, shared.get(), 70000));
    ASSERT_TRUE(copied.SetStructValue(18, 1, shared.get() + 70000, 12));
    ASSERT_TRUE(doc->SaveAs(path("adopted.qrv")));
    ASSERT_TRUE(copied.SaveAs(path("copied.qrv")));
    EXPECT_EQ(readFile(dir / "adopted.qrv"), readFile(dir / "copied.qrv"));
    EXPECT_EQ(doc->FindBlock(18, 1)->GetPayload(), shared.get() + 70000) << "kept where it was";

    // Setting one record leaves the other's bytes alone; a copy of a block
    // outlives the document and the allocation's first owner.
    CDataDisk kept(*doc->FindBlock(18, 1));
    const uint8_t zeros[12] = {};
    ASSERT_TRUE(doc->SetStructValue(18, 1, zeros, 12));
    EXPECT_EQ(std::memcmp(doc->FindBlock(18, 1)->GetPayload(), zeros, 12), 0);
    EXPECT_EQ(std::memcmp(doc->FindBlock(18, 0)->GetPayload(), shared.get(), 70000), 0);
    doc.reset();
    shared.reset();
    std::vector<uint8_t> back(12);
    ASSERT_TRUE(kept.GetStruct(back.data(), 12, false));
    EXPECT_EQ(back, twelve);

    // Only raw records adopt bytes, and only bytes that are there.
    CDataDisk longs(3, 0, CDataDisk::KindLong, 0);
    EXPECT_FALSE(longs.AdoptStruct(std::make_shared<const uint8_t>(uint8_t(1)), 1));
    CDataDisk record(20, 0, CDataDisk::KindStruct, 0);
    EXPECT_FALSE(record.AdoptStruct(nullptr, 4));
    ASSERT_TRUE(record.AdoptStruct(nullptr, 0));
    EXPECT_EQ(record.GetPayload(), nullptr);
}

TEST_F(BlockFileTest, FailedWriteShowsMessageAndKeepsTarget)
{
    writeFile(dir / "keep.ovn", stringBlock(1, 0, "old"));
    CSubDocument doc;
    doc.SetLongValue(1, 0, 5, 200);  // 804 bytes of payload

    // Limit file size so the write fails with EFBIG half-way.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = doc.SaveAs(path("keep.ovn"));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(dir / "keep.ovn"), stringBlock(1, 0, "old"));
    ASSERT_FALSE(ui.messages.empty());
    // The message names the file being saved and the system's reason.
    EXPECT_EQ(ui.messages[0].first, path("keep.ovn") + " could not be written: " + std::strerror(EFBIG) + ".");
    EXPECT_EQ(ui.messages[0].second, "CDataDisk - Write");
    // No temporary file left behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(BlockFileTest, OpenRefusesNonRegularFiles)
{
    CSubDocument doc;
    EXPECT_FALSE(doc.Open(dir.path().string(), 1));
    EXPECT_FALSE(doc.Open(path("missing.ovn"), 1));
}

}  // namespace
