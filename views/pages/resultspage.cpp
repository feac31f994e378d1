/*
 * Fills a table with one row per probe that has readings and one column per result column of the
 * profile, and edits those columns. SetDocument works out which probe sits in which row, then
 * buildColumns and fillValues fill the table; later refreshes reuse that mapping and rewrite cells
 * in place. Table column 0 holds the probe's name, so result column k sits in table column k + 1,
 * and the selected column counts the same way. Column commands change the records in the profile
 * first and redraw afterwards, because titles and values are read back from there.
 */
#include "views/pages/resultspage.h"

#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/resultcolumn.h"
#include "data/samplereader.h"
#include "graph/records/annotation.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/controls/resultslistctrl.h"
#include "ui/controls/uitexts.h"
#include "views/pages/columndlg.h"
#include "views/results/columnstyle.h"
#include "views/results/resultstable.h"
#include "views/results/viewservices.h"
#include "ui/common/selectcolour.h"
#include "ui/controls/colorref.h"

#include <QResizeEvent>

#include <algorithm>

using namespace qrv::views;
using qrv::ui::ResourceText;

using qrv::ui::FromColorRef;
using qrv::ui::ToColorRef;

namespace {


}  // namespace

CProfileResultsPage::CProfileResultsPage(QWidget* parent)
    : CProfilePage(qrv::ui::DialogText(8605, 0, "Results"), 61990, parent), m_list(new CResultsListCtrl(this))
{
    m_list->setObjectName("results");
    m_list->SetUserLevel(GetUserLevel());
    m_nTemperatureUnit = GetDefaultTemperatureUnit();
    m_list->SetCommandSink([this](int id) {
        qrv::cmd::CmdMsg msg;
        OnCmdMsg(id, msg);
    });
    // Nothing is stored here: OnDocumentUpdate answers hint 324 with SaveHeaderLayout.
    m_list->SetHeaderChanged([this] { Notify(UpdateHint(324)); });
    connect(m_list, &CResultsListCtrl::stateImageClicked, this, &CProfileResultsPage::ToggleProbe);
    connect(m_list, &CResultsListCtrl::iconClicked, this, [this](int) { OnSelectProbeColour(); });
    connect(m_list, &CResultsListCtrl::labelEdited, this, [this](int row, const QString& text) {
        // The upper bound also keeps out the peak difference row, which follows the last probe row
        // and has no probe to rename.
        if (!m_pProfile || row < 0 || row >= int(m_rowToProbe.size()))
            return;
        if (CProbeDocument* layout = m_pProfile->GetProbeDocument())
            layout->SetProbeName(m_rowToProbe[size_t(row)], text.toStdString());
    });
    // A press on the header and a click in a cell both select the column, and the column commands
    // act on that selection.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionPressed, this,
            [this](int column) { m_list->SetSelectedColumn(column); });
    connect(m_list, &QTableWidget::cellClicked, this, [this](int, int column) { m_list->SetSelectedColumn(column); });
}

void CProfileResultsPage::resizeEvent(QResizeEvent* event)
{
    CProfilePage::resizeEvent(event);
    m_list->setGeometry(0, 0, width(), height());
}

int CProfileResultsPage::columnCount()
{
    // Option 4 + table index holds the number of result columns in use. A negative count is taken
    // as 0, so the vectors sized from it stay valid.
    return m_pProfile ? std::max(0, int(m_pProfile->GetOption(4 + m_nTableIndex))) : 0;
}

bool CProfileResultsPage::isHidden(int probe) const
{
    return std::find(m_hiddenProbes.begin(), m_hiddenProbes.end(), probe) != m_hiddenProbes.end();
}

int CProfileResultsPage::RowOfProbe(int probe) const
{
    // A result of -1 means the probe has no row, either because it has no readings or because it
    // is out of range.
    return probe >= 0 && probe < int(m_probeToRow.size()) ? m_probeToRow[size_t(probe)] : -1;
}

