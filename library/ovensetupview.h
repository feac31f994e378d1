// The oven set-up editor: the lower right pane of the oven set-up mode, a
// sheet of four pages (General, Line Speed, Controls Settings, Description)
// over the set-up document. Which controls exist in which zone comes from the
// set-up's oven; the editor never changes the oven.
#pragma once

#include "library/sheetview.h"

#include <string>

enum : int {
    HINT_LINE_SPEED = 300,
    HINT_SETUP_SETTING = 301,
};

// What hint 301 carries: a control setting changed through the temperature field.
struct CSetupSettingChange {
    int zone = 0;
    int control = 0;
    int newSetting = 0;
    int oldSetting = 0;
    std::string text;
};

class CModelessOvenSetupPropSheet : public CModelessPropertySheet {
    Q_OBJECT

public:
    CModelessOvenSetupPropSheet(CSrcDoc* document, std::function<void(const UpdateHint&)> notify,
                                QWidget* parent = nullptr);
};

class CViewOvenSetup : public CSheetView {
    Q_OBJECT

public:
    explicit CViewOvenSetup(const ViewContext& context, QWidget* parent = nullptr);

protected:
    CSubDocument* SheetDocument() const override;
};
