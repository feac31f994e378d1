/*
 * Builds the property pages that edit the open product document, the sheet that holds them, and
 * the two views that show this sheet and list the library folder. A page fills its widgets in Load
 * and writes each edit straight back into the document, in most cases followed by a Notify call
 * for the other views. Hints travel the other way through the sheet, which hands chart hints to
 * the active page only. The Cure and Constraints pages raise m_bShowing while they fill fields, so
 * that filling is not taken for an edit. One replaceable colour picker is shared by the whole
 * program.
 */
#include "library/productsetup.h"

#include "data/productdocument.h"
#include "data/srcdoc.h"
#include "library/probesetup.h"
#include "library/productcharts.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/common/selectcolour.h"
#include "ui/controls/colorref.h"
#include "ui/controls/ownercombos.h"
#include "ui/controls/uitexts.h"
#include "ui/controls/unitedit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

using qrv::ui::FromColorRef;
using qrv::ui::ResourceText;

namespace {

// Text ids, passed to ResourceText with the English wording beside them at the call. The numbers
// from 50910 to 50941 run without a gap, while IDS_SELECT_COLOUR lies outside that run and also
// serves as the title id of the colour dialog.
enum : int {
    IDS_PAGE_GENERAL = 50910,
    IDS_PAGE_CURE = 50911,
    IDS_PAGE_CONSTRAINTS = 50912,
    IDS_UNITS = 50913,
    IDS_DEGREES_C = 50914,
    IDS_DEGREES_F = 50915,
    IDS_STYLE = 50916,
    IDS_EXPONENTIAL = 50917,
    IDS_LINEAR = 50918,
    IDS_GROUP_CONSTRAINTS = 50919,
    IDS_CONSTRAINT_COUNT = 50920,
    IDS_POINT_COUNT = 50921,
    IDS_MIN_TEMP = 50922,
    IDS_MAX_TEMP = 50923,
    IDS_ID = 50924,
    IDS_TEMPERATURE = 50925,
    IDS_TIME_HINT = 50926,
    IDS_NAME = 50927,
    IDS_LINE_COLOUR = 50928,
    IDS_LINE_STYLE = 50929,
    IDS_HATCHING = 50930,
    IDS_HATCH_NONE = 50931,
    IDS_HATCH_GREATER = 50932,
    IDS_HATCH_LESS = 50933,
    IDS_HATCH_COLOUR = 50934,
    IDS_HATCH_BACKGROUND = 50935,
    IDS_HATCH_STYLE = 50936,
    IDS_POINT_1 = 50937,
    IDS_POINT_2 = 50938,
    IDS_GROUP_CURE = 50939,
    IDS_NEW_PAINT_TYPE = 50940,
    IDS_GROUP_LIMITS = 50941,
    IDS_SELECT_COLOUR = 1030,
};

// Builds the label of a duration field by putting the format hint of the style in place of %1. The
// style has to be the one given to the field's SetStyle, or label and field disagree: the Cure
// page uses 4 for both, the Constraints page 0.
QString timeHint(int style)
{
    std::string hint;
    qrv::FormatDurationHint(hint, style);
    return ResourceText(IDS_TIME_HINT, "Time (%1)").arg(QString::fromStdString(hint));
}

// The static is created empty on the first call and returned by reference, so SetColourPicker
// assigns to the same object that PickLibraryColour tests and calls.
ColourPicker& colourPicker()
{
    static ColourPicker picker;
    return picker;
}

using PaintPage = CDocumentPage<CProductDocument>;

// --- General -------------------------------------------------------------------------------------

class CProductPropertyGeneralPage : public PaintPage {
public:
    // Fills the widgets first and connects them last. Adding items to an empty combo box moves its
    // index from -1 to 0, and that signal must not reach the handlers as if the user had chosen an
    // entry.
    CProductPropertyGeneralPage(Source source, Notifier notify)
        : PaintPage(ResourceText(IDS_PAGE_GENERAL, "General"), std::move(source), std::move(notify))
    {
        m_units = new QComboBox(this);
        m_units->setObjectName(QStringLiteral("units"));
        m_units->addItems({ResourceText(IDS_DEGREES_C, "Degrees C"), ResourceText(IDS_DEGREES_F, "Degrees F")});
        m_style = new QComboBox(this);
        m_style->setObjectName(QStringLiteral("style"));
        m_style->addItems({ResourceText(IDS_EXPONENTIAL, "Exponential (Standard)"), ResourceText(IDS_LINEAR, "Linear")});
        m_points = new qrv::ui::CSpinEdit(this);
        m_points->setObjectName(QStringLiteral("pointCount"));
        m_constraints = new qrv::ui::CSpinEdit(this);
        m_constraints->setObjectName(QStringLiteral("constraintCount"));
        m_min = new qrv::ui::CTemperatureEdit(this);
        m_min->setObjectName(QStringLiteral("minTemperature"));
        m_max = new qrv::ui::CTemperatureEdit(this);
        m_max->setObjectName(QStringLiteral("maxTemperature"));

        auto* cure = new QGroupBox(ResourceText(IDS_GROUP_CURE, "Cure curve"), this);
        auto* cf = new QFormLayout(cure);
        cf->addRow(BuddyLabel(ResourceText(IDS_UNITS, "&Units:"), m_units, this), m_units);
        cf->addRow(BuddyLabel(ResourceText(IDS_STYLE, "St&yle:"), m_style, this), m_style);
        cf->addRow(BuddyLabel(ResourceText(IDS_POINT_COUNT, "Number of cure &points:"), m_points, this), m_points);
        auto* limits = new QGroupBox(ResourceText(IDS_GROUP_LIMITS, "Cure temperatures"), this);
        auto* lf = new QFormLayout(limits);
        lf->addRow(BuddyLabel(ResourceText(IDS_MIN_TEMP, "M&in temp:"), m_min, this), m_min);
        lf->addRow(BuddyLabel(ResourceText(IDS_MAX_TEMP, "&Max temp:"), m_max, this), m_max);
        m_constraintGroup = new QGroupBox(ResourceText(IDS_GROUP_CONSTRAINTS, "Time above constraints"), this);
        auto* tf = new QFormLayout(m_constraintGroup);
        tf->addRow(BuddyLabel(ResourceText(IDS_CONSTRAINT_COUNT, "Number of &constraints:"), m_constraints, this), m_constraints);
        auto* outer = new QVBoxLayout(this);
        outer->addWidget(cure);
        outer->addWidget(limits);
        outer->addWidget(m_constraintGroup);
        outer->addStretch(1);
        // Hiding the group leaves its spin box in place, so Load can still fill m_constraints at
        // user level 0.
        m_constraintGroup->setVisible(qrv::library::UserLevel() != 0);

        connect(m_units, &QComboBox::currentIndexChanged, this, [this](int v) {
            CProductDocument* paint = Current();
            if (!paint || v < 0)
                return;
            // Stored before SetDocument, because Load takes the unit of both temperature fields
            // from the document and not from this combo box.
            paint->SetValue(CProductDocument::kTemperatureUnit, v);
            SetDocument(paint);
            Notify(HINT_PAINT_UNIT);
        });
        connect(m_style, &QComboBox::currentIndexChanged, this, [this](int v) {
            // Index -1 means no selection, which Load sets when there is no document; it must not
            // be stored as a cure model.
            if (CProductDocument* paint = Current(); paint && v >= 0) {
                paint->SetValue(CProductDocument::kCureModel, v);
                Notify(HINT_CURE_STYLE);
            }
        });
        // Stores the count without a Notify call, unlike the other handlers of this page.
        connect(m_constraints, &qrv::ui::CSpinEdit::valueChanged, this, [this] {
            if (CProductDocument* paint = Current())
                paint->SetValue(CProductDocument::kConstraintCount, m_constraints->GetValue());
        });
        connect(m_points, &qrv::ui::CSpinEdit::valueChanged, this, [this] {
            if (CProductDocument* paint = Current()) {
                paint->SetValue(CProductDocument::kCurePointCount, m_points->GetValue());
                Notify(HINT_CURE_POINT_COUNT);
            }
        });
        connect(m_min, &qrv::ui::CUnitEdit::changed, this, [this] {
            if (CProductDocument* paint = Current()) {
                paint->SetValue(CProductDocument::kMinTemperature, int32_t(m_min->GetTemperature()));
                Notify(HINT_MIN_CURE_TEMPERATURE);
            }
        });
        connect(m_max, &qrv::ui::CUnitEdit::changed, this, [this] {
            if (CProductDocument* paint = Current()) {
                paint->SetValue(CProductDocument::kMaxTemperature, int32_t(m_max->GetTemperature()));
                Notify(HINT_MAX_CURE_TEMPERATURE);
            }
        });
    }

protected:
    void Load(CProductDocument* paint) override
    {
        // The ranges go in before any value does: 1 to 20 constraints and 2 to 20 cure points.
        m_constraints->SetRangeLimited(1, 20);
        m_points->SetRangeLimited(2, 20);
        for (QWidget* w : std::initializer_list<QWidget*>{m_units, m_style, m_points, m_constraints, m_min, m_max})
            w->setEnabled(paint != nullptr);
        if (!paint) {
            m_style->setCurrentIndex(-1);
            m_points->SetValue(0);
            m_constraints->SetValue(0);
            return;
        }
        // Both combo boxes have two entries, so a stored value outside 0 and 1 is limited first: 7
        // selects entry 1 and -3 selects entry 0. The limited unit also goes to both temperature
        // fields, before their values are set.
        const int unit = std::clamp(paint->GetValue(CProductDocument::kTemperatureUnit), 0, 1);
        m_units->setCurrentIndex(unit);
        m_style->setCurrentIndex(std::clamp(paint->GetValue(CProductDocument::kCureModel), 0, 1));
        m_constraints->SetValue(paint->GetValue(CProductDocument::kConstraintCount));
        m_points->SetValue(paint->GetValue(CProductDocument::kCurePointCount));
        const int decimals = paint->GetValue(CProductDocument::kAlwaysOne);
        m_min->SetStyle(unit, decimals);
        m_max->SetStyle(unit, decimals);
        m_min->SetTemperature(qrv::ReadingWord(paint->GetValue(CProductDocument::kMinTemperature)));
        m_max->SetTemperature(qrv::ReadingWord(paint->GetValue(CProductDocument::kMaxTemperature)));
    }

private:
    QComboBox* m_units;
    QComboBox* m_style;
    qrv::ui::CSpinEdit* m_points;
    qrv::ui::CSpinEdit* m_constraints;
    qrv::ui::CTemperatureEdit* m_min;
    qrv::ui::CTemperatureEdit* m_max;
    QGroupBox* m_constraintGroup;
};

// --- Cure points ---------------------------------------------------------------------------------

class CProductPropertyCurePage : public PaintPage {
public:
    CProductPropertyCurePage(Source source, Notifier notify)
        : PaintPage(ResourceText(IDS_PAGE_CURE, "Cure Parameters"), std::move(source), std::move(notify))
    {
        m_id = new qrv::ui::CSpinEdit(this);
        m_id->setObjectName(QStringLiteral("curePoint"));
        m_temperature = new qrv::ui::CTemperatureEdit(this);
        m_temperature->setObjectName(QStringLiteral("cureTemperature"));
        m_time = new qrv::ui::CDurationEdit(this);
        m_time->setObjectName(QStringLiteral("cureTime"));
        m_time->SetStyle(4);
        m_label = new QLabel(timeHint(4), this);
        m_label->setBuddy(m_time);
        auto* form = new QFormLayout;
        form->addRow(BuddyLabel(ResourceText(IDS_ID, "&Id:"), m_id, this), m_id);
        form->addRow(BuddyLabel(ResourceText(IDS_TEMPERATURE, "&Temperature:"), m_temperature, this), m_temperature);
        form->addRow(m_label, m_time);
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(form);
        outer->addStretch(1);
        connect(m_id, &qrv::ui::CSpinEdit::valueChanged, this, [this] {
            if (m_bShowing)
                return;
            ShowPoint();
        });
        connect(m_temperature, &qrv::ui::CUnitEdit::changed, this, [this] { Store(); });
        connect(m_time, &qrv::ui::CUnitEdit::changed, this, [this] { Store(); });
    }