// Rebuilds the whole table for a profile. With rereadUnit false the page keeps the unit it shows
// now, so a unit set by SetTemperatureUnit outlasts a rebuild during a live run.
void CProfileResultsPage::SetDocument(CProfileDocument* profile, bool rereadUnit)
{
    if (!profile) {
        m_list->ResetColours();
        m_pProfile = nullptr;
        m_list->RemoveAll();
        // With both maps empty, RowOfProbe and probeOfRow refuse every probe and row, so late
        // clicks or hints find nothing to act on.
        m_probeToRow.clear();
        m_rowToProbe.clear();
        return;
    }
    m_pProfile = profile;
    bool stateChanged = false;
    {
        // Showing the table only reads: the mark stays unless a probe's
        // shown state really changes below.
        CSubDocument::PreserveModified keep(*profile);
        if (rereadUnit)
            m_nTemperatureUnit = profile->GetTemperatureUnit();
        m_hiddenProbes = profile->GetHiddenProbes();
        const int probes = profile->GetProbeCount();
        // One slot more than there are probes: the last one holds the row of the peak difference.
        // If probes 0, 2 and 3 of four have readings, m_rowToProbe is {0, 2, 3} and m_probeToRow
        // ends as {0, -1, 1, 2, 3}.
        m_probeToRow.assign(size_t(probes) + 1, -1);
        m_rowToProbe.clear();
        m_nFirstProbe = m_nLastProbe = -1;
        const int32_t samples = profile->GetSampleCount();
        // Readings up to here are examined below, so probesGainedReadings can start its next
        // search at this sample.
        m_nSamplesChecked = samples;
        {
            // This engine is gone before the values' own is made: two would
            // hold what they read of a large profile at once.
            CProfileResults engine(*profile);
            engine.SetSpan(0, samples);
            CProbeDocument* layout = profile->GetProbeDocument();
            for (int p = 0; p < probes; ++p) {
                // A maximum of 0 over the whole run counts as having no readings, and the probe
                // gets no row.
                const bool shown = engine.GetProbeMaximum(0, samples, p) != 0;
                if (shown) {
                    m_probeToRow[size_t(p)] = int(m_rowToProbe.size());
                    m_rowToProbe.push_back(p);
                    if (m_nFirstProbe < 0)
                        m_nFirstProbe = p;
                    m_nLastProbe = p;
                }
                // The layout is written only where its flag differs. Its own modified mark is
                // preserved; the change is reported through the profile's mark instead.
                if (layout && layout->IsResultProbe(p) != shown) {
                    CSubDocument::PreserveModified keepLayout(*layout);
                    layout->SetResultProbe(p, shown);
                    stateChanged = true;
                }
            }
        }
        m_probeToRow[size_t(probes)] = int(m_rowToProbe.size());
        m_list->ResetColours();
        m_list->AttachHeaderManager(profile);
        buildColumns();
        fillValues(kBuild);
        m_list->BuildProbeImageList(profile);
    }
    // This stands after the block because keep preserves the old mark until it goes out of scope.
    if (stateChanged)
        profile->SetModified(true);
}

void CProfileResultsPage::buildColumns()
{
    m_list->RemoveAll();
    // The markups that fillPeakDifference makes have 1 as their first key. A build adds them anew,
    // so the old ones have to go first or they would pile up.
    m_pProfile->RemoveAnnotation(1);
    m_list->InsertColumnEx(ResourceText(1169, "Name"), 0);
    const int columns = columnCount();
    for (int k = 0; k < columns; ++k) {
        CResultColumn column;
        std::string title;
        m_pProfile->GetResultColumnTitle(m_nTableIndex, k, column, title, m_nTemperatureUnit, 4);
        m_list->InsertColumnEx(QString::fromStdString(title), k + 1);
    }
    // The layout is restored once all columns exist. fillValues runs later and only widens, so a
    // stored width that is large enough survives.
    m_pProfile->RestoreHeaderLayout(m_list->HeaderLayout(), 19, m_nTableIndex);
}

void CProfileResultsPage::addColourPrefix(const CResultColumn& column, std::string& text) const
{
    const int32_t word = GetColumnColourWord(column, kColumnText);
    if (!text.empty() && text[0] != '@' && (word & 0x1000000))
        text = "@" + std::to_string(long(word & 0xFFFFFF)) + "@" + text;
}

