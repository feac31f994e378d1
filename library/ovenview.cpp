/*
 * Builds the pages that show and edit one oven, with the view and the check-mark tree that go with
 * them. Each page asks a source function for the oven, fills its widgets in Load and writes user
 * edits straight to the oven through Current(), with an update hint after some of them. Filling a
 * widget can fire the same signal as an edit, so signals are blocked where that would write back.
 * Zones and controls count from 1 in the fields and in the calls for names, lengths, colours and
 * types, but from 0 in the tree and the availability calls.
 */
#include "library/ovenview.h"

#include "data/ovendocument.h"
#include "library/editorfields.h"
#include "library/productsetup.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/controls/uitexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

using OvenPage = CDocumentPage<COvenDocument>;

// Decimal places each distance unit allows.
constexpr int kPrecisionLimit[6] = {0, 1, 3, 0, 2, 0};

// Reads the bytes as UTF-8, which is also what toStdString() writes, so a name survives the way to
// the oven and back.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The & in a label's text marks a shortcut key that moves the focus to the buddy. A form layout
// sets no buddy for a row whose field is a layout, so it is set here by hand.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The row index is the unit number stored in the oven and also the index into kPrecisionLimit, so
// the order of the names must not change. The texts have the numbers 59100 for row 0 up to 59105
// for row 5.
void fillUnitCombo(QComboBox* combo, int dialog)
{
    const char* english[6] = {"mm (millimeters)", "cm (centimeters)", "m (meters)", "inches ", "feet", "feet & inches"};
    for (int i = 0; i < 6; ++i)
        combo->addItem(DialogText(dialog, 59100 + i, english[i]).trimmed());
}

// The length is in millimetres whatever the display unit; unit and decimals shape only the text.
QString lengthText(int millimetres, int unit, int decimals)
{
    std::string text;
    qrv::FormatLength(text, millimetres, unit, decimals);
    return q(text);
}

// A null colour means automatic, and the field then takes the style's standard colour. It cannot
// be read from the field's own palette, which may still hold the colours of the zone shown before.
void setNameColours(QLineEdit* edit, const QColor* text, const QColor* back)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, text ? *text : edit->style()->standardPalette().color(QPalette::Text));
    p.setColor(QPalette::Base, back ? *back : edit->style()->standardPalette().color(QPalette::Base));
    edit->setPalette(p);
}

// --- General ------------------------------------------------------------------------

