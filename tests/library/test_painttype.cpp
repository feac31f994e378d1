// The paint-type editor and its charts, and the tolerance-band and
// reference-curve editors: mouse edits reach the document and the pages,
// pages reach the charts, band phases stay continuous, edits survive a
// save, and the charts print, copy and draw in any size.
#include "libtest.h"

#include "data/productdocument.h"
#include "data/readingword.h"
#include "data/tarvelcurvedocument.h"
#include "data/tolerancebanddocument.h"
#include "lang/languagelibrary.h"
#include "library/productcharts.h"
#include "library/probesetup.h"
#include "library/productsetup.h"
#include "library/registerviews.h"
#include "library/toleranceband.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "tests/support/tempdir.h"
#include "ui/controls/colorref.h"
#include "ui/controls/spinedit.h"
#include "ui/controls/unitedit.h"
#include "ui/controls/viewfactory.h"
#include "views/print/printpreview.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QToolBar>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// The tests think in °C while the document takes encoded reading words as int32_t. This pair
// converts both ways and keeps the casts in one place.
int32_t word(double celsius) { return int32_t(qrv::EncodeTemperature(celsius)); }
double celsius(int32_t w) { return qrv::DecodeTemperature(qrv::ReadingWord(w)); }

// Finds a control by its object name on the given page. A missing one is reported with EXPECT,
// since ASSERT cannot be used in a function that returns a value; the caller then gets null.
template <class T>
T* child(CModelessPropertySheet* sheet, int page, const char* name)
{
    T* w = sheet->GetPage(page)->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A paint type with two cure points, 20 minutes at 150 °C and 10 minutes at 200 °C, and one
// constraint from 30 minutes at 120 °C to 10 minutes at 200 °C. The expected numbers in the tests
// follow from these. Stored times are hundredths of a second, so 6000 is one minute.
class PaintTypeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir / "Primer.prd";
        ASSERT_TRUE(doc.NewDocumentOfType(path.string(), 4));
        CProductDocument* paint = doc.GetProductDocument();
        ASSERT_NE(paint, nullptr);
        // 0 is °C. It is set outright so that the numbers in the tests do not depend on a preset
        // unit.
        paint->SetValue(CProductDocument::kTemperatureUnit, 0);
        paint->SetCurePoint(0, 20 * 6000, word(150));
        paint->SetCurePoint(1, 10 * 6000, word(200));
        CConstraintRecord r;
        r.SetTemperature(1, qrv::EncodeTemperature(120));
        r.SetTemperature(2, qrv::EncodeTemperature(200));
        r.SetTime(1, 30 * 6000);
        r.SetTime(2, 10 * 6000);
        r.SetHatching(1);
        paint->SetConstraint(0, r, "Drying");
        // Pixel positions depend on the size of the window, so it is fixed before a test converts
        // a chart position into a mouse position.
        charts.resize(700, 460);
        charts.show();
        // The views were built before the document had a file. With no sender named, the update
        // reaches the editor, the charts and the recorder.
        doc.UpdateAllViews(nullptr, 2);
    }

    CProductDocument* paint() { return doc.GetProductDocument(); }

    // The order matters: the views hold a pointer to the document, so they stand after it and are
    // destroyed before it. The folder is declared first and goes last.
    TempDir dir;
    fs::path path;
    libtest::RecordingUi ui;
    CSrcDoc doc;
    CViewProductSetup setup{ViewContext{&doc}};
    CViewProductCharts charts{ViewContext{&doc}};
    libtest::CRecordingView recorder{ViewContext{&doc}};
};

}  // namespace

TEST(PaintTypeViews, EveryViewIsMadeByItsClassName)
{
    qrv::library::RegisterLibraryViews();
    CSrcDoc doc;
    for (const char* name : {"CViewProductsDirectory", "CViewProductSetup", "CViewProductCharts", "CViewToleranceBandsDir",
                             "CViewToleranceBandSetup", "CViewTarvelCurvesDir", "CViewTarvelCurveSetup"}) {
        // The factory knows the classes by text alone, so a misspelt or unregistered name shows up
        // here as null. Each view is destroyed before the next is made.
        std::unique_ptr<CView> view(ViewFactory::Instance().Create(name, ViewContext{&doc}));
        ASSERT_NE(view, nullptr) << name;
    }
}

TEST_F(PaintTypeTest, AxisRangesFollowTheCureTemperaturesAndTheLongestPoint)
{
    // 50 and 250 °C: 40 to 260 degrees; points of 20 and 10 minutes keep the 60-minute floor.
    EXPECT_EQ(charts.Chart(0).minTemperature, 400);
    // Chart temperatures are tenths of a degree and chart times are seconds: 2600 is 260 degrees
    // and 3600 is 60 minutes.
    EXPECT_EQ(charts.Chart(0).maxTemperature, 2600);
    EXPECT_EQ(charts.Chart(0).maxTime, 3600);
    // The longest point is now 100 minutes. With 10 minutes added the axis ends at 110 minutes, or
    // 6600 seconds, which is above the floor.
    paint()->SetCurePoint(0, 100 * 6000, word(150));
    paint()->SetCurePoint(1, 30 * 6000, word(200));
    doc.UpdateAllViews(nullptr, HINT_MAX_CURE_TEMPERATURE);
    EXPECT_NEAR(charts.Chart(1).maxTime, 110 * 60, 1e-6);
    // In °F the bounds are in °F.
    paint()->SetValue(CProductDocument::kTemperatureUnit, 1);
    doc.UpdateAllViews(nullptr, HINT_PAINT_UNIT);
    EXPECT_EQ(charts.Chart(0).minTemperature, 1100);  // (122 °F - 10) / 10 * 100, whole tens
    EXPECT_EQ(charts.Chart(0).maxTemperature, 4900);  // (482 °F + 10) / 10 * 100
}