// Writes the cells in one of three ways: kBuild also inserts the rows, kRefreshAll rewrites the
// value cells of existing rows, and kRefreshCurrent limits that to columns that follow the current
// zoom. The refresh modes need the rows and columns of an earlier build.
void CProfileResultsPage::fillValues(FillMode mode)
{
    if (!m_pProfile)
        return;
    CProfileResults engine(*m_pProfile);
    engine.SetSpan(0, m_pProfile->GetSampleCount());
    const int columns = columnCount();
    std::vector<CResultColumn> records(static_cast<size_t>(columns));
    std::vector<std::string> titles(static_cast<size_t>(columns));
    std::vector<int> peakColumns;
    for (int k = 0; k < columns; ++k) {
        m_pProfile->GetResultColumnTitle(m_nTableIndex, k, records[size_t(k)], titles[size_t(k)], m_nTemperatureUnit, 4);
        // Kind 9 columns are collected for the peak difference row, which exists only if there is
        // at least one of them.
        if (records[size_t(k)].GetKind() == 9)
            peakColumns.push_back(k);
    }
    // A zoom range of -1 is the current zoom, the one SetZoomAndRefresh changes. Columns with
    // another range keep their values when it moves, so they are not computed again.
    auto touches = [&](int k) { return mode != kRefreshCurrent || records[size_t(k)].GetZoomRange() == -1; };
    if (mode == kRefreshCurrent)
        for (int k = 0; k < columns; ++k)
            if (touches(k) && m_list->horizontalHeaderItem(k + 1))
                m_list->horizontalHeaderItem(k + 1)->setText(QString::fromStdString(titles[size_t(k)]));
    // Every title is shown whole, also over a width stored for a shorter
    // title (another language, another unit, another zoom).
    std::vector<int> widths(size_t(columns) + 1, 0);
    for (int c = 0; c <= columns; ++c)
        widths[size_t(c)] = std::max(m_list->columnWidth(c), m_list->TitleWidth(c));
    for (size_t row = 0; row < m_rowToProbe.size(); ++row) {
        const int p = m_rowToProbe[row];
        std::string name;
        m_pProfile->GetProbeName(p, name);
        if (mode == kBuild)
            m_list->InsertOrSetRow(int(row), 0, QString::fromStdString(name), isHidden(p) ? -2 : -1, p);
        UpdateProbeState(p);
        // The name beside the check box and the probe's icon, shown whole.
        widths[0] = std::max({widths[0], m_list->TextWidth(QString::fromStdString(name)) + 38,
                              m_list->CellWidth(int(row), 0)});
        for (int k = 0; k < columns; ++k) {
            if (!touches(k))
                continue;
            std::string text;
            engine.FormatColumnValue(records[size_t(k)], p, text, m_nTemperatureUnit);
            addColourPrefix(records[size_t(k)], text);
            m_list->SetCellText(int(row), k + 1, text);
            std::string shown;
            uint32_t colour = 0;
            SplitColourMarker(text, shown, colour);
            widths[size_t(k) + 1] = std::max(widths[size_t(k) + 1], m_list->TextWidth(QString::fromStdString(shown)) + 8);
        }
    }
    // Widths only grow. A column 60 wide whose longest value measures 64 becomes 72, and it stays
    // at 72 when the values get shorter.
    for (int c = 0; c <= columns; ++c)
        m_list->setColumnWidth(c, widths[size_t(c)]);
    // This comes last because it overwrites cells filled above, those of the coldest and hottest
    // probe, and widens columns starting from the widths just set.
    fillPeakDifference(engine, peakColumns, mode);
}

