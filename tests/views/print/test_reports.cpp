// Every report kind printed into PDF files: page counts from the layout,
// header, footer and page texts, every reading of every probe printed once,
// every event printed.
#include "tests/views/print/printtest.h"

#include "settings/printsettings.h"
#include "settings/settings.h"

#include <QApplication>

#include <cmath>

using namespace printtest;
using qrv::print::CPrintInfo;
using qrv::print::CReportPrinter;

namespace {

// Registered while globals are set up, before the tests run. GoogleTest takes ownership of the
// environment, so it is not deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new graphtest::Environment);

// A report with a graph is built from a view that has been shown, updated and given its events.
// The view keeps the plain document pointer, so the document must live longer.
std::unique_ptr<CViewGraphContainer> viewOf(CSrcDoc* doc)
{
    auto view = std::make_unique<CViewGraphContainer>(ViewContext{doc, nullptr, nullptr});
    view->resize(800, 500);
    view->show();
    view->OnInitialUpdate();
    QApplication::processEvents();
    return view;
}

// The layout of a report on a page of that size (no drawing).
struct Layout {
    // Blocks are sets of columns side by side on one page, each continuing the samples of the one
    // before. Groups are the pages one set of columns is spread over when it is too wide for a
    // single page.
    int pages, lines, blocks, groups;
};
// Preparing stores the layout in the report itself, so the line and block counts are read straight
// afterwards. A later call with another size replaces them.
Layout layoutOf(CReportPrinter& report, QSizeF mm)
{
    CPrintInfo info;
    info.device = deviceOf(mm);
    report.OnPreparePrinting(info);
    return {info.maxPage, report.LinesPerPage(), report.ColumnBlocks(), report.ColumnGroups()};
}

class Reports : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrv::WriteSettingString("V-GraphContainer", "Margins", "");
        // Font sizes and margins decide how many lines fit on a page, so they are fixed before any
        // page is counted.
        qrv::WriteSettingInt("Settings", "Small Font Size", 80);
        qrv::WriteSettingInt("Settings", "Big Font Size", 100);
        // The shell is shared by all tests. A script text left over from one of them would add a
        // page to the standard reports of the others.
        qrv::print::Shell().scriptOutput = nullptr;
        qrv::print::Shell().copyrightText = [] { return std::string("(c) Test Rights"); };
        qrv::print::Shell().versionText = [] { return std::string("9.9"); };
    }
    // QRV_PRINT_OUT keeps the files in that folder (to look at them).
    std::string pdf(const std::string& name)
    {
        const char* keep = std::getenv("QRV_PRINT_OUT");
        return keep ? std::string(keep) + "/" + name : (m_dir.path() / name).string();
    }
    // GoogleTest makes a new fixture object for each test, so the tests do not share a folder.
    // Linked oven and setup files are written here too.
    TempDir m_dir;
};

TEST_F(Reports, DataReportOfTheWorkedFigureHasThirteenPages)
{
    auto doc = profile(3, 1000);
    CReportPrinter report(doc.get(), nullptr, 0);
    report.SetReportKind(0);
    // A page on which 40 lines and two blocks fit: the height for the lines
    // first (the width does not change them), then the width for the blocks.
    QSizeF size;
    double height = 0;
    // Tries heights in steps of half a millimetre and stops at the first that gives 40 lines.
    // Searching this way keeps the test free of the exact height of the font.
    for (double h = 120; h < 400 && height == 0; h += 0.5)
        if (layoutOf(report, {210, h}).lines == 40)
            height = h;
    for (double w = 60; w < 300 && height > 0 && size.isEmpty(); w += 1)
        if (layoutOf(report, {w, height}).blocks == 2)
            size = {w, height};
    // If no height or width fitted, the size is still empty and the test ends here instead of
    // printing on a page without a size.
    ASSERT_FALSE(size.isEmpty());
    const Layout l = layoutOf(report, size);
    // 40 lines in 2 blocks make 80 samples a page, and 1000 / 80 = 12.5, so the thirteenth page is
    // half full.
    EXPECT_EQ(l.pages, 13);
    const std::string path = pdf("data.pdf");
    auto printer = pdfPrinter(path, size);
    printPdf(report, *printer);
    EXPECT_EQ(pdfPages(path), 13);
    // Each probe reads one constant of its own: 100.0, 101.1 and 102.2. Its word must therefore
    // stand in the text once for each of the 1000 samples, and a line lost or printed twice at a
    // page break changes the count.
    const std::string text = pdfText(path);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(countWord(text, readingOf(p)), 1000) << p;
    EXPECT_NE(text.find("Probe #1"), std::string::npos);
    EXPECT_NE(text.find("Version: 9.9 - Data Report"), std::string::npos);
    EXPECT_EQ(text.find("Events Report"), std::string::npos);
    EXPECT_NE(pdfText(path, 13).find("Page 13"), std::string::npos);
    EXPECT_NE(text.find("Time"), std::string::npos);
}

