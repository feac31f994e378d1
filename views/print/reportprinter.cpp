/*
 * Lays out and draws the pages of a printed report: data, graph, results or events pages, or a
 * combined first page followed by script output and events. OnPreparePrinting picks the report
 * kind and counts the pages against a recording target, OnBeginPrinting loads the readings,
 * OnPrint draws one page, and OnEndPrinting drops what the job cached. The methods share the line
 * heights, margins, column widths and page groups held in members, so makeFonts and
 * LayoutReportPages have to run before anything is drawn. Measuring and drawing go through the
 * same header and table methods with a draw flag, which keeps the counted pages in step with the
 * printed ones.
 */
#include "views/print/reportprinter.h"

#include "data/measures.h"
#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/resultevents.h"
#include "data/samplereader.h"
#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "graph/base/graph.h"
#include "graph/base/printsettings.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/printsettings.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/controls/pictureobject.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/uitexts.h"
#include "views/graphview/graphkinds.h"
#include "views/graphview/graphview.h"
#include "views/results/resultstable.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace qrv::print {

namespace gdi = qrv::gdi;
using qrv::Rect;

namespace {

// Document strings are std::string in UTF-8, as QString::fromStdString reads them.
QString qs(const std::string& s) { return QString::fromStdString(s); }
QString txt(int id, const char* english) { return qrv::ui::ResourceText(id, english); }
// The pattern is taken by value and each %s in it gets the same value, so texts with two different
// values are filled by position instead.
QString fill(QString pattern, const QString& value) { return pattern.replace(QLatin1String("%s"), value); }

// A header or section background of this colour is not painted at all, which leaves the paper
// bare.
constexpr Colour kWhite = 0xFFFFFF;

// Report strings we add.
enum : int {
    IDS_FOOTER_RESULTS = 52400,
    IDS_FOOTER_EVENTS = 52401,
    IDS_FOOTER_DATA = 52402,
    IDS_EVENT_NUMBER = 52403,
    IDS_EVENT_START = 52404,
    IDS_EVENT_STOP = 52405,
    IDS_EVENT_ID = 52406,
    IDS_EVENT_DESCRIPTION = 52407,
    IDS_SCRIPT_OUTPUT = 52408,
};

// Width of the widest line in the font now selected in the DC, so the caller selects the font
// first. Needed for headings such as "Time\n (%s)", where measuring the whole string as one line
// would give too much.
int textWidth(gdi::DC& dc, const QString& text)
{
    int w = 0;
    for (const QString& line : text.split('\n'))
        w = std::max(w, dc.GetTextExtent(line).cx);
    return w;
}

// Uses the pen selected by the caller, so the thickness depends on where it is called.
void line(gdi::DC& dc, int x1, int y1, int x2, int y2)
{
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

// Takes a twentieth off each side: a width of 4000 loses 200 left and right and leaves 3600. The
// layout and the drawing of a table page both shrink the body this way, and their line counts
// agree only while both do.
Rect deflated(const Rect& r)
{
    const int dx = r.width() / 20, dy = r.height() / 20;
    return Rect{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}

}  // namespace

// One shared set of program callbacks, created at the first call. The code here tests each
// callback before calling it, so one that is not set only leaves its text or picture out.
ReportShell& Shell()
{
    static ReportShell shell;
    return shell;
}

// Sizes and face come from the settings, with 100, 80 and Arial when nothing is stored. The result
// is 1 whatever was read, so it tells the caller nothing about missing settings.
int ReadPrintFonts(int& big, int& small, std::string& face)
{
    big = ReadSettingInt("Settings", "Big Font Size", 100);
    small = ReadSettingInt("Settings", "Small Font Size", 80);
    face = ReadSettingString("Settings", "Font Name", "Arial");
    return 1;
}

PrintFonts ReadPrintFonts()
{
    PrintFonts f;
    ReadPrintFonts(f.big, f.small, f.face);
    return f;
}

// 0 leaves the choice of the first page's arrangement to the paper's shape; see PrintFirstPage.
int ReadPrintStyle() { return ReadSettingInt("Settings", "Style", 0); }

// Type 2 gives a twentieth and type 3 a tenth of the line height h, other types 1. A quotient of 0
// becomes the type number, so a low resolution still tells the kinds apart: h = 100 gives 5 and
// 10, h = 8 gives 2 and 3.
int GetPenWidth(int h, int type)
{
    const int w = type == 2 ? h / 20 : type == 3 ? h / 10 : 1;
    return w == 0 ? type : w;
}

// Draws only the outline: the null brush keeps the rectangle's inside from covering what is
// already on the page. Pen and brush are put back afterwards.
void FrameRect3(gdi::DC& dc, const Rect& r, int h, int type)
{
    const gdi::Pen old = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, GetPenWidth(h, type), 0));
    const gdi::Brush oldBrush = dc.SelectBrush(gdi::Brush::Null());
    dc.Rectangle(r);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(old);
}

// --- The job --------------------------------------------------------------------------

CReportPrinter::CReportPrinter(CViewGraphContainer& view)
    : m_pView(&view), m_pDoc(view.GetSrcDoc()), m_pGraph(view.GetGraph()), m_nGraphType(view.GetGraphType())
{
}

// Sets no view. The places that would use one test the pointer first; a multi-graph report then
// has only its upper graph, because the lower ones need the view as their host.
CReportPrinter::CReportPrinter(CSrcDoc* doc, CGraph* graph, int graphType)
    : m_pDoc(doc), m_pGraph(graph), m_nGraphType(graphType)
{
}

CReportPrinter::~CReportPrinter()
{
    // A view's graph lent to the pages forgets their font (it dies with this
    // job) and lays itself out for the view again at its next paint.
    if (m_pGraph)
        m_pGraph->SetTextLayout(nullptr, 0, 0);
    // The layout made for the printer must not stay on screen, so the view is told that its
    // content is out of date.
    if (m_pView)
        m_pView->InvalidateContent(true);
}

// Null without a document as well as without a profile, so callers need only the one test.
CProfileDocument* CReportPrinter::profile() const { return m_pDoc ? m_pDoc->GetProfileDocument() : nullptr; }

// Fixes what holds for the whole job, the temperature unit and the report kind, and then counts
// the pages. The results table is dropped because it was built with the previous unit.
bool CReportPrinter::OnPreparePrinting(CPrintInfo& info)
{
    m_groups.clear();
    m_titles.clear();
    // The graph's own unit comes first so that the report agrees with what is shown, then the
    // view's default, then 0.
    m_nUnit = m_pGraph ? m_pGraph->GetTemperatureUnit() : (m_pView ? m_pView->DefaultTemperatureUnit() : 0);
    // A forced kind of 0 or more wins over the one derived from the document; a negative value
    // means none is forced.
    m_nKind = m_nForcedKind >= 0 ? m_nForcedKind : CViewGraphContainer::GetReportKind(m_pDoc);
    m_pTable.reset();
    info.minPage = 1;
    // Measuring needs a DC with the printer's metrics but must not print, so the drawing goes to a
    // recording that is thrown away when the method returns.
    gdi::RecordingTarget nowhere;
    gdi::DC dc(nowhere, info.device);
    makeFonts(dc);
    m_margins = margins(dc);
    // The layout divides by the line heights and reads the margins, so it has to come after
    // makeFonts and margins.
    info.maxPage = LayoutReportPages(dc);
    return true;
}

// Sets both fonts and the line heights derived from them, which nearly all page geometry is
// measured in. It depends on the DC's resolution, so it runs again for each DC that is drawn to.
// The small font is left selected.
void CReportPrinter::makeFonts(gdi::DC& dc)
{
    const PrintFonts fonts = ReadPrintFonts();
    m_largeFont = dc.PointFont(fonts.big, qs(fonts.face));
    dc.SelectFont(m_largeFont);
    gdi::TextMetrics tm = dc.GetTextMetrics();
    // At least 1, because the line heights are used as divisors further on.
    m_nLH = std::max(1, tm.height + tm.externalLeading);
    m_smallFont = dc.PointFont(fonts.small, qs(fonts.face));
    dc.SelectFont(m_smallFont);
    tm = dc.GetTextMetrics();
    m_nSH = std::max(1, tm.height + tm.externalLeading);
    // Text lines the graph may reckon with: the page height less seven large lines. A height of
    // 6600 with lines of 100 gives (6600 - 700) / 100 = 59.
    m_nGraphTextLines = std::max(1, (dc.GetDeviceCaps(gdi::Cap::VertRes) - 7 * m_nLH) / m_nLH);
    m_bColour = qrv::graph::ReadPrintInColor() != 0;
}

// The DC here may differ from the one used for counting, so fonts and margins are taken again
// before the readings are loaded.
void CReportPrinter::OnBeginPrinting(gdi::DC& dc, CPrintInfo&)
{
    makeFonts(dc);
    m_margins = margins(dc);
    loadReadings();
}

