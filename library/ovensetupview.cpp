/*
 * Builds the property sheet for editing an oven set-up and the view that hosts it. The pages are
 * handed a source function that looks up the set-up on demand. Load copies values from the set-up
 * into the fields, and the change signals of the fields write straight back through Current(),
 * with no apply step between. The set-up's oven supplies the distance unit, the zones and the
 * kinds of control. Where filling a field would set off its own change handler, a QSignalBlocker
 * can hold the signal back. Changes of the line speed and of a temperature setting are also
 * announced through Notify.
 */
#include "library/ovensetupview.h"

#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "library/editorfields.h"
#include "library/ovenview.h"
#include "settings/units.h"
#include "ui/controls/uitexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

using SetupPage = CDocumentPage<COvenSetupDocument>;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The label belongs to `parent` in Qt's ownership, so callers never delete it. The buddy link
// makes the letter after "&" in the text move the focus to the field. It has to be set by hand
// because QFormLayout makes that link itself just for rows whose label is given as a plain string.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// --- General ----------------------------------------------------------------------------

class COvenSetupGeneralPage : public SetupPage {
public:
    // The order of the combo box entries is data: the index goes unchanged into the set-up as the
    // unit, 0 or 1 for degrees C or F, and 0, 1 or 2 for per second, minute or hour. An entry
    // inserted in the middle would shift the meaning of stored values, and the clamp limits in
    // Load have to follow the number of entries.
    COvenSetupGeneralPage(Source source, Notifier notify) : SetupPage(DialogText(159, 0, "General"), source, notify)
    {
        m_temperature = new QComboBox(this);
        m_temperature->setObjectName(QStringLiteral("temperatureUnit"));
        m_temperature->addItem(DialogText(159, 59120, "Degrees C"));
        m_temperature->addItem(DialogText(159, 59121, "Degrees F"));
        m_time = new QComboBox(this);
        m_time->setObjectName(QStringLiteral("timeUnit"));
        m_time->addItem(DialogText(159, 59122, "/second"));
        m_time->addItem(DialogText(159, 59123, "/minute"));
        m_time->addItem(DialogText(159, 59124, "/hour"));
        m_precision = new CSpinEdit(this);
        m_precision->SetRangeLimited(0, 4);
        m_distance = new QLabel(this);

        auto* temperatureGroup = new QGroupBox(DialogText(159, 59125, "Temperature"), this);
        auto* tf = new QFormLayout(temperatureGroup);
        tf->addRow(buddyLabel(DialogText(159, 1044, "&Units:"), m_temperature, this), m_temperature);
        auto* speedGroup = new QGroupBox(DialogText(159, 59126, "Line speed"), this);
        auto* sf = new QFormLayout(speedGroup);
        sf->addRow(buddyLabel(DialogText(159, 1021, "U&nits:"), m_time, this), m_time);
        auto* precisionRow = new QHBoxLayout;
        precisionRow->addWidget(m_precision);
        precisionRow->addWidget(new QLabel(DialogText(159, 1025, "(Number of decimal places)"), this));
        sf->addRow(buddyLabel(DialogText(159, 1023, "&Precision : "), m_precision, this), precisionRow);
        sf->addRow(new QLabel(DialogText(159, 1047, "Distance units:"), this), m_distance);
        auto* outer = new QVBoxLayout(this);
        outer->addWidget(temperatureGroup);
        outer->addWidget(speedGroup);
        outer->addStretch(1);

        // Load selects index -1 when there is no set-up, which arrives here like any other change.
        // The v >= 0 test keeps -1 from being stored as a unit.
        connect(m_temperature, &QComboBox::currentIndexChanged, this, [this](int v) {
            if (COvenSetupDocument* setup = Current(); setup && v >= 0)
                setup->SetTemperatureUnit(v);
        });
        connect(m_time, &QComboBox::currentIndexChanged, this, [this](int v) {
            if (COvenSetupDocument* setup = Current(); setup && v >= 0)
                setup->SetLineSpeedUnit(v);
        });
        connect(m_precision, &CSpinEdit::valueChanged, this, [this](int v) {
            if (COvenSetupDocument* setup = Current())
                setup->SetLineSpeedPrecision(v);
        });
    }

protected:
    // Accepts null for "no set-up": the combo boxes then show no choice, the precision shows 0,
    // the distance text is empty and the three fields are disabled.
    void Load(COvenSetupDocument* setup) override
    {
        m_temperature->setEnabled(setup != nullptr);
        m_time->setEnabled(setup != nullptr);
        m_precision->setEnabled(setup != nullptr);
        // An out-of-range unit is shown as the nearest entry, so 5 becomes index 1 here and index
        // 2 for the time unit below. Without the clamp, Qt would leave the box with no choice at
        // all.
        m_temperature->setCurrentIndex(setup ? std::clamp(setup->GetTemperatureUnit(), 0, 1) : -1);
        m_time->setCurrentIndex(setup ? std::clamp(setup->GetLineSpeedUnit(), 0, 2) : -1);
        {
            // Filling the field must not run the valueChanged handler, which would write the
            // displayed number into the set-up.
            const QSignalBlocker quiet(m_precision);
            m_precision->SetValue(setup ? setup->GetLineSpeedPrecision() : 0);
        }
        // The distance unit belongs to the oven and not to the set-up, so it is a label here and
        // not a field. A unit text of "cm" would appear as "(cm)".
        COvenDocument* oven = setup ? setup->GetOvenDocument() : nullptr;
        std::string unit;
        if (oven)
            qrv::LengthUnitText(unit, oven->GetDistanceUnit());
        m_distance->setText(oven ? "(" + q(unit) + ")" : QString());
    }

private:
    QComboBox* m_temperature;
    QComboBox* m_time;
    CSpinEdit* m_precision;
    QLabel* m_distance;
};

