/*
 * Draws a product picture to scale with its probe positions, for the screen and for paper. Load
 * copies picture, size, options and markers out of the layout; one of the Compute...Layout calls
 * then places the picture rectangle, and only after that do the drawing methods have coordinates
 * to work with. LengthToPoint and PointToLength convert between product lengths and that
 * rectangle, and scales, markers and hit rectangles all rest on it. The probe table and its text
 * form take their rows from one shared helper. DrawProbeImage runs the whole sequence for a report
 * and puts the documents' modified flags back afterwards.
 */
#include "views/probeimage/probeimage.h"

#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/controls/colorref.h"
#include "ui/controls/pictureobject.h"
#include "ui/controls/uitexts.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

using qrv::Colour;
using qrv::Rect;
using qrv::rgb;
using qrv::gdi::DC;
using qrv::ui::ResourceText;

namespace {

constexpr int kFeatureTwinChannels = 12;  // the dew-point variant: no edge labels

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string formatLength(int mm, int unit, int decimals)
{
    std::string text;
    qrv::FormatLength(text, mm, unit, decimals);
    return text;
}

QString unitName(int unit)
{
    std::string text;
    qrv::LengthUnitText(text, unit);
    return q(text);
}

// Style 0 and unknown numbers fall to a solid line, so a grid line is drawn whatever the layout
// holds.
qrv::gdi::PenStyle penStyle(int style)
{
    using qrv::gdi::PenStyle;
    switch (style) {
    case 1: return PenStyle::Dash;
    case 2: return PenStyle::Dot;
    case 3: return PenStyle::DashDot;
    case 4: return PenStyle::DashDotDot;
    default: return PenStyle::Solid;
    }
}

int textWidth(DC& dc, const QString& text) { return dc.GetTextExtent(text).cx; }

int lineHeight(DC& dc)
{
    const qrv::gdi::TextMetrics tm = dc.GetTextMetrics();
    return tm.height + tm.externalLeading;
}

// An arrow head with its tip `tip`, pointing left (dx = -1) or down (dy = 1).
void arrowHead(DC& dc, QPoint tip, int dx, int dy, int h)
{
    // The tip is the first corner; the base lies h / 2 behind it and is h wide. A nonzero dx
    // decides alone and dy is then ignored. With tip (100, 50), dx = -1 and h = 20 the base
    // corners are (110, 40) and (110, 60).
    qrv::Point pts[3];
    pts[0] = {tip.x(), tip.y()};
    if (dx != 0) {
        pts[1] = {tip.x() - dx * h / 2, tip.y() - h / 2};
        pts[2] = {tip.x() - dx * h / 2, tip.y() + h / 2};
    } else {
        pts[1] = {tip.x() - h / 2, tip.y() - dy * h / 2};
        pts[2] = {tip.x() + h / 2, tip.y() - dy * h / 2};
    }
    dc.Polygon(pts, 3);
}

// The four 20 x 20 icons of the special channels, drawn once.
QImage markerIcons()
{
    static QImage strip;
    if (!strip.isNull())
        return strip;
    // Four cells of 20 pixels side by side; DrawMarkers cuts out cell n at x = n * 20.
    strip = QImage(80, 20, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    // The order must match the icon numbers given in RebuildMarkers: 0 tagged, 1 humidity, 2 air
    // temperature channel, 3 dew point. Reordering one side alone shows the wrong sign on the
    // markers.
    const char* glyphs[4] = {"\xCE\x94", "%", "A", "D"};  // difference, humidity, air, dew point
    const QColor colours[4] = {QColor(128, 0, 128), QColor(0, 0, 200), QColor(200, 0, 0), QColor(0, 128, 128)};
    for (int i = 0; i < 4; ++i) {
        p.setPen(colours[i]);
        p.drawText(QRect(i * 20, 0, 20, 20), Qt::AlignCenter, QString::fromUtf8(glyphs[i]));
    }
    return strip;
}

}  // namespace

// --- Options and scales ----------------------------------------------------------------------

ProbePrintOptions ProbePrintOptions::Read()
{
    // With nothing stored, the backdrop is left off paper, while marker colours and disabled
    // probes are printed.
    ProbePrintOptions o;
    o.backfill = qrv::ReadSettingInt("Probe", "print_backfill", 0) != 0;
    o.colours = qrv::ReadSettingInt("Probe", "print_probes", 1) != 0;
    o.disabledProbes = qrv::ReadSettingInt("Probe", "print_disabled_probes", 1) != 0;
    return o;
}

void ProbePrintOptions::Write() const
{
    qrv::WriteSettingInt("Probe", "print_backfill", backfill ? 1 : 0);
    qrv::WriteSettingInt("Probe", "print_probes", colours ? 1 : 0);
    qrv::WriteSettingInt("Probe", "print_disabled_probes", disabledProbes ? 1 : 0);
}

// Picks the decimals from the whole extent, not from the single value, so every label of a scale
// has the same form. In unit 2 an extent of 999 gives two decimals, 1000 gives one and 15000 none.
int GetScaleDecimals(int extent, int unit)
{
    switch (unit) {
    case 1: return extent < 150 ? 1 : 0;                                     // cm
    case 2: return extent < 1000 ? 2 : extent < 15000 ? 1 : 0;               // m
    case 4: return extent < 4500 ? 1 : 0;                                    // feet
    default: return 0;
    }
}

// Returns a round distance between grid lines, or 0 when there is no room or no extent, which the
// callers take as "draw no scale". 1200 with 5 labels gives 240, reduced to 24 with factor 10,
// raised to 25 and returned as 250.
int ScaleStep(int extent, int labels)
{
    if (labels <= 0 || extent <= 0)
        return 0;
    int step = extent / labels;
    int factor = 1;
    // Leaves step between 0 and 49, so the search below always finds an entry, at the latest 50. A
    // step of 0, from an extent smaller than the label count, becomes 10, the smallest result.
    while (step > 49) {
        step /= 10;
        factor *= 10;
    }
    for (int nice : {10, 20, 25, 50})
        if (nice >= step) {
            step = nice;
            break;
        }
    return step * factor;
}

// --- Loading ---------------------------------------------------------------------------------

CProbeImageDrawing::CProbeImageDrawing() = default;
// Defaulted here, where the picture and SVG classes are complete types, because the owning
// pointers need that to delete their objects.
CProbeImageDrawing::~CProbeImageDrawing() = default;

// Drops the picture and the markers only; size, options, colours and the picture's name keep their
// last values until the next Load.
void CProbeImageDrawing::Unload()
{
    m_bLoaded = false;
    m_pPicture.reset();
    m_pSvg.reset();
    m_image = QImage();
    m_markers.clear();
}

void CProbeImageDrawing::Load(CProbeDocument* layout, CProfileDocument* profile)
{
    // A missing layout counts as an unload, so no picture or marker of an earlier document stays
    // behind.
    if (!layout) {
        Unload();
        return;
    }
    CSubDocument::PreserveModified keep(*layout);  // reading marks nothing
    m_nUnit = std::clamp(int(layout->GetLayoutValue(5)), 0, 5);
    std::string name;
    layout->GetImageName(name);
    LoadPicture(name);
    LoadArea(*layout);
    LoadOptions(*layout);
    LoadGridlines(*layout);
    RebuildMarkers(*layout, profile);
    m_bLoaded = true;
}

// Fills at most one of three holders: an SVG renderer, a QImage, or the picture object for
// everything else. drawPicture asks for the first two before it turns to the picture object.
void CProbeImageDrawing::LoadPicture(const std::string& name)
{
    m_strPicture = name;
    // DrawBackground does nothing while this pointer is null. Creating the object before the name
    // is looked at lets frame, arrows and scales appear for a layout without a picture.
    m_pPicture = std::make_unique<CPictureObject>();  // exists also when the file does not load
    m_pSvg.reset();
    m_image = QImage();
    if (name.empty())
        return;
    const QString suffix = QFileInfo(q(name)).suffix().toLower();
    // An SVG never reaches the picture object. If the renderer rejects the file, m_pSvg stays null
    // and the drawing shows the backdrop alone.
    if (suffix == QLatin1String("svg") || suffix == QLatin1String("svgz")) {
        auto svg = std::make_unique<QSvgRenderer>(q(name));
        if (svg->isValid())
            m_pSvg = std::move(svg);
        return;
    }
    // The picture object gets the first try. Qt's reader steps in only when that fails and the
    // suffix is exactly "jpeg"; a failed file with another suffix, "jpg" included, gets no second
    // try.
    if (!m_pPicture->LoadFile(name) && suffix == QLatin1String("jpeg"))
        m_image = QImageReader(q(name)).read();
}

bool CProbeImageDrawing::HasPicture() const
{
    return m_pSvg || !m_image.isNull() || (m_pPicture && !m_pPicture->IsEmpty());
}

void CProbeImageDrawing::LoadArea(CProbeDocument& layout)
{
    // Negative sizes become 0, the value that the layout, both conversions and DrawMarkers test
    // for as "no size known".
    m_nWidth = std::max(0, int(layout.GetLayoutValue(1)));
    m_nHeight = std::max(0, int(layout.GetLayoutValue(2)));
}

void CProbeImageDrawing::LoadOptions(CProbeDocument& layout)
{
    m_bStretch = layout.GetLayoutValue(4) != 0;
    m_bLightly = layout.GetLayoutValue(13) != 0;
    m_bDisplay = layout.IsImageDisplayed();
    // The flow direction indexes the turn table in drawEdgeLabels and selects the tag corners, so
    // it has to stay within 0 to 3.
    m_nFlow = std::clamp(layout.GetFlowDirection(), 0, 3);
    m_bEdgeLabels = layout.GetLayoutValue(7) != 0 && !qrv::HasProductFeature(kFeatureTwinChannels);
}

void CProbeImageDrawing::LoadGridlines(CProbeDocument& layout)
{
    int flag = 0;
    // The two label sides are coded differently: value 12 puts the width labels on top when it is
    // 0, while value 11 puts the height labels on the left only when it is 1. A layout of zeros
    // thus has labels on top and on the right.
    m_bVGrid = layout.GetLayoutValue(9) != 0;
    m_bVLabelsTop = layout.GetLayoutValue(12) == 0;
    m_nVStyle = layout.GetLayoutValue(14);
    m_vColour = layout.GetDisplayColour(1, flag);
    m_bHGrid = layout.GetLayoutValue(10) != 0;
    m_bHLabelsLeft = layout.GetLayoutValue(11) == 1;
    m_nHStyle = layout.GetLayoutValue(15);
    m_hColour = layout.GetDisplayColour(0, flag);
    // Colours used later by index: 2 is the outline and text of markers and edge tags, 3 their
    // fill, 4 the backdrop behind the picture and 5 the fill of disabled probes. 0 and 1 are the
    // grid colours already taken above.
    for (int i = 0; i < 6; ++i)
        m_colours[i] = layout.GetDisplayColour(i, flag);
}

void CProbeImageDrawing::RebuildMarkers(CProbeDocument& layout, CProfileDocument* profile)
{
    // A negative count gives no markers, and the upper bound limits what a damaged layout can make
    // the two lists allocate.
    const int count = std::clamp(int(layout.GetLayoutValue(6)), 0, 4096);
    m_markers.assign(count, {});
    m_probeColours.assign(count, 0);
    // Only channels without an icon use up a number. If the second of three channels measures
    // humidity, the markers read 1, icon, 2.
    int next = 1;
    for (int p = 0; p < count; ++p) {
        CProbeMarker& m = m_markers[p];
        int32_t x = 0, y = 0;
        layout.GetProbePosition(p, &x, &y);
        m.x = x;
        m.y = y;
        m.enabled = layout.IsProbeEnabled(p);
        m.air = layout.IsAirProbe(p);
        m.airChannel = layout.IsAirTemperatureChannel(p);
        m.humidity = layout.IsChannelKind(p, 3);
        m.tagged = layout.GetProbeTag13(p) != 0;
        // The first match wins, in the order dew point, air temperature, tagged, humidity. What is
        // left gets a number above 0, and that is how markerRect and DrawMarkers tell a numbered
        // marker from an icon. Without a profile the dew point test is skipped.
        if (profile && profile->IsDewPointProbe(p))
            m.icon = 3;
        else if (m.airChannel)
            m.icon = 2;
        else if (m.tagged)
            m.icon = 0;
        else if (m.humidity)
            m.icon = 1;
        else
            m.number = next++;
        int flag = 0;
        m_probeColours[p] = layout.GetProbeColour(p, flag);
    }
}

// Refreshes position, enabled state and air flag of one probe. Icon, number and colour stay as
// RebuildMarkers set them, because a change of kind can shift the numbers of all later probes. An
// index outside the list is ignored.
void CProbeImageDrawing::UpdateMarker(CProbeDocument& layout, int p)
{
    if (p < 0 || p >= int(m_markers.size()))
        return;
    int32_t x = 0, y = 0;
    layout.GetProbePosition(p, &x, &y);
    m_markers[p].x = x;
    m_markers[p].y = y;
    m_markers[p].enabled = layout.IsProbeEnabled(p);
    m_markers[p].air = layout.IsAirProbe(p);
}

// --- Layout ----------------------------------------------------------------------------------

bool CProbeImageDrawing::ComputeScreenLayout(const Rect& client, int h)
{
    // The layout functions keep two rectangles: m_area, the room given, and m_picture, the
    // product's place inside it. The strip of 5 * h / 2 handed on leaves space for arrows and
    // scale labels, 40 units for h = 16.
    m_area = client;
    return finishLayout(5 * h / 2, false);
}

bool CProbeImageDrawing::ComputePageLayout(const Rect& page, const Rect& margins, int h, int probes)
{
    // The margins hold a distance for each side, not coordinates, which is why right and bottom
    // are subtracted. A further 3 * h stays free at the top.
    m_area = Rect{margins.left, 3 * h + margins.top, page.right - margins.right, page.bottom - 5 * h / 4 - margins.bottom};
    // Reserves table rows of 5 * h / 4 below the picture, the same height that DrawProbeTable
    // uses. The six rows beyond the probes make room for the title row, the gaps and the two lines
    // of text. With h = 100 and 6 probes that is 1500 units.
    m_area.bottom -= (probes + 6) * 5 * h / 4;
    const Rect whole = m_area;
    const bool ok = finishLayout(5 * h / 2, true);
    m_area = whole;  // the table below uses the whole area
    return ok;
}

bool CProbeImageDrawing::ComputeRectLayout(const Rect& rect, int h)
{
    m_area = Rect{rect.left, rect.top, rect.right - h, rect.bottom};
    const Rect whole = m_area;
    const bool ok = finishLayout(5 * h / 2, true);
    m_area = whole;
    return ok;
}

// Insets the area and fits the product into it without distortion. s is the least strip on the
// left and top; m is 5 percent of the larger side, but at least 15. An area of 1000 x 600 at the
// origin with s = 40 gives m = 50 and an inner rectangle from (50, 50) to (950, 555).
bool CProbeImageDrawing::finishLayout(int s, bool paper)
{
    Rect a = m_area;
    if (s > 0) {
        const int m = std::max({a.height() * 5 / 100, a.width() * 5 / 100, 15});
        a.left += std::max(s, m);
        a.top += std::max(s, m);
        a.right -= m;
        a.bottom -= m - 5;
    }
    m_picture = a;
    (void)paper;
    // False means the scale could not be worked out; m_picture is then the whole inner rectangle,
    // already set above.
    if (a.height() < 5 || a.width() < 5 || m_nWidth == 0 || m_nHeight == 0)
        return false;
    // The products below are formed in 64 bits, since printer units times a product size can
    // exceed an int.
    const int64_t W = m_nWidth, H = m_nHeight;
    // Fills the width first for a wide product and the height first otherwise, then changes to the
    // other side if the result sticks out. In an inner rectangle of 900 x 505 a product of 2000 x
    // 1500 would need a height of 675, so the height becomes 505 and the width 505 * 2000 / 1500 =
    // 673.
    if (H < W) {
        m_picture.bottom = a.top + int(a.width() * H / W);
        if (m_picture.height() > a.height()) {
            m_picture.bottom = a.bottom;
            m_picture.right = a.left + int(a.height() * W / H);
        }
    } else {
        m_picture.right = a.left + int(a.height() * W / H);
        if (m_picture.width() > a.width()) {
            m_picture.right = a.right;
            m_picture.bottom = a.top + int(a.width() * H / W);
        }
    }
    return true;
}

QPoint CProbeImageDrawing::LengthToPoint(int x, int y) const
{
    // Without a size every length maps to the picture's top-left corner, which avoids a division
    // by zero.
    if (m_nWidth == 0 || m_nHeight == 0)
        return {m_picture.left, m_picture.top};
    return {m_picture.left + int(int64_t(m_picture.width()) * x / m_nWidth),
            m_picture.top + int(int64_t(m_picture.height()) * y / m_nHeight)};
}

bool CProbeImageDrawing::PointToLength(QPoint p, int& x, int& y) const
{
    // On false x and y are left untouched, so the caller must check the result before using them.
    if (m_nWidth == 0 || m_nHeight == 0 || m_picture.width() <= 0 || m_picture.height() <= 0)
        return false;
    // Adding 0.499 before the cut rounds to the nearest length, with an exact half going down:
    // pixel 3 of a 400 wide picture of a 1000 long product is 7.5 and gives 7. Points outside the
    // picture are not limited, so lengths below 0 or beyond the product can come back.
    x = int(double(p.x() - m_picture.left) * m_nWidth / m_picture.width() + 0.499);
    y = int(double(p.y() - m_picture.top) * m_nHeight / m_picture.height() + 0.499);
    return true;
}

// --- Drawing ---------------------------------------------------------------------------------

void CProbeImageDrawing::DrawBackground(DC& dc, bool paper, int h)
{
    // Needs a Load first, which creates m_pPicture, and a computed layout. Areas of 15 units or
    // less are left blank.
    if (!m_pPicture || m_area.width() <= 15 || m_area.height() <= 15)
        return;
    const Rect& r = m_picture;
    drawPicture(dc, paper);
    // The 3-D frame: white top and left, black bottom and right.
    const Rect f{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    // On paper the light edge is grey, since a white line would vanish on white paper.
    dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, 1, paper ? rgb(127, 127, 127) : rgb(255, 255, 255)));
    dc.MoveTo(f.left, f.bottom);
    dc.LineTo(f.left, f.top);
    dc.LineTo(f.right, f.top);
    dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, 1, 0));
    dc.LineTo(f.right, f.bottom);
    dc.LineTo(f.left, f.bottom);
    dc.SetBkMode(qrv::gdi::BkMode::Transparent);
    dc.SetTextColor(0);
    drawArrows(dc, h);
    // R is the picture grown by 3 * h / 2 and band lies h / 2 inside it, so the scale labels get a
    // strip about h wide around the picture. With h = 16 these are 24 and 16 units.
    const Rect R{r.left - 3 * h / 2, r.top - 3 * h / 2, r.right + 3 * h / 2, r.bottom + 3 * h / 2};
    const Rect band{R.left + h / 2, R.top + h / 2, R.right - h / 2, R.bottom - h / 2};
    if (m_bVGrid)
        drawWidthScale(dc, band, h);
    if (m_bHGrid)
        drawHeightScale(dc, band, h);
    if (m_bEdgeLabels)
        drawEdgeLabels(dc, paper);
}

