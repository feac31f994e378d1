// Test helpers of the script host and the scripting object: small profile
// files written block by block from the key tables, a user interface that
// records its message boxes, a scripted macro question, and settings kept in
// a temporary registry.
#pragma once

#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "data/readingword.h"
#include "data/uiservices.h"
#include "platform/registry/registry.h"
#include "script/scripthost.h"
#include "script/scriptingobject.h"
#include "tests/data/blockfile/blockbytes.h"
#include "tests/data/profile/profilebytes.h"
#include "tests/support/tempdir.h"
#include "settings/settings.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace scriptfixture {

using blockbytes::Bytes;

// 2 January 2020 03:04:05 as an automation date.
constexpr double kStart = 43832.0 + (3 * 3600 + 4 * 60 + 5) / 86400.0;

using profilebytes::dateBlock;
using profilebytes::rawBlock;
using profilebytes::readingsBlock;

inline Bytes shortBlock(int16_t tag, int16_t index, const std::vector<int16_t>& values)
{
    Bytes p;
    for (int16_t v : values)
        blockbytes::u16(p, uint16_t(v));
    return blockbytes::block(uint32_t(p.size()), tag, index, 0, 3, 0, p);
}

// The reading of probe p at sample s in the fixture: 20 + 10 p + s / 10 degrees.
inline double fixtureTemperature(int p, int s) { return 20.0 + 10.0 * p + s / 10.0; }

struct ProfileSpec {
    int probes = 3;
    int samples = 10;
    int interval = 2000;  // ms
    int ovenStart = 1;
    std::optional<std::string> script;  // stored script 0
    bool probeLayout = true;            // a probe layout link (the profile's own copy)
    std::vector<std::string> zoneNames = {"Entry", "Hot", "Exit"};

    ProfileSpec& Probes(int n) { probes = n; return *this; }
    ProfileSpec& Samples(int n) { samples = n; return *this; }
    ProfileSpec& Interval(int ms) { interval = ms; return *this; }
    ProfileSpec& OvenStart(int n) { ovenStart = n; return *this; }
    ProfileSpec& Script(std::string text) { script = std::move(text); return *this; }
    ProfileSpec& NoLayout() { probeLayout = false; return *this; }
};

// Probes with names "P1" ..., readings fixtureTemperature (probe 1 of a
// 3-probe profile has a sensor fault at sample 2), notes, operator, serial,
// a collection detail, oven blocks with zones, colours, positions, air flag,
// and the script.
inline Bytes profileBytes(const ProfileSpec& spec)
{
    Bytes b = blockbytes::concat({
        blockbytes::stringBlock(10, 0, "Powder line"),
        blockbytes::longBlock(10, 1, {0, 0, 0, 0, 0}),
        blockbytes::stringBlock(17, 0, "Run 7"),
        blockbytes::longBlock(17, 1, {spec.probes, spec.samples, spec.interval, 1, spec.ovenStart}),
        blockbytes::stringBlock(21, 0, "Stored notes"),
        blockbytes::stringBlock(21, 1, "Ann"),
        blockbytes::stringBlock(21, 2, "SN-123"),
        dateBlock(6, kStart),
        blockbytes::stringBlock(22, 0, "Customer A"),
    });
    auto add = [&](const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); };
    if (spec.probeLayout) {
        add(blockbytes::stringBlock(10, 4, "$1$Layouts\\Panel.ply"));
        std::vector<int32_t> colours, xs, ys;
        std::vector<int16_t> air;
        for (int p = 0; p < spec.probes; ++p) {
            colours.push_back(int32_t(0x01000000u | uint32_t(0x10 * (p + 1))));
            xs.push_back(100 * (p + 1));
            ys.push_back(50 * (p + 1));
            air.push_back(p == 0 ? 1 : 0);
            add(blockbytes::stringBlock(7, int16_t(p), "P" + std::to_string(p + 1)));
        }
        add(blockbytes::longBlock(6, 2, {0, 0, 0, 0, 0, 2, spec.probes, 0}));
        add(blockbytes::longBlock(6, 3, xs));
        add(blockbytes::longBlock(6, 4, ys));
        add(blockbytes::longBlock(6, 5, colours));
        add(shortBlock(6, 6, air));
    }
    if (!spec.zoneNames.empty()) {
        add(shortBlock(2, 0, {int16_t(spec.zoneNames.size())}));
        for (size_t z = 0; z < spec.zoneNames.size(); ++z)
            add(blockbytes::stringBlock(3, int16_t(z), spec.zoneNames[z]));
    }
    if (spec.script)
        add(blockbytes::stringBlock(15, 0, *spec.script));
    for (int p = 0; p < spec.probes; ++p) {
        std::vector<uint32_t> words;
        for (int s = 0; s < spec.samples; ++s)
            words.push_back(p == 1 && s == 2 ? qrv::kReadingSensorFault
                                             : qrv::EncodeTemperature(fixtureTemperature(p, s)));
        add(readingsBlock(int16_t(p), words));
    }
    return b;
}

// Records message boxes and answers them with `answer`.
class RecordingUi : public qrv::UiServices {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        messages.push_back(text);
        lastFlags = flags;
        return answer;
    }
    std::vector<std::string> messages;
    unsigned lastFlags = 0;
    int answer = qrv::IDOK;
};

class FakeQuestion : public qrv::script::IMacroQuestion {
public:
    bool AskRunMacro(const std::string& path) override
    {
        paths.push_back(path);
        return enable;
    }
    std::vector<std::string> paths;
    bool enable = true;
};

class FakeCommands : public qrv::script::IScriptCommands {
public:
    bool SendMainWindowCommand(int command) override
    {
        commands.push_back(command);
        return true;
    }
    std::vector<int> commands;
};

// Settings in a temporary registry, the recording user interface, the host
// installed; everything restored afterwards.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrv::registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true);
        qrv::SetUiServices(&ui);
        qrv::script::SetMacroQuestion(&question);
        qrv::script::InstallTemplateScriptHost();
        setMacroSecurity(1);
    }
    void TearDown() override
    {
        qrv::script::SetMacroQuestion(nullptr);
        qrv::script::SetScriptCommands(nullptr);
        qrv::script::SetScriptStepLimit(qrv::script::kDefaultScriptStepLimit);
        qrv::SetProfileScriptHost(nullptr);
        qrv::SetUiServices(nullptr);
        qrv::registry::Registry::instance().configure("ZLM Curaval");
    }

    static void setMacroSecurity(int value) { ASSERT_TRUE(qrv::WriteSettingInt("General", "MacroSecurity", value)); }

    // Writes the profile file and opens it (the read runs stored script 0).
    std::string writeProfile(const ProfileSpec& spec, const std::string& name = "run.qrv")
    {
        const std::string path = (dir / name).string();
        blockbytes::writeFile(path, profileBytes(spec));
        return path;
    }
    bool openProfile(CProfileDocument& doc, const ProfileSpec& spec, const std::string& name = "run.qrv")
    {
        return doc.Open(writeProfile(spec, name), kDocProfile);
    }

    TempDir dir;
    RecordingUi ui;
    FakeQuestion question;
};

}  // namespace scriptfixture
