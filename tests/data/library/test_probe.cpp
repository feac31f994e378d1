// Probe layouts: a fixture from the key table, names, lags and flags.
#include "data/probedocument.h"
#include "librarytest.h"

using namespace blockbytes;
using namespace librarytest;

namespace {

Bytes probeFixture()
{
    return concat({
        stringBlock(6, 0, "Panel"),
        stringBlock(6, 1, "panel.png"),
        // picture hidden, distance unit 4, three probes, lags from positions
        longBlock(6, 2, {1, 0, 0, 0, 0, 4, 3, 1}),
        longBlock(6, 3, {5, 60, 20}),
        longBlock(6, 4, {40, 10, 25}),
        longBlock(6, 5, {0x01112233}),
        shortBlock(6, 6, {0, 1}),
        shortBlock(6, 7, {0}),
        longBlock(6, 9, {7, 8, 9}),
        shortBlock(6, 10, {0, 0, 1}),
        shortBlock(6, 11, {1}),
        shortBlock(6, 12, {0, 2}),
        shortBlock(6, 13, {0, 0, 42}),
        longBlock(6, 15, {6}),
        shortBlock(6, 16, {0, 0, 1}),
        stringBlock(7, 0, "Top"),
        stringBlock(7, 1, "Edge"),
    });
}

class ProbeTest : public LibraryTest {};

TEST_F(ProbeTest, FixtureOpensWithItsValuesAndWritesBackUnchanged)
{
    const auto path = library(1) / "Panel.ply";
    const Bytes bytes = concat({probeFixture()});
    writeFile(path, bytes);
    CProbeDocument probe;
    ASSERT_TRUE(probe.Open(path.string(), kDocProbe));
    EXPECT_EQ(writtenBack(probe, dir / "copy.ply"), bytes);

    EXPECT_EQ(probe.GetName(), "Panel");
    std::string text;
    probe.GetImageName(text);
    EXPECT_EQ(text, "panel.png");
    EXPECT_FALSE(probe.IsImageDisplayed());
    EXPECT_EQ(probe.GetLayoutValue(5), 4);
    EXPECT_EQ(probe.GetLayoutValue(6), 3);
    int32_t x = 0, y = 0;
    probe.GetProbePosition(1, &x, &y);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 10);
    int flag = 0;
    EXPECT_EQ(probe.GetProbeColour(0, flag), 0x112233u);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(probe.GetProbeColour(2, flag), qrv::GetColourSetting(2 + 4) & 0xFFFFFF);
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(probe.IsAirProbe(1));
    EXPECT_FALSE(probe.IsAirProbe(0));
    EXPECT_FALSE(probe.IsProbeEnabled(2));
    EXPECT_FALSE(probe.IsResultProbe(0));
    EXPECT_TRUE(probe.IsResultProbe(1));
    EXPECT_TRUE(probe.IsChannelKind(0, 1));
    EXPECT_TRUE(probe.IsChannelKind(1, 3));
    EXPECT_EQ(probe.GetProbeTag13(2), 42);
    EXPECT_TRUE(probe.IsSpecialChannel(2));
    probe.GetProbeName(1, text);
    EXPECT_EQ(text, "Edge");
    // lags from the y positions 40, 10, 25, flow direction 0
    EXPECT_EQ(probe.GetProbeLag(0), 30);
    EXPECT_EQ(probe.GetProbeLag(1), 0);
    EXPECT_EQ(probe.GetProbeLag(2), 15);
    EXPECT_TRUE(probe.HasDisplayFlags(6));
    EXPECT_FALSE(probe.HasDisplayFlags(0));
}

TEST_F(ProbeTest, DisplayFlags)
{
    CProbeDocument probe;
    probe.SetDisplayFlags(0);
    EXPECT_TRUE(probe.HasDisplayFlags(0));
    probe.SetDisplayFlags(2);
    EXPECT_FALSE(probe.HasDisplayFlags(0));
    EXPECT_FALSE(probe.HasDisplayFlags(6));
    probe.SetDisplayFlags(6 | 16);
    EXPECT_TRUE(probe.HasDisplayFlags(6));
    EXPECT_TRUE(probe.HasDisplayFlags(2));
}

