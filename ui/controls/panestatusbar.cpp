/*
 * Lays out a row of panes and ties texts, child widgets and mouse reports to them. Layout works
 * out the rectangles afresh from the widths, the styles and the bar's size; painting, hit testing
 * and the placing of controls all go through it, so no position is cached. Panes are mostly
 * addressed by index, but controls by pane id, so a control follows its pane when others are
 * inserted or removed before it. Code that changes the pane list, a width or a style must then
 * call RepositionControls for the child widgets and update for the painting.
 */
#include "ui/controls/panestatusbar.h"

#include "ui/controls/uitexts.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace {
constexpr int kGap = 2;      // between panes
constexpr int kBorder = 2;   // a pane's frame
constexpr int kMargin = 2;   // around the panes
}  // namespace

CPaneStatusBar::CPaneStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    // Without tracking, move events come only while a button is held, and the hot pane would not
    // follow the mouse.
    setMouseTracking(true);
    // A font 16 high gives 26: Layout takes 4 off for the margins and the frame another 4, leaving
    // 18 for the text.
    setMinimumHeight(fontMetrics().height() + 2 * (kBorder + kMargin) + 2);
    // The framework's prompts go into the message pane.
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) {
        // paintEvent does not draw the framework's message itself, so it shows only when the first
        // pane has id 0.
        if (!m_Panes.empty() && m_Panes[0].id == 0)
            SetPaneText(0, text);
    });
}

CPaneStatusBar::~CPaneStatusBar()
{
    // A control already destroyed elsewhere has become a null pointer and is skipped. Deleting one
    // here also takes it out of Qt's child list, so it is not deleted twice.
    for (Control& control : m_Controls)
        if (control.window) {
            control.window->hide();
            if (control.autoDestroy)
                delete control.window.data();
        }
}

// Id 0 starts at zero because it lives on stretched space. An id without text gets 20 pixels; a
// text 40 pixels wide gets 42.
int CPaneStatusBar::DefaultWidth(int id) const
{
    if (id == 0)
        return 0;
    const QString text = qrv::ui::ResourceText(id, "");
    return text.isEmpty() ? 20 : fontMetrics().horizontalAdvance(text) + 2;
}

// Replaces the panes but keeps the attached controls: each moves to the new pane with its id, and
// one whose id is gone stays where it was.
bool CPaneStatusBar::SetIndicators(const std::vector<int>& ids)
{
    if (ids.empty())
        return false;
    m_Panes.clear();
    for (size_t i = 0; i < ids.size(); ++i) {
        Pane pane;
        pane.id = ids[i];
        pane.width = DefaultWidth(ids[i]);
        // Only a leading 0 becomes the borderless, stretching message pane, and it takes over a
        // message already on show.
        pane.style = i == 0 && ids[i] == 0 ? SBPS_NOBORDERS | SBPS_STRETCH : SBPS_NORMAL;
        if (i == 0 && ids[i] == 0)
            pane.text = currentMessage();
        m_Panes.push_back(pane);
    }
    RepositionControls();
    update();
    return true;
}

int CPaneStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_Panes[size_t(index)].id : -1;
}

// Gives the first match, so with duplicate ids the later panes cannot be reached by id.
int CPaneStatusBar::CommandToIndex(int id) const
{
    for (size_t i = 0; i < m_Panes.size(); ++i)
        if (m_Panes[i].id == id)
            return int(i);
    return -1;
}

std::vector<QRect> CPaneStatusBar::Layout() const
{
    // The panes from the right edge leftwards; stretching panes share what
    // the others leave.
    std::vector<QRect> rects(m_Panes.size());
    const int top = kMargin;
    const int h = std::max(0, height() - 2 * kMargin);
    int fixed = 0;
    int stretching = 0;
    for (const Pane& pane : m_Panes) {
        fixed += pane.width + 2 * kBorder + kGap;
        if (pane.style & SBPS_STRETCH)
            ++stretching;
    }
    // In a bar 400 wide, a stretching pane of width 0 and panes of 40 and 60 use 6 + 46 + 66 =
    // 118, which leaves 400 - 4 - 118 = 278 to share. In a bar too narrow the spare is 0, and the
    // panes run past the right edge.
    const int spare = std::max(0, width() - 2 * kMargin - fixed);
    int x = kMargin;
    for (size_t i = 0; i < m_Panes.size(); ++i) {
        int w = m_Panes[i].width + 2 * kBorder;
        // The division drops the remainder: 101 pixels for two stretching panes give 50 each. With
        // no stretching pane the first one takes the spare, which keeps the others at the right
        // edge.
        if ((m_Panes[i].style & SBPS_STRETCH) && stretching)
            w += spare / stretching;
        else if (!stretching && i == 0)
            w += spare;
        rects[i] = QRect(x, top, std::max(0, w), h);
        x += w + kGap;
    }
    return rects;
}

