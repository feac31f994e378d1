/*
 * Implements the pages, sheets and views that edit a tolerance band or a reference curve, along
 * with the rules that change a band's list of phases. A view passes hints 1, 2 and 3 to its base
 * view; the band view then calls SetBand, which loads the general page and adds or removes the
 * phases page. Loading fills the widgets from the document, and an edit goes back through
 * Current(), so nothing is written while a page is still loading. The phases page leaves
 * inserting, deleting and end values to the functions in qrv::band, which copy values between
 * neighbouring phases so that the corridor has no jumps.
 */
#include "library/toleranceband.h"

#include "data/readingword.h"
#include "data/srcdoc.h"
#include "data/tarvelcurvedocument.h"
#include "data/tolerancebanddocument.h"
#include "library/productsetup.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/common/selectcolour.h"
#include "ui/controls/colorref.h"
#include "ui/controls/ownercombos.h"
#include "ui/controls/uitexts.h"
#include "ui/controls/unitedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using qrv::ui::FromColorRef;
using qrv::ui::ResourceText;

namespace {

// The IDS_ values are text ids, given to ResourceText with an English fallback at the point of
// use. HINT_ATTRIBUTES is no text but the id of the hint sent after a change of name, colour,
// thickness or temperature.
enum : int {
    IDS_PAGE_GENERAL = 50910,
    IDS_NEW_BAND = 50950,
    IDS_PAGE_PHASES = 50951,
    IDS_NAME = 50952,
    IDS_COLOUR = 50953,
    IDS_INTERIOR = 50954,
    IDS_THICKNESS = 50955,
    IDS_PHASE = 50956,
    IDS_INSERT = 50957,
    IDS_DELETE = 50958,
    IDS_DISPLAY_NAME = 50959,
    IDS_LINE_STYLE = 50960,
    IDS_LINE_COLOUR = 50961,
    IDS_INFINITE = 50962,
    IDS_DURATION = 50963,
    IDS_LOWER = 50964,
    IDS_UPPER = 50965,
    IDS_START = 50966,
    IDS_END = 50967,
    IDS_TIME = 50968,
    IDS_SELECT_COLOUR_BACKGROUND = 1012,
    HINT_ATTRIBUTES = 199,
};

constexpr int kBandByPhases = 7;  // profile information value: 1 = defined by phases

// Read from the palette at each call, so it follows a change of the application's colours. It
// stands in for a line colour that the document reports as not set.
qrv::Colour windowText() { return qrv::ui::ToColorRef(QApplication::palette().color(QPalette::WindowText)); }

// Builds one section from its four corner values, start before end and lower before upper.
// Temperatures come in degrees and are encoded here; the duration is in hundredths of a second, so
// 6000 is one minute.
qrv::CToleranceBandSection phase(const char* name, bool infinite, int32_t duration, double lowStart, double upStart,
                                 double lowEnd, double upEnd)
{
    qrv::CToleranceBandSection s;
    s.m_Name = name;
    s.m_ShowName = true;
    s.m_PenStyle = 1;
    s.m_LineWord3 = 1;
    s.m_Colour = 0;
    s.m_Infinite = infinite;
    s.m_Duration = duration;
    s.m_LowerStart = qrv::EncodeTemperature(lowStart);
    s.m_UpperStart = qrv::EncodeTemperature(upStart);
    s.m_LowerEnd = qrv::EncodeTemperature(lowEnd);
    s.m_UpperEnd = qrv::EncodeTemperature(upEnd);
    return s;
}

// --- General (bands and curves) ------------------------------------------------------------------

class CBandGeneralPage : public CDocumentPage<CToleranceBandDocument> {
public:
    // With interior false, the interior button is never made and m_interior stays null, which
    // ShowColours checks. Reference curves use the page in this form.
    CBandGeneralPage(Source source, Notifier notify, bool interior)
        : CDocumentPage(ResourceText(IDS_PAGE_GENERAL, "General"), std::move(source), std::move(notify))
    {
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("displayName"));
        m_colour = new CColouredBitmapButton(this);
        m_colour->setObjectName(QStringLiteral("lineColour"));
        m_colour->SetBitmap(160);
        m_colour->setToolTip(ResourceText(IDS_SELECT_COLOUR_BACKGROUND, "Select Color - Background"));
        m_thickness = new qrv::ui::CSpinEdit(this);
        m_thickness->setObjectName(QStringLiteral("thickness"));
        m_thickness->SetRangeLimited(1, 20);
        auto* form = new QFormLayout;
        form->addRow(BuddyLabel(ResourceText(IDS_NAME, "&Name:"), m_name, this), m_name);
        form->addRow(BuddyLabel(ResourceText(IDS_COLOUR, "&Color:"), m_colour, this), m_colour);
        if (interior) {
            m_interior = new CColouredBitmapButton(this);
            m_interior->setObjectName(QStringLiteral("interiorColour"));
            m_interior->SetBitmap(160);
            m_interior->setToolTip(ResourceText(IDS_SELECT_COLOUR_BACKGROUND, "Select Color - Background"));
            form->addRow(BuddyLabel(ResourceText(IDS_INTERIOR, "&Interior color:"), m_interior, this), m_interior);
            connect(m_interior, &QPushButton::clicked, this, [this] { PickColour(1); });
        }
        form->addRow(BuddyLabel(ResourceText(IDS_THICKNESS, "&Thickness:"), m_thickness, this), m_thickness);
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(form);
        outer->addStretch(1);
        // textChanged also fires when Load sets the text. That writes nothing back, because
        // SetDocument clears the page's document before it calls Load and Current() then gives
        // null.
        connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (CToleranceBandDocument* band = Current()) {
                band->SetDisplayName(text.toStdString());
                Notify(HINT_ATTRIBUTES);
            }
        });
        connect(m_thickness, &qrv::ui::CSpinEdit::valueChanged, this, [this] {
            if (CToleranceBandDocument* band = Current()) {
                // Clamped again so that the stored thickness lies within 1 to 20 whatever the
                // control returns: 0 is stored as 1 and 25 as 20.
                band->SetThickness(std::clamp(m_thickness->GetValue(), 1, 20));
                Notify(HINT_ATTRIBUTES);
            }
        });
        connect(m_colour, &QPushButton::clicked, this, [this] { PickColour(0); });
    }

