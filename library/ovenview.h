// The oven editor: the lower right pane of the ovens mode, a sheet of five
// pages (General, Zone Details, Control Details, Controls Available,
// Description) over the oven document. The zone and control counts, the
// zone lengths and the control types can be changed only while the oven is
// new; names, colours, units, availability and description always.
#pragma once

#include "library/sheetview.h"

#include <QTreeWidget>

class COvenDocument;

// Update hints of the oven editor.
enum : int {
    HINT_OVEN_UNITS = 280,
    HINT_ZONE_NAME = 282,
    HINT_ZONE_COLOUR = 283,
    HINT_ZONE_LENGTH = 284,
};

// The tree of zones and their controls: zones never collapse and cannot be
// selected; each control carries a check mark (available or used).
class CSettingsTreeCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit CSettingsTreeCtrl(QWidget* parent = nullptr);
    QTreeWidgetItem* AddZone(const QString& label, int zone);
    QTreeWidgetItem* AddControl(QTreeWidgetItem* zone, const QString& name, int zone0, int control, bool marked);
    static int ZoneOf(const QTreeWidgetItem* item);
    static int ControlOf(const QTreeWidgetItem* item);
    static bool IsControl(const QTreeWidgetItem* item);
    // The first control item, or null.
    QTreeWidgetItem* FirstControl() const;
};

class CModelessOvenPropSheet : public CModelessPropertySheet {
    Q_OBJECT

public:
    CModelessOvenPropSheet(CSrcDoc* document, std::function<void(const UpdateHint&)> notify,
                           QWidget* parent = nullptr);
};

class COvenView : public CSheetView {
    Q_OBJECT

public:
    explicit COvenView(const ViewContext& context, QWidget* parent = nullptr);

protected:
    CSubDocument* SheetDocument() const override;
};