// For the kind 9 columns, finds the coldest and hottest probe, puts their texts into those probes'
// rows and the difference into the extra row below the probes. If the column asks for it, the
// difference is also marked in the graph.
void CProfileResultsPage::fillPeakDifference(CProfileResults& engine, const std::vector<int>& columns, FillMode mode)
{
    if (columns.empty())
        return;
    const int peakRow = int(m_rowToProbe.size());
    const QString label = ResourceText(1179, "Peak Difference");
    if (mode == kBuild)
        m_list->InsertOrSetRow(peakRow, 0, label, -2);
    // Texts are never shortened: the row's label and cells widen their columns.
    auto widen = [this](int column, const std::string& text) {
        std::string shown;
        uint32_t colour = 0;
        SplitColourMarker(text, shown, colour);
        const int width = m_list->TextWidth(QString::fromStdString(shown)) + 8;
        if (column >= 0 && width > m_list->columnWidth(column))
            m_list->setColumnWidth(column, width);
    };
    widen(0, label.toStdString() + "    ");
    m_list->setColumnWidth(0, std::max(m_list->columnWidth(0), m_list->CellWidth(peakRow, 0)));
    for (size_t i = 0; i < columns.size(); ++i) {
        const int k = columns[i];
        CResultColumn column;
        std::string title;
        m_pProfile->GetResultColumnTitle(m_nTableIndex, k, column, title, m_nTemperatureUnit, 4);
        // Outside a build only columns on the current zoom are computed again here. The index i
        // still counts the skipped ones, so each markup keeps the key it got in the build.
        if (mode != kBuild && column.GetZoomRange() != -1)
            continue;
        const PeakDifference peak = FindPeakDifference(engine, column, m_nTemperatureUnit, true);
        // A negative coldest probe means no pair was found; then there is no cell to rewrite and
        // no markup to draw, and only the difference text is set.
        if (peak.coldest >= 0) {
            std::string a = peak.coldestText, b = peak.hottestText;
            addColourPrefix(column, a);
            addColourPrefix(column, b);
            m_list->SetCellText(RowOfProbe(peak.coldest), k + 1, a);
            m_list->SetCellText(RowOfProbe(peak.hottest), k + 1, b);
            if (GetAutomaticMarkup(column)) {
                // The same bit as for text colours decides: the column's own markup colour if it
                // is set, otherwise the general setting.
                const int32_t word = GetColumnColourWord(column, kColumnMarkup);
                const qrv::Colour colour =
                    (word & 0x1000000) ? qrv::Colour(word & 0xFFFFFF) : qrv::GetColourSetting(ColumnColourSetting(kColumnMarkup));
                CGraphAnnotation markup;
                // The second key is the position among the peak columns, not the column index:
                // peak columns 2 and 5 get keys 0 and 1.
                markup.SetKey(1, int(i));
                // Both points share one time, which makes the line vertical, from the coldest to
                // the hottest value.
                markup.SetPoints(peak.seconds, peak.coldestValue, peak.seconds, peak.hottestValue);
                markup.SetLine(-1, 1, 3, colour, GetMarkupPenStyle(column));
                markup.SetText(GetLabelMarkups(column) ? title + "(" + peak.text + ")" : std::string(), colour);
                // After a build no markup with this key is left, so it is added; a refresh
                // replaces the one already there.
                if (mode == kBuild)
                    m_pProfile->AddAnnotation(markup);
                else
                    m_pProfile->SetAnnotation(markup);
            }
        }
        std::string text = peak.text;
        addColourPrefix(column, text);
        m_list->SetCellText(peakRow, k + 1, text);
        widen(k + 1, text);
    }
}

void CProfileResultsPage::UpdateProbeState(int probe)
{
    const int row = RowOfProbe(probe);
    if (row < 0 || !m_pProfile)
        return;
    CProbeDocument* layout = m_pProfile->GetProbeDocument();
    // Hidden wins over enabled: image 0 is a hidden probe, 1 a disabled one and 2 an enabled one.
    // Without a probe document the probe counts as enabled.
    if (isHidden(probe))
        m_list->SetStateImage(row, 0);
    else
        m_list->SetStateImage(row, layout && !layout->IsProbeEnabled(probe) ? 1 : 2);
}

void CProfileResultsPage::Refresh(CProfileDocument* profile)
{
    if (profile != m_pProfile) {
        SetDocument(profile, false);
    } else if (probesGainedReadings()) {
        // A live run: a probe whose first readings arrived only now (one
        // behind the leading edge shows its readings later) gets its row.
        SetDocument(profile, false);
        // SetDocument has just filled in every value, so a second fill would only repeat the work.
        return;
    }
    CSubDocument::PreserveModified keep(*profile);
    fillValues(kRefreshAll);
}

// Tells whether the rows no longer fit the profile. It also moves m_nSamplesChecked forward, so
// new readings are reported once only: the caller has to rebuild on true, as the next call skips
// these samples.
bool CProfileResultsPage::probesGainedReadings()
{
    if (!m_pProfile)
        return false;
    const int probes = std::max(0, m_pProfile->GetProbeCount());
    // The map has one slot more than there are probes, so a difference here means the number of
    // probes has changed.
    if (size_t(probes) + 1 != m_probeToRow.size())
        return true;
    // Only the new samples are looked at, so a long run costs no more per poll.
    const int32_t samples = m_pProfile->GetSampleCount();
    // With 500 samples checked and 520 now present, the search covers the 20 from 500 on. If the
    // count fell to 300, the start is pulled down to 300 and there is nothing to search.
    const int32_t from = std::clamp<int32_t>(m_nSamplesChecked, 0, samples);
    m_nSamplesChecked = samples;
    // Once each probe has its row, no reading can add another, so the engine is not even created.
    if (from == samples || m_rowToProbe.size() == size_t(probes))
        return false;
    CSubDocument::PreserveModified keep(*m_pProfile);
    CProfileResults engine(*m_pProfile);
    engine.SetSpan(from, samples);
    for (int p = 0; p < probes; ++p)
        if (m_probeToRow[size_t(p)] < 0 && engine.GetProbeMaximum(from, samples, p) != 0)
            return true;
    return false;
}

