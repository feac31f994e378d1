// The spin edit and the spin button: keys, limits, acceleration and the
// program-wide control ids.
#include "ui/controls/spinedit.h"
#include "ui/controls/unitedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace qrv::ui;

namespace {

// A key press as the keyboard sends it while the key is held (auto-repeat).
void pressKey(QWidget* w, Qt::Key key, bool autoRepeat)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(w, &press);
}

void releaseKey(QWidget* w, Qt::Key key)
{
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), false);
    QApplication::sendEvent(w, &release);
}

}  // namespace

TEST(ControlsSpinEdit, ArrowAndPageKeysStepWithinTheRange)
{
    CSpinEdit edit;
    edit.SetRangeLimited(0, 100);
    edit.SetValue(50);
    struct Step {
        Qt::Key key;
        int value;
    };
    const Step steps[] = {
        {Qt::Key_Up, 51},       {Qt::Key_Down, 50},     {Qt::Key_PageUp, 60},   {Qt::Key_PageDown, 50},
        {Qt::Key_PageDown, 40}, {Qt::Key_PageDown, 30}, {Qt::Key_PageDown, 20}, {Qt::Key_PageDown, 10},
        {Qt::Key_PageDown, 0},  {Qt::Key_PageDown, 0},  {Qt::Key_Down, 0},      {Qt::Key_Up, 1},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&edit, s.key);
        EXPECT_EQ(edit.GetValue(), s.value) << s.key;
        EXPECT_EQ(edit.text(), QString::number(s.value));
    }
    edit.SetValue(98);
    QTest::keyClick(&edit, Qt::Key_PageUp);
    EXPECT_EQ(edit.GetValue(), 100);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.GetValue(), 100);
    // A text out of range steps from the nearest limit.
    edit.setText("500");
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.text(), "99");
}

TEST(ControlsSpinEdit, AnIncrementStepsByItself)
{
    CSpinEdit edit;
    edit.SetRangeLimited(0, 1000);
    edit.SetIncrement(5, true);
    edit.SetValue(10);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.GetValue(), 15);
    QTest::keyClick(&edit, Qt::Key_PageUp);
    EXPECT_EQ(edit.GetValue(), 65);
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // A read-only edit does not step.
    edit.setReadOnly(true);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.GetValue(), 65);
}

TEST(ControlsSpinEdit, ValuesAreReadAndWrittenInTheRange)
{
    CSpinEdit edit;
    edit.SetRangeLimited(0, 100);
    EXPECT_EQ(edit.SetValue(500), 100);
    EXPECT_EQ(edit.text(), "100");
    struct Case {
        const char* text;
        int low, high, value;
    };
    const Case cases[] = {
        {"-5", 0, 100, 0},         {"  -5abc", -10, 10, -5}, {"+7", 0, 100, 7},     {"abc", 3, 100, 3},
        {"12 34", 0, 100, 12},     {"", -5, 5, 0},           {"99999999999999", 0, 32767, 32767},
    };
    for (const Case& c : cases) {
        edit.SetRangeLimited(c.low, c.high);
        edit.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(edit.GetValue(), c.value) << c.text;
    }
    // The range is held in 16 bits.
    edit.SetRangeLimited(-100000, 100000);
    int low = 0, high = 0;
    edit.GetSpin()->GetRange(low, high);
    EXPECT_EQ(low, -32768);
    EXPECT_EQ(high, 32767);
}

TEST(ControlsSpinEdit, HoldingAKeyAccelerates)
{
    CSpinEdit edit;
    edit.SetRangeLimited(0, 10000);
    edit.SetValue(0);
    qint64 now = 1'000'000;
    edit.GetSpin()->SetClock([&now] { return now; });
    // The desktop's table: 1, after 2 s 5, after 5 s 20.
    pressKey(&edit, Qt::Key_Up, false);
    EXPECT_EQ(edit.GetValue(), 1);
    now += 1000;
    pressKey(&edit, Qt::Key_Up, true);
    EXPECT_EQ(edit.GetValue(), 2);
    now += 1500;
    pressKey(&edit, Qt::Key_Up, true);
    EXPECT_EQ(edit.GetValue(), 7);
    now += 3000;
    pressKey(&edit, Qt::Key_Up, true);
    EXPECT_EQ(edit.GetValue(), 27);
    releaseKey(&edit, Qt::Key_Up);
    // A new press starts slow again.
    now += 100;
    pressKey(&edit, Qt::Key_Down, false);
    EXPECT_EQ(edit.GetValue(), 26);
}

TEST(ControlsSpinButton, AccelerationTablesOfFieldGroupsFollowTheFieldsRange)
{
    CTemperatureEdit edit;
    edit.SetStyle(0, 1);
    edit.GetTemperature();  // a read leaves the table of the served field
    CSpinButton* spin = edit.GetSpin();
    // Whole degrees -270..5000: a tenth of the range is 527.
    EXPECT_EQ(spin->StepAfter(0), 1);
    EXPECT_EQ(spin->StepAfter(4999), 1);
    EXPECT_EQ(spin->StepAfter(5000), 527);
    EXPECT_EQ(spin->StepAfter(10000), 1054);
    EXPECT_FALSE(spin->GetWrap());
    // A one-digit field's tenth is 0: it keeps stepping by 1 rather than stopping.
    edit.GetField(1)->AttachSpin(spin, 0);
    edit.BeginValueChange();
    edit.EndValueChange();
    EXPECT_EQ(spin->StepAfter(6000), 1);
    EXPECT_EQ(spin->StepAfter(12000), 1);
}

TEST(ControlsSpinButton, SpinEditIdsComeFromTheSharedCounterAndWrapAfter7000)
{
    SetNextControlId(6500);
    CSpinEdit first;
    EXPECT_EQ(first.GetSpin()->GetDlgCtrlID(), 6500);
    SetNextControlId(7001);
    CSpinEdit second;
    EXPECT_EQ(second.GetSpin()->GetDlgCtrlID(), 6000);
    EXPECT_EQ(PeekControlId(), 6001);
    // A field group takes one id for its spin and one per field.
    CDurationEdit group;
    group.SetStyle(4);
    EXPECT_EQ(group.GetSpin()->GetDlgCtrlID(), 6001);
    EXPECT_EQ(PeekControlId(), 6005);
}

TEST(ControlsSpinButton, ClicksOnTheArrowsStepTheEdit)
{
    CSpinEdit edit;
    edit.resize(100, 26);
    edit.show();
    edit.SetRangeLimited(0, 10);
    edit.SetValue(5);
    CSpinButton* spin = edit.GetSpin();
    ASSERT_GT(spin->height(), 4);
    // The spin sits inside the edit at its right end, the text kept clear of it.
    EXPECT_LE(spin->geometry().right(), edit.width() - 1);
    EXPECT_GT(spin->geometry().left(), edit.width() / 2);
    EXPECT_GE(edit.textMargins().right(), spin->width());
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, QPoint(spin->width() / 2, 1));
    EXPECT_EQ(edit.GetValue(), 6);
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, QPoint(spin->width() / 2, spin->height() - 2));
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, QPoint(spin->width() / 2, spin->height() - 2));
    EXPECT_EQ(edit.GetValue(), 4);
    // Disabled, it does nothing.
    edit.setEnabled(false);
    spin->Step(1);
    EXPECT_EQ(edit.GetValue(), 4);
}