// An index out of range gives an empty rectangle, so callers may pass -1 for no pane.
QRect CPaneStatusBar::GetItemRect(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return Layout()[size_t(index)];
}

// The margins and the gaps between panes belong to no pane and give -1.
int CPaneStatusBar::PaneAt(const QPoint& point) const
{
    const std::vector<QRect> rects = Layout();
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(point))
            return int(i);
    return -1;
}

bool CPaneStatusBar::GetPaneInfo(int index, int& id, unsigned& style, int& width) const
{
    if (index < 0 || index >= GetCount())
        return false;
    const Pane& pane = m_Panes[size_t(index)];
    id = pane.id;
    style = pane.style;
    width = pane.width;
    return true;
}

void CPaneStatusBar::SetPaneInfo(int index, int id, unsigned style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    Pane& pane = m_Panes[size_t(index)];
    pane.id = id;
    pane.style = style;
    pane.width = std::max(0, width);
    RepositionControls();
    update();
}

void CPaneStatusBar::SetPaneInfoEx(int index, int id, unsigned style, int width)
{
    SetPaneInfo(index, id, style, width);
    // Controls are matched by the id passed in, not by the one the pane had before the call.
    for (Control& control : m_Controls)
        if (control.id == id && control.window)
            control.window->setEnabled(!(style & SBPS_DISABLED));
}

unsigned CPaneStatusBar::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_Panes[size_t(index)].style : 0;
}

void CPaneStatusBar::SetPaneStyle(int index, unsigned style)
{
    if (index < 0 || index >= GetCount())
        return;
    m_Panes[size_t(index)].style = style;
    RepositionControls();
    update();
}

QString CPaneStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_Panes[size_t(index)].text : QString();
}

void CPaneStatusBar::SetPaneText(int index, const QString& text)
{
    // An unchanged text costs no repaint. A changed one repaints just its own pane, since widths
    // do not depend on the text.
    if (index < 0 || index >= GetCount() || m_Panes[size_t(index)].text == text)
        return;
    m_Panes[size_t(index)].text = text;
    update(GetItemRect(index));
}

bool CPaneStatusBar::GetPaneInfoWithText(int index, CPaneInfo& info) const
{
    if (index < 0 || index >= GetCount())
        return false;
    const Pane& pane = m_Panes[size_t(index)];
    info.id = pane.id;
    info.style = pane.style;
    info.width = pane.width;
    info.text = pane.text;
    return true;
}

bool CPaneStatusBar::SetPaneInfoWithText(int index, const CPaneInfo& info)
{
    if (index < 0 || index >= GetCount())
        return false;
    SetPaneInfoEx(index, info.id, info.style, info.width);
    m_Panes[size_t(index)].text = info.text;
    update();
    return true;
}

bool CPaneStatusBar::InsertPane(int id, int index)
{
    // An index equal to the count appends. An id already in use is refused, because controls find
    // their pane by id.
    if (index < 0 || index > GetCount() || CommandToIndex(id) >= 0)
        return false;
    Pane pane;
    pane.id = id;
    pane.width = DefaultWidth(id);
    m_Panes.insert(m_Panes.begin() + index, pane);
    RepositionControls();
    update();
    return true;
}

bool CPaneStatusBar::RemovePane(int id)
{
    const int index = CommandToIndex(id);
    // The last pane cannot be removed.
    if (index < 0 || GetCount() <= 1)
        return false;
    m_Panes.erase(m_Panes.begin() + index);
    // The pane's controls go with it: each is hidden, deleted if autoDestroy is set, and dropped
    // from the list. Since erase already gives the next element, only the other branch advances.
    for (auto it = m_Controls.begin(); it != m_Controls.end();) {
        if (it->id == id) {
            if (it->window) {
                it->window->hide();
                if (it->autoDestroy)
                    delete it->window.data();
            }
            it = m_Controls.erase(it);
        } else {
            ++it;
        }
    }
    RepositionControls();
    update();
    return true;
}

bool CPaneStatusBar::AttachPaneControl(QWidget* control, int id, bool autoDestroy)
{
    if (!control || CommandToIndex(id) < 0)
        return false;
    // setParent hides a widget; RepositionControls then places it and shows it again.
    control->setParent(this);
    m_Controls.push_back({control, id, autoDestroy});
    RepositionControls();
    return true;
}

