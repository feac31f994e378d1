/*
 * Paints a family of push buttons by hand, several of them on a themed background. Each paint
 * event draws into an image the size of the button and then copies it to the widget in one step,
 * so no half-drawn state shows. Setters store pictures, captions or readings in the button; the
 * size hints and paint events work from those fields. The themed buttons share one styles object
 * for the whole process, either set from outside or made on first need. Pictures come from
 * embedded PNG data, and a button whose picture failed to load still paints.
 */
#include "ui/controls/ownerbuttons.h"

#include "lang/languagelibrary.h"
#include "settings/units.h"
#include "ui/common/visualstyles.h"
#include "ui/controls/colorref.h"
#include "ui/controls/uitexts.h"
#include "ui/controls/unitedit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <memory>

namespace qrv::ui {
namespace {

const QColor kGrey(127, 127, 127);
const QColor kLightGrey(192, 192, 192);

// Borrowed, never deleted here. Null means that ButtonVisualStyles() falls back on an instance of
// its own.
CVisualStyles* g_styles = nullptr;

// The off-screen face of a button: cleared to black, then the button face.
QImage faceBuffer(const QWidget* w)
{
    // A button of zero size would give a null image, on which no painter can start, hence at least
    // 1 x 1.
    QImage buffer(w->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::black);
    buffer.fill(w->palette().color(QPalette::Button));
    return buffer;
}

// Opens and closes the theme handle within the one call, so a paint event has no handle to keep or
// release.
void drawPushBackground(QWidget* w, QPainter& p, int state, const QRect& rect)
{
    CVisualStyles& styles = ButtonVisualStyles();
    HTHEME theme = styles.OpenButtonTheme(w);
    styles.DrawPushButton(state, p, theme, rect);
    styles.CloseThemeData(theme);
}

// Exclusive-edge rectangle helpers: the drawing rectangles end before right
// and bottom.
QRect box(int left, int top, int right, int bottom)
{
    // QRect takes a width and a height, so the exclusive edges are subtracted: box(2, 3, 10, 8) is
    // 8 wide and 5 high. Crossed edges, as in a very small button, give an empty rectangle instead
    // of a negative size.
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

}  // namespace

// Returns a null image when the id has no data or the data does not decode; the buttons test for
// that and paint without a picture. A `transparent` value above 0xFFFFFF turns colour keying off.
QImage LoadBitmapResource(int id, uint32_t transparent)
{
    const std::string_view bytes = LoadPicture(uint32_t(id));
    if (bytes.empty())
        return {};
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "PNG");
    if (image.isNull())
        return {};
    // The loop below reads each line as 32-bit pixels and needs an alpha channel to clear,
    // whatever format the PNG decoded to.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (transparent > 0xFFFFFF)
        return image;  // no colour keyed out
    // Alpha is masked off on both sides, so a pixel matches by colour alone. A match becomes 0,
    // which is fully transparent.
    const QRgb key = FromColorRef(transparent).rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return image;
}

// The order of the tests is the priority: pressed beats focus, and focus beats hover. A focused
// button under the mouse therefore gives 5, not 2.
int PushButtonState(const QAbstractButton* button)
{
    if (button->isDown())
        return 3;
    if (button->hasFocus())
        return 5;
    if (button->underMouse())
        return 2;
    return 1;
}

// The caller keeps ownership, and the object must live as long as buttons may paint with it. Null
// goes back to the fallback instance.
void SetButtonVisualStyles(CVisualStyles* styles) { g_styles = styles; }

CVisualStyles& ButtonVisualStyles()
{
    if (g_styles)
        return *g_styles;
    // Built on the first call that finds nothing set, then kept until the program ends.
    static std::unique_ptr<CVisualStyles> own;
    if (!own)
        own = std::make_unique<CVisualStyles>();
    return *own;
}

// --- CMoreLessButton ---------------------------------------------------------------------

CMoreLessButton::CMoreLessButton(QWidget* parent) : QPushButton(parent) { setText(caption()); }

// The collapsed text alone decides whether own captions are in use; while it is empty, the
// expanded one is ignored too. The size hint and the paint event make the same test to decide on
// the arrows.
QString CMoreLessButton::caption() const
{
    if (!m_strCollapsed.isEmpty())
        return m_bCollapsed ? m_strCollapsed : m_strExpanded;
    return m_bCollapsed ? ResourceText(1216, "&More") : ResourceText(1217, "&Less");
}

void CMoreLessButton::SetCaptions(const QString& collapsed, const QString& expanded)
{
    m_strCollapsed = collapsed;
    m_strExpanded = expanded;
    setText(caption());
    updateGeometry();
}

void CMoreLessButton::SetCollapsed(bool collapsed)
{
    m_bCollapsed = collapsed;
    setText(caption());  // the mnemonic follows the caption
}

QSize CMoreLessButton::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // Wide enough for either caption, so the button keeps its size.
    int wide = 0;
    for (QString plain : {m_bCollapsed ? caption() : QString(), !m_bCollapsed ? caption() : QString(),
                          m_strCollapsed, m_strExpanded}) {
        // The ampersand only marks the mnemonic and is drawn as an underline, so it must not count
        // towards the width.
        plain.remove(QLatin1Char('&'));
        wide = std::max(wide, fm.horizontalAdvance(plain));
    }
    const int arrows = m_strCollapsed.isEmpty() ? fm.height() : 0;
    // With a font height of 15 and a caption 40 wide, the built-in captions give 40 + 15 + 15 + 16
    // = 86 by 25; own captions have no arrows and give 71 by 25.
    return {wide + arrows + fm.height() + 16, fm.height() + 10};
}

