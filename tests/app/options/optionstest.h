// Helpers of the option sheet tests: private settings files, a language
// library in force, a user interface that records its questions and answers
// them as told, and pictures of pages under the build tree.
#pragma once

#include "data/uiservices.h"
#include "lang/languagelibrary.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "tests/library/libtest.h"
#include "tests/support/scopedlanguage.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace optionstest {

// The language library in force while it lives.
using Language = ScopedLanguage;

// Questions recorded and answered as told, and the hints sent to the views.
class RecordingUi : public libtest::RecordingUi {
public:
    void UpdateMainDocumentViews(int hint, void*) override { hints.push_back(hint); }
    void NotifyMainFrame(int hint, void*) override { frameHints.push_back(hint); }
    std::vector<int> hints, frameHints;
};

inline constexpr char kUserKey[] = "HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\";

class OptionsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrv::SetSettingsRoots("ZLM Curaval", "Curaval");
        // Library folders of their own, so that nothing is written elsewhere.
        std::string text;
        for (int n = 0; n < 12; ++n) {
            const auto folder = dir / ("lib" + std::to_string(n));
            std::filesystem::create_directories(folder);
            text += "\"" + std::to_string(n) + "\"=\"" + folder.string() + "/\"\n";
        }
        User(std::string("[") + kUserKey + "Path]\n" + text);
    }
    void TearDown() override { qrv::registry::Registry::instance().configure("ZLM Curaval"); }

    // The per-user settings as a file holds them (and an empty machine-wide file).
    void User(const std::string& text, bool machineWritable = true)
    {
        std::ofstream(dir / "user.reg") << "Windows Registry Editor Version 5.00\n\n" << text;
        std::ofstream(dir / "machine.reg") << "Windows Registry Editor Version 5.00\n\n";
        qrv::registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", machineWritable);
    }
    // The settings files read afresh, as a new start of the program would.
    void Reopen(bool machineWritable = true)
    {
        qrv::registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", machineWritable);
    }
    std::string UserFile() const { return ReadFile(dir / "user.reg"); }
    static std::string ReadFile(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // A stored per-user value as text ("dword:n" for a number), "" when missing.
    static std::string Stored(const std::string& section, const std::string& name)
    {
        const auto value = qrv::UserSettingsStore().value(kUserKey + section, name);
        if (!value)
            return "";
        if (value->type == qrv::registry::Type::Dword)
            return "dword:" + std::to_string(value->dword);
        return value->text;
    }
    // Runs a modal dialog with `act` done once it is open; its result.
    static int RunModal(QDialog& dialog, const std::function<void()>& act)
    {
        QTimer::singleShot(0, &dialog, act);
        return dialog.exec();
    }
    // Answers the next modal dialog that opens with `act` (runs once).
    static void WhenModal(const std::function<void(QWidget*)>& act)
    {
        QTimer::singleShot(0, [act] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            act(modal);
        });
    }
    // A picture of a widget under test-output/options.
    static void Grab(QWidget* widget, const std::string& name)
    {
        const auto folder = std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "options";
        std::filesystem::create_directories(folder);
        widget->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
    }

    TempDir dir;
    RecordingUi ui;
};

}  // namespace optionstest
