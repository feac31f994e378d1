/*
 * Edits one column of a results table, either as a dialog working on a profile or as a panel
 * inside another window. loadRecord spreads a CResultColumn over the controls and FillRecord
 * gathers it again; Init and SaveColumn tie that pair to the profile, while LoadRecord works
 * without one. The chosen kind decides which fields are visible, then the range, sources and check
 * boxes decide which are enabled, so onKindChange ends by calling onRangeChange. FillRecord relies
 * on that state to know which temperatures to store. The range entries must be in place before a
 * record is loaded.
 */
#include "views/pages/columndlg.h"

#include "data/ovendocument.h"
#include "data/profiledocument.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/controls/ownercombos.h"
#include "ui/controls/uitexts.h"
#include "views/results/columnstyle.h"
#include "views/results/viewservices.h"
#include "ui/common/selectcolour.h"
#include "ui/controls/colorref.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qrv::views;
using qrv::ui::DialogText;
using qrv::ui::ResourceText;

using qrv::ui::FromColorRef;
using qrv::ui::ToColorRef;

namespace {


// The position in this table is the kind number stored in a column record, so reordering the
// entries would change what stored columns mean. Each text has two lines: the name for the
// calculation list, then the short default title.
const char* const kKindNames[19] = {"Max. Value\nMax.",
                                    "Time of max. value\nMx Tm.",
                                    "Min. Value\nMin.",
                                    "Time of min. value\nMn Tm.",
                                    "Average value\nAvg.",
                                    "Largest rate of rising temperature\n> Tmp.",
                                    "Time of largest rate of rising temperature \n> Tm.",
                                    "Largest rate of falling temperature\n<Tmp.",
                                    "Time of largest rate of falling temperature\n<Tm.",
                                    "Peak difference\nPk Dff.",
                                    "Time above\nAbv",
                                    "Rising time between temperatures\nRs Tm.",
                                    "Falling time between temperatures\nFll Tm.",
                                    "Time between temperatures\nTm btwn.",
                                    "Cure\nCr.",
                                    "Time rising temperature reached\nRchd",
                                    "Time falling temperature reached\nRchd",
                                    "Time Above Excluding\nAbv",
                                    "Standard Deviation\nsd"};

QString KindLine(int kind, int line)
{
    const QStringList lines = ResourceText(6000 + kind, kKindNames[kind]).split('\n');
    return line < lines.size() ? lines[line] : QString();
}

// Commands of the title code menu. IsTitleCodeEnabled and AppendTitleCode take them as plain int,
// and since this enum is local to the file, callers elsewhere have to pass the numbers.
enum : int {
    ID_TITLE_ZONE = 32972,
    ID_TITLE_UNIT = 32971,
    ID_TITLE_RATE = 32976,
    ID_TITLE_TIME = 32975,
    ID_TITLE_P1 = 32973,
    ID_TITLE_P2 = 32974,
    ID_TITLE_A1 = 33052,
};

}  // namespace

// Adds up the parts in base 60 from left to right: "1:02:03" runs through 1, 62 and 3723 and
// returns 372300. A full stop separates like a colon, so "2.30" is two minutes thirty and not a
// decimal. Parts above 59 are accepted: "90" gives 9000.
int ParseDurationText(const QString& text)
{
    const QStringList parts = text.trimmed().split(QRegularExpression("[:.]"));
    if (parts.isEmpty() || parts.size() > 3)
        return -1;
    long total = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const long v = part.trimmed().toLong(&ok);
        // Empty text still splits into one empty part, which fails here, as do letters, a minus
        // sign and the gap in "1::3".
        if (!ok || v < 0)
            return -1;
        total = total * 60 + v;
        // The largest count of whole seconds whose hundredths still fit a 32-bit int: 2147483600
        // against a maximum of 2147483647.
        if (total > 21474836)
            return -1;
    }
    return int(total * 100);
}

