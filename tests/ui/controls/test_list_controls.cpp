// The results list's header gestures as commands, its colour cells, and the
// owner-drawn combo boxes.
#include "ui/controls/checklistctrl.h"
#include "ui/controls/ownercombos.h"
#include "ui/controls/resultslistctrl.h"

#include "graph/drawing/styledline.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/settings.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

// Drives the list controls and combo boxes as a user would and checks the commands, check marks,
// cell texts and item images that result. The fixture shows a results list with four columns and
// records each command and each header change it reports, so a test can drag or double-click in
// the header and compare the record. The remaining tests create their own controls. Line style
// items are compared pixel by pixel with lines drawn through the graph's own drawing code, and the
// history is read back by a second combo box.
struct Gestures : ::testing::Test {
    void SetUp() override
    {
        list.resize(500, 300);
        list.SetCommandSink([this](int id) { commands.push_back(id); });
        list.SetHeaderChanged([this] { ++headerChanges; });
        for (int c = 0; c < 4; ++c)
            list.InsertColumnEx(QString("Column %1").arg(c), c);
        // Four columns of 80 pixels end at 320, so within the width of 500 any header point beyond
        // that lies behind the last title. centreOf relies on this width too.
        for (int c = 0; c < 4; ++c)
            list.setColumnWidth(c, 80);
        list.InsertOrSetRow(0, 0, "Probe 1", -1, 0);
        list.AttachHeaderManager(nullptr);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // Mouse events of a scroll area go to its viewport, so the gestures must be sent there and not
    // to the header itself.
    QWidget* header() { return list.horizontalHeader()->viewport(); }
    QPoint centreOf(int column)
    {
        // Half the column width of 80 is added to the left edge: column 2 starts at 160 and has
        // its centre at 200.
        return QPoint(list.horizontalHeader()->sectionViewportPosition(column) + 40, list.horizontalHeader()->height() / 2);
    }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(header(), Qt::LeftButton, {}, from);
        // The move is built by hand to state that the left button is held down while no button
        // caused the event; this is what makes it part of a drag.
        QMouseEvent move(QEvent::MouseMove, to, header()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header(), &move);
        QTest::mouseRelease(header(), Qt::LeftButton, {}, to);
    }
    CResultsListCtrl list;
    std::vector<int> commands;
    int headerChanges = 0;
};

}  // namespace

TEST_F(Gestures, DragsBecomeMovesAndDeletesAndEveryDragEndsWithALayoutChange)
{
    struct Case {
        int from;
        QPoint to;
        std::vector<int> commands;
        int drop;
    };
    const Case cases[] = {
        {1, {}, {ID_RESULT_GENERAL_MOVE}, 3},                 // onto column 3
        {2, {}, {}, -1},                                      // onto its own place
        {3, {}, {ID_RESULT_GENERAL_MOVE}, -2},                // behind the last title
        {2, {}, {ID_RESULT_DELETE_COLUMN}, -1},               // down into the list
    };
    // These run parallel to the cases and are worked out here because they depend on the header's
    // geometry. The third lies at 400, behind the last title; the fourth is far below the header,
    // inside the list.
    const QPoint targets[] = {centreOf(3), centreOf(2), QPoint(400, 10), QPoint(centreOf(2).x(), 150)};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        commands.clear();
        headerChanges = 0;
        // The drop column is reset so that a value left by the case before cannot satisfy the
        // check.
        list.SetDropColumn(-1);
        drag(centreOf(cases[i].from), targets[i]);
        EXPECT_EQ(commands, cases[i].commands);
        EXPECT_EQ(list.GetSelectedColumn(), cases[i].from);
        // The drop column is checked for moves only. A drop behind the last title is told apart
        // from a column number by -2.
        if (!cases[i].commands.empty() && cases[i].commands[0] == ID_RESULT_GENERAL_MOVE)
            EXPECT_EQ(list.GetDropColumn(), cases[i].drop);
        // The change is reported once even when the column lands on its own place and no command
        // is sent.
        EXPECT_EQ(headerChanges, 1);
    }
    // The first column never moves; a Basic user drags nothing.
    commands.clear();
    drag(centreOf(0), centreOf(2));
    EXPECT_TRUE(commands.empty());
    // At level 0 the header's sections are not movable either, so Qt's own dragging is off as
    // well.
    list.SetUserLevel(0);
    drag(centreOf(1), centreOf(3));
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(list.horizontalHeader()->sectionsMovable());
}

TEST_F(Gestures, DoubleClicksEditAColumnOrAddOne)
{
    QTest::mouseDClick(header(), Qt::LeftButton, {}, centreOf(2));
    QTest::mouseDClick(header(), Qt::LeftButton, {}, centreOf(0));
    // Three double clicks give two commands: column 2 is edited, the first column ignores its
    // click, and 420 lies behind the last title, which asks for a new column.
    QTest::mouseDClick(header(), Qt::LeftButton, {}, QPoint(420, 10));
    EXPECT_EQ(commands, (std::vector<int>{ID_RESULT_EDIT_COLUMN, ID_RESULT_NEW_COLUMN}));
}