// Fills one series per probe, in probe order, so that m_series can be indexed by probe number.
// Kinds other than 0 print no readings and leave the series empty.
void CReportPrinter::loadReadings()
{
    m_series.clear();
    m_nRows = 0;
    CProfileDocument* p = profile();
    if (!p || (m_nKind != 0))
        return;
    // Every probe's readings once for the whole job.
    CSubDocument::PreserveModified keep(*p);
    // Kept in a member for the job because PrintDataPage also takes its sample reader for the row
    // times.
    m_pResults = std::make_unique<CProfileResults>(*p);
    m_nRows = m_pResults->GetRowCount();
    for (int k = 0; k < p->GetProbeCount(); ++k)
        m_series.push_back(m_pResults->Readings(k));
}

// Drops the job's caches, among them the company details and logo, so that a later job reads them
// again. The fonts stay, since a graph may still hold a pointer to the large one until the
// destructor takes it back.
void CReportPrinter::OnEndPrinting(gdi::DC&, CPrintInfo&)
{
    m_series.clear();
    m_pResults.reset();
    m_pTable.reset();
    m_pCompany.reset();
    m_pLogo.reset();
    m_groups.clear();
    m_resultWidths.clear();
    m_resultPositions.clear();
    m_eventWidths.clear();
    m_eventPositions.clear();
    m_titles.clear();
}

void CReportPrinter::selectLarge(gdi::DC& dc) { dc.SelectFont(m_largeFont); }
void CReportPrinter::selectSmall(gdi::DC& dc) { dc.SelectFont(m_smallFont); }

// A metafile gets no margins: its page is a picture to be placed elsewhere, not a sheet of paper.
// Other devices use the margins stored for the graph view, whichever report is printed.
Rect CReportPrinter::margins(gdi::DC& dc) const
{
    if (dc.IsMetafile())
        return Rect{};
    return GetMarginRectForDC(kGraphViewClass, dc.Device());
}

// The page inside the margins, less one and a quarter large lines at the bottom for the footer.
// With a height of 6600, a bottom margin of 200 and lines of 100, the rectangle ends at 6600 - 125
// - 200 = 6275 and the footer stands on 6400.
Rect CReportPrinter::GetPrintRect(gdi::DC& dc) const
{
    const Rect m = m_margins;
    const int w = dc.GetDeviceCaps(gdi::Cap::HorzRes), h = dc.GetDeviceCaps(gdi::Cap::VertRes);
    return Rect{m.left, m.top, w - m.right, h - m_nLH * 5 / 4 - m.bottom};
}

// Leaves out the four large lines taken by the header block. The oven table is not taken off here;
// PrintPageHeader does that.
int CReportPrinter::GetBodyRect(gdi::DC& dc, Rect& r) const
{
    r = GetPrintRect(dc);
    r.top += 4 * m_nLH;
    return r.bottom;
}

// Draws one page from scratch: fonts, margins and layout are made again for this DC, then the
// header and footer, then the part that belongs to the report kind. Everything selected into the
// DC is undone by RestoreDC at the end.
void CReportPrinter::OnPrint(gdi::DC& dc, CPrintInfo& info)
{
    if (!m_pDoc)
        return;
    const int saved = dc.SaveDC();
    m_margins = margins(dc);
    makeFonts(dc);
    const int pages = LayoutReportPages(dc);
    // The printer's DC may give another page count than the preparation did, so the range is
    // corrected and a page past the end becomes the last one. A metafile leaves the caller's range
    // alone.
    if (!dc.IsMetafile()) {
        info.maxPage = pages;
        if (info.currentPage > pages)
            info.currentPage = pages;
    }
    // The header texts are drawn in the large font at normal weight, through a copy so that
    // m_largeFont keeps its own.
    gdi::Font normal = m_largeFont;
    normal.weight = 400;
    dc.SelectFont(normal);
    const int page = info.currentPage;
    // The body already excludes the header block and, where one is shown, the oven table. For page
    // 1 of kinds 3 and 4 nothing is drawn here, because PrintFirstPage places its own header.
    const Rect body = PrintPageHeader(dc, page, true);
    PrintPageFooter(dc, page);
    switch (m_nKind) {
    case 0: PrintDataPage(dc, page, body); break;
    case 1: PrintGraphPage(dc, body); break;
    case 2: PrintResultsPage(dc, body); break;
    // The page step has to match CountEventPages, which set m_nLines from the same body height.
    // With 43 lines a page holds 40 events, so page 2 starts at index 40, printed as number 41.
    case 5: PrintEventsPage(dc, (page - 1) * std::max(1, m_nLines - 3), body); break;
    case 3:
    case 4:
        if (page == 1) {
            // Kind 4 is the multi-graph form of the same first page.
            PrintFirstPage(dc, ReadPrintStyle(), m_nKind == 4);
        } else if (hasScriptPage() && page == 2) {
            PrintScriptOutputPage(dc, body);
        } else {
            // Events follow the script page if there is one: from page 3 with script output,
            // otherwise from page 2.
            const int firstEventPage = hasScriptPage() ? 3 : 2;
            layoutEvents(dc, body);
            PrintEventsPage(dc, (page - firstEventPage) * std::max(1, (body.height() / m_nSH) - 3), body);
        }
        break;
    default: break;
    }
    dc.RestoreDC(saved);
}

// --- Layout ------------------------------------------------------------------------------

bool CReportPrinter::hasScriptPage() const
{
    // Without a callback there is no script output and therefore no page for it.
    if (!Shell().scriptOutput)
        return false;
    const std::string text = Shell().scriptOutput();
    if (text.empty())
        return false;
    // More than one line, or a last line that is not empty.
    const size_t nl = text.find('\n');
    // In effect only an empty text and a single line feed give no page. "a", "a\n" and "\n\n" each
    // give one.
    return nl != std::string::npos ? nl + 1 < text.size() || text.find('\n', nl + 1) != std::string::npos || nl > 0
                                   : true;
}

// Computes the column layout the current kind needs and returns its page count, at least 1. It
// runs while preparing and again for each printed page, so it first clears the groups and widths
// of the previous run.
int CReportPrinter::LayoutReportPages(gdi::DC& dc)
{
    m_groups.clear();
    m_resultWidths.clear();
    m_resultPositions.clear();
    m_titles.clear();
    m_nBlocks = 1;
    int pages = 1;
    switch (m_nKind) {
    case 0:
        if (profile()) {
            layoutData(dc);
            const int32_t n = profile()->GetRowCount();
            // Rows that one page holds: the lines of a block times the blocks side by side, in 64
            // bits so that the product and the rounding cannot overflow.
            const int64_t rows = int64_t(m_nLines) * m_nBlocks;
            const int64_t chunks = std::max<int64_t>(1, (n + rows - 1) / rows);
            // Each chunk of rows is printed once per column group. 1000 rows at 50 lines and 2
            // blocks make 10 chunks; with 3 groups that is 30 pages. A profile without rows still
            // gets one chunk.
            pages = int(chunks * int64_t(std::max<size_t>(1, m_groups.size())));
        }
        break;
    case 1: pages = 1; break;
    case 2:
        layoutResults(dc);
        pages = 1;
        break;
    case 3:
    case 4:
        pages = hasScriptPage() ? 2 : 1;
        pages += CountEventPages(dc);
        // The event count comes first here but does not disturb the results layout, which keeps
        // its widths in members of its own.
        layoutResults(dc);
        break;
    case 5: pages = std::max(1, CountEventPages(dc)); break;
    default: break;
    }
    return pages;
}

