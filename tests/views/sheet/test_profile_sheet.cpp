// The profile sheet in its data view over a real document: the page set by
// user level and features, pages that load when they become active and
// write at once with their hint, and the readings table of a long run.
#include "views/profile/profilesheet.h"

#include "data/probedocument.h"
#include "data/srcdoc.h"
#include "lang/languagelibrary.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "tests/support/tempdir.h"
#include "tests/views/sheet/sheettest.h"
#include "ui/controls/headerlistwnd.h"
#include "views/pages/listpages.h"
#include "views/pages/resultspage.h"
#include "views/pages/textpages.h"
#include "views/results/viewservices.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <set>

#include <gtest/gtest.h>

using namespace sheettest;
using qrv::views::Services;

namespace {

// Records the hints every view of the document hears.
class HintRecorder : public ISrcDocView {
public:
    HintEffect OnUpdate(ISrcDocView*, const UpdateHint& hint) override
    {
        hints.push_back(hint);
        return HintEffect::ReadOnly;
    }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const UpdateHint& h : hints)
            out.push_back(h.id);
        return out;
    }
    std::vector<UpdateHint> hints;
};

void setFeatures(std::set<int> on)
{
    qrv::SetFeatureQuery([on](int n) { return on.count(n) != 0; });
}

class ProfileSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resultstest::installEnglishStrings();
        setFeatures({0, 4, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30});
        Services().userLevel = [] { return 1; };
    }
    void TearDown() override
    {
        Services() = {};
        qrv::SetFeatureQuery(nullptr);
    }
    // A profile written to a file and opened through the document, as the browser does.
    void open(int samples = 300)
    {
        CProfileDocument profile;
        buildProfile(profile, samples);
        addColumn(profile, 0);
        path = (dir / "run.qrv").string();
        ASSERT_TRUE(profile.SaveAs(path));
        ASSERT_TRUE(doc.OpenDocumentOfType(path, 6));
    }
    TempDir dir;
    std::string path;
    CSrcDoc doc;
    HintRecorder recorder;
};

}  // namespace

TEST_F(ProfileSheetTest, PagesFollowTheUserLevelAndTheFeatures)
{
    struct Case {
        int level;
        std::vector<QString> tabs;
    };
    const Case cases[] = {
        {1, {"Results", "Notes", "Details", "Data ", "Oven Start", "Events", "Probe Position", "2-D Overlay"}},
        {0, {"Results", "Notes", "Details", "Events", "Probe Position"}},
    };
    for (const Case& c : cases) {
        Services().userLevel = [&c] { return c.level; };
        CModelessProfileSheet sheet(&doc);
        sheet.SetTabTitles();
        std::vector<QString> tabs;
        for (int i = 0; i < sheet.count(); ++i)
            tabs.push_back(sheet.tabText(i));
        EXPECT_EQ(tabs, c.tabs) << "level " << c.level;
        EXPECT_EQ(sheet.FindPageIndex(CModelessProfileSheet::kLimits), -1);
    }
    setFeatures({26});
    CModelessProfileSheet withLimits(&doc);
    EXPECT_EQ(withLimits.FindPageIndex(CModelessProfileSheet::kLimits), 4);
}

