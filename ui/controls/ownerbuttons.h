// Buttons that draw themselves: the More/Less button of folding dialogs,
// up/down and drop arrows, a button showing one of two images, the live
// level meters of the configure-and-test window and the four-state picture
// button. Each paints its face into an off-screen picture of its size and
// copies it in one step. (The colour button lives with the colour picker,
// ui/common/selectcolour.h.)
#pragma once

#include "data/readingword.h"

#include <QImage>
#include <QPushButton>

#include <array>
#include <cstdint>

class CVisualStyles;

namespace qrv::ui {

// A picture resource (PNG) as an image with alpha; pixels of `transparent`
// (COLORREF, light grey by default; above 0xFFFFFF none) become transparent.
// A null image when the resource is missing.
QImage LoadBitmapResource(int id, uint32_t transparent = 0xC0C0C0);

// The push-button state of a button: 3 pressed, else 5 focused, else 2 hot,
// else 1.
int PushButtonState(const QAbstractButton* button);

// The themed drawing the buttons use (the application's visual styles when
// it sets them, else one of their own).
void SetButtonVisualStyles(CVisualStyles* styles);
CVisualStyles& ButtonVisualStyles();

// "&More" while the dialog shows only its upper part, "&Less" while it is
// expanded, with two arrows pointing the way the dialog will fold.
class CMoreLessButton : public QPushButton {
    Q_OBJECT

public:
    explicit CMoreLessButton(QWidget* parent = nullptr);
    void SetCollapsed(bool collapsed);
    // Captions of the owner's own in place of "&More" and "&Less"; they
    // carry their own direction marks, so no arrows are drawn beside them.
    void SetCaptions(const QString& collapsed, const QString& expanded);
    bool IsCollapsed() const { return m_bCollapsed; }
    QSize sizeHint() const override;
    // Draws the two arrows, as rows of one-pixel lines, into a box.
    static void DrawArrow(QPainter& p, const QRect& box, bool up);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption() const;
    bool m_bCollapsed = true;
    QString m_strCollapsed, m_strExpanded;  // empty: "&More" and "&Less"
};

// A scroll-bar arrow: down (0) or up (1).
class CUpDownArrowButton : public QPushButton {
    Q_OBJECT

public:
    explicit CUpDownArrowButton(QWidget* parent = nullptr);
    void SetDirection(int direction) { m_nDirection = direction; }
    int GetDirection() const { return m_nDirection; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nDirection = 0;
};

// A two-state toggle showing a picture, or a down arrow without one.
class CDropArrowButton : public QPushButton {
    Q_OBJECT

public:
    explicit CDropArrowButton(QWidget* parent = nullptr);
    // The picture strip of resource `bitmapId`; the first image of
    // `imageWidth` pixels is shown. `growth` is kept for callers.
    void SetImages(int bitmapId, int imageWidth, int growth, uint32_t transparent);
    void SetImages(const QImage& strip, int imageWidth);
    void ToggleState();
    int GetState() const { return m_nState; }
    bool HasImages() const { return !m_Image.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_Image;
    int m_nState = 0;
};

// A button showing one of two images (the two halves of one bitmap); while
// pressed it shows the other one. Disabled it shows only its face.
class CImageListButton : public QPushButton {
    Q_OBJECT

public:
    explicit CImageListButton(QWidget* parent = nullptr);
    void SetBitmap(int bitmapId);
    void SetBitmap(const QImage& bitmap);
    void SetImageIndex(int index);
    int GetImageIndex() const { return m_nStateIndex; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void DrawImage(QPainter& p, bool pressed, int clientWidth);

private:
    int m_nStateIndex = 0;
    QImage m_Bitmap;
};

// Live level meters: one column per entry with its name, a bar of level
// marks and the reading as text.
class CLegendButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr int kMaxWords = 24;
    explicit CLegendButton(QWidget* parent = nullptr);
    // Above 23 gives no entries; the first n readings become 0.
    void SetEntryCount(int n);
    int GetEntryCount() const { return m_nCount; }
    void SetEntryValue(int index, ReadingWord word);
    void SetEntryText(int index, const QString& text);
    ReadingWord GetEntryValue(int index) const;
    QString GetEntryText(int index) const;

    // Where the parts of column i lie in a client area of `size` (for the
    // painting and for tests): the bar's inside after the frame, the marks'
    // span, and the bottom row y0.
    struct Column {
        QRect name, value, bar;  // bar: the frame's outer rectangle
        int insideLeft, insideRight, insideTop, insideBottom;  // exclusive right/bottom
        int xL, xR, y0, height;  // marks: [insideLeft, xL) and [xR, insideRight)
    };
    Column ColumnAt(int index, const QSize& size) const;
    // The meter's level and colour of a reading for a bar of `height` marks
    // rows: the level in pixels and whether it is over its limit.
    static int Level(ReadingWord word, int height, bool* over = nullptr);
    // The text of a reading under the bar.
    static QString ValueText(ReadingWord word);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nCount = 0;
    std::array<ReadingWord, kMaxWords> m_Words{};
    std::array<QString, kMaxWords> m_Texts;
};

// A 16 x 16 picture button of four states (0 -> 1 -> 2 -> 3 -> 0), its
// pictures from bitmap 178 (a fifth picture for the disabled look); 22 x 22.
class CStateImageButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr int kStripId = 178;
    explicit CStateImageButton(QWidget* parent = nullptr);
    void SetState(int state);
    int GetState() const { return m_nState; }
    void NextState();
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nImageWidth = 16, m_nImageHeight = 16;
    int m_nState = 0;
    QImage m_Strip;
    bool m_bLoaded = false;
};

}  // namespace qrv::ui