// Decides how the readings table is spread over the paper: several blocks side by side when all
// columns fit, otherwise groups of probes on separate pages. Sets m_nLines, m_nBlocks and
// m_groups, which the page count and PrintDataPage both rely on. Column 0 is the time and column k
// is probe k - 1.
void CReportPrinter::layoutData(gdi::DC& dc)
{
    CProfileDocument* p = profile();
    // Page 2 stands for an ordinary page, and draw is false, so only the body left by the header
    // and oven table is measured.
    const Rect body = deflated(PrintPageHeader(dc, 2, false));
    const gdi::Font old = dc.SelectFont(m_smallFont);
    m_nLines = std::max(1, body.isEmpty() ? 1 : body.height() / m_nSH);
    const int columns = p->GetProbeCount() + 1;
    std::vector<int> widths(size_t(columns), 0);
    // Widths kept for the readings list on screen, scaled to the printer's font.
    const QFontMetrics screen{QFont()};
    const int screenLine = std::max(1, screen.height() + screen.leading());
    std::string hint;
    qrv::FormatDurationHint(hint, 1);
    for (int k = 0; k < columns; ++k) {
        int w = 0;
        {
            CSubDocument::PreserveModified keep(*p);
            // The stored width is in screen pixels and is scaled by the ratio of the line heights:
            // 80 pixels at a screen line of 16 and a printed line of 100 become 500. A negative
            // stored value counts as 0.
            w = int(int64_t(std::max(0, int(p->GetHeaderLayoutValue(20, 0, 0, k)))) * m_nSH / screenLine);
        }
        // No stored width: the time column takes its heading's width, a probe its name's with some
        // room.
        if (w == 0) {
            if (k == 0) {
                w = textWidth(dc, fill(txt(1187, "Time\n (%s)"), qs(hint)));
            } else {
                std::string name;
                p->GetProbeName(k - 1, name);
                // At least as wide as a reading: unnamed probes would
                // otherwise print their readings over each other.
                w = std::max(textWidth(dc, qs(name) + "XX"), textWidth(dc, QStringLiteral("-8888.8X")));
            }
        }
        widths[size_t(k)] = std::max(1, w);
    }
    int total = 0;
    for (int w : widths)
        total += w;
    // The last column's width is counted twice; the second share is the gap to the next block.
    // Widths of 300, 200 and 200 make a block of 900, so a body 2000 wide takes two.
    total += widths.back();
    ColumnGroup all;
    for (int k = 0, x = 0; k < columns; ++k) {
        all.columns.push_back(k);
        all.positions.push_back(x);
        x += widths[size_t(k)];
    }
    all.width = total;
    if (total <= body.width()) {
        m_nBlocks = std::max(1, body.width() / std::max(1, total));
        m_groups.push_back(std::move(all));
    } else {
        // Too wide for one block: the probes go over groups of pages, each
        // with the time column, so that every reading is printed once.
        m_nBlocks = 1;
        int k = 1;
        while (k < columns) {
            ColumnGroup g;
            g.columns.push_back(0);
            g.positions.push_back(0);
            int x = widths[0];
            // Takes at least one probe even if it is too wide, otherwise the outer loop would
            // never end.
            do {
                g.columns.push_back(k);
                g.positions.push_back(x);
                x += widths[size_t(k)];
                // A further probe has to fit with its gap, hence twice its width. With a time
                // column of 300, probes of 200 and a body of 1000, the second probe needs 500 +
                // 400 = 900 and fits; the third needs 700 + 400 = 1100 and starts the next group.
                ++k;
            } while (k < columns && x + widths[size_t(k)] + widths[size_t(k)] <= body.width());
            g.width = x + widths[size_t(g.columns.back())];
            m_groups.push_back(std::move(g));
        }
        // Reached only when there are no probes and the time column alone is too wide.
        if (m_groups.empty())
            m_groups.push_back(std::move(all));
    }
    dc.SelectFont(old);
}

const qrv::views::ResultsTable& CReportPrinter::resultsTable()
{
    // Built once per job: the layout of every page and the first page use it.
    if (!m_pTable) {
        // The table object is made even without a profile, so the returned reference is valid; it
        // is then simply not filled.
        m_pTable = std::make_unique<qrv::views::ResultsTable>();
        if (CProfileDocument* p = profile()) {
            CSubDocument::PreserveModified keep(*p);
            qrv::views::BuildResultsTable(p, *m_pTable, 0, m_nUnit);
        }
    }
    return *m_pTable;
}

// Gives each results column the wider of its heading in the large font and its widest cell in the
// small one, then places the columns one after another. Without a profile the widths stay empty,
// which PrintResultsTable takes as nothing to print.
void CReportPrinter::layoutResults(gdi::DC& dc)
{
    CProfileDocument* p = profile();
    if (!p)
        return;
    const qrv::views::ResultsTable& table = resultsTable();
    const int columns = table.columns;
    m_resultWidths.assign(size_t(columns), 0);
    m_resultPositions.assign(size_t(columns), 0);
    m_titles.assign(size_t(columns), QString());
    const gdi::Font old = dc.SelectFont(m_largeFont);
    for (int i = 0; i < columns; ++i) {
        std::string shown;
        uint32_t colour = 0;
        // Cells may carry a colour marker before their text; it is split off so that only the
        // visible text is measured.
        qrv::views::SplitColourMarker(table.rows > 0 ? table.At(0, i) : std::string(), shown, colour);
        m_titles[size_t(i)] = i == 0 ? txt(1169, "Name") : qs(shown);
        m_resultWidths[size_t(i)] = textWidth(dc, m_titles[size_t(i)] + "XX");
    }
    dc.SelectFont(m_smallFont);
    for (int i = 0; i < columns; ++i) {
        int w = 0;
        if (i == 0)
            w = textWidth(dc, txt(1179, "Peak Difference") + "XXX");
        for (int r = 1; r < table.rows; ++r) {
            std::string shown;
            uint32_t colour = 0;
            qrv::views::SplitColourMarker(table.At(r, i), shown, colour);
            // The first column gets extra room because PrintResultsTable moves its text right by
            // the width of "XX" for the colour swatch.
            w = std::max(w, textWidth(dc, qs(shown) + (i == 0 ? "XXXX" : "XX")));
        }
        m_resultWidths[size_t(i)] = std::max(m_resultWidths[size_t(i)], w);
    }
    for (int i = 1; i < columns; ++i)
        m_resultPositions[size_t(i)] = m_resultPositions[size_t(i - 1)] + m_resultWidths[size_t(i - 1)];
    dc.SelectFont(old);
}

// Column widths come from sample texts instead of the events, so they are the same on each page.
// The two time columns take the current date and time in the local short format as their pattern.
void CReportPrinter::layoutEvents(gdi::DC& dc, const Rect&)
{
    m_eventWidths.clear();
    m_eventPositions.clear();
    const gdi::Font old = dc.SelectFont(m_smallFont);
    const QString when = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) + "XXX";
    const QString samples[] = {"XXXXXX", when, when, "XXXXXXXXXXXXXXXXX", "XXXXXXXXXXXXXXXXXXXXXXXXX"};
    int x = dc.GetTextExtent("XX").cx;
    for (const QString& s : samples) {
        const int w = dc.GetTextExtent(s).cx;
        m_eventPositions.push_back(x);
        m_eventWidths.push_back(w);
        x += w;
    }
    dc.SelectFont(old);
}

// Returns 0 when there is no profile, no events or the feature is off, so that combined reports
// get no empty events page. It also sets m_nLines, from which OnPrint works out the first event of
// a page.
int CReportPrinter::CountEventPages(gdi::DC& dc)
{
    CProfileDocument* p = profile();
    if (!p || !qrv::HasProductFeature(14))
        return 0;
    // Asks for page 2, since page 1 of a combined report would be returned without the oven table
    // taken off.
    const Rect body = PrintPageHeader(dc, 2, false);
    layoutEvents(dc, body);
    const int n = int(p->GetEvents().size());
    m_nLines = std::max(1, body.height() / m_nSH);
    if (n <= 0)
        return 0;
    // Every page spends three lines on its heading.
    const int perPage = std::max(1, m_nLines - 3);
    // Rounds up: 81 events at 40 a page need (81 + 39) / 40 = 3 pages.
    return (n + perPage - 1) / perPage;
}

// --- Page parts --------------------------------------------------------------------------

bool CReportPrinter::hasOvenTable() const
{
    return m_pDoc && m_pDoc->GetOvenDocument() && (m_nGraphType == GraphType2D || m_nGraphType == GraphTypeDewPoint);
}

// Returns the area left for the page's content, and with draw set also prints the header block,
// oven table and frame. The result does not depend on draw, which is what lets the layout methods
// call it for measuring.
Rect CReportPrinter::PrintPageHeader(gdi::DC& dc, int page, bool draw)
{
    const Rect print = GetPrintRect(dc);
    Rect body = print;
    body.top += 4 * m_nLH;
    if (page == 1 && (m_nKind == 3 || m_nKind == 4))
        return body;
    // The limit keeps the middle column from starting further right than seven tenths of the
    // width.
    if (draw)
        PrintHeaderBlock(dc, print, print.left + print.width() * 7 / 10, m_bColour);
    // The oven table takes its room from the bottom of the body. A graph page gives that room to
    // the graph instead.
    if (hasOvenTable() && m_nKind != 1) {
        Rect below = print;
        below.top = body.top;
        body.bottom = PrintOvenTable(dc, below, draw);
    }
    if (draw)
        FrameRect3(dc, print, m_nSH, 3);
    return body;
}

// Stands on the bottom margin, in the strip that GetPrintRect leaves free. The report's name is
// added for kinds 0, 2 and 5 only.
void CReportPrinter::PrintPageFooter(gdi::DC& dc, int page)
{
    const Rect m = m_margins;
    const int w = dc.GetDeviceCaps(gdi::Cap::HorzRes), h = dc.GetDeviceCaps(gdi::Cap::VertRes);
    QString left = txt(1189, "%s  - Version: %s");
    const std::string copyright = Shell().copyrightText ? Shell().copyrightText() : std::string();
    const std::string version = Shell().versionText ? Shell().versionText() : std::string();
    left.replace(left.indexOf("%s"), 2, qs(copyright));
    left.replace(left.indexOf("%s"), 2, qs(version));
    if (m_nKind == 0)
        left += txt(IDS_FOOTER_DATA, " - Data Report");
    else if (m_nKind == 2)
        left += txt(IDS_FOOTER_RESULTS, " - Results Report");
    else if (m_nKind == 5)
        left += txt(IDS_FOOTER_EVENTS, " - Events Report");
    const unsigned oldAlign = dc.SetTextAlign(gdi::TextAlign::Left | gdi::TextAlign::Bottom);
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    dc.TextOut(m.left, h - m.bottom, left);
    dc.SetTextAlign(gdi::TextAlign::Right | gdi::TextAlign::Bottom);
    dc.TextOut(w - m.right, h - m.bottom, txt(1036, "Page %d").replace("%d", QString::number(page)));
    dc.SetTextAlign(oldAlign);
    dc.SetBkMode(oldMode);
}