// Follows one drag all the way: from the page to the chart it belongs to, from the mouse into the
// document, and from the document back to the page. Editor and charts have nothing in common here
// but the document.
TEST_F(PaintTypeTest, OpeningTheCurePageShowsTheCureChartAndDraggingAPointUpdatesThePage)
{
    CModelessPropertySheet* sheet = setup.GetSheet();
    // No call goes to the charts: activating the cure page alone makes them change to chart 1.
    sheet->SetActivePage(1);
    ASSERT_EQ(charts.CurrentChart(), 1);
    ASSERT_EQ(charts.Markers().size(), 2u);
    // Marker 0 stands for the 150 °C point.
    const QPointF from = charts.Markers()[0].rect.center();
    // World positions are tenths of a degree across and seconds upwards, so 150 °C and 20 minutes
    // are 1500 and 1200.
    const QPointF expectedFrom = charts.WorldToDevice(1500, 20 * 60);
    EXPECT_NEAR(from.x(), expectedFrom.x(), 1.0);
    EXPECT_NEAR(from.y(), expectedFrom.y(), 1.0);
    // 40 pixels to the right is hotter. Device y grows downwards, so 30 pixels less is a longer
    // time.
    const QPoint to = (from + QPointF(40, -30)).toPoint();
    QTest::mousePress(&charts, Qt::LeftButton, {}, from.toPoint());
    EXPECT_TRUE(recorder.Heard(HINT_CHART_PICKED));
    // The move is built by hand to describe a drag as Qt does: no button changes, but the left one
    // is held.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), charts.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&charts, &move);
    QTest::mouseRelease(&charts, Qt::LeftButton, {}, to);
    EXPECT_TRUE(recorder.Heard(HINT_CHART_DRAG_ENDED));

    // The expected point comes from the release position by the reverse conversion. The
    // temperature may be off by half a tenth of a degree and the time by one second.
    const QPointF world = charts.DeviceToWorld(QPointF(to));
    int32_t time = 0, temperature = 0;
    paint()->GetCurePoint(0, &time, &temperature);
    EXPECT_NEAR(celsius(temperature), world.x() / 10, 0.05);
    EXPECT_NEAR(time / 100.0, world.y(), 1.0);
    EXPECT_GT(celsius(temperature), 150.0);
    EXPECT_GT(time, 20 * 6000);
    // The other point did not move.
    paint()->GetCurePoint(1, &time, &temperature);
    EXPECT_EQ(time, 10 * 6000);
    // The page shows the dragged point.
    EXPECT_EQ(child<qrv::ui::CSpinEdit>(sheet, 1, "curePoint")->GetValue(), 1);
    paint()->GetCurePoint(0, &time, &temperature);
    // The page shows one decimal, so its word is that of the rounded temperature: 163.27 would be
    // held as 163.3. The document's value is rounded the same way before the two are compared.
    EXPECT_EQ(int32_t(child<qrv::ui::CTemperatureEdit>(sheet, 1, "cureTemperature")->GetTemperature()),
              int32_t(qrv::EncodeTemperatureFromUnit(std::round(celsius(temperature) * 10) / 10, 0)));
    // Both sides are cut to whole seconds, so hundredths in the dragged time do not matter.
    EXPECT_EQ(child<qrv::ui::CDurationEdit>(sheet, 1, "cureTime")->GetDuration() / 100, time / 100);
}

// The way opposite to the drag: a choice on the page has to reach the chart.
TEST_F(PaintTypeTest, PickingAPointInThePageMarksItsMarker)
{
    CModelessPropertySheet* sheet = setup.GetSheet();
    sheet->SetActivePage(1);
    // Point 2 on the page is marker 1 in the chart.
    child<qrv::ui::CSpinEdit>(sheet, 1, "curePoint")->SetValue(2);
    ASSERT_EQ(charts.Markers().size(), 2u);
    EXPECT_FALSE(charts.Markers()[0].selected);
    EXPECT_TRUE(charts.Markers()[1].selected);
    // More cure points give more markers.
    auto* count = child<qrv::ui::CSpinEdit>(sheet, 0, "pointCount");
    sheet->SetActivePage(0);
    count->SetValue(5);
    EXPECT_EQ(paint()->GetValue(CProductDocument::kCurePointCount), 5);
    // The count is edited on page 0, but Markers() belongs to the chart on show, so the cure page
    // has to be active again before they are counted.
    sheet->SetActivePage(1);
    EXPECT_EQ(charts.Markers().size(), 5u);
}