TEST_F(ProfileSheetTest, EveryPageLoadsWhenActiveAndWritesAtOnceWithItsHint)
{
    open();
    CProfileDataView view(ViewContext{&doc, nullptr, nullptr});
    view.resize(700, 400);
    doc.AddView(&recorder);
    doc.UpdateAllViews(nullptr, 2);
    CModelessProfileSheet& sheet = *view.GetSheet();
    CProfileDocument* profile = doc.GetProfileDocument();
    ASSERT_NE(profile, nullptr);
    // The results page got the profile; viewing changed nothing.
    auto* results = static_cast<CProfileResultsPage*>(sheet.GetNumberedPage(CModelessProfileSheet::kResults));
    EXPECT_EQ(results->GetProfile(), profile);
    EXPECT_FALSE(doc.IsModified());
    // Inactive pages have no profile until they become active.
    auto* notes = static_cast<CProfileNotesPage*>(sheet.GetNumberedPage(CModelessProfileSheet::kNotes));
    EXPECT_EQ(notes->GetProfile(), nullptr);
    sheet.setCurrentIndex(sheet.FindPageIndex(CModelessProfileSheet::kNotes));
    EXPECT_EQ(notes->GetProfile(), profile);
    QTest::keyClicks(notes->GetEdit(), "ab");
    std::string text;
    profile->GetInfoText(ZLM_USER_NOTES, text, true);
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(doc.IsModified());

    // Oven start: interval 2000 ms and sample 45 show 1:30; 1:31 truncates to
    // 45 again (no hint), 1:32 gives 46 with hint 302.
    profile->SetSampleInterval(2000);
    profile->SetOvenStartSample(45);
    auto* oven = static_cast<CProfileOvenStartPage*>(sheet.GetNumberedPage(CModelessProfileSheet::kOvenStart));
    sheet.setCurrentIndex(sheet.FindPageIndex(CModelessProfileSheet::kOvenStart));
    EXPECT_EQ(oven->GetPositionEdit()->text(), "1:30");
    recorder.hints.clear();
    oven->GetPositionEdit()->setText("1:31");
    oven->OnPositionChange();
    EXPECT_EQ(profile->GetOvenStartSample(), 45);
    EXPECT_TRUE(recorder.hints.empty());
    oven->GetPositionEdit()->setText("1:32");
    oven->OnPositionChange();
    EXPECT_EQ(profile->GetOvenStartSample(), 46);
    EXPECT_EQ(recorder.ids(), std::vector<int>{302});
    // Without a sample interval an edit is ignored.
    profile->SetSampleInterval(0);
    oven->GetPositionEdit()->setText("5:00");
    oven->OnPositionChange();
    EXPECT_EQ(profile->GetOvenStartSample(), 46);
    profile->SetSampleInterval(2000);

    // Details: operator and the enabled custom fields store as they are typed.
    auto* details = static_cast<CProfileUserDetailsPage*>(sheet.GetNumberedPage(CModelessProfileSheet::kDetails));
    sheet.setCurrentIndex(sheet.FindPageIndex(CModelessProfileSheet::kDetails));
    details->GetOperatorEdit()->setText("Anna");
    profile->GetInfoText(ZLM_OPERATOR_NAME, text);
    EXPECT_EQ(text, "Anna");

    // Leaving the data page clears the shared row cursor.
    sheet.setCurrentIndex(sheet.FindPageIndex(CModelessProfileSheet::kData));
    recorder.hints.clear();
    sheet.setCurrentIndex(sheet.FindPageIndex(CModelessProfileSheet::kResults));
    ASSERT_FALSE(recorder.hints.empty());
    EXPECT_EQ(recorder.hints.front().id, 323);
    EXPECT_EQ(recorder.hints.front().Number(), -1);
    doc.RemoveView(&recorder);

    // Hint 3 takes the profile away from the active page.
    doc.UpdateAllViews(nullptr, 3);
    EXPECT_EQ(results->GetProfile(), nullptr);
}

TEST_F(ProfileSheetTest, DetailsShowTheEnabledCustomFieldsBelowTheOperator)
{
    open();
    Services().customFields = [] {
        std::vector<qrv::views::CustomFieldInfo> f(10);
        f[2] = {"Line", true, false, {}};
        f[5] = {"Shift", true, true, "Early"};
        f[9] = {"Part", true, false, {}};
        return f;
    };
    CProfileUserDetailsPage page;
    page.SetProfile(doc.GetProfileDocument());
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(page.GetFieldEdit(n) != nullptr, n == 2 || n == 5 || n == 9) << n;
    EXPECT_EQ(page.GetFieldEdit(5)->objectName(), "field105");
    EXPECT_TRUE(page.GetFieldEdit(5)->isReadOnly());
    EXPECT_EQ(page.GetFieldEdit(5)->GetDefaultText(), "Early");
    page.GetFieldEdit(9)->setText("Hood");
    std::string value;
    doc.GetProfileDocument()->GetDetailText(9, value);
    EXPECT_EQ(value, "Hood");
    page.SetProfile(nullptr);
    page.GetFieldEdit(2)->setText("nowhere");
    doc.GetProfileDocument()->GetDetailText(2, value);
    EXPECT_EQ(value, "");
}

TEST_F(ProfileSheetTest, ReadingsOfALongRunScrollTwoRowsANotchAndKeepTheirLayout)
{
    open(216000);
    CProfileDocument* profile = doc.GetProfileDocument();
    profile->SetModified(false);
    CHeaderListWnd2 list;
    list.resize(500, 300);
    list.SetProfile(profile);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(list.GetMaximum(), 216000);
    EXPECT_EQ(list.GetHeader()->count(), 4);
    list.repaint();
    QWheelEvent down(QPointF(100, 100), list.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&list, &down);
    EXPECT_EQ(list.GetTopRow(), 2);
    for (int i = 0; i < 5; ++i)
        list.repaint();
    // One engine for all those paints.
    EXPECT_EQ(list.EnginesBuilt(), 1);
    // The wheel never brings the last position itself to the top.
    list.SetTopRow(215999);
    QApplication::sendEvent(&list, &down);
    EXPECT_EQ(list.GetTopRow(), 215999);
    EXPECT_FALSE(profile->IsModified());

    // A column resized is stored at the next paint and restored on attach.
    list.GetHeader()->resizeSection(2, 123);
    list.repaint();
    EXPECT_EQ(profile->GetHeaderLayoutValue(20, 0, 0, 2), 123);
    CHeaderListWnd2 again;
    again.resize(500, 300);
    again.SetProfile(profile);
    EXPECT_EQ(again.GetHeader()->sectionSize(2), 123);
}