void CProbeImageDrawing::drawPicture(DC& dc, bool paper)
{
    const Rect& r = m_picture;
    const Colour backdrop = m_colours[4];
    // The screen always gets the backdrop; paper gets it only when the print option asks for it.
    const bool fill = !paper || m_print.backfill;
    if (!m_bDisplay || !HasPicture()) {
        if (fill)
            dc.FillSolidRect(r, backdrop);
        return;
    }
    if (m_pSvg || !m_image.isNull()) {
        if (fill)
            dc.FillSolidRect(r, backdrop);
        QSize own = m_pSvg ? m_pSvg->defaultSize() : m_image.size();
        Rect dst = r;
        // Compares the two aspect ratios by cross multiplication, so nothing is lost to rounding.
        // An 800 x 400 picture in a 400 x 300 rectangle has 160000 <= 240000, so it takes the full
        // width and a height of 200.
        if (!m_bStretch && own.width() > 0 && own.height() > 0) {
            // Own aspect at the top-left.
            if (int64_t(r.width()) * own.height() <= int64_t(r.height()) * own.width())
                dst.bottom = r.top + int(int64_t(r.width()) * own.height() / own.width());
            else
                dst.right = r.left + int(int64_t(r.height()) * own.width() / own.height());
        }
        // The target size in device pixels, at least 1 x 1, so that an SVG is rendered at the
        // device's own resolution instead of being enlarged afterwards.
        const QSize device(std::max(1, dc.LPtoDP(qrv::Size{dst.width(), 0}).cx),
                           std::max(1, dc.LPtoDP(qrv::Size{0, dst.height()}).cy));
        QImage image = m_image;
        if (m_pSvg) {
            image = QImage(device, QImage::Format_ARGB32_Premultiplied);
            // The image starts transparent, so a backdrop painted before shows through wherever
            // the SVG draws nothing.
            image.fill(Qt::transparent);
            QPainter p(&image);
            m_pSvg->render(&p);
        }
        if (!m_pSvg && !m_bLightly && image.size() != device) {
            // Scaled without blending unless the picture is to be drawn
            // lightly (smoothed), as the device would scale it.
            image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        dc.DrawImage(dst, image);
        return;
    }
    if (m_pPicture->GetMetafile()) {
        if (fill)
            dc.FillSolidRect(r, backdrop);
        // Without a backdrop on paper the picture object must blend against white, or the backdrop
        // colour would come through after all.
        m_pPicture->SetBackColour(paper && !m_print.backfill ? rgb(255, 255, 255) : backdrop);
        m_pPicture->DrawSimple(dc, r, m_bStretch);
        return;
    }
    if (!m_bStretch && fill)
        dc.FillSolidRect(r, backdrop);  // the strip the picture leaves free
    m_pPicture->SetBackColour(paper && !m_print.backfill ? rgb(255, 255, 255) : backdrop);
    m_pPicture->DrawSimple(dc, r, m_bStretch);
}

void CProbeImageDrawing::drawArrows(DC& dc, int h)
{
    const Rect& r = m_picture;
    const Rect R{r.left - 3 * h / 2, r.top - 3 * h / 2, r.right + 3 * h / 2, r.bottom + 3 * h / 2};
    // Both arrows have this length, a fifth of the outer width, and start at the same point near
    // the top-right corner.
    const int l = R.width() / 5;
    const QPoint start(R.right - h, R.top);
    const QString unit = unitName(m_nUnit);
    dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, 1, 0));
    dc.SelectBrush(qrv::gdi::Brush(0));
    // Width: to the left.
    dc.MoveTo(start.x(), start.y());
    dc.LineTo(start.x() - l, start.y());
    // The tip lies h / 2 beyond the end of the shaft and the head is h / 2 deep, so its base meets
    // the shaft.
    const QPoint leftTip(start.x() - l - h / 2, start.y());
    arrowHead(dc, leftTip, -1, 0, h);
    const QString width = ResourceText(51300, "Width (%1)").arg(unit);
    const int tw = textWidth(dc, width);
    dc.SetTextAlign(qrv::gdi::TextAlign::Left | qrv::gdi::TextAlign::Top);
    // The label ends h / 4 before the tip and is centred on the shaft.
    dc.TextOut(leftTip.x() - tw - h / 4, start.y() - lineHeight(dc) / 2, width);
    // Height: downwards, its label turned to read upwards.
    dc.MoveTo(start.x(), start.y());
    dc.LineTo(start.x(), start.y() + l);
    const QPoint downTip(start.x(), start.y() + l + h / 2);
    arrowHead(dc, downTip, 0, 1, h);
    const QString height = ResourceText(51301, "Height (%1)").arg(unit);
    qrv::gdi::Font turned = dc.GetFont();
    // Escapement counts tenths of a degree anticlockwise, so 900 makes the text climb. Its origin
    // is then the lower end, hence the text width added to y below.
    turned.escapement = 900;
    turned.weight = 400;
    const qrv::gdi::Font old = dc.SelectFont(turned);
    dc.TextOut(start.x() - lineHeight(dc) / 2, downTip.y() + h + textWidth(dc, height), height);
    dc.SelectFont(old);
}

