/*
 * Builds rows of numeric fields that share one spin button and converts between their digits and a
 * single value. SetStyle writes a field table, and CreateFields makes the chain of fields, the
 * labels and the spin from it, so a new style discards the values shown. Without fields the
 * setters do nothing and the getters return 0. Setters spread a value along the chain; getters
 * gather it again between BeginValueChange and EndValueChange. Lengths are in millimetres, speeds
 * in millimetres per hour and durations in hundredths of a second.
 */
#include "ui/controls/unitedit.h"

#include "settings/units.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace qrv::ui {
namespace {

// Built on first use, so a source can be set at any point of the program's start.
std::function<int()>& temperatureUnitSource()
{
    static std::function<int()> source;
    return source;
}

QString unitText(int index) { return QString::fromStdString(GetUnitText(index)); }

// The unit shown after the last field of a length or speed: the marks of
// inches and feet, the unit's name for the metric units.
QString lengthMark(int lengthUnit)
{
    // Units 0, 1 and 2 are millimetres, centimetres and metres. Units 3 and 4 are inches and feet,
    // and 5 is feet with inches, whose last field shows inches and so shares the mark of 3.
    switch (lengthUnit) {
    case 0:
    case 1:
    case 2: {
        std::string name;
        LengthUnitText(name, lengthUnit);
        return QLatin1Char(' ') + QString::fromStdString(name);
    }
    case 3:
    case 5: return unitText(4);
    case 4: return unitText(5);
    default: return {};
    }
}

const char* const kPerTime[3] = {"/s", "/min", "/h"};

}  // namespace

void SetDefaultTemperatureUnitSource(std::function<int()> source) { temperatureUnitSource() = std::move(source); }

int DefaultTemperatureUnit()
{
    const auto& source = temperatureUnitSource();
    // No source, or any answer other than 1, means unit 0.
    return source && source() == 1 ? 1 : 0;
}

FieldKind FieldKindInfo(int kind)
{
    // Each row holds the lowest value, the highest value, the digit places and the two-digit form.
    // Kind 4 is the single digit that decimals are made of, 5 the inches below a foot, 7 and 8
    // minutes and seconds, 11 and 12 whole degrees Celsius and Fahrenheit. Any other number, 0
    // included, gives 0 to 10000.
    switch (kind) {
    case 1: return {1, 31, 2, false};
    case 2: return {1, 12, 2, false};
    case 3: return {1980, 2100, 4, false};
    case 4: return {0, 9, 1, false};
    case 5: return {0, 11, 2, false};
    case 6: return {0, 23, 2, true};
    case 7: return {0, 59, 2, true};
    case 8: return {0, 59, 2, true};
    case 9: return {0, 100, 3, false};
    case 10: return {0, 30000, 6, false};
    case 11: return {-270, 5000, 5, false};
    case 12: return {-450, 9000, 5, false};
    case 13: return {0, 5, 1, false};
    case 14: return {0, 100, 3, false};
    case 15: return {-30000, 30000, 6, false};
    default: return {0, 10000, 5, false};
    }
}

// --- CUnitEdit ---------------------------------------------------------------------------

