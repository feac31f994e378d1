// Helpers of the companion programs' tests: a scratch home for the state,
// config and report folders, and bounded waiting.
#pragma once

#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace toolstest {

// XDG_STATE_HOME and XDG_CONFIG_HOME inside a private folder for one test.
class ScratchHome {
public:
    ScratchHome()
    {
        root = std::filesystem::path(m_dir.path().toStdString());
        state = root / "state";
        config = root / "config";
        std::filesystem::create_directories(state);
        std::filesystem::create_directories(config);
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    ~ScratchHome()
    {
        ::unsetenv("XDG_STATE_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::path root, state, config;

private:
    QTemporaryDir m_dir;
};

inline bool WaitFor(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

inline std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace toolstest