// --- Line Speed ---------------------------------------------------------------------------

class COvenSetupLineSpeed : public SetupPage {
public:
    COvenSetupLineSpeed(Source source, Notifier notify) : SetupPage(DialogText(156, 0, "Line Speed"), source, notify)
    {
        m_speed = new CSpeedEdit(this);
        m_speed->SetStyle(0, 1, 0);  // fields from the start; the units come with the set-up
        m_speed->setObjectName(QStringLiteral("speed"));
        m_unit = new QLabel(this);
        auto* form = new QFormLayout;
        auto* row = new QHBoxLayout;
        row->addWidget(m_speed, 1);
        row->addWidget(m_unit);
        // The unit shows inside the speed field; the label keeps its text only.
        m_unit->hide();
        form->addRow(buddyLabel(DialogText(156, 1016, "&Line speed:"), m_speed, this), row);
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(form);
        outer->addStretch(1);
        // The speed is stored before the hint goes out, so a receiver that reads the set-up finds
        // the new value.
        connect(m_speed, &CSpeedEdit::changed, this, [this] {
            if (COvenSetupDocument* setup = Current()) {
                setup->SetLineSpeed(m_speed->GetSpeed());
                Notify(HINT_LINE_SPEED);
            }
        });
    }

protected:
    void Load(COvenSetupDocument* setup) override
    {
        m_unit->setEnabled(setup != nullptr);
        m_speed->setEnabled(setup != nullptr);
        // Stays in force to the end of the function, the early return included, so neither the new
        // style nor the new speed can come back as an edit and send out HINT_LINE_SPEED.
        const QSignalBlocker quiet(m_speed);
        if (!setup) {
            m_speed->SetSpeed(0);
            return;
        }
        COvenDocument* oven = setup->GetOvenDocument();
        // A set-up without an oven falls back to length unit 0, the same one the constructor
        // starts with.
        const int lengthUnit = oven ? oven->GetDistanceUnit() : 0;
        std::string text;
        qrv::FormatSpeedUnitText(text, lengthUnit, setup->GetLineSpeedUnit());
        m_unit->setText(q(text));
        // The style goes in before the value, so the speed is set into a field that already has
        // the right units and number of decimals.
        m_speed->SetStyle(lengthUnit, setup->GetLineSpeedUnit(), setup->GetLineSpeedPrecision());
        m_speed->SetSpeed(setup->GetLineSpeed());
    }

private:
    CSpeedEdit* m_speed;
    QLabel* m_unit;
};

// --- Controls Settings -----------------------------------------------------------------------

