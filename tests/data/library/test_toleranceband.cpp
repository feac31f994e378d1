// Tolerance bands and reference cure curves: their own keys, type constants,
// and the section list stored by a save but not by a save under a new name.
#include "data/profilerecords.h"
#include "data/srcdoc.h"
#include "data/tarvelcurvedocument.h"
#include "data/tolerancebanddocument.h"
#include "librarytest.h"
#include "platform/file/file.h"

#include <cstring>

using namespace blockbytes;
using namespace librarytest;

namespace {

Bytes bandFixture()
{
    return concat({
        longBlock(28, 0, {0}),
        longBlock(28, 1, {0x01ABCDEF}),
        stringBlock(28, 2, "Band A"),
    });
}

class BandTest : public LibraryTest {};

TEST_F(BandTest, ThicknessDefaultsByType)
{
    CToleranceBandDocument band;
    CTarvelCurveDocument curve;
    EXPECT_EQ(band.GetThickness(), 2);
    EXPECT_EQ(curve.GetThickness(), 10);
    band.SetThickness(5);
    curve.SetThickness(5);
    EXPECT_EQ(band.GetThickness(), 5);
    EXPECT_EQ(curve.GetThickness(), 5);
    EXPECT_EQ(band.GetProbeCount(), 2);
    EXPECT_EQ(curve.GetProbeCount(), 1);
    EXPECT_EQ(band.GetTypeNumber(), kDocToleranceBand);
    EXPECT_EQ(curve.GetTypeNumber(), kDocTarvelCurve);
}

TEST_F(BandTest, ColoursAreStoredWithFlagOne)
{
    CToleranceBandDocument band;
    band.SetColour(0, 0x123456);
    int flag = 0;
    EXPECT_EQ(band.GetColour(0, flag), 0x123456u);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(band.GetColour(1, flag), qrv::GetColourSetting(38) & 0xFFFFFF);
    EXPECT_EQ(flag, 0);
}

TEST_F(BandTest, FixtureOpensWithItsValues)
{
    const auto path = library(7) / "A.tolerance";
    writeFile(path, bandFixture());
    CToleranceBandDocument band;
    ASSERT_TRUE(band.Open(path.string(), kDocToleranceBand));
    EXPECT_EQ(band.GetThickness(), 2) << "0 stored: the type's default";
    int flag = 0;
    EXPECT_EQ(band.GetColour(0, flag), 0xABCDEFu);
    std::string name;
    band.GetDisplayName(name);
    EXPECT_EQ(name, "Band A");
    EXPECT_EQ(band.GetAsEx(kDocProfile, true), &band) << "answers as the profile it derives from";

    // Its own blocks are written back as they were read.
    ASSERT_TRUE(band.SaveAs((dir / "copy.tolerance").string()));
    CSubDocument copy;
    ASSERT_TRUE(copy.Open((dir / "copy.tolerance").string(), 0));
    for (int index = 0; index <= 2; ++index) {
        const CDataDisk* a = band.FindBlock(28, index);
        const CDataDisk* b = copy.FindBlock(28, index);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->GetPayloadLength(), b->GetPayloadLength());
        EXPECT_EQ(std::memcmp(a->GetPayload(), b->GetPayload(), a->GetPayloadLength()), 0);
    }
}

TEST_F(BandTest, SaveStoresTheSectionsAndSaveAsWritesTheBlocksAsTheyAre)
{
    const auto path = library(7) / "B.tolerance";
    writeFile(path, bandFixture());
    CToleranceBandDocument band;
    ASSERT_TRUE(band.Open(path.string(), kDocToleranceBand));
    qrv::CToleranceBandSection section;
    section.m_Name = "Ramp";
    section.m_Duration = 6000;
    band.GetToleranceSections().push_back(section);

    ASSERT_TRUE(band.SaveAs((dir / "copy.tolerance").string()));
    EXPECT_EQ(band.FindBlock(27, qrv::kToleranceSectionListIndex), nullptr) << "a save under a new name";

    {
        qrv::File file(path, qrv::File::Write);
        ASSERT_TRUE(band.Write(file));
    }
    const CDataDisk* stored = band.FindBlock(27, qrv::kToleranceSectionListIndex);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(stored->GetPayload(), stored->GetPayload() + stored->GetPayloadLength()),
              qrv::ListToImage(band.GetToleranceSections()));

    CToleranceBandDocument back;
    ASSERT_TRUE(back.Open(path.string(), kDocToleranceBand));
    ASSERT_EQ(back.GetToleranceSections().size(), 1u);
    EXPECT_EQ(back.GetToleranceSections()[0].m_Name, "Ramp");
    EXPECT_EQ(back.GetToleranceSections()[0].m_Duration, 6000);

    // Saved again unchanged, the file keeps every byte.
    const Bytes before = readFile(path);
    {
        qrv::File file(dir / "again.tolerance", qrv::File::Write);
        ASSERT_TRUE(back.Write(file));
    }
    EXPECT_EQ(readFile(dir / "again.tolerance"), before);
}

TEST_F(BandTest, ABandWithoutSectionsGetsNoSectionBlock)
{
    CToleranceBandDocument band;
    band.InitNew(kDocToleranceBand, (library(7) / "C.tolerance").string(), 0, 0, 0);
    qrv::File file(library(7) / "C.tolerance", qrv::File::Write);
    ASSERT_TRUE(band.Write(file));
    EXPECT_EQ(band.FindBlock(27, qrv::kToleranceSectionListIndex), nullptr);
}

TEST_F(BandTest, ReferenceCurveOpensThroughTheContainer)
{
    const auto path = library(6) / "R.tarvel";
    writeFile(path, concat({longBlock(28, 0, {7}), stringBlock(28, 2, "Curve")}));
    CSrcDoc doc;
    ASSERT_TRUE(doc.OpenDocumentOfType(path.string(), kDocTarvelCurve));
    CTarvelCurveDocument* curve = doc.GetTarvelCurveDocument();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetThickness(), 7);
    EXPECT_EQ(curve->GetProbeCount(), 1);
    EXPECT_NE(doc.GetProfileBasedDocument(), nullptr);
}

}  // namespace