class COvenGeneral : public OvenPage {
public:
    COvenGeneral(Source source, Notifier notify) : OvenPage(DialogText(151, 0, "General"), source, notify)
    {
        auto* form = new QFormLayout;
        m_zones = new CSpinEdit(this);
        m_zones->setObjectName(QStringLiteral("zones"));
        m_zones->SetRangeLimited(1, 30);
        m_unit = new QComboBox(this);
        m_unit->setObjectName(QStringLiteral("unit"));
        fillUnitCombo(m_unit, 151);
        m_precision = new CSpinEdit(this);
        m_precision->setObjectName(QStringLiteral("precision"));
        m_controls = new CSpinEdit(this);
        m_controls->setObjectName(QStringLiteral("controls"));
        // With zero controls per zone, the two control pages have nothing to edit and disable
        // their widgets.
        m_controls->SetRangeLimited(0, 10);
        form->addRow(buddyLabel(DialogText(151, 1016, "&Number of zones:"), m_zones, this), m_zones);
        form->addRow(buddyLabel(DialogText(151, 1021, "&Measured in:"), m_unit, this), m_unit);
        auto* precisionRow = new QHBoxLayout;
        precisionRow->addWidget(m_precision);
        precisionRow->addWidget(new QLabel(DialogText(151, 1025, "(Number of decimal places)"), this));
        form->addRow(buddyLabel(DialogText(151, 1023, "&Precision : "), m_precision, this), precisionRow);
        form->addRow(buddyLabel(DialogText(151, 1018, "&Controls per zone:"), m_controls, this), m_controls);
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(form);
        outer->addStretch(1);

        connect(m_unit, &QComboBox::currentIndexChanged, this, [this] { unitSelected(); });
        connect(m_precision, &CSpinEdit::valueChanged, this, [this](int v) {
            if (COvenDocument* oven = Current()) {
                oven->SetPrecision(v);
                Notify(HINT_OVEN_UNITS);
            }
        });
        connect(m_zones, &CSpinEdit::valueChanged, this, [this](int v) {
            if (COvenDocument* oven = Current())
                oven->SetZoneCount(v);
        });
        connect(m_controls, &CSpinEdit::valueChanged, this, [this](int v) {
            if (COvenDocument* oven = Current())
                oven->SetControlsPerZone(v);
        });
    }

protected:
    // The unit is set before the precision, because the precision's range depends on it.
    void Load(COvenDocument* oven) override
    {
        for (QWidget* w : {static_cast<QWidget*>(m_zones), static_cast<QWidget*>(m_unit),
                           static_cast<QWidget*>(m_precision), static_cast<QWidget*>(m_controls)})
            w->setEnabled(oven != nullptr);
        {
            // The number fields are blocked so that filling them sets no count or precision on the
            // oven. The unit box is not: it runs unitSelected(), which writes nothing if the index
            // equals the oven's unit.
            const QSignalBlocker quietZones(m_zones), quietPrecision(m_precision), quietControls(m_controls);
            if (oven) {
                m_zones->SetValue(oven->GetZoneCount());
                // Clamped so that a stored unit outside 0 to 5 cannot index past the end of
                // kPrecisionLimit.
                m_unit->setCurrentIndex(std::clamp(oven->GetDistanceUnit(), 0, 5));
                m_precision->SetRangeLimited(0, kPrecisionLimit[m_unit->currentIndex()]);
                m_precision->SetValue(oven->GetPrecision());
                m_controls->SetValue(oven->GetControlsPerZone());
                // Both counts are locked once the oven is no longer new. This narrows the enabling
                // done at the top and so must follow it.
                m_zones->setEnabled(oven->IsNew());
                m_controls->setEnabled(oven->IsNew());
            } else {
                // 0 lies outside the usual 1 to 30, so the range is opened while the field is set
                // to it.
                m_zones->SetRangeLimited(0, 30);
                m_zones->SetValue(0);
                m_zones->SetRangeLimited(1, 30);
                m_unit->setCurrentIndex(-1);
                m_precision->SetValue(0);
                m_controls->SetValue(0);
            }
        }
        // The box signals only when its index really changes, so a reload with the same unit needs
        // this direct call.
        unitSelected();
    }

private:
    // Fits the precision to the chosen unit and stores both if the unit is new to the oven. From
    // metres with 3 decimals to centimetres, the limit falls from 3 to 1 and the field drops to 1
    // with it.
    void unitSelected()
    {
        const int unit = m_unit->currentIndex();
        // The index is -1 when no unit is chosen, which gives a limit of 0.
        const int limit = unit >= 0 && unit < 6 ? kPrecisionLimit[unit] : 0;
        m_precision->SetRangeLimited(0, limit);
        if (m_precision->text().toInt() > limit)
            m_precision->SetValue(limit);  // a finer unit lowers the precision
        COvenDocument* oven = Current();
        if (oven && unit >= 0 && unit != oven->GetDistanceUnit()) {
            oven->SetDistanceUnit(unit);
            // Read after the unit has been set, so an oven that already has the right precision is
            // not written again.
            if (oven->GetPrecision() != m_precision->GetValue())
                oven->SetPrecision(m_precision->GetValue());
            Notify(HINT_OVEN_UNITS);
        }
    }

    CSpinEdit* m_zones;
    QComboBox* m_unit;
    CSpinEdit* m_precision;
    CSpinEdit* m_controls;
};

// --- Zone Details ---------------------------------------------------------------------