void CProbeImageDrawing::drawWidthScale(DC& dc, const Rect& band, int h)
{
    const int E = m_nWidth;
    const int d = GetScaleDecimals(E, m_nUnit);
    // The full extent stands for the widest label. At least 1 keeps the division below valid.
    const int labelWidth = std::max(1, textWidth(dc, q(formatLength(E, m_nUnit, d))));
    // Each label gets twice its width. A band of 400 and a label of 40 allow 5 labels, which for
    // an extent of 1200 gives lines at 0, 250, 500, 750 and 1000. A band too narrow for one label
    // gives 0 and no scale.
    const int step = ScaleStep(E, band.width() / (2 * labelWidth));
    if (step <= 0)
        return;
    dc.SelectPen(qrv::gdi::Pen(penStyle(m_nVStyle), 1, m_vColour));
    dc.SetTextAlign(qrv::gdi::TextAlign::Center | qrv::gdi::TextAlign::Top);
    const Rect& r = m_picture;
    for (int v = 0; v < E; v += step) {
        const int x = LengthToPoint(v, 0).x();
        const QString label = q(formatLength(v, m_nUnit, d));
        if (m_bVLabelsTop) {
            dc.MoveTo(x, r.top - h / 5);
            // The line runs h / 5 past the picture on the side with the labels, as a tick mark.
            dc.LineTo(x, r.bottom);
            dc.TextOut(x, band.top, label);
        } else {
            dc.MoveTo(x, r.top);
            dc.LineTo(x, r.bottom + h / 5);
            dc.TextOut(x, band.bottom - h, label);
        }
    }
    dc.SetTextAlign(qrv::gdi::TextAlign::Left | qrv::gdi::TextAlign::Top);
}

