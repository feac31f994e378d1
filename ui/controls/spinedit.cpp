/*
 * Lets an integer in a line edit be stepped by an up-down button, by holding the mouse or by the
 * arrow and page keys. The edit's text is the value of record: a step reads it through SpinRead,
 * adds the step for the time held, limits the sum to the range and writes it back through
 * SpinWrite. That write changes the text, and the resulting textChanged signal tells the outside
 * world. CSpinEdit creates its own button inside its frame, while a CMaskEdit is handed one by
 * AttachSpin and takes it over again whenever it gains focus, so several fields can share a
 * button.
 */
#include "ui/controls/spinedit.h"

#include "ui/controls/unitedit.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <climits>

namespace qrv::ui {
namespace {

// One counter serves both id functions below, so an id drawn through either moves the other on.
int g_nextControlId = 6000;

// The desktop's acceleration of an up-down button.
const std::vector<CSpinButton::Accel> kDefaultAccel = {{0, 1}, {2, 5}, {5, 20}};

constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 100;

// Digits accumulated without overflowing: a long run of digits saturates.
long long addDigit(long long value, int digit)
{
    // The test comes before the multiplication, so the value stays below about 1e11 and fits a
    // long long. Further digits are dropped, but the result is already beyond int and clamps to a
    // range limit.
    constexpr long long kCap = 10'000'000'000LL;
    return value >= kCap ? value : value * 10 + digit;
}

// Needs low <= high, as std::clamp does; the limits are ints, so the narrowing loses nothing.
int clampInt(long long v, int low, int high) { return int(std::clamp<long long>(v, low, high)); }

}  // namespace

int NextControlId() { return g_nextControlId++; }

int NextSpinEditControlId()
{
    // 7000 is still handed out; the counter then stands at 7001 and the next call starts again at
    // 6000. NextControlId has no such wrap.
    if (g_nextControlId > 7000)
        g_nextControlId = 6000;
    return g_nextControlId++;
}

int PeekControlId() { return g_nextControlId; }
void SetNextControlId(int id) { g_nextControlId = id; }

// --- CSpinButton -------------------------------------------------------------------------

CSpinButton::CSpinButton(QWidget* parent) : QWidget(parent), m_accel(kDefaultAccel)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_repeat.setSingleShot(false);
    connect(&m_repeat, &QTimer::timeout, this, &CSpinButton::onRepeat);
}

CSpinButton::~CSpinButton() = default;

// A button lacking either pointer counts as unattached and steps its own m_pos.
void CSpinButton::SetBuddy(QWidget* edit, ISpinBuddy* buddy)
{
    m_buddyWidget = edit;
    m_buddy = buddy;
}

// Limits given in reverse are swapped. The position is pulled into the new range, but the buddy's
// text stays as it is until the next SetPos.
void CSpinButton::SetRange(int low, int high)
{
    m_low = std::min(low, high);
    m_high = std::max(low, high);
    m_pos = std::clamp(m_pos, m_low, m_high);
}

void CSpinButton::GetRange(int& low, int& high) const
{
    low = m_low;
    high = m_high;
}

int CSpinButton::SetPos(int pos)
{
    m_pos = std::clamp(pos, m_low, m_high);
    // m_pos is set first, so slots run by the buddy's text change already see the new position.
    if (m_buddy && m_buddyWidget)
        m_buddy->SpinWrite(m_pos);
    return m_pos;
}

void CSpinButton::SetAccel(std::vector<Accel> table)
{
    // The table is never left empty, which StepAfter relies on when it takes front().
    m_accel = table.empty() ? kDefaultAccel : std::move(table);
}

// The last entry whose time has passed wins, so the table must be sorted by seconds. With the
// default table, 3000 ms passes the entries for 0 and 2 seconds but not 5, giving step 5. The
// floor of 1 keeps a zero or negative step from stalling or reversing the button.
int CSpinButton::StepAfter(qint64 ms) const
{
    int step = m_accel.front().step;
    for (const Accel& a : m_accel)
        if (qint64(a.seconds) * 1000 <= ms)
            step = a.step;
    return std::max(step, 1);
}

qint64 CSpinButton::now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

// -1 means nothing is held. A hold already running keeps its start, so repeats add up to a longer
// time and a larger step.
void CSpinButton::beginHold()
{
    if (m_holdStart < 0)
        m_holdStart = now();
}

void CSpinButton::endHold()
{
    m_holdStart = -1;
    m_pressed = 0;
    m_repeat.stop();
    update();
}

