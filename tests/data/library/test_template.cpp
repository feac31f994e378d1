// Templates: a fixture from the key table with its links into a temporary
// library tree, result columns and their titles, overlay lists, info texts.
#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/readingword.h"
#include "data/templatedocument.h"
#include "data/doctypes.h"
#include "librarytest.h"
#include "settings/units.h"

#include <unistd.h>

#include <cstring>

using namespace blockbytes;
using namespace librarytest;

namespace {

void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A result column payload: 652 bytes of fields, then the title (UTF-16 when
// `wide`, else 8-bit) and its terminator.
Bytes columnPayload(int32_t kind, int32_t zoomRange, const std::u16string& title, bool wide)
{
    Bytes p(652, 0);
    put32(p, 0, uint32_t(kind));
    put32(p, 16, uint32_t(zoomRange));
    p[20] = 1;
    put32(p, 36, qrv::EncodeTemperature(150.0));
    put32(p, 58, 12345);
    put32(p, 74, wide ? 1 : 0);
    p[82] = 3;
    p[100] = 0x5A;  // a byte the system does not use
    for (char16_t c : title) {
        p.push_back(uint8_t(c));
        if (wide)
            p.push_back(uint8_t(c >> 8));
    }
    p.push_back(0);
    if (wide)
        p.push_back(0);
    return p;
}

Bytes columnBlock(int16_t n, const Bytes& payload, uint32_t declared = 0)
{
    return block(uint32_t(payload.size()), 14, n, 0, 4, declared ? declared : uint32_t(payload.size()), payload);
}

Bytes templateFixture()
{
    std::vector<int32_t> options(17, 0);
    options[1] = 2;   // overlay list 0 holds two paths
    options[4] = 2;   // table 0 has two columns
    options[15] = 0;  // degrees Celsius
    options[16] = 2;  // time and distance
    return concat({
        stringBlock(10, 0, "Standard"),
        longBlock(10, 1, options),
        stringBlock(10, 2, "$0$Line1\\Fast.ost"),
        stringBlock(10, 3, "$3$primer.PRD"),
        stringBlock(10, 4, "$1$Panel.ply"),
        stringBlock(11, 0, "$5$ref1.qrv"),
        stringBlock(11, 1, "$5$ref2.qrv"),
        columnBlock(0, columnPayload(0, -2, u"Max \u00B0 $T", true)),
        columnBlock(1, columnPayload(10, 1, u"Peak \u00E9", false)),
        stringBlock(15, 0, "MyObject.Text = \"x\""),
        longBlock(17, 26, {0, 0x00030002}),
        stringBlock(21, 1, "Alice"),
    });
}

class TemplateTest : public LibraryTest {
protected:
    void makeLibrary()
    {
        const auto ovenFolder = library(0) / "Line1";
        std::filesystem::create_directories(ovenFolder);
        COvenDocument oven;
        oven.InitNew(kDocOven, (ovenFolder / "oven.ovn").string(), 0, 0, 0);
        oven.SetName("Line 1");
        oven.SetZoneCount(3);
        oven.SetZoneName(2, "Drying $Z");
        ASSERT_TRUE(oven.SaveAs((ovenFolder / "oven.ovn").string()));
        COvenSetupDocument setup;
        setup.SetName("Fast");
        setup.SetLineSpeed(3600000);
        ASSERT_TRUE(setup.SaveAs((ovenFolder / "Fast.ost").string()));
        CProductDocument paint;
        paint.InitNew(kDocProduct, "Primer", 0, 0, 0);
        paint.SetName("Primer");
        paint.SetValue(CProductDocument::kMaxTemperature, int32_t(qrv::EncodeTemperature(210.0)));
        ASSERT_TRUE(paint.SaveAs((library(3) / "Primer.prd").string()));
        CProbeDocument probe;
        probe.InitNew(kDocProbe, "Panel", 0, 0, 0);
        probe.SetName("Panel");
        ASSERT_TRUE(probe.SaveAs((library(1) / "Panel.ply").string()));
    }
};

TEST_F(TemplateTest, FixtureOpensWithItsLinksAndWritesBackUnchanged)
{
    makeLibrary();
    const auto path = library(4) / "Standard.tem";
    writeFile(path, templateFixture());
    RecordingOwner owner;
    CTemplateDocument tem(&owner);
    ASSERT_TRUE(tem.Open(path.string(), kDocTemplate));
    EXPECT_TRUE(owner.reports.empty()) << owner.reports.front();
    EXPECT_EQ(writtenBack(tem, dir / "copy.tem"), templateFixture());

    EXPECT_EQ(tem.GetName(), "Standard");
    ASSERT_NE(tem.GetLinkedProductDocument(), nullptr) << "found without regard to case";
    EXPECT_EQ(tem.GetAs(kDocProduct), tem.GetLinkedProductDocument());
    EXPECT_EQ(tem.GetLinkedProductDocument()->GetName(), "Primer");
    ASSERT_NE(tem.GetOvenSetupDocument(), nullptr);
    EXPECT_EQ(tem.GetAs(kDocOvenSetup), tem.GetOvenSetupDocument());
    ASSERT_NE(tem.GetOvenDocument(), nullptr);
    EXPECT_EQ(tem.GetAs(kDocOven), tem.GetOvenDocument());
    EXPECT_EQ(tem.GetOvenDocument()->GetName(), "Line 1");
    ASSERT_NE(tem.GetProbeDocument(), nullptr);
    EXPECT_EQ(tem.GetAs(kDocProbe), tem.GetProbeDocument());
    EXPECT_EQ(tem.GetAs(kDocTemplate), &tem);
    EXPECT_EQ(tem.GetAs(kDocProfile), nullptr);

    std::string text;
    tem.GetLinkPath(CTemplateDocument::kLinkProduct, text);
    EXPECT_EQ(text, "$3$primer.PRD") << "kept in its stored form";
    EXPECT_EQ(tem.GetOption16(), 2);
    EXPECT_EQ(tem.GetTemperatureUnit(), 0);
    EXPECT_EQ(tem.GetOverlayFileCount(0), 2);
    EXPECT_TRUE(tem.GetOverlayFile(0, 1, text));
    EXPECT_EQ(text, "$5$ref2.qrv");
    EXPECT_FALSE(tem.GetOverlayFile(0, 2, text));
    tem.GetScriptText(0, text);
    EXPECT_EQ(text, "MyObject.Text = \"x\"");
    int low = 0, high = 0;
    tem.GetPackedOption(1, low, high);
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 3);
    tem.GetInfoText(1, text);
    EXPECT_EQ(text, "Alice");

    CResultColumn column;
    ASSERT_TRUE(tem.GetResultColumn(0, 0, column, text));
    EXPECT_EQ(text, "Max \u00B0 $T");
    EXPECT_EQ(column.GetKind(), 0);
    EXPECT_EQ(column.GetZoomRange(), -2);
    EXPECT_TRUE(column.GetIncludeAir());
    EXPECT_EQ(column.GetDuration(0), 12345);
    EXPECT_EQ(column.GetEventStyle(), 3);
    EXPECT_EQ(column.bytes[100], 0x5A);
    EXPECT_EQ(column.bytes[652], 0);
    tem.GetResultColumn(0, 1, column, text);
    EXPECT_EQ(text, "Peak \u00E9") << "8-bit title in code page 1252";
    EXPECT_EQ(column.GetKind(), 10);
}

TEST_F(TemplateTest, LinksStayInsideTheirLibraryFolder)
{
    makeLibrary();
    // A paint type outside library 3, one level up.
    CProductDocument outside;
    outside.SetName("Secret");
    ASSERT_TRUE(outside.SaveAs((dir / "secret.prd").string()));

    RecordingOwner owner;
    CTemplateDocument tem(&owner);
    EXPECT_TRUE(tem.SetLink(CTemplateDocument::kLinkProduct, "$3$..\\secret.prd")) << "the path itself is stored";
    EXPECT_EQ(tem.GetLinkedProductDocument(), nullptr);
    EXPECT_EQ(owner.reports.size(), 1u);
    std::string resolved;
    EXPECT_FALSE(tem.ResolveLinkPath("$3$sub\\..\\..\\secret.prd", resolved));
    EXPECT_TRUE(resolved.empty());

    // A link inside, spelled with other case and '\' separators, resolves.
    EXPECT_TRUE(tem.ResolveLinkPath("$0$LINE1\\fast.OST", resolved));
    EXPECT_EQ(resolved, (library(0) / "Line1" / "Fast.ost").string());
    tem.SetLink(CTemplateDocument::kLinkOvenSetup, "$0$LINE1\\fast.OST");
    ASSERT_NE(tem.GetOvenDocument(), nullptr);
    EXPECT_EQ(tem.GetOvenDocument()->GetName(), "Line 1");

    // A link to a missing file: reported, an empty document linked.
    owner.reports.clear();
    tem.SetLink(CTemplateDocument::kLinkProbe, "$1$Missing.ply");
    EXPECT_EQ(owner.reports.size(), 1u);
    ASSERT_NE(tem.GetProbeDocument(), nullptr);
    EXPECT_EQ(tem.GetProbeDocument()->GetName(), "");
    EXPECT_EQ(tem.GetProbeDocument()->GetLayoutValue(6), 0);

    // A link that names a folder, not a file, opens nothing.
    owner.reports.clear();
    tem.SetLink(CTemplateDocument::kLinkProduct, "$0$Line1");
    EXPECT_EQ(owner.reports.size(), 1u);

    EXPECT_TRUE(tem.ClearLink(CTemplateDocument::kLinkOvenSetup));
    EXPECT_EQ(tem.GetOvenSetupDocument(), nullptr);
    std::string stored;
    tem.GetLinkPath(CTemplateDocument::kLinkOvenSetup, stored);
    EXPECT_EQ(stored, "$0$LINE1\\fast.OST") << "clearing keeps the stored path";
}

TEST_F(TemplateTest, ChangesInsideALinkedDocumentMarkTheTemplate)
{
    makeLibrary();
    CTemplateDocument tem;
    tem.SetLink(CTemplateDocument::kLinkProduct, "$3$Primer.prd");
    tem.SetModified(false);
    ASSERT_NE(tem.GetLinkedProductDocument(), nullptr);
    tem.GetLinkedProductDocument()->SetValue(CProductDocument::kCureModel, 1);
    EXPECT_TRUE(tem.IsModified());
}

TEST_F(TemplateTest, OverlayLists)
{
    CTemplateDocument tem;
    tem.SetOverlayFileCount(0, 5);
    tem.SetOverlayFile(0, 2, "$5$third.qrv");
    EXPECT_EQ(tem.GetOverlayFileCount(0), 3);
    tem.SetOverlayFile(1, 4, "$6$far.tarvel");
    EXPECT_EQ(tem.GetOverlayFileCount(1), 0) << "beyond the count: the count stays";
    tem.SetOverlayFileCount(2, 0);
    for (int n = 0; n < 3; ++n)
        tem.SetOverlayFile(2, n, "$7$band" + std::to_string(n) + ".tolerance");
    EXPECT_EQ(tem.GetOverlayFileCount(2), 3);
    EXPECT_FALSE(tem.SetOverlayFile(3, 0, "x")) << "three lists only";
    std::string path;
    EXPECT_FALSE(tem.GetOverlayFile(-1, 0, path));
}

TEST_F(TemplateTest, ColumnsAreSharedByAllTables)
{
    CTemplateDocument tem;
    CResultColumn column;
    column.SetKind(3);
    column.SetParameter(1, 77);
    column.SetWideTitle(0);
    ASSERT_TRUE(tem.SetResultColumn(1, 2, column, "Ramp \u00E4"));
    EXPECT_EQ(column.GetWideTitle(), 1) << "the caller's record is marked UTF-16";
    CResultColumn back;
    std::string title;
    tem.GetResultColumn(0, 2, back, title);
    EXPECT_EQ(title, "Ramp \u00E4");
    EXPECT_EQ(back, column);
    const CDataDisk* b = tem.FindBlock(14, 2);
    EXPECT_EQ(b->GetPayloadLength(), 654u + 2 * 6);
    EXPECT_EQ(b->GetDeclaredSize(), int32_t(654 + 2 * 6));
    EXPECT_EQ(b->GetPayload()[652], 'R');
    EXPECT_EQ(b->GetPayload()[653], 0);
    EXPECT_EQ(b->GetPayload()[662], 0xE4);
    EXPECT_EQ(b->GetPayload()[664], 0);
    EXPECT_EQ(b->GetPayload()[665], 0);
}

TEST_F(TemplateTest, EightBitTitleIsStoredAgainAsUtf16)
{
    const auto path = library(4) / "Old.tem";
    writeFile(path, concat({stringBlock(10, 0, "Old"), columnBlock(0, columnPayload(1, 0, u"Old title", false))}));
    CTemplateDocument tem;
    ASSERT_TRUE(tem.Open(path.string(), kDocTemplate));
    CResultColumn column;
    std::string title;
    tem.GetResultColumn(0, 0, column, title);
    EXPECT_EQ(title, "Old title");
    EXPECT_EQ(column.GetWideTitle(), 0);
    tem.SetResultColumn(0, 0, column, title);
    const CDataDisk* b = tem.FindBlock(14, 0);
    EXPECT_EQ(b->GetPayloadLength(), 654u + 18);
    EXPECT_EQ(b->GetPayload()[74], 1);
    EXPECT_EQ(b->GetPayload()[653], 0);
    EXPECT_EQ(b->GetPayload()[654], 'l');
}

TEST_F(TemplateTest, DamagedColumnsReadAsEmptyColumns)
{
    Bytes shortRecord(300, 7);
    Bytes wideOdd = columnPayload(5, 0, u"", true);
    wideOdd.resize(652);
    wideOdd.insert(wideOdd.end(), {'A', 0, 'B', 0, 'C'});  // no terminator, odd length
    const auto path = library(4) / "Damaged.tem";
    writeFile(path, concat({
        columnBlock(0, shortRecord),                                         // below the record size
        columnBlock(1, columnPayload(5, 0, u"Big", true), 0x00100000),       // declared above the payload
        block(700, 14, 2, 0, 1, 700, Bytes(700, 1)),                         // a string block under the key
        columnBlock(3, wideOdd),
        block(100000, 14, 4, 0, 4, 100000, Bytes(12, 1)),                    // longer than the file
    }));
    CTemplateDocument tem;
    ASSERT_TRUE(tem.Open(path.string(), kDocTemplate));
    for (int n : {0, 1, 2, 4, 9}) {
        CResultColumn column;
        column.bytes.fill(1);
        std::string title = "x";
        EXPECT_TRUE(tem.GetResultColumn(0, n, column, title));
        EXPECT_EQ(column, CResultColumn()) << n;
        EXPECT_EQ(title, "") << n;
    }
    CResultColumn column;
    std::string title;
    tem.GetResultColumn(0, 3, column, title);
    EXPECT_EQ(title, "AB") << "the title ends with the payload";
    EXPECT_EQ(column.GetKind(), 5);
}

class TitleTest : public TemplateTest {
protected:
    std::string titleOf(CTemplateDocument& tem, CResultColumn column, const std::string& title, int unit = 0,
                        int style = 0)
    {
        tem.SetResultColumn(0, 0, column, title);
        std::string out;
        CResultColumn record;
        EXPECT_TRUE(tem.GetResultColumnTitle(0, 0, record, out, unit, style));
        return out;
    }
};

TEST_F(TitleTest, CodesWithoutOven)
{
    CTemplateDocument tem;
    CResultColumn column;
    column.SetKind(0);
    column.SetZoomRange(1);
    std::string unit;
    qrv::TemperatureUnitText(unit, 0);
    EXPECT_EQ(titleOf(tem, column, "$$|$Z|$T"), "Max.||" + unit);
    column.SetKind(1);
    EXPECT_EQ(titleOf(tem, column, "$$ at $$"), "Mx Tm. at Mx Tm.");
    column.SetKind(-7000);  // no such string
    EXPECT_EQ(titleOf(tem, column, "[$$]"), "[]");
    column.SetKind(0x7FFFFFFF);
    EXPECT_EQ(titleOf(tem, column, "[$$]"), "[]");
}

TEST_F(TitleTest, ZoneNamesParametersAndDurations)
{
    makeLibrary();
    CTemplateDocument tem;
    tem.SetLink(CTemplateDocument::kLinkOvenSetup, "$0$Line1\\Fast.ost");
    tem.SetLink(CTemplateDocument::kLinkProduct, "$3$Primer.prd");
    ASSERT_NE(tem.GetOvenDocument(), nullptr);
    CResultColumn column;
    column.SetZoomRange(1);  // zone 2, named "Drying $Z"
    EXPECT_EQ(titleOf(tem, column, "In $Z"), "In Drying $Z") << "a name is put in once";
    column.SetZoomRange(-2);
    EXPECT_EQ(titleOf(tem, column, "$Z"), "Full");
    column.SetZoomRange(0x7FFFFFFF);
    EXPECT_EQ(titleOf(tem, column, "$Z"), "End");

    column.SetParameter(0, int32_t(qrv::EncodeTemperature(150.0)));
    column.SetParameterSource(0, 0);
    column.SetParameter(1, int32_t(qrv::EncodeTemperature(20.0)));
    column.SetParameterSource(1, CResultColumn::kSourcePaintMaximum);
    column.SetParameterSource(2, CResultColumn::kSourceProbeMaximum);
    EXPECT_EQ(titleOf(tem, column, "$P1/$P2/$P3"),
              qrv::FormatTemperature(qrv::EncodeTemperature(150.0), 0) + "/" +
                  qrv::FormatTemperature(qrv::EncodeTemperature(210.0), 0) + "/*#*");
    EXPECT_EQ(titleOf(tem, column, "$P1", 1), qrv::FormatTemperature(qrv::EncodeTemperature(150.0), 1));

    column.SetDuration(0, 9000);
    column.SetDuration(2, 100);
    std::string rate, hint;
    qrv::FormatRateUnit(rate, 0);
    qrv::FormatDurationHint(hint, 2);
    EXPECT_EQ(titleOf(tem, column, "$A1 $A3 $R $H", 0, 2),
              qrv::FormatDuration(9000, 2) + " " + qrv::FormatDuration(100, 2) + " " + rate + " " + hint);
    EXPECT_EQ(titleOf(tem, column, "[$H]", 0, 9), "[]") << "an unknown style gives no hint";
}

TEST_F(TitleTest, ParameterFromThePaintTypeOnlyWhenLinked)
{
    CTemplateDocument tem;
    CResultColumn column;
    column.SetParameter(0, 1234);
    column.SetParameterSource(0, CResultColumn::kSourcePaintMinimum);
    EXPECT_EQ(tem.GetResultColumnParameter(column, 0, -1), 1234);
    column.SetParameterSource(0, CResultColumn::kSourceColumnMaximum);
    EXPECT_EQ(tem.GetResultColumnParameter(column, 0, -1), 1234) << "a template has no results";
}

TEST_F(TemplateTest, OperatorDefaultsToComputerAndUserName)
{
    CTemplateDocument tem;
    std::string text;
    tem.GetInfoText(1, text);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string h(host);
    h = h.substr(0, h.find('.')).substr(0, 15);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(0, h.size() + 1), h + "\\");
    EXPECT_GT(text.size(), h.size() + 1) << "the user name follows";
    std::string stored;
    tem.FindBlock(21, 1)->GetString(stored);
    EXPECT_EQ(stored, "") << "not stored";
    tem.GetInfoText(2, text);
    EXPECT_EQ(text, "");
}