CUnitEdit::CUnitEdit(QWidget* parent) : CColourStatic(parent), m_pLayout(new QHBoxLayout(this))
{
    m_pLayout->setSpacing(0);
    m_pLayout->setSizeConstraint(QLayout::SetMinimumSize);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

// The fields go while the members of this class still exist; the child deletion in ~QWidget would
// come after those are gone.
CUnitEdit::~CUnitEdit() { DestroyFields(); }

void CUnitEdit::SetFieldTable(std::vector<FieldSpec> table)
{
    // Entries beyond kMaxFields are cut off. The fields on screen do not change until CreateFields
    // runs.
    if (table.size() > size_t(kMaxFields))
        table.resize(size_t(kMaxFields));
    m_Table = std::move(table);
}

bool CUnitEdit::DestroyFields()
{
    // The first field takes the chain and the labels with it.
    delete m_pFirst.data();
    m_pFirst = nullptr;
    m_pLast = nullptr;
    m_pServed = nullptr;
    setFocusProxy(nullptr);
    return true;
}

bool CUnitEdit::CreateFields()
{
    DestroyFields();
    // This deletes the layout items, the old gap and the spin's place among them, but not the
    // widgets. The spin is added again at the end of the row.
    while (m_pLayout->count() > 0)
        delete m_pLayout->takeAt(0);
    if (m_Table.empty())
        return true;
    SetBackColour(0xFFFFFF);
    setAutoFillBackground(false);  // only the box is white, not the spin's place

    QStyleOptionFrame frame;
    frame.initFrom(this);
    const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    // No right margin: the spin stands there, outside the drawn box.
    m_pLayout->setContentsMargins(fw + 1, fw, 0, fw);

    // Made once and kept through later rebuilds, so its id stays the same.
    if (!m_pSpin) {
        m_pSpin = new CSpinButton(this);
        m_pSpin->SetDlgCtrlID(NextControlId());
        m_pSpin->SetRange(0, 10);
        m_pSpin->setEnabled(isEnabled());
    }
    CMaskEdit* previous = nullptr;
    for (const FieldSpec& spec : m_Table) {
        const FieldKind kind = FieldKindInfo(spec.kind);
        auto* field = new CMaskEdit(kind.minimum, kind.maximum, spec.separator, kind.twoDigits, this);
        // The id itself is not used, but the shared counter still goes up by one for each field.
        NextControlId();
        field->SetPlaces(kind.places);
        field->setFont(font());
        field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_pLayout->addWidget(field);
        if (CColourStatic* label = field->GetLabel()) {
            label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            m_pLayout->addWidget(label);
        }
        if (previous) {
            previous->SetNextField(field);
            setTabOrder(previous, field);
        } else {
            m_pFirst = field;
        }
        field->SetOwnerGroup(this);
        field->AttachSpin(m_pSpin, 0);
        // A range that spans zero starts at 0, any other at its minimum: kind 11 (-270 to 5000)
        // shows 0, kind 1 shows 1.
        field->SetValue(kind.minimum < 0 && kind.maximum > 0 ? 0 : kind.minimum);
        previous = field;
    }
    m_pLast = previous;
    m_pLayout->addSpacing(4);
    m_pLayout->addWidget(m_pSpin, 0, Qt::AlignVCenter);
    // The loop attached the spin to each field in turn and ended with the last; this attaches it
    // to the first again, to match the step table and the focus proxy set next.
    m_pFirst->AttachSpin(m_pSpin, 0);
    SetSpinAccelFor(m_pFirst);
    setFocusProxy(m_pFirst);
    updateGeometry();
    update();
    return true;
}

CMaskEdit* CUnitEdit::GetField(int index) const
{
    // Walks the chain, so an index past the end gives null, as does a negative one.
    CMaskEdit* f = m_pFirst;
    for (int i = 0; f && i < index; ++i)
        f = f->GetNextField();
    return index >= 0 ? f : nullptr;
}

void CUnitEdit::GetTotalSize(QSize& size) const { size = sizeHint(); }

QSize CUnitEdit::sizeHint() const { return m_pLayout->sizeHint(); }

QRect CUnitEdit::BoxRect() const
{
    // The box ends 4 pixels left of the spin, the gap that CreateFields put there. Without a spin
    // or fields it takes the full width.
    const int right = m_pSpin && m_pFirst ? m_pSpin->geometry().left() - 4 : width();
    return QRect(0, 0, std::max(0, right), height());
}

void CUnitEdit::paintEvent(QPaintEvent*)
{
    if (!m_pFirst)
        return;
    QPainter p(this);
    QStyleOptionFrame box;
    box.initFrom(this);
    box.rect = BoxRect();
    box.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &box, this);
    box.midLineWidth = 0;
    box.state |= QStyle::State_Sunken;
    // An enabled box is filled with the group's own Window colour, a disabled one with the Base
    // colour of its palette.
    if (isEnabled())
        box.palette.setColor(QPalette::Base, palette().color(QPalette::Window));
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &box, &p, this);
}

