// Field groups: values in internal units shown in the user's unit and read
// back, field by field, and the keyboard rules of the fields.
#include "ui/controls/unitedit.h"

#include "settings/units.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qrv::ui;
using qrv::EncodeTemperature;
using qrv::EncodeTemperatureFromUnit;

namespace {

// The separators come from the locale: the tests read them in the C locale.
class ControlsUnitEdit : public ::testing::Test {
protected:
    // The variable is set before the reset, so that unit texts read from here on are looked up
    // under the C locale and the separators are '.' and ':'.
    void SetUp() override
    {
        setenv("LC_ALL", "C", 1);
        qrv::ResetUnitTexts();
    }
    void TearDown() override { qrv::ResetUnitTexts(); }

    // Reads the fields in display order by following the chain from the first field. A group
    // without fields gives an empty list.
    static QStringList texts(const CUnitEdit& group)
    {
        QStringList out;
        for (CMaskEdit* f = group.GetFirstField(); f; f = f->GetNextField())
            out << f->text();
        return out;
    }
    static QStringList labels(const CUnitEdit& group)
    {
        QStringList out;
        for (CMaskEdit* f = group.GetFirstField(); f; f = f->GetNextField())
            out << f->GetLabelText();
        return out;
    }
};

}  // namespace

// The read-back value is that of the fields shown, not the one set: what the unit cannot show is
// lost. 1234 mm is 48.58 inches, shows as 48, and 48 * 25.4 reads back as 1219.
TEST_F(ControlsUnitEdit, LengthsShowTheirFieldsAndReadBack)
{
    struct Case {
        int unit, decimals, millimetres;
        QStringList fields;
        int readBack;
    };
    // Each decimal has a one-digit field of its own, so 1237 mm in cm is "123" and "7". Metres
    // stop at three decimals even when five are asked for. Feet and inches split whole inches by
    // twelve: 1194 mm is 47 inches, hence 3 and 11.
    const Case cases[] = {
        {0, 0, 1234, {"1234"}, 1234},
        {1, 1, 1237, {"123", "7"}, 1237},
        {1, 3, 1234, {"123", "4"}, 1234},  // cm keeps one decimal at most
        {2, 3, 1234, {"1", "2", "3", "4"}, 1234},
        {2, 5, 30, {"0", "0", "3", "0"}, 30},
        {3, 0, 25, {"1"}, 25},             // 25 / 25.4 + 0.1 = 1.08
        {3, 2, 1234, {"48"}, 1219},        // inches take no decimals
        {4, 2, 1234, {"4", "0", "4"}, 1232},
        {5, 0, 1234, {"4", "0"}, 1219},
        // 3 feet 11.99 inches rounds up to the next foot, not down to 11 inches.
        {5, 0, 1219, {"4", "0"}, 1219},
        {5, 0, 1194, {"3", "11"}, 1194},
    };
    for (const Case& c : cases) {
        CLengthEdit edit;
        edit.SetStyle(c.unit, c.decimals);
        edit.SetLength(c.millimetres);
        EXPECT_EQ(texts(edit), c.fields) << c.unit << " " << c.millimetres;
        EXPECT_EQ(edit.GetLength(), c.readBack) << c.unit << " " << c.millimetres;
    }
}

TEST_F(ControlsUnitEdit, MetricLengthsRoundTripAtTheirDecimals)
{
    CLengthEdit mm, cm, m;
    mm.SetStyle(0, 0);
    cm.SetStyle(1, 1);
    m.SetStyle(2, 3);
    // 7 has no factor in common with 10, so the steps run through every last digit, and with it
    // every value of the smallest field.
    for (int length = 0; length <= 30000; length += 7) {
        for (CLengthEdit* edit : {&mm, &cm, &m}) {
            edit->SetLength(length);
            ASSERT_EQ(edit->GetLength(), length) << "unit " << edit->GetUnit();
        }
    }
}

TEST_F(ControlsUnitEdit, LengthUnitsShowTheirMarkInsideTheBox)
{
    // The mark is read from the last field because a group may have several. Feet with inches (5)
    // ends in its inch field and so shares the mark of plain inches (3).
    const QString expected[6] = {" mm", " cm", " m", "\"", "'", "\""};
    for (int unit = 0; unit < 6; ++unit) {
        CLengthEdit edit;
        edit.SetStyle(unit, 1);
        EXPECT_EQ(edit.GetLastField()->GetLabelText(), expected[unit]) << unit;
    }
    CLengthEdit feetInches;
    feetInches.SetStyle(5, 0);
    EXPECT_EQ(labels(feetInches), QStringList({"'", "\""}));
    CLengthEdit none;
    // A unit past the known ones builds no fields; the group must still answer, with a length of
    // 0.
    none.SetStyle(6, 0);
    EXPECT_EQ(none.GetFieldCount(), 0);
    EXPECT_EQ(none.GetLength(), 0);
}