protected:
    // Without a band the name is emptied and the thickness set to 0. The colour buttons need no
    // handling here, since PickColour returns at once when there is no current band.
    void Load(CToleranceBandDocument* band) override
    {
        m_thickness->setEnabled(band != nullptr);
        if (!band) {
            m_thickness->SetValue(0);
            m_name->clear();
            return;
        }
        ShowColours(*band);
        m_thickness->SetValue(band->GetThickness());
        std::string name;
        band->GetDisplayName(name);
        m_name->setText(QString::fromStdString(name));
    }

private:
    // Colour 0 is the line and colour 1 the interior. GetColour reports through flag whether the
    // line colour is set; 0 means automatic and shows the window text colour. The mask keeps the
    // 24 colour bits. The name field is drawn in the line colour and so serves as a preview.
    void ShowColours(CToleranceBandDocument& band)
    {
        int flag = 0;
        qrv::Colour line = band.GetColour(0, flag) & 0xFFFFFF;
        if (flag == 0)
            line = windowText();
        m_colour->SetFaceColour(line);
        QPalette pal = m_name->palette();
        pal.setColor(QPalette::Text, FromColorRef(line));
        m_name->setPalette(pal);
        if (m_interior)
            m_interior->SetFaceColour(band.GetColour(1, flag) & 0xFFFFFF);
    }

    // Lets the user choose colour n (0 line, 1 interior), starting from the present one. If
    // PickLibraryColour returns false, the document stays as it was and no hint goes out.
    void PickColour(int n)
    {
        CToleranceBandDocument* band = Current();
        if (!band)
            return;
        int flag = 0;
        qrv::Colour colour = band->GetColour(n, flag) & 0xFFFFFF;
        bool automatic = flag == 0;
        if (!PickLibraryColour(this, IDS_SELECT_COLOUR_BACKGROUND, windowText(), colour, automatic))
            return;
        // An automatic line is stored as the window text colour of this moment, as a plain value.
        // For the interior the automatic choice has no effect and the colour is stored as it is.
        band->SetColour(n, n == 0 && automatic ? windowText() : colour);
        ShowColours(*band);
        Notify(HINT_ATTRIBUTES);
    }

    QLineEdit* m_name;
    CColouredBitmapButton* m_colour;
    CColouredBitmapButton* m_interior = nullptr;
    qrv::ui::CSpinEdit* m_thickness;
};

// --- Phases --------------------------------------------------------------------------------------