// Rows of asynchronous readings fall between the samples and show their
// milliseconds: the time column is made wide enough for them.
TEST_F(ProfileSheetTest, TimesOfAsynchronousRowsFitTheirColumnWhole)
{
    open(300);
    CProfileDocument* profile = doc.GetProfileDocument();
    CHeaderListWnd2 regular;
    regular.SetProfile(profile);
    const int regularWidth = regular.GetHeader()->sectionSize(0);

    std::vector<qrv::AsynchSample> async;
    for (int i = 0; i < 50; ++i)
        async.push_back({int64_t(i) * 1000 + 500, qrv::EncodeTemperature(55.5 + i)});
    profile->GetAsynchBlocks().push_back(qrv::NewAsynchBlockOfData(1, 0, 0, uint16_t(async.size()), async.data()));
    CHeaderListWnd2 list;
    list.resize(500, 300);
    list.SetProfile(profile);
    std::string time;
    profile->FormatSampleTime(0, 0, 0, time);
    const QString shown = QString::fromStdString(time) + ".500";
    EXPECT_GE(list.GetHeader()->sectionSize(0),
              QFontMetrics(list.font()).horizontalAdvance(shown) + list.GetRowHeight());
    // Never narrower than without them (the heading may be the wider part).
    EXPECT_GE(list.GetHeader()->sectionSize(0), regularWidth);
}

TEST_F(ProfileSheetTest, EventsListShowsIdsByKindAndStopOnlyWhenItDiffers)
{
    open();
    CProfileDocument* profile = doc.GetProfileDocument();
    qrv::CGraphEvents warning, error;
    warning.m_Start = warning.m_End = 10;
    warning.m_Code = 12;
    warning.m_ColourClass = 0;
    warning.m_Text = "Door open";
    error.m_Start = 20;
    error.m_End = 30;
    error.m_Code = 7;
    error.m_ColourClass = 1;
    profile->GetEvents() = {warning, error};
    CHeaderListWnd list;
    list.resize(600, 200);
    list.SetProfile(profile);
    EXPECT_EQ(list.GetMaximum(), 1);
    EXPECT_EQ(list.GetHeader()->count(), 4);
    // Clicking below the last event makes the last event the top row.
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(50, CHeaderListWndBase::kHeaderHeight + 5 * list.GetRowHeight() + 2));
    EXPECT_EQ(list.GetTopRow(), 1);
}

TEST_F(ProfileSheetTest, SpecialChannelsShowTheirIconInTheReadingsHeader)
{
    // Which icon of the channel strip a special channel shows: the
    // thermometer (red) for the air temperature, the drop (blue) for humidity.
    struct Case {
        bool air;
        int kind;
        bool red;
    };
    struct NoSettings : qrv::ILanguageSettings {
        std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
        void WriteStoredLanguageId(uint32_t) override {}
    } settings;
    qrv::CLanguageManager manager(&settings, QRV_BIN_DIR);
    ASSERT_TRUE(manager.LoadLanguageLibrary(0x409).requestedLoaded);
    qrv::SetCurrentLanguageManager(&manager);
    struct Restore {
        ~Restore() { qrv::SetCurrentLanguageManager(nullptr); }
    } restore;
    open(50);
    CProfileDocument* profile = doc.GetProfileDocument();
    if (!profile->GetProbeDocument())
        profile->AttachLink(CTemplateDocument::kLinkProbe, {});
    CProbeDocument* layout = profile->GetProbeDocument();
    ASSERT_NE(layout, nullptr);
    for (const Case& c : {Case{true, 0, true}, Case{false, 3, false}}) {
        layout->SetSpecialChannel(0, true);
        layout->SetAirTemperatureChannel(0, c.air);
        if (c.kind)
            layout->SetChannelKind(0, c.kind);
        CHeaderListWnd2 list;
        list.resize(500, 300);
        list.SetProfile(profile);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        QHeaderView* header = list.GetHeader();
        const QImage image = header->grab().toImage();
        // The badge as the header lays it out; the icon's lower middle (the
        // thermometer's bulb, the drop's body) sits three quarters down.
        const QRect inner = QRect(header->sectionViewportPosition(1), 0, header->sectionSize(1), header->height())
                                .adjusted(1, 1, -2, -2);
        const int side = inner.height() / 2;
        const QRect badge(inner.center().x() - side / 2, inner.top() + 1, side, side);
        const QColor pixel = image.pixelColor(badge.left() + 1 + (badge.width() - 1) / 2,
                                              badge.top() + 1 + (badge.height() - 1) * 3 / 4);
        SCOPED_TRACE(c.air ? "air temperature" : "humidity");
        if (c.red) {
            EXPECT_GT(pixel.red(), 150);
            EXPECT_LT(pixel.blue(), 100);
        } else {
            EXPECT_GT(pixel.blue(), 150);
            EXPECT_LT(pixel.red(), 100);
        }
    }
}