// Speeds are held in mm/h. One metre per minute is 60000 of them, so 210000 shows as 3.50, the two
// decimals in fields of their own.
TEST_F(ControlsUnitEdit, SpeedsRoundTripInMetresPerMinute)
{
    CSpeedEdit edit;
    edit.SetStyle(2, 1, 2);
    edit.SetSpeed(210000);
    EXPECT_EQ(texts(edit), QStringList({"3", "5", "0"}));
    EXPECT_EQ(labels(edit), QStringList({".", "", " m/min"}));
    EXPECT_EQ(edit.GetSpeed(), 210000);
    // Every hundredth of a metre per minute (600 mm/h) comes back whole.
    for (int k = 0; k <= 20000; k += 3) {
        edit.SetSpeed(600 * k);
        ASSERT_EQ(edit.GetSpeed(), 600 * k) << k;
    }
}

// The first pass may change the speed, because the fields hold fewer steps than mm/h. What was
// read back must then stay put, or a value would creep each time a dialog is opened and closed.
TEST_F(ControlsUnitEdit, SpeedsInOtherUnitsSettleAfterOneRoundTrip)
{
    struct Style {
        int lengthUnit, timeUnit, decimals;
    };
    for (const Style s : {Style{0, 0, 0}, Style{1, 1, 1}, Style{3, 1, 1}, Style{4, 1, 1}, Style{5, 2, 0}}) {
        CSpeedEdit edit;
        edit.SetStyle(s.lengthUnit, s.timeUnit, s.decimals);
        // 9973 is prime, so the samples do not fall into step with any of the units and meet many
        // different remainders.
        for (int speed = 0; speed < 2'000'000; speed += 9973) {
            edit.SetSpeed(speed);
            const int once = edit.GetSpeed();
            edit.SetSpeed(once);
            ASSERT_EQ(edit.GetSpeed(), once) << s.lengthUnit << " " << speed;
        }
    }
    // Feet and inches per hour: 1963 inches read back as 49860 mm/h show as
    // 1963 inches again (truncated they would lose an inch on every pass).
    CSpeedEdit feetInches;
    feetInches.SetStyle(5, 2, 0);
    feetInches.SetSpeed(49865);
    EXPECT_EQ(texts(feetInches), QStringList({"163", "7"}));
    EXPECT_EQ(feetInches.GetSpeed(), 49860);
    // 49860 / 25.4 is 1962.99, just under the 1963 inches it came from. The conversion has to lift
    // it back to 163 feet 7.
    feetInches.SetSpeed(49860);
    EXPECT_EQ(texts(feetInches), QStringList({"163", "7"}));
    // Millimetres per second: whole seconds' worth round-trip exactly.
    CSpeedEdit perSecond;
    perSecond.SetStyle(0, 0, 0);
    perSecond.SetSpeed(3600 * 25);
    EXPECT_EQ(texts(perSecond), QStringList({"25"}));
    EXPECT_EQ(perSecond.GetSpeed(), 3600 * 25);
}

// The sign belongs to the whole-degree field, and the tenths field holds a bare digit. Between -1
// and 0 that leaves a whole part of zero, so the minus has to live in the text "-0", which an
// integer could not carry.
TEST_F(ControlsUnitEdit, CelsiusRoundTripsEveryTenthAndKeepsTheSignBelowOneDegree)
{
    CTemperatureEdit edit;
    edit.SetStyle(0, 1);
    edit.SetTemperature(EncodeTemperature(-12.3));
    EXPECT_EQ(texts(edit), QStringList({"-12", "3"}));
    EXPECT_EQ(labels(edit), QStringList({".", QString::fromUtf8(" \u00b0C")}));
    EXPECT_EQ(edit.GetTemperature(), EncodeTemperature(-12.3));
    // Runs from -270.0 to 5000.0 degrees in steps of 0.7, which brings up every tenths digit. The
    // encoded readings are compared, so there is no tolerance.
    for (int tenths = -2700; tenths <= 50000; tenths += 7) {
        const qrv::ReadingWord reading = EncodeTemperature(tenths / 10.0);
        edit.SetTemperature(reading);
        ASSERT_EQ(edit.GetTemperature(), reading) << tenths;
    }
    // +0.5 and -0.5 are told apart.
    edit.SetTemperature(EncodeTemperature(-0.5));
    EXPECT_EQ(texts(edit), QStringList({"-0", "5"}));
    EXPECT_EQ(edit.GetTemperature(), EncodeTemperature(-0.5));
    edit.SetTemperature(EncodeTemperature(0.5));
    EXPECT_EQ(texts(edit), QStringList({"0", "5"}));
    EXPECT_EQ(edit.GetTemperature(), EncodeTemperature(0.5));
}

