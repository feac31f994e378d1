// The Results page: its rows and cells come from the engine, viewing does
// not mark the profile, and the column commands (new, delete, moves) change
// the template's columns as the page shows them.
#include "views/pages/resultspage.h"

#include "data/profileresults.h"
#include "settings/units.h"
#include "tests/support/scopedlanguage.h"
#include "tests/views/sheet/sheettest.h"
#include "ui/controls/resultslistctrl.h"
#include "ui/common/selectcolour.h"
#include "views/pages/columndlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

using namespace sheettest;

namespace {

// The page with the column dialog answered by a callback instead of a person.
class TestResultsPage : public CProfileResultsPage {
public:
    std::function<bool(CDlgColumn&)> answer;
    bool RunColumnDialog(bool isNew, int column) override
    {
        CDlgColumn dialog(this);
        dialog.Init(GetProfile(), isNew, 0, column);
        if (!answer || !answer(dialog))
            return false;
        dialog.accept();
        return true;
    }
};

class ResultsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resultstest::installEnglishStrings();
        buildProfile(doc, 300, true);
        addColumn(doc, 0);
        addColumn(doc, 2);
        addColumn(doc, 9);
        addColumn(doc, 4);
        doc.SetModified(false);
        page.resize(600, 300);
        page.HandOver(&doc);
    }
    CResultsListCtrl& list() { return *page.GetList(); }
    CProfileDocument doc;
    TestResultsPage page;
};

}  // namespace

TEST_F(ResultsPageTest, RowsAreTheProbesWithReadingsAndCellsTheEngines)
{
    // The probe without readings has no row; the peak row follows the others.
    ASSERT_EQ(list().rowCount(), 4);
    EXPECT_EQ(list().columnCount(), 5);
    EXPECT_EQ(list().item(3, 0)->text(), "Peak Difference");
    EXPECT_FALSE(doc.GetProbeDocument()->IsResultProbe(3));
    EXPECT_EQ(doc.CountResultProbes(), 3);
    CProfileResults engine(doc);
    for (int p = 0; p < 3; ++p) {
        CResultColumn column;
        std::string title, expected;
        doc.GetResultColumn(0, 0, column, title);
        engine.FormatColumnValue(column, p, expected, 0);
        EXPECT_EQ(list().GetCellText(p, 1), expected);
        EXPECT_EQ(list().GetStateImage(p), 2);
    }
    EXPECT_EQ(list().GetCellText(0, 1), "220.0");
    EXPECT_EQ(list().horizontalHeaderItem(3)->text(), "Pk Dff.");
}