// A kind outside 0 to 18, such as the -1 of a list without a selection, has an empty title.
QString CDlgColumn::DefaultTitle(int kind) { return kind >= 0 && kind < 19 ? KindLine(kind, 1) : QString(); }

CDlgColumn::CDlgColumn(QWidget* parent) : QDialog(parent)
{
    // Every value other than 1 becomes 0, so m_nUnit is 0 or 1; SetTemperatureUnit keeps the same
    // rule.
    m_nUnit = GetDefaultTemperatureUnit() == 1 ? 1 : 0;
    std::string unitText;
    qrv::TemperatureUnitText(unitText, m_nUnit);

    m_kind = new QComboBox(this);
    // Added in kind order, so that the list index is the kind. onKindChange and FillRecord read
    // the index, not the item data.
    for (int k = 0; k < 19; ++k)
        m_kind->addItem(KindLine(k, 0), k);
    m_range = new QComboBox(this);
    const char* sourceNames[5] = {"Custom", "Paint-Type Max Temp.", "Paint-Type Min Temp.", "Maximum Temp",
                                  "Maximum Temp per probe"};
    const int sourceIds[5] = {1407, 1408, 1409, 1419, 1420};
    for (int i = 0; i < 2; ++i) {
        m_source[i] = new QComboBox(this);
        // The index is also what the record stores as the parameter's source. Index 0, "Custom",
        // is the one that leaves the temperature field open for typing.
        for (int s = 0; s < 5; ++s)
            m_source[i]->addItem(ResourceText(sourceIds[s], sourceNames[s]), s);
        m_temperature[i] = new QDoubleSpinBox(this);
        m_temperature[i]->setDecimals(1);
        m_temperature[i]->setRange(-273.0, 3000.0);
        m_temperature[i]->setSuffix(" " + QString::fromStdString(unitText));
    }
    m_temperatureLabel[0] = new QLabel(ResourceText(1177, "&Temperature:"), this);
    m_temperatureLabel[1] = new QLabel(DialogText(219, 1140, "&Upper Temperature:"), this);
    m_temperatureLabel[0]->setBuddy(m_temperature[0]);
    m_temperatureLabel[1]->setBuddy(m_temperature[1]);
    std::string hint;
    qrv::FormatDurationHint(hint, 4);
    m_timeLabel = new QLabel(ResourceText(1303, "Time (%s)").replace("%s", QString::fromStdString(hint)), this);
    m_time = new QLineEdit(this);
    m_time->setPlaceholderText(QString::fromStdString(hint));
    m_timeLabel->setBuddy(m_time);
    m_includeAir = new QCheckBox(DialogText(219, 1184, "Include &air probes"), this);
    m_includeVirtual = new QCheckBox(DialogText(219, 1185, "Include &virtual probes"), this);
    m_markup = new QCheckBox(DialogText(219, 1187, "Automatic graph &markup"), this);
    m_labelMarkups = new QCheckBox(DialogText(219, 1189, "&Label markups"), this);
    m_penLabel = new QLabel(DialogText(219, 1188, "Style:"), this);
    m_penStyle = new CLineStyleComboBox(this);
    m_penStyle->SetStyleSet(0);
    m_penLabel->setBuddy(m_penStyle);
    const char* colourTexts[3] = {"&Background...", "Te&xt...", "Mar&kup..."};
    const int colourIds[3] = {1135, 1134, 1136};
    for (int i = 0; i < 3; ++i) {
        m_colourButton[i] = new QPushButton(DialogText(219, colourIds[i], colourTexts[i]), this);
        m_colourButton[i]->setObjectName(QStringLiteral("colour%1").arg(i));
        connect(m_colourButton[i], &QPushButton::clicked, this, [this, i] {
            // m_colours holds the colour in its low 24 bits, and bit 24 is set when it differs
            // from the setting. A clear bit therefore opens the colour choice as automatic.
            const qrv::Colour automatic = qrv::GetColourSetting(ColumnColourSetting(i)) & 0xFFFFFF;
            qrv::Colour colour = m_colours[i] & 0xFFFFFF;
            bool isAutomatic = !(m_colours[i] & 0x1000000);
            if (SelectColour(m_colourButton[i], 1030, 1, automatic, colour, isAutomatic)) {
                // SetButtonColour works out bit 24 itself, so a colour picked by hand that equals
                // the setting also ends up as automatic.
                SetButtonColour(i, isAutomatic ? automatic : colour);
                edited();
            }
        });
    }
    m_event = new QCheckBox(DialogText(219, 1137, "Soft &event:"), this);
    m_eventStyle = new QComboBox(this);
    const char* styles[9] = {"Warning",     "Warning with dotted line",     "Warning with solid line",
                             "Error",       "Error with dotted line",       "Error with solid line",
                             "Information", "Information with dotted line", "Information with solid line"};
    // A record stores this index plus one, because 0 means no event: "Error" at index 3 is stored
    // as 4.
    for (int s = 0; s < 9; ++s)
        m_eventStyle->addItem(ResourceText(1410 + s, styles[s]));
    m_title = new QLineEdit(this);
    m_titleMenu = new QToolButton(this);
    m_titleMenu->setText(">");
    m_titleMenu->setToolTip(DialogText(219, 1190, "Insert a title code"));

    auto* form = new QFormLayout;
    auto* kindLabel = new QLabel(DialogText(219, 1181, "&Calculation:"), this);
    kindLabel->setBuddy(m_kind);
    form->addRow(kindLabel, m_kind);
    auto* rangeLabel = new QLabel(DialogText(219, 1182, "&Over:"), this);
    rangeLabel->setBuddy(m_range);
    form->addRow(rangeLabel, m_range);
    for (int i = 0; i < 2; ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(m_temperature[i], 1);
        row->addWidget(m_source[i], 1);
        form->addRow(m_temperatureLabel[i], row);
    }
    form->addRow(m_timeLabel, m_time);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_titleMenu);
    auto* titleLabel = new QLabel(DialogText(219, 1183, "&Title:"), this);
    titleLabel->setBuddy(m_title);
    form->addRow(titleLabel, titleRow);
    auto* colours = new QHBoxLayout;
    colours->addWidget(m_colourButton[0]);
    colours->addWidget(m_colourButton[1]);
    colours->addStretch(1);
    form->addRow(QString(), colours);
    form->addRow(QString(), m_includeAir);
    form->addRow(QString(), m_includeVirtual);
    auto* markupRow = new QHBoxLayout;
    markupRow->addWidget(m_penLabel);
    markupRow->addWidget(m_penStyle);
    markupRow->addWidget(m_colourButton[2]);
    markupRow->addWidget(m_labelMarkups);
    markupRow->addStretch(1);
    form->addRow(m_markup);
    form->addRow(QString(), markupRow);
    auto* eventRow = new QHBoxLayout;
    eventRow->addWidget(m_event);
    eventRow->addWidget(m_eventStyle, 1);
    form->addRow(eventRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons = buttons;
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgColumn::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgColumn::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);

    // What the user changes (not what loading sets) is announced.
    for (QComboBox* c : {m_kind, m_range, m_source[0], m_source[1], m_eventStyle, static_cast<QComboBox*>(m_penStyle)})
        connect(c, &QComboBox::activated, this, [this] { edited(); });
    // setChecked does not emit clicked, just as setCurrentIndex does not emit activated and
    // setText does not emit textEdited, so loading a record stays silent here.
    for (QCheckBox* c : {m_includeAir, m_includeVirtual, m_markup, m_labelMarkups, m_event})
        connect(c, &QCheckBox::clicked, this, [this] { edited(); });
    for (int i = 0; i < 2; ++i)
        connect(m_temperature[i], &QDoubleSpinBox::valueChanged, this, [this, i] {
            // valueChanged is also emitted for setValue, so the focus is what tells typing from
            // loading.
            if (m_temperature[i]->hasFocus())
                edited();
        });
    connect(m_time, &QLineEdit::textEdited, this, [this] { edited(); });
    connect(m_title, &QLineEdit::textEdited, this, [this] { edited(); });

    // These connections react to changes made by code as well as by the user. They come after the
    // lists were filled, so filling does not trigger them. The constructor does not call
    // onKindChange, so the fields get the visibility that fits their kind when the first record is
    // loaded.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { onKindChange(); });
    connect(m_range, &QComboBox::currentIndexChanged, this, [this] { onRangeChange(); });
    connect(m_markup, &QCheckBox::toggled, this, [this] { onRangeChange(); });
    connect(m_event, &QCheckBox::toggled, this, [this] { onRangeChange(); });
    for (int i = 0; i < 2; ++i)
        connect(m_source[i], &QComboBox::currentIndexChanged, this, [this] { onRangeChange(); });
    connect(m_titleMenu, &QToolButton::clicked, this, [this] { showTitleMenu(); });
    // While hidden, the box still carries the record's flag from loadRecord to FillRecord, so
    // users who can't see it don't change it.
    m_includeVirtual->setVisible(GetUserLevel() == 2 || qrv::HasProductFeature(12));
}

