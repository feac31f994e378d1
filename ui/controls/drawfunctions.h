// Two small drawing functions and a label that lets its parent show through:
// - DrawInvertedText draws a text that shows in a given colour on white and
//   stays visible on any other background (drawing it twice removes it);
// - DrawDisabledPicture draws a 16 x 16 picture in the embossed look of a
//   disabled command;
// - CTransparentStatic is a label without a background of its own.
#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QString>

class QPainter;

// `flags`: Qt alignment and text flags, as for QPainter::drawText. On a
// printer the text is simply drawn at (x, y) in the painter's pen.
void DrawInvertedText(QPainter& painter, int x, int y, const QString& text, int flags, const QColor& colour);

// `colourMask`: the picture's own colours decide what is drawn (every pixel
// that is not white); otherwise the picture is seen in black and white (every
// pixel darker than middle grey).
void DrawDisabledPicture(QPainter& painter, const QImage& picture, int x, int y, bool colourMask);

class CTransparentStatic : public QLabel {
    Q_OBJECT
public:
    explicit CTransparentStatic(QWidget* parent = nullptr);
    explicit CTransparentStatic(const QString& text, QWidget* parent = nullptr);
};
