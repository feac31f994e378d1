// Paint types: a fixture from the key table, value rules, constraint records.
#include "data/productdocument.h"
#include "data/readingword.h"
#include "librarytest.h"

#include <cstring>

using namespace blockbytes;
using namespace librarytest;

namespace {

// A constraint record laid out by offset: times, temperatures, style, three
// colour words, hatching, unused words, three unused bytes, hatch pattern, name.
Bytes constraintPayload(const std::string& name)
{
    Bytes p;
    u32(p, 60000);                                      // 0 time of point 1
    u32(p, 120000);                                     // 4 time of point 2
    u32(p, qrv::EncodeTemperature(160.0));              // 8
    u32(p, qrv::EncodeTemperature(180.0));              // 12
    u32(p, 2);                                          // 16 line style
    u32(p, 0x01FF0000);                                 // 20
    u32(p, 0);                                          // 24
    u32(p, 0x0100FF00);                                 // 28
    u32(p, 1);                                          // 32 hatching
    for (int i = 0; i < 7; ++i)
        u32(p, uint32_t(0x11111111 * (i + 1)));         // 36..63 kept as read
    p.push_back(0xA1);                                  // 64..66 kept as read
    p.push_back(0xA2);
    p.push_back(0xA3);
    p.push_back(4);                                     // 67 hatch pattern
    p.insert(p.end(), name.begin(), name.end());        // 68 name
    p.push_back(0);
    return p;
}

Bytes productFixture()
{
    const Bytes c0 = constraintPayload("Drying");
    return concat({
        stringBlock(8, 0, "Primer"),
        longBlock(8, 1, {1, 0, 2, 3, 9, int32_t(qrv::EncodeTemperature(120.0)), int32_t(qrv::EncodeTemperature(200.0))}),
        longBlock(8, 2, {0, 0x01ABCDEF}),
        longBlock(8, 3, {60000, 30000, 12000}),
        longBlock(8, 4, {int32_t(qrv::EncodeTemperature(140.0)), int32_t(qrv::EncodeTemperature(160.0)),
                         int32_t(qrv::EncodeTemperature(180.0))}),
        block(uint32_t(c0.size()), 9, 0, 0, 4, uint32_t(c0.size()), c0),
    });
}

class ProductTest : public LibraryTest {};

TEST_F(ProductTest, FixtureOpensWithItsValuesAndWritesBackUnchanged)
{
    const auto path = library(3) / "Primer.prd";
    writeFile(path, productFixture());
    CProductDocument paint;
    ASSERT_TRUE(paint.Open(path.string(), kDocProduct));
    EXPECT_EQ(writtenBack(paint, dir / "copy.prd"), productFixture());

    EXPECT_EQ(paint.GetName(), "Primer");
    EXPECT_EQ(paint.GetValue(CProductDocument::kTemperatureUnit), 1);
    EXPECT_EQ(paint.GetValue(CProductDocument::kCureModel), 0);
    EXPECT_EQ(paint.GetValue(CProductDocument::kConstraintCount), 2);
    EXPECT_EQ(paint.GetValue(CProductDocument::kCurePointCount), 3);
    EXPECT_EQ(paint.GetValue(CProductDocument::kAlwaysOne), 1) << "stored 9";
    EXPECT_DOUBLE_EQ(qrv::DecodeTemperature(paint.GetValue(CProductDocument::kMinTemperature)), 120.0);
    int32_t time = 0, temperature = 0;
    paint.GetCurePoint(2, &time, &temperature);
    EXPECT_EQ(time, 12000);
    EXPECT_DOUBLE_EQ(qrv::DecodeTemperature(uint32_t(temperature)), 180.0);
    int flag = 0;
    EXPECT_EQ(paint.GetConstraintColour(1, flag), 0xABCDEFu);
    EXPECT_EQ(paint.GetConstraintColour(0, flag), qrv::GetColourSetting(29) & 0xFFFFFF);

    CConstraintRecord record;
    std::string name;
    ASSERT_TRUE(paint.GetConstraint(0, record, name));
    EXPECT_EQ(name, "Drying");
    EXPECT_EQ(record.GetTime(1), 60000);
    EXPECT_EQ(record.GetTime(2), 120000);
    EXPECT_DOUBLE_EQ(qrv::DecodeTemperature(record.GetTemperature(2)), 180.0);
    EXPECT_EQ(record.GetLineStyle(), 2);
    EXPECT_EQ(record.GetColourWord(0), 0x01FF0000);
    EXPECT_EQ(record.GetColourWord(2), 0x0100FF00);
    EXPECT_EQ(record.GetHatching(), 1);
    EXPECT_EQ(record.GetHatchPattern(), 4);
    EXPECT_EQ(record.bytes[68], 0);
    EXPECT_EQ(record.bytes[64], 0xA1);
}

TEST_F(ProductTest, NewPaintTypeValues)
{
    CProductDocument paint;
    EXPECT_FALSE(paint.IsModified());
    paint.InitNew(kDocProduct, "Topcoat", 0, 0, 0);
    EXPECT_EQ(paint.GetName(), "Topcoat");
    EXPECT_EQ(paint.GetValue(2), 1);
    EXPECT_EQ(paint.GetValue(3), 2);
    EXPECT_EQ(paint.GetValue(4), 1);
    EXPECT_DOUBLE_EQ(qrv::DecodeTemperature(paint.GetValue(5)), 50.0);
    EXPECT_DOUBLE_EQ(qrv::DecodeTemperature(paint.GetValue(6)), 250.0);
    EXPECT_EQ(paint.GetValue(0), qrv::Ui().DefaultTemperatureUnit());
    paint.SetValue(4, 7);
    EXPECT_EQ(paint.GetValue(4), 1);
    int32_t stored = 0;
    paint.FindBlock(8, 1)->GetLong(stored, 4);
    EXPECT_EQ(stored, 7);
    paint.SetValue(2, -3);
    EXPECT_EQ(paint.GetValue(2), 1);
    paint.SetValue(3, 5);
    EXPECT_EQ(paint.GetValue(3), 5);
}

TEST_F(ProductTest, MissingConstraintGivesAZeroRecordAndANumberedName)
{
    CProductDocument paint;
    CConstraintRecord record;
    record.bytes.fill(0x55);
    std::string name;
    ASSERT_TRUE(paint.GetConstraint(2, record, name));
    EXPECT_EQ(record, CConstraintRecord());
    EXPECT_EQ(name, "Constraint #3");
    const CDataDisk* b = paint.FindBlock(9, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetPayloadLength(), 0u);
    EXPECT_EQ(b->GetDeclaredSize(), 69);
    EXPECT_EQ(b->GetKind(), CDataDisk::KindStruct);
}

TEST_F(ProductTest, StoredConstraintPayload)
{
    CProductDocument paint;
    CConstraintRecord record;
    record.SetTime(1, 100);
    record.SetTemperature(2, qrv::EncodeTemperature(150.0));
    record.SetHatchPattern(3);
    record.bytes[68] = 'Q';  // replaced by the name's first character
    ASSERT_TRUE(paint.SetConstraint(1, record, "Drying"));
    const CDataDisk* b = paint.FindBlock(9, 1);
    ASSERT_EQ(b->GetPayloadLength(), 75u);
    EXPECT_EQ(b->GetDeclaredSize(), 75);
    EXPECT_EQ(std::memcmp(b->GetPayload(), record.bytes.data(), 68), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->GetPayload()) + 68), "Drying");
    EXPECT_EQ(b->GetPayload()[74], 0);

    CConstraintRecord back;
    std::string name;
    paint.GetConstraint(1, back, name);
    EXPECT_EQ(name, "Drying");
    EXPECT_EQ(std::memcmp(back.bytes.data(), record.bytes.data(), 68), 0);
    EXPECT_EQ(back.bytes[68], 0);

    // An empty name keeps the record's own byte 68.
    paint.SetConstraint(2, record, "");
    EXPECT_EQ(paint.FindBlock(9, 2)->GetPayloadLength(), 69u);
    EXPECT_EQ(paint.FindBlock(9, 2)->GetPayload()[68], 'Q');
}