void CDlgColumn::Init(CProfileDocument* profile, bool isNew, int table, int column)
{
    m_pProfile = profile;
    m_nTable = table;
    m_nColumn = column;
    // A negative column means a new one, whatever isNew says.
    m_bNew = isNew || column < 0;
    setWindowTitle(m_bNew ? ResourceText(1170, "New Column")
                          : ResourceText(1171, "Edit Column #%ld").replace("%ld", QString::number(column + 1)));
    // The range entries and the unit come before loadColumn, because loadRecord looks the stored
    // range up among the entries and decodes the temperatures in m_nUnit.
    SetRangeEntries(profile ? profile->GetOvenDocument() : nullptr);
    if (profile)
        SetTemperatureUnit(profile->GetTemperatureUnit());
    loadColumn();
}

// Changes the suffix and the unit used for decoding and encoding, but does not convert numbers
// already in the fields. Call it before a record is loaded; otherwise 100 °C would turn into 100
// °F.
void CDlgColumn::SetTemperatureUnit(int unit)
{
    m_nUnit = unit == 1 ? 1 : 0;
    std::string unitText;
    qrv::TemperatureUnitText(unitText, m_nUnit);
    for (QDoubleSpinBox* field : m_temperature)
        field->setSuffix(" " + QString::fromStdString(unitText));
}