TEST_F(ResultsPageTest, ViewingMarksTheProfileOnlyWhenAResultStateChanges)
{
    // The first view wrote the empty probe's state once.
    EXPECT_TRUE(doc.IsModified());
    doc.SetModified(false);
    page.SetDocument(&doc, true);
    page.SetDocument(&doc, false);
    page.Refresh(&doc);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(ResultsPageTest, DeletingTheLastPeakColumnRemovesThePeakRow)
{
    // As a header dragged down into the list sends it.
    list().SetSelectedColumn(3);
    list().SendCommand(ID_RESULT_DELETE_COLUMN);
    EXPECT_EQ(kinds(doc), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(list().columnCount(), 4);
    EXPECT_EQ(list().rowCount(), 3);
    // The remaining cells moved with their columns.
    EXPECT_EQ(list().horizontalHeaderItem(3)->text(), "Avg.");
    // The header layout was saved at once.
    EXPECT_NE(doc.GetHeaderLayoutValue(19, 0, 0, 0), 0);
}

TEST_F(ResultsPageTest, MovesExchangeNeighboursStepByStep)
{
    struct Case {
        int command;
        int selected;
        std::vector<int> kinds;
        int selectedAfter;
    };
    const Case cases[] = {
        // "<<" on list column 3: 3 with 2, then 2 with 1.
        {ID_RESULT_MOVE_FIRST, 3, {9, 0, 2, 4}, 1},
        {ID_RESULT_MOVE_LAST, 1, {0, 2, 4, 9}, 4},
        {ID_RESULT_MOVE_LEFT, 2, {2, 0, 4, 9}, 1},
        {ID_RESULT_MOVE_RIGHT, 1, {0, 2, 4, 9}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        list().SetSelectedColumn(c.selected);
        qrv::cmd::CmdMsg msg;
        ASSERT_TRUE(page.OnCmdMsg(c.command, msg));
        EXPECT_EQ(kinds(doc), c.kinds);
        EXPECT_EQ(list().GetSelectedColumn(), c.selectedAfter);
    }
    // ">>" on the last column is not offered and changes nothing.
    list().SetSelectedColumn(4);
    qrv::cmd::CmdUI ui;
    auto update = qrv::cmd::CmdMsg::Update(ui);
    page.OnCmdMsg(ID_RESULT_MOVE_LAST, update);
    EXPECT_FALSE(ui.enabled);
    const std::vector<int> before = kinds(doc);
    qrv::cmd::CmdMsg run;
    page.OnCmdMsg(ID_RESULT_MOVE_LAST, run);
    EXPECT_EQ(kinds(doc), before);
}

TEST_F(ResultsPageTest, ANewTimeAboveColumnTakesItsTitleAndStoredForm)
{
    page.answer = [](CDlgColumn& d) {
        d.KindList()->setCurrentIndex(10);
        EXPECT_FALSE(d.TemperatureField(0)->isHidden());
        EXPECT_FALSE(d.TimeField()->isHidden());
        EXPECT_TRUE(d.TemperatureField(1)->isHidden());
        EXPECT_EQ(d.TitleEdit()->text(), "Abv");
        // Without an oven: "Full Zoom" and "Current Zoom" only.
        EXPECT_EQ(d.RangeList()->count(), 2);
        d.RangeList()->setCurrentIndex(0);
        d.TemperatureField(0)->setValue(150.0);
        d.TimeField()->setText("0:01:00");
        return true;
    };
    page.OnNewColumn();
    ASSERT_EQ(doc.GetOption(4), 5);
    CResultColumn column;
    std::string title;
    doc.GetResultColumn(0, 4, column, title);
    EXPECT_EQ(column.GetKind(), 10);
    EXPECT_EQ(title, "$$");
    EXPECT_EQ(column.GetZoomRange(), -2);
    EXPECT_EQ(column.GetDuration(0), 6000);
    EXPECT_NEAR(qrv::DecodeTemperature(uint32_t(column.GetParameter(0))), 150.0, 0.01);
    EXPECT_EQ(list().columnCount(), 6);
    EXPECT_EQ(list().horizontalHeaderItem(5)->text(), "Abv");
}

TEST_F(ResultsPageTest, ColumnDialogKeepsWhatItDoesNotShow)
{
    // A stored range that matches no entry (zone 5 without an oven) keeps its value.
    CResultColumn c;
    std::string title;
    doc.GetResultColumn(0, 0, c, title);
    c.SetZoomRange(5);
    c.SetParameter(0, int32_t(qrv::EncodeTemperature(80.0)));
    doc.SetResultColumn(0, 0, c, "Mine");
    CDlgColumn dialog;
    dialog.Init(&doc, false, 0, 0);
    EXPECT_EQ(dialog.TitleEdit()->text(), "Mine");
    // A source other than Custom disables the field and keeps the stored temperature.
    dialog.KindList()->setCurrentIndex(10);
    EXPECT_EQ(dialog.TitleEdit()->text(), "Abv");
    dialog.SourceList(0)->setCurrentIndex(1);
    EXPECT_FALSE(dialog.TemperatureField(0)->isEnabled());
    EXPECT_FALSE(dialog.IsTitleCodeEnabled(32973));
    EXPECT_TRUE(dialog.AppendTitleCode(32971));
    EXPECT_EQ(dialog.TitleEdit()->text(), "Abv$T");
    ASSERT_TRUE(dialog.SaveColumn());
    doc.GetResultColumn(0, 0, c, title);
    EXPECT_EQ(c.GetZoomRange(), 5);
    EXPECT_EQ(c.GetParameterSource(0), 1);
    EXPECT_NEAR(qrv::DecodeTemperature(uint32_t(c.GetParameter(0))), 80.0, 0.01);
    EXPECT_EQ(title, "Abv$T");
    // Over "Current Zoom" the soft event check is disabled, even for kind 1.
    dialog.KindList()->setCurrentIndex(1);
    dialog.RangeList()->setCurrentIndex(dialog.SpecialEntries() - 1);
    EXPECT_FALSE(dialog.EventCheck()->isEnabled());
}

TEST_F(ResultsPageTest, TogglingAProbeSendsItsStateAndHiddenProbesShowNoCheck)
{
    page.ToggleProbe(1);
    EXPECT_FALSE(doc.GetProbeDocument()->IsProbeEnabled(1));
    EXPECT_EQ(list().GetStateImage(1), 1);
    doc.SetHiddenProbes({0});
    page.OnDocumentUpdate(UpdateHint(400, &doc));
    EXPECT_EQ(list().GetStateImage(0), 0);
    EXPECT_EQ(list().GetCellText(0, 1), "220.0");
}

// Probe names are shown whole beside the check box and the probe's icon; a
// column made narrower than a name shows where it is cut.
TEST_F(ResultsPageTest, ProbeNamesAreShownWhole)
{
    const std::vector<std::string> names = {"Panel 1 mm bottom", "Frame top left corner, 3 mm", "P"};
    for (size_t p = 0; p < names.size(); ++p)
        doc.GetProbeDocument()->SetProbeName(int(p), names[p]);
    page.HandOver(&doc);
    page.resize(700, 300);
    page.show();
    CResultsListCtrl& l = list();
    EXPECT_EQ(l.textElideMode(), Qt::ElideRight);
    // Where the style puts the text of a first-column cell, measured apart
    // from the list's own sizing.
    auto textRoom = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(&l);
        option.rect = l.visualRect(l.model()->index(row, 0));
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                          QStyleOptionViewItem::HasDisplay;
        option.decorationSize = l.iconSize();
        option.text = l.item(row, 0)->text();
        option.font = l.font();
        return l.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &l).width();
    };
    for (size_t row = 0; row < names.size(); ++row) {
        ASSERT_EQ(l.item(int(row), 0)->text().toStdString(), names[row]);
        EXPECT_GE(textRoom(int(row)), l.fontMetrics().horizontalAdvance(QString::fromStdString(names[row])))
            << names[row];
    }
    if (const char* grab = std::getenv("QRV_GRAB_DIR"))
        page.grab().save(QString::fromUtf8(grab) + "/results-table.png");
}

// A probe's colour and the colours of a column are chosen in the Select
// Color dialog, which stores the choice with its flag.
TEST_F(ResultsPageTest, ColoursAreChosenInTheSelectColourDialog)
{
    page.show();
    list().SetHitRow(0);
    int probe = doc.GetResultProbe(0);
    QString title;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<CDlgSelectColour*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            dialog->StandardWell(2, 5)->click();  // 007FFF
        } else if (QApplication::activeModalWidget()) {
            QApplication::activeModalWidget()->close();
        }
    });
    page.OnSelectProbeColour();
    EXPECT_EQ(title, CDlgSelectColour(nullptr, 1176, 1, 0).windowTitle());
    int flag = 0;
    EXPECT_EQ(doc.GetProbeDocument()->GetProbeColour(probe, flag) & 0xFFFFFF, qrv::rgb(0x00, 0x7F, 0xFF));
    EXPECT_EQ(flag, 1);

    // The column dialog's background colour.
    CDlgColumn dialog(&page);
    dialog.Init(&doc, false, 0, 0);
    auto* background = dialog.findChild<QPushButton*>(QStringLiteral("colour0"));
    ASSERT_NE(background, nullptr);
    bool shared = false;
    QTimer::singleShot(0, [&] {
        auto* select = qobject_cast<CDlgSelectColour*>(QApplication::activeModalWidget());
        shared = select != nullptr;
        if (select)
            select->reject();
        else if (QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close();
    });
    background->click();
    EXPECT_TRUE(shared);
}