class COvenZonePage : public OvenPage {
public:
    // The zone number steers the page: a new number runs showZone(), which refills the other
    // fields, and edits in those go to the zone whose number is showing.
    COvenZonePage(Source source, Notifier notify) : OvenPage(DialogText(152, 0, "Zone Details"), source, notify)
    {
        auto* form = new QFormLayout;
        m_zone = new CSpinEdit(this);
        m_zone->setObjectName(QStringLiteral("zone"));
        m_name = new QLineEdit(this);
        m_back = new CColourButton(this);
        m_back->setObjectName(QStringLiteral("backColour"));
        m_back->setToolTip(ResourceText(1012, "Select Color - Background"));
        m_text = new CColourButton(this);
        m_text->setObjectName(QStringLiteral("textColour"));
        m_text->setToolTip(ResourceText(1013, "Select Color - Text"));
        m_length = new CLengthEdit(this);
        m_length->SetStyle(0, 0);  // fields from the start; the oven's unit comes with the oven
        m_length->setObjectName(QStringLiteral("length"));
        m_units = new QLabel(this);
        m_start = new QLabel(this);
        m_start->setObjectName(QStringLiteral("start"));
        m_end = new QLabel(this);
        m_end->setObjectName(QStringLiteral("end"));
        form->addRow(buddyLabel(DialogText(152, 1016, "Zone &number:"), m_zone, this), m_zone);
        auto* nameRow = new QHBoxLayout;
        nameRow->addWidget(m_name, 1);
        nameRow->addWidget(m_back);
        nameRow->addWidget(m_text);
        form->addRow(buddyLabel(DialogText(152, 1026, "&Name : "), m_name, this), nameRow);
        // The unit shows inside the length field; the label keeps its text only.
        m_units->hide();
        form->addRow(buddyLabel(DialogText(152, 1030, "&Length:"), m_length, this), m_length);
        form->addRow(new QLabel(DialogText(152, 1035, "Start:"), this), m_start);
        form->addRow(new QLabel(DialogText(152, 1036, "End:"), this), m_end);
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(form);
        outer->addStretch(1);

        connect(m_zone, &CSpinEdit::valueChanged, this, [this] { showZone(); });
        connect(m_length, &CLengthEdit::changed, this, [this] { lengthChanged(); });
        // textEdited fires for typing and not for setText(), so showZone() can fill in the name
        // without storing it again.
        connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (COvenDocument* oven = Current()) {
                oven->SetZoneName(m_zone->GetValue(), text.toStdString());
                Notify(UpdateHint(HINT_ZONE_NAME, m_zone->GetValue()));
            }
        });
        connect(m_back, &QToolButton::clicked, this, [this] { pickColour(true); });
        connect(m_text, &QToolButton::clicked, this, [this] { pickColour(false); });
    }

protected:
    // Holds the oven in m_oven during the load, since shown() has to find it even where Current()
    // gives null. A load with an oven starts again at zone 1.
    void Load(COvenDocument* oven) override
    {
        m_oven = oven;
        m_length->setEnabled(oven != nullptr);
        m_units->setEnabled(oven != nullptr);
        m_zone->setEnabled(oven != nullptr);
        if (!oven) {
            m_oven = nullptr;
            m_name->clear();
            const QSignalBlocker quiet(m_length);
            m_length->SetLength(0);
            m_start->clear();
            m_end->clear();
            return;
        }
        {
            // Blocked so that showZone() does not run before unit, precision and range are all in
            // place; the call further down does it once.
            const QSignalBlocker quietLength(m_length), quietZone(m_zone);
            m_length->SetStyle(oven->GetDistanceUnit(), oven->GetPrecision());
            // One number past the last zone stands for the end of the oven: with 7 zones the field
            // runs from 1 to 8.
            m_zone->SetRangeLimited(1, oven->GetZoneCount() + 1);
            m_zone->SetValue(1);
        }
        std::string unit;
        qrv::LengthUnitText(unit, oven->GetDistanceUnit());
        m_units->setText("(" + q(unit) + ")");
        showZone();
        // Dropped again, so the page keeps no oven pointer of its own after the load.
        m_oven = nullptr;
    }

