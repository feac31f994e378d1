// The pictures beside the commands in menus and tool bars: one table of
// command id to picture resource, set up when the main frame is created, and
// the menu options of section "Menu".
#pragma once

#include "platform/base/types.h"

#include <QIcon>
#include <QImage>

#include <functional>
#include <map>
#include <vector>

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

    // Where the backdrop picture comes from (bitmap-file bytes of a one bit
    // per pixel picture; the identity library's).
    void SetBackdropSource(std::function<std::vector<unsigned char>()> source) { m_BackdropSource = std::move(source); }
    // The backdrop as the menus show it: the picture's dark pixels in the
    // menu colour changed by the intensity, the rest transparent; a null
    // image without a backdrop.
    QImage Backdrop(const QColor& menuColour) const;
    // The colour of the backdrop's pixels: the menu colour with the
    // intensity added to each channel, or taken off where adding changes
    // nothing (a white menu).
    static QRgb BackdropInk(const QColor& menuColour, int intensity);
    // Every menu of the program shows the menu options from now on.
    void InstallMenuLook();
    ~CCommandImages();

private:
    std::map<int, int> m_Table;
    MenuSettings m_Settings;
    std::function<std::vector<unsigned char>()> m_BackdropSource;
    QObject* m_pMenuLook = nullptr;
};