class COvenSetupSettings : public SetupPage {
public:
    // Lays out the tree of zones and controls on the left and the details of one control on the
    // right. The temperature field, the percentage field and the value text share one row;
    // showSetting decides which of them is visible for the type of the current control.
    COvenSetupSettings(Source source, Notifier notify)
        : SetupPage(DialogText(154, 0, "Controls Settings"), source, notify)
    {
        m_tree = new CSettingsTreeCtrl(this);
        m_tree->setObjectName(QStringLiteral("tree"));
        m_zone = new QLabel(this);
        m_control = new QLabel(this);
        m_enabled = new QCheckBox(this);
        m_enabled->setObjectName(QStringLiteral("enabled"));
        m_temperature = new CTemperatureEdit(this);
        m_temperature->SetStyle(0, 1);
        m_temperature->setObjectName(QStringLiteral("setting"));
        m_range = new CSpinEdit(this);
        m_range->setObjectName(QStringLiteral("range"));
        m_range->SetRangeLimited(0, 100);
        m_value = new QLabel(this);
        m_value->setObjectName(QStringLiteral("value"));
        m_unitText = new QLabel(this);
        m_unitText->setObjectName(QStringLiteral("unitText"));
        auto* grid = new QGridLayout(this);
        grid->addWidget(buddyLabel(DialogText(154, 1042, "Available controls for each zone:"), m_tree, this), 0, 0);
        // The tree spans rows 1 and 2 while the form sits in row 1 alone. With the stretch on row
        // 2, extra height goes to the tree and the form stays at the top.
        grid->addWidget(m_tree, 1, 0, 2, 1);
        auto* form = new QFormLayout;
        form->addRow(new QLabel(DialogText(154, 1062, "Zone:"), this), m_zone);
        form->addRow(new QLabel(DialogText(154, 1063, "Control:"), this), m_control);
        form->addRow(buddyLabel(DialogText(154, 1061, "&Enabled:"), m_enabled, this), m_enabled);
        auto* settingRow = new QHBoxLayout;
        settingRow->addWidget(m_temperature);
        settingRow->addWidget(m_range);
        settingRow->addWidget(m_value);
        settingRow->addStretch(1);
        m_settingLabel = buddyLabel(DialogText(154, 1058, "&Setting:"), m_temperature, this);
        form->addRow(m_settingLabel, settingRow);
        form->addRow(new QLabel(DialogText(154, 1059, "Unit:"), this), m_unitText);
        grid->addLayout(form, 1, 1);
        grid->setRowStretch(2, 1);
        grid->setColumnStretch(0, 1);

        connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { showItem(item); });
        connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { markChanged(item); });
        // The box does not write to the set-up itself. It changes the check mark in the tree, and
        // itemChanged then leads to markChanged, so a click here and a click in the tree take the
        // same path. It listens to clicked, which setChecked does not emit, so updating the box
        // from code cannot start a loop.
        connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) {
            if (QTreeWidgetItem* item = m_current)
                item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);  // comes back to markChanged
        });
        // The percentage goes into the set-up without a hint, unlike the temperature below.
        connect(m_range, &CSpinEdit::valueChanged, this, [this](int v) {
            COvenSetupDocument* setup = Current();
            if (setup && m_current)
                setup->SetControlSetting(CSettingsTreeCtrl::ZoneOf(m_current), CSettingsTreeCtrl::ControlOf(m_current), v);
        });
        connect(m_temperature, &CTemperatureEdit::changed, this, [this] {
            COvenSetupDocument* setup = Current();
            if (!setup || !m_current)
                return;
            // The old setting has to be read before SetControlSetting overwrites it, since the
            // hint carries both values.
            CSetupSettingChange change;
            change.zone = CSettingsTreeCtrl::ZoneOf(m_current);
            change.control = CSettingsTreeCtrl::ControlOf(m_current);
            change.oldSetting = setup->GetControlSetting(change.zone, change.control);
            change.newSetting = int(m_temperature->GetTemperature());
            setup->SetControlSetting(change.zone, change.control, change.newSetting);
            // The hint points to a local variable, so a receiver must take what it needs during
            // this call and not keep the pointer.
            Notify(UpdateHint(HINT_SETUP_SETTING, &change));
        });
    }

