// The document's commands on a profile: zoom ranges, bands, curves,
// reference files and export, with the names they choose.
#include "data/exchange.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/profileexcerpt.h"
#include "data/tarvelcurvedocument.h"
#include "data/tolerancebanddocument.h"
#include "platform/cmd/cmdrouter.h"
#include "tests/data/live/livetest.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace livetest;
using qrv::EncodeTemperature;

namespace {

struct FakeCommandUi : IProfileCommandUi {
    CurveSaveOptions answer;
    bool ok = true;
    std::vector<int> modes;
    std::string exported;
    bool RunSaveAsCurveDialog(int mode, CProfileDocument&, CurveSaveOptions& options) override
    {
        modes.push_back(mode);
        options = answer;
        return ok;
    }
    void ShowExportDone(const std::string& path) override { exported = path; }
};

void touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

class ProfileCommands : public LiveTest {
protected:
    void SetUp() override
    {
        LiveTest::SetUp();
        CSrcDoc::SetProfileCommandUi(&commands);
        // line3.qrv: three probes, probe 2 named "Part", 601 samples.
        CProfileDocument p;
        ASSERT_TRUE(p.InitNew(kDocProfile, "line3.qrv", 0, 0, 0));
        p.SetProbeCount(3);
        p.SetSampleInterval(1000);
        p.SetOvenStartSample(1);
        p.SetSampleCount(601);
        for (int probe = 0; probe < 3; ++probe) {
            std::vector<uint32_t> words(static_cast<size_t>(601));
            for (int s = 0; s < 601; ++s)
                words[size_t(s)] = EncodeTemperature(20.0 + probe + s * 0.1);
            p.SetStructValue(18, probe, words.data(), int(words.size() * 4));
        }
        p.GetProbeDocument()->SetProbeName(2, "Part");
        profilePath = (dir / "runs" / "line3.qrv").string();
        std::filesystem::create_directories(dir / "runs");
        ASSERT_TRUE(p.SaveAs(profilePath));
        ASSERT_TRUE(doc.OpenDocumentOfType(profilePath, kDocProfile));
    }
    FakeCommandUi commands;
    std::string profilePath;
};

}  // namespace

TEST_F(ProfileCommands, EnabledOnlyForProfiles)
{
    EXPECT_TRUE(doc.OnUpdateProfileCommand());
    CSrcDoc oven;
    ASSERT_TRUE(oven.CreateSubDocument(kDocOven));
    EXPECT_FALSE(oven.OnUpdateProfileCommand());
    EXPECT_FALSE(oven.OnProfileCommand(ID_PROFILE_SAVE_AS_TOLERANCE_BAND));
    EXPECT_TRUE(commands.modes.empty());
}

TEST_F(ProfileCommands, RoutedToTheDocument)
{
    struct Frame : qrv::cmd::CmdTarget {
        bool OnCmdMsg(int, qrv::cmd::CmdMsg&) override { return false; }
    } frame;
    qrv::cmd::CmdRouter router;
    router.AddFrame(&frame, qrv::cmd::CmdRouter::FrameKind::Main);
    router.SetDocument(&doc);
    commands.answer.basedOn = kCurveAverageAll;
    EXPECT_TRUE(router.Update(ID_PROFILE_SAVE_AS_TOLERANCE_BAND).enabled);
    EXPECT_TRUE(router.Execute(ID_PROFILE_SAVE_AS_TOLERANCE_BAND));
    EXPECT_EQ(commands.modes, std::vector<int>{1});
    // Not a command of the document: handed on, and with nobody else disabled.
    EXPECT_FALSE(router.Execute(ID_PROFILE_WEB_PREVIEW));
    EXPECT_FALSE(router.Update(32792).enabled);

    // Without a profile the command is the document's, disabled, and does nothing.
    CSrcDoc oven;
    ASSERT_TRUE(oven.CreateSubDocument(kDocOven));
    router.SetDocument(&oven);
    const qrv::cmd::CmdUI ui = router.Update(ID_PROFILE_EXPORT);
    EXPECT_TRUE(ui.handled);
    EXPECT_FALSE(ui.enabled);
    EXPECT_TRUE(router.Execute(ID_PROFILE_SAVE_AS_TOLERANCE_BAND));
    EXPECT_EQ(commands.modes, std::vector<int>{1});
}

