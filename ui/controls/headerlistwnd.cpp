/*
 * Draws a list of timed rows under a header with movable columns, in two forms: one for a
 * profile's events, one for its readings with a column per probe. SetProfile settles the time
 * style, fills the columns, sets the scroll range and then restores the saved layout, since later
 * steps build on earlier ones. The scroll bar's value is the index of the top row; keys, wheel and
 * clicks all work by changing it. Painting runs the form's drawRows on an off-screen pixmap and
 * then saves a layout the user has changed, while m_bRestoring keeps the code's own column changes
 * from counting as the user's.
 */
#include "ui/controls/headerlistwnd.h"

#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/updatehint.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/controls/resultslistctrl.h"
#include "ui/controls/uitexts.h"
#include "ui/controls/colorref.h"
#include "ui/controls/pictureobject.h"

#include <QKeyEvent>
#include <QPainter>

#include <optional>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>

#include <algorithm>

using qrv::ui::FromColorRef;
using qrv::ui::ToColorRef;

namespace {


enum ScrollRequest { kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom };

// The readings header: a badge with the probe's number (or a channel mark)
// above the probe's name in its colour.
class CHeaderListHeader2 : public QHeaderView {
public:
    explicit CHeaderListHeader2(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        m_icons.LoadBitmapResource(kChannelIcons);
    }
    CProfileDocument* profile = nullptr;
    // The strip of four 20 x 20 channel icons: 0 temperature difference,
    // 1 humidity, 2 air temperature, 3 dew point.
    static constexpr int kChannelIcons = 22918;

private:
    CPictureObject m_icons;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override
    {
        // Section 0 is the time column, which has no probe behind it; it is drawn in the plain
        // style, as is each section while there is no profile.
        if (logical == 0 || !profile) {
            QHeaderView::paintSection(painter, rect, logical);
            return;
        }
        painter->save();
        painter->fillRect(rect, palette().color(QPalette::Button));
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        // The logical index stays with its column when the user drags it elsewhere, so section p +
        // 1 means probe p in any arrangement.
        const int p = logical - 1;
        // Painting leaves the marks alone: a layout stores the default of a
        // value it does not hold yet when asked for it.
        CSubDocument::PreserveModified keepProfile(*profile);
        CProbeDocument* layout = profile->GetProbeDocument();
        std::optional<CSubDocument::PreserveModified> keepLayout;
        if (layout)
            keepLayout.emplace(*layout);
        // The badge takes the upper half and the name the lower. A section of 60 x 40 at the
        // origin leaves an inner area of 57 x 37 from (1, 1); the badge is then 18 wide and high
        // at (20, 2), and the name gets 18 pixels of height from y = 19.
        const QRect inner = rect.adjusted(1, 1, -2, -2);
        const int side = inner.height() / 2;
        const QRect badge(inner.center().x() - side / 2, inner.top() + 1, side, side);
        int flag = 0;
        if (layout && layout->IsSpecialChannel(p)) {
            painter->setPen(Qt::black);
            painter->setBrush(Qt::white);
            painter->drawRect(badge);
            // The first matching test wins, so an air temperature channel gets icon 2 whatever the
            // later tests would say. A special channel that matches none of them falls back to
            // icon 0.
            const int icon = layout->IsAirTemperatureChannel(p) ? 2
                             : layout->GetProbeTag13(p)          ? 0
                             : layout->IsChannelKind(p, 3)       ? 1
                             : profile->IsDewPointProbe(p)       ? 3
                                                                 : 0;
            // The strip stretched to four squares of the badge's size, one
            // of them showing inside the badge.
            if (const CDibBitmap* strip = m_icons.GetBitmap()) {
                const QImage& image = strip->GetImage();
                // The cell width comes from the image: a strip 80 wide gives cells of 20, and icon
                // 2 is cut out from x = 40.
                const int cell = image.width() / 4;
                painter->drawImage(badge.adjusted(1, 1, 0, 0), image, QRect(icon * cell, 0, cell, image.height()));
            }
        } else {
            QColor back = layout ? FromColorRef(layout->GetDisplayColour(3, flag)) : QColor(Qt::white);
            if (layout && !layout->IsProbeEnabled(p))
                back = FromColorRef(layout->GetDisplayColour(5, flag));
            else if (layout && layout->IsAirProbe(p))
                back = FromColorRef(0xF0CAA6);
            const QColor text = layout ? FromColorRef(layout->GetDisplayColour(2, flag)) : QColor(Qt::black);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(text);
            painter->setBrush(back);
            painter->drawRoundedRect(badge, side / 2.0, side / 2.0);
            // Special channels are not numbered. If only channel 1 of channels 0 to 3 is special,
            // channel 3 shows the number 3. Without a layout the number is p + 1.
            int number = 0;
            for (int q = 0; q <= p; ++q)
                if (!layout || !layout->IsSpecialChannel(q))
                    ++number;
            QFont small = painter->font();
            small.setPointSize(7);
            painter->setFont(small);
            painter->drawText(badge, Qt::AlignCenter, QString::number(number));
        }
        const QRect nameRect(inner.left(), inner.top() + inner.height() / 2, inner.width(), inner.height() / 2);
        std::string name;
        profile->GetProbeName(p, name);
        painter->setFont(font());
        // Without a layout the sixteen colour settings from 4 to 19 repeat: probe 17 gets 17 % 16
        // + 4 = 5.
        painter->setPen(FromColorRef(layout ? layout->GetProbeColour(p, flag) : qrv::GetColourSetting((p % 16) + 4)));
        painter->drawText(nameRect, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(name));
        painter->restore();
    }
};

}  // namespace