void CSpinButton::stepBy(int delta)
{
    if (!isEnabled())
        return;
    // Typed text counts: the step starts from what the edit shows now, brought into range first.
    int current = m_buddy && m_buddyWidget ? m_buddy->SpinRead() : m_pos;
    current = std::clamp(current, m_low, m_high);
    long long next = (long long)current + delta;
    // Wrapping lands on the opposite limit and drops the excess: in 0 to 59, 58 plus 5 gives 0,
    // not 4.
    if (m_wrap && next > m_high)
        next = m_low;
    else if (m_wrap && next < m_low)
        next = m_high;
    SetPos(clampInt(next, m_low, m_high));
    emit stepped(m_pos);
}

void CSpinButton::Step(int direction)
{
    const qint64 held = m_holdStart < 0 ? 0 : now() - m_holdStart;
    stepBy(direction * StepAfter(held));
}

// True means the key was used up and the edit must not handle it too. Page keys multiply the
// accelerated step: Page Up held for 3 seconds with the default table moves by 10 * 5 = 50.
bool CSpinButton::HandleKeyPress(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    int direction = 0, times = 1;
    switch (event->key()) {
    case Qt::Key_Up: direction = 1; break;
    case Qt::Key_Down: direction = -1; break;
    case Qt::Key_PageUp: direction = 1; times = 10; break;
    case Qt::Key_PageDown: direction = -1; times = 10; break;
    default: return false;
    }
    // A fresh press restarts the acceleration; auto-repeats continue the running hold.
    if (!event->isAutoRepeat())
        m_holdStart = -1;
    beginHold();
    const qint64 held = now() - m_holdStart;
    stepBy(direction * times * StepAfter(held));
    return true;
}

void CSpinButton::HandleKeyRelease(QKeyEvent* event)
{
    // Auto-repeat also delivers release events; reacting to them would reset the held time at
    // every repeat. A hold by mouse is left to endHold.
    if (!event->isAutoRepeat() && m_pressed == 0)
        m_holdStart = -1;
}

QSize CSpinButton::sizeHint() const
{
    const int h = fontMetrics().height();
    return {std::max(16, h), h + 6};
}

void CSpinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int half = height() / 2;
    // With an odd height the lower half gets the spare pixel, so no gap remains.
    const QRect parts[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = parts[i];
        button.state |= QStyle::State_Raised;
        if (m_pressed == (i == 0 ? 1 : -1))
            button.state = (button.state & ~QStyle::State_Raised) | QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &p, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        const int inset = std::max(2, parts[i].height() / 5);
        arrow.rect = parts[i].adjusted(inset, inset, -inset, -inset);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow, &p,
                               this);
    }
}

void CSpinButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    m_pressed = event->position().y() < height() / 2 ? 1 : -1;
    m_holdStart = -1;
    beginHold();
    // Focus moves before the step, so whatever the buddy does on gaining focus is done when its
    // text is read and written.
    if (m_buddyWidget && m_buddyWidget->focusPolicy() != Qt::NoFocus)
        m_buddyWidget->setFocus(Qt::OtherFocusReason);
    Step(m_pressed);
    m_repeat.start(kFirstRepeatMs);
    update();
}

void CSpinButton::mouseReleaseEvent(QMouseEvent*) { endHold(); }

void CSpinButton::onRepeat()
{
    // The first tick comes after the longer initial delay; from then on the short interval
    // applies.
    m_repeat.setInterval(kRepeatMs);
    if (m_pressed != 0)
        Step(m_pressed);
}

void CSpinButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A button disabled while held may not see the mouse release, so the hold and its timer end
    // here.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        endHold();
}

// --- CSpinEdit ---------------------------------------------------------------------------

CSpinEdit::CSpinEdit(QWidget* parent) : CEditDefault(parent)
{
    EnsureSpin();
    connect(this, &QLineEdit::textChanged, this, [this] { emit valueChanged(SpinRead()); });
}

// Creates the button on first use and returns true on every path. The edit is its Qt parent and
// therefore deletes it; it is also its buddy.
bool CSpinEdit::EnsureSpin()
{
    if (m_spin)
        return true;
    m_spin = new CSpinButton(this);
    m_spin->SetDlgCtrlID(NextSpinEditControlId());
    m_spin->SetBuddy(this, this);
    m_spin->SetRange(0, 100);
    m_spin->setCursor(Qt::ArrowCursor);
    placeSpin();
    m_spin->show();
    return true;
}