class CBandPhasePage : public CDocumentPage<CToleranceBandDocument> {
public:
    // Builds the widgets and connects their handlers. Two guards keep the handlers from writing
    // back what the page itself displays: Current() is null during SetDocument, and m_bShowing is
    // set while ShowPhase or ShowAt fills the widgets.
    CBandPhasePage(Source source, Notifier notify)
        : CDocumentPage(ResourceText(IDS_PAGE_PHASES, "Phases"), std::move(source), std::move(notify))
    {
        m_phase = new qrv::ui::CSpinEdit(this);
        m_phase->setObjectName(QStringLiteral("phase"));
        m_insert = new QPushButton(ResourceText(IDS_INSERT, "&Insert Phase"), this);
        m_insert->setObjectName(QStringLiteral("insertPhase"));
        m_delete = new QPushButton(ResourceText(IDS_DELETE, "&Delete Phase"), this);
        m_delete->setObjectName(QStringLiteral("deletePhase"));
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("phaseName"));
        m_showName = new QCheckBox(ResourceText(IDS_DISPLAY_NAME, "Display Name"), this);
        m_showName->setObjectName(QStringLiteral("displayName"));
        m_lineStyle = new CLineStyleComboBox(this);
        m_lineStyle->setObjectName(QStringLiteral("lineStyle"));
        m_lineStyle->SetStyleSet(0);
        m_colour = new CColouredBitmapButton(this);
        m_colour->SetBitmap(401);
        // The phase colour is only displayed, so the button stays disabled; Load leaves it out
        // when it enables the other widgets.
        m_colour->setEnabled(false);
        m_infinite = new QCheckBox(ResourceText(IDS_INFINITE, "In&finite"), this);
        m_infinite->setObjectName(QStringLiteral("infinite"));
        m_duration = new qrv::ui::CDurationEdit(this);
        m_duration->setObjectName(QStringLiteral("duration"));
        m_duration->SetStyle(0);
        // The times are read-only because they are not stored: ShowTimes works them out from the
        // durations.
        for (int i = 0; i < 2; ++i) {
            m_times[i] = new QLineEdit(this);
            m_times[i]->setReadOnly(true);
            m_times[i]->setObjectName(i == 0 ? QStringLiteral("startTime") : QStringLiteral("endTime"));
        }
        // This order is fixed: the switch in the temperature handler and the assignments in
        // ShowPhase use the same indexes, 0 and 1 for the start values, 2 and 3 for the end
        // values.
        const char* names[4] = {"lowerStart", "upperStart", "lowerEnd", "upperEnd"};
        for (int i = 0; i < 4; ++i) {
            m_temps[i] = new qrv::ui::CTemperatureEdit(this);
            m_temps[i]->setObjectName(QString::fromLatin1(names[i]));
        }
        std::string hint;
        qrv::FormatDurationHint(hint, 0);