namespace {

// The text shortened to the width with an ellipsis in its middle, keeping as
// much of both ends as fits (the file's name stays whole where it can).
QString elideMiddle(gdi::DC& dc, const QString& text, int width)
{
    if (textWidth(dc, text) <= width)
        return text;
    const QString dots = QStringLiteral("\u2026");
    int low = 0, high = int(text.size());  // characters kept: low fits, high does not
    auto shortened = [&](int kept) {
        // An odd number of kept characters favours the end: of 7, the first 3 and the last 4 stay.
        const int tail = (kept + 1) / 2;
        return text.left(kept - tail) + dots + text.right(tail);
    };
    // Not even the ellipsis fits, so nothing is shown.
    if (textWidth(dc, shortened(0)) > width)
        return QString();
    // Halves the range until low is the largest count found to fit. It ends because high - low
    // shrinks at each step.
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (textWidth(dc, shortened(mid)) <= width ? low : high) = mid;
    }
    return shortened(low);
}

}  // namespace

// Draws the label in the font the caller selected and the value behind it in the small font. The
// text is split at the first colon only, so the further colons of "Time: 10:30:00" stay in the
// value; without a colon the whole text is value.
void CReportPrinter::drawLabelValue(gdi::DC& dc, const Rect& cell, const QString& text, bool middle)
{
    const int colon = text.indexOf(':');
    const QString label = colon >= 0 ? text.left(colon + 1) : QString();
    const QString value = colon >= 0 ? text.mid(colon + 1) : text;
    Rect r = cell;
    int x = cell.left;
    if (!label.isEmpty()) {
        dc.DrawText(label, r, gdi::DT::Left | gdi::DT::VCenter | gdi::DT::SingleLine | gdi::DT::NoPrefix);
        x += dc.GetTextExtent(label).cx;
    }
    const gdi::Font old = dc.SelectFont(m_smallFont);
    // The right side is kept at or beyond x, so a label that fills the cell leaves a width of 0
    // and not a negative one.
    Rect v{x, cell.top, std::max(x, cell.right), cell.bottom};
    const QString shown = middle ? elideMiddle(dc, value, v.width()) : value;
    dc.DrawText(shown, v,
                gdi::DT::Left | gdi::DT::Bottom | gdi::DT::SingleLine | gdi::DT::NoPrefix | gdi::DT::EndEllipsis);
    dc.SelectFont(old);
}

// Draws the block of four large lines at the top of rect: the logo, then three columns of three
// texts. Returns the block's lower edge, where the caller's graph area begins.
int CReportPrinter::PrintHeaderBlock(gdi::DC& dc, const Rect& rect, int limit, bool colour)
{
    // Stored column by column: 0 to 2 company, site and file, 3 to 5 oven, setup and link, 6 to 8
    // date, time and operator. An entry left empty gives an empty cell.
    QString texts[9];
    // The company details and logo once per job.
    if (!m_pCompany) {
        m_pCompany = std::make_shared<CCompanyDetails>();
        LoadCompanyDetails(*m_pCompany);
        if (!m_pCompany->m_strLogo.empty()) {
            m_pLogo = std::make_shared<CPictureObject>();
            // A logo that fails to load is dropped and not tried again on later pages, because
            // m_pCompany is then already set.
            if (!m_pLogo->LoadFile(m_pCompany->m_strLogo))
                m_pLogo.reset();
        }
    }
    const CCompanyDetails& company = *m_pCompany;
    texts[0] = qs(company.m_strCompany);
    texts[1] = qs(company.m_strSite);
    if (m_pDoc) {
        const std::string& path = m_pDoc->GetPathName();
        // A path of more than 68 characters gives way to the document's title.
        texts[2] = fill(txt(1194, "File: %s"), qs(path.size() > 68 ? m_pDoc->GetTitle() : path));
    }
    if (qrv::HasProductFeature(7)) {
        COvenDocument* oven = m_pDoc ? m_pDoc->GetOvenDocument() : nullptr;
        COvenSetupDocument* setup = m_pDoc ? m_pDoc->GetOvenSetupDocument() : nullptr;
        texts[3] = oven ? fill(txt(1198, "Oven: %s"), qs(oven->GetName())) : txt(1191, "No oven");
        texts[4] = setup ? fill(txt(1199, "Setup: %s"), qs(setup->GetName())) : txt(1192, "No oven setup");
    }
    CProfileDocument* p = profile();
    if (qrv::HasProductFeature(8) && p) {
        std::string link;
        CSubDocument::PreserveModified hold(*p);
        if (p->GetLinkPath(1, link)) {
            qrv::StripResourceToken(link);
            texts[5] = qs(link);
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    texts[6] = fill(txt(1195, "Date: %s"), QLocale().toString(now.date(), QLocale::ShortFormat));
    texts[7] = fill(txt(1196, "Time: %s"), QLocale().toString(now.time(), QLocale::LongFormat));
    if (p) {
        std::string op;
        CSubDocument::PreserveModified hold(*p);
        p->GetInfoText(1, op);
        // With a profile the name stored in it is printed, even if empty; only without one is it
        // the current user's.
        texts[8] = qs(op);
    } else {
        std::string who;
        GetComputerUserName(who);
        texts[8] = qs(who);
    }

    const int height = 4 * m_nLH;
    const Rect block{rect.left, rect.top, rect.right, rect.top + height};
    const Colour oldText = dc.GetTextColor();
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    if (colour) {
        const Colour back = GetColourSetting(53);
        if (back != kWhite)
            dc.FillSolidRect(block, back);
        dc.SetTextColor(GetColourSetting(52));
    }
    int widths[3] = {0, 0, 0};
    // Measured in the font selected by the caller, with one large line height added as room.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            widths[c] = std::max(widths[c], textWidth(dc, texts[c * 3 + r]) + m_nLH);
    const int logo = 10 * m_nLH;
    if (m_pLogo)
        m_pLogo->DrawSimple(dc, Rect{rect.left + 2, block.top + 2, rect.left + logo - 2, block.bottom - 2},
                            company.m_nStretch != 0);
    int x[3];
    x[0] = rect.left + logo;
    x[2] = rect.right - widths[2];
    // The right column is placed first, from the right edge; the middle one ends before it, starts
    // no further right than limit, and never runs into the logo. With edges 0 and 5000, lines of
    // 100, widths of 1200 and 900 and a limit of 3500, the columns start at 1000, 2900 and 4100.
    x[1] = std::max(x[0], std::min(x[2] - widths[1], limit));
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            // A text too long for its column is shortened to end before the
            // next column: a path in its middle, other texts at their end.
            const int right = c < 2 ? std::min(x[c] + widths[c], x[c + 1] - m_nLH / 4) : x[c] + widths[c];
            const Rect cell{x[c] + m_nLH / 2, block.top + r * height / 3, right, block.top + (r + 1) * height / 3};
            // Only the file entry is shortened in its middle, so that the file's name at the end
            // stays readable.
            drawLabelValue(dc, cell, texts[c * 3 + r], c == 0 && r == 2);
        }
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, GetPenWidth(m_nSH, 2), 0));
    line(dc, rect.left, block.bottom, rect.right, block.bottom);
    for (int c = 0; c < 3; ++c)
        line(dc, x[c], block.top, x[c], block.bottom);
    line(dc, rect.left + logo, block.top + height / 3, rect.right, block.top + height / 3);
    line(dc, rect.left + logo, block.top + 2 * height / 3, rect.right, block.top + 2 * height / 3);
    dc.SelectPen(oldPen);
    dc.SetTextColor(oldText);
    dc.SetBkMode(oldMode);
    return block.bottom;
}

