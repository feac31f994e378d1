// The printed reports of the graph view: data only (0), graph only (1),
// results only (2), standard (3), multi-graph (4) and events only (5). One
// object per job holds the print state: fonts, line heights, the table layout
// and each probe's readings, read once per job.
#pragma once

#include "data/profileresults.h"
#include "platform/base/types.h"
#include "platform/gdi/objects.h"
#include "views/print/printjob.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGraph;
class CSrcDoc;
class CProfileDocument;
class CViewGraphContainer;
class CPictureObject;
struct CCompanyDetails;

namespace qrv::measures {
struct RowSeries;
}
namespace qrv::views {
struct ResultsTable;
}

namespace qrv::print {

// What the reports ask of the program; the application fills it at start.
// Unset members give empty texts.
struct ReportShell {
    std::function<std::string()> copyrightText;  // the rights notice of the print footer
    std::function<std::string()> versionText;    // the version of the print footer
    std::function<std::string()> scriptOutput;   // the script output window's text, empty: none
    // Draws the product picture with the probe positions into a rectangle.
    std::function<void(gdi::DC&, const Rect&)> drawProbeImage;
};
ReportShell& Shell();

// The print settings of section "Settings" (fonts in tenths of a point).
struct PrintFonts {
    int big = 100;
    int small = 80;
    std::string face = "Arial";
};
int ReadPrintFonts(int& big, int& small, std::string& face);
PrintFonts ReadPrintFonts();
int ReadPrintStyle();

// GetPenWidth: type 2 h / 20, type 3 h / 10, else 1; 0 becomes the type.
int GetPenWidth(int h, int type);
void FrameRect3(gdi::DC& dc, const Rect& r, int h, int type);

// The view class whose print settings (margins, page set-up) the reports use.
constexpr const char* kGraphViewClass = "CViewGraphContainer";

class CReportPrinter : public IPrintable {
public:
    // Prints what `view` shows: its document, graph and graph type.
    explicit CReportPrinter(CViewGraphContainer& view);
    // A document without a view (graph pages stay empty without a graph).
    CReportPrinter(CSrcDoc* doc, CGraph* graph, int graphType);
    ~CReportPrinter() override;

    // The report kind to print; by default the document's.
    void SetReportKind(int kind) { m_nForcedKind = kind; }

    bool OnPreparePrinting(CPrintInfo& info) override;
    void OnBeginPrinting(gdi::DC& dc, CPrintInfo& info) override;
    void OnPrint(gdi::DC& dc, CPrintInfo& info) override;
    void OnEndPrinting(gdi::DC& dc, CPrintInfo& info) override;

    // --- Layout, public for tests ---------------------------------------------------
    // Computes the layout of the report kind on `dc` and returns the page count.
    int LayoutReportPages(gdi::DC& dc);
    int CountEventPages(gdi::DC& dc);
    int ReportKind() const { return m_nKind; }
    int LinesPerPage() const { return m_nLines; }
    int ColumnBlocks() const { return m_nBlocks; }
    int ColumnGroups() const { return int(m_groups.size()); }
    int LargeLineHeight() const { return m_nLH; }
    int SmallLineHeight() const { return m_nSH; }

private:
    struct ColumnGroup {
        std::vector<int> columns;    // data columns (0 time, k probe k - 1)
        std::vector<int> positions;  // left of each, from the block's left
        int width = 0;               // one block's width
    };

    CProfileDocument* profile() const;
    void makeFonts(gdi::DC& dc);
    void selectLarge(gdi::DC& dc);
    void selectSmall(gdi::DC& dc);
    Rect margins(gdi::DC& dc) const;
    Rect GetPrintRect(gdi::DC& dc) const;
    int GetBodyRect(gdi::DC& dc, Rect& r) const;
    // The body below the header block and above the oven table; draws
    // them when `draw` is set.
    Rect PrintPageHeader(gdi::DC& dc, int page, bool draw);
    void PrintPageFooter(gdi::DC& dc, int page);
    int PrintHeaderBlock(gdi::DC& dc, const Rect& r, int limit, bool colour);
    int PrintOvenTable(gdi::DC& dc, const Rect& r, bool draw);
    bool hasOvenTable() const;
    void layoutData(gdi::DC& dc);
    void layoutResults(gdi::DC& dc);
    void layoutEvents(gdi::DC& dc, const Rect& body);

    void PrintDataPage(gdi::DC& dc, int page, Rect body);
    void PrintGraphPage(gdi::DC& dc, const Rect& body);
    void PrintResultsPage(gdi::DC& dc, Rect body);
    void PrintEventsPage(gdi::DC& dc, int firstEvent, const Rect& body);
    void PrintScriptOutputPage(gdi::DC& dc, const Rect& body);
    int PrintResultsTable(gdi::DC& dc, int left, int top, int right, int bottom, unsigned flags);
    void PrintFirstPage(gdi::DC& dc, int style, bool multiGraph);
    void PrintMultiGraph(gdi::DC& dc, const Rect& area);
    void PrintInfoPanel(gdi::DC& dc, Rect r);
    int PrintProbePositions(gdi::DC& dc, Rect& r, bool stacked);
    bool HasProbePositions() const;
    void PrintSectionTitle(gdi::DC& dc, Rect& r, const QString& title, bool colour);
    void paintGraphArea(gdi::DC& dc, Rect area, bool multiGraph);
    // The text up to its first colon, then the rest in the small font; a
    // value too long for the cell is shortened with an ellipsis, at its end
    // or (`middle`, for paths) in its middle.
    void drawLabelValue(gdi::DC& dc, const Rect& cell, const QString& text, bool middle = false);
    bool hasScriptPage() const;
    void loadReadings();
    const qrv::views::ResultsTable& resultsTable();

    CViewGraphContainer* m_pView = nullptr;
    CSrcDoc* m_pDoc = nullptr;
    CGraph* m_pGraph = nullptr;
    int m_nGraphType = 0;
    int m_nForcedKind = -1;
    int m_nKind = 3;
    int m_nUnit = 0;

    gdi::Font m_largeFont, m_smallFont;
    int m_nLH = 1, m_nSH = 1, m_nGraphTextLines = 1;
    int m_nLines = 1, m_nBlocks = 1;
    std::vector<ColumnGroup> m_groups;
    std::vector<int> m_resultWidths, m_resultPositions;
    std::vector<QString> m_titles;
    std::vector<int> m_eventWidths, m_eventPositions;
    bool m_bColour = true;
    Rect m_margins;

    std::unique_ptr<qrv::views::ResultsTable> m_pTable;
    std::shared_ptr<CCompanyDetails> m_pCompany;
    std::shared_ptr<CPictureObject> m_pLogo;
    // Every probe's readings and the row times, read once per job.
    std::unique_ptr<CProfileResults> m_pResults;
    std::vector<CProfileResults::RowReadings> m_series;
    int32_t m_nRows = 0;
};

}  // namespace qrv::print
