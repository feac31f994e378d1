/*
 * Three pages of a profile, each a single list that fills the page: readings, events and limits.
 * The first two hand the profile and the update hints on to their list. The limits page builds its
 * rows itself in SetDocument and keeps m_probeToRow and m_rowToProbe as the maps between probes
 * and rows. A click on a row's state image goes through ToggleLimitDisplay into the profile, then
 * back to the row and out as a hint.
 */
#include "views/pages/listpages.h"

#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "settings/units.h"
#include "ui/controls/headerlistwnd.h"
#include "ui/controls/resultslistctrl.h"
#include "ui/controls/uitexts.h"
#include "views/results/viewservices.h"

#include <QResizeEvent>

#include <algorithm>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

// --- Data -----------------------------------------------------------------------------

CProfileDataPage::CProfileDataPage(QWidget* parent)
    : CProfilePage(DialogText(8606, 0, "Data "), 62020, parent), m_list(new CHeaderListWnd2(this))
{
    m_list->setObjectName("readings");
    m_list->SetNotify([this](const UpdateHint& hint) { Notify(hint); });
}

void CProfileDataPage::resizeEvent(QResizeEvent* event)
{
    CProfilePage::resizeEvent(event);
    m_list->setGeometry(0, 0, width(), height());
}

void CProfileDataPage::SetProfile(CProfileDocument* profile)
{
    // Cleared while the list switches over, so that anything running in between finds no profile
    // in the page rather than the previous one.
    m_pProfile = nullptr;
    m_list->SetProfile(profile);
    m_pProfile = profile;
}

void CProfileDataPage::OnKillActive() { Notify(UpdateHint(323, -1)); }

HintEffect CProfileDataPage::OnDocumentUpdate(const UpdateHint& hint)
{
    switch (hint.id) {
    case 6: m_list->UpdateScrollRange(); break;
    case 207:
    case 213:
    case 214:
    case 215: m_list->Redraw(false, false); break;
    case 333: m_list->TimeFormatChanged(); break;
    case 321:
        m_list->SetTemperatureUnit(int(hint.Number(m_list->GetTemperatureUnit())));
        m_list->Redraw(false, false);
        break;
    case 329: m_list->SetTopRow(int(hint.Number(0))); break;
    default: break;
    }
    return HintEffect::ReadOnly;
}

// --- Events ---------------------------------------------------------------------------

CProfileAlarmsPage::CProfileAlarmsPage(QWidget* parent)
    : CProfilePage(DialogText(8639, 0, "Events"), 62035, parent), m_list(new CHeaderListWnd(this))
{
    m_list->setObjectName("events");
}

void CProfileAlarmsPage::resizeEvent(QResizeEvent* event)
{
    CProfilePage::resizeEvent(event);
    m_list->setGeometry(0, 0, width(), height());
}

void CProfileAlarmsPage::SetProfile(CProfileDocument* profile)
{
    m_pProfile = nullptr;
    m_list->SetProfile(profile);
    m_pProfile = profile;
}

void CProfileAlarmsPage::OnKillActive() { Notify(UpdateHint(323, -1)); }

HintEffect CProfileAlarmsPage::OnDocumentUpdate(const UpdateHint& hint)
{
    switch (hint.id) {
    case 207:
    case 213:
    case 214:
    case 215: m_list->Redraw(false, false); break;
    case 333: m_list->TimeFormatChanged(); break;
    case 321: m_list->SetTemperatureUnit(int(hint.Number(m_list->GetTemperatureUnit()))); break;
    case 329: m_list->SetTopRow(int(hint.Number(0))); break;
    default: break;
    }
    return HintEffect::ReadOnly;
}

// --- Limits ---------------------------------------------------------------------------

CProfileLimitsPage::CProfileLimitsPage(QWidget* parent)
    : CProfilePage(DialogText(8640, 0, "Limits"), 61990, parent), m_list(new CLimitsListCtrl(this))
{
    m_list->setObjectName("limits");
    // Used until SetDocument takes over the profile's own unit.
    m_nTemperatureUnit = qrv::views::GetDefaultTemperatureUnit();
    m_list->SetUserLevel(0);
    // A changed header is sent out as hint 324, and OnDocumentUpdate stores the layout in the
    // profile when that hint arrives.
    m_list->SetHeaderChanged([this] { Notify(UpdateHint(324)); });
    connect(m_list, &CResultsListCtrl::stateImageClicked, this, &CProfileLimitsPage::ToggleLimitDisplay);
}

