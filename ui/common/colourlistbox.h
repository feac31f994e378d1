// A list whose rows each show a name on the left and a colour swatch at the
// right edge (the colours page of the program options, the script editor's
// colours). An item's stored value is its index into the names and colours.
#pragma once

#include "platform/base/types.h"

#include <QListWidget>
#include <QStyledItemDelegate>

#include <vector>

class COwnerDrawListBox : public QListWidget {
    Q_OBJECT
public:
    explicit COwnerDrawListBox(QWidget* parent = nullptr);

    // Appends a row; its index.
    int AddItem(const QString& text, qrv::Colour colour);
    // Empties the list.
    virtual void ResetItems();
    // The swatch column starts 30 pixels left of the right edge.
    void SetSwatchColumn();
    int SwatchLeft() const { return m_nSwatchLeft; }
    // False when nothing is selected.
    bool GetSelectedColour(int& index, qrv::Colour& colour) const;
    qrv::Colour GetColour(int index) const;
    bool SetColour(int index, qrv::Colour colour);
    // Stores the colour for the selected row (false when none is selected)
    // and redraws either way.
    bool SetSelectedColour(qrv::Colour colour);
    int GetCount() const { return m_nCount; }
    QString GetName(int index) const;

    // Row colours, read once when the list is made.
    QColor m_crHighlight, m_crHighlightText, m_crWindow, m_crWindowText;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CColourItemDelegate;
    int m_nCount = 0;
    int m_nSwatchLeft = 100;
    std::vector<QString> m_names;
    std::vector<qrv::Colour> m_colours;
};

class CColourItemDelegate : public QStyledItemDelegate {
public:
    explicit CColourItemDelegate(COwnerDrawListBox* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    COwnerDrawListBox* m_list;
};
