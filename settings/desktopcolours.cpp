#include "settings/desktopcolours.h"

#include "settings/settings.h"

#include <QGuiApplication>
#include <QPalette>

namespace qrv {

void UseDesktopColours()
{
    SetSystemColourQuery([](int index) {
        const QPalette palette = QGuiApplication::palette();
        const QColor c = palette.color(index == 5 ? QPalette::Base : index == 8 ? QPalette::Text : QPalette::Button);
        return rgb(c.red(), c.green(), c.blue());
    });
}

}  // namespace qrv