    // A chart counts picked points from 0 while m_id counts from 1: number 3 selects id 4, which
    // Index turns back into 3. A hint without a number yields -1 and is ignored. ShowPoint is
    // called outright, so the fields are read again even when the id stays the same. The end of a
    // drag keeps the id and only reads the values again.
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override
    {
        if (hint.id == HINT_CHART_PICKED && hint.Number(-1) >= 0) {
            m_id->SetValue(int(hint.Number()) + 1);
            ShowPoint();
        } else if (hint.id == HINT_CHART_DRAG_ENDED) {
            ShowPoint();
        }
        return HintEffect::ReadOnly;
    }

protected:
    // Announces the page before ShowPoint announces the point, so listeners get the two hints in
    // that order. Without a document, or with a count of zero or less, the range falls back to 1
    // to 2.
    void Load(CProductDocument* paint) override
    {
        if (paint)
            Notify(HINT_CURE_PAGE_SHOWN);
        int n = paint ? paint->GetValue(CProductDocument::kCurePointCount) : 2;
        if (n <= 0)
            n = 2;
        m_id->SetRangeLimited(1, n);
        if (paint)
            m_temperature->SetStyle(std::clamp(paint->GetValue(CProductDocument::kTemperatureUnit), 0, 1),
                                    paint->GetValue(CProductDocument::kAlwaysOne));
        m_id->SetValue(m_id->GetValue());
        m_id->setEnabled(paint != nullptr);
        m_label->setEnabled(paint != nullptr);
        m_temperature->setEnabled(paint != nullptr);
        m_time->setEnabled(paint != nullptr);
        if (paint)
            ShowPoint(paint);
    }

private:
    // Turns the id, counted from 1, into the document's index, counted from 0. An id of 0 also
    // gives 0, so the result is never negative.
    int Index() const { return std::max(0, m_id->GetValue() - 1); }

