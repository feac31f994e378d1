// Field groups: a value entered as a row of small numeric fields (whole
// part, decimal digits, feet and inches, hours, minutes, seconds), each
// followed by its separator or unit mark, in one white box with one spin
// button at its right. Values pass in and out in the program's internal
// units (millimetres, millimetres per hour, reading words, hundredths of a
// second); the group shows them in the user's unit, the unit inside the box.
#pragma once

#include "data/readingword.h"
#include "ui/controls/editcontrols.h"
#include "ui/controls/spinedit.h"

#include <QPointer>

#include <functional>
#include <vector>

class QHBoxLayout;

namespace qrv::ui {

// The program's temperature unit for new temperature edits (0 Celsius,
// 1 Fahrenheit); the application sets the source at start. Without one: 0.
void SetDefaultTemperatureUnitSource(std::function<int()> source);
int DefaultTemperatureUnit();

// Range, digit places and two-digit form of a field kind.
struct FieldKind {
    int minimum;
    int maximum;
    int places;
    bool twoDigits;
};
FieldKind FieldKindInfo(int kind);

class CUnitEdit : public CColourStatic {
    Q_OBJECT

public:
    // One field of the table: its kind and the text shown right of it.
    struct FieldSpec {
        int kind;
        QString separator;
    };
    static constexpr int kMaxFields = 10;

    explicit CUnitEdit(QWidget* parent = nullptr);
    ~CUnitEdit() override;

    // Builds the fields of the table (the old ones go); true when done.
    virtual bool CreateFields();
    virtual bool DestroyFields();
    void GetTotalSize(QSize& size) const;
    // Every value read is wrapped in these: the spin goes back to the field
    // it served, with that field's range and acceleration.
    void BeginValueChange();
    void EndValueChange();
    // A character typed in `field`: false when the group took it (a
    // separator moves to the field after it, a digit in a one-digit field
    // replaces it and moves on); `field` then names the field to go to.
    bool HandleFieldChar(QChar c, CMaskEdit*& field);

    int GetFieldCount() const { return int(m_Table.size()); }
    CMaskEdit* GetFirstField() const { return m_pFirst; }
    CMaskEdit* GetLastField() const { return m_pLast; }
    CMaskEdit* GetField(int index) const;
    CSpinButton* GetSpin() const { return m_pSpin; }
    const std::vector<FieldSpec>& GetFieldTable() const { return m_Table; }

    // Called by a field whose text changed.
    void NotifyChange();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The value of a field changed (by typing, the spin or a Set call).
    void changed();

protected:
    void SetFieldTable(std::vector<FieldSpec> table);
    // Shows a signed whole part: "-0" when the value is negative but its
    // whole part is 0, so that the sign comes back on reading.
    static void ShowSigned(CMaskEdit* field, int whole, bool negative);
    // The decimal digits after field `first` as a fraction 0.d1d2...
    double DigitsFrom(int first) const;
    void paintEvent(QPaintEvent* event) override;
    QRect BoxRect() const;
    void SetSpinAccelFor(CMaskEdit* field);

private:
    friend class CMaskEdit;
    std::vector<FieldSpec> m_Table;
    QHBoxLayout* m_pLayout;
    QPointer<CMaskEdit> m_pFirst;
    QPointer<CMaskEdit> m_pLast;
    QPointer<CSpinButton> m_pSpin;
    QPointer<CMaskEdit> m_pServed;
};

// Lengths in millimetres; units 0 mm, 1 cm, 2 m, 3 inches, 4 feet, 5 feet
// and inches, with the unit's most decimals (0, 1, 3, 0, 2, 0).
class CLengthEdit : public CUnitEdit {
    Q_OBJECT

public:
    explicit CLengthEdit(QWidget* parent = nullptr);
    void SetStyle(int lengthUnit, int decimals);
    void SetLength(int millimetres);
    int GetLength();
    int GetUnit() const { return m_nUnit; }
    int GetDecimals() const { return m_nDecimals; }

private:
    int m_nUnit = 0;
    int m_nDecimals = 0;
};

// Line speeds in millimetres per hour, shown per second (0), minute (1) or
// hour (2) in a length unit with any number of decimals.
class CSpeedEdit : public CUnitEdit {
    Q_OBJECT

public:
    explicit CSpeedEdit(QWidget* parent = nullptr);
    void SetStyle(int lengthUnit, int timeUnit, int decimals);
    void SetSpeed(int millimetresPerHour);
    int GetSpeed();

private:
    int m_nTimeUnit = 1;
    int m_nLengthUnit = 0;
    int m_nDecimals = 0;
};

// Temperatures as reading words in degrees Celsius (0) or Fahrenheit (1).
// As a difference (SetDifference) a Fahrenheit value is converted without
// the 32 degrees offset.
class CTemperatureEdit : public CUnitEdit {
    Q_OBJECT

public:
    // One decimal, the program's temperature unit.
    explicit CTemperatureEdit(QWidget* parent = nullptr);
    void SetStyle(int unit, int decimals);
    void SetUnit(int unit);
    int GetUnit() const { return m_nUnit; }
    void SetDifference(bool difference) { m_bDifference = difference; }
    bool IsDifference() const { return m_bDifference; }
    void SetTemperature(ReadingWord reading);
    ReadingWord GetTemperature();
    // Bounds the whole degrees that can be entered to lowest..highest
    // (degrees Celsius, shown in the unit); lowest not below highest lifts
    // the bounds.
    void SetLimits(double lowest, double highest);

private:
    void ApplyLimits();
    int m_nUnit;
    int m_nDecimals = 1;
    bool m_bDifference = false;
    bool m_bLimited = false;
    double m_dLowest = 0;
    double m_dHighest = 0;
};

// Durations in hundredths of a second. Styles: 0 MMM:SS, 1 MMM:SS.DD,
// 2 SSS.DD, 3 HHH:MM, 4 HHH:MM:SS; the first field is signed after
// SetWideFirstField.
class CDurationEdit : public CUnitEdit {
    Q_OBJECT

public:
    explicit CDurationEdit(QWidget* parent = nullptr);
    void SetWideFirstField();
    void SetStyle(int style);
    int GetStyle() const { return m_nStyle; }
    void GetFormatHint(QString& text) const;
    void SetDuration(int hundredths);
    int GetDuration();

private:
    int m_nStyle = 0;
    bool m_bSigned = false;
};

// The duration edit of the oven-start and start-at-time pages.
class CDurationEditEx : public CDurationEdit {
    Q_OBJECT

public:
    using CDurationEdit::CDurationEdit;
};

// A percentage 0..100, shown with " %".
class CIntegerFieldEdit : public CUnitEdit {
    Q_OBJECT

public:
    explicit CIntegerFieldEdit(QWidget* parent = nullptr);
    bool CreateFields() override;
    void SetValue(int value);
    int GetValue();
};

}  // namespace qrv::ui
