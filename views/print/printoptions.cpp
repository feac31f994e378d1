/*
 * Edits the settings that shape a printed report, and shows and switches the report kind inside
 * the print dialog. The options sheet fills its controls from the stored values when it is built,
 * holds changes in the controls, the colour buttons and m_values while it is open, and writes
 * settings and colours together in accept. The format group keeps no report kind of its own: it
 * asks one callback for it on a timer, hands a menu choice to another and opens the sheet from its
 * setup button. The report-kind menu is built from one table of commands, which fixes its order.
 */
#include "views/print/printoptions.h"

#include "data/srcdoc.h"
#include "lang/languagelibrary.h"
#include "settings/settings.h"
#include "ui/common/selectcolour.h"
#include "ui/controls/uitexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qrv::print {

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {
// Dialog numbers for DialogText, which takes one with a control number and an English fallback;
// the tab titles pass control 0.
constexpr int kGeneralPage = 8613, kFontPage = 8611, kColourPage = 8612, kPrintDialog = 8607;
constexpr int IDS_EVENTS_ONLY_REPORT = 52409;
constexpr int IDS_PRINT_FORMAT_OPTIONS = 1387;

QColor qcolour(qrv::Colour c) { return QColor(qrv::redOf(c), qrv::greenOf(c), qrv::blueOf(c)); }

// Makes the plus and minus buttons. Auto-default is switched off because a push button in a dialog
// would otherwise answer the Enter key, so Enter could change a size instead of pressing OK. The
// width is fixed at two capital M plus 12 pixels, so a pair lines up whatever its sign.
QPushButton* smallButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 12);
    return b;
}
}  // namespace

// Row order is menu order, and the kind is not the row number: the first row sets kind 3. The kind
// numbers must agree with the cases of ReportKindName. The English text is used when the language
// menu has no text for the command.
const std::array<ReportKindCommand, 6> kReportKindCommands = {{
    {32983, 3, "&Standard"},
    {33002, 4, "Multi-Graph"},
    {32981, 1, "&Graph Only"},
    {32982, 2, "&Results Only"},
    {32984, 0, "&Data Only"},
    {33087, 5, "&Events Only"},
}};

// The defaults repeat the initial values of the struct, so a missing entry and a fresh struct mean
// the same. Font sizes are tenths of a point: 100 is 10 points, 80 is 8. Stored numbers are taken
// as they are; the sheet's controls bring style, line thickness and key position into range when
// they are filled.
PrintFormatValues PrintFormatValues::Load()
{
    PrintFormatValues v;
    v.bigFont = ReadSettingInt("Settings", "Big Font Size", 100);
    v.smallFont = ReadSettingInt("Settings", "Small Font Size", 80);
    v.face = ReadSettingString("Settings", "Font Name", "Arial");
    v.style = ReadSettingInt("Settings", "Style", 0);
    v.inColour = ReadSettingInt("Settings", "In Color", 1);
    v.lineThickness = ReadSettingInt("Settings", "Line Thickness", 1);
    v.solidLines = ReadSettingInt("Settings", "Solid Lines", 1);
    v.keyPosition = ReadSettingInt("Settings", "KeyPosition", 1);
    v.includeEvents = ReadSettingInt("Settings", "IncludeEventsInPrintedReport", 1);
    return v;
}

// Writes all nine values under the same keys that Load reads; a key changed in one must be changed
// in the other, or the setting falls back to its default on the next load.
void PrintFormatValues::Save() const
{
    WriteSettingInt("Settings", "Big Font Size", bigFont);
    WriteSettingInt("Settings", "Small Font Size", smallFont);
    WriteSettingString("Settings", "Font Name", face);
    WriteSettingInt("Settings", "Style", style);
    WriteSettingInt("Settings", "In Color", inColour);
    WriteSettingInt("Settings", "Line Thickness", lineThickness);
    WriteSettingInt("Settings", "Solid Lines", solidLines);
    WriteSettingInt("Settings", "KeyPosition", keyPosition);
    WriteSettingInt("Settings", "IncludeEventsInPrintedReport", includeEvents);
}

// --- Sample buttons ---------------------------------------------------------------------