    // Copies the selected point from the document into the fields, then tells listeners its index.
    // Load passes the document it was handed; the other callers leave the argument out and get
    // Current().
    void ShowPoint(CProductDocument* paint = nullptr)
    {
        if (!paint)
            paint = Current();
        if (!paint)
            return;
        const int index = Index();
        int32_t time = 0, temperature = 0;
        {
            // The inner block ends this guard straight after the read, before the fields change
            // and Notify runs.
            CSubDocument::PreserveModified keep(*paint);
            paint->GetCurePoint(index, &time, &temperature);
        }
        // Store writes both fields as a pair, so a changed signal between the next two calls would
        // mix two points. Going from a point with time 60 and temperature 100 to one with 120 and
        // 150, the fields briefly hold 60 and 150, and Store would write that pair over the new
        // point.
        m_bShowing = true;
        m_temperature->SetTemperature(qrv::ReadingWord(temperature));
        m_time->SetDuration(time);
        m_bShowing = false;
        Notify(UpdateHint(HINT_CURE_POINT_SHOWN, index));
    }

    // Reads the point first and compares, so a signal that leaves both numbers as they were
    // neither writes nor notifies. The index comes from m_id at the time of the call, so m_id must
    // still name the point whose values are in the fields.
    void Store()
    {
        CProductDocument* paint = Current();
        if (!paint || m_bShowing)
            return;
        const int index = Index();
        int32_t time = 0, temperature = 0;
        paint->GetCurePoint(index, &time, &temperature);
        const int32_t newTime = m_time->GetDuration();
        const int32_t newTemperature = int32_t(m_temperature->GetTemperature());
        if (newTime == time && newTemperature == temperature)
            return;
        paint->SetCurePoint(index, newTime, newTemperature);
        Notify(HINT_CURE_POINT_STORED);
    }