void CUnitEdit::BeginValueChange()
{
    // Remembers the field the spin serves, so that EndValueChange can give the spin back to it.
    // The getters bracket their reading with this pair.
    m_pServed = m_pSpin ? qobject_cast<CMaskEdit*>(m_pSpin->GetBuddy()) : nullptr;
}

void CUnitEdit::EndValueChange()
{
    // Falls back on the first field when no field was served or the served one has been destroyed
    // since.
    CMaskEdit* served = m_pServed ? m_pServed.data() : m_pFirst.data();
    if (served && m_pSpin) {
        served->AttachSpin(m_pSpin, 0);
        SetSpinAccelFor(served);
        m_pSpin->SetWrap(false);
    }
    m_pServed = nullptr;
}

void CUnitEdit::SetSpinAccelFor(CMaskEdit* field)
{
    if (!field || !m_pSpin)
        return;
    int low = 0, high = 0;
    field->GetRange(low, high);
    // The steps follow the size of the range. For 0 to 59 a tenth is 5, so a held arrow moves by
    // 1, by 5 after five seconds and by 10 after ten. For 0 to 9 a tenth is 0, which the spin
    // button takes as a step of 1.
    const int tenth = (high - low) / 10;
    m_pSpin->SetAccel({{2, 1}, {5, tenth}, {10, 2 * tenth}});
}

bool CUnitEdit::HandleFieldChar(QChar c, CMaskEdit*& field)
{
    // A character that begins the label of a field moves on to the field after that label. False
    // means the character is used up and `field` names the field to go on with; true leaves the
    // character to the caller. The last field's label is the unit mark and leads nowhere.
    CMaskEdit* target = nullptr;
    int index = -1, position = 0;
    for (CMaskEdit* f = m_pFirst; f; f = f->GetNextField(), ++position) {
        const QString sep = f->GetLabelText();
        if (!sep.isEmpty() && sep[0] == c && f->GetNextField())
            target = f->GetNextField();
        if (f == field)
            index = position;
    }
    if (target) {
        field = target;
        return false;
    }
    // A single-digit field takes a typed digit in place of its old one and passes on to the next
    // field. In the last field the digit stays selected, so the next one typed replaces it. Other
    // characters are swallowed here.
    if (index >= 0 && index < int(m_Table.size()) && m_Table[size_t(index)].kind == 4) {
        // isDigit also accepts the digits of other scripts, so the code is limited to ASCII.
        if (c.isDigit() && c.unicode() < 128) {
            field->selectAll();
            field->insert(QString(c));
            if (CMaskEdit* next = field->GetNextField())
                field = next;
            else
                field->selectAll();
        }
        return false;
    }
    return true;
}

void CUnitEdit::NotifyChange() { emit changed(); }

void CUnitEdit::ShowSigned(CMaskEdit* field, int whole, bool negative)
{
    // An int has no minus zero, so for -0.5 the whole part alone would lose the sign. The text
    // "-0" keeps it for IsNegative. It is set after SetValue, which writes the text itself, and
    // only where the range goes below zero.
    field->SetValue(whole);
    int low = 0, high = 0;
    field->GetRange(low, high);
    if (whole == 0 && negative && low < 0)
        field->setText(QStringLiteral("-0"));
}

double CUnitEdit::DigitsFrom(int first) const
{
    // The field at `first` counts tenths, the next hundredths and so on: 2 and 5 give 0.25. No
    // field there gives 0.
    double s = 0, scale = 0.1;
    for (CMaskEdit* f = GetField(first); f; f = f->GetNextField(), scale /= 10)
        s += f->GetValue() * scale;
    return s;
}

// --- CLengthEdit -------------------------------------------------------------------------