CFontSampleButton::CFontSampleButton(QWidget* parent) : QPushButton(parent) { setText(QStringLiteral("Abc")); }

// The size comes in tenths of a point, so 85 gives 8.5. The lower bound of 1 keeps the point size
// above zero, as QFont requires.
void CFontSampleButton::SetSampleFont(const QString& face, int tenthsOfPoint)
{
    m_font = QFont(face);
    m_font.setPointSizeF(std::max(1, tenthsOfPoint) / 10.0);
    update();
}

// Measures with the sample font and not the button's own font, so a large sample asks for more
// room; 90 by 36 pixels is the least.
QSize CFontSampleButton::sizeHint() const
{
    const QFontMetrics fm(m_font);
    return {std::max(90, fm.horizontalAdvance(text()) + 24), std::max(36, fm.height() + 12)};
}

// Paints the whole button itself without the base class. The black fill followed by one inset by a
// pixel leaves a one-pixel frame.
void CFontSampleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Button));
    p.setFont(m_font);
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(rect(), Qt::AlignCenter, text());
}

CLineWidthSampleButton::CLineWidthSampleButton(QWidget* parent) : QPushButton(parent) {}

// A width below 1 becomes 1, since a Qt pen of width 0 still draws a one-pixel line and the label
// would then read 0pt.
void CLineWidthSampleButton::SetLineWidth(int width)
{
    m_nWidth = std::max(1, width);
    update();
}

QSize CLineWidthSampleButton::sizeHint() const { return {140, 28}; }