        auto* top = new QHBoxLayout;
        top->addWidget(BuddyLabel(ResourceText(IDS_PHASE, "&Phase:"), m_phase, this));
        top->addWidget(m_phase);
        top->addWidget(m_insert);
        top->addWidget(m_delete);
        top->addStretch(1);
        auto* form = new QFormLayout;
        auto* nameRow = new QHBoxLayout;
        nameRow->addWidget(m_name, 1);
        nameRow->addWidget(m_showName);
        form->addRow(BuddyLabel(ResourceText(IDS_NAME, "&Name:"), m_name, this), nameRow);
        form->addRow(BuddyLabel(ResourceText(IDS_LINE_STYLE, "Line st&yle:"), m_lineStyle, this), m_lineStyle);
        form->addRow(new QLabel(ResourceText(IDS_LINE_COLOUR, "Line color:"), this), m_colour);
        auto* durationRow = new QHBoxLayout;
        durationRow->addWidget(m_duration);
        durationRow->addWidget(new QLabel(QString::fromStdString(hint), this));
        durationRow->addWidget(m_infinite);
        durationRow->addStretch(1);
        form->addRow(BuddyLabel(ResourceText(IDS_DURATION, "D&uration:"), m_duration, this), durationRow);
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel(ResourceText(IDS_START, "Start"), this), 0, 1);
        grid->addWidget(new QLabel(ResourceText(IDS_END, "End"), this), 0, 2);
        grid->addWidget(new QLabel(ResourceText(IDS_LOWER, "Lower"), this), 1, 0);
        grid->addWidget(new QLabel(ResourceText(IDS_UPPER, "Upper"), this), 2, 0);
        grid->addWidget(new QLabel(ResourceText(IDS_TIME, "Time:"), this), 3, 0);
        grid->addWidget(m_temps[0], 1, 1);
        grid->addWidget(m_temps[1], 2, 1);
        grid->addWidget(m_temps[2], 1, 2);
        grid->addWidget(m_temps[3], 2, 2);
        grid->addWidget(m_times[0], 3, 1);
        grid->addWidget(m_times[1], 3, 2);
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(top);
        outer->addLayout(form);
        outer->addLayout(grid);
        outer->addStretch(1);

        // Reacts only to a phase chosen by the user. The page is filled first, then the other
        // views learn the zero-based index of the phase now shown.
        connect(m_phase, &qrv::ui::CSpinEdit::valueChanged, this, [this] {
            if (m_bShowing || !Current())
                return;
            ShowPhase();
            Notify(UpdateHint(HINT_BAND_PHASE_SHOWN, Index()));
        });
        // textEdited fires for typing but not for setText, so filling the field in ShowPhase does
        // not come back as an edit.
        connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
            Edit(HINT_ATTRIBUTES, [&](qrv::CToleranceBandSection& s, qrv::band::Phases&) { s.m_Name = text.toStdString(); });
        });
        connect(m_showName, &QCheckBox::toggled, this, [this](bool on) {
            Edit(HINT_BAND_PHASES, [&](qrv::CToleranceBandSection& s, qrv::band::Phases&) { s.m_ShowName = on; });
        });
        connect(m_infinite, &QCheckBox::toggled, this, [this](bool on) {
            Edit(HINT_BAND_PHASES, [&](qrv::CToleranceBandSection& s, qrv::band::Phases&) { s.m_Infinite = on; });
        });
        // Qt reports index -1 when the combo box has no selection; that is stored as style 0.
        connect(m_lineStyle, &QComboBox::currentIndexChanged, this, [this](int v) {
            Edit(HINT_BAND_PHASES, [&](qrv::CToleranceBandSection& s, qrv::band::Phases&) { s.m_PenStyle = std::max(v, 0); });
        });
        // A change signal that leaves the duration equal to the stored one is dropped, so it
        // neither marks the band modified nor sends a hint. After a real change the end time shown
        // is worked out again.
        connect(m_duration, &qrv::ui::CUnitEdit::changed, this, [this] {
            const int32_t d = m_duration->GetDuration();
            CToleranceBandDocument* band = Current();
            if (!band || m_bShowing || !Phase(*band) || Phase(*band)->m_Duration == d)
                return;
            Edit(HINT_BAND_PHASES, [&](qrv::CToleranceBandSection& s, qrv::band::Phases&) { s.m_Duration = d; });
            ShowTimes(*band);
        });
        for (int i = 0; i < 4; ++i) {
            // Start values are taken only for the first phase, since a later phase starts where
            // the one before it ends. End values go through SetPhaseEnd, which also moves the next
            // phase's start: an edit of field 3 in phase 0 sets the upper end of phase 0 and the
            // upper start of phase 1.
            connect(m_temps[i], &qrv::ui::CUnitEdit::changed, this, [this, i] {
                const qrv::ReadingWord v = m_temps[i]->GetTemperature();
                const int n = Index();
                Edit(HINT_ATTRIBUTES, [&](qrv::CToleranceBandSection& s, qrv::band::Phases& all) {
                    switch (i) {
                    case 0:
                        if (n == 0)
                            s.m_LowerStart = v;
                        break;
                    case 1:
                        if (n == 0)
                            s.m_UpperStart = v;
                        break;
                    default: qrv::band::SetPhaseEnd(all, n, i == 3, v); break;
                    }
                });
            });
        }
        // InsertPhase works on the bare list, so the band has to be marked modified here. ShowAt
        // runs before the hint, so the page already shows the new phase when other views react.
        connect(m_insert, &QPushButton::clicked, this, [this] {
            CToleranceBandDocument* band = Current();
            if (!band)
                return;
            const int at = qrv::band::InsertPhase(band->GetToleranceSections(), Index());
            band->SetModified(true);
            ShowAt(at);
            Notify(HINT_BAND_PHASES);
        });
        connect(m_delete, &QPushButton::clicked, this, [this] {
            CToleranceBandDocument* band = Current();
            // The last remaining phase cannot be deleted. ShowPhase disables the button in that
            // case too, but this check does not depend on the button's state.
            if (!band || band->GetToleranceSections().size() <= 1 || !Phase(*band))
                return;
            const int at = qrv::band::DeletePhase(band->GetToleranceSections(), Index());
            band->SetModified(true);
            ShowAt(at);
            Notify(HINT_BAND_PHASES);
        });
    }