CHeaderListWndBase::CHeaderListWndBase(QWidget* parent)
    : QWidget(parent), m_scrollBar(new QScrollBar(Qt::Vertical, this)), m_columns(new QStandardItemModel(0, 0, this))
{
    m_header = nullptr;
    m_listFont = font();
    m_listFont.setPointSize(8);
    m_nRowHeight = QFontMetrics(m_listFont).height();
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to clear the widget before painting; the header, the scroll bar and the pixmap
    // drawn by paintEvent cover its area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_scrollBar->setRange(0, 0);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { update(bodyRect()); });
    m_scrollBar->setFont(m_listFont);
}

CHeaderListWndBase::~CHeaderListWndBase() = default;

void CHeaderListWndBase::setHeader(QHeaderView* header)
{
    m_header = header;
    header->setParent(this);
    header->setModel(m_columns);
    header->setSectionsMovable(true);
    header->setFixedHeight(kHeaderHeight);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setStretchLastSection(false);
    header->setFont(m_listFont);
    header->setGeometry(0, 0, width(), kHeaderHeight);
    // Sections also move and resize when the code sets them, which m_bRestoring filters out. A
    // change by the user is only noted here; paintEvent saves it, so the many signals of one drag
    // cost at most one save per repaint.
    auto changed = [this] {
        if (m_bRestoring)
            return;
        m_bLayoutChanged = true;
        Redraw(false, false);
    };
    connect(header, &QHeaderView::sectionResized, this, changed);
    connect(header, &QHeaderView::sectionMoved, this, changed);
    connect(header, &QHeaderView::sectionResized, this, [this] { update(bodyRect()); });
}

// Clearing the model drops the old sections. The flag is set for the whole rebuild, because the
// default widths would otherwise count as a change by the user and be saved over the stored
// layout.
void CHeaderListWndBase::setColumns(const QStringList& titles, const std::vector<int>& widths)
{
    m_bRestoring = true;
    m_columns->clear();
    m_columns->setColumnCount(int(titles.size()));
    m_columns->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < int(widths.size()) && m_header; ++c)
        m_header->resizeSection(c, widths[size_t(c)]);
    m_bRestoring = false;
}

int CHeaderListWndBase::columnWidth(const QString& text, int lower) const
{
    int width = 0;
    // The widest line counts, plus 10 pixels of margin: lines of 40 and 72 give 82, while a lower
    // bound of 60 wins over a single line of 30.
    for (const QString& line : text.split('\n'))
        width = std::max(width, QFontMetrics(font()).horizontalAdvance(line));
    return std::max(lower, width + 10);
}

QRect CHeaderListWndBase::bodyRect() const
{
    return QRect(0, kHeaderHeight, std::max(0, width() - m_scrollBar->sizeHint().width()),
                 std::max(0, height() - kHeaderHeight));
}