// Silent in the plain dialog, where changes count only once OK is pressed, and silent while
// LoadRecord fills the controls.
void CDlgColumn::edited()
{
    if (!m_bLoading && m_bEmbedded)
        emit Edited();
}

void CDlgColumn::SetEmbedded()
{
    m_bEmbedded = true;
    // Makes the dialog an ordinary child widget instead of a window. Qt hides a widget whose
    // window flags change, so the panel has to be shown again afterwards.
    setWindowFlags(Qt::Widget);
    m_buttons->hide();
    layout()->setContentsMargins(0, 0, 0, 0);
}

// Index 0 is the background, 1 the text and 2 the markup; an index outside that range gets the
// nearest button.
QWidget* CDlgColumn::ColourButton(int which) const { return m_colourButton[std::clamp(which, 0, 2)]; }

void CDlgColumn::LoadRecord(const CResultColumn& record, const std::string& title, bool isNew)
{
    // Mutes Edited() until the controls are filled, so the owner does not take loading for a
    // change by the user.
    m_bLoading = true;
    m_bNew = isNew;
    // Without a profile SaveColumn stores nothing and returns false; the owner fetches the result
    // with FillRecord instead.
    m_pProfile = nullptr;
    CResultColumn copy = record;
    loadRecord(copy, title);
    m_bLoading = false;
}

