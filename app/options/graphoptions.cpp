/*
 * Builds and runs the option sheets for the graphs. A Show function gets a sheet from its Make
 * function, runs it modally and, after OK, passes the news on. The pages keep no separate copy of
 * the settings: LoadPage puts them into the widgets and SavePage writes the widgets back, so the
 * two must agree on key names, index order and colour numbers. Constructors connect the signals
 * that grey out dependent fields, and the load functions set that state themselves too, because
 * loading an unchanged value sends no signal.
 */
#include "app/options/graphoptions.h"

#include "app/options/programoptions.h"

#include "data/readingword.h"
#include "ui/controls/unitedit.h"
#include "ui/controls/unitedit.h"
#include "data/uiservices.h"
#include "graph/timeabove/timeabovegraph.h"
#include "settings/settings.h"
#include "ui/common/selectcolour.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/colorref.h"
#include "ui/controls/ownercombos.h"
#include "ui/controls/uitexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using qrv::ui::DialogText;
using qrv::ui::FromColorRef;
using qrv::ui::ResourceText;

namespace {

// All keys read and written directly here lie in this section; a key spelt differently in a load
// and its save would lose the user's choice.
constexpr const char* kSection = "Graph Options";
constexpr int kHintTimeAbove = 196;
constexpr int kHintGridlines = 198;

// Turns line breaks into spaces for tooltips, both real ones and the two characters backslash and
// n: the text "Time Above Excluding\nAbv" becomes "Time Above Excluding Abv".
QString Clean(QString text) { return text.replace(QLatin1String("\\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

// The parent owns the button. Its colour isn't set here; the page's LoadPage does that.
CColouredBitmapButton* ColourButton(QWidget* parent, const QString& tip)
{
    auto* button = new CColouredBitmapButton(parent);
    button->setToolTip(Clean(tip));
    return button;
}

}  // namespace

// --- 2-D --------------------------------------------------------------------------------------

namespace {
constexpr int k2DDialog = 8618;
struct Axis {
    int enabled, style, colour, title;
    const char* name;
    const char* titleEnglish;
};
// The position in this table is the axis number used for the widget arrays, the indexed settings
// and the colour numbers. Reordering the rows would show one axis's stored values under another
// axis's name.
constexpr Axis kAxes[4] = {
    {1244, 1246, 1247, 474, "X Axis", "X-Axis gridline"},
    {1245, 1249, 1248, 475, "Y Axis", "Y-Axis gridline"},
    {1254, 1255, 1253, 476, "Second Y Axis", "Second Y-Axis gridline"},
    {1251, 1252, 1250, 477, "Distance Axis", "Distance Axis gridline"},
};
}  // namespace

C2DOptionsGridlinesPage::C2DOptionsGridlinesPage(QWidget* parent)
    : CPropertyPage(DialogText(k2DDialog, 0, "Gridlines"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* axes = new QGroupBox(DialogText(k2DDialog, 65535, "Gridlines"), this);
    auto* grid = new QGridLayout(axes);
    for (int n = 0; n < 4; ++n) {
        const Axis& a = kAxes[n];
        // The labels' text numbers run downwards, from 65530 for the X axis to 65527 for the
        // distance axis.
        auto* name = new QLabel(DialogText(k2DDialog, 65530 - n, a.name), axes);
        m_enabled[size_t(n)] = new QCheckBox(DialogText(k2DDialog, a.enabled, "&Enabled"), axes);
        m_styles[size_t(n)] = new CLineStyleComboBox(axes);
        // The style set is chosen here, before LoadPage limits the stored style to the number of
        // entries in the box.
        m_styles[size_t(n)]->SetStyleSet(1);
        m_styles[size_t(n)]->SetLineWidth(2);
        m_styles[size_t(n)]->setMinimumWidth(140);
        m_colours[size_t(n)] = ColourButton(axes, ResourceText(a.title, a.titleEnglish));
        grid->addWidget(name, n, 0);
        grid->addWidget(m_enabled[size_t(n)], n, 1);
        grid->addWidget(m_styles[size_t(n)], n, 2);
        grid->addWidget(m_colours[size_t(n)], n, 3);
        // The axis number is captured by value, since the loop variable is gone by the time the
        // button is clicked.
        connect(m_colours[size_t(n)], &QPushButton::clicked, this, [this, n] { OnColour(n); });
        // An axis without gridlines has its style and colour disabled.
        connect(m_enabled[size_t(n)], &QCheckBox::toggled, this, [this, n](bool on) {
            // Greys the two fields out without clearing them, so style and colour are still there
            // when the axis is switched on again.
            m_styles[size_t(n)]->setEnabled(on);
            m_colours[size_t(n)]->setEnabled(on);
        });
    }
    grid->setColumnStretch(2, 1);
    layout->addWidget(axes);

    auto* thickness = new QGroupBox(DialogText(k2DDialog, 65534, "Line Thickness"), this);
    auto* form = new QFormLayout(thickness);
    m_pScreen = new QComboBox(thickness);
    m_pPrinted = new QComboBox(thickness);
    const char* widths[4] = {"Disabled", "Thin", "Medium", "Thick"};
    // Both boxes get the same four entries in the same order; the entry's index, 0 for "Disabled"
    // to 3 for "Thick", is what the settings store.
    for (QComboBox* box : {m_pScreen, m_pPrinted})
        for (int i = 0; i < 4; ++i)
            box->addItem(DialogText(k2DDialog, 59100 + i, widths[i]));
    auto* screen = DialogLabel(k2DDialog, 65533, "On &Screen:", thickness, m_pScreen);
    auto* printed = DialogLabel(k2DDialog, 65532, "&Printed:", thickness, m_pPrinted);
    form->addRow(screen, m_pScreen);
    form->addRow(printed, m_pPrinted);
    layout->addWidget(thickness);
    layout->addStretch(1);
}

// Copies a newly picked colour from the button to the style box, so that its line samples match.
// If the pick gives no colour, the style box stays as it is.
void C2DOptionsGridlinesPage::OnColour(int axis)
{
    if (PickButtonColour(69, kAxes[axis].title, m_colours[size_t(axis)]))
        m_styles[size_t(axis)]->SetColour(FromColorRef(m_colours[size_t(axis)]->GetColour()));
}

// Fills the page from the settings, limiting stored indexes to the entries that exist.
void C2DOptionsGridlinesPage::LoadPage()
{
    for (int n = 0; n < 4; ++n) {
        // Without a stored value an axis has no gridlines.
        m_enabled[size_t(n)]->setChecked(qrv::ReadSettingIndexed(kSection, "Graph Axis", n, 0) != 0);
        const int style = int(qrv::ReadSettingIndexed(kSection, "Graph Axis Style", n, 1));
        // A stored style beyond the list selects the last entry and a negative one the first: with
        // five entries, 9 becomes 4.
        m_styles[size_t(n)]->setCurrentIndex(std::clamp(style, 0, m_styles[size_t(n)]->count() - 1));
        // The axes use consecutive colour numbers: X 69, Y 70, second Y 71 and distance 72.
        // SavePage uses the same sum.
        const qrv::Colour colour = qrv::GetColourSetting(69 + n);
        m_colours[size_t(n)]->SetFaceColour(colour);
        // The button and the style box each hold the colour, in different types, so both must be
        // set.
        m_styles[size_t(n)]->SetColour(FromColorRef(colour));
        // The toggled signal fires just on a change. A box that was unchecked and stays so would
        // leave its style and colour enabled without these two lines.
        m_styles[size_t(n)]->setEnabled(m_enabled[size_t(n)]->isChecked());
        m_colours[size_t(n)]->setEnabled(m_enabled[size_t(n)]->isChecked());
    }
    // Index 0 is the screen and 1 the printer. Without stored values the screen gets 1, "Thin",
    // and the printer 2, "Medium".
    m_pScreen->setCurrentIndex(std::clamp(int(qrv::ReadSettingIndexed(kSection, "GridLine thickness", 0, 1)), 0, 3));
    m_pPrinted->setCurrentIndex(std::clamp(int(qrv::ReadSettingIndexed(kSection, "GridLine thickness", 1, 2)), 0, 3));
}

// Writes every axis, switched on or not, so a disabled axis keeps its style and colour for later.
void C2DOptionsGridlinesPage::SavePage()
{
    for (int n = 0; n < 4; ++n) {
        qrv::WriteSettingIndexed(kSection, "Graph Axis", n, m_enabled[size_t(n)]->isChecked() ? 1 : 0);
        // A combo box with no selection has index -1, which is stored as 0.
        qrv::WriteSettingIndexed(kSection, "Graph Axis Style", n, std::max(0, m_styles[size_t(n)]->currentIndex()));
        qrv::SetColourSetting(69 + n, m_colours[size_t(n)]->GetColour());
    }
    qrv::WriteSettingIndexed(kSection, "GridLine thickness", 0, std::max(0, m_pScreen->currentIndex()));
    qrv::WriteSettingIndexed(kSection, "GridLine thickness", 1, std::max(0, m_pPrinted->currentIndex()));
}

// --- 3-D --------------------------------------------------------------------------------------

namespace {
constexpr int k3DDialog = 8616;
}

// Any non-zero unit becomes 1, so m_nUnit is either 0 or 1. It affects just the thermobar height
// field.
CDlg3DOptionsPage::CDlg3DOptionsPage(int temperatureUnit, QWidget* parent)
    : CPropertyPage(DialogText(k3DDialog, 0, "General"), parent), m_nUnit(temperatureUnit ? 1 : 0)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pStyle = new QComboBox(this);
    // The order matters: the index is stored as "3D Style", and index 2 is the one that enables
    // the colour button.
    const char* styles[3] = {"Temperature", "Colored by zone", "User defined color"};
    for (int i = 0; i < 3; ++i)
        m_pStyle->addItem(DialogText(k3DDialog, 59100 + i, styles[i]));
    m_pColour = ColourButton(this, ResourceText(1243, "Color 3D Graph"));
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(m_pStyle, 1);
    styleRow->addWidget(m_pColour);
    auto* styleLabel = DialogLabel(k3DDialog, 65535, "&Style:", this, m_pStyle);
    form->addRow(styleLabel, styleRow);
    m_pZone = new QComboBox(this);
    // Here too the index is the stored value, 0 for "None" to 2 for "Full".
    const char* zones[3] = {"None", "Partial", "Full"};
    for (int i = 0; i < 3; ++i)
        m_pZone->addItem(DialogText(k3DDialog, 59110 + i, zones[i]));
    auto* zoneLabel = DialogLabel(k3DDialog, 65534, "&Zone markings:", this, m_pZone);
    form->addRow(zoneLabel, m_pZone);
    layout->addLayout(form);
    m_pWireFrame = new QCheckBox(DialogText(k3DDialog, 1238, "&Wire frame"), this);
    layout->addWidget(m_pWireFrame);
    m_pThermobars = new QCheckBox(DialogText(k3DDialog, 1242, "Include thermo&bars"), this);
    // The height is a step between level lines: a temperature difference.
    m_pHeight = new qrv::ui::CTemperatureEdit(this);
    m_pHeight->SetStyle(m_nUnit, 0);
    // A difference converts between scales by the ratio alone: a step of 10 Celsius degrees is 18
    // Fahrenheit degrees, while a reading of 10 °C is 50 °F.
    m_pHeight->SetDifference(true);
    m_pHeight->setObjectName(QStringLiteral("ThermobarHeight"));
    auto* bars = new QHBoxLayout;
    bars->addWidget(m_pThermobars);
    bars->addWidget(m_pHeight);
    bars->addStretch(1);
    layout->addLayout(bars);
    m_pKey = new QCheckBox(DialogText(k3DDialog, 1240, "Include &key"), this);
    m_pTitle = new QCheckBox(DialogText(k3DDialog, 1241, "Include &title"), this);
    layout->addWidget(m_pKey);
    layout->addWidget(m_pTitle);
    layout->addStretch(1);
    // Colour 58 is also the number LoadPage and SavePage use for this button; 1243 is the text
    // number of its tooltip.
    connect(m_pColour, &QPushButton::clicked, this, [this] { PickButtonColour(58, 1243, m_pColour); });
    // The height matters just while thermobars are shown, so the field follows the check box.
    connect(m_pThermobars, &QCheckBox::toggled, m_pHeight, &QWidget::setEnabled);
    // The colour is the user's only with the user-defined style.
    connect(m_pStyle, &QComboBox::currentIndexChanged, this, [this](int style) { m_pColour->setEnabled(style == 2); });
}

void CDlg3DOptionsPage::LoadPage()
{
    // A stored value outside the three styles goes to the nearest one, so 7 selects "User defined
    // color".
    m_pStyle->setCurrentIndex(std::clamp(qrv::ReadSettingInt(kSection, "3D Style", 0), 0, 2));
    // Set directly, because selecting the style that is already current sends no signal.
    m_pColour->setEnabled(m_pStyle->currentIndex() == 2);
    m_pColour->SetFaceColour(qrv::GetColourSetting(58));
    m_pWireFrame->setChecked(qrv::ReadSettingInt(kSection, "3D Wire Frame", 0) != 0);
    m_pZone->setCurrentIndex(std::clamp(qrv::ReadSettingInt(kSection, "3D Zone", 0), 0, 2));
    m_pThermobars->setChecked(qrv::ReadSettingInt(kSection, "Thermobars", 0) != 0);
    // Needed for the same reason: an unchecked box that stays unchecked doesn't signal.
    m_pHeight->setEnabled(m_pThermobars->isChecked());
    // The setting holds a plain float, 10.0 when absent, while the field works with encoded
    // temperatures. SavePage decodes it again; leaving out either step would change the value on a
    // load and save.
    m_pHeight->SetTemperature(qrv::EncodeTemperature(qrv::ReadSettingFloat(kSection, "Thermobar Height", 10.0f)));
    m_pKey->setChecked(qrv::ReadSettingInt(kSection, "3D Add Key", 0) != 0);
    m_pTitle->setChecked(qrv::ReadSettingInt(kSection, "3D Title", 0) != 0);
}

void CDlg3DOptionsPage::SavePage()
{
    qrv::WriteSettingInt(kSection, "3D Style", m_pStyle->currentIndex());
    // Written whatever the style, so the user's colour survives a spell with another style.
    qrv::SetColourSetting(58, m_pColour->GetColour());
    qrv::WriteSettingInt(kSection, "3D Wire Frame", m_pWireFrame->isChecked() ? 1 : 0);
    qrv::WriteSettingInt(kSection, "3D Zone", m_pZone->currentIndex());
    qrv::WriteSettingInt(kSection, "Thermobars", m_pThermobars->isChecked() ? 1 : 0);
    // Stored even when thermobars are off, so the height comes back when they are switched on.
    qrv::WriteSettingFloat(kSection, "Thermobar Height", qrv::DecodeTemperature(m_pHeight->GetTemperature()));
    qrv::WriteSettingInt(kSection, "3D Add Key", m_pKey->isChecked() ? 1 : 0);
    qrv::WriteSettingInt(kSection, "3D Title", m_pTitle->isChecked() ? 1 : 0);
}

// --- Time above -------------------------------------------------------------------------------

namespace {
constexpr int kTimeAboveDialog = 8614;
constexpr int kLimitDialog = 8615;
}  // namespace

CTimeAboveOptionsPages::CTimeAboveOptionsPages(QWidget* parent)
    : CPropertyPage(DialogText(kTimeAboveDialog, 0, "Options"), parent)
{
    auto* layout = new QVBoxLayout(this);
    m_pConstraint = new QCheckBox(DialogText(kTimeAboveDialog, 1227, "Show &constraint lines"), this);
    m_pMax = new QCheckBox(DialogText(kTimeAboveDialog, 1225, "Show &maximim line"), this);
    m_pMin = new QCheckBox(DialogText(kTimeAboveDialog, 1226, "Show m&inimum line"), this);
    for (QCheckBox* box : {m_pConstraint, m_pMax, m_pMin})
        layout->addWidget(box);
    m_pMethod = new QComboBox(this);
    // The entry's index is the stored method, so new methods belong at the end, with the upper
    // limit in LoadPage raised to match.
    const char* methods[3] = {"Original (line shading)", "Optimum area fill", "Non-optimum area fill"};
    for (int i = 0; i < 3; ++i)
        m_pMethod->addItem(DialogText(kTimeAboveDialog, 59100 + i, methods[i]));
    auto* methodRow = new QHBoxLayout;
    auto* methodLabel = DialogLabel(kTimeAboveDialog, 65535, "&Method:", this, m_pMethod);
    methodRow->addWidget(methodLabel);
    methodRow->addWidget(m_pMethod, 1);
    layout->addLayout(methodRow);
    m_pThick = new QCheckBox(DialogText(kTimeAboveDialog, 1231, "Enable &thick border line for printing"), this);
    layout->addWidget(m_pThick);
    auto* fill = new QGroupBox(DialogText(kTimeAboveDialog, 65534, "Area Fill"), this);
    auto* fillForm = new QFormLayout(fill);
    // The double backslash puts the characters backslash and n into the text, not a line break;
    // ColourButton turns them into a space for the tooltip.
    m_pFill = ColourButton(fill, ResourceText(6017, "Time Above Excluding\\nAbv"));
    m_pBorder = ColourButton(fill, ResourceText(462, "Time Above graph optimum border"));
    auto* fillLabel = DialogLabel(kTimeAboveDialog, 65533, "&Fill:", fill, m_pFill);
    auto* borderLabel = DialogLabel(kTimeAboveDialog, 65532, "&Border:", fill, m_pBorder);
    fillForm->addRow(fillLabel, m_pFill);
    fillForm->addRow(borderLabel, m_pBorder);
    layout->addWidget(fill);
    layout->addStretch(1);
    // Each button has a colour number and a text number: 56 and 6017 for the fill, 57 and 462 for
    // the border. SavePage writes to the same colour numbers.
    connect(m_pFill, &QPushButton::clicked, this, [this] { PickButtonColour(56, 6017, m_pFill); });
    connect(m_pBorder, &QPushButton::clicked, this, [this] { PickButtonColour(57, 462, m_pBorder); });
}

// Reads the options through ReadTimeAboveSettings, as the limit page does, so both pages start
// from the same rules for absent values. Those defaults aren't repeated here.
void CTimeAboveOptionsPages::LoadPage()
{
    const TimeAboveOptions o = ReadTimeAboveSettings();
    m_pConstraint->setChecked(o.showConstraint != 0);
    m_pMax->setChecked(o.showMaxLine != 0);
    m_pMin->setChecked(o.showMinLine != 0);
    m_pThick->setChecked(o.thickLinePrint != 0);
    // Limits the method to the three entries, so an out-of-range value doesn't leave the box
    // without a selection.
    m_pMethod->setCurrentIndex(std::clamp(int(o.method), 0, 2));
    m_pFill->SetFaceColour(o.fill);
    m_pBorder->SetFaceColour(o.frame);
}

// Writes its options one by one and leaves the two "Top Time" keys to the limit page, so neither
// page overwrites the other's values.
void CTimeAboveOptionsPages::SavePage()
{
    qrv::WriteSettingInt(kSection, "Show Constraint", m_pConstraint->isChecked() ? 1 : 0);
    qrv::WriteSettingInt(kSection, "Show Max Line", m_pMax->isChecked() ? 1 : 0);
    qrv::WriteSettingInt(kSection, "Show Min Line", m_pMin->isChecked() ? 1 : 0);
    qrv::WriteSettingInt(kSection, "Thick line print", m_pThick->isChecked() ? 1 : 0);
    qrv::WriteSettingInt(kSection, "Time Above Method", m_pMethod->currentIndex());
    qrv::SetColourSetting(56, m_pFill->GetColour());
    qrv::SetColourSetting(57, m_pBorder->GetColour());
}

// The page offers an automatic upper limit or one in minutes. The button group is created with the
// page as parent, which deletes it.
CTimeAboveLimitPage::CTimeAboveLimitPage(QWidget* parent)
    : CPropertyPage(DialogText(kLimitDialog, 0, "Upper Limit"), parent), m_pType(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    auto* automatic = new QRadioButton(DialogText(kLimitDialog, 1232, "&Autodetect"), this);
    auto* user = new QRadioButton(DialogText(kLimitDialog, 1233, "&User set"), this);
    // The ids given here are the stored values of "Top Time Type", and LoadPage finds the buttons
    // by them.
    m_pType->addButton(automatic, 0);
    m_pType->addButton(user, 1);
    layout->addWidget(automatic);
    m_pMinutes = new qrv::ui::CSpinEdit(this);
    // The range is set before LoadPage puts in the stored time, so the field can hold the value
    // within it.
    m_pMinutes->SetRangeLimited(0, 200);
    m_pMinutes->setObjectName(QStringLiteral("Minutes"));
    auto* row = new QHBoxLayout;
    row->addWidget(user);
    row->addWidget(m_pMinutes);
    row->addWidget(new QLabel(DialogText(kLimitDialog, 65535, "(minutes)"), this));
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    // idClicked answers to the user's clicks, not to setChecked; that is why LoadPage calls
    // UpdateEnabling itself.
    connect(m_pType, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
}

// Minutes can be entered just with "User set". With no button checked the id is -1, and the field
// is disabled.
void CTimeAboveLimitPage::UpdateEnabling() { m_pMinutes->setEnabled(m_pType->checkedId() == 1); }

void CTimeAboveLimitPage::LoadPage()
{
    const TimeAboveOptions o = ReadTimeAboveSettings();
    // Any non-zero type selects "User set". Checking one button unchecks the other, as the group
    // is exclusive.
    m_pType->button(o.topTimeType ? 1 : 0)->setChecked(true);
    m_pMinutes->SetValue(o.topTime);  // kept in 0..200 by the field
    // Must follow the button choice, which it reads.
    UpdateEnabling();
}

void CTimeAboveLimitPage::SavePage()
{
    // With no button checked the id is -1; it is stored as 0, autodetect.
    qrv::WriteSettingInt(kSection, "Top Time Type", std::max(0, m_pType->checkedId()));
    // The minutes are stored even with autodetect, so they are back when the user returns to "User
    // set".
    qrv::WriteSettingInt(kSection, "Top Time Time", m_pMinutes->GetValue());
}

// --- The sheets -------------------------------------------------------------------------------

COptionSheet* Make2DGraphOptions(QWidget* parent)
{
    // The caller owns the returned sheet; the parent deletes it too if it goes first. The page is
    // created as a child of the sheet.
    auto* sheet = new COptionSheet(ResourceText(1116, "2-D Graph Options"), parent);
    sheet->AddPage(new C2DOptionsGridlinesPage(sheet));
    return sheet;
}

// The unit is handed on to the page for its height field; the sheet itself doesn't use it.
COptionSheet* Make3DGraphOptions(int temperatureUnit, QWidget* parent)
{
    auto* sheet = new COptionSheet(ResourceText(1239, "3D Graph Options"), parent);
    sheet->AddPage(new CDlg3DOptionsPage(temperatureUnit, sheet));
    return sheet;
}

COptionSheet* MakeTimeAboveOptions(QWidget* parent)
{
    auto* sheet = new COptionSheet(ResourceText(1285, "Time Above Graph Options"), parent);
    // Two pages share this sheet. Each saves its own keys, so neither needs to know about the
    // other.
    sheet->AddPage(new CTimeAboveOptionsPages(sheet));
    sheet->AddPage(new CTimeAboveLimitPage(sheet));
    return sheet;
}

void Show2DGraphOptions(QWidget* parent)
{
    // The sheet is deleted on return and not left with the parent, where each use of the command
    // would add another. Deleting it first takes it off the parent's list of children, so it isn't
    // deleted twice.
    std::unique_ptr<COptionSheet> sheet(Make2DGraphOptions(parent));
    // The views are told after exec returns. On Cancel they hear nothing and needn't redraw.
    if (sheet->exec() == QDialog::Accepted)
        qrv::Ui().UpdateMainDocumentViews(kHintGridlines, nullptr);
}

// Sends no notice itself: the caller must act on the result, 1 after OK and 0 after Cancel.
int Show3DGraphOptions(int temperatureUnit, QWidget* parent)
{
    std::unique_ptr<COptionSheet> sheet(Make3DGraphOptions(temperatureUnit, parent));
    return sheet->exec() == QDialog::Accepted ? 1 : 0;
}

void ShowTimeAboveOptions(QWidget* parent)
{
    std::unique_ptr<COptionSheet> sheet(MakeTimeAboveOptions(parent));
    // Unlike the 2-D sheet, the notice goes through the main frame and not the main document's
    // views.
    if (sheet->exec() == QDialog::Accepted)
        qrv::Ui().NotifyMainFrame(kHintTimeAbove, nullptr);
}