// The right end holds the label and the line runs from x 2 to the middle at half height. The same
// number is the label's value and the pen width in pixels. The flat cap keeps a thick line from
// growing past its two end points.
void CLineWidthSampleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Button));
    const QString label = QString::asprintf("%dpt", m_nWidth);
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(rect().adjusted(0, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, label);
    p.setPen(QPen(Qt::black, m_nWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPoint(2, height() / 2), QPoint(width() / 2, height() / 2));
}

// --- The sheet -------------------------------------------------------------------------

CPrintFormatOptions::CPrintFormatOptions(QWidget* parent) : QDialog(parent), m_values(PrintFormatValues::Load())
{
    setWindowTitle(ResourceText(IDS_PRINT_FORMAT_OPTIONS, "Print Format Options"));
    // The three pages read m_values while they are built, so it is loaded in the constructor's
    // initialiser list, ahead of this body.
    m_pTabs = new QTabWidget(this);
    m_pTabs->addTab(makeGeneralPage(), DialogText(kGeneralPage, 0, "General"));
    m_pTabs->addTab(makeFontPage(), DialogText(kFontPage, 0, "Fonts"));
    m_pTabs->addTab(makeColourPage(), DialogText(kColourPage, 0, "Color"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(buttons);
}

// Builds the page from m_values. From then on the controls hold the edited state, and Values reads
// them back; m_values itself is not changed by this page.
QWidget* CPrintFormatOptions::makeGeneralPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    m_pStyle = new QComboBox(page);
    m_pStyle->addItems({DialogText(kGeneralPage, 52001, "Automatic"), DialogText(kGeneralPage, 52002, "Portrait"),
                        DialogText(kGeneralPage, 52003, "Landscape")});
    // The index is the stored number, so the order of the items must stay as it is. A stored value
    // out of range is pulled to the nearest item: 7 shows Landscape, -1 shows Automatic.
    m_pStyle->setCurrentIndex(std::clamp(m_values.style, 0, 2));
    auto* styleLabel = new QLabel(DialogText(kGeneralPage, 1206, "Standard report &style:"), page);
    styleLabel->setBuddy(m_pStyle);
    form->addRow(styleLabel, m_pStyle);

    m_pLine = new CLineWidthSampleButton(page);
    m_pLine->SetLineWidth(std::max(1, m_values.lineThickness));
    m_pThicker = smallButton(QStringLiteral("+"), DialogText(kGeneralPage, 1199, "Thicker"), page);
    m_pThinner = smallButton(QStringLiteral("-"), DialogText(kGeneralPage, 1200, "Thinner"), page);
    // The sample button is the store for the thickness: both buttons read the width from it and
    // write it back, and Values takes the result from there.
    connect(m_pThicker, &QPushButton::clicked, this, [this] { m_pLine->SetLineWidth(m_pLine->GetLineWidth() + 1); });
    connect(m_pThinner, &QPushButton::clicked, this, [this] {
        // Stops at 1: a width of 2 may still go down, a width of 1 stays.
        if (m_pLine->GetLineWidth() >= 2)
            m_pLine->SetLineWidth(m_pLine->GetLineWidth() - 1);
    });
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(m_pLine, 1);
    lineRow->addWidget(m_pThicker);
    lineRow->addWidget(m_pThinner);
    form->addRow(DialogText(kGeneralPage, 1197, "Line thickness:"), lineRow);

    m_pKey = new QComboBox(page);
    m_pKey->addItems({DialogText(kGeneralPage, 52011, "Top left"), DialogText(kGeneralPage, 52012, "Top right"),
                      DialogText(kGeneralPage, 52013, "Bottom left"), DialogText(kGeneralPage, 52014, "Bottom right"),
                      DialogText(kGeneralPage, 52015, "None")});
    // As with the style, the index is what gets stored, 0 for top left up to 4 for no key.
    m_pKey->setCurrentIndex(std::clamp(m_values.keyPosition, 0, 4));
    auto* keyLabel = new QLabel(DialogText(kGeneralPage, 1294, "&Key Position:"), page);
    keyLabel->setBuddy(m_pKey);
    form->addRow(keyLabel, m_pKey);

    m_pColour = new QCheckBox(DialogText(kGeneralPage, 1207, "&Enable colors"), page);
    m_pColour->setChecked(m_values.inColour != 0);
    m_pFixedNotes = new QCheckBox(DialogText(kGeneralPage, 1221, "&Use fixed fonts for user notes"), page);
    m_pSolid = new QCheckBox(DialogText(kGeneralPage, 1224, "Use solid lines"), page);
    m_pSolid->setChecked(m_values.solidLines != 0);
    m_pEvents = new QCheckBox(DialogText(kGeneralPage, 1137, "&Display events"), page);
    m_pEvents->setChecked(m_values.includeEvents != 0);
    // Hidden without the feature, but still filled from the stored value, so OK writes that value
    // back unchanged.
    m_pEvents->setVisible(qrv::HasProductFeature(14));
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    for (QCheckBox* c : {m_pColour, m_pFixedNotes, m_pSolid, m_pEvents})
        layout->addWidget(c);
    layout->addStretch(1);
    return page;
}

// Unlike the general page, this one keeps its state in m_values: the buttons change the two sizes
// there, and updateFontButtons then shows them. Values therefore has nothing to read from these
// controls.
QWidget* CPrintFormatOptions::makeFontPage()
{
    auto* page = new QWidget;
    m_pFace = new QFontComboBox(page);
    m_pFace->setCurrentFont(QFont(QString::fromStdString(m_values.face)));
    auto* faceLabel = new QLabel(DialogText(kFontPage, 1196, "&Font:"), page);
    faceLabel->setBuddy(m_pFace);
    m_pLargeSample = new CFontSampleButton(page);
    m_pSmallSample = new CFontSampleButton(page);
    m_pLargeUp = smallButton(QStringLiteral("+"), DialogText(kFontPage, 1199, "Larger"), page);
    m_pLargeDown = smallButton(QStringLiteral("-"), DialogText(kFontPage, 1200, "Smaller"), page);
    m_pSmallUp = smallButton(QStringLiteral("+"), DialogText(kFontPage, 1201, "Larger"), page);
    m_pSmallDown = smallButton(QStringLiteral("-"), DialogText(kFontPage, 1202, "Smaller"), page);
    // Steps of one point; the small size stays between 4 points and the large size.
    connect(m_pLargeUp, &QPushButton::clicked, this, [this] {
        // Ten tenths make one point. There is no upper limit here.
        m_values.bigFont += 10;
        updateFontButtons();
    });
    connect(m_pLargeDown, &QPushButton::clicked, this, [this] {
        // The large size may shrink only while it is above the small one. From 100 and 80, two
        // clicks reach 80 and 80, and a third changes nothing.
        if (m_values.smallFont < m_values.bigFont)
            m_values.bigFont -= 10;
        updateFontButtons();
    });
    connect(m_pSmallUp, &QPushButton::clicked, this, [this] {
        // The same test from the other side: the small size grows until it meets the large one.
        if (m_values.smallFont < m_values.bigFont)
            m_values.smallFont += 10;
        updateFontButtons();
    });
    connect(m_pSmallDown, &QPushButton::clicked, this, [this] {
        // 40 is 4 points: 50 goes to 40, and 40 stays.
        if (m_values.smallFont > 40)
            m_values.smallFont -= 10;
        updateFontButtons();
    });
    auto* grid = new QGridLayout(page);
    grid->addWidget(faceLabel, 0, 0);
    grid->addWidget(m_pFace, 0, 1, 1, 3);
    grid->addWidget(new QLabel(DialogText(kFontPage, 52021, "Large:"), page), 1, 0);
    grid->addWidget(m_pLargeSample, 1, 1);
    grid->addWidget(m_pLargeUp, 1, 2);
    grid->addWidget(m_pLargeDown, 1, 3);
    grid->addWidget(new QLabel(DialogText(kFontPage, 52022, "Small:"), page), 2, 0);
    grid->addWidget(m_pSmallSample, 2, 1);
    grid->addWidget(m_pSmallUp, 2, 2);
    grid->addWidget(m_pSmallDown, 2, 3);
    m_pLargeSize = new QLabel(page);
    m_pSmallSize = new QLabel(page);
    grid->addWidget(m_pLargeSize, 1, 4);
    grid->addWidget(m_pSmallSize, 2, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    // Called after both size labels exist, so their first texts are set here along with the
    // samples.
    updateFontButtons();
    // Only a face the user picks replaces the stored one (the box shows the
    // face the system matched to it).
    connect(m_pFace, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        m_values.face = f.family().toStdString();
        updateFontButtons();
    });
    return page;
}

// Copies the face and both sizes from m_values to the samples and labels; every handler that
// changes them must end with this call. The locale sets the decimal sign, so 85 reads "8.5 pt" or
// "8,5 pt".
void CPrintFormatOptions::updateFontButtons()
{
    const QString face = QString::fromStdString(m_values.face);
    m_pLargeSample->SetSampleFont(face, m_values.bigFont);
    m_pSmallSample->SetSampleFont(face, m_values.smallFont);
    if (m_pLargeSize) {
        m_pLargeSize->setText(QLocale().toString(m_values.bigFont / 10.0) + " pt");
        m_pSmallSize->setText(QLocale().toString(m_values.smallFont / 10.0) + " pt");
    }
}

// One index from 0 to 6 ties together a colour id, a table row, a grid place and a button. The
// order of kReportColourIds, rows and place must therefore change together, or a button would edit
// another colour than its tip names.
QWidget* CPrintFormatOptions::makeColourPage()
{
    auto* page = new QWidget;
    struct Row {
        int control;
        const char* label;
        int title;
        const char* titleText;
    };
    static const Row rows[7] = {
        {1115, "H&eading:", 454, "Report table heading text"},
        {1116, "H&eading:", 455, "Report table heading background"},
        {1117, "Highlight &bar:", 456, "Result report highlight bar"},
        {1118, "&Title bar:", 457, "Report title bar"},
        {1119, "&Title bar:", 458, "Report background  title bar"},
        {1120, "&Headings:", 459, "Report heading titles"},
        {1121, "&Headings:", 460, "Report background heading titles "},
    };
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(DialogText(kColourPage, 52031, "Text"), page), 0, 1);
    grid->addWidget(new QLabel(DialogText(kColourPage, 52032, "Background"), page), 0, 2);
    // Rows: table heading (text, background), highlight bar, title bar, headings.
    const int place[7][2] = {{1, 1}, {1, 2}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}};
    // For each grid row, the table row that gives its label; row 0 holds the column heads and has
    // none. Grid row 3 takes table row 3 and skips 4, because both title bar buttons share one
    // label. That label's shortcut goes to the first button of the pair.
    const int labelOf[5] = {-1, 0, 2, 3, 5};
    for (int i = 0; i < 7; ++i) {
        auto* b = new CColouredBitmapButton(page);
        b->SetFaceColour(GetColourSetting(kReportColourIds[size_t(i)]));
        b->setToolTip(ResourceText(rows[i].title, rows[i].titleText));
        m_colourButtons[size_t(i)] = b;
        grid->addWidget(b, place[i][0], place[i][1]);
        // The index and title are captured by value, since the loop variable is gone when the
        // button is clicked.
        connect(b, &QPushButton::clicked, this, [this, i, title = rows[i].title] {
            CDlgSelectColour dlg(this, title, 1, DefaultColour(kReportColourIds[size_t(i)]));
            // The dialog starts from the colour on the button, which may be an earlier choice not
            // yet stored. A choice of the automatic colour is turned into the default colour at
            // once, so the button always holds a real colour.
            dlg.m_Colour = m_colourButtons[size_t(i)]->GetColour();
            if (dlg.DoModal() == 1)
                SetColour(i, dlg.m_Automatic ? DefaultColour(kReportColourIds[size_t(i)]) : dlg.m_Colour);
        });
    }
    for (int r = 1; r <= 4; ++r) {
        const Row& row = rows[labelOf[r]];
        auto* label = new QLabel(DialogText(kColourPage, row.control, row.label), page);
        label->setBuddy(m_colourButtons[size_t(labelOf[r])]);
        grid->addWidget(label, r, 0);
    }
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

// Changes the button alone; the setting follows in accept. The index must be 0 to 6, as it is not
// checked here.
void CPrintFormatOptions::SetColour(int i, qrv::Colour colour) { m_colourButtons[size_t(i)]->SetFaceColour(colour); }

// Starts from m_values because the face and the two font sizes live there, then replaces the other
// six values with the state of the controls. Works at any time while the sheet is open and stores
// nothing.
PrintFormatValues CPrintFormatOptions::Values() const
{
    PrintFormatValues v = m_values;
    v.style = m_pStyle->currentIndex();
    v.inColour = m_pColour->isChecked() ? 1 : 0;
    v.lineThickness = m_pLine->GetLineWidth();
    v.solidLines = m_pSolid->isChecked() ? 1 : 0;
    v.keyPosition = m_pKey->currentIndex();
    v.includeEvents = m_pEvents->isChecked() ? 1 : 0;
    return v;
}

std::array<qrv::Colour, 7> CPrintFormatOptions::Colours() const
{
    std::array<qrv::Colour, 7> out{};
    for (size_t i = 0; i < 7; ++i)
        out[i] = m_colourButtons[i]->GetColour();
    return out;
}

void CPrintFormatOptions::accept()
{
    // Everything is stored on OK only: Cancel leaves fonts, settings and
    // colours as they were.
    Values().Save();
    // A colour equal to the current setting is not written, so an OK without a colour change
    // leaves the colour settings untouched.
    const auto colours = Colours();
    for (size_t i = 0; i < 7; ++i)
        if (colours[i] != GetColourSetting(kReportColourIds[i]))
            SetColourSetting(kReportColourIds[i], colours[i]);
    QDialog::accept();
}

// Runs modally; on a return of 1 the new values have already been stored by accept, so the caller
// can read them from the settings.
int EditPrintFormatOptions(QWidget* parent)
{
    CPrintFormatOptions sheet(parent);
    return sheet.exec() == QDialog::Accepted ? 1 : 0;
}

// --- The print dialog's format group ------------------------------------------------------

QString ReportKindName(int kind)
{
    // A number outside 0 to 5 gives an empty string, which leaves the label blank.
    switch (kind) {
    case 0: return ResourceText(1205, "Data only report");
    case 1: return ResourceText(1206, "Graph only report");
    case 2: return ResourceText(1207, "Results only report");
    case 3: return ResourceText(1208, "Standard report");
    case 4: return ResourceText(1235, "Multi-graph page report");
    case 5: return ResourceText(IDS_EVENTS_ONLY_REPORT, "Events only report");
    default: return {};
    }
}

CPrintFormatGroup::CPrintFormatGroup(std::function<int()> kind, std::function<void(int)> setKind, QWidget* parent)
    : QGroupBox(DialogText(kPrintDialog, 52041, "Format"), parent), m_kind(std::move(kind)), m_setKind(std::move(setKind))
{
    setObjectName(QStringLiteral("Format"));
    m_pLabel = new QLabel(this);
    // Room for the longest of the English names is kept from the start, so the group does not
    // change its width when the kind switches.
    m_pLabel->setMinimumWidth(m_pLabel->fontMetrics().horizontalAdvance(ReportKindName(4)) + 8);
    m_pKind = new QToolButton(this);
    m_pKind->setArrowType(Qt::DownArrow);
    m_pKind->setToolTip(DialogText(kPrintDialog, 1200, "Report kind"));
    // Without a setter the name is still shown and followed, but cannot be changed from here.
    m_pKind->setEnabled(bool(m_setKind));
    m_pSetup = new QPushButton(DialogText(kPrintDialog, 1069, "&Setup..."), this);
    m_pSetup->setAutoDefault(false);
    connect(m_pSetup, &QPushButton::clicked, this, [this] { EditPrintFormatOptions(window()); });
    connect(m_pKind, &QToolButton::clicked, this, [this] {
        if (!m_setKind)
            return;
        QMenu menu(this);
        // Without a getter nothing is ticked, as no kind has the number -1. The menu lives on the
        // stack, which works because exec returns after the choice has been made.
        FillReportKindMenu(menu, m_kind ? m_kind() : -1, m_setKind);
        menu.exec(m_pKind->mapToGlobal(QPoint(0, m_pKind->height())));
        // Shows the new kind at once instead of at the next timer tick.
        UpdateReportKindText();
    });
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pLabel, 1);
    layout->addWidget(m_pKind);
    layout->addWidget(m_pSetup);
    m_pTimer = new QTimer(this);
    // The kind is polled because the group gets no notice of a change made elsewhere. Whatever the
    // two callbacks refer to must stay valid as long as the group exists.
    m_pTimer->setInterval(100);
    connect(m_pTimer, &QTimer::timeout, this, &CPrintFormatGroup::UpdateReportKindText);
    m_pTimer->start();
    UpdateReportKindText();
}