void CSpinEdit::SetRangeLimited(int low, int high)
{
    if (!EnsureSpin())
        return;
    // Both limits are held to the signed 16-bit range: 40000 becomes 32767.
    m_spin->SetRange(std::clamp(low, -32768, 32767), std::clamp(high, -32768, 32767));
}

void CSpinEdit::SetIncrement(int step, bool centred)
{
    if (!EnsureSpin())
        return;
    // A single entry at 0 seconds means a constant step, however long the hold lasts.
    m_spin->SetAccel({{0, step}});
    setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

// Reads optional blanks, one sign and the digits up to the first other character, then clamps.
// "12a3" gives 12; empty text gives 0 before clamping, and "-5" in 0 to 100 gives 0.
int CSpinEdit::SpinRead() const
{
    const QString t = text();
    int i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    long long v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        v = addDigit(v, t[i].unicode() - '0');
    if (negative)
        v = -v;
    int low = 0, high = 100;
    if (m_spin)
        m_spin->GetRange(low, high);
    return clampInt(v, low, high);
}

int CSpinEdit::GetValue()
{
    EnsureSpin();
    return SpinRead();
}

int CSpinEdit::SetValue(int value)
{
    EnsureSpin();
    int low = 0, high = 100;
    m_spin->GetRange(low, high);
    const int v = std::clamp(value, low, high);
    // SetPos writes the text through SpinWrite, so valueChanged follows if the text differs.
    m_spin->SetPos(v);
    return v;
}

void CSpinEdit::SpinWrite(int value) { setText(QString::number(value)); }

QSize CSpinEdit::sizeHint() const
{
    QSize s = CEditDefault::sizeHint();
    s.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + s.height() + 8);
    return s;
}

void CSpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_spin && !isReadOnly() && m_spin->HandleKeyPress(event))
        return;
    CEditDefault::keyPressEvent(event);
}

void CSpinEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (m_spin)
        m_spin->HandleKeyRelease(event);
    CEditDefault::keyReleaseEvent(event);
}

void CSpinEdit::resizeEvent(QResizeEvent* event)
{
    CEditDefault::resizeEvent(event);
    placeSpin();
}

void CSpinEdit::showEvent(QShowEvent* event)
{
    CEditDefault::showEvent(event);
    placeSpin();
}

void CSpinEdit::placeSpin()
{
    if (!m_spin)
        return;
    // Inside the frame at the right end; the text keeps clear of it.
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    const int h = height() - 2 * fw;
    // As wide as the font is high, but no wider than the inner height and at least 14 pixels:
    // inner height 20 and font height 16 give 16. The same width becomes the right text margin.
    const int w = std::max(14, std::min(h, fontMetrics().height()));
    m_spin->setGeometry(width() - fw - w, fw, w, h);
    setTextMargins(0, 0, w, 0);
}

// --- CMaskEdit ---------------------------------------------------------------------------

CMaskEdit::CMaskEdit(QWidget* parent) : CMaskEdit(0, 100, QString(), false, parent) {}

CMaskEdit::CMaskEdit(int minimum, int maximum, const QString& label, bool twoDigits, QWidget* parent)
    : CEditDefault(parent), m_nMin(minimum), m_nMax(maximum), m_nValue(minimum), m_bTwoDigits(twoDigits),
      m_LabelText(label)
{
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label is a child of the parent, not of this edit, so Qt does not carry visibility,
    // enabling or deletion over to it; the event handlers and destructor below do that.
    if (!label.isEmpty() && parent) {
        m_pLabel = new CColourStatic(0xFFFFFF, parent);
        m_pLabel->setText(label);
        m_pLabel->setTextFormat(Qt::PlainText);
        m_pLabel->setWordWrap(false);
        m_pLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_pLabel->setFont(parent->font());
        m_pLabel->setAutoFillBackground(false);
    }
    connect(this, &QLineEdit::textChanged, this, &CMaskEdit::onTextChanged);
}

CMaskEdit::~CMaskEdit()
{
    delete m_pLabel.data();
    delete m_pNext.data();
    m_pGroup = nullptr;
}

void CMaskEdit::SetLabel(const QString& text)
{
    m_LabelText = text;
    if (m_pLabel)
        m_pLabel->setText(text);
}

void CMaskEdit::SetOwnerGroup(CUnitEdit* group) { m_pGroup = group; }

// Makes this field the spin's buddy and gives the spin this field's range, replacing those of the
// field before. An id of -1 keeps text changes from being reported to the group.
void CMaskEdit::AttachSpin(CSpinButton* spin, int notifyId)
{
    m_pSpin = spin;
    m_nNotifyId = notifyId;
    if (spin) {
        spin->SetBuddy(this, this);
        spin->SetRange(m_nMin, m_nMax);
    }
}