// Sets the table of zones against controls on the bottom edge of rect and returns its top, or the
// bottom edge when there is no oven. The top follows from the number of controls and the small
// line height alone, so measuring and drawing give the same value.
int CReportPrinter::PrintOvenTable(gdi::DC& dc, const Rect& rect, bool draw)
{
    COvenDocument* oven = m_pDoc ? m_pDoc->GetOvenDocument() : nullptr;
    COvenSetupDocument* setup = m_pDoc ? m_pDoc->GetOvenSetupDocument() : nullptr;
    if (!oven)
        return rect.bottom;
    std::optional<CSubDocument::PreserveModified> keepOven, keepSetup;
    keepOven.emplace(*oven);
    if (setup)
        keepSetup.emplace(*setup);
    const int zones = oven->GetZoneCount();
    const int controls = oven->GetControlsPerZone();
    const gdi::Font old = dc.SelectFont(m_smallFont);
    std::vector<QString> names(static_cast<size_t>(controls));
    int first = 0;
    for (int j = 0; j < controls; ++j) {
        std::string name;
        oven->GetControlName(j + 1, name);
        // The first column ends up at least as wide as each control name.
        names[size_t(j)] = qs(name);
        const int w = dc.GetTextExtent(names[size_t(j)]).cx;
        if (first < w)
            first = w * 3 / 2;
    }
    std::vector<QString> labels(static_cast<size_t>(zones));
    std::vector<std::vector<QString>> values(static_cast<size_t>(zones), std::vector<QString>(static_cast<size_t>(controls)));
    std::vector<int> widths(size_t(zones) + 1, 0);
    widths[0] = first;
    for (int z = 0; z < zones; ++z) {
        std::string label;
        oven->GetZoneLabel(z + 1, label, 2);
        labels[size_t(z)] = qs(label);
        int w = 2 * dc.GetTextExtent(labels[size_t(z)]).cx;
        for (int j = 0; j < controls; ++j) {
            int32_t value = 0;
            // Without a setup or a setting the cell stays empty and does not widen the column.
            if (!setup || !setup->GetEffectiveControlSetting(z, j, value))
                continue;
            QString text;
            switch (oven->GetControlType(j + 1)) {
            case 0: text = qs(qrv::FormatTemperature(qrv::ReadingWord(value), m_nUnit)); break;
            case 1: text = value ? txt(1201, "On") : txt(1200, "Off"); break;
            default: text = QString::number(value); break;
            }
            values[size_t(z)][size_t(j)] = text;
            w = std::max(w, dc.GetTextExtent(text).cx);
        }
        widths[size_t(z) + 1] = w;
    }
    const int left = rect.left + 3 * m_nLH;
    const int top = rect.bottom - (controls + 3) * m_nSH;
    // The table has controls + 2 rows: heading, controls and line speed. They share controls + 3
    // small lines, which gives each some air: 3 controls at a line height of 100 make 600 / 5 =
    // 120 per row.
    const int rowHeight = std::max(1, (rect.bottom - top) / (controls + 2));
    // Everything above only measures. The font has to go back on this early exit too.
    if (!draw) {
        dc.SelectFont(old);
        return top;
    }
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    const Colour oldText = dc.GetTextColor();
    // One edge more than there are columns, so that the last column's right side can be read as
    // the next edge.
    std::vector<int> xs(size_t(zones) + 2, left);
    for (int c = 0; c <= zones; ++c)
        xs[size_t(c) + 1] = xs[size_t(c)] + widths[size_t(c)];
    auto cell = [&](int c, int r) { return Rect{xs[size_t(c)], top + r * rowHeight, xs[size_t(c) + 1], top + (r + 1) * rowHeight}; };
    const unsigned one = gdi::DT::SingleLine | gdi::DT::VCenter | gdi::DT::NoPrefix;
    for (int c = 0; c <= zones; ++c)
        for (int r = 0; r <= controls; ++r) {
            Rect box = cell(c, r);
            const bool heading = r == 0 || c == 0;
            if (heading && m_bColour) {
                dc.FillSolidRect(box, GetColourSetting(50));
                dc.SetTextColor(GetColourSetting(49));
            } else {
                dc.SetTextColor(0);
            }
            if (r == 0 && c > 0) {
                dc.DrawText(labels[size_t(c - 1)], box, one | gdi::DT::Center);
            } else if (c == 0 && r > 0) {
                box.left += m_nSH / 2;
                dc.DrawText(names[size_t(r - 1)], box, one | gdi::DT::Left);
            } else if (r > 0 && c > 0) {
                box.right -= m_nSH / 2;
                dc.DrawText(values[size_t(c - 1)][size_t(r - 1)], box, one | gdi::DT::Right);
            }
        }
    const int bottom = top + (controls + 1) * rowHeight;
    // Without a line speed the last row is left blank, but its space stays reserved, since the
    // returned top does not change.
    const int tableBottom = setup && setup->GetLineSpeed() > 0 ? bottom + rowHeight : bottom;
    for (size_t c = 0; c < xs.size(); ++c)
        line(dc, xs[c], top, xs[c], bottom);
    for (int r = 0; r <= controls + 1; ++r)
        line(dc, left, top + r * rowHeight, xs.back(), top + r * rowHeight);
    if (setup && setup->GetLineSpeed() > 0) {
        std::string speed, unit;
        qrv::FormatSpeed(speed, setup->GetLineSpeed(), oven->GetDistanceUnit(), setup->GetLineSpeedUnit(),
                         setup->GetLineSpeedPrecision());
        qrv::FormatSpeedUnitText(unit, oven->GetDistanceUnit(), setup->GetLineSpeedUnit());
        QString text = txt(1202, "Line Speed: %s %s");
        text.replace(text.indexOf("%s"), 2, qs(speed));
        text.replace(text.indexOf("%s"), 2, qs(unit));
        // The speed text may run past the table's last column as far as the given rectangle,
        // because a table of few zones would be too narrow for it.
        Rect box{left + m_nSH / 2, bottom, std::max(xs.back(), rect.right), tableBottom};
        dc.SetTextColor(0);
        dc.DrawText(text, box, one | gdi::DT::Left);
    }
    dc.SetTextColor(oldText);
    dc.SetBkMode(oldMode);
    dc.SelectFont(old);
    return top;
}

// --- Table pages ---------------------------------------------------------------------

void CReportPrinter::PrintDataPage(gdi::DC& dc, int page, Rect body)
{
    CProfileDocument* p = profile();
    if (!p || m_groups.empty())
        return;
    // Loads the readings now if the page is drawn without their having been loaded at the start of
    // the job.
    if (m_series.empty() && m_nRows == 0)
        loadReadings();
    // Must shrink the body just as layoutData did, or m_nLines would not match the page.
    body = deflated(body);
    const int64_t perPage = int64_t(m_nLines) * m_nBlocks;
    const int groups = int(m_groups.size());
    const int64_t chunk = (page - 1) / groups;
    // With 3 groups, page 5 gives chunk 4 / 3 = 1 and group 4 % 3 = 1: the second chunk of rows,
    // with the second group of probes.
    const ColumnGroup& g = m_groups[size_t((page - 1) % groups)];
    const int64_t first = chunk * perPage;
    const gdi::Font old = dc.SelectFont(m_smallFont);
    body.top += m_nSH / 2;
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    std::string hint;
    qrv::FormatDurationHint(hint, 1);
    const QString timeHeading = fill(txt(1187, "Time\n (%s)"), qs(hint));
    const unsigned one = gdi::DT::SingleLine | gdi::DT::NoPrefix | gdi::DT::NoClip;
    const int32_t rows = m_nRows;
    CSampleReader& reader = m_pResults->GetReader();
    auto cellOf = [&](size_t index, int64_t row) {
        const int x = int(row / m_nLines) * g.width + g.positions[index];
        const int y = int(row % m_nLines) * m_nSH;
        const int column = g.columns[index];
        // The last column's share of the group width includes the gap after it, so half is taken
        // off: with a width of 900 and a position of 500, 200 remain.
        const int width = index + 1 < g.positions.size() ? g.positions[index + 1] - g.positions[index]
                                                         : g.width - g.positions[index] - (g.width - g.positions[index]) / 2;
        (void)column;
        return Rect{body.left + x, body.top + y, body.left + x + width, body.top + y + m_nSH};
    };
    for (size_t index = 1; index < g.columns.size(); ++index) {
        const int probe = g.columns[index] - 1;
        std::string name;
        p->GetProbeName(probe, name);
        for (int k = 0; k < m_nBlocks; ++k) {
            // The time column belongs to no probe, so its heading and values are drawn along with
            // the first probe, once for each block.
            if (index == 1) {
                Rect r = cellOf(0, int64_t(k) * m_nLines);
                // The headings stand above the first row, in the border left by shrinking the
                // body: the time takes two lines, a probe's name one.
                r.top -= 2 * m_nSH;
                r.bottom = r.top + 2 * m_nSH;
                dc.DrawText(timeHeading, r, gdi::DT::Left | gdi::DT::NoPrefix | gdi::DT::NoClip);
            }
            Rect r = cellOf(index, int64_t(k) * m_nLines);
            r.top -= m_nSH;
            r.bottom -= m_nSH;
            dc.DrawText(qs(name), r, gdi::DT::Right | one);
        }
        const CProfileResults::RowReadings& series = m_series[size_t(probe)];
        // Stops at the end of the data, which leaves the last page partly empty.
        for (int64_t i = 0; i < perPage && first + i < rows; ++i) {
            const int32_t row = int32_t(first + i);
            if (index == 1) {
                int64_t hundredths = 0;
                int32_t rest = 0;
                std::string time;
                if (reader.GetRowTimeSplit(row, hundredths, rest)) {
                    p->FormatSampleTime(hundredths, 1, 1, time);
                    if (rest != 0) {
                        char tail[16];
                        // The rest is padded to three digits, so 7 is added as ".007".
                        std::snprintf(tail, sizeof tail, ".%3.3d", int(rest));
                        time += tail;
                    }
                }
                Rect r = cellOf(0, i);
                dc.DrawText(qs(time), r, gdi::DT::Left | one);
            }
            const qrv::ReadingWord w = series.at(row);
            // A row without a reading stays blank in this probe's column; its time is still
            // printed.
            if (w == qrv::kReadingNoValue)
                continue;
            std::string text;
            qrv::FormatReading(w, text, m_nUnit);
            Rect r = cellOf(index, i);
            dc.DrawText(qs(text), r, gdi::DT::Right | one);
        }
    }
    dc.SetBkMode(oldMode);
    dc.SelectFont(old);
}