private:
    // Used for showing only. The handlers that write ask Current() alone, so m_oven never leads to
    // a write.
    COvenDocument* shown() const { return Current() ? Current() : m_oven; }

    void showZone()
    {
        COvenDocument* oven = shown();
        if (!oven)
            return;
        // Showing a zone is no edit, so the oven's modified mark is kept as it was.
        CSubDocument::PreserveModified keep(*oven);
        const int n = m_zone->GetValue();
        std::string name;
        oven->GetZoneName(n, name);
        m_name->setText(q(name));
        const bool end = n == oven->GetZoneCount() + 1;
        // The end of the oven has no length of its own: it shows 0 and
        // starts and ends at the oven's total length. Nothing is written.
        {
            const QSignalBlocker quiet(m_length);
            m_length->SetLength(end ? 0 : oven->GetZoneLength(n));
        }
        // Load enables the field without looking at the zone number; this line takes it back for
        // the end position and for an oven that is not new.
        m_length->setEnabled(!end && oven->IsNew());
        m_startMm = oven->GetZoneLengthSum(n);
        m_start->setText(lengthText(int(m_startMm), oven->GetDistanceUnit(), oven->GetPrecision()));
        // A flag of 0 means an automatic colour. The names are easy to mix up: GetZoneColour2 is
        // the text colour, GetZoneColour the background.
        int textFlag = 0, backFlag = 0;
        const qrv::Colour text = oven->GetZoneColour2(n, textFlag);
        const qrv::Colour back = oven->GetZoneColour(n, backFlag);
        m_text->SetFaceColour(text);
        // An automatic background shows as white on the button, whatever colour came with the
        // flag.
        m_back->SetFaceColour(backFlag ? back : qrv::rgb(255, 255, 255));
        const QColor textColour = ToQColor(text), backColour = ToQColor(back);
        setNameColours(m_name, textFlag ? &textColour : nullptr, backFlag ? &backColour : nullptr);
        showEnd();
    }

    // Adds the length in the field, not the stored one, so the label follows the typing: a start
    // of 600 mm and a length of 250 mm give 850 mm.
    void showEnd()
    {
        COvenDocument* oven = shown();
        if (oven)
            m_end->setText(lengthText(int(m_startMm + m_length->GetLength()), oven->GetDistanceUnit(),
                                      oven->GetPrecision()));
    }

    // The end label comes first because it has to follow the field even when the checks below stop
    // the write.
    void lengthChanged()
    {
        showEnd();
        COvenDocument* oven = Current();
        const int n = m_zone->GetValue();
        if (!oven || n > oven->GetZoneCount())
            return;
        // An equal length is not stored again, but the hint goes out either way.
        if (m_length->GetLength() != oven->GetZoneLength(n))
            oven->SetZoneLength(n, m_length->GetLength());
        Notify(UpdateHint(HINT_ZONE_LENGTH, n));
    }

    // Serves both colour buttons. The automatic colour is setting 2 for the background and setting
    // 3 for the text. The variables colour and automatic carry the present choice into the dialog
    // and the new one out.
    void pickColour(bool background)
    {
        COvenDocument* oven = Current();
        if (!oven)
            return;
        const int n = m_zone->GetValue();
        int flag = 0;
        qrv::Colour colour = background ? oven->GetZoneColour(n, flag) : oven->GetZoneColour2(n, flag);
        bool automatic = flag == 0;
        const qrv::Colour autoColour = qrv::GetColourSetting(background ? 2 : 3);
        if (!PickLibraryColour(background ? m_back : m_text, background ? 1012 : 1013, autoColour, colour,
                               automatic))
            return;
        if (background)
            oven->SetZoneColour(n, colour, automatic ? 0 : 1);
        else
            oven->SetZoneColour2(n, colour, automatic ? 0 : 1);
        // Reads the colours back from the oven, so button and name field show what was stored, the
        // automatic case included.
        showZone();
        // A new text colour goes out under the name hint; the background has a hint of its own.
        Notify(UpdateHint(background ? HINT_ZONE_COLOUR : HINT_ZONE_NAME, n));
    }

    COvenDocument* m_oven = nullptr;  // only while loading
    // Start of the zone showing, in millimetres: set by showZone(), read by showEnd().
    int64_t m_startMm = 0;
    CSpinEdit* m_zone;
    QLineEdit* m_name;
    CColourButton* m_back;
    CColourButton* m_text;
    CLengthEdit* m_length;
    QLabel* m_units;
    QLabel* m_start;
    QLabel* m_end;
};

// --- Control Details ---------------------------------------------------------------------