void CHeaderListWndBase::setRange(int maximum) { m_scrollBar->setRange(0, std::max(0, maximum)); }

int CHeaderListWndBase::GetTopRow() const { return m_scrollBar->value(); }

int CHeaderListWndBase::GetMaximum() const { return m_scrollBar->maximum(); }

void CHeaderListWndBase::SetTopRow(int row)
{
    // The scroll bar clamps the row to its range. Setting the value it already has emits no
    // signal, hence the separate update of the body.
    m_scrollBar->setValue(row);
    update(bodyRect());
}

void CHeaderListWndBase::SetTemperatureUnit(int unit)
{
    m_nTemperatureUnit = unit;
    update(bodyRect());
}

void CHeaderListWndBase::Redraw(bool all, bool withHeader)
{
    if (all) {
        update();
        return;
    }
    m_scrollBar->update();
    if (withHeader && m_header)
        m_header->viewport()->update();
    update(bodyRect());
}

void CHeaderListWndBase::setTimeStyleFromInterval()
{
    m_nTimeStyle = 1;
    if (!m_pProfile)
        return;
    // An interval of 120000 is 120 whole units of 1000, a multiple of 60, and gives style 3; 5000
    // gives style 0. An interval of 1500, or one not above zero, keeps style 1.
    const int32_t interval = m_pProfile->GetSampleInterval();
    if (interval > 0 && interval % 1000 == 0)
        m_nTimeStyle = (interval / 1000) % 60 == 0 ? 3 : 0;
}

void CHeaderListWndBase::tellTopRow(int row)
{
    if (m_notify)
        m_notify(UpdateHint(323, row));
}

void CHeaderListWndBase::RestoreLayout()
{
    if (!m_pProfile || !m_header)
        return;
    // Reading the stored layout must neither mark the profile as modified nor let the section
    // signals note a change by the user. Call this after populateHeader, whose default widths
    // would otherwise overwrite what was restored.
    CSubDocument::PreserveModified keep(*m_pProfile);
    m_bRestoring = true;
    CHeaderLayoutAdapter layout(m_header);
    m_pProfile->RestoreHeaderLayout(layout, 20, layoutIndex());
    m_bRestoring = false;
}

void CHeaderListWndBase::SaveLayout()
{
    if (!m_pProfile || !m_header)
        return;
    CHeaderLayoutAdapter layout(m_header);
    m_pProfile->SaveHeaderLayout(layout, 20, layoutIndex());
}

void CHeaderListWndBase::populateHeader()
{
    QStringList titles;
    std::vector<int> widths;
    if (m_pProfile)
        headings(titles, widths);
    setColumns(titles, widths);
}

void CHeaderListWndBase::TimeFormatChanged()
{
    if (!m_pProfile || !m_header)
        return;
    QStringList titles;
    std::vector<int> widths;
    headings(titles, widths);
    // The columns as the user arranged them; only the time headings change,
    // and a time column too narrow for the new times widens.
    m_bRestoring = true;
    for (int c : timeColumns()) {
        if (c >= m_columns->columnCount() || c >= int(titles.size()))
            continue;
        m_columns->setHeaderData(c, Qt::Horizontal, titles[c]);
        if (m_header->sectionSize(c) < widths[size_t(c)])
            m_header->resizeSection(c, widths[size_t(c)]);
    }
    m_bRestoring = false;
    Redraw(true, true);
}

void CHeaderListWndBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int bar = m_scrollBar->sizeHint().width();
    if (m_header)
        m_header->setGeometry(0, 0, width(), kHeaderHeight);
    m_scrollBar->setGeometry(width() - bar, kHeaderHeight, bar, std::max(0, height() - kHeaderHeight));
    // Holds until the next paint, when drawRows stores the real number; before that, page steps
    // move by 10.
    m_nVisibleRows = 10;
}

