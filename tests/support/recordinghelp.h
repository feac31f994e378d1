// The program's help in a test: the pages of an English manual in a private folder,
// installed as the help in force while the object lives, and F1 pressed on a
// widget answered with the topic asked for.
#pragma once

#include "tests/support/tempdir.h"
#include "ui/common/help.h"
#include "ui/common/helptopics.h"

#include <filesystem>

#include <QTest>
#include <QUrl>
#include <QWidget>

#include <fstream>
#include <string>
#include <vector>

namespace qrv::test {

class RecordingHelp {
public:
    RecordingHelp()
        : m_Help(qrv::CHelp::Environment{{m_Dir.path().string()},
                                         [] { return uint16_t(1033); },
                                         [] { return uint32_t(0); },
                                         [] { return std::string(); },
                                         [] { return nullptr; }})
    {
        const std::filesystem::path folder = m_Dir.path() / qrv::CHelp::HelpFolderName(1033);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "index.html") << "x";
        for (const qrv::HelpTopic& topic : qrv::HelpTopics())
            std::ofstream(folder / topic.page) << "x";
        m_Help.SetOpener([this](const QUrl& url) {
            m_Opened.push_back(url.fragment().toStdString());
            return true;
        });
        qrv::SetHelp(&m_Help);
    }
    ~RecordingHelp() { qrv::SetHelp(nullptr); }
    RecordingHelp(const RecordingHelp&) = delete;
    RecordingHelp& operator=(const RecordingHelp&) = delete;

    // F1 with the focus on `at`: the topic opened, or how often help was asked.
    std::string PressF1(QWidget* at)
    {
        m_Opened.clear();
        at->setFocus();
        QTest::keyClick(at, Qt::Key_F1);
        return m_Opened.size() == 1 ? m_Opened[0] : "asked " + std::to_string(m_Opened.size()) + " times";
    }

private:
    TempDir m_Dir;
    qrv::CHelp m_Help;
    std::vector<std::string> m_Opened;
};

}  // namespace qrv::test
