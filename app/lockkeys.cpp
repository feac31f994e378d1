/*
 * Maps status pane ids to lock keys and finds a key's state by scanning the LED folder for entries
 * whose names end in the key's suffix. The folder is read anew on each call, so a keyboard plugged
 * in later counts too.
 */
#include "app/lockkeys.h"

#include <filesystem>
#include <fstream>
#include <system_error>

CLockKeyLeds::CLockKeyLeds(std::string folder) : m_strFolder(std::move(folder)) {}

std::optional<CLockKeyLeds::Key> CLockKeyLeds::KeyOfPane(int paneId)
{
    switch (paneId) {
    case 59137: return Key::Caps;
    case 59138: return Key::Num;
    case 59139: return Key::Scroll;
    case 59142: return Key::Kana;
    default: return std::nullopt;
    }
}

std::optional<bool> CLockKeyLeds::State(Key key) const
{
    const char* suffix = key == Key::Caps ? "::capslock" : key == Key::Num ? "::numlock" : key == Key::Scroll ? "::scrolllock" : "::kana";
    const std::string ending(suffix);
    std::error_code error;
    std::filesystem::directory_iterator it(m_strFolder, error);
    if (error)
        return std::nullopt;
    std::optional<bool> state;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const std::string name = it->path().filename().string();
        if (name.size() <= ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        std::ifstream file(it->path() / "brightness");
        long brightness = 0;
        if (!(file >> brightness))
            continue;  // an LED that cannot be read says nothing
        // One lit LED settles the answer. An unlit one turns the empty result into false, which
        // keeps "off" apart from "no LED found".
        state = state.value_or(false) || brightness != 0;
        if (*state)
            break;
    }
    return state;
}
