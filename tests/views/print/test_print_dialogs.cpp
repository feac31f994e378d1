// The print format options and the print dialog's format group, the page
// set-up's margin units, and the print preview: pages, navigation, one or two
// pages, rulers whose dragged margins snap and are stored.
#include "tests/views/graphview/graphviewtest.h"
#include "tests/views/print/printtest.h"

#include "settings/printsettings.h"
#include "settings/settings.h"
#include "ui/common/selectcolour.h"
#include "views/print/pagesetup.h"
#include "views/print/printoptions.h"
#include "views/print/printpreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QRadioButton>
#include <QToolButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>

using namespace qrv::print;
using printtest::profile;

namespace {

// Closes the next modal dialog with OK or Cancel once it shows.
void answerNextDialog(bool ok)
{
    // Has to be called before the dialog opens, because a modal dialog holds its caller until it
    // closes. The timer then fires inside the dialog's own event loop. With no modal dialog up
    // after 50 ms the cast gives null and nothing happens.
    QTimer::singleShot(50, [ok] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            ok ? dialog->accept() : dialog->reject();
    });
}

// QRV_GRAB_DIR keeps the pictures of the windows there.
void grab(QWidget& w, const std::string& name)
{
    // The picture is taken even when nothing is kept, so a plain run still proves that the window
    // can be drawn.
    const QImage shot = w.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("QRV_GRAB_DIR"))
        shot.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// Settings outlive a single test, so this fixture puts the ones the print dialogs use back to a
// known state before each test. Without it a style or font size stored by one test would show up
// in the next.
class PrintDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An emptied setting reads as its default. Three of these keys get real values just below,
        // so the order matters: emptying them last would lose the sizes 100 and 80 and the font.
        for (const char* key : {"Big Font Size", "Small Font Size", "Font Name", "Style", "In Color", "Line Thickness",
                                "Solid Lines", "KeyPosition", "IncludeEventsInPrintedReport"})
            qrv::WriteSettingString("Settings", key, "");
        qrv::WriteSettingInt("Settings", "Big Font Size", 100);
        qrv::WriteSettingInt("Settings", "Small Font Size", 80);
        qrv::WriteSettingString("Settings", "Font Name", "Arial");
        for (int id : kReportColourIds)
            qrv::SetColourSetting(id, qrv::DefaultColour(id));
    }
};

TEST_F(PrintDialogs, OkStoresEverySettingAndAFreshReadSeesThem)
{
    CPrintFormatOptions sheet;
    // These steps change one value on each path to the store: the combo to 2, colour off, the line
    // from 1 to 2, and the large font one step of ten, from 100 to 110. The small font is left
    // alone and must come back as 80.
    sheet.StyleCombo()->setCurrentIndex(2);
    sheet.ColourCheck()->setChecked(false);
    sheet.ThickerButton()->click();
    sheet.LargeUp()->click();
    // The first argument is a place in the sheet's colour list, not a setting number: place 0 is
    // stored as setting 49, place 2 as setting 51.
    sheet.SetColour(0, qrv::rgb(1, 2, 3));
    // Going to the colour page and away again confirms the colour on the sheet. The store itself
    // has to wait for accept.
    sheet.Tabs()->setCurrentIndex(2);
    sheet.Tabs()->setCurrentIndex(0);
    sheet.accept();
    // Loaded anew from the settings rather than asked of the sheet, so the values have really gone
    // through the store.
    const PrintFormatValues v = PrintFormatValues::Load();
    EXPECT_EQ(v.style, 2);
    EXPECT_EQ(v.inColour, 0);
    EXPECT_EQ(v.lineThickness, 2);
    EXPECT_EQ(v.bigFont, 110);
    EXPECT_EQ(v.smallFont, 80);
    EXPECT_EQ(qrv::GetColourSetting(49), qrv::rgb(1, 2, 3));
    // Code outside the sheet reads the style and fonts through these separate functions, which
    // must agree with what Load gives.
    EXPECT_EQ(ReadPrintStyle(), 2);
    int big = 0, small = 0;
    std::string face;
    ReadPrintFonts(big, small, face);
    EXPECT_EQ(big, 110);
}

