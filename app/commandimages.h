// The pictures beside the commands in menus and tool bars: one table of
// command id to picture resource, set up when the main frame is created, and
// the menu options of section "Menu".
#pragma once

#include "platform/base/types.h"

#include <QIcon>
#include <QImage>

#include <map>

class CCommandImages {
public:
    // Menu options ("Menu" section): pictures in menus, backdrop, shortcut
    // keys in menus, coloured pictures of disabled commands, backdrop intensity.
    struct MenuSettings {
        bool images = true;
        int backdrop = 189;  // bitmap id, 0 for none
        bool keyboard = true;
        bool disabledInColour = true;
        int intensity = 15;
    };

    // Reads the menu options and associates the commands with their pictures.
    void BuildCommandImageTable();
    void LoadMenuSettings(int backdropBitmap);
    const MenuSettings& Settings() const { return m_Settings; }

    // The picture resource of a command; 0 when it has none.
    int ImageOf(int command) const;
    // The command's picture blended over a background colour; null image
    // when it has none.
    QImage Picture(int command, qrv::Colour background) const;
    // The icon of a command for menus and bars (normal and greyed disabled
    // picture); a null icon when the command has no picture.
    QIcon Icon(int command) const;
    const std::map<int, int>& Table() const { return m_Table; }

private:
    std::map<int, int> m_Table;
    MenuSettings m_Settings;
};