TEST_F(ControlsUnitEdit, FahrenheitShowsTheConvertedValueAndRoundTrips)
{
    CTemperatureEdit edit;
    edit.SetStyle(1, 1);
    edit.SetTemperature(EncodeTemperature(20.0));
    EXPECT_EQ(texts(edit), QStringList({"68", "0"}));
    EXPECT_EQ(edit.GetLastField()->GetLabelText(), QString::fromUtf8(" \u00b0F"));
    // From -450.0 to 9000.0 degrees Fahrenheit. The reading is encoded from the Fahrenheit value,
    // so the fields must show exactly that value again after the way through the internal unit.
    for (int tenths = -4500; tenths <= 90000; tenths += 11) {
        const double f = tenths / 10.0;
        const qrv::ReadingWord reading = EncodeTemperatureFromUnit(f, 1);
        edit.SetTemperature(reading);
        // Truncated towards zero as the fields show it: -12.3 is -12 and 3, where rounding down
        // would give -13.
        const int whole = int(std::trunc(f));
        // The absolute value comes first because % keeps the sign of a negative number.
        const int digit = std::abs(tenths) % 10;
        // The loop does reach this case: -4500 + 409 * 11 is -1 tenth, shown as "-0" and "1".
        const QString first = whole == 0 && tenths < 0 ? QStringLiteral("-0") : QString::number(whole);
        ASSERT_EQ(texts(edit), QStringList({first, QString::number(digit)})) << f;
        ASSERT_EQ(edit.GetTemperature(), reading) << f;
    }
}

// A difference is only scaled: 5 K is 5 * 1.8 = 9.0 degrees Fahrenheit. Treated as a temperature
// it would also gain the 32 and show 41.0.
TEST_F(ControlsUnitEdit, DifferencesConvertWithoutTheOffset)
{
    struct Case {
        double kelvin;
        QStringList fahrenheit;
    };
    for (const Case& c : {Case{5.0, {"9", "0"}}, Case{0.5, {"0", "9"}}, Case{100.0, {"180", "0"}}}) {
        CTemperatureEdit edit;
        edit.SetDifference(true);
        edit.SetStyle(1, 1);
        edit.SetTemperature(EncodeTemperature(c.kelvin));
        EXPECT_EQ(texts(edit), c.fahrenheit) << c.kelvin;
        EXPECT_EQ(edit.GetTemperature(), EncodeTemperature(c.kelvin)) << c.kelvin;
    }
}

// The unit changes the display and not the quantity, so 20.0 becomes 68.0 and comes back as the
// same reading.
TEST_F(ControlsUnitEdit, ChangingTheTemperatureUnitKeepsTheValue)
{
    CTemperatureEdit edit;
    edit.SetStyle(0, 1);
    edit.SetTemperature(EncodeTemperature(20.0));
    edit.SetUnit(1);
    EXPECT_EQ(texts(edit), QStringList({"68", "0"}));
    EXPECT_EQ(edit.GetLastField()->GetLabelText(), QString::fromUtf8(" \u00b0F"));
    edit.SetUnit(0);
    EXPECT_EQ(texts(edit), QStringList({"20", "0"}));
    EXPECT_EQ(edit.GetTemperature(), EncodeTemperature(20.0));
}

TEST_F(ControlsUnitEdit, NewTemperatureEditsTakeTheProgramsUnit)
{
    // The source is asked when an edit is constructed: no SetStyle follows here, yet the unit is
    // already Fahrenheit.
    SetDefaultTemperatureUnitSource([] { return 1; });
    CTemperatureEdit edit;
    EXPECT_EQ(edit.GetUnit(), 1);
    // The source is program-wide and would reach the edits of later tests. The check before it is
    // an EXPECT, which does not end the test, so this line runs either way.
    SetDefaultTemperatureUnitSource(nullptr);
    CTemperatureEdit plain;
    EXPECT_EQ(plain.GetUnit(), 0);
}