void CProfileLimitsPage::resizeEvent(QResizeEvent* event)
{
    CProfilePage::resizeEvent(event);
    m_list->setGeometry(0, 0, width(), height());
}

bool CProfileLimitsPage::isHidden(int probe) const
{
    return std::find(m_hiddenProbes.begin(), m_hiddenProbes.end(), probe) != m_hiddenProbes.end();
}

bool CProfileLimitsPage::findLimit(int probe, Limit& limit) const
{
    if (!m_pProfile)
        return false;
    // The last probe index is the Delta T row. Its limit lives in the profile's info values and
    // not in the logger limits, and it has a single value; the 0 for high makes FormatLimit leave
    // that cell empty. The stored flag says hidden, so it is inverted here.
    if (probe == m_pProfile->GetProbeCount() - 1) {
        limit.low = uint32_t(m_pProfile->GetInfo(ZLM_DELTA_T_LIMIT));
        limit.high = 0;
        limit.enabled = m_pProfile->GetInfo(ZLM_DELTA_T_CHECKED) != 0;
        limit.shown = m_pProfile->GetInfo(ZLM_HIDE_DELTA_T_LINE) == 0;
        return true;
    }
    bool found = false;
    // The search does not stop at the first match: with several records for one probe the last one
    // counts. ToggleLimitDisplay picks its record the same way, so the row shows the record that a
    // click changes.
    for (const qrv::CLoggerLimit& record : m_pProfile->GetLoggerLimits())
        if (record.m_Probe == probe) {
            limit.low = record.m_Low;
            limit.high = record.m_High;
            limit.enabled = record.m_Enabled;
            limit.shown = record.m_ShowOnGraph;
            found = true;
        }
    return found;
}

QString CProfileLimitsPage::FormatLimit(bool enabled, uint32_t value) const
{
    if (value == 0)
        return {};
    if (!enabled)
        return "------";
    std::string text = "??";
    if (qrv::ReadingKind(value) == qrv::kReadingKindTemperature)
        qrv::FormatTemperature(text, value, m_nTemperatureUnit);
    else if (qrv::ReadingKind(value) == qrv::kReadingKindHumidity)
        qrv::FormatPercentReading(text, value);
    return QString::fromStdString(text);
}

void CProfileLimitsPage::SetDocument(CProfileDocument* profile, bool rereadUnit)
{
    m_pProfile = profile;
    m_list->RemoveAll();
    m_list->ResetColours();
    m_list->InsertColumnEx(ResourceText(1169, "Name"), 0);
    m_list->InsertColumnEx(DialogText(8640, 1001, "Enabled"), 1);
    m_list->InsertColumnEx(DialogText(8640, 1002, "Lo"), 2);
    m_list->InsertColumnEx(DialogText(8640, 1003, "Hi"), 3);
    // Both maps are emptied before the early returns, so that no click or hint can reach a row of
    // the previous profile.
    m_probeToRow.clear();
    m_rowToProbe.clear();
    if (!profile)
        return;
    CSubDocument::PreserveModified keep(*profile);
    // Hint 400 rebuilds the list with false here, which keeps the unit the page already shows.
    if (rereadUnit)
        m_nTemperatureUnit = profile->GetTemperatureUnit();
    m_hiddenProbes = profile->GetHiddenProbes();
    profile->RestoreHeaderLayout(m_list->HeaderLayout(), 29, 0);
    m_list->AttachHeaderManager(profile);
    const int probes = profile->GetProbeCount();
    // -1 marks a probe without a row, and UpdateProbeState skips it.
    m_probeToRow.assign(size_t(probes) + 1, -1);
    if (!profile->HasLoggerLimits())
        return;
    CProfileResults engine(*profile);
    const int32_t samples = profile->GetSampleCount();
    // A probe whose maximum over all samples is 0 gets no row, so row and probe numbers can
    // differ. With three probes and nothing for probe 1, m_rowToProbe is {0, 2} and m_probeToRow
    // is {0, -1, 1, 2}; the extra last entry is the row count.
    for (int p = 0; p < probes; ++p)
        if (engine.GetProbeMaximum(0, samples, p) != 0) {
            m_probeToRow[size_t(p)] = int(m_rowToProbe.size());
            m_rowToProbe.push_back(p);
        }
    m_probeToRow[size_t(probes)] = int(m_rowToProbe.size());
    // Starts from the restored widths and only grows, so a column the user made wide is not
    // narrowed.
    std::vector<int> widths(4);
    for (int c = 0; c < 4; ++c)
        widths[size_t(c)] = m_list->columnWidth(c);
    for (size_t row = 0; row < m_rowToProbe.size(); ++row) {
        const int p = m_rowToProbe[row];
        std::string name = "Delta T";
        if (p != probes - 1)
            profile->GetProbeName(p, name);
        m_list->InsertOrSetRow(int(row), 0, QString::fromStdString(name), isHidden(p) ? -2 : -1, p);
        widths[0] = std::max(widths[0], m_list->TextWidth(QString::fromStdString(name)) + 38);
        Limit limit;
        QString cells[3];
        if (!findLimit(p, limit)) {
            cells[0] = cells[1] = cells[2] = "N/A";
        } else {
            cells[0] = limit.enabled ? ResourceText(58020, "Yes") : ResourceText(58021, "No");
            cells[1] = FormatLimit(limit.enabled, limit.low);
            cells[2] = FormatLimit(limit.enabled, limit.high);
        }
        for (int c = 0; c < 3; ++c) {
            m_list->SetCellText(int(row), c + 1, cells[c].toStdString());
            widths[size_t(c) + 1] = std::max(widths[size_t(c) + 1], m_list->TextWidth(cells[c] + "XXX"));
        }
        // Needs the row and its m_probeToRow entry to exist, so it comes last.
        UpdateProbeState(p);
    }
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, widths[size_t(c)]);
    m_list->BuildProbeImageList(profile);
}

