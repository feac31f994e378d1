// A drop-down list of the user-interface languages, each item drawn with its
// flag picture and the language's name. An item's text has the form
// "name $ id * flag": the name is drawn up to its first blank, the flag
// picture is the one of the number after the first "*".
#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

class CFlagComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CFlagComboBox(QWidget* parent = nullptr);

    // The item height becomes `step`; the font an Arial of step - 5 pixels.
    void SetSampleSize(int step);
    int ItemHeight() const { return m_nItemHeight; }

    // The flag number of an item text (0 without "*"); the picture resource
    // of a flag number (0 outside 0 to 6); the name part of an item text.
    static int FlagNumberOf(const QString& text);
    static int FlagPictureId(int flag);
    static QString NameOf(const QString& text);

    // The list opens below the box (above it where the screen ends first),
    // never past the screen's edge, whichever item is current.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nItemHeight = 16;
};

class CFlagItemDelegate : public QStyledItemDelegate {
public:
    explicit CFlagItemDelegate(CFlagComboBox* box) : QStyledItemDelegate(box), m_box(box) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CFlagComboBox* m_box;
};