protected:
    // Rebuilds the whole tree and then shows its first control. Null, or a set-up without an oven,
    // leaves the tree empty and the page disabled.
    void Load(COvenSetupDocument* setup) override
    {
        // Kept for shown(), which falls back to it when Current() gives nothing during the load.
        m_setup = setup;
        // Clearing the tree deletes its items, so the old pointer has to go first.
        m_current = nullptr;
        {
            // Without this, adding items and setting their check marks would reach markChanged and
            // write to the set-up being read.
            const QSignalBlocker quiet(m_tree);
            m_tree->clear();
            COvenDocument* oven = setup ? setup->GetOvenDocument() : nullptr;
            if (oven) {
                const int zones = oven->GetZoneCount();
                const int controls = oven->GetControlsPerZone();
                // The loops count from 0, as do the availability and use queries and the numbers
                // stored in the tree items, but labels, names and types are asked for from 1. For
                // i = 0 and j = 2 the label is that of zone 1 and the name that of control 3.
                for (int i = 0; i < zones; ++i) {
                    QTreeWidgetItem* zone = nullptr;
                    for (int j = 0; j < controls; ++j) {
                        if (!oven->IsControlAvailable(i, j))
                            continue;
                        // The zone item is made when its first available control turns up, so a
                        // zone without available controls does not appear in the tree.
                        if (!zone) {
                            std::string label;
                            oven->GetZoneLabel(i + 1, label, 2);
                            zone = m_tree->AddZone(q(label), i);
                        }
                        std::string name;
                        oven->GetControlName(j + 1, name);
                        m_tree->AddControl(zone, q(name), i, j, setup->IsControlUsed(i, j));
                    }
                    if (zone)
                        zone->setExpanded(true);
                }
            }
            if (setup)
                m_temperature->SetStyle(setup->GetTemperatureUnit(), 1);
        }
        QTreeWidgetItem* first = m_tree->FirstControl();
        if (first) {
            // The selection is made silently because showItem is called directly below; otherwise
            // it would run twice.
            const QSignalBlocker quiet(m_tree);
            m_tree->setCurrentItem(first);
            m_tree->scrollToItem(first->parent());
        }
        showItem(first);
        // Reaches every widget below the page, the labels and hidden fields included. It overrides
        // what showItem has just set, which is why showSetting has to run again after it.
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(first != nullptr);
        showSetting();  // enables what belongs to the current control
        // From here on shown() depends on Current() alone, so no pointer to this set-up outlives
        // the load.
        m_setup = nullptr;
    }