    qrv::ui::CSpinEdit* m_id;
    qrv::ui::CTemperatureEdit* m_temperature;
    qrv::ui::CDurationEdit* m_time;
    QLabel* m_label;
    bool m_bShowing = false;
};

// --- Constraints ---------------------------------------------------------------------------------

class CProductPropertyTimeAbovePage : public PaintPage {
public:
    // The fields reach the document by three routes: styles, times and temperatures through
    // Change, the name through its own comparison, and the colours through PickColour. All three
    // end in Store.
    CProductPropertyTimeAbovePage(Source source, Notifier notify)
        : PaintPage(ResourceText(IDS_PAGE_CONSTRAINTS, "Constraints"), std::move(source), std::move(notify))
    {
        m_id = new qrv::ui::CSpinEdit(this);
        m_id->setObjectName(QStringLiteral("constraint"));
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("constraintName"));
        m_lineColour = colourButton(159, QStringLiteral("lineColour"));
        m_hatchColour = colourButton(404, QStringLiteral("hatchColour"));
        m_backColour = colourButton(160, QStringLiteral("hatchBackground"));
        m_lineStyle = new CLineStyleComboBox(this);
        m_lineStyle->setObjectName(QStringLiteral("lineStyle"));
        m_hatching = new QComboBox(this);
        m_hatching->setObjectName(QStringLiteral("hatching"));
        m_hatching->addItems({ResourceText(IDS_HATCH_NONE, "None"),
                              ResourceText(IDS_HATCH_GREATER, "> \"Greater than\""),
                              ResourceText(IDS_HATCH_LESS, "< \"Less Than\"")});
        m_hatch = new CHatchComboBox(this);
        m_hatch->setObjectName(QStringLiteral("hatchStyle"));
        for (int i = 0; i < 2; ++i) {
            m_times[i] = new qrv::ui::CDurationEdit(this);
            m_times[i]->setObjectName(i == 0 ? QStringLiteral("time1") : QStringLiteral("time2"));
            m_temps[i] = new qrv::ui::CTemperatureEdit(this);
            m_temps[i]->setObjectName(i == 0 ? QStringLiteral("temperature1") : QStringLiteral("temperature2"));
        }
        m_label = new QLabel(this);