void CDlgColumn::SetRangeEntries(COvenDocument* oven)
{
    // Clearing and refilling would emit currentIndexChanged and run onRangeChange while m_nSpecial
    // still describes the old list. Afterwards the first entry is selected, and the enabled states
    // are brought up to date when a record is loaded.
    m_range->blockSignals(true);
    m_range->clear();
    if (oven)
        m_range->addItem(ResourceText(1096, "Process Zoom"), -3);
    m_range->addItem(ResourceText(1095, "Full Zoom"), -2);
    m_range->addItem(ResourceText(1094, "Current Zoom"), -1);
    // "Current Zoom" has to stay the last special entry, because onRangeChange looks for it at
    // m_nSpecial - 1. The item data is the stored range: negative for the special entries, and the
    // zone number less one for zones, so zone 1 is stored as 0.
    m_nSpecial = m_range->count();
    if (oven) {
        const int zones = oven->GetZoneCount();
        for (int z = 1; z <= zones; ++z) {
            std::string label;
            oven->GetZoneLabel(z, label, 3);
            m_range->addItem(QString::fromStdString(label), z - 1);
        }
    }
    m_range->blockSignals(false);
}

void CDlgColumn::SetButtonColour(int which, uint32_t colorRef)
{
    const uint32_t setting = qrv::GetColourSetting(ColumnColourSetting(which)) & 0xFFFFFF;
    // With a setting of 0xFFFFFF, the colour 0x0000FF is kept as 0x10000FF, while 0xFFFFFF is kept
    // without bit 24. A column stored without the bit goes on following the setting.
    m_colours[which] = (colorRef & 0xFFFFFF) | ((colorRef & 0xFFFFFF) != setting ? 0x1000000u : 0u);
    updateColourButtons();
}

void CDlgColumn::updateColourButtons()
{
    for (int i = 0; i < 3; ++i) {
        QPixmap swatch(16, 12);
        swatch.fill(FromColorRef(m_colours[i] & 0xFFFFFF));
        m_colourButton[i]->setIcon(swatch);
    }
    // The title field doubles as a preview of the column's background and text colours, and the
    // pen list draws in the markup colour.
    QPalette p = m_title->palette();
    p.setColor(QPalette::Base, FromColorRef(m_colours[kColumnBackground] & 0xFFFFFF));
    p.setColor(QPalette::Text, FromColorRef(m_colours[kColumnText] & 0xFFFFFF));
    m_title->setPalette(p);
    m_penStyle->SetColour(FromColorRef(m_colours[kColumnMarkup] & 0xFFFFFF));
}

void CDlgColumn::loadColumn()
{
    CResultColumn record;
    // "$$" stands for the kind's default title. A new column keeps it, so loadRecord leaves the
    // default that onKindChange enters.
    std::string title = "$$";
    if (m_bNew) {
        record.SetZoomRange(-2);
        record.SetIncludeAir(true);
        record.SetIncludeVirtual(1);
    } else if (m_pProfile) {
        m_pProfile->GetResultColumn(m_nTable, m_nColumn, record, title);
    }
    loadRecord(record, title);
}