TEST_F(ProbeTest, LagsFollowTheFlowDirection)
{
    CProbeDocument probe;
    probe.InitNew(kDocProbe, "Layout", 0, 0, 0);
    probe.SetLayoutValue(6, 3);
    const int32_t xs[] = {5, 60, 20}, ys[] = {40, 10, 25};
    for (int p = 0; p < 3; ++p)
        probe.SetProbePosition(p, xs[p], ys[p]);
    struct Case {
        int direction;
        int32_t lags[3];
    };
    const Case cases[] = {
        {0, {30, 0, 15}}, {1, {55, 0, 40}}, {2, {0, 30, 15}}, {3, {0, 55, 15}}, {4, {0, 0, 0}}, {-1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        probe.SetFlowDirection(c.direction);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(probe.GetProbeLag(p), c.lags[p]) << "direction " << c.direction << " probe " << p;
    }
    // A count beyond the stored positions places the rest at 0.
    probe.SetFlowDirection(0);
    probe.SetLayoutValue(6, 5);
    EXPECT_EQ(probe.GetProbeLag(1), 10);
    EXPECT_EQ(probe.GetProbeLag(4), 0);

    probe.SetLayoutValue(7, 0);
    probe.SetProbeLag(1, 77);
    EXPECT_EQ(probe.GetProbeLag(1), 77);
    EXPECT_EQ(probe.GetProbeLag(0), 0) << "nothing stored";
}

TEST_F(ProbeTest, AHugeProbeCountFromAFileCostsNothing)
{
    CProbeDocument probe;
    probe.InitNew(kDocProbe, "Layout", 0, 0, 0);
    probe.SetLayoutValue(6, 0x7FFFFFFF);
    probe.SetProbePosition(0, 0, 12);
    EXPECT_EQ(probe.GetProbeLag(0), 12);
}

TEST_F(ProbeTest, NewLayoutDefaults)
{
    CProbeDocument probe;
    EXPECT_FALSE(probe.IsModified()) << "the constructor's default is not a change";
    ASSERT_TRUE(probe.InitNew(kDocProbe, "Fresh", 0, 0, 0));
    EXPECT_EQ(probe.GetName(), "Fresh");
    EXPECT_EQ(probe.GetLayoutValue(5), qrv::Ui().DefaultDistanceUnit());
    EXPECT_EQ(probe.GetLayoutValue(7), 1);
    EXPECT_EQ(probe.GetFlowDirection(), 0);
    EXPECT_TRUE(probe.IsNew());
}

TEST_F(ProbeTest, GeneratedNamesSkipSpecialChannelsAndAreStored)
{
    CProbeDocument probe;
    probe.SetSpecialChannel(2, true);
    probe.SetModified(false);
    std::string names[5];
    for (int p = 0; p < 5; ++p)
        probe.GetProbeName(p, names[p]);
    EXPECT_EQ(names[0], "Probe #1");
    EXPECT_EQ(names[1], "Probe #2");
    EXPECT_EQ(names[3], "Probe #3");
    EXPECT_EQ(names[4], "Probe #4");
    EXPECT_TRUE(probe.IsModified());
    std::string stored;
    probe.FindBlock(7, 3)->GetString(stored);
    EXPECT_EQ(stored, "Probe #3");
}

TEST_F(ProbeTest, UnchangedResultProbeWritesNothing)
{
    CProbeDocument probe;
    EXPECT_TRUE(probe.SetResultProbe(3, true));
    EXPECT_FALSE(probe.IsModified());
    EXPECT_EQ(probe.FindBlock(6, 11), nullptr);
    EXPECT_TRUE(probe.SetResultProbe(3, false));
    EXPECT_TRUE(probe.IsModified());
    probe.SetModified(false);
    EXPECT_TRUE(probe.SetResultProbe(3, false));
    EXPECT_FALSE(probe.IsModified());
    EXPECT_FALSE(probe.IsResultProbe(3));
}

TEST_F(ProbeTest, BuiltInCodeReopensEqual)
{
    CProbeDocument probe;
    probe.InitNew(kDocProbe, "Built", 0, 0, 0);
    probe.SetName("Built");
    probe.SetLayoutValue(6, 2);
    probe.SetProbeName(0, "Air");
    probe.SetAirProbe(0, true);
    probe.SetChannelKind(1, 3);
    probe.SetProbeColour(1, 1, 0xABCDEF);
    probe.SetDisplayColour(2, 1, 0x010203);
    probe.SetAirTemperatureChannel(0, true);
    const auto path = library(1) / "Built.ply";
    ASSERT_TRUE(probe.SaveAs(path.string()));
    CProbeDocument back;
    ASSERT_TRUE(back.Open(path.string(), kDocProbe));
    EXPECT_EQ(back.GetName(), "Built");
    std::string name;
    back.GetProbeName(0, name);
    EXPECT_EQ(name, "Air");
    EXPECT_TRUE(back.IsAirProbe(0));
    EXPECT_TRUE(back.IsChannelKind(1, 3));
    EXPECT_TRUE(back.IsAirTemperatureChannel(0));
    int flag = 0;
    EXPECT_EQ(back.GetProbeColour(1, flag), 0xABCDEFu);
    EXPECT_EQ(back.GetDisplayColour(2, flag), 0x010203u);
    EXPECT_EQ(writtenBack(back, dir / "again.ply"), readFile(path));
}

}  // namespace