void CPrintFormatGroup::UpdateReportKindText()
{
    const int kind = m_kind ? m_kind() : 1;
    // Most ticks end here, so the label is not set ten times a second. The start value of -1
    // differs from every real kind, so the first call fills the label.
    if (kind == m_nLastKind)
        return;
    m_nLastKind = kind;
    m_pLabel->setText(ReportKindName(kind));
}

void FillReportKindMenu(QMenu& menu, int current, const std::function<void(int)>& choose)
{
    // Texts of sub-menu 1 of menu 197; events only with the events feature.
    const std::vector<qrv::LangMenuItem> rows = qrv::LoadMenu(197);
    for (const ReportKindCommand& c : kReportKindCommands) {
        if (c.kind == 5 && !qrv::HasProductFeature(14))
            continue;
        QString text = QString::fromUtf8(c.english);
        // A text from the language menu replaces the English one; a row without text is passed
        // over. If several rows carry the command, the last one counts.
        for (const qrv::LangMenuItem& row : rows)
            if (row.command == c.command && row.text)
                text = QString::fromUtf8(row.text);
        QAction* a = menu.addAction(text);
        a->setCheckable(true);
        a->setChecked(current == c.kind);
        // The handler holds its own copies of the callback and the kind, so it does not depend on
        // the caller's function object. With the menu as context, the connection ends when the
        // menu is destroyed.
        QObject::connect(a, &QAction::triggered, &menu, [choose, k = c.kind] { choose(k); });
    }
}

void UnfoldPrintDialogOptions(QPrintDialog& dialog)
{
    // The folded state is recognised by a button text ending in ">>". The search stops after one
    // click, so a second match cannot undo it; if no button matches, the dialog stays as it is.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text().endsWith(QLatin1String(">>"))) {
            b->click();
            return;
        }
}

}  // namespace qrv::print