// Stacks rows 2, 4, 6... pixels wide around the centre, from the tip outwards. In a box 8 high,
// half is 4 and quarter 2: an up arrow fills rows 2 to 5 from the top, narrowest first, and a down
// arrow fills the same rows from 5 back to 2. A box less than 2 high draws nothing.
void CMoreLessButton::DrawArrow(QPainter& p, const QRect& r, bool up)
{
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    const int half = (bottom - top) / 2;
    const int quarter = (bottom - top) / 4;
    const int cx = left + (right - left + 1) / 2;
    for (int i = 1; i <= half; ++i) {
        const int y = up ? top + quarter + i - 1 : bottom - quarter - i;
        p.fillRect(cx - i, y, 2 * i, 1, Qt::black);
    }
}

void CMoreLessButton::paintEvent(QPaintEvent*)
{
    QImage buffer = faceBuffer(this);
    {
        // The inner block ends this painter before the buffer is copied to the widget below; the
        // other paint events do the same.
        QPainter p(&buffer);
        p.setFont(font());
        const QRect client = rect();
        drawPushBackground(this, p, PushButtonState(this), client);
        const QString text = caption();
        QString plain = text;
        plain.remove(QLatin1Char('&'));
        const QFontMetrics fm(font());
        const int h = fm.height();
        const bool arrows = m_strCollapsed.isEmpty();
        // Room for the arrows, one font height, is part of the rectangle, so that text and arrows
        // are centred as one.
        QRect textRect(0, 0, fm.horizontalAdvance(plain) + (arrows ? h : 0), h);
        textRect.moveCenter(client.center());
        if (isDown())
            textRect.translate(2, 2);
        const int right = textRect.left() + textRect.width();
        // A square of half the font height at the right end. With a height of 16 the box is 8 x 8
        // and starts 4 below the text top; its arrow covers rows 6 to 9, and the second, moved 4
        // further down, rows 10 to 13, so the two touch without overlapping.
        const QRect arrowBox = box(right - h / 2, textRect.top(), right, textRect.top() + h / 2).translated(0, h / 4);
        p.setPen(isEnabled() ? palette().color(QPalette::ButtonText)
                             : palette().color(QPalette::Disabled, QPalette::ButtonText));
        // Takes the text with its ampersand, which this flag turns into the underline; the
        // stripped copy serves only for measuring.
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
        if (!arrows) {
        } else if (m_bCollapsed) {
            DrawArrow(p, arrowBox, false);
            DrawArrow(p, arrowBox.translated(0, h / 4), false);
        } else {
            DrawArrow(p, arrowBox.translated(0, h / 4), true);
            DrawArrow(p, arrowBox, true);
        }
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = client.adjusted(3, 3, -3, -3);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }
    QPainter(this).drawImage(0, 0, buffer);
}