        auto* form = new QFormLayout;
        form->addRow(BuddyLabel(ResourceText(IDS_ID, "&Id:"), m_id, this), m_id);
        form->addRow(BuddyLabel(ResourceText(IDS_NAME, "&Name:"), m_name, this), m_name);
        form->addRow(BuddyLabel(ResourceText(IDS_LINE_STYLE, "&Line style:"), m_lineStyle, this), m_lineStyle);
        form->addRow(BuddyLabel(ResourceText(IDS_LINE_COLOUR, "Line c&olor:"), m_lineColour, this), m_lineColour);
        form->addRow(BuddyLabel(ResourceText(IDS_HATCHING, "&Hatching:"), m_hatching, this), m_hatching);
        form->addRow(BuddyLabel(ResourceText(IDS_HATCH_STYLE, "Hatch st&yle:"), m_hatch, this), m_hatch);
        form->addRow(BuddyLabel(ResourceText(IDS_HATCH_COLOUR, "Hatch colo&r:"), m_hatchColour, this), m_hatchColour);
        form->addRow(BuddyLabel(ResourceText(IDS_HATCH_BACKGROUND, "Hatch &background:"), m_backColour, this), m_backColour);
        auto* grid = new QGridLayout;
        grid->addWidget(BuddyLabel(ResourceText(IDS_TEMPERATURE, "&Temperature:"), m_temps[0], this), 1, 0);
        grid->addWidget(m_label, 2, 0);
        grid->addWidget(new QLabel(ResourceText(IDS_POINT_1, "Point 1"), this), 0, 1);
        grid->addWidget(new QLabel(ResourceText(IDS_POINT_2, "Point 2"), this), 0, 2);
        for (int i = 0; i < 2; ++i) {
            grid->addWidget(m_temps[i], 1, i + 1);
            grid->addWidget(m_times[i], 2, i + 1);
        }
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(form);
        outer->addLayout(grid);
        outer->addStretch(1);

        connect(m_id, &qrv::ui::CSpinEdit::valueChanged, this, [this] {
            if (!m_bShowing)
                Fetch();
        });
        // Qt emits textEdited for typing but not for setText, so Show can fill the name without
        // coming here. The name is not part of m_record, so Change could not notice a new one and
        // the comparison is made here.
        connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (m_bShowing)
                return;
            const std::string name = text.toStdString();
            if (name != m_strName) {
                m_strName = name;
                Store();
            }
        });
        connect(m_lineStyle, &QComboBox::currentIndexChanged, this, [this](int v) { Change([&] { m_record.SetLineStyle(v); }); });
        connect(m_hatching, &QComboBox::currentIndexChanged, this, [this](int v) { Change([&] { m_record.SetHatching(v); }); });
        // An index of -1 is raised to 0 before the cast, since uint8_t would turn it into 255.
        connect(m_hatch, &QComboBox::currentIndexChanged, this,
                [this](int v) { Change([&] { m_record.SetHatchPattern(uint8_t(std::max(v, 0))); }); });
        // The arrays count the two points from 0 and the record counts them from 1, so i = 0
        // writes time 1 and temperature 1. The lambdas take i by value because the loop is over
        // when a signal arrives.
        for (int i = 0; i < 2; ++i) {
            connect(m_times[i], &qrv::ui::CUnitEdit::changed, this,
                    [this, i] { Change([&] { m_record.SetTime(i + 1, m_times[i]->GetDuration()); }); });
            connect(m_temps[i], &qrv::ui::CUnitEdit::changed, this,
                    [this, i] { Change([&] { m_record.SetTemperature(i + 1, m_temps[i]->GetTemperature()); }); });
        }
        // The first number picks the colour word in the record, the second the colour setting that
        // belongs to it. The pairs 0 and 26, 1 and 27, 2 and 28 must match those in Show, or a
        // button would show one colour and edit another.
        connect(m_lineColour, &QPushButton::clicked, this, [this] { PickColour(0, 26); });
        connect(m_hatchColour, &QPushButton::clicked, this, [this] { PickColour(1, 27); });
        connect(m_backColour, &QPushButton::clicked, this, [this] { PickColour(2, 28); });
    }

    // A pick counts constraints from 0, so number 0 selects id 1. After a drag the record and name
    // are read again in full, which keeps a later Store from writing old points back, but only the
    // time and temperature fields are refreshed on screen.
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override
    {
        if (hint.id == HINT_CHART_PICKED && hint.Number(-1) >= 0) {
            m_id->SetValue(int(hint.Number()) + 1);
            Fetch();
        } else if (hint.id == HINT_CHART_DRAG_ENDED) {
            CProductDocument* paint = Current();
            if (paint && m_id->GetValue() > 0) {
                CSubDocument::PreserveModified keep(*paint);
                paint->GetConstraint(m_id->GetValue() - 1, m_record, m_strName);
                ShowPoints(*paint);
            }
        }
        return HintEffect::ReadOnly;
    }

