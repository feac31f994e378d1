// A document container in a private settings tree with library folders,
// a recording view and recording message boxes, and a fake logger link.
#pragma once

#include "data/loggerlink.h"
#include "data/srcdoc.h"
#include "data/uiservices.h"
#include "platform/registry/registry.h"
#include "tests/support/tempdir.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace livetest {

class FakeLogger : public CDataloggerCom {
public:
    int32_t serial = 1234;
    int32_t probes = 4;
    int32_t interval = 1000;
    std::vector<int> features;
    CLoggerSettings settings;
    int settingsReads = 0;

    int32_t GetSerialNumber() const override { return serial; }
    std::string GetLoggerName() const override { return "PX-2 Test"; }
    int32_t GetNumberOfProbes() override { return probes; }
    bool GetFirmwareVersion(std::string& text) override
    {
        text = "2.07";
        return true;
    }
    int32_t GetGenericValue1001() override { return interval; }
    bool HasFeature(int n) override
    {
        for (int f : features)
            if (f == n)
                return true;
        return false;
    }
    bool ReadSettings() override
    {
        ++settingsReads;
        return true;
    }
    const CLoggerSettings& GetSettings() const override { return settings; }
};

struct RecordingView : ISrcDocView {
    std::vector<int> hints;
    HintEffect OnUpdate(ISrcDocView*, const UpdateHint& hint) override
    {
        hints.push_back(hint.id);
        return HintEffect::ReadOnly;
    }
};

struct RecordingUi : qrv::UiServices {
    std::vector<std::string> messages;
    int MessageBox(const std::string& text, const std::string&, unsigned) override
    {
        messages.push_back(text);
        return qrv::IDNO;
    }
};

class LiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrv::registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true);
        for (int n = 0; n < 12; ++n) {
            std::filesystem::create_directories(folder(n));
            qrv::WriteSettingString("Path", std::to_string(n), folder(n).string());
        }
        qrv::SetUiServices(&ui);
        doc.AddView(&view);
    }
    void TearDown() override
    {
        doc.RemoveView(&view);
        qrv::SetUiServices(nullptr);
        CSrcDoc::SetProfileCommandUi(nullptr);
        qrv::registry::Registry::instance().configure("ZLM Curaval");
    }
    std::filesystem::path folder(int n) const { return dir / ("lib" + std::to_string(n)); }

    TempDir dir;
    RecordingUi ui;
    RecordingView view;
    CSrcDoc doc;
};

}  // namespace livetest