void CReportPrinter::PrintGraphPage(gdi::DC& dc, const Rect& body)
{
    if (!m_pGraph)
        return;
    // The graph keeps the address of m_largeFont, a member of this job, which is why the
    // destructor takes it back.
    m_pGraph->SetTextLayout(&m_largeFont, m_nLH, m_nGraphTextLines);
    m_pGraph->Paint(dc, m_pDoc, body, 1);
}

void CReportPrinter::PrintResultsPage(gdi::DC& dc, Rect body)
{
    body = deflated(body);
    PrintResultsTable(dc, body.left, body.top, body.right, body.bottom, 1 | 2 | 4 | 8 | 32 | 64 | 128);
}

// Draws the results with the widths from layoutResults. Flags: 1 a second frame inside the first,
// 2 filled headings, 4 filled names, 8 probe colour swatches, 32 the frame, 64 a line at the right
// edge, 128 shading of alternate rows. Returns the right end of the columns even where it lies
// beyond right, so that the caller can tell whether the table reaches under its neighbour; with
// nothing to print it returns left.
int CReportPrinter::PrintResultsTable(gdi::DC& dc, int left, int top, int right, int bottom, unsigned flags)
{
    (void)bottom;
    CProfileDocument* p = profile();
    if (!p || m_resultWidths.empty())
        return left;
    // Without colour printing the fills are dropped, while the swatches stay.
    if (!m_bColour)
        flags &= ~(2u | 4u | 128u);
    const qrv::views::ResultsTable& table = resultsTable();
    const int C = std::min<int>(table.columns, int(m_resultWidths.size()));
    const int k = table.probeRows;
    // The heading, one row per probe and one row after them.
    const int R = k + 2;
    const int x0 = left + 4;
    // The heading is two lines high and the other rows one: 6 probes give 8 rows and 9 lines.
    // PrintFirstPage reserves its (k + 3) lines to match.
    const int tableBottom = top + m_nLH + R * m_nLH;
    const int lastRight = x0 + m_resultPositions[size_t(C - 1)] + m_resultWidths[size_t(C - 1)];
    const int rightEdge = std::min(right, lastRight);
    auto rowTop = [&](int i) { return i == 0 ? top : top + (i + 1) * m_nLH; };
    auto rowBottom = [&](int i) { return i == 0 ? top + 2 * m_nLH : top + (i + 2) * m_nLH; };
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    const Colour oldText = dc.GetTextColor();
    const gdi::Font oldFont = dc.SelectFont(m_smallFont);
    if (flags & 128)
        for (int i = 1; i < R; i += 2)
            if (i % 2 == 1)
                dc.FillSolidRect(Rect{x0 + 1, rowTop(i), rightEdge, rowBottom(i)}, GetColourSetting(51));
    const unsigned one = gdi::DT::SingleLine | gdi::DT::VCenter | gdi::DT::NoPrefix;
    CProbeDocument* layout = p->GetProbeDocument();
    for (int i = 0; i < R && i < table.rows; ++i)
        for (int c = 0; c < C; ++c) {
            Rect cell{x0 + m_resultPositions[size_t(c)], rowTop(i), x0 + m_resultPositions[size_t(c)] + m_resultWidths[size_t(c)],
                      rowBottom(i)};
            std::string shown;
            uint32_t marker = 0;
            // A marked cell is printed in its marker's colour, others in black. A filled heading
            // or name cell overrides both.
            const bool coloured = qrv::views::SplitColourMarker(table.At(i, c), shown, marker);
            QString text = i == 0 ? m_titles[size_t(c)] : qs(shown);
            Colour colour = coloured ? marker : 0;
            if ((i == 0 && (flags & 2)) || (c == 0 && (flags & 4))) {
                dc.FillSolidRect(cell, GetColourSetting(50));
                colour = GetColourSetting(49);
            }
            dc.SetTextColor(colour);
            if (i == 0) {
                dc.SelectFont(m_largeFont);
                dc.DrawText(text, cell, one | gdi::DT::Center);
                dc.SelectFont(m_smallFont);
            } else if (c == 0) {
                // The row after the probes has no probe of its own and so gets no swatch.
                if ((flags & 8) && i <= k && layout) {
                    const int probe = p->GetResultProbe(i - 1);
                    const qrv::Size xx = dc.GetTextExtent("XX");
                    Rect swatch{cell.left, cell.top + (cell.height() - xx.cy) / 2, cell.left + xx.cx,
                                cell.top + (cell.height() - xx.cy) / 2 + xx.cy};
                    // The swatch is a fifth smaller on each side, so that those of neighbouring
                    // rows do not touch.
                    swatch = Rect{swatch.left + xx.cx / 5, swatch.top + xx.cy / 5, swatch.right - xx.cx / 5,
                                  swatch.bottom - xx.cy / 5};
                    int flag = 0;
                    // A disabled probe is shown in grey.
                    const Colour probeColour =
                        layout->IsProbeEnabled(probe) ? layout->GetProbeColour(probe, flag) : qrv::rgb(128, 128, 128);
                    dc.FillSolidRect(swatch, probeColour);
                    FrameRect3(dc, swatch, 1, 1);
                    // Moves the name behind the swatch.
                    cell.left += xx.cx;
                }
                dc.DrawText(text, cell, one | gdi::DT::Left);
            } else {
                cell.right -= m_nLH / 2;
                dc.DrawText(text, cell, one | gdi::DT::Right);
            }
        }
    dc.SetTextColor(oldText);
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 1, 0));
    line(dc, left, top + 2 * m_nLH, rightEdge, top + 2 * m_nLH);
    if (flags & 64)
        line(dc, rightEdge, top, rightEdge, tableBottom);
    if (flags & 32) {
        FrameRect3(dc, Rect{left, top, rightEdge, tableBottom}, m_nSH, 1);
        if (flags & 1)
            FrameRect3(dc, Rect{left + 4, top + 4, rightEdge - 4, tableBottom - 4}, m_nSH, 1);
    }
    for (int c = 1; c < C; ++c)
        line(dc, x0 + m_resultPositions[size_t(c)], top, x0 + m_resultPositions[size_t(c)], tableBottom);
    dc.SelectPen(oldPen);
    dc.SelectFont(oldFont);
    dc.SetBkMode(oldMode);
    return lastRight;
}

// Prints the events from index firstEvent on, as many as fit below the heading. The caller works
// out firstEvent from the same lines per page; a different figure would repeat or skip events
// between pages.
void CReportPrinter::PrintEventsPage(gdi::DC& dc, int firstEvent, const Rect& body)
{
    CProfileDocument* p = profile();
    // The widths may already be there from the page count.
    if (m_eventWidths.empty())
        layoutEvents(dc, body);
    if (!p || !qrv::HasProductFeature(14))
        return;
    const int perPage = std::max(1, body.height() / m_nSH - 3);
    const gdi::Font old = dc.SelectFont(m_smallFont);
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    const int X = dc.GetTextExtent("X").cx;
    auto cell = [&](int c, int row) {
        return Rect{body.left + m_eventPositions[size_t(c)], body.top + row * m_nSH,
                    body.left + m_eventPositions[size_t(c)] + m_eventWidths[size_t(c)], body.top + (row + 1) * m_nSH};
    };
    const unsigned one = gdi::DT::SingleLine | gdi::DT::VCenter | gdi::DT::NoPrefix;
    // Heading.
    const QString titles[] = {txt(IDS_EVENT_NUMBER, " #  "), txt(IDS_EVENT_START, "  Start"), txt(IDS_EVENT_STOP, "  Stop"),
                              txt(IDS_EVENT_ID, "  Id"), txt(IDS_EVENT_DESCRIPTION, "  Description")};
    for (int c = 0; c < 5; ++c) {
        Rect r = cell(c, 0);
        r.top += m_nLH / 2;
        r.bottom += m_nLH / 2 + m_nLH;
        if (c == 4)
            r.right = body.right;
        dc.DrawText(titles[c], r, one | (c == 0 ? gdi::DT::Right : gdi::DT::Left));
        if (c > 0)
            line(dc, body.left + m_eventPositions[size_t(c)], body.top, body.left + m_eventPositions[size_t(c)], body.bottom);
    }
    line(dc, body.left, body.top + 2 * m_nSH + m_nLH / 2, body.right, body.top + 2 * m_nSH + m_nLH / 2);
    const auto& events = p->GetEvents();
    for (int d = 0; d < perPage && firstEvent + d < int(events.size()); ++d) {
        const int index = firstEvent + d;
        const qrv::CGraphEvents& e = events[size_t(index)];
        // The first three rows belong to the heading and its rule.
        const int row = d + 3;
        if (m_bColour && d % 2 == 1)
            dc.FillSolidRect(Rect{body.left + X, cell(0, row).top, body.right, cell(0, row).bottom}, GetColourSetting(51));
        Rect r = cell(0, row);
        r.left += X;
        r.right -= X;
        // Numbers run on through the pages and begin at 1.
        dc.DrawText(QString::number(index + 1), r, one | gdi::DT::Right);
        std::string start, stop;
        // Times go to the formatter in hundredths, rounded and not cut: 12.5 becomes 1250.
        p->FormatSampleTime(int64_t(std::llround(e.m_Start * 100)), 0, 0, start);
        p->FormatSampleTime(int64_t(std::llround(e.m_End * 100)), 0, 0, stop);
        r = cell(1, row);
        r.left += X;
        dc.DrawText(qs(start), r, one | gdi::DT::Left);
        r = cell(2, row);
        r.left += X;
        dc.DrawText(qs(stop), r, one | gdi::DT::Left);
        const char letter = e.m_ColourClass == 0 ? 'W' : e.m_ColourClass == 1 ? 'E' : 'I';
        char id[32];
        // The letter for the class and at least four digits: class 1 with code 42 prints "E0042".
        std::snprintf(id, sizeof id, "%c%04ld", letter, long(e.m_Code));
        r = cell(3, row);
        r.left += X;
        dc.DrawText(QString::fromLatin1(id), r, one | gdi::DT::Left);
        r = cell(4, row);
        r.left += X;
        // The description may use the rest of the line, past its sample width.
        r.right = body.right;
        dc.DrawText(qs(e.m_Text), r, one | gdi::DT::Left);
    }
    dc.SetBkMode(oldMode);
    dc.SelectFont(old);
}