class COvenSettingsPage : public OvenPage {
public:
    COvenSettingsPage(Source source, Notifier notify)
        : OvenPage(DialogText(158, 0, "Control Details"), source, notify)
    {
        auto* form = new QFormLayout;
        m_control = new CSpinEdit(this);
        m_name = new QLineEdit(this);
        m_colour = new CColourButton(this);
        m_colour->setObjectName(QStringLiteral("colour"));
        m_colour->setToolTip(ResourceText(1013, "Select Color - Text"));
        m_type = new QComboBox(this);
        m_type->setObjectName(QStringLiteral("type"));
        // The row is the stored type number, 0 to 2, so a row put in between would change the
        // meaning of ovens already stored.
        m_type->addItem(DialogText(158, 59110, "Temperature"));
        m_type->addItem(DialogText(158, 59111, "On/Off"));
        m_type->addItem(DialogText(158, 59112, "Range (0-100)"));
        form->addRow(buddyLabel(DialogText(158, 1016, "&Control:"), m_control, this), m_control);
        auto* nameRow = new QHBoxLayout;
        nameRow->addWidget(m_name, 1);
        nameRow->addWidget(m_colour);
        form->addRow(buddyLabel(DialogText(158, 1026, "&Name : "), m_name, this), nameRow);
        form->addRow(buddyLabel(DialogText(158, 1046, "Type:"), m_type, this), m_type);
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(form);
        outer->addStretch(1);

        connect(m_control, &CSpinEdit::valueChanged, this, [this] { showControl(Current()); });
        connect(m_type, &QComboBox::currentIndexChanged, this, [this](int type) {
            // -1 comes from emptying the box and is no type to store.
            if (COvenDocument* oven = Current(); oven && type >= 0)
                oven->SetControlType(m_control->GetValue(), type);
        });
        connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (COvenDocument* oven = Current())
                oven->SetControlName(m_control->GetValue(), text.toStdString());
        });
        connect(m_colour, &QToolButton::clicked, this, [this] {
            COvenDocument* oven = Current();
            if (!oven)
                return;
            int flag = 0;
            qrv::Colour colour = oven->GetControlColour(m_control->GetValue(), flag);
            bool automatic = flag == 0;
            if (!PickLibraryColour(m_colour, 1013, qrv::GetColourSetting(3), colour, automatic))
                return;
            oven->SetControlColour(m_control->GetValue(), colour, automatic ? 0 : 1);
            showControl(oven);
        });
    }

protected:
    // Three steps that depend on their order: set the control number, show that control, then
    // settle which widgets are enabled.
    void Load(COvenDocument* oven) override
    {
        const int n = oven ? oven->GetControlsPerZone() : 0;
        {
            const QSignalBlocker quiet(m_control);
            // With no controls the range is 0 to 0, and the 0 tells showControl() to leave the
            // page empty.
            m_control->SetRangeLimited(n > 0 ? 1 : 0, std::max(n, 0));
            m_control->SetValue(n > 0 ? 1 : 0);
        }
        showControl(oven);
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(oven && n > 0);
        // Must follow the loop, which would otherwise open the type of an oven that is no longer
        // new.
        m_type->setEnabled(oven && n > 0 && oven->IsNew());
    }

private:
    // Gets the oven as a parameter, since Load has it at hand while Current() may give none.
    void showControl(COvenDocument* oven)
    {
        if (!oven || m_control->GetValue() < 1) {
            m_name->clear();
            m_type->setCurrentIndex(-1);
            return;
        }
        // Blocked, or merely showing a control would store its type again, clamped to 0 to 2.
        const QSignalBlocker quiet(m_type);
        const int c = m_control->GetValue();
        std::string name;
        oven->GetControlName(c, name);
        m_name->setText(q(name));
        m_type->setCurrentIndex(std::clamp(oven->GetControlType(c), 0, 2));
        int flag = 0;
        const qrv::Colour colour = oven->GetControlColour(c, flag);
        m_colour->SetFaceColour(colour);
        const QColor text = ToQColor(colour);
        setNameColours(m_name, &text, nullptr);
    }

    CSpinEdit* m_control;
    QLineEdit* m_name;
    CColourButton* m_colour;
    QComboBox* m_type;
};