void CDlgColumn::loadRecord(CResultColumn& record, const std::string& title)
{
    // An unknown kind is shown as kind 0, and saving then writes kind 0.
    const int kind = record.GetKind() >= 0 && record.GetKind() < 19 ? record.GetKind() : 0;
    // Blocked so that onKindChange does not run on half-loaded fields; it is called once below,
    // when all of them are set.
    m_kind->blockSignals(true);
    m_kind->setCurrentIndex(kind);
    m_kind->blockSignals(false);
    // A stored range that matches no entry keeps its stored value.
    const int rangeEntry = m_range->findData(record.GetZoomRange());
    m_range->setCurrentIndex(rangeEntry >= 0 ? rangeEntry : -1);
    for (int i = 0; i < 3; ++i) {
        const int32_t word = m_bNew ? 0 : GetColumnColourWord(record, i);
        // Without bit 24 the stored colour is ignored in favour of the current setting, so a
        // changed setting reaches such columns too.
        m_colours[i] = (word & 0x1000000) ? uint32_t(word) : (qrv::GetColourSetting(ColumnColourSetting(i)) & 0xFFFFFF);
    }
    updateColourButtons();
    m_penStyle->setCurrentIndex(std::max(0, std::min<int>(GetMarkupPenStyle(record), m_penStyle->count() - 1)));
    m_includeAir->setChecked(record.GetIncludeAir());
    m_includeVirtual->setChecked(record.GetIncludeVirtual() != 0);
    m_markup->setChecked(GetAutomaticMarkup(record));
    m_labelMarkups->setChecked(GetLabelMarkups(record));
    const int unit = m_nUnit;
    for (int i = 0; i < 2; ++i) {
        const uint32_t t = uint32_t(record.GetParameter(i));
        // A raw 0 is not decoded but shown as 0.0.
        m_temperature[i]->setValue(t ? qrv::DecodeTemperatureInUnit(t, unit) : 0.0);
        m_source[i]->setCurrentIndex(std::min<int>(record.GetParameterSource(i), 4));
    }
    m_time->setText(QString::fromStdString(qrv::FormatDuration(record.GetDuration(0), 4)));
    m_event->setChecked(record.GetEventStyle() != 0);
    // Reverses the plus one of FillRecord: a stored 4 selects index 3. Styles above 9 select the
    // last entry, and with no event the list keeps its earlier selection.
    if (record.GetEventStyle() != 0)
        m_eventStyle->setCurrentIndex(std::min(8, record.GetEventStyle() - 1));
    // Must run before the title is set, because it overwrites the title with the kind's default. A
    // stored title other than "$$" then replaces that default.
    onKindChange();
    if (title != "$$")
        m_title->setText(QString::fromStdString(title));
}

void CDlgColumn::onKindChange()
{
    const int kind = m_kind->currentIndex();
    // Kinds 10 and 17 take one temperature and a time, 11 to 13 a lower and an upper temperature,
    // and 15 and 16 a single temperature. The remaining kinds need no parameter.
    const bool first = kind == 10 || kind == 17 || (kind >= 11 && kind <= 13) || kind == 15 || kind == 16;
    const bool second = kind >= 11 && kind <= 13;
    const bool time = kind == 10 || kind == 17;
    const bool markup = kind == 9 || kind == 14 || first;
    // The kinds whose result is a moment: the times of maximum, minimum and steepest rise or fall,
    // and the times a temperature is reached.
    const bool event = kind == 1 || kind == 3 || kind == 6 || kind == 8 || kind == 15 || kind == 16;
    m_temperatureLabel[0]->setText(second ? ResourceText(1178, "Lower &Temperature:") : ResourceText(1177, "&Temperature:"));
    for (QWidget* w : {static_cast<QWidget*>(m_temperatureLabel[0]), static_cast<QWidget*>(m_temperature[0]),
                       static_cast<QWidget*>(m_source[0])})
        w->setVisible(first);
    for (QWidget* w : {static_cast<QWidget*>(m_temperatureLabel[1]), static_cast<QWidget*>(m_temperature[1]),
                       static_cast<QWidget*>(m_source[1])})
        w->setVisible(second);
    m_timeLabel->setVisible(time);
    m_time->setVisible(time);
    m_markup->setVisible(markup);
    // FillRecord stores this check even when the box is hidden, so it is cleared for kinds without
    // markup.
    if (!markup)
        m_markup->setChecked(false);
    m_event->setVisible(event);
    m_eventStyle->setVisible(event);
    const QString title = DefaultTitle(kind);
    // Choosing another kind replaces a title the user typed. The placeholder shows the same
    // default once the field is emptied.
    m_title->setText(title);
    m_title->setPlaceholderText(title);
    onRangeChange();
}