void CProbeImageDrawing::drawHeightScale(DC& dc, const Rect& band, int h)
{
    const int E = m_nHeight;
    const int d = GetScaleDecimals(E, m_nUnit);
    const int labelWidth = std::max(1, textWidth(dc, q(formatLength(E, m_nUnit, d))));
    // The labels stand beside each other in height: their room is the band's height.
    const int step = ScaleStep(E, band.height() / (2 * std::max(labelWidth / 2, lineHeight(dc))));
    if (step <= 0)
        return;
    dc.SelectPen(qrv::gdi::Pen(penStyle(m_nHStyle), 1, m_hColour));
    const Rect& r = m_picture;
    const int half = lineHeight(dc) / 2;
    for (int v = 0; v < E; v += step) {
        const int y = LengthToPoint(0, v).y();
        const QString label = q(formatLength(v, m_nUnit, d));
        if (m_bHLabelsLeft) {
            dc.MoveTo(r.left - h / 5, y);
            dc.LineTo(r.right, y);
            dc.SetTextAlign(qrv::gdi::TextAlign::Right | qrv::gdi::TextAlign::Top);
            // Right-aligned, so labels of different length all end the same distance from the
            // picture, clear of the tick.
            dc.TextOut(r.left - 2 * h / 5, y - half, label);
        } else {
            dc.MoveTo(r.left, y);
            dc.LineTo(r.right + h / 5, y);
            dc.SetTextAlign(qrv::gdi::TextAlign::Left | qrv::gdi::TextAlign::Top);
            dc.TextOut(r.right + 2 * h / 5, y - half, label);
        }
    }
    // Back to left and top, because DrawProbeTable writes its text without setting an alignment of
    // its own.
    dc.SetTextAlign(qrv::gdi::TextAlign::Left | qrv::gdi::TextAlign::Top);
}

