// Starts the main program in the test process on the example library, with
// settings in a fresh folder of their own (XDG_CONFIG_HOME).
#pragma once

#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "data/srcdoc.h"
#include "identity/productidentity.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

inline std::filesystem::path Examples() { return std::filesystem::path(QRV_SOURCE_DIR) / "examples"; }
inline std::string ExampleProfile() { return (Examples() / "Profiles" / "10234-17__Powder panels.qrv").string(); }

// Folder settings of the example library, written before the program starts.
inline void PointLibrariesAtExamples()
{
    const char* names[] = {"Ovens", "ProbeLayouts", nullptr, "PaintTypes", "Templates", nullptr, nullptr, nullptr, "Profiles"};
    for (int n = 0; n < 9; ++n)
        if (names[n])
            qrv::WriteSettingString("Path", std::to_string(n), (Examples() / names[n]).string() + "/");
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir.path() / "share").c_str(), 1);
        ::unsetenv("LANGUAGE");
        ::setenv("LC_ALL", "C.UTF-8", 1);
        qrv::CProductIdentity identity;
        ASSERT_TRUE(identity.Load(QRV_BIN_DIR)) << identity.error();
        qrv::registry::Registry::instance().configure(identity.LocalRegistryName());
        qrv::SetSettingsRoots(identity.LocalRegistryName(), identity.GlobalRegistryLocation());
        PointLibrariesAtExamples();
    }
    void TearDown() override
    {
        if (m_app) {
            if (m_app->GetMainFrame())
                m_app->GetMainFrame()->hide();
            m_app->ExitInstance();
        }
        m_app.reset();
    }

    // Starts with the given arguments after the program name; false when the
    // start-up failed.
    bool Start(QStringList arguments = {}, std::function<void(CQRVApp&)> before = {})
    {
        m_app = std::make_unique<CQRVApp>(QRV_BIN_DIR);
        if (before)
            before(*m_app);
        arguments.prepend(QStringLiteral("curaval"));
        if (!m_app->InitInstance(arguments))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

    // Lets the event loop run until `done` or the time is up.
    static bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > milliseconds)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    // Saves a grab of the main window under the build tree; returns the image.
    QImage Grab(const std::string& name)
    {
        const std::filesystem::path folder = std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app";
        std::filesystem::create_directories(folder);
        QImage image = m_app->GetMainFrame()->grab().toImage();
        image.save(QString::fromStdString((folder / (name + ".png")).string()));
        return image;
    }

    CMainFrame* Frame() const { return m_app->GetMainFrame(); }

    // Answers every message box that opens with its escape button; the texts
    // are kept in `m_messages`, the captions in `m_titles`.
    void AnswerMessageBoxes()
    {
        m_boxTimer = std::make_unique<QTimer>();
        QObject::connect(m_boxTimer.get(), &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_messages.push_back(box->text().toStdString());
                m_titles.push_back(box->windowTitle().toStdString());
                box->reject();
            }
        });
        m_boxTimer->start(20);
    }
    std::unique_ptr<QTimer> m_boxTimer;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_titles;  // the boxes' captions

    TempDir m_dir;
    std::unique_ptr<CQRVApp> m_app;
};

}  // namespace apptest