// --- CUpDownArrowButton ------------------------------------------------------------------

CUpDownArrowButton::CUpDownArrowButton(QWidget* parent) : QPushButton(parent)
{
    // Qt no longer clears the background before a paint, so paintEvent must go on covering the
    // whole widget with its buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize CUpDownArrowButton::sizeHint() const
{
    const int s = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {s, s};
}

void CUpDownArrowButton::paintEvent(QPaintEvent*)
{
    QImage buffer = faceBuffer(this);
    {
        QPainter p(&buffer);
        QStyleOptionButton bevel;
        bevel.initFrom(this);
        bevel.rect = rect();
        bevel.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &bevel, &p, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        // Taken from the height for all four sides: a button 16 high has an inset of 4 and leaves
        // 8 for the arrow.
        const int inset = std::max(2, height() / 4);
        arrow.rect = rect().adjusted(inset, inset, -inset, -inset);
        if (isDown())
            arrow.rect.translate(1, 1);
        // Any direction other than 1 points down.
        style()->drawPrimitive(m_nDirection == 1 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &arrow, &p, this);
    }
    QPainter(this).drawImage(0, 0, buffer);
}

// --- CDropArrowButton --------------------------------------------------------------------

CDropArrowButton::CDropArrowButton(QWidget* parent) : QPushButton(parent) {}

void CDropArrowButton::SetImages(int bitmapId, int imageWidth, int growth, uint32_t transparent)
{
    Q_UNUSED(growth);
    SetImages(LoadBitmapResource(bitmapId, transparent), imageWidth);
}

// Keeps only the first picture of the strip, cut to the strip's width if that is smaller. A null
// strip or a width of 0 or less drops the picture, and the button then sizes and paints itself as
// a scroll arrow.
void CDropArrowButton::SetImages(const QImage& strip, int imageWidth)
{
    if (strip.isNull() || imageWidth <= 0)
        m_Image = QImage();
    else
        m_Image = strip.copy(0, 0, std::min(imageWidth, strip.width()), strip.height());
    updateGeometry();
    update();
}

void CDropArrowButton::ToggleState()
{
    m_nState = m_nState == 0 ? 1 : 0;
    update();
}

QSize CDropArrowButton::sizeHint() const
{
    // Leaves 3 pixels on each side, matching the offset at which paintEvent puts the picture.
    if (!m_Image.isNull())
        return m_Image.size() + QSize(6, 6);
    const int s = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {s, s};
}

void CDropArrowButton::paintEvent(QPaintEvent*)
{
    QImage buffer = faceBuffer(this);
    {
        QPainter p(&buffer);
        CVisualStyles& styles = ButtonVisualStyles();
        if (!m_Image.isNull()) {
            drawPushBackground(this, p, PushButtonState(this), rect());
            p.drawImage(QPoint(3, 3), m_Image);
        } else {
            // DrawScrollArrowButton has its own state numbers, so PushButtonState() does not serve
            // here. Pressed beats hover, and focus makes no difference.
            const int state = isDown() ? 7 : underMouse() ? 6 : 5;
            HTHEME theme = styles.OpenScrollBarTheme(this);
            styles.DrawScrollArrowButton(state, p, theme, rect());
            styles.CloseThemeData(theme);
        }
    }
    QPainter(this).drawImage(0, 0, buffer);
}

// --- CImageListButton --------------------------------------------------------------------

CImageListButton::CImageListButton(QWidget* parent) : QPushButton(parent) {}

void CImageListButton::SetBitmap(int bitmapId) { SetBitmap(LoadBitmapResource(bitmapId)); }

void CImageListButton::SetBitmap(const QImage& bitmap)
{
    m_Bitmap = bitmap;
    updateGeometry();
    update();
}

void CImageListButton::SetImageIndex(int index)
{
    m_nStateIndex = index;
    update();
}

QSize CImageListButton::sizeHint() const
{
    if (m_Bitmap.isNull())
        return QPushButton::sizeHint();
    // The bitmap holds two pictures side by side, so only half its width counts: 32 x 16 asks for
    // 26 x 24, or the standard button size where that is larger.
    return QSize(m_Bitmap.width() / 2 + 10, m_Bitmap.height() + 8).expandedTo(QPushButton::sizeHint());
}

// Index 1 selects the right half and any other value the left; pressing swaps them for as long as
// the button is down. With a bitmap 32 wide in a client 40 wide, the picture starts at (40 - 16) /
// 2 - 1 = 11.
void CImageListButton::DrawImage(QPainter& p, bool pressed, int clientWidth)
{
    if (m_Bitmap.isNull())
        return;
    const int half = m_Bitmap.width() / 2;
    int index = m_nStateIndex == 1 ? 1 : 0;
    if (pressed)
        index = 1 - index;
    const int x = (clientWidth - half) / 2 - 1;
    const int y = (height() - m_Bitmap.height()) / 2;
    p.drawImage(QPoint(x, y), m_Bitmap, QRect(index * half, 0, half, m_Bitmap.height()));
}

void CImageListButton::paintEvent(QPaintEvent*)
{
    QImage buffer = faceBuffer(this);
    // A disabled button shows the bare face colour, without background or picture.
    if (isEnabled()) {
        QPainter p(&buffer);
        drawPushBackground(this, p, PushButtonState(this), rect());
        DrawImage(p, isDown(), width());
    }
    QPainter(this).drawImage(0, 0, buffer);
}

// --- CLegendButton -----------------------------------------------------------------------

CLegendButton::CLegendButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

// A count outside 0 to 23 empties the legend; it is not cut to the nearest limit. The values in
// use restart at 0 while the texts stay, so set the count first and the values after it.
void CLegendButton::SetEntryCount(int n)
{
    m_nCount = n > 23 || n < 0 ? 0 : n;
    for (int i = 0; i < m_nCount; ++i)
        m_Words[size_t(i)] = 0;
}

// An index at or past the current count is ignored. Storing a value or text does not repaint; it
// shows at the next paint.
void CLegendButton::SetEntryValue(int index, ReadingWord word)
{
    if (index >= 0 && index < m_nCount)
        m_Words[size_t(index)] = word;
}

void CLegendButton::SetEntryText(int index, const QString& text)
{
    if (index >= 0 && index < m_nCount)
        m_Texts[size_t(index)] = text;
}

// Checked against the array size and not the count, so entries beyond the current count can still
// be read.
ReadingWord CLegendButton::GetEntryValue(int index) const
{
    return index >= 0 && index < kMaxWords ? m_Words[size_t(index)] : 0;
}

QString CLegendButton::GetEntryText(int index) const
{
    return index >= 0 && index < kMaxWords ? m_Texts[size_t(index)] : QString();
}

QSize CLegendButton::sizeHint() const { return {std::max(1, m_nCount) * 48, 140}; }

namespace {
// Shared by ColumnAt() and paintEvent, so that the text rows laid out are as high as the text
// drawn in them.
QFont legendFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    return f;
}
}  // namespace