void CProfileResultsPage::SetZoomAndRefresh(const float* zoom)
{
    if (!m_pProfile)
        return;
    // The two values are the start and end of the zoom in seconds, stored as samples under index
    // -1, the current zoom. Null leaves the stored range alone and only fills the columns again.
    if (zoom) {
        CSampleReader reader(*m_pProfile);
        m_pProfile->SetZoomRange(-1, reader.SecondsToSample(zoom[0]), reader.SecondsToSample(zoom[1]));
    }
    fillValues(kRefreshCurrent);
}

void CProfileResultsPage::SetTemperatureUnit(int unit)
{
    // A hint 321 without a number falls back to the present unit and ends here.
    if (unit == m_nTemperatureUnit)
        return;
    m_nTemperatureUnit = unit;
    rebuild();
}

void CProfileResultsPage::SaveHeaderLayout()
{
    // The number 19 and the table index must match those in buildColumns, or the saved layout
    // would not be found again.
    if (m_pProfile)
        m_pProfile->SaveHeaderLayout(m_list->HeaderLayout(), 19, m_nTableIndex);
}

// Brings the table in line with a change announced by hint. Only 324 returns Stored, since it
// alone is answered by saving the header layout; ids not listed, such as the page's own 322,
// change nothing here.
HintEffect CProfileResultsPage::OnDocumentUpdate(const UpdateHint& hint)
{
    if (!m_pProfile)
        return HintEffect::ReadOnly;
    switch (hint.id) {
    case 199:
        m_list->ResetColours();
        m_list->BuildProbeImageList(m_pProfile);
        break;
    case 207:
        if (!hint.HasObject())
            fillValues(kRefreshCurrent);
        break;
    case 281: SetZoomAndRefresh(hint.Pointer<float>()); break;
    case 213:
        // A hint without a number gives probe -1, which has no row and is ignored.
        UpdateProbeState(int(hint.Number(-1)));
        m_list->BuildProbeImageList(m_pProfile);
        break;
    case 214: m_list->BuildProbeImageList(m_pProfile); break;
    case 320:
    case 333: rebuild(); break;
    case 321: SetTemperatureUnit(int(hint.Number(m_nTemperatureUnit))); break;
    case 324: SaveHeaderLayout(); return HintEffect::Stored;
    case 400:
        // The hidden probes come from the profile inside the hint; a hint that carries none is
        // passed over.
        if (const auto* profile = hint.Pointer<CProfileDocument>()) {
            m_hiddenProbes = profile->GetHiddenProbes();
            rebuild();
        }
        break;
    default: break;
    }
    return HintEffect::ReadOnly;
}