// Marker 0 of a selected constraint shifts the whole line in time. The temperatures at its ends
// must not change, however the mouse moves.
TEST_F(PaintTypeTest, DraggingAConstraintsMoveMarkerChangesOnlyItsTimes)
{
    CModelessPropertySheet* sheet = setup.GetSheet();
    ASSERT_EQ(sheet->GetPageCount(), 3);
    sheet->SetActivePage(2);
    ASSERT_EQ(charts.CurrentChart(), 0);
    // A click on the line picks the constraint.
    const QPoint onLine = charts.WorldToDevice(1750, 975).toPoint();  // 30 min at 120 °C to 10 at 200
    QTest::mouseClick(&charts, Qt::LeftButton, {}, onLine);
    ASSERT_EQ(charts.SelectedConstraint(), 0);
    // Markers appear once a constraint is picked, so the click has to come before the marker is
    // looked up.
    ASSERT_EQ(charts.Markers().size(), 3u);
    const QPointF mover = charts.Markers()[0].rect.center();
    // Straight up, so that the drag asks for longer times and no change of temperature.
    const QPoint to = (mover + QPointF(0, -40)).toPoint();
    QTest::mousePress(&charts, Qt::LeftButton, {}, mover.toPoint());
    QMouseEvent move(QEvent::MouseMove, QPointF(to), charts.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&charts, &move);
    QTest::mouseRelease(&charts, Qt::LeftButton, {}, to);

    CConstraintRecord r;
    std::string name;
    paint()->GetConstraint(0, r, name);
    EXPECT_EQ(name, "Drying");
    EXPECT_NEAR(qrv::DecodeTemperature(r.GetTemperature(1)), 120.0, 1e-9);
    EXPECT_NEAR(qrv::DecodeTemperature(r.GetTemperature(2)), 200.0, 1e-9);
    // Both times moved by the same amount: the slope is kept.
    const int32_t shift1 = r.GetTime(1) - 30 * 6000, shift2 = r.GetTime(2) - 10 * 6000;
    // Without this a drag that did nothing would pass, since two shifts of zero are equal too.
    EXPECT_GT(shift1, 0);
    // 100 hundredths: the two shifts may differ by one second.
    EXPECT_NEAR(shift1, shift2, 100);
    // The page followed the drag.
    EXPECT_EQ(child<qrv::ui::CDurationEdit>(sheet, 2, "time1")->GetDuration(), r.GetTime(1));

    // A click beside every line clears the selection and reports -1.
    recorder.hints.clear();
    // 60 °C and 50 minutes, far from a line that begins at 120 °C.
    QTest::mouseClick(&charts, Qt::LeftButton, {}, charts.WorldToDevice(600, 3000).toPoint());
    EXPECT_EQ(charts.SelectedConstraint(), -1);
    ASSERT_FALSE(recorder.hints.empty());
    EXPECT_EQ(recorder.hints.back().id, HINT_CHART_PICKED);
    EXPECT_EQ(recorder.hints.back().Number(), -1);
}

TEST_F(PaintTypeTest, ReadoutFollowsTheCurveAndIsColouredByTheLimits)
{
    setup.GetSheet()->SetActivePage(1);
    charts.setFocus();
    // The mouse stands at 10 minutes, away from the curve. The readout takes just the temperature
    // from it and the time from the curve. Halfway between the points the time is the geometric
    // mean, the root of 20 * 10, or 14.142 minutes.
    QTest::mouseMove(&charts, charts.WorldToDevice(1750, 600).toPoint());
    // 175 °C on the exponential curve through 150/20 and 200/10: 14.142 minutes.
    EXPECT_NEAR(charts.Readout().y(), 14.142 * 60, 1.5);
    EXPECT_EQ(charts.ReadoutColour(), QColor(Qt::black));
    EXPECT_TRUE(charts.ReadoutText().endsWith(QStringLiteral("°C")));
    EXPECT_FALSE(charts.PaneText(0).isEmpty());
    // 45 °C is under the 50 °C minimum but still inside the axis, which begins at 40, so there is
    // a readout to colour.
    QTest::mouseMove(&charts, charts.WorldToDevice(450, 600).toPoint());
    EXPECT_EQ(charts.ReadoutColour(), QColor(0, 0, 255)) << "below the minimum";
    // 255 °C is over the 250 °C maximum, and the axis runs on to 260.
    QTest::mouseMove(&charts, charts.WorldToDevice(2550, 600).toPoint());
    EXPECT_EQ(charts.ReadoutColour(), QColor(255, 0, 0)) << "above the maximum";
    // The corner lies outside the plot, where the text and the pane have to go blank and not keep
    // the last value.
    QTest::mouseMove(&charts, QPoint(2, 2));
    EXPECT_TRUE(charts.ReadoutText().isEmpty());
    EXPECT_TRUE(charts.PaneText(0).isEmpty());
}