// A live run: a probe whose readings begin only after some polls (one behind
// the leading edge of the product) gets its row once they arrive, and its
// cells follow the later polls.
TEST(ResultsPageLive, AProbeGetsItsRowWhenItsFirstReadingsArrive)
{
    resultstest::installEnglishStrings();
    CProfileDocument live;
    ASSERT_TRUE(live.InitNew(kDocProfile, "live.qrv", 0, 0, 0));
    live.SetProbeCount(3);
    live.SetSampleInterval(1000);
    ASSERT_TRUE(live.SetSampleCapacity(100));
    addColumn(live, 2);
    const double t0 = 45000.5, second = 1.0 / 86400.0;
    auto poll = [&](int i) {
        const bool behindHasReadings = i >= 4;
        const qrv::ReadingWord words[3] = {qrv::EncodeTemperature(20.0 + i), qrv::EncodeTemperature(30.0 + i),
                                           behindHasReadings ? qrv::EncodeTemperature(40.0 + i) : 0x80000005u};
        return live.AppendReadings(t0 + i * second, words, 3);
    };
    ASSERT_TRUE(poll(0));
    TestResultsPage page;
    page.resize(600, 300);
    page.HandOver(&live);
    CResultsListCtrl& list = *page.GetList();
    EXPECT_EQ(list.rowCount(), 2);
    for (int i = 1; i < 8; ++i) {
        ASSERT_TRUE(poll(i));
        page.Refresh(&live);
        SCOPED_TRACE(i);
        ASSERT_EQ(list.rowCount(), i < 4 ? 2 : 3);
        CProfileResults engine(live);
        engine.SetSpan(0, live.GetSampleCount());
        CResultColumn column;
        std::string title;
        live.GetResultColumn(0, 0, column, title);
        for (int row = 0; row < list.rowCount(); ++row) {
            std::string expected;
            engine.FormatColumnValue(column, row, expected, 0);
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(list.GetCellText(row, 1), expected) << "probe " << row + 1;
        }
    }
    EXPECT_TRUE(live.GetProbeDocument()->IsResultProbe(2));
}