void CProbeImageDrawing::drawEdgeLabels(DC& dc, bool paper)
{
    // Text turn in tenths of a degree for each flow direction: level, reading down, upside down,
    // reading up.
    static const int kTurn[4] = {0, -900, 1800, 900};
    qrv::gdi::Font font = paper ? dc.GetFont() : dc.PointFont(80);
    font.escapement = kTurn[m_nFlow];
    font.weight = 400;
    const qrv::gdi::Font old = dc.SelectFont(font);
    const QString texts[2] = {ResourceText(51302, "Leading Edge"), ResourceText(51303, "Trailing Edge")};
    const Rect& r = m_picture;
    for (int i = 0; i < 2; ++i) {
        const qrv::Size ext = dc.GetTextExtent(texts[i]);
        const bool upright = m_nFlow == 0 || m_nFlow == 2;
        // The extent is that of level text, so width and height change places when the text runs
        // up or down.
        const int w = upright ? ext.cx : ext.cy, ht = upright ? ext.cy : ext.cx;
        Rect tag;
        // Leading tag first, trailing second, by the direction of flow.
        const int corner = (m_nFlow * 2 + i) % 8;
        // Each direction owns two neighbouring cases, leading then trailing. Opposite directions
        // use the same two places with the tags exchanged: direction 0 has its leading tag above
        // the top right, direction 2 its trailing one.
        switch (corner) {
        case 0: tag = {r.right - w, r.top - ht - 3, r.right, r.top - 3}; break;        // above top-right
        case 1: tag = {r.left, r.bottom + 3, r.left + w, r.bottom + 3 + ht}; break;    // below bottom-left
        case 2: tag = {r.right + 3, r.bottom - ht, r.right + 3 + w, r.bottom}; break;  // right of bottom-right
        case 3: tag = {r.left - 3 - w, r.top, r.left - 3, r.top + ht}; break;          // left of top-left
        case 4: tag = {r.left, r.bottom + 3, r.left + w, r.bottom + 3 + ht}; break;    // below bottom-left
        case 5: tag = {r.right - w, r.top - ht - 3, r.right, r.top - 3}; break;        // above top-right
        case 6: tag = {r.left - 3 - w, r.top, r.left - 3, r.top + ht}; break;          // left of top-left
        default: tag = {r.right + 3, r.bottom - ht, r.right + 3 + w, r.bottom}; break; // right of bottom-right
        }
        // Two units of padding out of the gap of three, so the box stops short of the picture's
        // frame line.
        const Rect box{tag.left - 2, tag.top - 2, tag.right + 2, tag.bottom + 2};
        dc.FillSolidRect(box, m_colours[3]);
        dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, 1, paper ? rgb(127, 127, 127) : rgb(255, 255, 255)));
        dc.MoveTo(box.left, box.bottom - 1);
        dc.LineTo(box.left, box.top);
        dc.LineTo(box.right - 1, box.top);
        dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, 1, 0));
        dc.LineTo(box.right - 1, box.bottom - 1);
        dc.LineTo(box.left, box.bottom - 1);
        dc.SetTextColor(m_colours[2]);
        dc.SetTextAlign(qrv::gdi::TextAlign::Left | qrv::gdi::TextAlign::Top);
        // The text's origin is its top-left corner before turning.
        int x = tag.left, y = tag.top;
        // Text turns around its origin, so the origin moves to the corner of the tag where the
        // first letter's top-left ends up: top right when reading down, bottom right upside down,
        // bottom left when reading up.
        if (m_nFlow == 1) {
            x = tag.right;
        } else if (m_nFlow == 2) {
            x = tag.right;
            y = tag.bottom;
        } else if (m_nFlow == 3) {
            y = tag.bottom;
        }
        dc.TextOut(x, y, texts[i]);
    }
    dc.SelectFont(old);
    dc.SetTextColor(0);
}