namespace {
// Most decimals for each length unit, by its index. One for centimetres and three for metres reach
// exactly one millimetre, the step in which lengths are kept.
constexpr int kLengthMostDecimals[6] = {0, 1, 3, 0, 2, 0};
}

CLengthEdit::CLengthEdit(QWidget* parent) : CUnitEdit(parent) {}

void CLengthEdit::SetStyle(int lengthUnit, int decimals)
{
    m_nUnit = lengthUnit;
    std::vector<FieldSpec> table;
    if (lengthUnit >= 0 && lengthUnit <= 5) {
        m_nDecimals = std::clamp(decimals, 0, kLengthMostDecimals[lengthUnit]);
        // The decimal mark follows the whole part only if digits come after it.
        const QString dec = m_nDecimals > 0 ? unitText(1) : QString();
        switch (lengthUnit) {
        case 0: table = {{10, {}}}; break;
        case 1:
        case 2:
        case 4: table = {{0, dec}}; break;
        case 3: table = {{10, {}}}; break;
        case 5: table = {{0, unitText(5)}, {5, {}}}; break;
        }
        for (int i = 0; i < m_nDecimals; ++i)
            table.push_back({4, {}});
        // The unit mark goes behind the last field, whichever that is, and replaces any separator
        // given above. Metres with three decimals become one field of kind 0 and three of kind 4,
        // with the mark after the third digit.
        table.back().separator = lengthMark(lengthUnit);
    } else {
        m_nDecimals = 0;
    }
    SetFieldTable(std::move(table));
    CreateFields();
}

void CLengthEdit::SetLength(int millimetres)
{
    CMaskEdit* first = GetFirstField();
    if (!first)
        return;
    const double length = millimetres;
    double whole = 0, fraction = 0;
    int inches = 0;
    switch (m_nUnit) {
    case 0: whole = length; break;
    case 1: fraction = std::modf(length / 10.0, &whole); break;
    case 2: fraction = std::modf(length / 1000.0, &whole); break;
    // The 0.1 makes up for the fraction of a millimetre lost when inches are stored: 2 inches read
    // back as 50 mm, which is 1.97 inches, and are shown as 2 again.
    case 3: fraction = std::modf(length / 25.4 + 0.1, &whole); break;
    case 4: fraction = std::modf(length / 25.4 / 12.0, &whole); break;
    case 5: {
        fraction = std::modf(length / 25.4 / 12.0, &whole);
        // The same allowance for the inches of a foot: 303 mm are 11.93 inches, which become 12.03
        // and so 1 foot 0 inches.
        inches = int(std::fabs(fraction) * 12.0 + 0.1);
        if (inches >= 12) {  // rounds up to the next foot
            inches -= 12;
            whole += whole < 0 ? -1 : 1;
        }
        fraction = 0;
        break;
    }
    default: return;
    }
    first->SetValue(int(whole));
    int next = 1;
    if (m_nUnit == 5) {
        if (CMaskEdit* f = GetField(1))
            f->SetValue(inches);
        next = 2;
    }
    // Half of the third decimal keeps a digit from falling one short when the fraction is held
    // slightly too small. 1234 mm in metres leave 0.2345, which gives the digits 2, 3 and 4.
    float d = float(std::fabs(fraction)) + 0.0005f;
    for (CMaskEdit* f = GetField(next); f; f = f->GetNextField()) {
        const int digit = int(d * 10.0f);
        f->SetValue(digit);
        d = d * 10.0f - float(digit);
    }
}