// Edits go in through the pages and are then read from the file by a second document that has no
// views, so nothing held in memory can hide a value that was not saved.
TEST_F(PaintTypeTest, EditsSaveAndReopenEqual)
{
    CModelessPropertySheet* sheet = setup.GetSheet();
    sheet->SetActivePage(0);
    child<QComboBox>(sheet, 0, "style")->setCurrentIndex(1);
    child<qrv::ui::CSpinEdit>(sheet, 0, "constraintCount")->SetValue(3);
    EXPECT_TRUE(recorder.Heard(HINT_CURE_STYLE));
    sheet->SetActivePage(2);
    child<QComboBox>(sheet, 2, "hatching")->setCurrentIndex(2);
    EXPECT_TRUE(recorder.Heard(HINT_CONSTRAINT_STORED));
    // "Automatic" clears the colour word's flag.
    SetColourPicker([](QWidget*, int, qrv::Colour, qrv::Colour& colour, bool& automatic) {
        colour = 0x123456;
        automatic = false;
        return true;
    });
    QTest::mouseClick(child<QPushButton>(sheet, 2, "lineColour"), Qt::LeftButton);
    // The picker is set for the whole program and not for this sheet, so it is taken away again
    // before other code asks for a colour.
    SetColourPicker({});
    CConstraintRecord before;
    std::string name;
    paint()->GetConstraint(0, before, name);
    EXPECT_EQ(before.GetHatching(), 2);
    // The low 24 bits hold the colour. The top byte is the flag, which is set because a colour of
    // its own was chosen.
    EXPECT_EQ(uint32_t(before.GetColourWord(0)) & 0xFFFFFF, 0x123456u);
    EXPECT_NE(uint32_t(before.GetColourWord(0)) >> 24, 0u);
    ASSERT_TRUE(doc.SaveToFile(path.string()));

    CProductDocument back;
    ASSERT_TRUE(back.Open(path.string(), 4));
    EXPECT_EQ(back.GetValue(CProductDocument::kCureModel), 1);
    EXPECT_EQ(back.GetValue(CProductDocument::kConstraintCount), 3);
    CConstraintRecord r;
    back.GetConstraint(0, r, name);
    // The whole record is compared, so fields that no page touched have to survive as well.
    EXPECT_EQ(r, before);
    EXPECT_EQ(name, "Drying");
    int32_t time = 0, temperature = 0;
    back.GetCurePoint(1, &time, &temperature);
    // The second cure point was not edited and has to come back as the fixture stored it.
    EXPECT_EQ(time, 10 * 6000);
    EXPECT_NEAR(celsius(temperature), 200.0, 1e-9);
}

TEST(PaintTypeCharts, TemperatureTickStepsEndForAnyRange)
{
    struct Case {
        double range;
        long count;
        long step;
    };
    // Where the step is not 0 it is at least range / count: 2000 / 3 is 666.7 and gives 700, while
    // 220 / 22 is 10 and stays 10. A count of 0 must neither divide nor loop and gives 0, and so
    // does 220 with a count of 1.
    for (const Case& c : {Case{220, 2, 200}, Case{220, 22, 10}, Case{220, 1, 0}, Case{220, 0, 0}, Case{2000, 3, 700},
                          Case{20, 20, 1}, Case{220, 9, 50}, Case{1e6, 1, 1000000}})
        EXPECT_EQ(TemperatureTickStep(c.range, c.count), c.step) << c.range << " / " << c.count;
}

// A small plot leaves room for few ticks, which is where the choice of a step is hardest. Both
// charts are drawn, each at a width of its own.
TEST_F(PaintTypeTest, ANarrowChartOfTheDefaultRangeDraws)
{
    // 40 to 260 degrees in a plot about 150 pixels wide.
    charts.resize(150 + 100, 300);
    QElapsedTimer timer;
    timer.start();
    const QImage image = charts.ChartImage();
    EXPECT_FALSE(image.isNull());
    // The limit is there for a drawing that takes far too long; it does not measure speed.
    EXPECT_LT(timer.elapsed(), 5000);
    setup.GetSheet()->SetActivePage(1);
    charts.resize(150 + 100 + 8 * 20, 300);
    EXPECT_FALSE(charts.ChartImage().isNull());
}

TEST_F(PaintTypeTest, TheChartPrintsToPdfAndCopiesAsSvg)
{
    // The cure chart is chosen because its title and its logger panel are looked for in the
    // output.
    setup.GetSheet()->SetActivePage(1);
    const QString pdf = QString::fromStdString((dir / "chart.pdf").string());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    std::string error;
    ASSERT_TRUE(charts.PrintChart(printer, error)) << error;
    // Reads the text back with pdftotext, which has to be installed; "-" sends it to standard
    // output. If the program cannot be started, the wait returns false and the test fails.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Rates of Cure"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Logger Cure Points"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Primer.prd"))) << "the header names the file";
    EXPECT_TRUE(out.contains(QStringLiteral("Page 1")));

    const QByteArray svg = charts.ChartSvg();
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("QRV EMF"));
    EXPECT_TRUE(svg.contains(QStringLiteral("Temperature(°C)").toUtf8())) << "the unit joins the label in a copy";
    EXPECT_FALSE(svg.contains("Logger Cure Points")) << "a copy has no logger panel";
}