// Splits the client into equal columns, each with a name row on top, a value row at the bottom and
// the bar between. Without entries it returns a zeroed column, which also avoids a division by
// zero.
CLegendButton::Column CLegendButton::ColumnAt(int index, const QSize& size) const
{
    Column c{};
    if (m_nCount <= 0)
        return c;
    // The client area less 1 all round, then 1 more at the right and bottom.
    const int left = 1, top = 1, right = size.width() - 2, bottom = size.height() - 2;
    // For 4 entries in a width of 203, w is (201 - 1) / 4 = 50, and column 1 runs from 52 to 98
    // once 2 is taken off each side.
    const int w = (right - left) / m_nCount;
    int cl = index * w, cr = (index + 1) * w, ct = top, cb = bottom;
    cl += 2, cr -= 2, ct += 2, cb -= 2;
    const int th = QFontMetrics(legendFont()).height();
    c.name = box(cl, ct, cr, ct + th);
    c.value = box(cl, cb - th, cr, cb);
    int bl = cl, br = cr;
    const int bt = ct + th, bb = cb - th;
    // Up to six entries, the bar takes about the middle half of its column; with more, it needs
    // the full width.
    if (m_nCount <= 6) {
        const int quarter = (br - bl) / 4;
        bl += quarter;
        br -= quarter;
    }
    c.bar = box(bl, bt, br, bb);
    // Inside the sunken frame.
    int il = bl + 1, ir = br - 1;
    const int it = bt + 1, ib = bb - 1;
    c.insideTop = it;
    c.insideBottom = ib;
    c.height = ib - it;
    c.y0 = ib - 1;
    const int iw = ir - il;
    // The lit area is two strips with a gap between. In the example of column 1 above, the inside
    // runs from 64 to 86, so iw is 22: the strips cover 66 to 73 and 77 to 84.
    c.xL = il + iw * 9 / 20;
    c.xR = ir - iw * 9 / 20;
    il += iw / 10;
    ir -= iw / 10;
    c.insideLeft = il;
    c.insideRight = ir;
    return c;
}