// --- Controls Available ----------------------------------------------------------------------

class COvenSettingsAvailablePage : public OvenPage {
public:
    // Check box and tree share one way to the oven. A click on the box only sets the item's check
    // state; the tree then signals itemChanged, and markChanged() does the write. A mark set in
    // the tree joins at the same point.
    COvenSettingsAvailablePage(Source source, Notifier notify)
        : OvenPage(DialogText(161, 0, "Controls Available"), source, notify)
    {
        auto* grid = new QGridLayout(this);
        m_tree = new CSettingsTreeCtrl(this);
        m_tree->setObjectName(QStringLiteral("tree"));
        auto* treeLabel = buddyLabel(DialogText(161, 1061, "All Controls for all &Zones:"), m_tree, this);
        m_zone = new QLabel(this);
        m_controlName = new QLabel(this);
        m_available = new QCheckBox(this);
        m_available->setObjectName(QStringLiteral("available"));
        grid->addWidget(treeLabel, 0, 0, 1, 2);
        grid->addWidget(m_tree, 1, 0, 4, 1);
        auto* form = new QFormLayout;
        form->addRow(new QLabel(DialogText(161, 1063, "Zone:"), this), m_zone);
        form->addRow(new QLabel(DialogText(161, 1064, "Control:"), this), m_controlName);
        form->addRow(buddyLabel(DialogText(161, 1057, "&Available:"), m_available, this), m_available);
        grid->addLayout(form, 1, 1);
        grid->setRowStretch(4, 1);
        grid->setColumnStretch(0, 1);

        connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { showItem(item); });
        connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { markChanged(item); });
        // clicked is sent for user actions, not for setChecked(), so showItem() and markChanged()
        // can set the box without a loop.
        connect(m_available, &QCheckBox::clicked, this, [this](bool on) {
            if (QTreeWidgetItem* item = m_tree->currentItem(); item && CSettingsTreeCtrl::IsControl(item))
                item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);  // comes back to markChanged
        });
    }

protected:
    void Load(COvenDocument* oven) override
    {
        // Blocked for the whole rebuild: flags and check marks set on a new item signal
        // itemChanged, which markChanged() would take for edits.
        const QSignalBlocker quiet(m_tree);
        m_tree->clear();
        const int controls = oven ? oven->GetControlsPerZone() : 0;
        if (oven) {
            const int zones = oven->GetZoneCount();
            for (int i = 0; i < zones; ++i) {
                std::string label;
                // Labels and names are asked for by numbers from 1, availability by numbers from
                // 0, so i = 0 is zone 1.
                oven->GetZoneLabel(i + 1, label, 2);
                QTreeWidgetItem* zone = m_tree->AddZone(q(label), i);
                for (int j = 0; j < controls; ++j) {
                    std::string name;
                    oven->GetControlName(j + 1, name);
                    m_tree->AddControl(zone, q(name), i, j, oven->IsControlAvailable(i, j));
                }
                // The user cannot open rows in this tree, so the code has to.
                zone->setExpanded(true);
            }
        }
        QTreeWidgetItem* first = m_tree->FirstControl();
        if (first) {
            m_tree->setCurrentItem(first);
            m_tree->scrollToItem(first->parent());
        }
        // The blocked tree does not report its new current item, so the details are filled by
        // hand; null empties them.
        showItem(first);
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(oven && controls > 0);
    }

private:
    // IsControl() turns away null and zone rows, which makes the parent() call below valid, as
    // controls are created under a zone.
    void showItem(QTreeWidgetItem* item)
    {
        if (!CSettingsTreeCtrl::IsControl(item)) {
            m_zone->clear();
            m_controlName->clear();
            m_available->setChecked(false);
            return;
        }
        m_zone->setText(item->parent()->text(0));
        m_controlName->setText(item->text(0));
        m_available->setChecked(item->checkState(0) == Qt::Checked);
    }

    void markChanged(QTreeWidgetItem* item)
    {
        if (!CSettingsTreeCtrl::IsControl(item))
            return;
        const bool on = item->checkState(0) == Qt::Checked;
        if (item == m_tree->currentItem())
            m_available->setChecked(on);
        if (COvenDocument* oven = Current())
            oven->SetControlAvailable(CSettingsTreeCtrl::ZoneOf(item), CSettingsTreeCtrl::ControlOf(item), on);
    }

    CSettingsTreeCtrl* m_tree;
    QLabel* m_zone;
    QLabel* m_controlName;
    QCheckBox* m_available;
};

}  // namespace