TEST_F(PrintDialogs, CancelStoresNothingNotEvenAColourConfirmedByLeavingItsPage)
{
    // Setting 51 belongs to colour place 2, the one changed below. Its value is kept first so that
    // the check does not depend on what the default colour is.
    const qrv::Colour before = qrv::GetColourSetting(51);
    CPrintFormatOptions sheet;
    sheet.Tabs()->setCurrentIndex(2);
    sheet.SetColour(2, qrv::rgb(9, 9, 9));
    sheet.Tabs()->setCurrentIndex(1);  // leaving the colour page
    sheet.LargeUp()->click();
    sheet.ThickerButton()->click();
    sheet.reject();
    EXPECT_EQ(qrv::GetColourSetting(51), before);
    const PrintFormatValues v = PrintFormatValues::Load();
    EXPECT_EQ(v.bigFont, 100);
    EXPECT_EQ(v.lineThickness, 1);
}

TEST_F(PrintDialogs, ReadersGiveTheDefaultsWithNothingStored)
{
    // SetUp stored values under these three keys, so they are emptied once more to get a state
    // with nothing stored.
    for (const char* key : {"Big Font Size", "Small Font Size", "Font Name"})
        qrv::WriteSettingString("Settings", key, "");
    const PrintFormatValues v = PrintFormatValues::Load();
    // An empty stored text reads as no number: the defaults.
    EXPECT_EQ(v.style, 0);
    EXPECT_EQ(v.inColour, 1);
    EXPECT_EQ(v.lineThickness, 1);
    EXPECT_EQ(v.solidLines, 1);
    EXPECT_EQ(v.keyPosition, 1);
    EXPECT_EQ(v.includeEvents, 1);
}

TEST_F(PrintDialogs, LineWidthAndFontSizesKeepTheirBounds)
{
    CPrintFormatOptions sheet;
    // The width starts at its lower bound of 1, so the thinner button leaves it there, while one
    // click on the thicker button gives 2.
    sheet.ThinnerButton()->click();
    EXPECT_EQ(sheet.LineSample()->GetLineWidth(), 1);
    sheet.ThickerButton()->click();
    EXPECT_EQ(sheet.LineSample()->GetLineWidth(), 2);

    // Stored before the sheet is made, since the sheet takes its values when it is built. With the
    // small font also at 80 the two sizes start equal.
    qrv::WriteSettingInt("Settings", "Big Font Size", 80);
    CPrintFormatOptions equal;
    // The small font may reach the large one but not pass it. From 80 and 80, raising the small
    // one or lowering the large one would break that, so both clicks change nothing.
    equal.SmallUp()->click();
    equal.LargeDown()->click();
    EXPECT_EQ(equal.Values().bigFont, 80);
    EXPECT_EQ(equal.Values().smallFont, 80);
    // Once the large font is at 90 there is room, and the small one may follow to 90.
    equal.LargeUp()->click();
    EXPECT_EQ(equal.Values().bigFont, 90);
    equal.SmallUp()->click();
    EXPECT_EQ(equal.Values().smallFont, 90);
    // Five clicks bring the small font from 90 down to its lower bound of 40. The other five must
    // have no effect.
    for (int i = 0; i < 10; ++i)
        equal.SmallDown()->click();
    EXPECT_EQ(equal.Values().smallFont, 40);
}

TEST_F(PrintDialogs, FormatGroupNamesTheReportKindWithinATimerTick)
{
    int kind = 3;
    int chosen = -1;
    // The group asks for the kind through the first function and hands a choice to the second. The
    // lambda reads the local variable by reference, so changing that variable is all it takes to
    // change the answer.
    CPrintFormatGroup group([&] { return kind; }, [&](int k) { chosen = k; });
    EXPECT_EQ(group.KindLabel()->text(), QString("Standard report"));
    kind = 5;
    // Nothing tells the group that the kind has changed: it finds out when its timer asks again.
    // qWait keeps the event loop running so that the timer can fire.
    QTest::qWait(250);
    EXPECT_EQ(group.KindLabel()->text(), QString("Events only report"));
    EXPECT_TRUE(group.KindButton()->isEnabled());
    // The kind menu: six kinds in menu order, the current one checked.
    QMenu menu;
    // The menu order is not the order of the kind numbers: kind 3 stands first, and the fifth
    // entry, at index 4, is kind 0.
    FillReportKindMenu(menu, 3, [&](int k) { chosen = k; });
    ASSERT_EQ(menu.actions().size(), 6);
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    menu.actions()[4]->trigger();
    EXPECT_EQ(chosen, 0);
    // Without a function to take the choice the button is disabled, but the label still names the
    // kind.
    CPrintFormatGroup noProfile([] { return 1; }, nullptr);
    EXPECT_FALSE(noProfile.KindButton()->isEnabled());
    EXPECT_EQ(noProfile.KindLabel()->text(), QString("Graph only report"));
}