TEST(ResultsList, ColourCellsShowTheirTextInTheirColour)
{
    CResultsListCtrl list;
    list.InsertColumnEx("Name", 0);
    list.InsertColumnEx("Max.", 1);
    list.InsertOrSetRow(0, 0, "Probe 1", -1, 0);
    // The number between the "@" signs is a colour with red in the lowest byte, so 255 is pure
    // red. The cell shows only the text behind it, while GetCellText returns the whole string.
    list.SetCellText(0, 1, "@255@12.5");
    EXPECT_EQ(list.item(0, 1)->text(), "12.5");
    EXPECT_EQ(list.item(0, 1)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(list.GetCellText(0, 1), "@255@12.5");
    list.SetCellText(0, 1, "7.0");
    EXPECT_EQ(list.item(0, 1)->text(), "7.0");
    // A text without a colour must remove the earlier one, or the new value would stay red.
    EXPECT_EQ(list.item(0, 1)->data(Qt::ForegroundRole), QVariant());
    // A row without an image has no check box.
    list.InsertOrSetRow(1, 0, "Peak Difference", -2);
    EXPECT_EQ(list.GetStateImage(1), 0);
    EXPECT_EQ(list.GetStateImage(0), 1);
}

// The header manager filters the header's events and calls into the list: it
// must be gone before the list stops being a results list, or the events the
// header sends while it is torn down reach a list half destroyed.
TEST(ResultsList, HeaderManagerGoesWhileTheListIsWhole)
{
    // The list is created on the heap so that the test decides when its destruction begins.
    auto* list = new CResultsListCtrl;
    list->InsertColumnEx("Name", 0);
    list->AttachHeaderManager(nullptr);
    list->show();
    auto* manager = list->findChild<CHeaderControlManager*>();
    ASSERT_NE(manager, nullptr);
    bool listWholeWhenManagerWent = false;
    bool managerWent = false;
    QObject::connect(manager, &QObject::destroyed, [&] {
        managerWent = true;
        // The cast asks the object for its present class. Once the destructor of the results list
        // has finished, the object answers as its base class and the cast gives null, so a
        // non-null result means the manager went in time.
        listWholeWhenManagerWent = qobject_cast<CResultsListCtrl*>(static_cast<QObject*>(list)) != nullptr;
    });
    delete list;
    // This tells a manager that was never destroyed from one destroyed too late.
    EXPECT_TRUE(managerWent);
    EXPECT_TRUE(listWholeWhenManagerWent);
}

TEST(OwnerCombos, LineStylesAndHatches)
{
    CLineStyleComboBox lines;
    lines.SetStyleSet(1);
    EXPECT_EQ(lines.count(), 8);
    lines.SetStyleSet(2);
    EXPECT_EQ(lines.count(), 8);  // filled only when empty
    CLineStyleComboBox plain;
    plain.SetStyleSet(0);
    EXPECT_EQ(plain.count(), 5);
    plain.SetLineWidth(3);
    // Widths of zero and below are ignored, so the 3 set before them stays.
    plain.SetLineWidth(0);
    plain.SetLineWidth(-2);
    EXPECT_EQ(plain.GetLineWidth(), 3);
    CHatchComboBox hatch;
    hatch.FillItems();
    // A second call must not add the hatches again.
    hatch.FillItems();
    EXPECT_EQ(hatch.count(), 6);
    EXPECT_EQ(hatch.currentIndex(), 0);
}

// The line the graphs draw for a style: set 0 with a plain pen of that
// style, sets 1 and 2 with the dash patterns of the styled path.
QImage GraphLine(int set, int style, int width, qrv::Colour colour, QSize size, QColor background)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    qrv::gdi::PainterTarget target(&image);
    qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Image(image));
    const int y = size.height() / 2;
    // Set 0 has pens for styles 0 to 4 only; a higher style falls through both branches and leaves
    // the bare background.
    if (set != 0) {
        StrokeStyledPath(dc, width, style, colour, 2, y, size.width() - 2, y);
    } else if (style <= 4) {
        dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle(style), width, colour));
        dc.MoveTo(2, y);
        dc.LineTo(size.width() - 2, y);
    }
    // The target has to finish drawing before the image is handed out.
    target.End();
    return image;
}