TEST_F(TemplateTest, BuiltInCodeReopensEqual)
{
    makeLibrary();
    CTemplateDocument tem;
    EXPECT_FALSE(tem.IsModified());
    EXPECT_EQ(tem.GetTemperatureUnit(), qrv::Ui().DefaultTemperatureUnit());
    tem.InitNew(kDocTemplate, "Built", 0, 0, 0);
    tem.SetName("Built");
    tem.SetLink(CTemplateDocument::kLinkOvenSetup, "$0$Line1\\Fast.ost");
    tem.SetLink(CTemplateDocument::kLinkProbe, "$1$Panel.ply");
    tem.SetLink(CTemplateDocument::kLinkProduct, "$3$Primer.prd");
    tem.SetOption(4, 1);
    CResultColumn column;
    column.SetKind(10);
    tem.SetResultColumn(0, 0, column, "Time above $P1");
    tem.SetScriptText(1, "Sub Download()\nEnd Sub");
    tem.SetPackedOption(1, 0x1FF, 0x1234);
    tem.SetInfoText(3, "notes");
    const auto path = library(4) / "Built.tem";
    ASSERT_TRUE(tem.SaveAs(path.string()));

    CTemplateDocument back;
    ASSERT_TRUE(back.Open(path.string(), kDocTemplate));
    EXPECT_EQ(back.GetName(), "Built");
    EXPECT_NE(back.GetOvenDocument(), nullptr);
    EXPECT_NE(back.GetProbeDocument(), nullptr);
    EXPECT_NE(back.GetLinkedProductDocument(), nullptr);
    std::string text;
    back.GetScriptText(1, text);
    EXPECT_EQ(text, "Sub Download()\nEnd Sub");
    int low = 0, high = 0;
    back.GetPackedOption(1, low, high);
    EXPECT_EQ(low, 0xFF);
    EXPECT_EQ(high, 0x34);
    CResultColumn r;
    back.GetResultColumn(3, 0, r, text);
    EXPECT_EQ(text, "Time above $P1");
    EXPECT_EQ(r.GetKind(), 10);
    EXPECT_EQ(writtenBack(back, dir / "again.tem"), readFile(path));
}

