/*
 * Chooses the tool tip of a status pane by the pane's item id, not by its position, so a tip
 * follows its pane when the order changes.
 */
#include "app/mainstatusbar.h"

#include "settings/units.h"
#include "ui/controls/uitexts.h"

#include <ctime>

CPaneStatusBarEx::CPaneStatusBarEx(QWidget* parent) : CPaneStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
}

QString CPaneStatusBarEx::PaneToolTip(int index) const
{
    const int id = GetItemID(index);
    switch (id) {
    case 0:
    case 1: return qrv::ui::ResourceText(1111, "Status Bar - Double click left mouse button to configure");
    case 1110: return qrv::ui::ResourceText(1112, "Data Logger");
    case 102:
    case 103: {
        // The date in the long form of the locale.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return QString::fromStdString(qrv::FormatDisplayDate(local, "%A, %e %B %Y")).simplified();
    }
    case 1109: {
        // Without a mode callback the tip is empty.
        QString tip = m_ModeDescription ? m_ModeDescription() : QString();
        return tip.left(79);
    }
    // Other panes look up their text under their own id; negative ids have none.
    default: return id > 0 ? qrv::ui::ResourceText(id, "") : QString();
    }
}