TEST(OwnerCombos, LineStyleItemsShowWhatTheGraphDraws)
{
    struct Case {
        int set;
        int width;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{2, 1}}) {
        CLineStyleComboBox box;
        box.SetLineWidth(c.width);
        box.SetStyleSet(c.set);
        // The colour is set after the items were filled, so the comparison also shows that
        // existing items are redrawn in a new colour.
        box.SetColour(QColor(200, 30, 60));
        const QColor face = box.palette().color(QPalette::Button);
        for (int i = 0; i < box.count(); ++i) {
            // Both images must have the same pixel format for the comparison to be about what is
            // drawn.
            const QImage item = box.itemIcon(i).pixmap(box.iconSize()).toImage().convertToFormat(QImage::Format_RGB32);
            // 0x3C1EC8 is the box's colour with red in the lowest byte: C8 is 200, 1E is 30 and 3C
            // is 60.
            const QImage graph = GraphLine(c.set, i, c.width, 0x3C1EC8, box.iconSize(), face);
            EXPECT_EQ(item, graph) << "set " << c.set << " width " << c.width << " style " << i;
        }
    }
    // The sheet is written only when the variable names a directory; it is for looking at and
    // checks nothing.
    if (const char* grabs = std::getenv("QRV_GRAB_DIR")) {
        // Each set's items as the picker lists them, beside the graph's lines.
        CLineStyleComboBox picker;
        picker.SetLineWidth(2);
        picker.SetStyleSet(2);
        picker.SetColour(QColor(200, 30, 60));
        const QSize icon = picker.iconSize();
        // Two icons side by side with margins, and for each style a row with a gap of 4 pixels.
        QImage sheet(2 * icon.width() + 30, picker.count() * (icon.height() + 4) + 4, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        for (int i = 0; i < picker.count(); ++i) {
            const int y = 4 + i * (icon.height() + 4);
            p.drawPixmap(4, y, picker.itemIcon(i).pixmap(icon));
            p.drawImage(icon.width() + 20, y, GraphLine(2, i, 2, 0x3C1EC8, icon, picker.palette().color(QPalette::Button)));
        }
        // Painting must end before the sheet is scaled and saved.
        p.end();
        sheet.scaled(sheet.size() * 3).save(QString::fromUtf8(grabs) + "/linestyles_picker_and_graph.png");
    }
    // Set 0 knows five styles: a value above 4 draws no line at all.
    CLineStyleComboBox plain;
    plain.SetStyleSet(0);
    const QImage none = plain.ItemImage(6);
    EXPECT_EQ(none, GraphLine(0, 6, 1, 0, plain.iconSize(), plain.palette().color(QPalette::Button)));
}

TEST(OwnerCombos, HistoryKeepsTheThirtyMostRecentOnce)
{
    // A directory of its own, emptied first, keeps entries of an earlier run out of the counts.
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "qrv_history_test";
    std::filesystem::remove_all(home);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    qrv::SetSettingsRoots("ZLM Test", "Test");
    {
        CHistoryComboBox box(4711);
        box.Load();
        for (int i = 0; i < 32; ++i) {
            box.setEditText(QString("entry %1").arg(i));
            box.Commit();
        }
        // An entry that is already listed moves to the top and is not added twice, so the count
        // stays at 32.
        box.setEditText("entry 5");
        box.Commit();
        EXPECT_EQ(box.count(), 32);
        EXPECT_EQ(box.itemText(0), "entry 5");
    }
    // The limit of 30 applies to what is stored, not to the open box. The order is 5, 31 down to
    // 6, then 4 down to 0, so entries 1 and 0 fall away.
    CHistoryComboBox again(4711);
    again.Load();
    EXPECT_EQ(again.count(), 30);
    EXPECT_EQ(again.itemText(0), "entry 5");
    EXPECT_EQ(again.itemText(1), "entry 31");
    // The id given to the constructor is part of the section name, so boxes with different ids
    // keep separate histories.
    EXPECT_EQ(qrv::ReadSettingInt("CComboBox4711", "entries", 0), 30);
    std::filesystem::remove_all(home);
}

TEST(CheckList, ClicksToggleOrMoveTheSingleCheck)
{
    CListCtrlEx list;
    list.resize(300, 200);
    list.setColumnCount(2);
    for (int r = 0; r < 4; ++r) {
        list.insertRow(r);
        list.setItem(r, 0, new QTableWidgetItem(QString("Batch %1").arg(r)));
        list.setItem(r, 1, new QTableWidgetItem("12 readings"));
        // Setting the state, even to unchecked, gives each row its starting point before the
        // clicks.
        list.SetItemChecked(r, false);
    }
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto click = [&](int row) {
        // The click lands in the middle of the first cell, so it need not hit the box itself.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row, 0)).center());
    };
    auto checked = [&] {
        std::vector<int> rows;
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.IsItemChecked(r))
                rows.push_back(r);
        return rows;
    };
    click(1);
    click(2);
    // Outside toggle mode a click moves the one check mark, so row 1 loses it to row 2.
    EXPECT_EQ(checked(), std::vector<int>{2});
    list.m_bToggleMode = true;
    click(0);
    click(3);
    click(3);
    // Row 2 keeps its mark from before, row 0 gains one, and the two clicks on row 3 cancel out.
    EXPECT_EQ(checked(), (std::vector<int>{0, 2}));
    // A click beside every row changes nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 190));
    EXPECT_EQ(checked(), (std::vector<int>{0, 2}));
    // State 1 is a box without a check.
    EXPECT_EQ(list.GetStateImage(1), 1);
    // The tip is the part behind the line break, or the whole text if there is none. It applies to
    // the row, as the checks on column 1 and column 0 show.
    list.SetItemTips({"Batch 0\nfirst run", "no second line"});
    EXPECT_EQ(list.item(0, 1)->toolTip(), "first run");
    EXPECT_EQ(list.item(1, 0)->toolTip(), "no second line");
}
