// The state of the lock keys (Caps, Num, Scroll Lock, Kana) as the keyboards'
// LEDs show it: under /sys/class/leds each keyboard has one LED per lock key
// ("input3::capslock", ...) whose "brightness" is non-zero while the key is
// on. A key counts as on when any keyboard shows it on; a key without any
// LED (no keyboard, or a system without the LED class) is off.
#pragma once

#include <optional>
#include <string>

class CLockKeyLeds {
public:
    enum class Key { Caps, Num, Scroll, Kana };

    explicit CLockKeyLeds(std::string folder = "/sys/class/leds");
    // On or off; nothing when no keyboard has an LED for the key.
    std::optional<bool> State(Key key) const;
    // The key of a status pane id (59137 CAPS, 59138 NUM, 59139 SCROLL,
    // 59142 KANA); nothing for other ids.
    static std::optional<Key> KeyOfPane(int paneId);

private:
    std::string m_strFolder;
};