void CHeaderListWndBase::paintEvent(QPaintEvent*)
{
    const QRect body = bodyRect();
    // At least 1 x 1, because a painter cannot open on a null pixmap. At a device ratio of 2 a
    // body of 300 x 200 gets 600 x 400 pixels but is still drawn in 300 x 200 coordinates.
    QPixmap buffer(body.size().expandedTo(QSize(1, 1)) * devicePixelRatioF());
    buffer.setDevicePixelRatio(devicePixelRatioF());
    buffer.fill(palette().color(QPalette::Button));
    {
        QPainter painter(&buffer);
        painter.setFont(m_listFont);
        if (m_pProfile) {
            const QRect band(0, 0, body.width(), m_nRowHeight);
            painter.fillRect(band, hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
            if (hasFocus()) {
                painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
                painter.drawRect(band.adjusted(0, 0, -1, -1));
            }
            m_nRowHeight = QFontMetrics(m_listFont).height();
            drawRows(painter, QRect(QPoint(0, 0), body.size()), GetTopRow());
        }
        // Draws a groove at the edges of whichever column stands first on screen, found through
        // logicalIndex(0) since columns can be moved. If it spans 0 to 120, the lines go to x =
        // 119 and 118, and the left edge at 0 is skipped.
        if (m_header && m_header->count() > 0) {
            const int l = m_header->sectionViewportPosition(m_header->logicalIndex(0));
            const int r = l + m_header->sectionSize(m_header->logicalIndex(0));
            for (int x : {r, l}) {
                if (x <= 0)
                    continue;
                painter.setPen(palette().color(QPalette::Light));
                painter.drawLine(x - 1, 0, x - 1, body.height());
                painter.setPen(palette().color(QPalette::Mid));
                painter.drawLine(x - 2, 0, x - 2, body.height());
            }
        }
    }
    QPainter window(this);
    window.drawPixmap(body.topLeft(), buffer);
    if (m_bLayoutChanged && m_pProfile) {
        m_bLayoutChanged = false;
        SaveLayout();
    }
}

void CHeaderListWndBase::step(int request)
{
    const int position = m_scrollBar->value(), maximum = m_scrollBar->maximum(), minimum = m_scrollBar->minimum();
    int next = position;
    switch (request) {
    case kLineUp: next = position > minimum ? position - 1 : position; break;
    case kLineDown: next = position < maximum ? position + 1 : position; break;
    // With 10 visible rows, position 12 goes to 2 and position 8 goes to 0.
    case kPageUp: next = position > m_nVisibleRows ? position - m_nVisibleRows : 0; break;
    case kPageDown: next = std::min(position + m_nVisibleRows, maximum); break;
    case kTop: next = 0; break;
    case kBottom: next = maximum; break;
    default: break;
    }
    SetTopRow(next);
}

void CHeaderListWndBase::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp: step(kPageUp); break;
    case Qt::Key_PageDown: step(kPageDown); break;
    case Qt::Key_End: step(kBottom); break;
    case Qt::Key_Home: step(kTop); break;
    case Qt::Key_Right:
    case Qt::Key_Down: step(kLineDown); break;
    case Qt::Key_Left:
    case Qt::Key_Up: step(kLineUp); break;
    default: QWidget::keyPressEvent(event); return;
    }
}

void CHeaderListWndBase::wheelEvent(QWheelEvent* event)
{
    const int delta = int16_t(event->angleDelta().y());
    // A positive delta moves up. The division drops the remainder, so a delta smaller than the
    // divisor moves nothing. A step that would leave the range is dropped, not shortened: from row
    // 2, three rows up gives -1 and the list stays at 2.
    const int next = GetTopRow() - delta / wheelDivisor();
    // The wheel never brings the last position itself to the top.
    if (next >= 0 && next < GetMaximum()) {
        SetTopRow(next);
        if (tellsTopRow())
            tellTopRow(next);
    }
    event->accept();
}

void CHeaderListWndBase::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || event->position().y() < kHeaderHeight || m_nRowHeight <= 0)
        return;
    // The clicked row becomes the top one. With rows 12 high and top row 5, a click 30 below the
    // header gives 30 / 12 + 5 = 7. The clamp covers a click below the last row.
    const int row =
        std::clamp(int(event->position().y() - kHeaderHeight) / m_nRowHeight + GetTopRow(), 0, GetMaximum());
    SetTopRow(row);
    if (tellsTopRow())
        tellTopRow(row);
}