private:
    COvenSetupDocument* shown() const { return Current() ? Current() : m_setup; }

    // Makes a control the current one and fills the details from its tree item. For a zone item it
    // returns early, so the details and m_current stay with the control shown last.
    void showItem(QTreeWidgetItem* item)
    {
        if (!CSettingsTreeCtrl::IsControl(item))
            return;
        m_zone->setText(item->parent()->text(0));
        m_control->setText(item->text(0));
        m_enabled->setChecked(item->checkState(0) == Qt::Checked);
        m_current = item;
        showSetting();
    }

    // Brings the details into line with the set-up and the current control. A used control of type
    // 2 with setting 40 shows the percentage field with 40 and hides the rest of the row; an
    // unused one hides both fields and shows "Disabled" with no unit.
    void showSetting()
    {
        COvenSetupDocument* setup = shown();
        COvenDocument* oven = setup ? setup->GetOvenDocument() : nullptr;
        if (!setup || !oven || !m_current) {
            m_enabled->setEnabled(false);
            m_temperature->hide();
            m_range->hide();
            m_value->clear();
            m_value->hide();
            m_unitText->clear();
            m_settingLabel->setBuddy(nullptr);
            return;
        }
        // Declared at function level so that it lives until all the field updates below are done.
        CSubDocument::PreserveModified keep(*setup);
        const int i = CSettingsTreeCtrl::ZoneOf(m_current), j = CSettingsTreeCtrl::ControlOf(m_current);
        const int type = oven->GetControlType(j + 1);
        const bool used = setup->IsControlUsed(i, j);
        m_enabled->setEnabled(true);
        m_enabled->setChecked(used);
        {
            // Both fields would otherwise store the displayed value again, and the temperature
            // field would also send out a hint.
            const QSignalBlocker a(m_range), b(m_temperature);
            // Type 0 is a temperature and type 2 a percentage. Type 1 is a plain switch whose
            // check mark is its whole state, so there is no number to load.
            if (type == 2)
                m_range->SetValue(setup->GetControlSetting(i, j));
            else if (type == 0)
                m_temperature->SetTemperature(uint32_t(setup->GetControlSetting(i, j)));
        }
        m_temperature->setVisible(used && type == 0);
        m_range->setVisible(used && type == 2);
        // The "&Setting:" shortcut has to lead to the field in use, so the buddy follows the type.
        m_settingLabel->setBuddy(type == 2 ? static_cast<QWidget*>(m_range) : m_temperature);
        QString value, unit;
        // A switch reads "Off" when unused, where the other types read "Disabled", and it keeps
        // its unit text in both cases.
        if (type == 1) {
            value = used ? ResourceText(250, "On") : ResourceText(251, "Off");
            unit = ResourceText(231, "On/Off");
        } else if (used) {
            unit = type == 0 ? ResourceText(230, "Temperature") : ResourceText(232, "Percentage (0%-100%)");
        } else {
            value = ResourceText(252, "Disabled");
        }
        m_value->setText(value);
        m_value->setVisible(!value.isEmpty());
        m_unitText->setText(unit);
    }

    // Carries a check mark from the tree into the set-up, whether it was set in the tree or
    // through the Enabled box. The item need not be the current one; for another control the
    // set-up changes but the details on the right stay as they are.
    void markChanged(QTreeWidgetItem* item)
    {
        if (!CSettingsTreeCtrl::IsControl(item))
            return;
        const bool on = item->checkState(0) == Qt::Checked;
        if (item == m_current)
            m_enabled->setChecked(on);
        if (COvenSetupDocument* setup = Current()) {
            // This has to come before showSetting, which reads the used state back from the set-up
            // to choose the visible fields.
            setup->SetControlUsed(CSettingsTreeCtrl::ZoneOf(item), CSettingsTreeCtrl::ControlOf(item), on);
            if (item == m_current)
                showSetting();
        }
    }

    COvenSetupDocument* m_setup = nullptr;  // only while loading
    // The control shown on the right, owned by the tree; null until a control has been shown. It
    // can differ from the tree's current item when a zone is selected.
    QTreeWidgetItem* m_current = nullptr;
    CSettingsTreeCtrl* m_tree;
    QLabel* m_zone;
    QLabel* m_control;
    QCheckBox* m_enabled;
    QLabel* m_settingLabel = nullptr;
    CTemperatureEdit* m_temperature;
    CSpinEdit* m_range;
    QLabel* m_value;
    QLabel* m_unitText;
};

}  // namespace

// The sheet and its pages look the set-up up through the document at each call and do not hold a
// pointer to it, so they follow when the document changes to another set-up. The document itself
// is held as a raw pointer and has to outlive the sheet.
CModelessOvenSetupPropSheet::CModelessOvenSetupPropSheet(CSrcDoc* document,
                                                         std::function<void(const UpdateHint&)> notify, QWidget* parent)
    : CModelessPropertySheet(
          [document]() -> CSubDocument* { return document ? document->GetOvenSetupDocument() : nullptr; }, parent)
{
    auto source = [document]() -> COvenSetupDocument* { return document ? document->GetOvenSetupDocument() : nullptr; };
    AddPage(new COvenSetupGeneralPage(source, notify));
    AddPage(new COvenSetupLineSpeed(source, notify));
    AddPage(new COvenSetupSettings(source, notify));
    AddPage(new CDescriptionPage<COvenSetupDocument>(DialogText(155, 0, "Description"), source));
    // There is one number for each of the four pages, so adding or moving a page means changing
    // this list as well.
    SetPageHelpContexts(this, {72220, 72230, 72240, 72250});
}

CViewOvenSetup::CViewOvenSetup(const ViewContext& context, QWidget* parent) : CSheetView(context, parent)
{
    // This hands over a factory, not a sheet: each call builds a new sheet on whatever
    // GetDocument() returns at that moment. Hints from the pages are passed on through the view's
    // own Notify.
    SetSheet([this] { return new CModelessOvenSetupPropSheet(GetDocument(), [this](const UpdateHint& hint) { Notify(hint); }); });
}

// Gives null both without a document and when the document holds no set-up.
CSubDocument* CViewOvenSetup::SheetDocument() const
{
    return GetDocument() ? GetDocument()->GetOvenSetupDocument() : nullptr;
}