protected:
    // Starts again at phase 1 whenever a band is loaded. The spin range is at least 1 to 1, even
    // for an empty list or no band.
    void Load(CToleranceBandDocument* band) override
    {
        const int n = band ? int(band->GetToleranceSections().size()) : 0;
        m_phase->SetRangeLimited(1, std::max(1, n));
        Notify(HINT_BAND_PHASE_SHOWN);
        // The default unit is read at each load, so a changed setting shows from the next load on.
        for (auto* t : m_temps)
            t->SetStyle(qrv::ui::DefaultTemperatureUnit(), 1);
        m_bShowing = true;
        m_phase->SetValue(1);
        m_bShowing = false;
        // Enables all nested widgets without distinction, so ShowPhase has to come afterwards: it
        // disables again the delete button, the start values and the infinite box where the phase
        // does not allow them.
        for (QWidget* w : findChildren<QWidget*>())
            if (w != m_colour)
                w->setEnabled(band != nullptr);
        // The band is passed on explicitly because Current() still gives null while SetDocument is
        // running.
        if (band)
            ShowPhase(band);
    }

private:
    // The spin control counts from 1, the list from 0.
    int Index() const { return m_phase->GetValue() - 1; }
    // Gives null when the control names no phase of the list, as with an empty list. The pointer
    // refers into the list and must not be used after an insertion or deletion.
    qrv::CToleranceBandSection* Phase(CToleranceBandDocument& band) const
    {
        auto& list = band.GetToleranceSections();
        const int n = Index();
        return n >= 0 && size_t(n) < list.size() ? &list[size_t(n)] : nullptr;
    }

    // Shows the phase at a zero-based index after the list has changed its length. The range is
    // set before the value: inserting after the second of two phases gives index 2, and the value
    // 3 needs the range 1 to 3. m_bShowing keeps the value change from sending its own hint.
    void ShowAt(int index)
    {
        CToleranceBandDocument* band = Current();
        if (!band)
            return;
        m_bShowing = true;
        m_phase->SetRangeLimited(1, std::max<int>(1, int(band->GetToleranceSections().size())));
        m_phase->SetValue(index + 1);
        m_bShowing = false;
        ShowPhase(band);
    }

    // The end is the start plus the phase's own duration. With durations 1000 and 2000, phase
    // index 1 shows the times for 1000 and 3000.
    void ShowTimes(CToleranceBandDocument& band)
    {
        const auto& list = band.GetToleranceSections();
        const int n = Index();
        const int32_t start = qrv::band::PhaseStart(list, n);
        const int32_t duration = n >= 0 && size_t(n) < list.size() ? list[size_t(n)].m_Duration : 0;
        m_times[0]->setText(QString::fromStdString(qrv::FormatDuration(start, 0)));
        m_times[1]->setText(QString::fromStdString(qrv::FormatDuration(start + duration, 0)));
    }

    // Fills the widgets from the selected phase. Load passes the band; other callers may leave it
    // out and get the current one. The delete button is set before the test for a missing phase,
    // so it is right for an empty list as well.
    void ShowPhase(CToleranceBandDocument* band = nullptr)
    {
        if (!band)
            band = Current();
        if (!band)
            return;
        const qrv::CToleranceBandSection* s = Phase(*band);
        const int count = int(band->GetToleranceSections().size());
        m_delete->setEnabled(count > 1);
        if (!s)
            return;
        // Setting the check boxes, the combo box and the unit fields can fire their handlers; with
        // this flag set they return without writing.
        m_bShowing = true;
        m_name->setText(QString::fromStdString(s->m_Name));
        m_temps[0]->SetTemperature(s->m_LowerStart);
        m_temps[1]->SetTemperature(s->m_UpperStart);
        m_temps[2]->SetTemperature(s->m_LowerEnd);
        m_temps[3]->SetTemperature(s->m_UpperEnd);
        m_duration->SetDuration(s->m_Duration);
        m_infinite->setChecked(s->m_Infinite);
        m_showName->setChecked(s->m_ShowName);
        // A stored style beyond the entries of the combo box shows the last entry, and the stored
        // value is kept until the user picks another.
        m_lineStyle->setCurrentIndex(std::clamp(s->m_PenStyle, 0, m_lineStyle->count() - 1));
        m_colour->SetFaceColour(qrv::Colour(s->m_Colour) & 0xFFFFFF);
        m_lineStyle->SetColour(FromColorRef(uint32_t(s->m_Colour)));
        // Later phases take their start from the phase before, so only the first phase has start
        // values of its own to edit.
        m_temps[0]->setEnabled(Index() == 0);
        m_temps[1]->setEnabled(Index() == 0);
        // Only the last phase may run without end, because a phase after it would have no start
        // time.
        m_infinite->setEnabled(Index() == count - 1);
        ShowTimes(*band);
        m_bShowing = false;
    }

    // The common path for edits of the selected phase: it checks the guards, applies the change,
    // marks the band modified and then sends the hint. The change also receives the whole list,
    // which SetPhaseEnd needs for the neighbour; it must not insert or erase, as the section it is
    // given refers into that list.
    template <class F>
    void Edit(int hint, F&& change)
    {
        CToleranceBandDocument* band = Current();
        if (!band || m_bShowing)
            return;
        qrv::CToleranceBandSection* s = Phase(*band);
        if (!s)
            return;
        change(*s, band->GetToleranceSections());
        band->SetModified(true);
        Notify(hint);
    }

    qrv::ui::CSpinEdit* m_phase;
    QPushButton* m_insert;
    QPushButton* m_delete;
    QLineEdit* m_name;
    QCheckBox* m_showName;
    CLineStyleComboBox* m_lineStyle;
    CColouredBitmapButton* m_colour;
    QCheckBox* m_infinite;
    qrv::ui::CDurationEdit* m_duration;
    QLineEdit* m_times[2];
    qrv::ui::CTemperatureEdit* m_temps[4];
    // True while the code, not the user, sets the widgets.
    bool m_bShowing = false;
};

}  // namespace