void CHeaderListWndBase::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update(bodyRect());
}

void CHeaderListWndBase::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update(bodyRect());
}


// --- Events list -----------------------------------------------------------------------

CHeaderListWnd::CHeaderListWnd(QWidget* parent) : CHeaderListWndBase(parent)
{
    setHeader(new QHeaderView(Qt::Horizontal));
}

bool CHeaderListWnd::SetProfile(CProfileDocument* profile)
{
    m_pProfile = profile;
    m_nTimeStyle = 1;
    if (profile) {
        CSubDocument::PreserveModified keep(*profile);
        m_nTemperatureUnit = profile->GetTemperatureUnit();
        setTimeStyleFromInterval();
    }
    populateHeader();
    // The maximum is the index of the last event, so each can be brought to the top: five events
    // give 0 to 4. No events give -1, which setRange raises to 0.
    setRange(profile ? int(profile->GetEvents().size()) - 1 : 0);
    SetTopRow(0);
    SetTemperatureUnit(m_nTemperatureUnit);
    RestoreLayout();
    return true;
}

void CHeaderListWnd::headings(QStringList& titles, std::vector<int>& widths) const
{
    // The pattern of the times shown: a duration or the clock.
    std::string hint;
    m_pProfile->FormatSampleTimeHint(m_nTimeStyle, hint);
    const QString h = QString::fromStdString(hint);
    const QString start = qrv::ui::ResourceText(1399, "Start\n(%s)").replace("%s", h);
    const QString stop = qrv::ui::ResourceText(1400, "Stop\n(%s)").replace("%s", h);
    const QString id = qrv::ui::ResourceText(1402, "Id");
    const QString description = qrv::ui::ResourceText(1401, "Description");
    titles = {start, stop, id, description};
    // Start and stop are measured with a lower bound of 320 and then halved, so each gets 160 or
    // more; the description gets three times its width, at least 180.
    widths = {columnWidth(start, 320) / 2, columnWidth(stop, 320) / 2, columnWidth(id, 60),
              3 * columnWidth(description, 60)};
}

int CHeaderListWnd::drawRows(QPainter& painter, const QRect& body, int top)
{
    if (m_nRowHeight <= 0)
        return 0;
    // Whole rows only: a body 100 high with rows of 12 holds 8. The page moves of step() use this
    // number.
    m_nVisibleRows = body.height() / m_nRowHeight;
    const auto& events = m_pProfile->GetEvents();
    QHeaderView* header = GetHeader();
    auto cell = [&](int column, int k) {
        const int x = header->sectionViewportPosition(column);
        return QRect(x, k * m_nRowHeight, header->sectionSize(column) - 2, m_nRowHeight);
    };
    const QFontMetrics metrics(m_listFont);
    for (int k = 0; k < m_nVisibleRows; ++k) {
        const size_t index = size_t(top + k);
        if (top + k < 0 || index >= events.size())
            break;
        const qrv::CGraphEvents& e = events[index];
        const QColor rowColour = k == 0 ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::ButtonText);
        painter.setPen(rowColour);
        std::string start, stop;
        m_pProfile->FormatSampleTime(int64_t(e.m_Start * 100), 0, m_nTimeStyle, start);
        painter.drawText(cell(0, k), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(QString::fromStdString(start) + "    ", Qt::ElideRight, cell(0, k).width()));
        if (e.m_End != e.m_Start) {
            m_pProfile->FormatSampleTime(int64_t(e.m_End * 100), 0, m_nTimeStyle, stop);
            painter.drawText(cell(1, k), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                             metrics.elidedText(QString::fromStdString(stop) + "    ", Qt::ElideRight, cell(1, k).width()));
        }
        const int kind = e.m_ColourClass;
        const QChar letter = kind == 0 ? 'W' : kind == 1 ? 'E' : 'I';
        // Red stays on for the id and the description, even in the highlighted top row; the next
        // row sets its own colour again.
        if (kind == 1)
            painter.setPen(QColor(0xC0, 0, 0));
        // Class 1 with code 27 gives E0027; a code of more than four digits is shown in full.
        const QString id = QString("%1%2").arg(letter).arg(long(e.m_Code), 4, 10, QChar('0'));
        painter.drawText(cell(2, k), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(id, Qt::ElideRight, cell(2, k).width()));
        painter.drawText(cell(3, k), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(QString::fromStdString(e.m_Text), Qt::ElideRight, cell(3, k).width()));
    }
    return m_nVisibleRows;
}