int CLengthEdit::GetLength()
{
    CMaskEdit* first = GetFirstField();
    if (!first)
        return 0;
    BeginValueChange();
    const double whole = first->GetValue();
    double s = 0;
    if (m_nUnit == 5) {
        CMaskEdit* in = GetField(1);
        s = in ? in->GetValue() : 0;
    } else {
        s = DigitsFrom(1);
    }
    // The same half of a third decimal as in SetLength, since the casts below cut off: 1.234 m
    // become 1234.5 and then 1234.
    const double a = s + 0.0005;
    int result = 0;
    switch (m_nUnit) {
    case 0: result = int(whole); break;
    case 1: result = int((whole + a) * 10.0); break;
    case 2: result = int((whole + a) * 1000.0); break;
    case 3: result = int((whole + a) * 25.4); break;
    case 4: result = int((whole + a) * 12.0 * 25.4 + 0.5); break;
    // Feet are turned into inches first, and 0.5 rounds to the nearest millimetre: 5 feet 11
    // inches are 71 inches, 1803 mm.
    case 5: result = int((a + whole * 12.0) * 25.4 + 0.5); break;
    default: break;
    }
    EndValueChange();
    return result;
}

// --- CSpeedEdit --------------------------------------------------------------------------

CSpeedEdit::CSpeedEdit(QWidget* parent) : CUnitEdit(parent) {}

void CSpeedEdit::SetStyle(int lengthUnit, int timeUnit, int decimals)
{
    m_nLengthUnit = lengthUnit;
    m_nTimeUnit = timeUnit;
    m_nDecimals = std::max(0, decimals);
    std::vector<FieldSpec> table;
    switch (lengthUnit) {
    case 0: table = {{10, {}}}; break;
    case 1:
    case 2: table = {{0, {}}}; break;
    case 3: table = {{10, unitText(4)}}; break;
    case 4: table = {{0, unitText(5)}}; break;
    case 5: table = {{0, unitText(5)}, {5, unitText(4)}}; break;
    default: break;
    }
    if (!table.empty()) {
        // With decimals, the mark after the last whole field becomes the decimal mark, and the
        // unit moves behind the last digit. Feet and inches per hour with one decimal thus make
        // three fields, the last followed by the inch mark and "/h".
        if (m_nDecimals > 0) {
            table.back().separator = unitText(1);
            for (int i = 0; i < m_nDecimals && int(table.size()) < kMaxFields; ++i)
                table.push_back({4, {}});
        }
        QString mark = lengthMark(lengthUnit);
        if (timeUnit >= 0 && timeUnit < 3)
            mark += QString::fromLatin1(kPerTime[timeUnit]);
        table.back().separator = mark;
    }
    SetFieldTable(std::move(table));
    CreateFields();
}

void CSpeedEdit::SetSpeed(int millimetresPerHour)
{
    CMaskEdit* first = GetFirstField();
    if (!first)
        return;
    // The stored speed is per hour: time unit 0 shows it per second, 1 per minute and any other
    // per hour.
    double v = m_nTimeUnit == 0 ? millimetresPerHour / 3600.0
               : m_nTimeUnit == 1 ? millimetresPerHour / 60.0
                                  : double(millimetresPerHour);
    switch (m_nLengthUnit) {
    case 1: v /= 10.0; break;
    case 2: v /= 1000.0; break;
    case 3: v /= 25.4; break;
    case 4:
    case 5: v = v / 25.4 / 12.0; break;
    default: break;
    }
    // Half a unit of the last place shown: 0.005 with two decimals, 0.5 with none.
    const double bias = 0.5 * std::pow(10.0, -m_nDecimals);
    double whole = 0;
    v = std::modf(v, &whole);
    int next = 1;
    if (m_nLengthUnit == 5) {
        // The inches are rounded at the last place shown, carrying into the
        // feet; truncated, a value read back and shown again would lose an
        // inch each time.
        double inches = 0;
        v = std::modf(std::fabs(v) * 12.0 + bias, &inches);
        // Without decimals, 1 foot 11.7 inches become 12.2 here and are shown as 2 feet 0 inches.
        if (inches >= 12.0) {
            inches -= 12.0;
            whole += 1.0;
        }
        if (CMaskEdit* f = GetField(1))
            f->SetValue(int(inches));
        next = 2;
    } else {
        v = std::fabs(v) + bias;
    }
    // Written only now, because the inches may have carried into the feet.
    first->SetValue(int(whole));
    for (CMaskEdit* f = GetField(next); f; f = f->GetNextField()) {
        const double digit = std::floor(v * 10.0);
        f->SetValue(int(digit));
        v = v * 10.0 - digit;
    }
}