// Works out whether the command is possible, then either reports that to the menu or runs it.
// False is returned only for ids that do not belong to this page.
bool CProfileResultsPage::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    const int s = m_list->GetSelectedColumn();
    const int count = columnCount();
    const bool valueColumn = s >= 1 && s <= count;
    bool enabled = true;
    switch (id) {
    case ID_RESULT_NEW_COLUMN: enabled = GetUserLevel() > 0; break;
    case ID_RESULT_EDIT_COLUMN:
    case ID_RESULT_DELETE_COLUMN: enabled = valueColumn; break;
    case ID_RESULT_MOVE_LEFT:
    // Table columns 1 to count can move. With three result columns, 2 and 3 can go left and 1 and
    // 2 can go right; the name in column 0 stays put.
    case ID_RESULT_MOVE_FIRST: enabled = s > 1 && s <= count; break;
    case ID_RESULT_MOVE_RIGHT:
    case ID_RESULT_MOVE_LAST: enabled = s >= 1 && s <= count - 1; break;
    case ID_RESULT_GENERAL_MOVE: break;
    case ID_RESULT_EDIT_LABEL:
    case ID_RESULT_PROBE_COLOUR: enabled = m_list->GetHitRow() >= 0; break;
    default: return false;
    }
    if (msg.IsUpdate()) {
        if (msg.ui)
            msg.ui->Enable(enabled && m_pProfile);
        return true;
    }
    // A command that is disabled still counts as handled.
    if (!enabled || !m_pProfile)
        return true;
    switch (id) {
    case ID_RESULT_NEW_COLUMN: OnNewColumn(); break;
    case ID_RESULT_EDIT_COLUMN: OnEditColumn(); break;
    case ID_RESULT_DELETE_COLUMN: OnDeleteColumn(); break;
    case ID_RESULT_MOVE_LEFT:
        if (SwapColumns(s - 1, s)) {
            // The selection moves along with the column, so repeating the command carries the same
            // column further.
            m_list->SetSelectedColumn(s - 1);
            rebuild();
        }
        break;
    case ID_RESULT_MOVE_RIGHT:
        if (SwapColumns(s, s + 1)) {
            m_list->SetSelectedColumn(s + 1);
            rebuild();
        }
        break;
    case ID_RESULT_MOVE_FIRST:
        m_list->SetDropColumn(1);
        OnGeneralMove();
        break;
    case ID_RESULT_MOVE_LAST:
        // Here -2 stands for the last position, which OnGeneralMove turns into the column count.
        m_list->SetDropColumn(-2);
        OnGeneralMove();
        break;
    case ID_RESULT_GENERAL_MOVE: OnGeneralMove(); break;
    case ID_RESULT_EDIT_LABEL:
        if (qrv::HasProductFeature(24) && m_list->item(m_list->GetHitRow(), 0))
            m_list->editItem(m_list->item(m_list->GetHitRow(), 0));
        break;
    case ID_RESULT_PROBE_COLOUR: OnSelectProbeColour(); break;
    default: break;
    }
    return true;
}

bool CProfileResultsPage::RunColumnDialog(bool isNew, int column)
{
    CDlgColumn dialog(this);
    // The column counts from 0 without the name column; a new column passes -1.
    dialog.Init(m_pProfile, isNew, m_nTableIndex, column);
    return dialog.exec() == QDialog::Accepted;
}

bool CProfileResultsPage::PickColour(uint32_t current, uint32_t automatic, uint32_t& chosen)
{
    qrv::Colour colour = current & 0xFFFFFF;
    // The automatic choice is preselected when the current colour equals it in the low 24 bits.
    // The caller's chosen value is written only if the dialog is accepted.
    bool isAutomatic = colour == (automatic & 0xFFFFFF);
    if (!SelectColour(m_list, 1176, 1, automatic & 0xFFFFFF, colour, isAutomatic))
        return false;
    chosen = colour;
    return true;
}

void CProfileResultsPage::OnNewColumn()
{
    if (GetUserLevel() == 0 || !m_pProfile)
        return;
    if (!RunColumnDialog(true, -1))
        return;
    // The results are refreshed before the table reads them. The page rebuilds itself because its
    // own OnDocumentUpdate does nothing on hint 322, which is meant for the other views.
    m_pProfile->RefreshResults();
    rebuild();
    Notify(UpdateHint(322));
}

void CProfileResultsPage::OnEditColumn()
{
    if (GetUserLevel() == 0 || !m_pProfile)
        return;
    if (!RunColumnDialog(false, m_list->GetSelectedColumn() - 1))
        return;
    m_pProfile->RefreshResults();
    rebuild();
    Notify(UpdateHint(322));
}