// --- Phase rules ---------------------------------------------------------------------------------

namespace qrv::band {

// Sums in 64 bits and limits the result to the 32-bit range, so long durations cannot wrap round.
// With durations 1000 and 2000, n = 1 gives 1000; n = 2 or more gives the total, 3000; n = 0 or
// less gives 0.
int32_t PhaseStart(const Phases& phases, int n)
{
    int64_t start = 0;
    for (int i = 0; i < n && size_t(i) < phases.size(); ++i)
        start += phases[size_t(i)].m_Duration;
    return int32_t(std::clamp<int64_t>(start, INT32_MIN, INT32_MAX));
}

// Writes the value twice, as the end of phase n and as the start of the next phase; the two must
// stay equal for the corridor to be continuous. The last phase has only its own end to set, and an
// index outside the list changes nothing.
void SetPhaseEnd(Phases& phases, int n, bool upper, ReadingWord value)
{
    if (n < 0 || size_t(n) >= phases.size())
        return;
    (upper ? phases[size_t(n)].m_UpperEnd : phases[size_t(n)].m_LowerEnd) = value;
    if (size_t(n) + 1 < phases.size())
        (upper ? phases[size_t(n) + 1].m_UpperStart : phases[size_t(n) + 1].m_LowerStart) = value;
}

// Setting the copy's start to the end values of phase n makes it flat and leaves the joins intact:
// after a phase ending at 130/160 the new one runs from 130/160 to 130/160, which is where the
// following phase already starts. The reference to phase n is used only before the insertion,
// which may move the elements.
int InsertPhase(Phases& phases, int n)
{
    CToleranceBandSection fresh;
    const bool exists = n >= 0 && size_t(n) < phases.size();
    if (exists) {
        CToleranceBandSection& from = phases[size_t(n)];
        fresh = from;
        fresh.m_LowerStart = from.m_LowerEnd;
        fresh.m_UpperStart = from.m_UpperEnd;
        from.m_Infinite = false;
    } else {
        fresh = phase("", false, 0, 60, 100, 60, 100);
    }
    fresh.m_Name = "New";
    fresh.m_Duration = 6000;
    fresh.m_ShowName = true;
    const size_t at = exists ? size_t(n) + 1 : 0;
    // Compared with the length before the insertion: with two phases, inserting after index 1
    // gives at = 2 and an infinite phase, while inserting after index 0 gives at = 1 and a finite
    // one. In an empty list the new phase is infinite.
    fresh.m_Infinite = at >= phases.size();
    phases.insert(phases.begin() + std::ptrdiff_t(at), fresh);
    return int(at);
}

// Closes the gap only when the phase has neighbours on both sides: if phases run 100 to 130, 130
// to 200 and 200 to 220, deleting the middle one makes the first run from 100 to 200. Deleting the
// first or the last phase leaves the values of the others as they are. An index outside the list
// removes nothing and gives 0.
int DeletePhase(Phases& phases, int n)
{
    if (n < 0 || size_t(n) >= phases.size())
        return 0;
    if (n > 0 && size_t(n) + 1 < phases.size()) {
        phases[size_t(n) - 1].m_LowerEnd = phases[size_t(n) + 1].m_LowerStart;
        phases[size_t(n) - 1].m_UpperEnd = phases[size_t(n) + 1].m_UpperStart;
    }
    phases.erase(phases.begin() + n);
    // Uses the length after the erase and prefers the phase before the deleted one: of three
    // phases, deleting index 2 gives 1 and deleting index 0 gives 0. The inner maximum keeps the
    // upper limit at 0 for an emptied list.
    return std::clamp(n - 1, 0, std::max(0, int(phases.size()) - 1));
}

// Appends a rising phase and an infinite flat one, so it expects a band whose list is still empty.
// The end values of the first, 130 and 160, have to match the start values of the second.
void PresetNewBand(CToleranceBandDocument& band)
{
    auto& list = band.GetToleranceSections();
    list.push_back(phase("Section1", false, 1000, 30, 60, 130, 160));
    list.push_back(phase("Section2", true, 2000, 130, 160, 130, 160));
    band.SetSampleInterval(10);
    // SetBand looks for this value; without it the band would get no phases page.
    band.SetInfo(kBandByPhases, 1);
    band.SetColour(0, 0xFFC0C0);
    band.SetColour(1, 0xFF7F7F);
    band.SetModified(true);
}

}  // namespace qrv::band