TEST_F(ControlsUnitEdit, DurationsShowTheirFieldsByStyle)
{
    struct Case {
        int style, hundredths;
        bool wide;
        QStringList fields;
        int readBack;
    };
    // Durations are in hundredths of a second and are rounded to the last field shown. 366050 is
    // 3660.5 s and in hours, minutes and seconds rounds up to 3661 s, so 1:01:01 reads back as
    // 366100. Styles 1 and 2 show the hundredths in two one-digit fields and lose nothing.
    const Case cases[] = {
        {0, 12345, false, {"2", "03"}, 12300},
        {1, 12345, false, {"2", "03", "4", "5"}, 12345},
        {2, 12345, false, {"123", "4", "5"}, 12345},
        {3, 12345, false, {"0", "02"}, 12000},  // 123 whole seconds round to 2 minutes
        {4, 366050, false, {"1", "01", "01"}, 366100},
        {0, -6000, true, {"-1", "00"}, -6000},
        {0, -3000, true, {"-0", "30"}, -3000},  // the sign of less than a minute stays
        {1, -12345, true, {"-2", "03", "4", "5"}, -12345},
    };
    for (const Case& c : cases) {
        CDurationEdit edit;
        // Asked for before SetStyle builds the fields. The negative cases use it, as the minus
        // sign goes into the first field.
        if (c.wide)
            edit.SetWideFirstField();
        edit.SetStyle(c.style);
        edit.SetDuration(c.hundredths);
        EXPECT_EQ(texts(edit), c.fields) << c.style << " " << c.hundredths;
        EXPECT_EQ(edit.GetDuration(), c.readBack) << c.style << " " << c.hundredths;
    }
    CDurationEdit edit;
    edit.SetStyle(1);
    // The two digits after the point are separate fields with nothing between them, so the third
    // label is empty; the last is empty because a duration carries no unit mark.
    EXPECT_EQ(labels(edit), QStringList({":", ".", "", ""}));
    QString hint;
    edit.GetFormatHint(hint);
    EXPECT_EQ(hint, "MMM:SS.DD");
}

TEST_F(ControlsUnitEdit, DurationsRoundTripAtTheirResolution)
{
    struct Style {
        int style, step;
    };
    // The step is the smallest amount the style can show, in hundredths: 100 for whole seconds,
    // 6000 for whole minutes. Only multiples of it can come back unchanged.
    for (const Style s : {Style{0, 100}, Style{1, 1}, Style{2, 1}, Style{3, 6000}, Style{4, 100}}) {
        CDurationEdit edit;
        edit.SetWideFirstField();
        edit.SetStyle(s.style);
        for (int n = -3000; n <= 3000; n += 7) {
            // 13 shares no factor with 60, so seconds and minutes take many different values. The
            // largest amount, 3000 * 6000 * 13 = 234 million, still fits an int.
            const int hundredths = n * s.step * 13;
            edit.SetDuration(hundredths);
            ASSERT_EQ(edit.GetDuration(), hundredths) << s.style << " " << hundredths;
        }
    }
}

// Every whole percentage comes back as set. Values outside are moved to the nearer limit, neither
// refused nor wrapped round.
TEST_F(ControlsUnitEdit, PercentagesStayBetween0And100)
{
    CIntegerFieldEdit edit;
    EXPECT_EQ(labels(edit), QStringList({" %"}));
    for (int v = 0; v <= 100; ++v) {
        edit.SetValue(v);
        ASSERT_EQ(edit.GetValue(), v);
    }
    edit.SetValue(150);
    EXPECT_EQ(edit.GetValue(), 100);
    edit.SetValue(-5);
    EXPECT_EQ(edit.GetValue(), 0);
}