TEST(PageSetupUnits, MarginsShowInHundredthsOfAMillimetreOrThousandthsOfAnInch)
{
    // Margins are kept in twips, 1440 to the inch. One inch is 25.4 mm, so 1440 twips become 2540
    // hundredths of a millimetre or 1000 thousandths of an inch.
    EXPECT_EQ(MarginToDialogUnits(1440, true), 2540);
    EXPECT_EQ(MarginToDialogUnits(1440, false), 1000);
    EXPECT_EQ(RoundToTen(1234), 1230);
    // A half is rounded away from zero, on the negative side too: 1235 gives 1240 and -1235 gives
    // -1240.
    EXPECT_EQ(RoundToTen(1235), 1240);
    EXPECT_EQ(RoundToTen(-1235), -1240);
    EXPECT_EQ(DialogUnitsToMargin(2540, true), 1440);
    EXPECT_EQ(DialogUnitsToMargin(1000, false), 1440);
}

TEST_F(PrintDialogs, PageSetupKeepsMarginsOnOkAndNothingOnCancel)
{
    QPrinter* printer = ApplicationPrinter();
    MakePdfPrinter(*printer);
    InstallApplicationPrinter();
    qrv::WriteSettingInt("Ruler", "Units", 1);
    // 1440 and 720 twips are 2540 and 1270 hundredths of a millimetre. Both are multiples of ten,
    // so rounding in dialog units and converting back gives the same twips.
    ASSERT_TRUE(qrv::SavePrintMargins(qrv::Rect{1440, 720, 1440, 720}, kGraphViewClass));
    // Taken before either dialog runs, to show at the end that the report's margins have not been
    // written into the printer's page layout.
    const QMarginsF border = printer->pageLayout().margins(QPageLayout::Millimeter);
    answerNextDialog(false);
    EXPECT_FALSE(DoPageSetup(kGraphViewClass, nullptr));
    EXPECT_EQ(qrv::LoadPrintMargins(kGraphViewClass), (qrv::Rect{1440, 720, 1440, 720}));
    answerNextDialog(true);
    EXPECT_TRUE(DoPageSetup(kGraphViewClass, nullptr));
    EXPECT_EQ(qrv::LoadPrintMargins(kGraphViewClass), (qrv::Rect{1440, 720, 1440, 720}));
    // The printer keeps its own border.
    EXPECT_EQ(printer->pageLayout().margins(QPageLayout::Millimeter), border);
}

TEST(RulerSnap, MarginsMoveInTheUnitsSteps)
{
    // 1.03 inch snaps to 1 inch.
    EXPECT_EQ(SnapRulerPosition(1483, RulerUnitOf(0), 0, 20000), 1440);
    // Centimetres move in quarters (142 twips).
    EXPECT_EQ(SnapRulerPosition(1000, RulerUnitOf(1), 0, 20000), 994);
    // The printable area and the other marker bound it.
    EXPECT_EQ(SnapRulerPosition(100, RulerUnitOf(1), 360, 20000), 360);
    // A bound wins over the step: 5000 is not a multiple of 142, yet the marker stops exactly
    // there.
    EXPECT_EQ(SnapRulerPosition(9000, RulerUnitOf(1), 0, 5000), 5000);
    // Unit number 7 still gives a usable unit, one of 1440 twips, which is an inch.
    EXPECT_EQ(RulerUnitOf(7).twipsPerUnit, 1440);
}

class Preview : public PrintDialogs {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the preview draws its report with the fonts and colours
        // set there.
        PrintDialogs::SetUp();
        qrv::WriteSettingInt("Ruler", "Units", 1);
        qrv::WriteSettingInt("Ruler", "Dynamic", 0);
        // Margins are emptied here and in the print section below. The drag test relies on
        // LoadPrintMargins giving an empty rectangle until a drag has ended.
        qrv::WriteSettingString("V-GraphContainer", "Margins", "");
        QPrinter* printer = ApplicationPrinter();
        MakePdfPrinter(*printer);
        InstallApplicationPrinter();
        qrv::WriteSettingString(qrv::GetPrintSettingsSection(kGraphViewClass, true), "Margins", "");
    }
    // An events report of three pages.
    std::unique_ptr<CQRVPreviewView> preview(CSrcDoc* doc)
    {
        // The view gets functions rather than a finished report and device, so it can make them
        // when it needs them. The report holds the plain document pointer, so the document must
        // outlive the view.
        auto view = std::make_unique<CQRVPreviewView>(
            [doc]() -> std::unique_ptr<IPrintable> {
                auto report = std::make_unique<CReportPrinter>(doc, nullptr, 0);
                report->SetReportKind(5);
                return report;
            },
            [] { return qrv::gdi::DeviceInfo::Paged(*ApplicationPrinter()); }, kGraphViewClass, true);
        view->resize(1100, 760);
        view->show();
        // Lets the pending show, resize and paint events run, so that rulers and pages have their
        // sizes before a test asks for pixel positions.
        QApplication::processEvents();
        return view;
    }
};