TEST_F(ProfileCommands, ZoomSavedUnderTheNextFreeNumber)
{
    touch(dir / "runs" / "line3.zoom1.qrv");
    std::string written;
    EXPECT_EQ(doc.SaveZoomAsProfile(100, 250, 200, 0, &written), 0);
    EXPECT_EQ(written, (dir / "runs" / "line3.zoom2.qrv").string());
    CProfileDocument zoom;
    ASSERT_TRUE(zoom.Open(written, kDocProfile));
    EXPECT_EQ(zoom.GetSampleCount(), 100);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.messages.back().find("line3.zoom2.qrv"), std::string::npos);
    EXPECT_EQ(view.hints.back(), 194);
}

TEST_F(ProfileCommands, BandNamedAfterTheProbeAndNeverOverwritten)
{
    commands.answer.basedOn = 2;
    commands.answer.points = 100;
    ASSERT_TRUE(doc.OnProfileCommand(ID_PROFILE_SAVE_AS_TOLERANCE_BAND));
    EXPECT_EQ(commands.modes, std::vector<int>{1});
    EXPECT_EQ(doc.GetLastSavedPath(), (folder(7) / "line3.Part.tolerance").string());
    CToleranceBandDocument band;
    ASSERT_TRUE(band.Open(doc.GetLastSavedPath(), kDocToleranceBand));
    EXPECT_EQ(band.GetSampleCount(), 100);

    doc.OnSaveAsToleranceBand();
    EXPECT_EQ(doc.GetLastSavedPath(), (folder(7) / "line3.Part.0.tolerance").string());

    // Every name up to .999 taken: a message, and nothing overwritten.
    for (int i = 1; i <= 999; ++i)
        touch(folder(7) / ("line3.Part." + std::to_string(i) + ".tolerance"));
    const size_t messages = ui.messages.size();
    doc.OnSaveAsToleranceBand();
    EXPECT_TRUE(doc.GetLastSavedPath().empty());
    ASSERT_EQ(ui.messages.size(), messages + 1);
    std::ifstream last(folder(7) / "line3.Part.999.tolerance");
    std::string content;
    last >> content;
    EXPECT_EQ(content, "x");
}

TEST_F(ProfileCommands, CurveFromAnAggregateIsNamedAfterTheFile)
{
    commands.answer.basedOn = kCurveAverageAll;
    commands.answer.filter = 1;
    ASSERT_TRUE(doc.OnProfileCommand(ID_PROFILE_SAVE_AS_TARVEL_CURE));
    EXPECT_EQ(commands.modes, std::vector<int>{0});
    EXPECT_EQ(doc.GetLastSavedPath(), (folder(6) / "line3.tarvel").string());
    CTarvelCurveDocument curve;
    ASSERT_TRUE(curve.Open(doc.GetLastSavedPath(), kDocTarvelCurve));
    EXPECT_EQ(curve.GetSampleCount(), 200);

    // A cancelled dialog saves nothing.
    commands.ok = false;
    doc.OnSaveAsTarvelCure();
    EXPECT_TRUE(doc.GetLastSavedPath().empty());
}

TEST_F(ProfileCommands, ReferenceFilesAndExport)
{
    doc.OnSaveAsReferenceFile();
    EXPECT_EQ(doc.GetLastSavedPath(), (folder(5) / "line3.qrv").string());
    doc.OnSaveAsReferenceFile();
    EXPECT_EQ(doc.GetLastSavedPath(), (folder(5) / "line3.0.qrv").string());
    CProfileDocument reference;
    ASSERT_TRUE(reference.Open(doc.GetLastSavedPath(), kDocProfile));
    EXPECT_EQ(reference.GetSampleCount(), 601);

    doc.OnExport();
    EXPECT_EQ(commands.exported, (folder(11) / "line3.csv").string());
    EXPECT_TRUE(std::filesystem::exists(commands.exported));

    // A profile file that went away: the open failure is reported with its path.
    std::filesystem::remove(profilePath);
    const size_t messages = ui.messages.size();
    doc.OnExport();
    ASSERT_EQ(ui.messages.size(), messages + 1);
    EXPECT_NE(ui.messages.back().find("for exporting"), std::string::npos);
    EXPECT_NE(ui.messages.back().find("line3.qrv"), std::string::npos);
}