// The output gets one page only, as LayoutReportPages counts it; what does not fit is cut off by
// the clip.
void CReportPrinter::PrintScriptOutputPage(gdi::DC& dc, const Rect& body)
{
    Rect r = deflated(body);
    Rect title = r;
    PrintSectionTitle(dc, title, txt(IDS_SCRIPT_OUTPUT, "Script Output"), m_bColour);
    const gdi::Font old = dc.SelectFont(m_smallFont);
    Rect text{r.left + m_nSH / 2, title.top, r.right - m_nSH / 2, r.bottom};
    // Saved only for the clip, which would otherwise limit all that is drawn after this.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(text);
    const std::string output = Shell().scriptOutput ? Shell().scriptOutput() : std::string();
    dc.DrawText(qs(output), text, gdi::DT::Left | gdi::DT::WordBreak | gdi::DT::ExpandTabs | gdi::DT::NoPrefix);
    dc.RestoreDC(saved);
    dc.SelectFont(old);
}

// --- First page of the standard and multi-graph reports ----------------------------------

void CReportPrinter::PrintSectionTitle(gdi::DC& dc, Rect& r, const QString& title, bool colour)
{
    const Rect band{r.left, r.top, r.right, r.top + m_nLH * 3 / 2};
    const Colour oldText = dc.GetTextColor();
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    if (colour) {
        const Colour back = GetColourSetting(55);
        if (back != kWhite)
            dc.FillSolidRect(Rect{band.left + 1, band.top + 1, band.right, band.bottom}, back);
        dc.SetTextColor(GetColourSetting(54));
    }
    const gdi::Font old = dc.SelectFont(m_largeFont);
    Rect t = band;
    dc.DrawText(title, t, gdi::DT::Center | gdi::DT::VCenter | gdi::DT::SingleLine | gdi::DT::NoPrefix);
    dc.SelectFont(old);
    line(dc, band.left, band.bottom, band.right, band.bottom);
    dc.SetTextColor(oldText);
    dc.SetBkMode(oldMode);
    r.top = band.bottom;
}

// True when there is something to show: an image, or at least one probe with a lag or a name.
// Otherwise the first page gives the room to the information panel.
bool CReportPrinter::HasProbePositions() const
{
    CProfileDocument* p = profile();
    CProbeDocument* layout = p ? p->GetProbeDocument() : nullptr;
    if (!layout)
        return false;
    CSubDocument::PreserveModified keep(*layout);
    std::string image;
    if (layout->GetImageName(image) && !image.empty())
        return true;
    const int n = layout->GetLayoutValue(6);
    for (int i = 0; i < n; ++i) {
        std::string name;
        if (layout->GetProbeLag(i) != 0 || (layout->GetProbeName(i, name) && !name.empty()))
            return true;
    }
    return false;
}

// Draws the probe picture with its title and narrows r to the part used. Stacked, it takes the
// right end of the band and the caller uses the returned left edge; otherwise it takes the bottom
// of the side panel and the caller uses r.top.
int CReportPrinter::PrintProbePositions(gdi::DC& dc, Rect& r, bool stacked)
{
    const int dpiX = dc.GetDeviceCaps(gdi::Cap::LogPixelsX), dpiY = dc.GetDeviceCaps(gdi::Cap::LogPixelsY);
    Rect picture;
    if (stacked) {
        // As wide as it is high on paper: the pixels are converted by the two resolutions, so a
        // height of 1350 at 600 by 300 dots per inch gives a width of 2700.
        const int w = int(int64_t(r.height() - m_nLH * 3 / 2) * dpiX / std::max(1, dpiY));
        picture = Rect{r.right - w, r.top + m_nLH * 3 / 2, r.right, r.bottom};
        r.left = picture.left;
    } else {
        int h = int(int64_t(r.width()) * 8 / 10 * dpiY / std::max(1, dpiX));
        picture = Rect{r.left, r.bottom - h, r.right, r.bottom};
        // The picture starts at least 15 small lines below the top, to leave room for the
        // information, and is then made square. In a panel 1000 wide and 1800 high with small
        // lines of 80, the wanted height of 800 would start at 1000; it starts at 1200 instead and
        // measures 600 by 600.
        if (picture.top < r.top + 15 * m_nSH) {
            picture.top = r.top + 15 * m_nSH;
            picture.right = picture.left + int(int64_t(picture.height()) * dpiX / std::max(1, dpiY));
        }
        r = Rect{picture.left, picture.top - m_nLH * 3 / 2, picture.right, picture.bottom};
    }
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, GetPenWidth(m_nSH, 2), 0));
    line(dc, r.left, r.top, r.left, r.bottom);
    if (!stacked)
        line(dc, r.left, r.top, r.right, r.top);
    Rect title = r;
    PrintSectionTitle(dc, title, txt(1219, "Probe Positions"), m_bColour);
    dc.SelectPen(oldPen);
    const gdi::Font old = dc.SelectFont(m_smallFont);
    if (Shell().drawProbeImage)
        Shell().drawProbeImage(dc, picture);
    dc.SelectFont(old);
    return r.left;
}

// Fills the panel from the top down: run information in as many columns as fit, overlay files, how
// the file was made, then the notes in what is left. Each part starts at the y where the one
// before ended.
void CReportPrinter::PrintInfoPanel(gdi::DC& dc, Rect r)
{
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, GetPenWidth(m_nSH, 2), 0));
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    line(dc, r.left, r.top, r.left, r.bottom);
    PrintSectionTitle(dc, r, txt(1203, "Information"), m_bColour);
    const Rect area{r.left + m_nSH, r.top + m_nSH, r.right, r.bottom};
    CProfileDocument* p = profile();
    std::vector<std::string> labels, values;
    int n = 0;
    if (p) {
        CSubDocument::PreserveModified keep(*p);
        n = qrv::views::GetRunInformation(p, labels, values);
    }
    const gdi::Font oldFont = dc.SelectFont(m_smallFont);
    int LW = 0, VW = 0;
    for (int i = 0; i < n; ++i) {
        LW = std::max(LW, dc.GetTextExtent(qs(labels[size_t(i)])).cx);
        VW = std::max(VW, dc.GetTextExtent(qs(values[size_t(i)])).cx);
    }
    const int pair = std::max(1, LW + VW + 2 * m_nSH);
    const int columns = std::max(1, area.width() / pair);
    // Rounded up so that all entries find a place: 14 entries in 2 columns make 7 rows, and entry
    // 9 stands in column 1, row 2.
    const int perColumn = std::max(1, (n + columns - 1) / columns);
    const unsigned one = gdi::DT::SingleLine | gdi::DT::NoPrefix | gdi::DT::VCenter;
    for (int i = 0; i < n; ++i) {
        const int x = area.left + (i / perColumn) * pair;
        const int y = area.top + (i % perColumn) * m_nSH;
        Rect label{x, y, x + LW + m_nSH, y + m_nSH};
        dc.DrawText(qs(labels[size_t(i)]), label, one | gdi::DT::Left);
        // The values start at one common position, right of the longest label.
        Rect value{x + pair - (VW + m_nSH), y, x + pair, y + m_nSH};
        dc.DrawText(qs(values[size_t(i)]), value, one | gdi::DT::Left);
    }
    int y = area.top + perColumn * m_nSH;
    if (p && p->GetOverlayFileCount(0) > 0) {
        Rect t{area.left, y, area.left + LW + VW, y + m_nSH};
        dc.DrawText(txt(1310, "Overlay Files:"), t, one | gdi::DT::Left);
        y += m_nSH;
        for (int k = 0; k < p->GetOverlayFileCount(0); ++k, y += m_nSH) {
            std::string path;
            p->GetOverlayFile(0, k, path);
            Rect f{area.left, y, area.left + LW + VW, y + m_nSH};
            dc.DrawText(qs(path), f, one | gdi::DT::Left);
        }
    }
    if (p) {
        int how = 0;
        {
            CSubDocument::PreserveModified keep(*p);
            how = p->GetInfo(3);
        }
        QString made;
        // 5 has to be tested before the range above 3 that contains it. A value of 1 prints no
        // line.
        if (how == 5)
            made = QStringLiteral("RealTime");
        else if (how > 3)
            made = txt(1280, "Import V2.X database");
        else if (how == 0)
            made = txt(1224, "** File created by unknown procedure");
        else if (how == 2)
            made = txt(1226, "File created by import procedure");
        else if (how == 3)
            made = txt(1227, "File created by importing standard Curaval V3 file");
        if (!made.isEmpty()) {
            Rect t{area.left, y, area.right, y + m_nSH};
            dc.DrawText(made, t, one | gdi::DT::Center);
            y += m_nSH;
        }
        y += m_nSH;
        line(dc, r.left, y, r.right, y);
        // Notes.
        Rect notes{r.left, y, r.right, r.bottom};
        // With the events feature and a panel at least two columns wide, the notes take only the
        // left half.
        if (qrv::HasProductFeature(14) && columns > 1)
            notes.right = notes.left + notes.width() / 2;
        PrintSectionTitle(dc, notes, txt(1220, "Notes"), m_bColour);
        const std::string text = qrv::views::GetProfileNotes(p);
        Rect body{notes.left + m_nSH / 2, notes.top, notes.right - m_nSH / 2, notes.bottom};
        const int saved = dc.SaveDC();
        // Long notes are cut at the panel's edge and not continued on another page.
        dc.IntersectClipRect(body);
        dc.DrawText(qs(text), body, gdi::DT::Left | gdi::DT::WordBreak | gdi::DT::ExpandTabs | gdi::DT::NoPrefix);
        dc.RestoreDC(saved);
    }
    dc.SelectFont(oldFont);
    dc.SelectPen(oldPen);
    dc.SetBkMode(oldMode);
}

