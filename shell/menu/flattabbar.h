// A flat tab bar hanging from the top edge: tabs are trapezoids that overlap
// their neighbours, the selected one drawn last, in the window colour, with
// a bold label, and open towards the picture above it.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

class CFlatTabCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CFlatTabCtrl(QWidget* parent = nullptr);

    // Inserts at a position up to the number of items (a later one is
    // refused: -1); the tool tip starts as the label. The first item
    // inserted becomes the selection.
    int InsertItem(int position, const QString& label);
    bool SetItemTooltipText(int item, const QString& text);
    int GetCurSel() const { return m_selected; }
    int GetItemCount() const { return int(m_items.size()); }
    QString GetItemText(int item) const;
    QString GetItemTooltipText(int item) const;

    // Geometry for a bar of the current height: each item's left end and its
    // full width; neighbours advance by width - H/2 - 2.
    int ItemX(int item) const;
    int ItemWidth(int item) const;
    // The item under a point of the bar, -1 when none.
    int HitTest(const QPoint& point) const;
    // As a click on the item: selection-changing (which may cancel), then
    // selection and selection-changed.
    void ClickItem(int item);

    QSize sizeHint() const override;

signals:
    // A connected slot sets *cancel to keep the current selection.
    void selectionChanging(int item, bool* cancel);
    void selectionChanged(int item);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* event) override;

private:
    struct Item {
        QString label;
        QString tooltip;
    };
    // Both fonts are H - 6 pixels high for the bar's height H.
    void makeFonts() const;
    int totalWidth() const;

    std::vector<Item> m_items;
    int m_selected = -1;
    int m_scroll = 0;
    mutable QFont m_normal, m_bold;
    mutable int m_fontsFor = -1;  // the height the fonts were made for
};