protected:
    // With a document, the id range and the units are set before the constraint is read and shown.
    // Without one the fields keep their last content and are merely disabled. The closing hint
    // goes out in both cases, while the Cure page sends its hint only for a document.
    void Load(CProductDocument* paint) override
    {
        // Filled on the first Load and kept for later documents. Show limits the hatch index by
        // the number of items, so the list has to be ready before it runs.
        if (m_hatch->count() == 0)
            m_hatch->FillItems();
        m_lineStyle->SetStyleSet(0);
        for (auto* t : m_times)
            t->SetStyle(0);
        m_label->setText(timeHint(0));
        for (QWidget* w : std::initializer_list<QWidget*>{m_id, m_name, m_lineColour, m_hatchColour, m_backColour, m_lineStyle,
                                                          m_hatching, m_hatch, m_times[0], m_times[1], m_temps[0], m_temps[1]})
            w->setEnabled(paint != nullptr);
        if (paint) {
            m_id->SetRangeLimited(1, paint->GetValue(CProductDocument::kConstraintCount));
            const int unit = std::clamp(paint->GetValue(CProductDocument::kTemperatureUnit), 0, 1);
            for (auto* t : m_temps)
                t->SetStyle(unit, paint->GetValue(CProductDocument::kAlwaysOne));
            m_id->SetValue(m_id->GetValue());
            // An id of 0 names no constraint and would ask the document for index -1.
            if (m_id->GetValue() != 0) {
                paint->GetConstraint(m_id->GetValue() - 1, m_record, m_strName);
                Show(*paint);
            }
        }
        Notify(HINT_CONSTRAINTS_PAGE_SHOWN);
    }