// Looks at the painted pixels: side 1 is the one with longer times, side 2 the one with shorter
// times, and 0 leaves both bare.
TEST_F(PaintTypeTest, ConstraintHatchingLiesOnTheChosenSide)
{
    setup.GetSheet()->SetActivePage(2);
    charts.setFocus();
    CConstraintRecord r;
    std::string name;
    paint()->GetConstraint(0, r, name);
    r.SetColourWord(1, int32_t(0x01000000));        // black hatch, flagged
    // Pure green keeps its value whichever end of the word red and blue stand at, so the pixel
    // test does not depend on the byte order.
    r.SetColourWord(2, int32_t(0x0100FF00));        // green background, flagged
    r.SetHatchPattern(4);
    // 0 comes last, so the hatching of the rounds before has to disappear again.
    for (int hatching : {1, 2, 0}) {
        r.SetHatching(hatching);
        paint()->SetConstraint(0, r, name);
        doc.UpdateAllViews(nullptr, HINT_CONSTRAINT_STORED);
        const QImage image = charts.grab().toImage();
        // Well above the line (longer times) and well below it at 175 °C.
        const QPoint above = charts.WorldToDevice(1750, 40 * 60).toPoint();
        const QPoint below = charts.WorldToDevice(1750, 5 * 60).toPoint();
        // Looks at seven pixels in a row, since a single one may fall on a black hatch line. One
        // pixel of the exact background colour is enough.
        auto greenish = [&](QPoint p) {
            int found = 0;
            for (int dx = -3; dx <= 3; ++dx)
                found += image.pixelColor(p + QPoint(dx, 0)) == QColor(0, 255, 0);
            return found > 0;
        };
        EXPECT_EQ(greenish(above), hatching == 1) << hatching;
        EXPECT_EQ(greenish(below), hatching == 2) << hatching;
    }
}

// --- Tolerance bands ---------------------------------------------------------------------------

namespace {

// Takes the reading word as the phases hold it, where celsius() above starts from an int32_t.
double c(qrv::ReadingWord w) { return qrv::DecodeTemperature(w); }

}  // namespace

TEST(ToleranceBand, ANewBandHasTwoPhasesAndItsColours)
{
    CToleranceBandDocument band;
    qrv::band::PresetNewBand(band);
    const auto& p = band.GetToleranceSections();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].m_Name, "Section1");
    EXPECT_EQ(p[0].m_Duration, 1000);
    EXPECT_FALSE(p[0].m_Infinite);
    EXPECT_DOUBLE_EQ(c(p[0].m_LowerStart), 30);
    EXPECT_DOUBLE_EQ(c(p[0].m_UpperStart), 60);
    EXPECT_DOUBLE_EQ(c(p[0].m_LowerEnd), 130);
    EXPECT_DOUBLE_EQ(c(p[0].m_UpperEnd), 160);
    EXPECT_EQ(p[1].m_Name, "Section2");
    EXPECT_TRUE(p[1].m_Infinite);
    // The second phase begins at 130, where the first one ends.
    EXPECT_DOUBLE_EQ(c(p[1].m_LowerStart), 130);
    EXPECT_EQ(band.GetInfo(7), 1);
    // GetColour returns the colour and writes the flag through its second argument. The mask
    // leaves the 24 colour bits to compare.
    int flag = 0;
    EXPECT_EQ(band.GetColour(0, flag) & 0xFFFFFF, 0xFFC0C0u);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(band.GetColour(1, flag) & 0xFFFFFF, 0xFF7F7Fu);
}

// Works on the list of phases directly, without a page. Neighbours share their temperatures at the
// join, and the last phase is the infinite one.
TEST(ToleranceBand, PhasesStayContinuous)
{
    CToleranceBandDocument band;
    qrv::band::PresetNewBand(band);
    auto& p = band.GetToleranceSections();
    // true means the upper limit. The new end, 170, is also written to the start of the next
    // phase, while the lower limit stays as it was.
    qrv::band::SetPhaseEnd(p, 0, true, qrv::EncodeTemperature(170));
    EXPECT_DOUBLE_EQ(c(p[0].m_UpperEnd), 170);
    EXPECT_DOUBLE_EQ(c(p[1].m_UpperStart), 170);
    EXPECT_DOUBLE_EQ(c(p[1].m_LowerStart), 130) << "the lower start is left";

    // Inserting after the last phase: the new one is infinite, the old one no longer.
    const int at = qrv::band::InsertPhase(p, 1);
    ASSERT_EQ(at, 2);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FALSE(p[1].m_Infinite);
    EXPECT_TRUE(p[2].m_Infinite);
    EXPECT_EQ(p[2].m_Name, "New");
    EXPECT_EQ(p[2].m_Duration, 6000);
    EXPECT_EQ(p[2].m_LowerStart, p[1].m_LowerEnd);
    EXPECT_EQ(p[2].m_UpperStart, p[1].m_UpperEnd);
    // A phase starts at the sum of the durations before it.
    EXPECT_EQ(qrv::band::PhaseStart(p, 2), 1000 + 2000);

    // Deleting the middle one of three: the first ends where the third starts.
    p[2].m_LowerStart = qrv::EncodeTemperature(90);
    p[2].m_UpperStart = qrv::EncodeTemperature(120);
    // The return value is the index of the phase before the deleted one.
    EXPECT_EQ(qrv::band::DeletePhase(p, 1), 0);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_DOUBLE_EQ(c(p[0].m_LowerEnd), 90);
    EXPECT_DOUBLE_EQ(c(p[0].m_UpperEnd), 120);
    // Inserting with no phase shown puts a 60-100 °C phase at the head.
    EXPECT_EQ(qrv::band::InsertPhase(p, -1), 0);
    EXPECT_DOUBLE_EQ(c(p[0].m_LowerStart), 60);
    EXPECT_DOUBLE_EQ(c(p[0].m_UpperEnd), 100);
    EXPECT_FALSE(p[0].m_Infinite);
}

