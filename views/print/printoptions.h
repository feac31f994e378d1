// The print format options (fonts, report style, colours, line thickness and
// style, key position, events, report colours) and the print dialog with its
// "Format" group: the report kind shown, a menu that switches it and the
// options sheet.
#pragma once

#include "platform/base/types.h"

#include <QDialog>
#include <QGroupBox>
#include <QPushButton>

#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QMenu;
class QPrintDialog;
class QPrinter;
class QTabWidget;
class QTimer;
class QToolButton;
class CColouredBitmapButton;
class CSrcDoc;

namespace qrv::print {

// The nine print settings of section "Settings".
struct PrintFormatValues {
    int bigFont = 100;
    int smallFont = 80;
    std::string face = "Arial";
    int style = 0;
    int inColour = 1;
    int lineThickness = 1;
    int solidLines = 1;
    int keyPosition = 1;
    int includeEvents = 1;

    static PrintFormatValues Load();
    void Save() const;
};

// The report colours 49 to 55.
constexpr std::array<int, 7> kReportColourIds = {49, 50, 51, 52, 53, 54, 55};

// A button that shows a font sample ("Abc") or a line width ("2pt").
class CFontSampleButton : public QPushButton {
    Q_OBJECT
public:
    explicit CFontSampleButton(QWidget* parent = nullptr);
    void SetSampleFont(const QString& face, int tenthsOfPoint);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont m_font;
};

class CLineWidthSampleButton : public QPushButton {
    Q_OBJECT
public:
    explicit CLineWidthSampleButton(QWidget* parent = nullptr);
    void SetLineWidth(int width);
    int GetLineWidth() const { return m_nWidth; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_nWidth = 1;
};

// The "Print Format Options" sheet: General, Fonts, Color. Loads every page
// when made; OK stores the nine settings and the seven colours, Cancel
// stores nothing.
class CPrintFormatOptions : public QDialog {
    Q_OBJECT
public:
    explicit CPrintFormatOptions(QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_pTabs; }
    PrintFormatValues Values() const;
    std::array<qrv::Colour, 7> Colours() const;

    // The controls, for tests.
    QComboBox* StyleCombo() const { return m_pStyle; }
    QCheckBox* ColourCheck() const { return m_pColour; }
    CLineWidthSampleButton* LineSample() const { return m_pLine; }
    QPushButton* ThickerButton() const { return m_pThicker; }
    QPushButton* ThinnerButton() const { return m_pThinner; }
    QPushButton* LargeUp() const { return m_pLargeUp; }
    QPushButton* LargeDown() const { return m_pLargeDown; }
    QPushButton* SmallUp() const { return m_pSmallUp; }
    QPushButton* SmallDown() const { return m_pSmallDown; }
    CColouredBitmapButton* ColourButton(int i) const { return m_colourButtons[size_t(i)]; }
    // Sets a colour as the Select Color dialog would.
    void SetColour(int i, qrv::Colour colour);

    void accept() override;

private:
    QWidget* makeGeneralPage();
    QWidget* makeFontPage();
    QWidget* makeColourPage();
    void updateFontButtons();

    QTabWidget* m_pTabs = nullptr;
    QComboBox* m_pStyle = nullptr;
    QCheckBox* m_pColour = nullptr;
    QCheckBox* m_pFixedNotes = nullptr;
    CLineWidthSampleButton* m_pLine = nullptr;
    QPushButton* m_pThicker = nullptr;
    QPushButton* m_pThinner = nullptr;
    QCheckBox* m_pSolid = nullptr;
    QComboBox* m_pKey = nullptr;
    QCheckBox* m_pEvents = nullptr;
    QFontComboBox* m_pFace = nullptr;
    CFontSampleButton* m_pLargeSample = nullptr;
    CFontSampleButton* m_pSmallSample = nullptr;
    QPushButton* m_pLargeUp = nullptr;
    QPushButton* m_pLargeDown = nullptr;
    QPushButton* m_pSmallUp = nullptr;
    QPushButton* m_pSmallDown = nullptr;
    QLabel* m_pLargeSize = nullptr;
    QLabel* m_pSmallSize = nullptr;
    std::array<CColouredBitmapButton*, 7> m_colourButtons{};
    PrintFormatValues m_values;
};

// Runs the sheet; 1 after OK, else 0.
int EditPrintFormatOptions(QWidget* parent);

// The name of a report kind (the print dialog's label).
QString ReportKindName(int kind);

// The print dialog's "Format" group: the name of the report kind (checked
// every 100 ms), the button with the report-kind menu and "Setup...".
class CPrintFormatGroup : public QGroupBox {
    Q_OBJECT
public:
    // `kind` answers the current report kind; `setKind` switches it (null:
    // the button is disabled, as without a profile).
    CPrintFormatGroup(std::function<int()> kind, std::function<void(int)> setKind, QWidget* parent = nullptr);
    QLabel* KindLabel() const { return m_pLabel; }
    QToolButton* KindButton() const { return m_pKind; }
    QPushButton* SetupButton() const { return m_pSetup; }
    // Compares the current kind with the one shown and updates the label.
    void UpdateReportKindText();

private:
    std::function<int()> m_kind;
    std::function<void(int)> m_setKind;
    int m_nLastKind = -1;
    QLabel* m_pLabel = nullptr;
    QToolButton* m_pKind = nullptr;
    QPushButton* m_pSetup = nullptr;
    QTimer* m_pTimer = nullptr;
};

// The report kinds as checkable items of a menu; a choice calls `choose`.
void FillReportKindMenu(QMenu& menu, int current, const std::function<void(int)>& choose);

// Opens the print dialog's options part, where the "Format" group is (the
// desktop's dialog starts with it folded away).
void UnfoldPrintDialogOptions(QPrintDialog& dialog);

// The report-kind commands in menu order and the kind each sets.
struct ReportKindCommand {
    int command;
    int kind;
    const char* english;
};
extern const std::array<ReportKindCommand, 6> kReportKindCommands;

}  // namespace qrv::print