int CSpeedEdit::GetSpeed()
{
    CMaskEdit* first = GetFirstField();
    if (!first)
        return 0;
    BeginValueChange();
    double a = first->GetValue();
    int next = 1;
    if (m_nLengthUnit == 5) {
        CMaskEdit* in = GetField(1);
        // Feet and inches become inches, so that unit 5 can share the factor of unit 3 below and
        // its decimals count as parts of an inch.
        a = (in ? in->GetValue() : 0) + a * 12.0;
        next = 2;
    }
    a += DigitsFrom(next);
    switch (m_nLengthUnit) {
    case 1: a *= 10.0; break;
    case 2: a *= 1000.0; break;
    case 3:
    case 5: a *= 25.4; break;
    case 4: a *= 304.8; break;
    default: break;
    }
    // Back to a speed per hour: 1.5 metres per minute are 1500 mm and give 90000.
    if (m_nTimeUnit == 0)
        a *= 3600.0;
    else if (m_nTimeUnit == 1)
        a *= 60.0;
    EndValueChange();
    return int(a + 0.5);
}

// --- CTemperatureEdit --------------------------------------------------------------------

CTemperatureEdit::CTemperatureEdit(QWidget* parent) : CUnitEdit(parent), m_nUnit(DefaultTemperatureUnit()) {}

void CTemperatureEdit::SetStyle(int unit, int decimals)
{
    m_nUnit = unit == 1 ? 1 : 0;
    m_nDecimals = std::max(0, decimals);
    std::vector<FieldSpec> table = {{m_nUnit == 1 ? 12 : 11, m_nDecimals > 0 ? unitText(1) : QString()}};
    for (int i = 0; i < m_nDecimals && int(table.size()) < kMaxFields; ++i)
        table.push_back({4, {}});
    table.back().separator = QLatin1Char(' ') + unitText(m_nUnit == 1 ? 7 : 6);
    SetFieldTable(std::move(table));
    CreateFields();
    // CreateFields gave the new first field the plain range of its kind, so limits set earlier
    // have to be applied again.
    ApplyLimits();
}

void CTemperatureEdit::SetLimits(double lowest, double highest)
{
    // Limits that are equal or the wrong way round switch the limiting off, and the range of the
    // field's kind applies again.
    m_bLimited = lowest < highest;
    m_dLowest = lowest;
    m_dHighest = highest;
    ApplyLimits();
}

void CTemperatureEdit::ApplyLimits()
{
    CMaskEdit* first = GetFirstField();
    if (!first)
        return;
    const FieldKind kind = FieldKindInfo(m_nUnit == 1 ? 12 : 11);
    int low = kind.minimum, high = kind.maximum;
    if (m_bLimited) {
        // Limits are kept in Celsius. A difference is only scaled for Fahrenheit, without the 32
        // degrees of offset.
        const auto shown = [this](double celsius) {
            if (m_nUnit != 1)
                return celsius;
            return m_bDifference ? celsius * 9.0 / 5.0 : celsius * 9.0 / 5.0 + 32.0;
        };
        // Rounded outwards, so that the limits themselves can still be entered: 37.5 degrees
        // Celsius are 99.5 Fahrenheit and give a top of 100. The 1e-9 stops a tiny arithmetic
        // error from pushing a whole number one further.
        low = int(std::floor(shown(m_dLowest) + 1e-9));
        high = int(std::ceil(shown(m_dHighest) - 1e-9));
    }
    first->SetRange(low, high);
}