// --- Tolerance band sheet and views --------------------------------------------------------------

CModelessToleranceBandPropSheet::CModelessToleranceBandPropSheet(CSrcDoc* document,
                                                                 std::function<void(const UpdateHint&)> notify,
                                                                 QWidget* parent)
    : CModelessPropertySheet(
          [document]() -> CSubDocument* { return document ? document->GetToleranceBandDocument() : nullptr; }, parent),
      m_pDocument(document), m_notify(std::move(notify))
{
    // The general page must come first, since SetBand reaches it as page 0. The notifier is copied
    // from the member, not moved, because SetBand needs it again for a phases page added later.
    // The page's source holds the plain document pointer, so the document must outlive the sheet.
    AddPage(new CBandGeneralPage([document] { return document ? document->GetToleranceBandDocument() : nullptr; },
                                 m_notify, true));
}

bool CModelessToleranceBandPropSheet::HasPhasesPage() const { return m_pPhases && indexOf(m_pPhases) >= 0; }

// A null document or one of another type becomes a null band, which empties the general page and
// removes the phases page. An existing phases page is reused and only loaded again, which takes it
// back to phase 1.
void CModelessToleranceBandPropSheet::SetBand(CSubDocument* document)
{
    auto* band = dynamic_cast<CToleranceBandDocument*>(document);
    GetPage(0)->SetDocument(band);
    const bool phases = band && band->GetInfo(kBandByPhases) == 1;
    if (phases) {
        if (!HasPhasesPage()) {
            CSrcDoc* doc = m_pDocument;
            m_pPhases = new CBandPhasePage([doc] { return doc ? doc->GetToleranceBandDocument() : nullptr; }, m_notify);
            AddPage(m_pPhases);
        }
        m_pPhases->SetDocument(band);
    } else if (HasPhasesPage()) {
        const int index = indexOf(m_pPhases);
        // removeTab takes the page out of the tabs but does not delete it, so it is deleted
        // separately. Clearing the pointer makes HasPhasesPage false at once, before the deferred
        // deletion happens.
        removeTab(index);
        m_pPhases->deleteLater();
        m_pPhases = nullptr;
    }
}

