// Whole numbers with an up-down button: the spin button itself (steps that
// grow the longer an arrow is held, Up/Down and Page Up/Page Down from the
// edit it serves), the stand-alone spin edit of the option pages, and the
// numeric field of a field group (unitedit.h), whose group's one spin serves
// whichever field has the focus.
#pragma once

#include "ui/controls/editcontrols.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace qrv::ui {

// Ids of controls made at run time: one counter for the whole program,
// starting at 6000 and going up by one for each spin button or field.
int NextControlId();
// The spin edit starts the counter again at 6000 once it has passed 7000.
int NextSpinEditControlId();
int PeekControlId();
void SetNextControlId(int id);

// What a spin button serves: it reads the number shown and writes the new one.
class ISpinBuddy {
public:
    virtual ~ISpinBuddy() = default;
    virtual int SpinRead() const = 0;
    virtual void SpinWrite(int value) = 0;
};

// An up-down button. Each step reads the buddy's number, adds the step of
// the acceleration table for the time the arrow has been held, keeps the
// result in the range and writes it back.
class CSpinButton : public QWidget {
    Q_OBJECT

public:
    struct Accel {
        int seconds;
        int step;
    };

    explicit CSpinButton(QWidget* parent = nullptr);
    ~CSpinButton() override;

    void SetBuddy(QWidget* edit, ISpinBuddy* buddy);
    QWidget* GetBuddy() const { return m_buddyWidget; }
    // Low above high is taken the other way round.
    void SetRange(int low, int high);
    void GetRange(int& low, int& high) const;
    int GetPos() const { return m_pos; }
    // Clamped to the range and written into the buddy; returns the position.
    int SetPos(int pos);
    // The table by seconds held; the desktop's own is {0 s: 1, 2 s: 5, 5 s: 20}.
    void SetAccel(std::vector<Accel> table);
    const std::vector<Accel>& GetAccel() const { return m_accel; }
    // The step after `ms` milliseconds of holding: the last entry whose time
    // has passed (the first entry before any); a step of 0 keeps moving by 1.
    int StepAfter(qint64 ms) const;
    void SetWrap(bool wrap) { m_wrap = wrap; }
    bool GetWrap() const { return m_wrap; }
    int GetDlgCtrlID() const { return m_id; }
    void SetDlgCtrlID(int id) { m_id = id; }

    // Keys of the buddy: Up/Down one step, Page Up/Page Down ten; true when
    // taken. A key held down (auto-repeat) accelerates like a held arrow.
    bool HandleKeyPress(QKeyEvent* event);
    void HandleKeyRelease(QKeyEvent* event);
    // One step up (+1) or down (-1) by the step for the time held.
    void Step(int direction);
    // Milliseconds since the epoch of the clock the acceleration reads;
    // tests give their own.
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The position after a step of the user (not after SetPos).
    void stepped(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void beginHold();
    void endHold();
    void stepBy(int delta);
    void onRepeat();
    qint64 now() const;

    QPointer<QWidget> m_buddyWidget;
    ISpinBuddy* m_buddy = nullptr;
    int m_low = 0, m_high = 10;
    int m_pos = 0;
    bool m_wrap = false;
    int m_id = 0;
    std::vector<Accel> m_accel;
    std::function<qint64()> m_clock;
    qint64 m_holdStart = -1;
    int m_pressed = 0;  // +1 upper arrow, -1 lower arrow, 0 none
    QTimer m_repeat;
};

// A stand-alone spin edit: the number in the edit, its spin button at the
// right end of the edit's frame.
class CSpinEdit : public CEditDefault, public ISpinBuddy {
    Q_OBJECT

public:
    explicit CSpinEdit(QWidget* parent = nullptr);
    bool EnsureSpin();
    // The range is held in 16 bits: values beyond are brought to -32768..32767.
    void SetRangeLimited(int low, int high);
    // One acceleration entry (from 0 s: step) and the text centred or not.
    void SetIncrement(int step, bool centred);
    // The number at the start of the text (leading blanks and a sign
    // allowed; 0 without a digit), kept in the range.
    int GetValue();
    // The value kept in the range, written as text; returns it.
    int SetValue(int value);
    CSpinButton* GetSpin() const { return m_spin; }

    int SpinRead() const override;
    void SpinWrite(int value) override;

    QSize sizeHint() const override;

signals:
    void valueChanged(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeSpin();
    QPointer<CSpinButton> m_spin;
};

class CUnitEdit;

// One numeric field of a field group: a range, an optional two-digit form,
// the unit or separator label to its right, and the next field.
class CMaskEdit : public CEditDefault, public ISpinBuddy {
    Q_OBJECT

public:
    explicit CMaskEdit(QWidget* parent = nullptr);
    CMaskEdit(int minimum, int maximum, const QString& label, bool twoDigits, QWidget* parent = nullptr);
    // Destroys the fields after it and its label.
    ~CMaskEdit() override;

    void SetLabel(const QString& text);
    QString GetLabelText() const { return m_LabelText; }
    CColourStatic* GetLabel() const { return m_pLabel; }
    void SetOwnerGroup(CUnitEdit* group);
    CUnitEdit* GetOwnerGroup() const { return m_pGroup; }
    void AttachSpin(CSpinButton* spin, int notifyId);
    CSpinButton* GetSpin() const { return m_pSpin; }
    void SetRange(int minimum, int maximum);
    void GetRange(int& minimum, int& maximum) const;
    bool IsTwoDigit() const { return m_bTwoDigits; }
    // A "-" first makes the number negative; every digit counts in turn,
    // every other character is skipped; kept in the range.
    int GetValue() const;
    // Kept in the range, shown ("%2.2d" in a two-digit field); returns it.
    int SetValue(int value);
    // True when the text begins with a minus sign ("-0" included).
    bool IsNegative() const;

    void SetNextField(CMaskEdit* next) { m_pNext = next; }
    CMaskEdit* GetNextField() const { return m_pNext; }

    int SpinRead() const override { return GetValue(); }
    void SpinWrite(int value) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Digit places the field is sized for.
    void SetPlaces(int places);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onTextChanged();
    QString formatted(int value) const;

    int m_nMin = 0, m_nMax = 100;
    int m_nValue = 0;
    bool m_bTwoDigits = false;
    int m_nPlaces = 5;
    QString m_LabelText;
    QPointer<CColourStatic> m_pLabel;
    QPointer<CSpinButton> m_pSpin;
    int m_nNotifyId = -1;
    QPointer<CMaskEdit> m_pNext;
    QPointer<CUnitEdit> m_pGroup;
};

}  // namespace qrv::ui