TEST_F(ControlsUnitEdit, MaskFieldsReadDigitsInTheirRange)
{
    struct Case {
        const char* text;
        int minimum, maximum, value;
    };
    // Stray characters are skipped and reading goes on, so "1a2" is 12, whereas the spin edit
    // stops at the first one. Repeated minus signs count once. A text without digits is 0 before
    // the limits apply, which makes "-" the minimum 5 in 5..10. Twenty nines are more than 64 bits
    // can hold and end at the maximum.
    const Case cases[] = {
        {"1a2", 0, 100, 12},  {"--3", -10, 10, -3}, {"-", 5, 10, 5},      {"", 0, 100, 0},
        {"250", 0, 100, 100}, {"-7", 0, 100, 0},    {"99999999999999999999", 0, 30000, 30000},
    };
    for (const Case& c : cases) {
        CMaskEdit field(c.minimum, c.maximum, QString(), false);
        field.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(field.GetValue(), c.value) << c.text;
    }
    // The last argument pads the text to two digits, as seconds after a colon need; the value is
    // still 5.
    CMaskEdit twoDigits(0, 59, QString(), true);
    EXPECT_EQ(twoDigits.SetValue(5), 5);
    EXPECT_EQ(twoDigits.text(), "05");
    CMaskEdit plain(0, 100, QString(), false);
    plain.SetValue(0);
    EXPECT_EQ(plain.text(), "0");
    // SetValue returns the value after limiting, so a caller can see that it was changed.
    EXPECT_EQ(plain.SetValue(500), 100);
}

namespace {

// A group in a shown, active window, so that focus moves can be seen.
class ControlsFieldKeys : public ControlsUnitEdit {
protected:
    void SetUp() override
    {
        // This override hides the base one, so it is called by hand; without it the C locale would
        // not be set.
        ControlsUnitEdit::SetUp();
        m_window.resize(300, 80);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        // Qt reports no focus widget while no window of the program is active. A fatal failure in
        // SetUp also keeps the test body from running, where each focus check would fail in turn.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }
    // The events are processed before the check, so that the field and its group have reacted to
    // the focus. A failed ASSERT leaves only this helper; the test goes on, already marked as
    // failed.
    void focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }
    QWidget m_window;
};

}  // namespace

TEST_F(ControlsFieldKeys, ASeparatorTypedMovesToTheFieldAfterIt)
{
    auto* edit = new CDurationEdit(&m_window);
    edit->SetStyle(0);
    edit->show();
    CMaskEdit* minutes = edit->GetField(0);
    CMaskEdit* seconds = edit->GetField(1);
    focus(minutes);
    QTest::keyClick(minutes, Qt::Key_A, Qt::NoModifier);  // other characters are typed as they are
    QTest::keyClicks(minutes, "12");
    QTest::keyClick(minutes, ':');
    EXPECT_EQ(QApplication::focusWidget(), seconds);
    // The field started with "0" and everything typed was added after it. Only the ':' is missing,
    // as it was used up by the move.
    EXPECT_EQ(minutes->text(), "0a12");
    EXPECT_EQ(minutes->GetValue(), 12);
    // Arriving by separator selects the whole text, so the "07" typed next replaces the old
    // seconds.
    EXPECT_TRUE(seconds->hasSelectedText());
    QTest::keyClicks(seconds, "07");
    EXPECT_EQ(edit->GetDuration(), (12 * 60 + 7) * 100);
    // The last field's separator names no field: the character is typed.
    QTest::keyClick(seconds, ':');
    EXPECT_EQ(QApplication::focusWidget(), seconds);
}

// 21.45 is spread over the fields 21, 4 and 5. Typing into the decimals overwrites one digit at a
// time and walks right, as on a display of fixed width.
TEST_F(ControlsFieldKeys, ADigitInAOneDigitFieldReplacesItAndMovesOn)
{
    auto* edit = new CTemperatureEdit(&m_window);
    edit->SetStyle(0, 2);
    edit->show();
    edit->SetTemperature(EncodeTemperature(21.45));
    CMaskEdit* whole = edit->GetField(0);
    CMaskEdit* tenths = edit->GetField(1);
    CMaskEdit* hundredths = edit->GetField(2);
    focus(whole);
    QTest::keyClick(whole, '.');
    EXPECT_EQ(QApplication::focusWidget(), tenths);
    // With the cursor behind the digit an ordinary edit would append and give "47"; the field has
    // to replace the digit wherever the cursor is.
    tenths->setCursorPosition(1);
    QTest::keyClick(tenths, '7');
    EXPECT_EQ(tenths->text(), "7");
    EXPECT_EQ(QApplication::focusWidget(), hundredths);
    // A letter or Backspace in a one-digit field is ignored.
    QTest::keyClick(hundredths, 'x');
    QTest::keyClick(hundredths, Qt::Key_Backspace);
    EXPECT_EQ(hundredths->text(), "5");
    QTest::keyClick(hundredths, '2');
    EXPECT_EQ(hundredths->text(), "2");
    // There is no field after the last one, so the digit is replaced and the focus stays.
    EXPECT_EQ(QApplication::focusWidget(), hundredths);
    EXPECT_EQ(edit->GetTemperature(), EncodeTemperature(21.72));
}