CViewToleranceBandSetup::CViewToleranceBandSetup(const ViewContext& context, QWidget* parent) : CSheetView(context, parent)
{
    // The sheet is made by a function because a change of language builds it anew; the document is
    // asked for at each build.
    SetSheet([this] {
        return new CModelessToleranceBandPropSheet(GetDocument(), [this](const UpdateHint& hint) { Notify(hint); });
    });
}

CSubDocument* CViewToleranceBandSetup::SheetDocument() const
{
    return GetDocument() ? GetDocument()->GetToleranceBandDocument() : nullptr;
}

// Other hints, including those the pages send after an edit, stop here and do not reload the
// sheet. For 1, 2 and 3 the base view goes first, then SetBand fits the pages to the band.
// EnableSheet follows because SetBand may have added a page that was not there during the base
// call.
HintEffect CViewToleranceBandSetup::OnUpdate(ISrcDocView* sender, const UpdateHint& hint)
{
    if (hint.id != 1 && hint.id != 2 && hint.id != 3)
        return HintEffect::ReadOnly;
    const HintEffect effect = CSheetView::OnUpdate(sender, hint);
    if (auto* sheet = dynamic_cast<CModelessToleranceBandPropSheet*>(GetSheet())) {
        const bool has = GetDocument() && GetDocument()->HasDocumentType();
        // Hint 3, or a document without a type, counts as no band even if the main document still
        // holds one.
        sheet->SetBand(hint.id == 3 || !has ? nullptr : SheetDocument());
        EnableSheet();
    }
    return effect;
}

CViewToleranceBandsDir::CViewToleranceBandsDir(const ViewContext& context, QWidget* parent)
    : CViewDirectoryTree(context, parent, 7)
{
    m_nNewTitleId = IDS_NEW_BAND;
}

void CViewToleranceBandsDir::InitNewDocument(CSrcDoc& document)
{
    if (CToleranceBandDocument* band = document.GetToleranceBandDocument())
        qrv::band::PresetNewBand(*band);
}

void CViewToleranceBandsDir::GetLibraryFolder(QString& folder, QString& extension) const
{
    std::string path;
    qrv::GetFolderSetting(7, path);
    folder = QString::fromStdString(path);
    extension = QStringLiteral("tolerance");
}

// --- Reference curves ----------------------------------------------------------------------------

CModelessTarvelCurvePropSheet::CModelessTarvelCurvePropSheet(CSrcDoc* document,
                                                             std::function<void(const UpdateHint&)> notify, QWidget* parent)
    : CModelessPropertySheet(
          [document]() -> CSubDocument* { return document ? document->GetTarvelCurveDocument() : nullptr; }, parent)
{
    // A curve document is handed over as a tolerance band document, so the same general page edits
    // both. This sheet adds no page later, which is why the notifier can be moved into the page
    // instead of being kept.
    AddPage(new CBandGeneralPage(
        [document]() -> CToleranceBandDocument* { return document ? document->GetTarvelCurveDocument() : nullptr; },
        std::move(notify), false));
}

CViewTarvelCurveSetup::CViewTarvelCurveSetup(const ViewContext& context, QWidget* parent) : CSheetView(context, parent)
{
    SetSheet([this] {
        return new CModelessTarvelCurvePropSheet(GetDocument(), [this](const UpdateHint& hint) { Notify(hint); });
    });
}

CSubDocument* CViewTarvelCurveSetup::SheetDocument() const
{
    return GetDocument() ? GetDocument()->GetTarvelCurveDocument() : nullptr;
}

// The curve sheet has a fixed set of pages, so the base view's handling is enough and no step like
// SetBand follows.
HintEffect CViewTarvelCurveSetup::OnUpdate(ISrcDocView* sender, const UpdateHint& hint)
{
    if (hint.id != 1 && hint.id != 2 && hint.id != 3)
        return HintEffect::ReadOnly;
    return CSheetView::OnUpdate(sender, hint);
}

CViewTarvelCurvesDir::CViewTarvelCurvesDir(const ViewContext& context, QWidget* parent)
    : CViewDirectoryTree(context, parent, 8)
{
}

void CViewTarvelCurvesDir::GetLibraryFolder(QString& folder, QString& extension) const
{
    std::string path;
    // The folder setting is number 6, while the constructor gives the tree 8; for bands both
    // numbers are 7, so neither can be derived from the other.
    qrv::GetFolderSetting(6, path);
    folder = QString::fromStdString(path);
    extension = QStringLiteral("tarvel");
}
