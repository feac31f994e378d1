// The "Column" dialog: one column of a results table (what to calculate,
// over which range, with which temperatures or time, which probes take
// part, how it is marked up in the graph, and its title with codes).
#pragma once

#include "data/resultcolumn.h"

#include <QDialog>

#include <string>

class CProfileDocument;
class COvenDocument;
class CLineStyleComboBox;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class CDlgColumn : public QDialog {
    Q_OBJECT

public:
    explicit CDlgColumn(QWidget* parent = nullptr);
    // A column index of -1 makes a new column. The temperatures show in the
    // profile's unit, the one its graph and titles use.
    void Init(CProfileDocument* profile, bool isNew, int table, int column);
    // The unit the temperature fields show (0 °C, 1 °F); the program's
    // default unit until set.
    void SetTemperatureUnit(int unit);
    int TemperatureUnit() const { return m_nUnit; }

    void accept() override;
    // Stores the column (OK runs it before closing).
    bool SaveColumn();

    // The dialog's fields as a panel inside another window (the template
    // editor's results page): no buttons, Edited() after every change the
    // user makes.
    void SetEmbedded();
    // The "Over" entries: the special ranges and the oven's zones.
    void SetRangeEntries(COvenDocument* oven);
    // Shows a column record (isNew: the presets of a new column).
    void LoadRecord(const CResultColumn& record, const std::string& title, bool isNew);
    // The fields written into a record; a range entry that matches nothing
    // keeps the record's range.
    void FillRecord(CResultColumn& record, std::string& title) const;
    QWidget* ColourButton(int which) const;
    QCheckBox* IncludeAirCheck() const { return m_includeAir; }

    // The controls, for the owner's tests.
    QComboBox* KindList() const { return m_kind; }
    QComboBox* RangeList() const { return m_range; }
    QComboBox* SourceList(int i) const { return m_source[i]; }
    QDoubleSpinBox* TemperatureField(int i) const { return m_temperature[i]; }
    QLineEdit* TimeField() const { return m_time; }
    QLineEdit* TitleEdit() const { return m_title; }
    QCheckBox* MarkupCheck() const { return m_markup; }
    QCheckBox* EventCheck() const { return m_event; }
    QComboBox* EventStyleList() const { return m_eventStyle; }
    int SpecialEntries() const { return m_nSpecial; }
    // Appends a title code ("$Z", "$T", ...) when its command is offered.
    bool AppendTitleCode(int command);
    bool IsTitleCodeEnabled(int command) const;
    // The kind's default title (second line of string 6000 + kind).
    static QString DefaultTitle(int kind);
    // Colour of a colour button as stored (bit 24 set when it differs from
    // its colour setting).
    void SetButtonColour(int which, uint32_t colorRef);

signals:
    void Edited();

private:
    void edited();
    void loadColumn();
    void loadRecord(CResultColumn& record, const std::string& title);
    void onKindChange();
    void onRangeChange();
    void updateColourButtons();
    void showTitleMenu();

    CProfileDocument* m_pProfile = nullptr;
    bool m_bNew = true;
    int m_nTable = 0;
    int m_nColumn = -1;
    int m_nSpecial = 0;
    int m_nUnit = 0;
    uint32_t m_colours[3] = {0, 0, 0};

    QComboBox* m_kind;
    QComboBox* m_range;
    QComboBox* m_source[2];
    QDoubleSpinBox* m_temperature[2];
    QLabel* m_temperatureLabel[2];
    QLabel* m_timeLabel;
    QLineEdit* m_time;
    QCheckBox* m_includeAir;
    QCheckBox* m_includeVirtual;
    QCheckBox* m_markup;
    QCheckBox* m_labelMarkups;
    QLabel* m_penLabel;
    CLineStyleComboBox* m_penStyle;
    QPushButton* m_colourButton[3];
    QCheckBox* m_event;
    QComboBox* m_eventStyle;
    QLineEdit* m_title;
    QToolButton* m_titleMenu;
    class QDialogButtonBox* m_buttons = nullptr;
    bool m_bEmbedded = false;
    bool m_bLoading = false;
};

// A duration typed as hours, minutes and seconds ("1:02:03", "2:03", "45")
// in hundredths of a second; -1 when it is not one.
int ParseDurationText(const QString& text);