// Maps a reading of 0 to 100 onto the bar height. `over` has a limit of its own, 66.66 for kind 1
// and 100 for the others: at height 90, a value of 70 gives level 63 for both kinds 1 and 3, but
// sets `over` only for kind 1. An invalid reading gives 0 and clears `over`.
int CLegendButton::Level(ReadingWord word, int height, bool* over)
{
    if (over)
        *over = false;
    if (!IsValidReading(word))
        return 0;
    const uint32_t kind = ReadingKind(word);
    const double value = kind == 1 ? DecodeTemperature(word) : kind == 3 ? DecodeHumidity(word) : 0.0;
    const double factor = kind == 1 ? 0.6666 : 1.0;
    if (over)
        *over = value > 100.0 * factor;
    const int level = int(height * value / 100.0);
    // Values below 0 or above 100 stay within the bar. The inner max keeps the upper limit from
    // dropping below the lower one, which std::clamp does not allow.
    return std::clamp(level, 0, std::max(0, height));
}

QString CLegendButton::ValueText(ReadingWord word)
{
    std::string text;
    // An error reading goes to the default branch whatever its kind, so no unit is added to it.
    switch (IsErrorReading(word) ? 0u : ReadingKind(word)) {
    case 1: {
        const int unit = DefaultTemperatureUnit();
        FormatTemperature(text, word, unit);
        std::string unitText;
        TemperatureUnitText(unitText, unit);
        text += unitText;
        break;
    }
    case 3: FormatPercentReading(text, word); break;
    case 8: FormatPlainReading(text, word); text += "GU"; break;
    default: FormatTemperature(text, word, DefaultTemperatureUnit()); break;
    }
    return QString::fromStdString(text);
}