// --- Readings table ---------------------------------------------------------------------

CHeaderListWnd2::CHeaderListWnd2(QWidget* parent) : CHeaderListWndBase(parent)
{
    setHeader(new CHeaderListHeader2(nullptr));
}

CHeaderListWnd2::~CHeaderListWnd2() = default;

bool CHeaderListWnd2::SetProfile(CProfileDocument* profile)
{
    m_pProfile = profile;
    ++m_nGeneration;
    // The engine was built over the previous profile, so it is dropped here and the next paint
    // makes a new one.
    m_engine.reset();
    m_nTimeStyle = 1;
    int rows = 0;
    if (profile) {
        CSubDocument::PreserveModified keep(*profile);
        m_nTemperatureUnit = profile->GetTemperatureUnit();
        setTimeStyleFromInterval();
        rows = profile->GetRowCount();
    }
    static_cast<CHeaderListHeader2*>(GetHeader())->profile = profile;
    populateHeader();
    // The maximum is the row count itself, not the last index, so the list can scroll one position
    // past the last row: 100 rows give positions 0 to 100.
    setRange(rows);
    SetTopRow(0);
    if (profile)
        tellTopRow(0);
    SetTemperatureUnit(m_nTemperatureUnit);
    RestoreLayout();
    return true;
}

// The generation is part of the engine's key, so raising it makes the next paint build new
// results.
void CHeaderListWnd2::Redraw(bool all, bool withHeader)
{
    // The readings may have changed under the same profile.
    ++m_nGeneration;
    CHeaderListWndBase::Redraw(all, withHeader);
}

bool CHeaderListWnd2::UpdateScrollRange()
{
    if (!m_pProfile)
        return true;
    ++m_nGeneration;
    const int32_t n = m_pProfile->GetSampleCount();
    setRange(n);
    // Brings the newest rows into view: 500 samples with 20 visible rows start at 480, and fewer
    // samples than fit start at 0. The visible count is the one stored by the last paint or
    // resize.
    const int row = std::max(0, int(n) - m_nVisibleRows);
    SetTopRow(row);
    tellTopRow(row);
    return true;
}

void CHeaderListWnd2::headings(QStringList& titles, std::vector<int>& widths) const
{
    CSubDocument::PreserveModified keep(*m_pProfile);
    std::string hint;
    m_pProfile->FormatSampleTimeHint(m_nTimeStyle, hint);
    const QString time = qrv::ui::ResourceText(1187, "Time\n (%s)").replace("%s", QString::fromStdString(hint));
    std::string zero;
    m_pProfile->FormatSampleTime(0, 0, m_nTimeStyle, zero);
    // Rows of asynchronous readings show their milliseconds too.
    if (!m_pProfile->GetAsynchBlocks().empty())
        zero += ".000";
    titles = {time};
    // The time cells start after the top row's marker.
    // As wide as the times and as the heading's longer line, both whole.
    int headingWidth = 30;
    for (const QString& line : time.split(QLatin1Char('\n')))
        headingWidth = std::max(headingWidth, columnWidth(line.trimmed(), 30));
    // The row height is added for the marker, which drawRows puts before the text. A time needing
    // 80 and a heading line needing 96, with rows of 12, give 108.
    widths = {std::max(columnWidth(QString::fromStdString(zero), 30), headingWidth) + m_nRowHeight};
    // Probe p must land in column p + 1, as both paintSection and drawRows expect.
    for (int p = 0; p < m_pProfile->GetProbeCount(); ++p) {
        std::string name;
        m_pProfile->GetProbeName(p, name);
        titles << QString::fromStdString(name);
        widths.push_back(columnWidth(QString::fromStdString(name), 30));
    }
}