void CProfileLimitsPage::UpdateProbeState(int probe)
{
    // Covers numbers outside the map and probes without a row.
    if (probe < 0 || probe >= int(m_probeToRow.size()) || m_probeToRow[size_t(probe)] < 0)
        return;
    const int row = m_probeToRow[size_t(probe)];
    Limit limit;
    // State 0 stands for a probe with no limit, a hidden probe or a disabled limit; otherwise 2
    // means the limit is drawn on the graph and 1 that it is not.
    if (!findLimit(probe, limit) || isHidden(probe) || !limit.enabled)
        m_list->SetStateImage(row, 0);
    else
        m_list->SetStateImage(row, limit.shown ? 2 : 1);
}

void CProfileLimitsPage::ToggleLimitDisplay(int row)
{
    if (!m_pProfile || row < 0 || row >= int(m_rowToProbe.size()))
        return;
    const int probe = m_rowToProbe[size_t(row)];
    if (probe == m_pProfile->GetProbeCount() - 1) {
        const bool shown = m_pProfile->GetInfo(ZLM_HIDE_DELTA_T_LINE) == 0;
        // The info value means hidden, so a line that is shown now gets 1.
        m_pProfile->SetInfo(ZLM_HIDE_DELTA_T_LINE, shown ? 1 : 0);
    } else {
        qrv::CLoggerLimit* last = nullptr;
        for (qrv::CLoggerLimit& record : m_pProfile->GetLoggerLimits())
            if (record.m_Probe == probe)
                last = &record;
        if (!last)
            return;
        // The record is changed in place, so the profile has to be marked as modified separately.
        last->m_ShowOnGraph = !last->m_ShowOnGraph;
        m_pProfile->SetModified(true);
    }
    UpdateProbeState(probe);
    // The row is already up to date; the hint tells the others which probe changed. Hint 334
    // arriving here refreshes the row in the same way.
    Notify(UpdateHint(334, probe));
}

HintEffect CProfileLimitsPage::OnDocumentUpdate(const UpdateHint& hint)
{
    if (!m_pProfile)
        return HintEffect::ReadOnly;
    switch (hint.id) {
    // The one hint that makes this page write to the profile, hence the different result.
    case 324: m_pProfile->SaveHeaderLayout(m_list->HeaderLayout(), 29, 0); return HintEffect::Stored;
    case 334: UpdateProbeState(int(hint.Number(-1))); break;
    case 400:
        SetDocument(m_pProfile, false);
        break;
    default: break;
    }
    return HintEffect::ReadOnly;
}