Rect CProbeImageDrawing::markerRect(DC& dc, const CProbeMarker& m) const
{
    const QString label = m.number > 0 ? QString::number(m.number) : QStringLiteral("XXX");
    const qrv::Size ext = dc.GetTextExtent(label);
    const int side = std::max(ext.cx, ext.cy);
    const QPoint c = LengthToPoint(m.x, m.y);
    // A square centred on the probe with one unit of border: side 16 around x = 100 runs from 91
    // to 109.
    return Rect{c.x() - side / 2 - 1, c.y() - side / 2 - 1, c.x() - side / 2 + side + 1, c.y() - side / 2 + side + 1};
}

void CProbeImageDrawing::ComputeHitRects(DC& dc)
{
    // The same font as DrawMarkers selects for the screen, so the hit rectangles match the painted
    // markers even before a paint.
    const qrv::gdi::Font old = dc.SelectFont(dc.PointFont(80, dc.GetFont().face));
    for (CProbeMarker& m : m_markers)
        m.hit = markerRect(dc, m);
    dc.SelectFont(old);
}

bool CProbeImageDrawing::IsListed(int p) const
{
    // Disabled probes are listed only if the print option includes them, the rule DrawMarkers
    // follows on paper, so table and picture show the same probes.
    return p >= 0 && p < int(m_markers.size()) && (m_markers[p].enabled || m_print.disabledProbes);
}