// Every column title of the results page is shown whole in the header's own
// font and margins: in German ("Aushärtung" for the paint type's cure
// column), also over widths stored while the page showed English titles, one
// of them narrowed by hand.
TEST(ResultsPageHeader, TitlesAreShownWholeInGermanOverAnEnglishLayout)
{
    CProfileDocument doc;
    buildProfile(doc, 300, false);
    addColumn(doc, 4);
    CResultColumn cure;
    cure.SetKind(14);
    cure.SetZoomRange(-2);
    cure.SetAutomatic(1);
    const int n = doc.GetOption(4);
    doc.SetResultColumn(0, n, cure, "Cure");
    doc.SetOption(4, n + 1);

    CProfileResultsPage page;
    page.resize(600, 300);
    {
        resultstest::installEnglishStrings();
        page.HandOver(&doc);
        page.GetList()->setColumnWidth(2, 12);
        page.SaveHeaderLayout();
    }
    ScopedLanguage german(1031);
    ASSERT_TRUE(german.loaded());
    page.HandOver(&doc);
    CResultsListCtrl& list = *page.GetList();
    QHeaderView& header = *list.horizontalHeader();
    ASSERT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.horizontalHeaderItem(2)->text(), QStringLiteral("Aushärtung"));
    QStyleOptionHeader option;
    option.initFrom(&header);
    const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
    for (int c = 0; c < list.columnCount(); ++c) {
        const QString title = list.horizontalHeaderItem(c)->text();
        int needed = 0;
        for (const QString& line : title.split('\n'))
            needed = std::max(needed, header.fontMetrics().horizontalAdvance(line) + margins);
        EXPECT_GE(header.sectionSize(c), needed) << title.toStdString();
    }
}
