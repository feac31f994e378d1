// The in-place list editors: editing a file path with its "..." dialog,
// picking a choice from a drop-down list, and the list operations.
#include "ui/common/editlist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// These tests drive the two in-place list editors with real key presses, mouse clicks and focus
// changes, then compare the rows from top to bottom. Two small subclasses supply what an editor
// asks its owner for, the file extension or the drop-down choices, and record the calls that come
// back. The file dialog is replaced by a function held in CEditList for the whole class, so a test
// that sets one also needs the guard that clears it.
class Overlays : public CEditList {
public:
    QString GetBrowseExtension() const override { return QStringLiteral("qrv"); }
    void OnListChanged() override { ++changes; }
    int changes = 0;
};

class Columns : public CComboEditList {
public:
    // The base class runs first and decides whether a drop-down edit takes place; only then is its
    // list filled. These three entries are what the tests pick by index: 0 is "Peak", 1 "Time
    // above", 2 "Slope".
    bool IsReadOnly(int itemHeight) override
    {
        if (!CComboEditList::IsReadOnly(itemHeight))
            return false;
        DropList()->addItems({QStringLiteral("Peak"), QStringLiteral("Time above"), QStringLiteral("Slope")});
        return true;
    }
    void OnItemBoxClick(int index) override { boxClicks.push_back(index); }
    std::vector<int> boxClicks;
};

QStringList Texts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// The chooser belongs to the class and outlives the test, while its lambda may refer to the test's
// local variables. The destructor clears it also when the test stops early.
struct ChooserReset {
    ~ChooserReset() { CEditList::SetFileChooser(nullptr); }
};

}  // namespace

TEST(EditList, EnterEscAndAnEmptyTextEndTheEditAsTheySay)
{
    Overlays list;
    list.resize(300, 200);
    list.show();
    for (const char* t : {"a.qrv", "b.qrv", "c.qrv"})
        list.AddString(QString::fromLatin1(t));
    // Esc keeps the file.
    list.setCurrentRow(1);
    list.StartEdit();
    ASSERT_TRUE(list.IsEditing());
    list.Editor()->setText(QStringLiteral("changed.qrv"));
    // The changed text is dropped and the row keeps its old one.
    QTest::keyClick(list.Editor(), Qt::Key_Escape);
    EXPECT_EQ(Texts(list), (QStringList{"a.qrv", "b.qrv", "c.qrv"}));
    // Enter takes the text in place.
    list.StartEdit();
    list.Editor()->setText(QStringLiteral("new.qrv"));
    QTest::keyClick(list.Editor(), Qt::Key_Return);
    EXPECT_EQ(Texts(list), (QStringList{"a.qrv", "new.qrv", "c.qrv"}));
    EXPECT_EQ(list.currentRow(), 1);
    // An emptied text deletes the item and selects the first.
    list.setCurrentRow(2);
    list.StartEdit();
    list.Editor()->clear();
    // Row 2 disappears and the selection jumps to row 0, not to the neighbouring row 1.
    QTest::keyClick(list.Editor(), Qt::Key_Return);
    EXPECT_EQ(Texts(list), (QStringList{"a.qrv", "new.qrv"}));
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_FALSE(list.IsEditing());
}

TEST(EditList, ANewItemTakesTheChosenFileOnlyWithTheRightExtension)
{
    ChooserReset reset;
    Overlays list;
    list.show();
    list.AddString(QStringLiteral("a.qrv"));
    // The start value differs from an empty text, so the later comparison proves that the chooser
    // was called and was offered an empty path.
    std::string offered = "unset";
    CEditList::SetFileChooser([&](CEditList&, std::string& path) {
        offered = path;
        // The extension is in capitals while the list asks for "qrv", so this also shows that case
        // does not matter.
        path = "/data/run.QRV";
        return true;
    });
    // The chooser is called within AddItem, so the finished row can be checked right after it
    // without running events.
    list.AddItem();
    EXPECT_EQ(offered, "");
    EXPECT_EQ(Texts(list), (QStringList{"a.qrv", "/data/run.QRV"}));
    EXPECT_FALSE(list.IsEditing());
    // Another extension: the new item stays empty and goes.
    CEditList::SetFileChooser([](CEditList&, std::string& path) {
        path = "/data/notes.txt";
        return true;
    });
    list.AddItem();
    EXPECT_EQ(Texts(list), (QStringList{"a.qrv", "/data/run.QRV"}));
    // Cancel leaves the editor open on the new item.
    CEditList::SetFileChooser([](CEditList&, std::string&) { return false; });
    list.AddItem();
    EXPECT_TRUE(list.IsEditing());
}