void CProbeImageDrawing::DrawMarkers(DC& dc, bool paper, bool screen)
{
    // Without a size all markers would pile up in the picture's corner.
    if (m_nWidth == 0 || m_nHeight == 0)
        return;
    const int saved = dc.SaveDC();
    qrv::gdi::Font font = dc.GetFont();
    if (screen) {
        font = dc.PointFont(80, font.face);
        dc.IntersectClipRect(m_picture);
    }
    dc.SelectFont(font);
    dc.SetBkMode(qrv::gdi::BkMode::Transparent);
    for (CProbeMarker& m : m_markers) {
        const Rect r = markerRect(dc, m);
        // Stored before any marker is skipped or drawn, so hit testing follows the latest screen
        // paint.
        if (screen)
            m.hit = r;
        // Only paper leaves out disabled probes; the screen shows them in their own fill colour.
        if (paper && !m.enabled && !m_print.disabledProbes)
            continue;
        Colour fill = m_colours[3], outline = m_colours[2];
        // Later tests override earlier ones: a disabled air probe gets the disabled fill, and
        // printing without colours makes every marker black on white.
        if (m.air)
            fill = rgb(166, 202, 240);
        if (paper && !m_print.colours) {
            fill = rgb(255, 255, 255);
            outline = 0;
        } else if (!m.enabled) {
            fill = m_colours[5];
        }
        dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, 1, outline));
        dc.SelectBrush(qrv::gdi::Brush(fill));
        if (m.number > 0) {
            dc.RoundRect(r, r.height() / 2, r.height() / 2);
            dc.SetTextColor(outline);
            dc.SetTextAlign(qrv::gdi::TextAlign::Center | qrv::gdi::TextAlign::Top);
            dc.TextOut((r.left + r.right) / 2, r.top + 1, QString::number(m.number));
        } else {
            dc.Rectangle(r);
            const QImage icons = markerIcons();
            QImage cell(20, 20, QImage::Format_ARGB32);
            // The icons have a transparent ground, so the cell is first filled with the button
            // colour.
            cell.fill(QApplication::palette().color(QPalette::Button));
            QPainter p(&cell);
            p.drawImage(0, 0, icons, std::clamp(m.icon, 0, 3) * 20, 0, 20, 20);
            // The painter has to finish before the cell it paints on is handed to the device.
            p.end();
            // One unit inside the rectangle, so the icon does not cover the outline.
            dc.DrawImage(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, cell);
        }
    }
    dc.SetTextAlign(qrv::gdi::TextAlign::Left | qrv::gdi::TextAlign::Top);
    dc.RestoreDC(saved);
}