TEST(ToleranceBand, ThePhasesPageEditsTheBandAndItSavesAndReopensEqual)
{
    TempDir dir;
    libtest::RecordingUi ui;
    CSrcDoc doc;
    CViewToleranceBandSetup setup{ViewContext{&doc}};
    libtest::CRecordingView recorder{ViewContext{&doc}};
    const fs::path path = dir / "Oven band.tolerance";
    ASSERT_TRUE(doc.NewDocumentOfType(path.string(), 7));
    // The preset is written into the document behind the views' backs, so they have to be told
    // afterwards. The sheet has a phases page only when the band has such phases.
    qrv::band::PresetNewBand(*doc.GetToleranceBandDocument());
    doc.UpdateAllViews(nullptr, 2);
    auto* sheet = dynamic_cast<CModelessToleranceBandPropSheet*>(setup.GetSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->HasPhasesPage());
    sheet->SetActivePage(1);
    auto* phase = child<qrv::ui::CSpinEdit>(sheet, 1, "phase");
    EXPECT_FALSE(child<QCheckBox>(sheet, 1, "infinite")->isEnabled()) << "only the last phase offers it";
    EXPECT_TRUE(child<qrv::ui::CTemperatureEdit>(sheet, 1, "lowerStart")->isEnabled());
    auto* upperEnd = child<qrv::ui::CTemperatureEdit>(sheet, 1, "upperEnd");
    // The field works in the user's default unit, so 180 °C is given as 356 °F where that unit is
    // Fahrenheit: 180 * 1.8 + 32.
    upperEnd->SetTemperature(qrv::EncodeTemperatureFromUnit(qrv::ui::DefaultTemperatureUnit() == 1 ? 356 : 180,
                                                             qrv::ui::DefaultTemperatureUnit()));
    // A reference into the document and not a copy, so the checks further down see what the page
    // has changed.
    auto& p = doc.GetToleranceBandDocument()->GetToleranceSections();
    EXPECT_NEAR(c(p[0].m_UpperEnd), 180, 0.06);
    // The edit went through the same rule as above: the next phase starts where this one now ends.
    EXPECT_EQ(p[1].m_UpperStart, p[0].m_UpperEnd);
    EXPECT_TRUE(recorder.Heard(199));
    // The page counts from 1, so this is the second and last phase, the one that may be infinite.
    // Its start is fixed by the end of the first.
    phase->SetValue(2);
    EXPECT_FALSE(child<qrv::ui::CTemperatureEdit>(sheet, 1, "lowerStart")->isEnabled()) << "starts only for phase 1";
    EXPECT_TRUE(child<QCheckBox>(sheet, 1, "infinite")->isEnabled());
    // The new phase goes behind the one on show, and the page turns to it: phase 3 of 3.
    QTest::mouseClick(child<QPushButton>(sheet, 1, "insertPhase"), Qt::LeftButton);
    EXPECT_EQ(p.size(), 3u);
    EXPECT_EQ(phase->GetValue(), 3);
    EXPECT_TRUE(recorder.Heard(HINT_BAND_PHASES));
    ASSERT_TRUE(doc.SaveToFile(path.string()));

    CToleranceBandDocument back;
    ASSERT_TRUE(back.Open(path.string(), 7));
    const auto& q = back.GetToleranceSections();
    ASSERT_EQ(q.size(), 3u);
    // p is still the open band, so the file is compared with what the page left in the document.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(q[i].m_Name, p[i].m_Name);
        EXPECT_EQ(q[i].m_Duration, p[i].m_Duration);
        EXPECT_EQ(q[i].m_UpperStart, p[i].m_UpperStart);
        EXPECT_EQ(q[i].m_UpperEnd, p[i].m_UpperEnd);
        EXPECT_EQ(q[i].m_Infinite, p[i].m_Infinite);
    }
}

TEST(ToleranceBand, BandsMadeFromProfilesHaveOnlyTheGeneralPage)
{
    libtest::RecordingUi ui;
    CSrcDoc doc;
    CViewToleranceBandSetup setup{ViewContext{&doc}};
    TempDir dir;
    // A new document without PresetNewBand has no phases to edit, so the sheet is left with one
    // page.
    ASSERT_TRUE(doc.NewDocumentOfType((dir / "b.tolerance").string(), 7));
    doc.UpdateAllViews(nullptr, 2);
    auto* sheet = dynamic_cast<CModelessToleranceBandPropSheet*>(setup.GetSheet());
    EXPECT_FALSE(sheet->HasPhasesPage());
    EXPECT_EQ(sheet->GetPageCount(), 1);
}