TEST_F(TemplateTest, ScriptErrorAndOutputStartEmpty)
{
    CTemplateDocument tem;
    EXPECT_EQ(tem.GetScriptErrorLine(), -1);
    tem.SetScriptError(2, 5, "Expected 'End'");
    EXPECT_EQ(tem.GetScriptErrorLine(), 2);
    tem.SetScriptOutput("out");
    EXPECT_EQ(tem.GetScriptOutput(), "out");
}

}  // namespace

namespace {

TEST_F(TemplateTest, OpeningCreatesNoBlocks)
{
    // Files without name, link or cache blocks are written back as they are.
    struct Case {
        const char* file;
        int type;
        Bytes bytes;
    };
    const Case cases[] = {
        {"bare.tem", kDocTemplate, concat({longBlock(17, 1, {5, -1, 7})})},
        {"bare.ply", kDocProbe, concat({stringBlock(7, 0, "Top")})},
        {"bare.prd", kDocProduct, concat({longBlock(8, 3, {100})})},
    };
    for (const auto& c : cases) {
        const auto path = dir / c.file;
        writeFile(path, c.bytes);
        std::unique_ptr<CSubDocument> doc(NewSubDocumentOfType(c.type, nullptr));
        ASSERT_TRUE(doc->Open(path.string(), c.type));
        EXPECT_FALSE(doc->IsModified()) << c.file;
        EXPECT_EQ(writtenBack(*doc, dir / (std::string("out.") + c.file)), c.bytes) << c.file;
    }
}

}  // namespace