TEST(EditList, MovesAndDeletesDoNothingWhileEditingOrAtTheEnds)
{
    Overlays list;
    list.show();
    for (const char* t : {"a", "b", "c"})
        list.AddString(QString::fromLatin1(t));
    list.setCurrentRow(0);
    list.MoveSelectionUp();
    list.setCurrentRow(2);
    list.MoveSelectionDown();
    EXPECT_EQ(Texts(list), (QStringList{"a", "b", "c"}));
    // Moves at either end must not report a change either.
    EXPECT_EQ(list.changes, 0);
    // Row 2 holds "c"; it changes places with "b", and the selection follows it to row 1.
    list.MoveSelectionUp();
    EXPECT_EQ(Texts(list), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(list.currentRow(), 1);
    list.setCurrentRow(2);
    // "b" goes from row 2 to the top while the current row stays 2, which now holds "c". The edit
    // and the deletion below therefore concern "c".
    list.MoveSelectionToStart();
    EXPECT_EQ(Texts(list), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(list.currentRow(), 2);  // the selection does not move with it
    list.StartEdit();
    list.MoveSelectionUp();
    list.DeleteSelection();
    list.DeleteAll();
    EXPECT_EQ(Texts(list), (QStringList{"b", "a", "c"}));
    // The three calls above did nothing because the editor was open. Once it is closed, the same
    // deletion removes "c".
    list.EndEdit();
    list.DeleteSelection();
    EXPECT_EQ(Texts(list), (QStringList{"b", "a"}));
    list.DeleteAll();
    EXPECT_EQ(list.count(), 0);
}

TEST(ComboEditList, EscDeletesTheItemAndAChoiceReplacesIt)
{
    Columns list;
    list.resize(300, 200);
    list.show();
    for (const char* t : {"Peak", "Slope"})
        list.AddString(QString::fromLatin1(t));
    list.setCurrentRow(0);
    list.StartEdit();
    ASSERT_TRUE(list.IsEditing());
    EXPECT_EQ(list.DropList()->count(), 3);
    // The edit opens with the row's present text already chosen in the list.
    EXPECT_EQ(list.DropList()->currentText(), "Peak");
    list.DropList()->setCurrentIndex(1);
    QTest::keyClick(list.DropList(), Qt::Key_Return);
    EXPECT_EQ(Texts(list), (QStringList{"Time above", "Slope"}));
    list.setCurrentRow(1);
    list.StartEdit();
    // Here Esc deletes the row, unlike in the file path editor, where it restores the text.
    QTest::keyClick(list.DropList(), Qt::Key_Escape);
    EXPECT_EQ(Texts(list), (QStringList{"Time above"}));
    EXPECT_EQ(list.currentRow(), 0);
    // A new item is edited at once.
    list.AddItem();
    ASSERT_TRUE(list.IsEditing());
    list.DropList()->setCurrentIndex(2);
    // Ending the edit from code takes the chosen entry just as Enter does.
    list.EndEdit();
    EXPECT_EQ(Texts(list), (QStringList{"Time above", "Slope"}));
}

// In an active window the drop-down list takes the focus as it opens: the
// edit goes on until a choice is taken or the focus leaves for another widget.
TEST(ComboEditList, TheOpenedDropDownListKeepsTheEditGoing)
{
    QWidget window;
    auto* list = new Columns;
    auto* other = new QLineEdit(&window);
    // The window becomes the owner of the list and deletes it, so the test never does.
    list->setParent(&window);
    list->setGeometry(0, 30, 300, 170);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    // Without an active window no real focus changes occur, and the test would pass without
    // showing anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list->AddString(QStringLiteral("Peak"));
    list->setCurrentRow(0);
    list->StartEdit();
    ASSERT_TRUE(list->IsEditing());
    // The drop-down list is looked at only after the pending events have run.
    QApplication::processEvents();
    ASSERT_TRUE(list->DropList()->view()->isVisible());
    EXPECT_TRUE(list->IsEditing());
    // A choice made in the dropped list, then Enter.
    QTest::keyClick(list->DropList()->view(), Qt::Key_Down);
    // This Enter goes to the dropped list: it takes the entry below "Peak" and leaves the edit
    // open.
    QTest::keyClick(list->DropList()->view(), Qt::Key_Return);
    ASSERT_TRUE(list->IsEditing());
    EXPECT_EQ(list->DropList()->currentText(), "Time above");
    // Leaving for another widget takes it.
    other->setFocus();
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(Texts(*list), (QStringList{"Time above"}));
}

TEST(ComboEditList, MovesKeepTheItemsDataAndTheBoxClickNeedsASelectedItem)
{
    Columns list;
    list.resize(300, 200);
    list.show();
    for (int i = 0; i < 4; ++i) {
        list.AddString(QString::number(i));
        // Each row carries ten times its number, so a move that copied only the text would lose
        // the 10 of row "1".
        list.item(i)->setData(Qt::UserRole, i * 10);
    }
    list.setCurrentRow(1);
    list.MoveSelectionToEnd();
    EXPECT_EQ(Texts(list), (QStringList{"0", "2", "3", "1"}));
    // The selection follows the row to the end.
    EXPECT_EQ(list.currentRow(), 3);
    EXPECT_EQ(list.item(3)->data(Qt::UserRole).toInt(), 10);
    list.MoveSelectionToStart();
    EXPECT_EQ(Texts(list), (QStringList{"1", "0", "2", "3"}));
    list.MoveSelectionUp();  // the first: nothing
    EXPECT_EQ(Texts(list), (QStringList{"1", "0", "2", "3"}));

    // The check box area: the first click selects, the second is the box's.
    const QPoint box = list.ItemBoxRect(2).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_TRUE(list.boxClicks.empty());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(list.boxClicks, std::vector<int>{2});
    // A row must be at least 10 pixels higher than its text.
    EXPECT_GE(list.ItemBoxRect(0).height(), list.fontMetrics().height() + 10);
}