void CTemperatureEdit::SetUnit(int unit)
{
    unit = unit == 1 ? 1 : 0;
    if (unit == m_nUnit)
        return;
    // The order counts: the value is read while m_nUnit still names the old unit, and the new
    // range is set before the value is written, or a high Fahrenheit value would be cut to the
    // Celsius range.
    const ReadingWord keep = GetTemperature();
    m_nUnit = unit;
    if (CMaskEdit* last = GetLastField())
        last->SetLabel(QLatin1Char(' ') + unitText(m_nUnit == 1 ? 7 : 6));
    ApplyLimits();
    SetTemperature(keep);
    updateGeometry();
}

void CTemperatureEdit::SetTemperature(ReadingWord reading)
{
    CMaskEdit* first = GetFirstField();
    if (!first)
        return;
    // The decoder for differences is given the unit, so only a plain temperature is converted
    // below.
    double t = m_bDifference ? DecodeTemperatureDifference(reading, m_nUnit) : DecodeTemperature(reading);
    if (!m_bDifference && m_nUnit == 1)
        t = t * 9.0 / 5.0 + 32.0;
    // A nudge away from zero, so that 36.6 held as 36.5999 still shows the 6. For -0.5 the whole
    // part is then 0 with t below zero, and ShowSigned writes "-0".
    t += t < 0 ? -0.001 : 0.001;
    const double whole = std::trunc(t);
    double f = std::fabs(t - whole);
    ShowSigned(first, int(whole), t < 0);
    for (CMaskEdit* field = first->GetNextField(); field; field = field->GetNextField()) {
        const double digit = std::floor(f * 10.0);
        field->SetValue(int(digit));
        f = f * 10.0 - digit;
    }
}

ReadingWord CTemperatureEdit::GetTemperature()
{
    CMaskEdit* first = GetFirstField();
    if (!first)
        return 0;
    BeginValueChange();
    double a = first->GetValue();
    const double s = DigitsFrom(1);
    // The sign is the whole part's, "-0" included.
    const bool negative = a < 0 || first->IsNegative();
    // The digits add to the size of the number, whatever its sign: "-3" and 2 give -3.2, "-0" and
    // 5 give -0.5.
    a = negative ? a - s : a + s;
    if (m_nUnit == 1)
        a = m_bDifference ? a * 5.0 / 9.0 : (a - 32.0) * 5.0 / 9.0;
    EndValueChange();
    return EncodeTemperature(a);
}

// --- CDurationEdit -----------------------------------------------------------------------

CDurationEdit::CDurationEdit(QWidget* parent) : CUnitEdit(parent) {}

// SetStyle reads this flag when it picks the first field's kind, so it has to be called before
// SetStyle; fields already made keep their range.
void CDurationEdit::SetWideFirstField() { m_bSigned = true; }

void CDurationEdit::SetStyle(int style)
{
    m_nStyle = style;
    const int first = m_bSigned ? 15 : 10;
    const QString tim = unitText(3), dec = unitText(1);
    std::vector<FieldSpec> table;
    // Style 0 is minutes and seconds, 1 the same with hundredths, 2 seconds with hundredths, 3
    // hours and minutes, 4 hours, minutes and seconds. Any other style leaves the group without
    // fields.
    switch (style) {
    case 0: table = {{first, tim}, {8, {}}}; break;
    case 1: table = {{first, tim}, {8, dec}, {4, {}}, {4, {}}}; break;
    case 2: table = {{first, dec}, {4, {}}, {4, {}}}; break;
    case 3: table = {{first, tim}, {7, {}}}; break;
    case 4: table = {{first, tim}, {7, tim}, {8, {}}}; break;
    default: break;
    }
    SetFieldTable(std::move(table));
    CreateFields();
}

void CDurationEdit::GetFormatHint(QString& text) const
{
    std::string hint = text.toStdString();
    FormatDurationHint(hint, m_nStyle);
    text = QString::fromStdString(hint);
}