TEST(ReferenceCurve, TheGeneralPageStoresNameThicknessAndColour)
{
    TempDir dir;
    libtest::RecordingUi ui;
    CSrcDoc doc;
    CViewTarvelCurveSetup setup{ViewContext{&doc}};
    libtest::CRecordingView recorder{ViewContext{&doc}};
    const fs::path path = dir / "Reference.tarvel";
    ASSERT_TRUE(doc.NewDocumentOfType(path.string(), 8));
    doc.UpdateAllViews(nullptr, 2);
    CModelessPropertySheet* sheet = setup.GetSheet();
    ASSERT_EQ(sheet->GetPageCount(), 1);
    auto* thickness = child<qrv::ui::CSpinEdit>(sheet, 0, "thickness");
    // 35 is over the upper limit, so the field holds 20 and that is what reaches the document.
    thickness->SetValue(35);
    EXPECT_EQ(doc.GetTarvelCurveDocument()->GetThickness(), 20) << "kept within 1 to 20";
    child<QLineEdit>(sheet, 0, "displayName")->setText(QStringLiteral("Summer run"));
    // The picker returns a colour and "automatic" together. Automatic wins: 0x00AA00 must not turn
    // up in the file.
    SetColourPicker([](QWidget*, int, qrv::Colour, qrv::Colour& colour, bool& automatic) {
        colour = 0x00AA00;
        automatic = true;
        return true;
    });
    QTest::mouseClick(child<QPushButton>(sheet, 0, "lineColour"), Qt::LeftButton);
    SetColourPicker({});
    EXPECT_TRUE(recorder.Heard(199));
    ASSERT_TRUE(doc.SaveToFile(path.string()));
    CTarvelCurveDocument back;
    ASSERT_TRUE(back.Open(path.string(), 8));
    std::string name;
    back.GetDisplayName(name);
    EXPECT_EQ(name, "Summer run");
    EXPECT_EQ(back.GetThickness(), 20);
    int flag = 0;
    // The expected colour is taken from the palette as it is now, so the test holds under any
    // desktop theme. ToColorRef puts it into the form that the document stores.
    EXPECT_EQ(back.GetColour(0, flag) & 0xFFFFFF,
              qrv::ui::ToColorRef(QApplication::palette().color(QPalette::WindowText)) & 0xFFFFFF)
        << "\"Automatic\" stores the window-text colour";
}