// --- The tree of zones and controls ---------------------------------------------------------------

CSettingsTreeCtrl::CSettingsTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setItemsExpandable(false);  // nothing collapses
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// The first user role holds a key with the zone in its upper part, the second tells controls from
// zones. Zone 2 gets 2 * 65536 = 131072.
QTreeWidgetItem* CSettingsTreeCtrl::AddZone(const QString& label, int zone)
{
    auto* item = new QTreeWidgetItem(this, QStringList(label));
    item->setData(0, Qt::UserRole, zone * 65536);
    item->setData(0, Qt::UserRole + 1, false);
    item->setFlags(Qt::ItemIsEnabled);  // zones cannot be selected
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    return item;
}

// Adds the control to the zone's key: zone 2 and control 3 give 131075, which ZoneOf() divides
// back to 2 and ControlOf() reduces to 3. This works while the control number stays below 65536.
QTreeWidgetItem* CSettingsTreeCtrl::AddControl(QTreeWidgetItem* zone, const QString& name, int zone0, int control,
                                               bool marked)
{
    auto* item = new QTreeWidgetItem(zone, QStringList(name));
    item->setData(0, Qt::UserRole, zone0 * 65536 + control);
    item->setData(0, Qt::UserRole + 1, true);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, marked ? Qt::Checked : Qt::Unchecked);
    return item;
}

int CSettingsTreeCtrl::ZoneOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() / 65536 : -1;
}

// A zone row gives 0, just like its first control, so ask IsControl() first. Null gives -1.
int CSettingsTreeCtrl::ControlOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() % 65536 : -1;
}

// The key alone cannot decide this: zone 2 and its control 0 both have the key 131072.
bool CSettingsTreeCtrl::IsControl(const QTreeWidgetItem* item)
{
    return item && item->data(0, Qt::UserRole + 1).toBool();
}

// Skips zones without controls. The item belongs to the tree and is gone after the next clear().
QTreeWidgetItem* CSettingsTreeCtrl::FirstControl() const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->childCount() > 0)
            return topLevelItem(i)->child(0);
    return nullptr;
}

// --- Sheet and view ----------------------------------------------------------------------------------

CModelessOvenPropSheet::CModelessOvenPropSheet(CSrcDoc* document, std::function<void(const UpdateHint&)> notify,
                                               QWidget* parent)
    : CModelessPropertySheet([document]() -> CSubDocument* { return document ? document->GetOvenDocument() : nullptr; },
                             parent)
{
    // The pages get a function instead of the oven, so each call finds the oven the document holds
    // at that moment. The document is a plain pointer and must outlive the sheet.
    auto source = [document]() -> COvenDocument* { return document ? document->GetOvenDocument() : nullptr; };
    AddPage(new COvenGeneral(source, notify));
    AddPage(new COvenZonePage(source, notify));
    AddPage(new COvenSettingsPage(source, notify));
    AddPage(new COvenSettingsAvailablePage(source, notify));
    AddPage(new CDescriptionPage<COvenDocument>(DialogText(153, 0, "Description"), source));
    // One number per page in the order of the AddPage() calls, so both lists have to change
    // together.
    SetPageHelpContexts(this, {72160, 72170, 72180, 72190, 72200});
}

COvenView::COvenView(const ViewContext& context, QWidget* parent) : CSheetView(context, parent)
{
    // GetDocument() is read when this function runs, not when the view is built. Hints from the
    // pages leave through the view's Notify().
    SetSheet([this] { return new CModelessOvenPropSheet(GetDocument(), [this](const UpdateHint& hint) { Notify(hint); }); });
}

CSubDocument* COvenView::SheetDocument() const
{
    return GetDocument() ? GetDocument()->GetOvenDocument() : nullptr;
}