TEST_F(Preview, NavigatesOneOrTwoPagesOfAThreePageReport)
{
    auto doc = profile(2, 100, 0);
    // Events for two full pages and a few on the third.
    CReportPrinter probe(doc.get(), nullptr, 0);
    probe.SetReportKind(5);
    CPrintInfo info;
    info.device = qrv::gdi::DeviceInfo::Paged(*ApplicationPrinter());
    // Preparing this extra report on the preview's device tells how many lines a page holds, which
    // depends on the paper and the fonts.
    probe.OnPreparePrinting(info);
    auto& events = graphtest::profileOf(*doc).GetEvents();
    // The heading takes three lines of a page. With ten lines, for example, a page holds 7 events
    // and the loop makes 2 * 7 + 5 = 19, which fill pages of 7, 7 and 5.
    for (int e = 0; e < 2 * (probe.LinesPerPage() - 3) + 5; ++e) {
        qrv::CGraphEvents ev;
        ev.m_Start = e;
        ev.m_Text = "Step " + std::to_string(e + 1);
        events.push_back(ev);
    }
    auto view = preview(doc.get());
    ASSERT_EQ(view->PageCount(), 3);
    EXPECT_EQ(view->CurrentPage(), 1);
    EXPECT_FALSE(view->IsCommandEnabled(ID_PREVIEW_PREV));
    EXPECT_TRUE(view->Execute(ID_PREVIEW_NEXT));
    EXPECT_EQ(view->CurrentPage(), 2);
    EXPECT_EQ(view->StatusText(), QString("Page 2       2/3"));
    EXPECT_TRUE(view->Execute(ID_PREVIEW_NEXT));
    EXPECT_FALSE(view->IsCommandEnabled(ID_PREVIEW_NEXT));
    // The view stands on page 3, the last. A pair starting there would have no second page, so the
    // current page goes back to 2 and the pair is 2 and 3.
    EXPECT_TRUE(view->Execute(ID_PREVIEW_TWO_PAGES));
    EXPECT_TRUE(view->ShowsTwoPages());
    EXPECT_EQ(view->CurrentPage(), 2);
    EXPECT_FALSE(view->IsCommandEnabled(ID_PREVIEW_TWO_PAGES));
    // Going back to one page keeps page 2, the first of the pair, which is why a single step back
    // reaches page 1 further down.
    EXPECT_TRUE(view->Execute(ID_PREVIEW_ONE_PAGE));
    EXPECT_FALSE(view->ShowsTwoPages());
    // Off page 1 the rulers take no drag.
    EXPECT_FALSE(view->HorizontalRuler()->BeginDrag(view->HorizontalRuler()->PixelOf(0)));
    EXPECT_TRUE(view->Execute(ID_PREVIEW_PREV));
    EXPECT_EQ(view->CurrentPage(), 1);
    EXPECT_TRUE(view->Execute(ID_PREVIEW_ZOOM_IN));
    EXPECT_FALSE(view->IsCommandEnabled(ID_PREVIEW_ONE_PAGE));
    EXPECT_TRUE(view->Execute(ID_PREVIEW_ZOOM_OUT));
    // The recorded pages are white paper with the report on it.
    const QImage shot = view->grab().toImage();
    const QRect page = view->PageScreenRect();
    // The alpha bits are set before comparing, so only the colour counts. The point lies three
    // pixels above the paper's lower edge, clear of the report's text, and the next one six pixels
    // left of the paper, on the grey ground.
    EXPECT_EQ(shot.pixel(page.center().x(), page.bottom() - 3) | 0xFF000000, qRgb(255, 255, 255));
    EXPECT_EQ(QColor(shot.pixel(page.left() - 6, page.center().y())), QColor(127, 127, 127));
    grab(*view, "preview_en");
}