TEST(ReferenceCurve, NewInTheCurveBrowserCreatesNothing)
{
    libtest::RecordingUi ui;
    CSrcDoc doc;
    CViewTarvelCurvesDir browser{ViewContext{&doc}};
    // False alone would not show that the user was left in peace, so the next check makes sure
    // that no dialog is open.
    EXPECT_FALSE(browser.NewFile());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// --- Pictures, for looking at: written only when QRV_GRAB_DIR names a folder -------------------

TEST(PaintTypeGrabs, ChartsAndEditorsInEnglishAndGerman)
{
    const char* target = std::getenv("QRV_GRAB_DIR");
    if (!target || !*target)
        GTEST_SKIP() << "QRV_GRAB_DIR not set";
    const QString folder = QString::fromLocal8Bit(target);
    QDir().mkpath(folder);
    TempDir dir;
    libtest::RecordingUi ui;
    libtest::InEnglishAndGerman([&](const QString& s) {
        {
            CSrcDoc doc;
            CViewProductSetup setup(ViewContext{&doc});
            CViewProductCharts charts(ViewContext{&doc});
            ASSERT_TRUE(doc.NewDocumentOfType((dir / "Primer.prd").string(), 4));
            CProductDocument* paint = doc.GetProductDocument();
            paint->SetValue(CProductDocument::kTemperatureUnit, 0);
            paint->SetValue(CProductDocument::kCurePointCount, 3);
            paint->SetCurePoint(0, 25 * 6000, word(140));
            paint->SetCurePoint(1, 12 * 6000, word(170));
            paint->SetCurePoint(2, 6 * 6000, word(210));
            paint->SetValue(CProductDocument::kConstraintCount, 2);
            CConstraintRecord r;
            r.SetTemperature(1, qrv::EncodeTemperature(120));
            r.SetTemperature(2, qrv::EncodeTemperature(220));
            r.SetTime(1, 40 * 6000);
            r.SetTime(2, 8 * 6000);
            r.SetHatching(1);
            r.SetHatchPattern(2);
            r.SetColourWord(0, int32_t(0x010000C0));
            r.SetColourWord(1, int32_t(0x01C00000));
            paint->SetConstraint(0, r, "Minimum cure");
            // Each field set for the first constraint is set again here, so nothing of "Minimum
            // cure" is carried over into "Overbake".
            r.SetTemperature(1, qrv::EncodeTemperature(160));
            r.SetTemperature(2, qrv::EncodeTemperature(240));
            r.SetTime(1, 55 * 6000);
            r.SetTime(2, 20 * 6000);
            r.SetHatching(2);
            r.SetHatchPattern(3);
            r.SetColourWord(0, int32_t(0x01008000));
            r.SetColourWord(1, int32_t(0x01008000));
            paint->SetConstraint(1, r, "Overbake");
            doc.UpdateAllViews(nullptr, 2);
            for (int unit : {0, 1}) {
                paint->SetValue(CProductDocument::kTemperatureUnit, unit);
                doc.UpdateAllViews(nullptr, HINT_PAINT_UNIT);
                const QString u = unit == 0 ? QStringLiteral("C") : QStringLiteral("F");
                setup.GetSheet()->SetActivePage(2);
                libtest::GrabTo(charts, folder, "charts_constraints_" + u + "_" + s, {760, 520});
                // The cure chart comes up with its page. The mouse is then placed in it so that
                // the picture includes a readout.
                setup.GetSheet()->SetActivePage(1);
                charts.setFocus();
                // The position is in tenths of the unit on show: 180 °C is 356 °F, so both
                // pictures read the curve at the same temperature.
                QTest::mouseMove(&charts, charts.WorldToDevice(unit == 0 ? 1800 : 3560, 600).toPoint());
                libtest::GrabTo(charts, folder, "charts_cure_" + u + "_" + s, {760, 520});
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(folder + "/charts_cure_" + u + "_" + s + ".pdf");
                std::string error;
                EXPECT_TRUE(charts.PrintChart(printer, error)) << error;
            }
            // The loop ends in °F, so the unit is set back before the editor pages are taken.
            paint->SetValue(CProductDocument::kTemperatureUnit, 0);
            doc.UpdateAllViews(nullptr, 2);
            for (int page = 0; page < setup.GetSheet()->GetPageCount(); ++page) {
                setup.GetSheet()->SetActivePage(page);
                libtest::GrabTo(setup, folder, QString("paintsetup%1_").arg(page) + s, {460, 420});
            }
        }
        {
            CSrcDoc doc;
            CViewToleranceBandSetup setup(ViewContext{&doc});
            ASSERT_TRUE(doc.NewDocumentOfType((dir / "Band.tolerance").string(), 7));
            // Without the preset there would be one page to picture and no phases.
            qrv::band::PresetNewBand(*doc.GetToleranceBandDocument());
            doc.GetToleranceBandDocument()->SetDisplayName("Powder band");
            doc.UpdateAllViews(nullptr, 2);
            for (int page = 0; page < setup.GetSheet()->GetPageCount(); ++page) {
                setup.GetSheet()->SetActivePage(page);
                libtest::GrabTo(setup, folder, QString("band%1_").arg(page) + s, {520, 360});
            }
        }
    });
}

TEST(PaintTypeBasicLevel, BasicUsersGetTwoPagesNoConstraintCountAndNoChartButtons)
{
    // The level is asked for through a function that holds for the whole program. It has to be in
    // place before the views are built, because they choose their pages and buttons by it.
    qrv::library::SetUserLevelSource([] { return 0; });
    libtest::RecordingUi ui;
    CSrcDoc doc;
    {
        CViewProductSetup setup{ViewContext{&doc}};
        CViewProductCharts charts{ViewContext{&doc}};
        EXPECT_EQ(setup.GetSheet()->GetPageCount(), 2);
        EXPECT_EQ(charts.findChild<QToolBar*>(), nullptr);
        auto* count = setup.GetSheet()->GetPage(0)->findChild<qrv::ui::CSpinEdit*>(QStringLiteral("constraintCount"));
        ASSERT_NE(count, nullptr);
        // Either the field itself or the row around it may be hidden. The page is not on screen,
        // where isVisible() would be false in any case, so isVisibleTo() asks whether it would
        // show together with its page.
        EXPECT_TRUE(count->isHidden() || !count->parentWidget()->isVisibleTo(setup.GetSheet()->GetPage(0)));
    }
    // Set back after the inner block, when both views are gone, so that later tests get the usual
    // level.
    qrv::library::SetUserLevelSource({});
}

TEST_F(PaintTypeTest, CopyPutsTheChartOnTheClipboardAsSvgAndPngAndPreviewShowsOnePage)
{
    setup.GetSheet()->SetActivePage(1);
    charts.OnEditCopy();
    // The clipboard keeps ownership of this object, so it must not be deleted here.
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->data(QStringLiteral("image/svg+xml")).contains("<svg"));
    EXPECT_TRUE(mime->hasImage());

    charts.OnFilePrintPreview();
    qrv::print::CQRVPreviewView* preview = nullptr;
    // The preview opens as a window of its own and the call hands back no pointer, so it is
    // searched for by type among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<qrv::print::CQRVPreviewView*>(w))
            preview = p;
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->PageCount(), 1);
    // Closed so that the preview does not stay open over the charts that it was made from.
    preview->close();
}

TEST_F(PaintTypeTest, ShowingAPaintTypeLeavesItUnmodified)
{
    // The fixture has changed the document, so it is saved and opened again to begin unmodified.
    ASSERT_TRUE(doc.SaveToFile(path.string()));
    ASSERT_TRUE(doc.OpenDocumentOfType(path.string(), 4));
    ASSERT_FALSE(doc.IsModified());
    // Filling a page sets its controls, and none of that may be taken for an edit by the user.
    // Page 2 is reached twice, from page 1 and from page 0, and the charts are drawn, exported and
    // pointed at on each visit.
    for (int page : {1, 2, 0, 2}) {
        setup.GetSheet()->SetActivePage(page);
        charts.grab();
        charts.ChartSvg();
        QTest::mouseMove(&charts, charts.WorldToDevice(1700, 900).toPoint());
    }
    EXPECT_FALSE(doc.IsModified());
}