void CProfileResultsPage::OnDeleteColumn()
{
    const int count = columnCount();
    const int index = m_list->GetSelectedColumn() - 1;
    if (!m_pProfile || index < 0 || index >= count)
        return;
    CResultColumn record;
    std::string title;
    m_pProfile->GetResultColumn(m_nTableIndex, index, record, title);
    // The kind is noted now, since the loop below reuses the record for the columns it moves.
    const bool wasPeak = record.GetKind() == 9;
    // Later columns move down one place before the count shrinks. Deleting index 1 of four copies
    // 2 to 1 and 3 to 2, and the count becomes 3.
    for (int n = index; n + 1 < count; ++n) {
        m_pProfile->GetResultColumn(m_nTableIndex, n + 1, record, title);
        m_pProfile->SetResultColumn(m_nTableIndex, n, record, title);
    }
    m_pProfile->SetOption(4 + m_nTableIndex, count - 1);
    m_list->removeColumn(index + 1);
    // The peak difference row goes only when the last column of kind 9 has gone.
    if (wasPeak) {
        bool anyPeak = false;
        for (int n = 0; n < count - 1 && !anyPeak; ++n) {
            m_pProfile->GetResultColumn(m_nTableIndex, n, record, title);
            anyPeak = record.GetKind() == 9;
        }
        const int peakRow = int(m_rowToProbe.size());
        if (!anyPeak && peakRow < m_list->rowCount())
            m_list->removeRow(peakRow);
    }
    m_list->SetSelectedColumn(-1);
    // The table column was taken out directly, so the stored layout is brought up to date here.
    SaveHeaderLayout();
    Notify(UpdateHint(322));
}

// Exchanges two result columns in the profile, given as table columns counted from 1. The table
// itself is left as it was, so a caller can do several swaps and rebuild once.
bool CProfileResultsPage::SwapColumns(int a, int b)
{
    const int count = columnCount();
    if (!m_pProfile || a < 1 || b < 1 || a - 1 >= count || b - 1 >= count)
        return false;
    CResultColumn ra, rb;
    std::string ta, tb;
    // Both records are read before either is written, otherwise one would be lost.
    m_pProfile->GetResultColumn(m_nTableIndex, a - 1, ra, ta);
    m_pProfile->GetResultColumn(m_nTableIndex, b - 1, rb, tb);
    m_pProfile->SetResultColumn(m_nTableIndex, a - 1, rb, tb);
    m_pProfile->SetResultColumn(m_nTableIndex, b - 1, ra, ta);
    return true;
}

void CProfileResultsPage::OnGeneralMove()
{
    const int count = columnCount();
    int target = m_list->GetDropColumn();
    if (target == -2)
        target = count;
    int s = m_list->GetSelectedColumn();
    if (!m_pProfile || count < s || s < 1 || target < 1)
        return;
    // The column travels by swaps with its neighbour, so those it passes keep their order: moving
    // A from 1 to 3 in A B C D gives B C A D. A target beyond the last column makes SwapColumns
    // fail, and the column stays at the end.
    while (s != target) {
        const int next = s < target ? s + 1 : s - 1;
        if (!SwapColumns(std::min(s, next), std::max(s, next)))
            break;
        s = next;
    }
    m_list->SetSelectedColumn(s);
    rebuild();
}

CProbeDocument* CProfileResultsPage::probeOfRow(int row, int& probe) const
{
    // The peak difference row fails this test as well. On null, probe may be unset, so callers
    // check the returned pointer first.
    if (!m_pProfile || row < 0 || row >= int(m_rowToProbe.size()))
        return nullptr;
    probe = m_pProfile->GetResultProbe(row);
    return m_pProfile->GetProbeDocument();
}

void CProfileResultsPage::ToggleProbe(int row)
{
    int probe = -1;
    CProbeDocument* layout = probeOfRow(row, probe);
    if (!layout)
        return;
    layout->SetProbeEnabled(probe, !layout->IsProbeEnabled(probe));
    // The layout is changed before the hint goes out, so views that react read the new state. The
    // page updates its own row too, because without a source document the hint reaches no one.
    Notify(UpdateHint(213, probe));
    UpdateProbeState(probe);
}

void CProfileResultsPage::OnSelectProbeColour()
{
    int probe = -1;
    CProbeDocument* layout = probeOfRow(m_list->GetHitRow(), probe);
    if (!layout)
        return;
    int flag = 0;
    const uint32_t current = layout->GetProbeColour(probe, flag);
    // The automatic colours repeat after 16 probes: probes 0 and 16 both use setting 4, and probe
    // 15 uses setting 19.
    const uint32_t automatic = qrv::GetColourSetting((probe % 16) + 4);
    uint32_t chosen = current;
    if (!PickColour(current, automatic, chosen))
        return;
    // Flag 0 marks the colour as automatic, also when the user picked that very colour by hand.
    layout->SetProbeColour(probe, chosen == automatic ? 0 : 1, chosen);
    Notify(UpdateHint(214, probe));
    m_list->BuildProbeImageList(m_pProfile);
}