private:
    // The button is a child of the page, so Qt deletes it together with the page.
    CColouredBitmapButton* colourButton(int bitmap, const QString& name)
    {
        auto* b = new CColouredBitmapButton(this);
        b->setObjectName(name);
        b->SetBitmap(bitmap);
        b->setToolTip(ResourceText(IDS_SELECT_COLOUR, "Select Color"));
        return b;
    }

    // Replaces m_record and m_strName together, since Store later writes both back under the
    // current id. A copy left over from another constraint would overwrite this one.
    void Fetch()
    {
        CProductDocument* paint = Current();
        if (!paint || m_id->GetValue() <= 0)
            return;
        CSubDocument::PreserveModified keep(*paint);
        paint->GetConstraint(m_id->GetValue() - 1, m_record, m_strName);
        Show(*paint);
    }

    // Fills the widgets from m_record and m_strName, not from the document. Indexes are limited to
    // the entries a list has, so a stored hatching of 5 selects entry 2. With m_bShowing set,
    // Change ignores the signal and the record keeps its 5.
    void Show(CProductDocument& paint)
    {
        m_bShowing = true;
        m_name->setText(QString::fromStdString(m_strName));
        m_lineStyle->setCurrentIndex(std::clamp(m_record.GetLineStyle(), 0, m_lineStyle->count() - 1));
        m_hatching->setCurrentIndex(std::clamp(m_record.GetHatching(), 0, 2));
        m_hatch->setCurrentIndex(std::clamp<int>(m_record.GetHatchPattern(), 0, std::max(0, m_hatch->count() - 1)));
        // SplitColourWord needs somewhere to put the flag, but only the colours are used here. The
        // mask keeps the low 24 bits, so 0x01FF8000 would become 0xFF8000.
        int flag = 0;
        const qrv::Colour line = CSubDocument::SplitColourWord(m_record.GetColourWord(0), flag, 26) & 0xFFFFFF;
        const qrv::Colour hatch = CSubDocument::SplitColourWord(m_record.GetColourWord(1), flag, 27) & 0xFFFFFF;
        const qrv::Colour back = CSubDocument::SplitColourWord(m_record.GetColourWord(2), flag, 28) & 0xFFFFFF;
        m_lineColour->SetFaceColour(line);
        m_hatchColour->SetFaceColour(hatch);
        m_backColour->SetFaceColour(back);
        m_lineStyle->SetColour(FromColorRef(line));
        m_hatch->SetColours(FromColorRef(hatch), FromColorRef(back));
        // The name in the line colour, on white or black for contrast.
        const QColor c = FromColorRef(line);
        QPalette pal = m_name->palette();
        pal.setColor(QPalette::Text, c);
        // The three channels add up to 765 at most. Yellow gives 255 + 255 + 0 = 510 and gets a
        // black field; pure red gives 255 and gets a white one. A sum of exactly 500 still gets
        // white.
        pal.setColor(QPalette::Base, c.red() + c.green() + c.blue() <= 500 ? Qt::white : Qt::black);
        m_name->setPalette(pal);
        m_bShowing = false;
        // ShowPoints sets and clears m_bShowing itself, so it comes after the guarded part. Called
        // earlier, it would clear the flag while other widgets were still being filled.
        ShowPoints(paint);
    }

    void ShowPoints(CProductDocument&)
    {
        m_bShowing = true;
        for (int i = 0; i < 2; ++i) {
            m_times[i]->SetDuration(m_record.GetTime(i + 1));
            m_temps[i]->SetTemperature(m_record.GetTemperature(i + 1));
        }
        m_bShowing = false;
    }

    // Applies the edit to m_record and stores only if the record then differs, so choosing the
    // value it already holds writes nothing. While the widgets are being filled, or without a
    // document or an id, it returns before the edit runs and m_record stays as it was.
    template <class F>
    void Change(F&& change)
    {
        if (m_bShowing || !Current() || m_id->GetValue() <= 0)
            return;
        const CConstraintRecord before = m_record;
        change();
        if (m_record != before)
            Store();
    }

    // Writes the whole record and the name whichever field changed. The id must still name the
    // constraint last read into m_record, with id 1 going to index 0.
    void Store()
    {
        CProductDocument* paint = Current();
        if (!paint || m_id->GetValue() <= 0)
            return;
        paint->SetConstraint(m_id->GetValue() - 1, m_record, m_strName);
        Notify(HINT_CONSTRAINT_STORED);
    }

    // Flag 0 in a colour word stands for automatic, 1 for a chosen colour. Taking automatic writes
    // the setting's colour with flag 0, and any other choice writes the picked colour with flag 1.
    // A false answer from the picker leaves the record alone. The result is stored without going
    // through Change, so confirming the same colour still writes and notifies.
    void PickColour(int which, int setting)
    {
        CProductDocument* paint = Current();
        if (!paint || m_id->GetValue() <= 0)
            return;
        int flag = 0;
        qrv::Colour colour = CSubDocument::SplitColourWord(m_record.GetColourWord(which), flag, setting) & 0xFFFFFF;
        bool automatic = flag == 0;
        const qrv::Colour fallback = qrv::GetColourSetting(setting) & 0xFFFFFF;
        if (!PickLibraryColour(this, IDS_SELECT_COLOUR, fallback, colour, automatic))
            return;
        m_record.SetColourWord(which, CSubDocument::MakeColourWord(automatic ? fallback : colour, automatic ? 0 : 1));
        Store();
        // Brings the button faces, both style lists and the name's palette to the new colour;
        // Store itself leaves the widgets alone.
        Show(*paint);
        Notify(HINT_CONSTRAINT_COLOUR);
    }

    qrv::ui::CSpinEdit* m_id;
    QLineEdit* m_name;
    CColouredBitmapButton* m_lineColour;
    CColouredBitmapButton* m_hatchColour;
    CColouredBitmapButton* m_backColour;
    CLineStyleComboBox* m_lineStyle;
    QComboBox* m_hatching;
    CHatchComboBox* m_hatch;
    qrv::ui::CDurationEdit* m_times[2];
    qrv::ui::CTemperatureEdit* m_temps[2];
    QLabel* m_label;
    // Working copy of the constraint on show, paired with m_strName. The widgets edit this copy,
    // and the document changes only when Store writes it back.
    CConstraintRecord m_record;
    std::string m_strName;
    bool m_bShowing = false;
};

}  // namespace