// A group has one spin for all its fields. It takes the field that gains the focus as its buddy,
// along with that field's range.
TEST_F(ControlsFieldKeys, TheSpinServesTheFocusedFieldWithItsRange)
{
    auto* edit = new CDurationEdit(&m_window);
    edit->SetStyle(4);
    edit->show();
    // 1:59:58, so the seconds are one step below their limit.
    edit->SetDuration(100 * (3600 + 59 * 60 + 58));
    CMaskEdit* minutes = edit->GetField(1);
    CMaskEdit* seconds = edit->GetField(2);
    focus(seconds);
    EXPECT_EQ(edit->GetSpin()->GetBuddy(), seconds);
    QTest::keyClick(seconds, Qt::Key_Up);
    EXPECT_EQ(seconds->text(), "59");
    QTest::keyClick(seconds, Qt::Key_Up);  // no wrap: the field's limit holds
    EXPECT_EQ(seconds->text(), "59");
    focus(minutes);
    EXPECT_EQ(edit->GetSpin()->GetBuddy(), minutes);
    int low = 0, high = 0;
    edit->GetSpin()->GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 59);
    QTest::keyClick(minutes, Qt::Key_PageDown);
    EXPECT_EQ(minutes->text(), "49");
    // The hour is still 1 and the seconds are still 59: a step in one field carries nothing into
    // its neighbours.
    EXPECT_EQ(edit->GetDuration(), 100 * (3600 + 49 * 60 + 59));
}

TEST_F(ControlsFieldKeys, EveryFieldChangeIsReportedByTheGroup)
{
    auto* edit = new CIntegerFieldEdit(&m_window);
    edit->show();
    int changes = 0;
    QObject::connect(edit, &CUnitEdit::changed, [&changes] { ++changes; });
    focus(edit->GetFirstField());
    QTest::keyClick(edit->GetFirstField(), Qt::Key_Up);
    EXPECT_EQ(changes, 1);
    // Setting the value from the program is reported too, and once, just like a key press. A
    // handler that sets the value again has to allow for that.
    edit->SetValue(40);
    EXPECT_EQ(changes, 2);
}

// A field takes the fields after it and their labels along when it is destroyed, and the group
// forgets the chain. Hours, minutes and seconds need two separators, and the last field has no
// label widget.
TEST_F(ControlsUnitEdit, DestroyingTheFirstFieldTakesTheChainAndItsLabels)
{
    QWidget parent;
    auto* edit = new CDurationEdit(&parent);
    edit->SetStyle(4);
    ASSERT_EQ(edit->findChildren<CMaskEdit*>().size(), 3);
    ASSERT_EQ(edit->findChildren<CColourStatic*>().size(), 2);  // the two time separators
    delete edit->GetFirstField();
    EXPECT_TRUE(edit->findChildren<CMaskEdit*>().isEmpty());
    EXPECT_TRUE(edit->findChildren<CColourStatic*>().isEmpty());
    EXPECT_EQ(edit->GetFirstField(), nullptr);
    // Building again replaces nothing twice.
    edit->SetStyle(1);
    // Style 1 has four fields. Exactly four in the widget tree means that nothing of the earlier
    // chain is left beside the new one.
    EXPECT_EQ(edit->findChildren<CMaskEdit*>().size(), 4);
}

TEST_F(ControlsUnitEdit, DisablingTheGroupDisablesFieldsLabelsAndSpin)
{
    QWidget parent;
    auto* edit = new CTemperatureEdit(&parent);
    edit->SetStyle(0, 1);
    parent.show();
    edit->setEnabled(false);
    // With one decimal both fields have a label, the point and the degree mark, so the check for
    // null holds for each of them.
    for (CMaskEdit* f = edit->GetFirstField(); f; f = f->GetNextField()) {
        EXPECT_FALSE(f->isEnabled());
        ASSERT_NE(f->GetLabel(), nullptr);
        EXPECT_FALSE(f->GetLabel()->isEnabled());
    }
    EXPECT_FALSE(edit->GetSpin()->isEnabled());
    edit->setEnabled(true);
    EXPECT_TRUE(edit->GetSpin()->isEnabled());
    EXPECT_TRUE(edit->GetFirstField()->GetLabel()->isEnabled());
}