void CMaskEdit::SetRange(int minimum, int maximum)
{
    m_nMin = minimum;
    m_nMax = maximum;
    // A shared spin may be serving another field, whose range must not be overwritten; this
    // field's range then reaches it at the next AttachSpin.
    if (m_pSpin && m_pSpin->GetBuddy() == this)
        m_pSpin->SetRange(minimum, maximum);
}

void CMaskEdit::GetRange(int& minimum, int& maximum) const
{
    minimum = m_nMin;
    maximum = m_nMax;
}

// Unlike CSpinEdit's reading, characters between digits are skipped: "1a2" gives 12. A minus
// counts only as the very first character.
int CMaskEdit::GetValue() const
{
    const QString t = text();
    const bool negative = t.startsWith('-');
    long long v = 0;
    for (const QChar c : t)
        if (c >= '0' && c <= '9')
            v = addDigit(v, c.unicode() - '0');
    return clampInt(negative ? -v : v, m_nMin, m_nMax);
}

// Looks at the text because "-0" has the value 0, from which the sign could not be told.
bool CMaskEdit::IsNegative() const { return text().startsWith('-'); }

QString CMaskEdit::formatted(int value) const
{
    // The precision pads the digits without counting the sign: 7 gives "07" and -5 gives "-05".
    return m_bTwoDigits ? QString::asprintf("%2.2d", value) : QString::number(value);
}

int CMaskEdit::SetValue(int value)
{
    const int v = std::clamp(value, m_nMin, m_nMax);
    // setText emits no textChanged when the text stays the same, so onTextChanged cannot be relied
    // on to store the value.
    m_nValue = v;
    setText(formatted(v));
    if (m_pLabel)
        m_pLabel->update();
    return v;
}

void CMaskEdit::SpinWrite(int value)
{
    setText(formatted(value));
    // Selected text lets the next typed digit replace the stepped value.
    selectAll();
}

void CMaskEdit::SetPlaces(int places)
{
    m_nPlaces = std::max(1, places);
    updateGeometry();
}

QSize CMaskEdit::sizeHint() const
{
    const QSize base = CEditDefault::sizeHint();
    const int w = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    return {m_nPlaces * w + 5, base.height()};
}

void CMaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_pSpin && m_pSpin->GetBuddy() == this && !isReadOnly() && m_pSpin->HandleKeyPress(event))
        return;
    const QString typed = event->text();
    const bool plainChar = typed.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plainChar && m_pGroup) {
        CMaskEdit* target = this;
        // False keeps the character out of this field. The group may then have put another field
        // in target, which gets the focus with its text selected, ready to be overtyped.
        if (!m_pGroup->HandleFieldChar(typed[0], target)) {
            if (target && target != this) {
                target->setFocus(Qt::TabFocusReason);
                target->selectAll();
            }
            return;
        }
    }
    CEditDefault::keyPressEvent(event);
}

void CMaskEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (m_pSpin)
        m_pSpin->HandleKeyRelease(event);
    CEditDefault::keyReleaseEvent(event);
}

void CMaskEdit::focusInEvent(QFocusEvent* event)
{
    CEditDefault::focusInEvent(event);
    // A shared spin follows the focus: attaching again makes it step this field within this
    // field's range, with the notify id unchanged.
    if (m_pSpin)
        AttachSpin(m_pSpin, m_nNotifyId);
}

// Runs for typing, spin steps and SetValue alike, so the group hears of changes made by code too.
void CMaskEdit::onTextChanged()
{
    m_nValue = GetValue();
    if (m_pGroup && m_nNotifyId != -1)
        m_pGroup->NotifyChange();
}

void CMaskEdit::changeEvent(QEvent* event)
{
    CEditDefault::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && m_pLabel)
        m_pLabel->setEnabled(isEnabled());
}

void CMaskEdit::showEvent(QShowEvent* event)
{
    CEditDefault::showEvent(event);
    if (m_pLabel)
        m_pLabel->show();
}

void CMaskEdit::hideEvent(QHideEvent* event)
{
    CEditDefault::hideEvent(event);
    // If an ancestor was hidden, this edit still counts as visible to its parent, and the label
    // disappears with that ancestor anyway. It is hidden here when the edit itself was.
    if (m_pLabel && !isVisibleTo(parentWidget()))
        m_pLabel->hide();
}

}  // namespace qrv::ui