// An empty function brings the real dialog back, because PickLibraryColour tests the picker before
// each use. The setting holds for the whole program, not for one sheet.
void SetColourPicker(ColourPicker picker) { colourPicker() = std::move(picker); }

// Both colour and automatic are input and output: they carry what the dialog opens with and, when
// true is returned, the answer. An installed picker replaces the dialog completely. Otherwise
// titles 1012 and 1013 use recent set 0 and all others set 1, so IDS_SELECT_COLOUR, 1030, gets set
// 1.
bool PickLibraryColour(QWidget* parent, int titleId, qrv::Colour automaticColour, qrv::Colour& colour, bool& automatic)
{
    if (colourPicker())
        return colourPicker()(parent, titleId, automaticColour, colour, automatic);
    // The background and text colours of the editors ("Select Color -
    // Background", "- Text") keep custom colours of their own.
    const int recentSet = titleId == 1012 || titleId == 1013 ? 0 : 1;
    return SelectColour(parent, titleId, recentSet, automaticColour, colour, automatic);
}

// --- Sheet and views -----------------------------------------------------------------------------

CModelessProductPropSheet::CModelessProductPropSheet(CSrcDoc* document, std::function<void(const UpdateHint&)> notify,
                                                     QWidget* parent)
    : CModelessPropertySheet([document]() -> CSubDocument* { return document ? document->GetProductDocument() : nullptr; },
                             parent)
{
    // Looks the product document up on each call instead of keeping a pointer to it. The CSrcDoc
    // pointer is captured as it is, so that object must stay valid for as long as the pages can
    // ask for their document.
    auto source = [document]() { return document ? document->GetProductDocument() : nullptr; };
    // The order of the AddPage calls fixes the indexes: General 0, Cure 1, Constraints 2.
    // OnDocumentUpdate and the help contexts below depend on it.
    AddPage(new CProductPropertyGeneralPage(source, notify));
    AddPage(new CProductPropertyCurePage(source, notify));
    if (qrv::library::UserLevel() != 0) {
        AddPage(new CProductPropertyTimeAbovePage(source, notify));
        m_bConstraints = true;
    }
    SetPageHelpContexts(this, {72330, 72340, 72370});
}

// The number in a pick hint means a cure point to page 1 and a constraint to page 2, so only the
// active page may act on it. Hint 199 gives the active page the document again and leaves the
// other pages alone.
HintEffect CModelessProductPropSheet::OnDocumentUpdate(const UpdateHint& hint)
{
    CPropertyPage* page = GetActivePage();
    if (!page)
        return HintEffect::ReadOnly;
    switch (hint.id) {
    case HINT_CHART_PICKED:
    case HINT_CHART_DRAG_ENDED:
        if (GetActiveIndex() == 1 || GetActiveIndex() == 2)
            return page->OnDocumentUpdate(hint);
        return HintEffect::ReadOnly;
    case 199: page->SetDocument(GetDocument()); return HintEffect::ReadOnly;
    default: return HintEffect::ReadOnly;
    }
}

CViewProductSetup::CViewProductSetup(const ViewContext& context, QWidget* parent) : CSheetView(context, parent)
{
    // CSheetView keeps this function and calls it again to rebuild the sheet, so the document is
    // fetched inside it, on each call. Hints from the pages leave through this view's Notify,
    // which names the view as the sender.
    SetSheet([this] {
        return new CModelessProductPropSheet(GetDocument(), [this](const UpdateHint& hint) { Notify(hint); });
    });
}

CSubDocument* CViewProductSetup::SheetDocument() const
{
    return GetDocument() ? GetDocument()->GetProductDocument() : nullptr;
}

CViewProductsDirectory::CViewProductsDirectory(const ViewContext& context, QWidget* parent)
    : CViewDirectoryTree(context, parent, 4)
{
    m_nNewTitleId = IDS_NEW_PAINT_TYPE;
}

// The folder comes from folder setting 3, and the extension is given without a dot.
void CViewProductsDirectory::GetLibraryFolder(QString& folder, QString& extension) const
{
    std::string path;
    qrv::GetFolderSetting(3, path);
    folder = QString::fromStdString(path);
    extension = QStringLiteral("prd");
}
