// Combo boxes that draw their items: hatch patterns in a colour on a
// background, line styles in a colour and width, and an editable box that
// remembers the last 30 texts typed into it in the user's settings.
#pragma once

#include <QComboBox>
#include <QImage>

#include <cstdint>

// Six hatch patterns (values 0-5: horizontal, vertical, forward diagonal,
// backward diagonal, cross, diagonal cross).
class CHatchComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CHatchComboBox(QWidget* parent = nullptr);
    void FillItems();
    void SetColours(const QColor& hatch, const QColor& background);

private:
    void redraw();
    QColor m_hatch = Qt::black;
    QColor m_background;
};

// Line styles: set 0 has the five plain pen styles (solid, dash, dot,
// dash-dot, dash-dot-dot), sets 1 and 2 eight and eleven dash patterns.
class CLineStyleComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CLineStyleComboBox(QWidget* parent = nullptr);
    void SetStyleSet(int set);
    int GetStyleSet() const { return m_nStyleSet; }
    void SetColour(const QColor& colour);
    // Kept only when above 0; no redraw.
    void SetLineWidth(int width);
    int GetLineWidth() const { return m_nLineWidth; }
    // The picture of an item of the style, drawn as the graphs draw it.
    QImage ItemImage(int style) const;

private:
    void redraw();
    QColor m_colour = Qt::black;
    int m_nLineWidth = 1;
    int m_nStyleSet = 0;
};

// An editable box with the texts typed into it, most recent first, stored
// in section "CComboBox<id>" ("entries" and "0", "1", ...). It loads at its
// first focus and commits its text when it loses the focus, on Enter and
// when it is destroyed; up to 30 texts are stored.
class CHistoryComboBox : public QComboBox {
    Q_OBJECT

public:
    static constexpr int kMaxEntries = 30;
    CHistoryComboBox(int dialogId, QWidget* parent = nullptr);
    ~CHistoryComboBox() override;
    void Load();
    void Commit();
    void Save();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    std::string section() const;
    int m_nId;
    bool m_bLoaded = false;
};