std::vector<QWidget*> CPaneStatusBar::PaneControls(int id) const
{
    std::vector<QWidget*> controls;
    for (const Control& control : m_Controls)
        if (control.id == id && control.window)
            controls.push_back(control.window);
    return controls;
}

void CPaneStatusBar::RepositionControls()
{
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    for (Control& control : m_Controls) {
        if (!control.window)
            continue;
        const int index = CommandToIndex(control.id);
        // A control whose id has no pane keeps its place.
        if (index < 0)
            continue;
        QRect r = GetItemRect(index);
        if (m_Panes[size_t(index)].style & SBPS_NOBORDERS)
            r.adjust(edge, 1, -edge, -1);
        else
            r.adjust(edge, edge, -edge, -edge);
        control.window->setGeometry(r);
        control.window->show();
        control.window->update();
    }
}

void CPaneStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    RepositionControls();
}

// Does not call the base class, which would draw its own message over the panes.
void CPaneStatusBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    const std::vector<QRect> rects = Layout();
    for (size_t i = 0; i < m_Panes.size(); ++i) {
        const QRect r = rects[i];
        if (r.isEmpty() || r.left() >= width())
            continue;
        const Pane& pane = m_Panes[i];
        if (!(pane.style & SBPS_NOBORDERS)) {
            // A normal pane looks sunken, dark at the top and left and light at the bottom and
            // right; SBPS_POPOUT swaps the two.
            const bool out = pane.style & SBPS_POPOUT;
            p.setPen(pal.color(out ? QPalette::Light : QPalette::Mid));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(pal.color(out ? QPalette::Mid : QPalette::Light));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
        const QRect inside = r.adjusted(kBorder, kBorder, -kBorder, -kBorder);
        // When the owner's function returns false, the text is drawn as usual.
        if (m_DrawPane && m_DrawPane(p, int(i), inside))
            continue;
        p.setPen(pal.color((pane.style & SBPS_DISABLED) ? QPalette::Disabled : QPalette::Active, QPalette::WindowText));
        p.drawText(inside.adjusted(1, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   fontMetrics().elidedText(pane.text, Qt::ElideRight, inside.width()));
    }
}

QString CPaneStatusBar::PaneToolTip(int) const { return {}; }

bool CPaneStatusBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = PaneAt(help->pos());
        const QString tip = index >= 0 ? PaneToolTip(index) : QString();
        // The pane's rectangle goes along so that Qt hides the tip once the mouse leaves that
        // pane.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, GetItemRect(index));
        return true;
    }
    // Widths only grow here: a pane of 60 stays 60 if the new text needs 48 and becomes 75 if it
    // needs 75. Ids without a text keep their width.
    if (event->type() == QEvent::LanguageChange) {
        // A pane shows its id's text in the new language: wide enough for it.
        for (Pane& pane : m_Panes)
            if (pane.id != 0 && !qrv::ui::ResourceText(pane.id, "").isEmpty())
                pane.width = std::max(pane.width, DefaultWidth(pane.id));
        RepositionControls();
        update();
    }
    return QStatusBar::event(event);
}

void CPaneStatusBar::mousePressEvent(QMouseEvent* event)
{
    QStatusBar::mousePressEvent(event);
    const int index = PaneAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0)
        emit paneLeftPressed(index);
}

void CPaneStatusBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    QStatusBar::mouseDoubleClickEvent(event);
    const int index = PaneAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0)
        emit paneLeftDoubleClicked(index);
}

// The pane under the release counts, even if the button went down over another one.
void CPaneStatusBar::mouseReleaseEvent(QMouseEvent* event)
{
    QStatusBar::mouseReleaseEvent(event);
    const int index = PaneAt(event->position().toPoint());
    if (event->button() == Qt::RightButton && index >= 0)
        emit paneRightReleased(index);
}

void CPaneStatusBar::mouseMoveEvent(QMouseEvent* event)
{
    QStatusBar::mouseMoveEvent(event);
    const int index = PaneAt(event->position().toPoint());
    if (index != m_nHotPane) {
        const int old = m_nHotPane;
        m_nHotPane = index;
        // Both the pane left and the pane entered are repainted; for -1 the rectangle is empty and
        // nothing happens.
        update(GetItemRect(old));
        update(GetItemRect(index));
    }
}

void CPaneStatusBar::leaveEvent(QEvent* event)
{
    QStatusBar::leaveEvent(event);
    // No move event follows once the mouse is outside, so the hot pane is cleared here, after its
    // index has served for the repaint.
    if (m_nHotPane >= 0) {
        update(GetItemRect(m_nHotPane));
        m_nHotPane = -1;
    }
}