TEST_F(Reports, ColumnsTooWideForAPageGoOverPageGroupsAndPrintEveryReadingOnce)
{
    auto doc = profile(32, 1000);
    CReportPrinter report(doc.get(), nullptr, 0);
    report.SetReportKind(0);
    const Layout l = layoutOf(report, {210, 297});
    ASSERT_GT(l.groups, 1);
    EXPECT_EQ(l.blocks, 1);
    // The samples are divided over the lines, rounded up, and that many pages are printed for each
    // group. With 60 lines and 3 groups, for example, 1059 / 60 gives 17, and 17 * 3 = 51 pages.
    EXPECT_EQ(l.pages, (1000 + l.lines - 1) / l.lines * l.groups);
    const std::string path = pdf("wide.pdf");
    auto printer = pdfPrinter(path);
    printPdf(report, *printer);
    EXPECT_EQ(pdfPages(path), l.pages);
    const std::string text = pdfText(path);
    // The readings differ by 1.1 from probe to probe, so no two print alike. A column left out at
    // a group's edge would count 0, and one repeated in the next group 2000.
    for (int p = 0; p < 32; ++p) {
        EXPECT_EQ(countWord(text, readingOf(p)), 1000) << "probe " << p;
        EXPECT_NE(text.find("Probe #" + std::to_string(p + 1)), std::string::npos) << p;
    }
}

// Probes without names still get columns as wide as their readings: each
// reading stands apart in the printed text.
TEST_F(Reports, UnnamedProbesPrintTheirReadingsApart)
{
    auto doc = profile(8, 200);
    CProfileDocument& prof = *doc->GetProfileDocument();
    for (int p = 0; p < 8; ++p)
        ASSERT_TRUE(prof.SetStringValue(7, p, ""));
    CReportPrinter report(doc.get(), nullptr, 0);
    report.SetReportKind(0);
    const std::string path = pdf("unnamed.pdf");
    auto printer = pdfPrinter(path);
    printPdf(report, *printer);
    // The count takes a reading only with white space or an end of the text on both sides.
    // Readings that run into each other, such as 100.0101.1, would not be counted at all.
    const std::string text = pdfText(path);
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(countWord(text, readingOf(p)), 200) << "probe " << p;
}

TEST_F(Reports, LongDataReportInBlocksPrintsEverySample)
{
    auto doc = profile(1, 100000);
    CReportPrinter report(doc.get(), nullptr, 0);
    report.SetReportKind(0);
    const Layout l = layoutOf(report, {210, 297});
    EXPECT_GT(l.blocks, 1);
    EXPECT_EQ(l.groups, 1);
    // A page takes lines times blocks samples, and the last page may be partly filled. With 60
    // lines and 5 blocks, for example, that is 300 a page, and 100299 / 300 gives 334 pages.
    EXPECT_EQ(l.pages, (100000 + l.lines * l.blocks - 1) / (l.lines * l.blocks));
    const std::string path = pdf("long.pdf");
    auto printer = pdfPrinter(path);
    printPdf(report, *printer);
    EXPECT_EQ(pdfPages(path), l.pages);
    const std::string text = pdfText(path);
    EXPECT_EQ(countWord(text, readingOf(0)), 100000);
    EXPECT_NE(pdfText(path, l.pages).find("Page " + std::to_string(l.pages)), std::string::npos);
}

TEST_F(Reports, EventsReportOfFiftyEventsAtTenLinesHoldsThemAll)
{
    auto doc = profile(2, 200, 50);
    CReportPrinter report(doc.get(), nullptr, 0);
    report.SetReportKind(5);
    // A page whose events body holds ten lines.
    QSizeF size;
    qrv::gdi::RecordingTarget nowhere;
    // Grows the page by a quarter of a millimetre until it holds ten lines. The line count
    // includes the heading, so this is not yet the number of events on a page.
    for (double h = 40; h < 200 && size.isEmpty(); h += 0.25) {
        CPrintInfo info;
        info.device = deviceOf({210, h});
        qrv::gdi::DC dc(nowhere, info.device);
        report.OnPreparePrinting(info);
        if (report.LinesPerPage() == 10)
            size = {210, h};
    }
    ASSERT_FALSE(size.isEmpty());
    // Prepared again at the size found. 50 events at seven a page need 50 / 7 = 7.14, rounded up
    // to 8 pages.
    const Layout l = layoutOf(report, size);
    EXPECT_EQ(l.pages, 8);  // seven events a page
    const std::string path = pdf("events.pdf");
    auto printer = pdfPrinter(path, size);
    printPdf(report, *printer);
    EXPECT_EQ(pdfPages(path), 8);
    const std::string text = pdfText(path);
    for (int e = 1; e <= 50; ++e) {
        char name[16];
        std::snprintf(name, sizeof name, "Event %02d", e);
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }
    // The last event has code 100 + 49 = 149, which is printed as a W and four digits.
    EXPECT_NE(text.find("W0149"), std::string::npos);
    EXPECT_NE(text.find(" - Events Report"), std::string::npos);
    // Seven full pages hold 49 events, so the fiftieth stands alone on page 8. A page count
    // rounded down would lose it.
    EXPECT_NE(pdfText(path, 8).find("Event 50"), std::string::npos);
}