// Works out the whole state afresh from the controls, so one method can serve changes of the
// range, the sources, the markup box and the event box.
void CDlgColumn::onRangeChange()
{
    const bool markup = m_markup->isVisible() && m_markup->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_penStyle), static_cast<QWidget*>(m_colourButton[2]),
                       static_cast<QWidget*>(m_penLabel), static_cast<QWidget*>(m_labelMarkups)})
        w->setVisible(markup);
    // Any source other than "Custom" supplies the temperature itself, so the typed one is locked.
    for (int i = 0; i < 2; ++i)
        m_temperature[i]->setEnabled(m_source[i]->currentIndex() == 0);
    // With an oven there are three special entries and "Current Zoom" has index 2; without one
    // there are two and it has index 1. Events can't be chosen for that range.
    const bool currentZoom = m_range->currentIndex() == m_nSpecial - 1;
    m_event->setEnabled(!currentZoom);
    m_eventStyle->setEnabled(!currentZoom && m_event->isChecked());
}

bool CDlgColumn::IsTitleCodeEnabled(int command) const
{
    const int kind = m_kind->currentIndex();
    switch (command) {
    case ID_TITLE_ZONE:
    case ID_TITLE_UNIT: return true;
    case ID_TITLE_RATE: return kind == 5 || kind == 7;
    case ID_TITLE_TIME:
        // The template editor offers no duration hint for the standard deviation.
        return kind == 1 || kind == 3 || kind == 6 || (kind >= 8 && kind <= 13) || (kind >= 15 && kind <= 17) ||
               (kind == 18 && !m_bEmbedded);
    // A parameter code is offered while its field takes part, that is, shown for this kind and not
    // locked by its source. isHidden looks at the field's own state, so the answer also holds
    // while the dialog is not on screen.
    case ID_TITLE_P1: return !m_temperature[0]->isHidden() && m_temperature[0]->isEnabled();
    case ID_TITLE_P2: return !m_temperature[1]->isHidden() && m_temperature[1]->isEnabled();
    case ID_TITLE_A1: return !m_time->isHidden() && m_time->isEnabled();
    default: return false;
    }
}

bool CDlgColumn::AppendTitleCode(int command)
{
    static const std::pair<int, const char*> codes[] = {{ID_TITLE_ZONE, "$Z"}, {ID_TITLE_UNIT, "$T"},
                                                        {ID_TITLE_RATE, "$R"}, {ID_TITLE_TIME, "$H"},
                                                        {ID_TITLE_P1, "$P1"},  {ID_TITLE_P2, "$P2"},
                                                        {ID_TITLE_A1, "$A1"}};
    // The menu already greys out such commands; this check holds direct callers to the same rule.
    if (!IsTitleCodeEnabled(command))
        return false;
    for (const auto& [id, code] : codes)
        if (id == command) {
            // The code goes to the end of the title, not to the cursor. setText does not emit
            // textEdited, so the change is announced by hand.
            m_title->setText(m_title->text() + code);
            edited();
            return true;
        }
    return false;
}