TEST_F(ProductTest, DamagedConstraintRecordsAreRefused)
{
    const Bytes whole = constraintPayload("Drying");
    const Bytes shortPayload(whole.begin(), whole.begin() + 40);
    const auto path = library(3) / "Damaged.prd";
    writeFile(path, concat({
        // declared size below the record size
        block(uint32_t(shortPayload.size()), 9, 0, 0, 4, uint32_t(shortPayload.size()), shortPayload),
        // declared size above what the payload holds
        block(uint32_t(whole.size()), 9, 1, 0, 4, 0x00FF0000, whole),
        // another kind
        block(uint32_t(whole.size()), 9, 2, 0, 5, uint32_t(whole.size()), whole),
        // a name without terminator fills the record to its end
        block(70, 9, 3, 0, 4, 70, Bytes(70, 'N')),
        // payload longer than the file: refused while reading
        block(500, 9, 4, 0, 4, 500, Bytes(10, 1)),
    }));
    CProductDocument paint;
    ASSERT_TRUE(paint.Open(path.string(), kDocProduct));
    EXPECT_TRUE(paint.IsDamaged());
    for (int n : {0, 1, 2, 4}) {
        CConstraintRecord record;
        std::string name;
        paint.GetConstraint(n, record, name);
        EXPECT_EQ(record, CConstraintRecord()) << n;
        EXPECT_EQ(name, "Constraint #" + std::to_string(n + 1)) << n;
    }
    CConstraintRecord record;
    std::string name;
    paint.GetConstraint(3, record, name);
    EXPECT_EQ(name, "NN") << "bytes 68 and 69, nothing past the payload";
}

TEST_F(ProductTest, BuiltInCodeReopensEqual)
{
    CProductDocument paint;
    paint.InitNew(kDocProduct, "Built", 0, 0, 0);
    paint.SetName("Built");
    paint.SetValue(CProductDocument::kCureModel, 1);
    paint.SetCurePoint(0, 6000, int32_t(qrv::EncodeTemperature(150.0)));
    paint.SetConstraintColour(0, 1, 0x102030);
    CConstraintRecord record;
    record.SetLineStyle(3);
    paint.SetConstraint(0, record, "Über");
    const auto path = library(3) / "Built.prd";
    ASSERT_TRUE(paint.SaveAs(path.string()));
    CProductDocument back;
    ASSERT_TRUE(back.Open(path.string(), kDocProduct));
    EXPECT_EQ(back.GetName(), "Built");
    EXPECT_EQ(back.GetValue(CProductDocument::kCureModel), 1);
    int32_t time = 0;
    back.GetCurePoint(0, &time, nullptr);
    EXPECT_EQ(time, 6000);
    CConstraintRecord r;
    std::string name;
    back.GetConstraint(0, r, name);
    EXPECT_EQ(name, "Über");
    EXPECT_EQ(r.GetLineStyle(), 3);
    EXPECT_EQ(back.FindBlock(9, 0)->GetPayloadLength(), 69u + 4u) << "one byte per character in the file";
    EXPECT_EQ(writtenBack(back, dir / "again.prd"), readFile(path));
}

}  // namespace
