// The "Color" dialog of the script editor: the colours of ten parts of the
// editor's display and, for the kinds of text, bold and italic. It edits a
// working copy and writes the settings ("ColourIds") on OK only.
#pragma once

#include "platform/base/types.h"

#include <QDialog>

#include <array>

class COwnerDrawListBox;
class CColouredBitmapButton;
class QCheckBox;
class QGroupBox;

class CDlgScriptColours : public QDialog {
    Q_OBJECT
public:
    struct Row {
        int nameId;
        const char* name;
        int colourId;
        bool styles;  // Bold and Italic apply
        qrv::Colour colour = 0;
        bool bold = false;
        bool italic = false;
    };

    explicit CDlgScriptColours(QWidget* parent);

    const Row& GetRow(int i) const { return m_Rows[size_t(i)]; }
    COwnerDrawListBox* List() const { return m_pList; }
    QCheckBox* BoldBox() const { return m_pBold; }
    QCheckBox* ItalicBox() const { return m_pItalic; }
    CColouredBitmapButton* ColourButton() const { return m_pColour; }
    QGroupBox* Group() const { return m_pGroup; }
    // Sets the colour of the selected row as the colour dialog would.
    void SetSelectedColour(qrv::Colour colour);

    void accept() override;

private:
    void OnSelChange();
    void OnChangeColour();
    std::array<Row, 10> m_Rows;
    QGroupBox* m_pGroup;
    COwnerDrawListBox* m_pList;
    QCheckBox* m_pBold;
    QCheckBox* m_pItalic;
    CColouredBitmapButton* m_pColour;
};