void CLegendButton::paintEvent(QPaintEvent*)
{
    QImage buffer = faceBuffer(this);
    {
        QPainter p(&buffer);
        p.setFont(legendFont());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        for (int i = 0; i < m_nCount; ++i) {
            const Column c = ColumnAt(i, size());
            const QString name = m_Texts[size_t(i)].isEmpty() ? QString::number(i + 1) : m_Texts[size_t(i)];
            p.drawText(c.name, Qt::AlignCenter | Qt::TextSingleLine, name);
            p.drawText(c.value, Qt::AlignCenter | Qt::TextSingleLine, ValueText(m_Words[size_t(i)]));
            // Sunken frame, black inside.
            const QRect& b = c.bar;
            // No room for a frame; the name and value are already drawn by now.
            if (b.width() < 2 || b.height() < 2)
                continue;
            p.fillRect(b.left(), b.top(), b.width(), 1, kGrey);
            p.fillRect(b.left(), b.top(), 1, b.height(), kGrey);
            p.fillRect(b.left(), b.bottom(), b.width(), 1, QColor(220, 220, 220));
            p.fillRect(b.right(), b.top(), 1, b.height(), QColor(220, 220, 220));
            p.fillRect(b.adjusted(1, 1, -1, -1), Qt::black);
            bool over = false;
            const int level = Level(m_Words[size_t(i)], c.height, &over);
            const QColor lit = over ? QColor(255, 0, 0) : QColor(0, 255, 0);
            for (int t = 1; t < c.height; t += 3) {
                const QColor colour = t < level ? lit : QColor(0, 127, 0);
                const int y = c.y0 - t;
                // In a narrow column the strips can shrink to nothing and are then left out.
                if (c.xL > c.insideLeft)
                    p.fillRect(c.insideLeft, y, c.xL - c.insideLeft, 1, colour);
                if (c.insideRight > c.xR)
                    p.fillRect(c.xR, y, c.insideRight - c.xR, 1, colour);
            }
        }
    }
    QPainter(this).drawImage(0, 0, buffer);
}

// --- CStateImageButton -------------------------------------------------------------------

CStateImageButton::CStateImageButton(QWidget* parent) : QPushButton(parent) {}

void CStateImageButton::SetState(int state)
{
    m_nState = state;
    update();
}

// Cycles 0, 1, 2, 3 and back to 0; a negative state also restarts at 0.
void CStateImageButton::NextState() { SetState(m_nState >= 3 || m_nState < 0 ? 0 : m_nState + 1); }

void CStateImageButton::paintEvent(QPaintEvent*)
{
    if (!m_bLoaded) {
        // Set before loading, so a strip that fails to load is not tried again at every paint. The
        // fixed size is applied before the buffer is made, which takes its size from the widget.
        m_bLoaded = true;
        m_Strip = LoadBitmapResource(kStripId, 0xFFFFFFFF);
        setFixedSize(m_nImageWidth + 6, m_nImageHeight + 6);
    }
    QImage buffer = faceBuffer(this);
    {
        QPainter p(&buffer);
        // The disabled look is the fifth picture of the strip, which NextState() never selects.
        const int index = isEnabled() ? m_nState : 4;
        QRect area = rect();
        const bool pressed = isDown();
        // Only the left and top edges move, so the centred picture shifts by 1, not 2: in a button
        // 22 wide, a picture 16 wide goes from x = 3 to x = 4.
        if (pressed)
            area.adjust(2, 2, 0, 0);
        const QPoint at(area.left() + (area.width() - m_nImageWidth) / 2,
                        area.top() + (area.height() - m_nImageHeight) / 2);
        // Without a strip, or with a negative state, only the frame is drawn.
        if (!m_Strip.isNull() && index >= 0)
            p.drawImage(at, m_Strip, QRect(index * m_nImageWidth, 0, m_nImageWidth, m_nImageHeight));
        // Double frame: outer and inner, raised or sunken.
        const int w = width(), h = height();
        const QColor outerTL = pressed ? QColor(Qt::black) : QColor(Qt::white);
        const QColor outerBR = pressed ? QColor(Qt::white) : QColor(Qt::black);
        const QColor innerTL = pressed ? kGrey : kLightGrey;
        const QColor innerBR = pressed ? kLightGrey : kGrey;
        // Right and bottom are exclusive. The `br` lines come last and so own the top right and
        // bottom left corners.
        auto frame = [&p](int l, int t, int r, int b, const QColor& tl, const QColor& br) {
            p.fillRect(l, t, r - l, 1, tl);
            p.fillRect(l, t, 1, b - t, tl);
            p.fillRect(l, b - 1, r - l, 1, br);
            p.fillRect(r - 1, t, 1, b - t, br);
        };
        frame(0, 0, w, h, outerTL, outerBR);
        frame(1, 1, w - 1, h - 1, innerTL, innerBR);
    }
    QPainter(this).drawImage(0, 0, buffer);
}

}  // namespace qrv::ui
