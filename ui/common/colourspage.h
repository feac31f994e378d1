// The "Colors" page of the program options: every program-wide colour by
// name with its colour; Modify changes one through the Select Color dialog,
// "Set Colors to Default" resets them all. Nothing is written until the
// sheet is closed with OK; then the open document's views redraw.
#pragma once

#include "platform/base/types.h"
#include "ui/controls/propertysheet.h"

#include <vector>

class COwnerDrawListBox;
class QLabel;
class QPushButton;

class CFileOptionsColour : public CPropertyPage {
    Q_OBJECT
public:
    explicit CFileOptionsColour(QWidget* parent = nullptr);

    void LoadPage() override;
    // Writes the colours the user changed, then tells the views (hint 199).
    void SavePage() override;

    // Modify (button and double-click): the Select Color dialog for the
    // selected colour.
    void OnModify();
    void OnSetDefaults();

    COwnerDrawListBox* List() const { return m_pList; }
    QPushButton* ModifyButton() const { return m_pModify; }
    QPushButton* DefaultsButton() const { return m_pDefaults; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* m_pOption = nullptr;
    QLabel* m_pColourLabel = nullptr;
    COwnerDrawListBox* m_pList = nullptr;
    QPushButton* m_pModify = nullptr;
    QPushButton* m_pDefaults = nullptr;
    std::vector<qrv::Colour> m_loaded;
};