void CDurationEdit::SetDuration(int hundredths)
{
    CMaskEdit* first = GetFirstField();
    if (!first)
        return;
    // Widened before the sign is dropped, because the lowest int has no positive counterpart in 32
    // bits.
    const long long a = std::llabs((long long)hundredths);
    std::vector<long long> values;
    switch (m_nStyle) {
    // Both parts come from the same rounded sum, so a carry reaches the minutes: 59.7 seconds
    // (5970) show as 1 minute 0 seconds.
    case 0: values = {(a + 50) / 6000, ((a + 50) / 100) % 60}; break;
    case 1: values = {a / 6000, (a / 100) % 60, (a % 100) / 10, a % 10}; break;
    case 2: values = {a / 100, (a % 100) / 10, a % 10}; break;
    case 3: {
        // Rounded to seconds and then to minutes: 89.5 minutes become 90 and show as 1 hour 30
        // minutes.
        const long long m = ((a + 50) / 100 + 30) / 60;
        values = {m / 60, m % 60};
        break;
    }
    case 4: {
        const long long s = (a + 50) / 100;
        values = {(s / 60) / 60, (s / 60) % 60, s % 60};
        break;
    }
    default: return;
    }
    const bool negative = hundredths < 0;
    // 30000 is the top of both kinds the first field can have.
    const long long firstValue = std::min<long long>(values[0], 30000);
    // Only the first field carries the sign. In a signed group, minus 30 seconds in style 0 show
    // as "-0" and 30.
    ShowSigned(first, int(negative ? -firstValue : firstValue), negative);
    CMaskEdit* f = first->GetNextField();
    for (size_t i = 1; i < values.size() && f; ++i, f = f->GetNextField())
        f->SetValue(int(values[i]));
}

int CDurationEdit::GetDuration()
{
    CMaskEdit* first = GetFirstField();
    if (!first)
        return 0;
    BeginValueChange();
    const long long firstValue = first->GetValue();
    // The sign is taken out here and put back at the end, so the sums between work with sizes
    // only.
    const int sign = firstValue < 0 || first->IsNegative() ? -1 : 1;
    auto value = [this](int i) -> long long {
        CMaskEdit* f = GetField(i);
        return f ? f->GetValue() : 0;
    };
    long long seconds = 0;
    int next = 1;
    switch (m_nStyle) {
    case 2: seconds = firstValue * sign; break;
    case 3: seconds = (firstValue * 60 * sign + value(1)) * 60; next = 2; break;
    case 4: seconds = (firstValue * 60 * sign + value(1)) * 60 + value(2); next = 3; break;
    default: seconds = firstValue * 60 * sign + value(1); next = 2; break;
    }
    long long v = seconds;
    // Two more places turn seconds into hundredths, and a digit field that does not exist counts
    // as 0: 2 minutes 3 seconds with 4 and 5 go from 123 to 1234 to 12345.
    for (int i = 0; i < 2; ++i, ++next)
        v = v * 10 + (GetField(next) ? value(next) : 0);
    EndValueChange();
    const long long result = sign * v;
    // 30000 hours are far more hundredths than an int can hold, so the result stops at the ends of
    // the int range.
    return int(std::clamp<long long>(result, INT32_MIN, INT32_MAX));
}

// --- CIntegerFieldEdit -------------------------------------------------------------------

CIntegerFieldEdit::CIntegerFieldEdit(QWidget* parent) : CUnitEdit(parent) { CreateFields(); }

bool CIntegerFieldEdit::CreateFields()
{
    // The table is written on each call, so a rebuild always ends with the same single field of 0
    // to 100.
    SetFieldTable({{14, unitText(8)}});
    return CUnitEdit::CreateFields();
}

void CIntegerFieldEdit::SetValue(int value)
{
    if (CMaskEdit* f = GetFirstField())
        f->SetValue(value);
}

int CIntegerFieldEdit::GetValue()
{
    CMaskEdit* f = GetFirstField();
    if (!f)
        return 0;
    BeginValueChange();
    // Kept to 0 to 100 here too, whatever range the field may have been given since.
    const int v = std::clamp(f->GetValue(), 0, 100);
    EndValueChange();
    return v;
}

}  // namespace qrv::ui