namespace {

struct TableRow {
    QString cells[6];
    Colour colour = 0;
};

QString tableTitle(int i)
{
    static const std::pair<int, const char*> titles[6] = {{51304, "Probe #"},   {51305, "X Pos"},
                                                          {51306, "Y Pos"},     {51307, "Lag"},
                                                          {51308, "Air Probe"}, {1042, "Name"}};
    return ResourceText(titles[i].first, titles[i].second);
}

QString lagSentence(CProbeDocument& layout)
{
    // The same layout value that turns on the edge labels tells here that the lags follow from the
    // positions.
    return layout.GetLayoutValue(7) != 0
               ? ResourceText(51310, "The probe lags are automatically generated from the positions of the probes on "
                                     "the \"Probe Image\".")
               : ResourceText(51311, "The probe lags are entered in separately by the user.");
}

// Which probes appear comes from the loaded markers, while their values are read afresh from the
// layout. Without a Load there are no markers and therefore no rows.
std::vector<TableRow> tableRows(CProbeImageDrawing& d, CProbeDocument& layout)
{
    std::vector<TableRow> rows;
    const int unit = d.Unit();
    for (int p = 0; p < int(d.Markers().size()); ++p) {
        if (!d.IsListed(p))
            continue;
        TableRow row;
        int32_t x = 0, y = 0;
        layout.GetProbePosition(p, &x, &y);
        std::string name;
        layout.GetProbeName(p, name);
        row.cells[0] = QString::number(p + 1);
        row.cells[1] = q(formatLength(x, unit, 3));
        row.cells[2] = q(formatLength(y, unit, 3));
        row.cells[3] = q(formatLength(layout.GetProbeLag(p), unit, 3));
        row.cells[4] = layout.IsAirProbe(p) ? ResourceText(51309, "Yes") : QString();
        row.cells[5] = q(name);
        int flag = 0;
        row.colour = layout.GetProbeColour(p, flag);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// Stands 2 * h below the picture, so a layout must have been computed first. All texts are
// gathered and measured before anything is drawn, because the frame needs the total width.
void CProbeImageDrawing::DrawProbeTable(DC& dc, CProbeDocument& layout, int h)
{
    const std::vector<TableRow> rows = tableRows(*this, layout);
    int widths[6];
    for (int c = 0; c < 6; ++c) {
        int w = textWidth(dc, tableTitle(c));
        for (const TableRow& row : rows)
            w = std::max(w, textWidth(dc, row.cells[c]));
        // Text starts h inside its column, which leaves 2 * h before the next line. With h = 10 a
        // text of 50 makes a column of 80.
        widths[c] = w + 3 * h;
    }
    const int rowHeight = 5 * h / 4;
    const int left = m_area.left + 2 * h;
    int top = m_picture.bottom + 2 * h;
    const bool colourful = dc.GetDeviceCaps(qrv::gdi::Cap::NumColours) > 32;
    int total = 0;
    for (int w : widths)
        total += w;
    // One row more than there are probes, for the titles; with no probes listed the title row
    // remains.
    const Rect frame{left, top, left + total + h, top + rowHeight * int(rows.size() + 1)};
    if (dc.GetDeviceCaps(qrv::gdi::Cap::NumColours) >= 32)
        dc.FillSolidRect(Rect{frame.left, frame.top, frame.right, frame.top + rowHeight},
                         qrv::ui::ToColorRef(QApplication::palette().color(QPalette::Button)));
    dc.SetBkMode(qrv::gdi::BkMode::Transparent);
    dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, 1, 0));
    // An empty brush, or the frame's rectangle would paint over the title row just filled.
    dc.SelectBrush(qrv::gdi::Brush::Null());
    dc.Rectangle(frame);
    dc.MoveTo(frame.left, frame.top + rowHeight);
    dc.LineTo(frame.right, frame.top + rowHeight);
    int x = left;
    for (int c = 0; c < 6; ++c) {
        if (c > 0) {
            dc.MoveTo(x, frame.top);
            dc.LineTo(x, frame.bottom);
        }
        dc.SetTextColor(0);
        dc.TextOut(x + h, top + (rowHeight - lineHeight(dc)) / 2, tableTitle(c));
        int y = top + rowHeight;
        for (const TableRow& row : rows) {
            // Only the number column takes the probe's colour, and only on devices with more than
            // 32 colours; elsewhere it is black.
            dc.SetTextColor(c == 0 && colourful ? row.colour : 0);
            dc.TextOut(x + h, y + (rowHeight - lineHeight(dc)) / 2, row.cells[c]);
            y += rowHeight;
        }
        x += widths[c];
    }
    dc.SetTextColor(0);
    // y moves on only if a picture name is written, so the sentence about the lags closes up when
    // there is none.
    int y = frame.bottom + h;
    if (!m_strPicture.empty()) {
        dc.TextOut(m_area.left + h, y, ResourceText(51312, "Image Name: ").trimmed() + QStringLiteral(" ") + q(m_strPicture));
        y += rowHeight;
    }
    dc.TextOut(m_area.left + h, y, lagSentence(layout));
}

// Builds the table as tab-separated text with CRLF line ends. Title cells have tabs between them,
// while each data cell is followed by one, the last included. The name and lag lines follow after
// an empty line.
std::string CProbeImageDrawing::BuildProbeText(CProbeDocument& layout) const
{
    // The cast is there because tableRows takes a non-const drawing; it only reads from it.
    auto* self = const_cast<CProbeImageDrawing*>(this);
    QString text;
    for (int c = 0; c < 6; ++c)
        text += tableTitle(c) + (c < 5 ? QStringLiteral("\t") : QString());
    text += QStringLiteral("\r\n");
    for (const TableRow& row : tableRows(*self, layout)) {
        for (const QString& cell : row.cells)
            text += cell + QStringLiteral("\t");
        text += QStringLiteral("\r\n");
    }
    text += QStringLiteral("\r\n");
    if (!m_strPicture.empty())
        text += ResourceText(51312, "Image Name: ").trimmed() + QStringLiteral(" ") + q(m_strPicture) + QStringLiteral("\r\n");
    text += lagSentence(layout);
    return text.toStdString();
}

// --- The report's probe positions --------------------------------------------------------------

CKeepUnmodified::CKeepUnmodified(CSrcDoc* document) : m_pDocument(document)
{
    if (!document)
        return;
    // Records the state of the document, its profile and its layout before they are used; slot 0
    // is the profile and slot 1 the layout.
    m_bDocument = document->IsModified();
    m_docs[0] = document->GetProfileDocument();
    m_docs[1] = document->GetProbeDocument();
    for (int i = 0; i < 2; ++i)
        if (m_docs[i])
            m_flags[i] = m_docs[i]->IsModified();
}

// Writes back only flags that differ. A document that already had changes stays modified, and one
// without changes does not ask to be saved because it was printed.
CKeepUnmodified::~CKeepUnmodified()
{
    // The layout first, then the profile that holds it, then the document.
    for (int i = 1; i >= 0; --i)
        if (m_docs[i] && m_docs[i]->IsModified() != m_flags[i])
            m_docs[i]->SetModified(m_flags[i]);
    if (m_pDocument && m_pDocument->IsModified() != m_bDocument)
        m_pDocument->SetModifiedFlag(m_bDocument);
}

void DrawProbeImage(CSrcDoc* document, DC& dc, const Rect& rect)
{
    // An exception ends the picture quietly instead of reaching the caller.
    try {
        CProbeDocument* layout = document ? document->GetProbeDocument() : nullptr;
        if (!layout)
            return;
        // Declared before the drawing, so it is destroyed after it and sees whatever the loading
        // did to the flags.
        CKeepUnmodified keep(document);
        CProbeImageDrawing drawing;
        // Set before drawing, since drawPicture and DrawMarkers both consult the options.
        drawing.PrintOptions() = ProbePrintOptions::Read();
        drawing.Load(layout, document->GetProfileDocument());
        const int saved = dc.SaveDC();
        // The text height of the print font; the text is drawn in the current font.
        const qrv::gdi::Font old = dc.SelectFont(dc.PointFont(100));
        const int h = lineHeight(dc);
        dc.SelectFont(old);
        // The result can be ignored: without a product size the picture takes the whole inner
        // rectangle and DrawMarkers returns at once.
        drawing.ComputeRectLayout(rect, h);
        drawing.DrawBackground(dc, true, h);
        // Not the screen mode: markers use the current font, are not clipped to the picture and
        // leave the hit rectangles alone.
        drawing.DrawMarkers(dc, true, false);
        dc.RestoreDC(saved);
    } catch (...) {
    }
}
