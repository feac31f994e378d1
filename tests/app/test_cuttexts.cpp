// Texts of the example profile as the program shows and prints them: none
// cut, none over another. The first page of the "Powder panels" report as
// the print preview records it, and the results page's titles in German.
#include "tests/app/apptest.h"

#include "tests/graph/twod/graphtest.h"
#include "tests/views/print/printtest.h"
#include "ui/controls/resultslistctrl.h"
#include "views/graphview/graphview.h"
#include "views/pages/resultspage.h"
#include "views/print/printjob.h"
#include "views/print/printpreview.h"
#include "views/print/reportprinter.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

#include <climits>

namespace {

using apptest::AppFixture;

std::filesystem::path OutputFolder()
{
    const std::filesystem::path folder = std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app";
    std::filesystem::create_directories(folder);
    return folder;
}

class CutTexts : public AppFixture {
protected:
    void StartWithTheExample()
    {
        ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
        ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7 && Frame()->QueryCommand(57607).enabled; }));
        Frame()->resize(1280, 900);
        Frame()->show();
        QApplication::processEvents();
    }
    CViewGraphContainer* GraphView() const
    {
        for (CView* v : Frame()->LayoutViews())
            if (auto* g = dynamic_cast<CViewGraphContainer*>(v))
                return g;
        return nullptr;
    }
};

// The first page of the standard report in the preview, portrait and
// landscape, alone and with the multi-graph: no text is cut by its cell and
// none lies over another (the run date over a zone's label, the file's path
// over the paint type).
TEST_F(CutTexts, FirstPageOfPowderPanelsHasNoTextOverAnother)
{
    StartWithTheExample();
    CViewGraphContainer* view = GraphView();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        int style, kind;
    };
    for (const Case c : {Case{"portrait", 1, 3}, Case{"landscape", 2, 3}, Case{"multigraph", 2, 4}}) {
        SCOPED_TRACE(c.name);
        qrv::WriteSettingInt("Settings", "Style", c.style);
        Frame()->ExecuteCommand(57609);
        auto* preview = qobject_cast<qrv::print::CQRVPreviewView*>(Frame()->centralWidget());
        ASSERT_NE(preview, nullptr);
        view->SetReportKind(c.kind, true);
        ASSERT_TRUE(WaitFor([&] { return preview->PageCount() >= 1; }));
        qrv::gdi::DeviceInfo device = preview->Device();
        if (c.style == 2) {
            std::swap(device.page.cx, device.page.cy);
            std::swap(device.printable.cx, device.printable.cy);
        }
        qrv::print::CReportPrinter report(*view);
        report.SetReportKind(c.kind);
        const auto pages = printtest::pageTexts(report, device);
        ASSERT_FALSE(pages.empty());
        const auto& all = pages[0];
        // The header block and the graphs: what lies above the results
        // table (whose first title is "Name").
        int table = INT_MAX;
        for (const auto& t : all)
            if (t.text == QStringLiteral("Name"))
                table = std::min(table, t.box.top());
        ASSERT_NE(table, INT_MAX);
        std::vector<graphtest::TextRecorder::Label> texts;
        for (const auto& t : all)
            if (t.box.bottom() < table && !t.text.trimmed().isEmpty())
                texts.push_back(t);
        ASSERT_GT(texts.size(), 20u);
        for (size_t i = 0; i < texts.size(); ++i) {
            const auto& a = texts[i];
            if (a.clip)
                EXPECT_TRUE(a.clip->adjusted(-1, -1, 1, 1).contains(a.box)) << "cut: " << a.text.toStdString();
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(a.box.intersects(texts[j].box))
                    << a.text.toStdString() << " over " << texts[j].text.toStdString();
        }
        // The page as the preview shows it, at 150 dpi.
        std::vector<QPicture> pictures = qrv::print::RecordPages(report, device);
        ASSERT_FALSE(pictures.empty());
        const double scale = 150.0 / device.dpiX;
        QImage image(int(device.page.cx * scale), int(device.page.cy * scale), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.translate(device.printableOffset.x, device.printableOffset.y);
        pictures[0].play(&painter);
        painter.end();
        image.save(QString::fromStdString((OutputFolder() / (std::string("report_") + c.name + ".png")).string()));
        Frame()->ExecuteCommand(57609);
    }
    qrv::WriteSettingInt("Settings", "Style", 0);
}

// The time-above chart of the example as the graph view shows it: its
// upright "Temperature" title and every other text inside the view.
TEST_F(CutTexts, TimeAboveChartKeepsItsTitlesInside)
{
    StartWithTheExample();
    CViewGraphContainer* view = GraphView();
    ASSERT_NE(view, nullptr);
    view->SetGraphType(2);
    QApplication::processEvents();
    CGraph* graph = view->GetGraph();
    ASSERT_NE(graph, nullptr);
    const qrv::Rect r = view->GetGraphRect();
    graphtest::TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({r.right, r.bottom}));
    graph->SetPlotRect(r);
    graph->Draw(&dc, view->GetSrcDoc(), 0);
    ASSERT_NE(rec.Find(QStringLiteral("Temperature")), nullptr);
    const QRect inside(r.left, r.top, r.width(), r.height());
    for (const auto& t : rec.texts)
        EXPECT_TRUE(inside.contains(t.box)) << t.text.toStdString();
    view->grab().save(QString::fromStdString((OutputFolder() / "time_above.png").string()));
}

// Widths stored while the results page showed English titles (a header
// change stores them) do not cut the German titles after a switch of the
// language: "Aushärtung" is shown whole in the header's font and margins.
TEST_F(CutTexts, GermanResultsTitlesAreShownWhole)
{
    StartWithTheExample();
    auto* page = Frame()->findChild<CProfileResultsPage*>();
    ASSERT_NE(page, nullptr);
    page->SaveHeaderLayout();
    m_app->SetLanguage(1031);
    QApplication::processEvents();
    page = Frame()->findChild<CProfileResultsPage*>();
    ASSERT_NE(page, nullptr);
    CResultsListCtrl& list = *page->GetList();
    QHeaderView& header = *list.horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(&header);
    const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
    bool cure = false;
    for (int c = 0; c < list.columnCount(); ++c) {
        const QString title = list.horizontalHeaderItem(c)->text();
        cure = cure || title == QStringLiteral("Aushärtung");
        EXPECT_GE(header.sectionSize(c), header.fontMetrics().horizontalAdvance(title) + margins) << title.toStdString();
    }
    EXPECT_TRUE(cure);
    Grab("results_german");
    m_app->SetLanguage(1033);
}

}  // namespace