CProfileResults& CHeaderListWnd2::engine()
{
    const Key key{m_pProfile, m_pProfile->GetSampleCount(), m_pProfile->GetProbeCount(),
                  m_pProfile->GetSampleInterval(), m_nGeneration};
    // The counts in the key catch readings added without a Redraw; the generation catches changes
    // that leave the counts alone. A rebuild destroys the old engine, so a reference returned
    // earlier must not be kept across calls.
    if (!m_engine || !(key == m_engineKey)) {
        m_engine = std::make_unique<CProfileResults>(*m_pProfile);
        m_engineKey = key;
        ++m_nEnginesBuilt;
    }
    return *m_engine;
}

int CHeaderListWnd2::drawRows(QPainter& painter, const QRect& body, int top)
{
    if (m_nRowHeight <= 0)
        return 0;
    CSubDocument::PreserveModified keep(*m_pProfile);
    CProfileResults& results = engine();
    CSampleReader& reader = results.GetReader();
    const int probes = m_pProfile->GetProbeCount();
    const int32_t rows = results.GetRowCount();
    QHeaderView* header = GetHeader();
    const QFontMetrics metrics(m_listFont);
    std::vector<CProfileResults::RowReadings> series;
    series.reserve(size_t(probes));
    for (int p = 0; p < probes; ++p)
        series.push_back(results.Readings(p));
    int drawn = 0;
    // A row is drawn only if it ends above the body's lower edge with room to spare: a body 120
    // high with rows of 12 shows 9, since 10 * 12 is not less than 120.
    for (int k = 0; (k + 1) * m_nRowHeight < body.height(); ++k, ++drawn) {
        const int32_t row = top + k;
        const int y = k * m_nRowHeight;
        painter.setPen(k == 0 ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::ButtonText));
        const int x0 = header->sectionViewportPosition(0);
        if (k == 0) {
            // The marker of the top row: a small triangle pointing right.
            const int h = m_nRowHeight - 4;
            // With rows of 12, h is 8 and the four upright lines are 8, 6, 4 and 2 pixels long,
            // from left to right.
            for (int i = 0; i < h - i; ++i)
                painter.drawLine(x0 + 2 + i, 2 + i, x0 + 2 + i, 2 + h - i - 1);
        }
        // Skips the row without ending the loop: blank rows still count in drawn, so a short table
        // reports a full page for the page steps.
        if (row >= rows)
            continue;
        int64_t hundredths = 0;
        int32_t rest = 0;
        if (reader.GetRowTimeSplit(row, hundredths, rest)) {
            std::string time;
            m_pProfile->FormatSampleTime(hundredths, 0, m_nTimeStyle, time);
            QString text = QString::fromStdString(time);
            // A rest of 45 is padded to .045; a row whose rest is 0 gets no such suffix.
            if (rest != 0)
                text += QString(".%1").arg(rest, 3, 10, QChar('0'));
            const QRect cell(x0 + m_nRowHeight, y, header->sectionSize(0) - 2 - m_nRowHeight, m_nRowHeight);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             metrics.elidedText(text, Qt::ElideRight, cell.width()));
        }
        for (int p = 0; p < probes; ++p) {
            const qrv::ReadingWord w = series[size_t(p)].at(row);
            // No value leaves the cell blank. Other words that are not valid readings go to
            // FormatTemperature below, and a valid one of an unlisted kind yields no text.
            if (w == qrv::kReadingNoValue)
                continue;
            std::string text;
            if (qrv::IsValidReading(w)) {
                switch (qrv::ReadingKind(w)) {
                case qrv::kReadingKindTemperature: qrv::FormatTemperature(text, w, m_nTemperatureUnit); break;
                case qrv::kReadingKindHumidity: qrv::FormatPercentReading(text, w); break;
                case qrv::kReadingKindGloss: qrv::FormatPlainReading(text, w); break;
                default: break;
                }
            } else {
                qrv::FormatTemperature(text, w, m_nTemperatureUnit);
            }
            const QRect cell(header->sectionViewportPosition(p + 1), y, header->sectionSize(p + 1) - 2, m_nRowHeight);
            const QString shown = QString::fromStdString(text);
            // A reading that does not fit becomes dots instead of being cut, since a shortened
            // number would read as a different value.
            if (metrics.horizontalAdvance(shown) < cell.width())
                painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            else
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, "...");
        }
    }
    m_nVisibleRows = drawn;
    return drawn;
}