void CDlgColumn::showTitleMenu()
{
    QMenu menu(this);
    struct Item {
        int command;
        int text;
        const char* english;
    };
    const Item items[] = {{ID_TITLE_ZONE, 58010, "&Zone Name"},
                          {ID_TITLE_UNIT, 58011, "&Temperature Units"},
                          {ID_TITLE_RATE, 58012, "Temperature Rate Units"},
                          {ID_TITLE_TIME, 58013, "T&ime Units"},
                          {ID_TITLE_P1, 58014, "Temperature: Parameter &1"},
                          {ID_TITLE_P2, 58015, "Temperature: Parameter &2"},
                          {ID_TITLE_A1, 58016, "Time: Parameter &1"}};
    for (const Item& item : items) {
        QAction* a = menu.addAction(ResourceText(item.text, item.english));
        a->setEnabled(IsTitleCodeEnabled(item.command));
        const int command = item.command;
        connect(a, &QAction::triggered, this, [this, command] { AppendTitleCode(command); });
    }
    // exec returns once the menu has closed, so the local menu outlives the actions triggered from
    // it.
    menu.exec(m_titleMenu->mapToGlobal(QPoint(m_titleMenu->width(), 0)));
}

bool CDlgColumn::SaveColumn()
{
    if (!m_pProfile)
        return false;
    CResultColumn record;
    std::string stored;
    // Starts from the stored record, because FillRecord leaves some values alone: a locked or
    // hidden temperature, an unmatched range and an unreadable time. Those keep what was stored.
    if (!m_bNew)
        m_pProfile->GetResultColumn(m_nTable, m_nColumn, record, stored);
    std::string title;
    FillRecord(record, title);
    int index = m_nColumn;
    if (m_bNew) {
        // Option 4 + table holds the table's next free column index. If it is 3, the new column
        // gets index 3 and the option becomes 4; a negative value counts as 0.
        index = std::max(0, int(m_pProfile->GetOption(4 + m_nTable)));
        m_pProfile->SetOption(4 + m_nTable, index + 1);
    }
    return m_pProfile->SetResultColumn(m_nTable, index, record, title);
}

void CDlgColumn::FillRecord(CResultColumn& record, std::string& title) const
{
    const int kind = m_kind->currentIndex();
    record.SetKind(kind);
    title = m_title->text().toStdString();
    // Storing the marker instead of the text keeps the title tied to the kind's default. An
    // emptied title is stored as empty and is not turned into the default.
    if (m_title->text() == DefaultTitle(kind))
        title = "$$";
    for (int i = 0; i < 3; ++i)
        SetColumnColourWord(record, i, int32_t(m_colours[i]));
    SetMarkupPenStyle(record, int16_t(std::max(0, m_penStyle->currentIndex())));
    // A range entry that matches nothing keeps the stored range.
    if (m_range->currentIndex() >= 0)
        record.SetZoomRange(m_range->currentData().toInt());
    else if (m_bNew)
        record.SetZoomRange(-2);
    record.SetIncludeAir(m_includeAir->isChecked());
    SetAutomaticMarkup(record, m_markup->isChecked());
    SetLabelMarkups(record, m_labelMarkups->isChecked());
    record.SetIncludeVirtual(m_includeVirtual->isChecked() ? 1 : 0);
    const int unit = m_nUnit;
    for (int i = 0; i < 2; ++i) {
        // A field its source disables keeps the stored temperature.
        if (!m_temperature[i]->isHidden() && m_temperature[i]->isEnabled())
            record.SetParameter(i, int32_t(qrv::EncodeTemperatureFromUnit(m_temperature[i]->value(), unit)));
        record.SetParameterSource(i, uint8_t(m_source[i]->currentIndex()));
    }
    // Unreadable text leaves the record's duration as it was. When the time field is shown, accept
    // stops such text before it gets here.
    const int duration = ParseDurationText(m_time->text());
    if (duration >= 0)
        record.SetDuration(0, duration);
    record.SetEventStyle(m_event->isChecked() ? uint8_t(1 + m_eventStyle->currentIndex()) : 0);
}

void CDlgColumn::accept()
{
    // Only a time field in use is checked, so leftover text can't block OK for a kind without a
    // time. Bad text keeps the dialog open and is selected for retyping.
    if (!m_time->isHidden() && ParseDurationText(m_time->text()) < 0) {
        m_time->setFocus();
        m_time->selectAll();
        return;
    }
    SaveColumn();
    QDialog::accept();
}