// The oven table goes in first and gives the graph its lower limit. It is printed even when there
// is no graph.
void CReportPrinter::paintGraphArea(gdi::DC& dc, Rect area, bool multiGraph)
{
    if (m_pDoc && m_pDoc->GetOvenDocument() &&
        (m_nGraphType == GraphType2D || m_nGraphType == GraphTypeDewPoint || multiGraph)) {
        area.bottom = PrintOvenTable(dc, area, true);
    }
    if (!m_pGraph)
        return;
    m_pGraph->SetTextLayout(&m_largeFont, m_nLH, m_nGraphTextLines);
    if (multiGraph)
        PrintMultiGraph(dc, area);
    else
        m_pGraph->Paint(dc, m_pDoc, area, 1);
}

// The report's own graph fills the upper half, and up to two related ones the lower half. Which
// ones depends on the main graph's type and, for some, on the product's features; -1 means none.
void CReportPrinter::PrintMultiGraph(gdi::DC& dc, const Rect& area)
{
    const int mid = area.top + area.height() / 2;
    const Rect upper{area.left, area.top, area.right, mid};
    int left = -1, right = -1;
    auto feature = [](int n) { return qrv::HasProductFeature(n); };
    switch (m_nGraphType) {
    case GraphType2D:
        left = feature(18) ? GraphTypeTimeAbove : -1;
        right = feature(16) ? GraphTypeCure : -1;
        // The dew point graph only fills a free place. With features 18 and 12 it goes right, with
        // 16 and 12 it goes left, and with all three it is left out.
        if (feature(12)) {
            if (left >= 0 && right < 0)
                right = GraphTypeDewPoint;
            else if (left < 0)
                left = GraphTypeDewPoint;
        }
        break;
    case GraphType3D: left = GraphType2D, right = GraphTypeTimeAbove; break;
    case GraphTypeTimeAbove: left = GraphType2D, right = GraphTypeCure; break;
    case GraphTypeCure: left = GraphType2D, right = GraphTypeTimeAbove; break;
    case GraphTypeDewPoint: left = GraphType2D, right = feature(18) ? GraphTypeTimeAbove : -1; break;
    default: break;
    }
    qrv::graph::IGraphHost* host = m_pView;
    // These graphs live only until this method returns, so the font lent to them outlasts them.
    std::unique_ptr<CGraph> lower[2];
    if (host) {
        if (left >= 0)
            lower[0] = CreateGraphOfType(left, host, false);
        if (right >= 0)
            lower[1] = CreateGraphOfType(right, host, false);
    }
    line(dc, area.left, mid, area.right, mid);
    line(dc, area.left, area.bottom, area.right, area.bottom);
    // Each box starts with the full width, so a single lower graph is not squeezed into one half;
    // only two of them share it.
    Rect boxes[2] = {{area.left, mid, area.right, area.bottom}, {area.left, mid, area.right, area.bottom}};
    if (lower[0] && lower[1]) {
        const int x = area.left + area.width() / 2;
        line(dc, x, mid, x, area.bottom);
        boxes[0].right = x;
        boxes[1].left = x;
    }
    m_pGraph->Paint(dc, m_pDoc, upper, 1);
    for (int i = 0; i < 2; ++i)
        if (lower[i]) {
            lower[i]->SetTextLayout(&m_largeFont, m_nLH, m_nGraphTextLines);
            lower[i]->Paint(dc, m_pDoc, boxes[i], i == 0 && m_nGraphType == GraphType3D ? 1 : 0);
        }
}

// Arranges the first page of a combined report. Style 2 puts the graph on the left three quarters
// with the information beside it and the results below; other styles stack header, graph, results
// and information.
void CReportPrinter::PrintFirstPage(gdi::DC& dc, int style, bool multiGraph)
{
    const Rect P = GetPrintRect(dc);
    CProfileDocument* p = profile();
    int k = 0;
    if (p) {
        CSubDocument::PreserveModified keep(*p);
        k = p->CountResultProbes();
    }
    // Style 0 goes by the paper's size in physical units, not pixels, whose resolutions may
    // differ: taller than wide gives 1, else 2.
    if (style == 0)
        style = dc.GetDeviceCaps(gdi::Cap::HorzSize) < dc.GetDeviceCaps(gdi::Cap::VertSize) ? 1 : 2;
    // No frame is asked for, because the lines around the table are drawn here to suit the
    // neighbouring parts.
    const unsigned tableFlags = 2 | 8 | 64 | 128;
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, GetPenWidth(m_nSH, 2), 0));
    if (style == 2) {
        // Room for a two-line heading, k probe rows and one more row, just what PrintResultsTable
        // fills.
        const int T = P.bottom - (k + 3) * m_nLH;
        const int E = PrintResultsTable(dc, P.left, T, P.right, P.bottom, tableFlags);
        if (m_pGraph) {
            const int X = P.left + P.width() * 3 / 4;
            const int H = PrintHeaderBlock(dc, P, X, m_bColour);
            paintGraphArea(dc, Rect{P.left, H, X, T}, multiGraph);
            // If the table ends left of the side panel, the panel runs down to the page's bottom;
            // otherwise it stops above the table. With X = 6000, a table ending at 5200 leaves it
            // the full height and one ending at 6500 does not.
            Rect side{X, H, P.right, X >= E ? P.bottom : T};
            line(dc, P.left, T, X >= E ? X : P.right, T);
            if (HasProbePositions()) {
                Rect box = side;
                PrintProbePositions(dc, box, false);
                side.bottom = box.top;
            }
            PrintInfoPanel(dc, side);
        }
    } else {
        // The band gives up lines as the table grows: 6 probes take 9 lines and leave the band 18,
        // 10 take 13 and leave 14, 27 together both times. It keeps 10 lines from 14 probes on,
        // and is never higher than half the page's width.
        const int bandHeight = std::min(P.width() / 2, m_nLH * std::max(10, 24 - k));
        Rect band{P.left, P.bottom - bandHeight, P.right, P.bottom};
        if (HasProbePositions()) {
            Rect box = band;
            // The probe picture takes the right end of the band and the information panel what is
            // left of it.
            band.right = PrintProbePositions(dc, box, true);
        }
        PrintInfoPanel(dc, band);
        const int T = band.top - (k + 3) * m_nLH;
        PrintResultsTable(dc, P.left, T, P.right, band.top, tableFlags);
        line(dc, P.left, T, P.right, T);
        line(dc, P.left, band.top, P.right, band.top);
        if (m_pGraph) {
            const int H = PrintHeaderBlock(dc, P, P.right, m_bColour);
            paintGraphArea(dc, Rect{P.left, H, P.right, T}, multiGraph);
        }
    }
    dc.SelectPen(oldPen);
    // Drawn last, so that no filled area covers the frame.
    FrameRect3(dc, P, m_nSH, 3);
}

}  // namespace qrv::print