TEST_F(Reports, EventsReportWithoutEventsIsOnePageOfHeading)
{
    auto doc = profile(2, 200);
    CReportPrinter report(doc.get(), nullptr, 0);
    report.SetReportKind(5);
    const std::string path = pdf("none.pdf");
    auto printer = pdfPrinter(path);
    printPdf(report, *printer);
    // With nothing to list the page count must not fall to 0: one page with the column headings is
    // still printed.
    EXPECT_EQ(pdfPages(path), 1);
    EXPECT_NE(pdfText(path).find("Description"), std::string::npos);
}

// The name becomes both the end of the test's name and the name of the PDF file, so it may hold
// only letters, digits and underscores.
struct StandardCase {
    const char* name;
    int kind;
    QPageLayout::Orientation orientation;
};

class StandardReports : public Reports, public ::testing::WithParamInterface<StandardCase> {};

TEST_P(StandardReports, FirstPageHoldsHeaderGraphResultsAndNotesThenEvents)
{
    const StandardCase c = GetParam();
    auto doc = profile(4, 600, 30, "Customer panel batch 7");
    // The link gives the header its oven and setup. It is attached before the view is made, so the
    // view starts with the complete document.
    const std::string setup = libraryfiles::writeOvenAndSetup(m_dir.path(), {1000, 2000}, 36000);
    ASSERT_TRUE(graphtest::profileOf(*doc).AttachLink(0, setup));
    auto view = viewOf(doc.get());
    CReportPrinter report(*view);
    report.SetReportKind(c.kind);
    const std::string path = pdf(std::string(c.name) + ".pdf");
    auto printer = pdfPrinter(path, {210, 297}, c.orientation);
    CPrintInfo info;
    // The device comes from the very printer used below, so the page count is worked out for the
    // same paper and orientation as the file.
    info.device = qrv::gdi::DeviceInfo::Paged(*printer);
    report.OnPreparePrinting(info);
    // At least two pages are needed because the events start on a page of their own, after the one
    // with the graph, results and notes.
    ASSERT_GE(info.maxPage, 2);
    printPdf(report, *printer);
    EXPECT_EQ(pdfPages(path), info.maxPage);
    const std::string first = pdfText(path, 1);
    for (const char* cell : {"File:", "Oven:", "Setup:", "Date:", "Time:", "Information", "Notes",
                             "Customer panel batch 7", "Page 1", "Name", "(c) Test Rights", "Version: 9.9"})
        EXPECT_NE(first.find(cell), std::string::npos) << cell;
    EXPECT_EQ(first.find("Event 01"), std::string::npos);
    const std::string second = pdfText(path, 2);
    EXPECT_NE(second.find("Event 01"), std::string::npos);
    EXPECT_NE(second.find("Page 2"), std::string::npos);
    const std::string all = pdfText(path);
    EXPECT_NE(all.find("Event 30"), std::string::npos);
    // The title with these words belongs to the report of events alone. Event pages inside a
    // standard report do not carry it.
    EXPECT_EQ(all.find("Events Report"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StandardReports,
                         ::testing::Values(StandardCase{"standard_portrait", 3, QPageLayout::Portrait},
                                           StandardCase{"standard_landscape", 3, QPageLayout::Landscape},
                                           StandardCase{"multigraph", 4, QPageLayout::Landscape}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reports, GraphAndResultsReportsAreOnePage)
{
    auto doc = profile(2, 300);
    auto view = viewOf(doc.get());
    for (int kind : {1, 2}) {
        CReportPrinter report(*view);
        report.SetReportKind(kind);
        const std::string path = pdf("kind" + std::to_string(kind) + ".pdf");
        auto printer = pdfPrinter(path);
        printPdf(report, *printer);
        EXPECT_EQ(pdfPages(path), 1) << kind;
        const std::string text = pdfText(path);
        EXPECT_NE(text.find("Page 1"), std::string::npos);
        if (kind == 2) {
            EXPECT_NE(text.find(" - Results Report"), std::string::npos);
            EXPECT_NE(text.find("Probe #2"), std::string::npos);
        } else {
            // The graph report has no title line, so the word must not occur anywhere in its text.
            EXPECT_EQ(text.find("Report"), std::string::npos);
        }
    }
}

TEST_F(Reports, ScriptOutputGetsItsOwnPageBeforeTheEvents)
{
    // Set after SetUp has cleared it, and cleared again by the SetUp of the next test.
    qrv::print::Shell().scriptOutput = [] { return std::string("Oven check passed\nsecond line"); };
    auto doc = profile(2, 300, 3);
    auto view = viewOf(doc.get());
    CReportPrinter report(*view);
    report.SetReportKind(3);
    const std::string path = pdf("script.pdf");
    auto printer = pdfPrinter(path);
    printPdf(report, *printer);
    // Page 1 holds the graph and results, page 2 the script's text and page 3 the three events.
    EXPECT_EQ(pdfPages(path), 3);
    EXPECT_NE(pdfText(path, 2).find("Oven check passed"), std::string::npos);
    EXPECT_NE(pdfText(path, 3).find("Event 03"), std::string::npos);
}

TEST_F(Reports, StoredMarginsMoveThePage)
{
    auto doc = profile(2, 50);
    CReportPrinter report(doc.get(), nullptr, 0);
    report.SetReportKind(0);
    const Layout wide = layoutOf(report, {210, 297});
    ASSERT_TRUE(qrv::SavePrintMargins(qrv::Rect{1440, 2880, 1440, 2880}, qrv::print::kGraphViewClass));
    // The same report object is prepared a second time, which shows that the margins are read at
    // each preparation and not once when the report is made. They are now one inch and two inches,
    // so fewer lines fit.
    const Layout narrow = layoutOf(report, {210, 297});
    EXPECT_LT(narrow.lines, wide.lines);
}

}  // namespace

// The header block of the first page: a path too long for its column is
// shortened in its middle (the file's name stays whole) and no text runs
// past its cell, on a portrait and on a landscape page.
TEST_F(Reports, HeaderTextsStayInsideTheirCells)
{
    auto doc = profile(4, 600);
    const std::string setup = libraryfiles::writeOvenAndSetup(m_dir.path(), {1000, 2000}, 36000);
    ASSERT_TRUE(graphtest::profileOf(*doc).AttachLink(0, setup));
    doc->GetOvenDocument()->SetName("Powder Line 1");
    doc->GetOvenSetupDocument()->SetName("Standard 1.2 m per min");
    const std::string path = "/srv/curaval/profiles/production line 7/10234-17__Powder panels.qrv";
    doc->SetPathName(path, false);
    auto view = viewOf(doc.get());
    for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        SCOPED_TRACE(orientation == QPageLayout::Portrait ? "portrait" : "landscape");
        CReportPrinter report(*view);
        report.SetReportKind(3);
        // This printer only lends its measures. The pages go to a recorder that keeps each text
        // with its box, so no file is printed.
        auto printer = pdfPrinter(pdf("header.pdf"), {210, 297}, orientation);
        const auto pages = pageTexts(report, qrv::gdi::DeviceInfo::Paged(*printer));
        ASSERT_FALSE(pages.empty());
        const graphtest::TextRecorder::Label* file = nullptr;
        for (const auto& t : pages[0]) {
            // One unit of slack on each side allows for rounding between the box and the cell.
            // Texts drawn without a clip have no cell to be held to.
            if (t.clip)
                EXPECT_TRUE(t.clip->adjusted(-1, -1, 1, 1).contains(t.box)) << t.text.toStdString();
            // Shortening puts an ellipsis in the middle and leaves the end alone, so the ending
            // finds the path in both its full and its shortened form. The pointer stays good
            // because the recorded pages do not change afterwards.
            if (t.text.endsWith("Powder panels.qrv"))
                file = &t;
        }
        ASSERT_NE(file, nullptr);
        // On the portrait page the path is too long for its column.
        if (orientation == QPageLayout::Portrait)
            EXPECT_TRUE(file->text.contains(QChar(0x2026))) << file->text.toStdString();
        else
            EXPECT_EQ(file->text.trimmed().toStdString(), path);
        // Apart from the texts of the other columns.
        for (const auto& t : pages[0])
            if (&t != file)
                EXPECT_FALSE(file->box.intersects(t.box)) << t.text.toStdString();
    }
}