TEST_F(Preview, ADraggedCentimetreMarginSnapsAndIsStored)
{
    auto doc = profile(2, 100, 3);
    auto view = preview(doc.get());
    CPreviewRuler* ruler = view->HorizontalRuler();
    ASSERT_EQ(ruler->UnitIndex(), 1);
    // Markers are held in twips and dragging works in pixels, so each position goes through
    // PixelOf first.
    const int start = ruler->PixelOf(ruler->LowMarker());
    ASSERT_TRUE(ruler->BeginDrag(start));
    const int target = ruler->PixelOf(1000);
    // A pixel covers several twips, so the drag may not land on exactly 1000. The expected margin
    // is worked out from the twips of the target pixel, with the same bounds the ruler has.
    const int expected =
        SnapRulerPosition(ruler->TwipsOf(target), RulerUnitOf(1), view->PrintableAreaTwips().left, ruler->HighMarker());
    ruler->DragTo(target);
    // Without "Dynamic" nothing is stored before the button is let go.
    EXPECT_EQ(qrv::LoadPrintMargins(kGraphViewClass), qrv::Rect{});
    ruler->EndDrag();
    const qrv::Rect stored = qrv::LoadPrintMargins(kGraphViewClass);
    EXPECT_EQ(stored.left, expected);
    // A multiple of 142 shows that the marker snapped to a quarter of a centimetre and was not
    // merely stopped by a bound.
    EXPECT_EQ(stored.left % 142, 0);
    EXPECT_EQ(view->Margins().left, expected);
    // The left margin cannot pass the right one.
    ASSERT_TRUE(ruler->BeginDrag(ruler->PixelOf(ruler->LowMarker())));
    ruler->DragTo(ruler->PixelOf(view->PageSizeTwips().cx + 5000));
    ruler->EndDrag();
    EXPECT_LE(ruler->LowMarker(), ruler->HighMarker());
    // Past the printable area a marker stops at its edge.
    ASSERT_TRUE(ruler->BeginDrag(ruler->PixelOf(ruler->LowMarker())));
    // 3000 twips to the left of the paper. The margin stored is the edge of the printable area
    // itself, whether or not that edge falls on a step.
    ruler->DragTo(ruler->PixelOf(-3000));
    ruler->EndDrag();
    EXPECT_EQ(qrv::LoadPrintMargins(kGraphViewClass).left, view->PrintableAreaTwips().left);
}

TEST_F(Preview, SettingsSheetStoresOnOkOnly)
{
    CPrintPreviewSheet sheet;
    EXPECT_TRUE(sheet.UnitButton(1)->isChecked());
    EXPECT_FALSE(sheet.UnitButton(2)->isVisible() && sheet.isVisible());
    sheet.UnitButton(0)->setChecked(true);
    sheet.DynamicCheck()->setChecked(true);
    sheet.reject();
    // The fallback 9 is neither of the values expected here, so a setting that is missing cannot
    // pass for a stored one.
    EXPECT_EQ(qrv::ReadSettingInt("Ruler", "Units", 9), 1);
    CPrintPreviewSheet again;
    again.UnitButton(0)->setChecked(true);
    again.DynamicCheck()->setChecked(true);
    again.accept();
    EXPECT_EQ(qrv::ReadSettingInt("Ruler", "Units", 9), 0);
    EXPECT_EQ(qrv::ReadSettingInt("Ruler", "Dynamic", 9), 1);
}

// The windows in English and German, looked at by hand (QRV_GRAB_DIR).
TEST_F(Preview, WindowsInEnglishAndGerman)
{
    auto doc = profile(3, 200, 12, "Panels");
    for (uint16_t language : {uint16_t(0x409), uint16_t(0x407)}) {
        // Set before any window of this round is made, and being declared first it is undone after
        // they are gone, so they live wholly in one language.
        graphviewtest::WithLanguage lang(language);
        const std::string tag = language == 0x409 ? "en" : "de";
        CPrintFormatOptions sheet;
        sheet.show();
        for (int page = 0; page < 3; ++page) {
            sheet.Tabs()->setCurrentIndex(page);
            QApplication::processEvents();
            grab(sheet, "options_" + std::to_string(page) + "_" + tag);
        }
        auto* group = new CPrintFormatGroup([] { return 3; }, [](int) {});
        // Qt labels an option tab with the widget's window title, so the title is set before the
        // dialog gets the group. The dialog then owns the group, which is why it is made with new.
        group->setWindowTitle(group->title());
        QPrintDialog dialog(ApplicationPrinter());
        dialog.setOptionTabs({group});
        UnfoldPrintDialogOptions(dialog);
        dialog.show();
        QApplication::processEvents();
        grab(dialog, "print_dialog_" + tag);
        grab(*group, "format_group_" + tag);
        CPrintPreviewSheet settings;
        settings.show();
        grab(settings, "preview_settings_" + tag);
        auto view = preview(doc.get());
        grab(*view, "preview_window_" + tag);
    }
}

}  // namespace
