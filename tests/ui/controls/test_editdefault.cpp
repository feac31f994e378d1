// Coloured edits, the edit menu with its "Default" command and the notes
// edit that takes Tab as text.
#include "ui/controls/editcontrols.h"

#include "tests/support/scopedlanguage.h"
#include "ui/controls/colorref.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace qrv::ui;

namespace {

// The items of a menu as "text" or "text (off)", separators as "-".
QStringList items(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : " (off)"));
    return out;
}

// Sends the command the way a menu choice would, as an execute message, and returns whether the
// target took it; false means the id is left for others.
bool run(qrv::cmd::CmdTarget& target, int id)
{
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    return target.OnCmdMsg(id, msg);
}

}  // namespace

// The background is chosen by the sum of the three colour components of the text. The two cases
// lie close on either side of the limit, and each is read back through the getter and through the
// palette that Qt paints with.
TEST(ControlsColourEdit, ContrastBackgroundFollowsTheTextColour)
{
    struct Case {
        uint32_t text;
        uint32_t background;
    };
    // RGB(200,200,120) sums to 520: black; RGB(200,200,100) sums to 500: white.
    for (const Case& c : {Case{qrv::rgb(200, 200, 120), 0x000000}, Case{qrv::rgb(200, 200, 100), 0xFFFFFF}}) {
        CColourEdit edit;
        edit.SetTextColour(c.text);
        edit.SetContrastBackground();
        EXPECT_EQ(edit.GetBackColour(), c.background);
        EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Base), FromColorRef(c.background));
        EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), FromColorRef(c.text));
    }
    // Without a text colour there is nothing to contrast with, and the palette keeps the
    // application's background.
    CColourEdit plain;
    plain.SetContrastBackground();
    EXPECT_EQ(plain.palette().color(QPalette::Active, QPalette::Base),
              QApplication::palette().color(QPalette::Active, QPalette::Base));
}

TEST(ControlsColourEdit, DisabledAndReadOnlyEditsKeepTheDesktopsBackground)
{
    CColourEdit edit;
    edit.setText("abc");
    edit.resize(120, 26);
    edit.SetBackColour(false, qrv::rgb(255, 0, 0));
    edit.SetTextColour(qrv::rgb(0, 0, 255));
    // The middle of the 120 by 26 edit lies to the right of the short text, so the pixel shows the
    // background and not a letter.
    const QPoint inside(60, 13);
    EXPECT_EQ(edit.grab().toImage().pixelColor(inside), QColor(255, 0, 0));
    edit.setEnabled(false);
    EXPECT_NE(edit.grab().toImage().pixelColor(inside), QColor(255, 0, 0));
    // The disabled colour group has to match the application's, otherwise the red would show
    // through in a disabled edit.
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Base),
              QApplication::palette().color(QPalette::Disabled, QPalette::Base));
    edit.setEnabled(true);
    edit.setReadOnly(true);
    // Read-only takes away just the background; the text colour stays. The edit remembers the red,
    // as it returns once read-only is switched off.
    EXPECT_NE(edit.palette().color(QPalette::Active, QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 255));
    edit.setReadOnly(false);
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Base), QColor(255, 0, 0));
}

TEST(ControlsEditDefault, TheMenuEndsWithDefaultOnlyWhenThereIsOne)
{
    // Paste is enabled only with text on the clipboard, so the test puts some there and does not
    // rely on what the desktop left behind.
    QApplication::clipboard()->setText("x");
    CEditDefault edit;
    edit.setText("abc");
    // The caller owns the menu. It is created anew after each change below, so that the item
    // states belong to the edit as it then stands.
    std::unique_ptr<QMenu> menu(edit.CreateContextMenu());
    EXPECT_EQ(items(menu.get()), QStringList({"&Undo (off)", "-", "Cu&t (off)", "&Copy (off)", "&Paste", "&Delete (off)",
                                              "-", "Select &All"}))
        << items(menu.get()).join('|').toStdString();
    edit.SetDefaultText("abc");
    menu.reset(edit.CreateContextMenu());
    // A default text adds two entries to the eight above, a separator and the command itself.
    ASSERT_EQ(menu->actions().size(), 10);
    EXPECT_EQ(items(menu.get()).back(), "D&efault (off)");  // the text is already the default
    edit.selectAll();
    menu.reset(edit.CreateContextMenu());
    // Index 7 counts the separators: Undo, separator, Cut, Copy, Paste, Delete, separator, Select
    // All. With everything selected there is nothing more to select, but Cut becomes available.
    EXPECT_EQ(items(menu.get())[7], "Select &All (off)");
    EXPECT_EQ(items(menu.get())[2], "Cu&t");
}

TEST(ControlsEditDefault, DefaultReplacesTheTextAsOneUndoableChange)
{
    CEditDefault edit;
    // QLineEdit's setText clears the undo history, so the single undo further down can only take
    // back the Default command. Were the default itself put in by setText, the name typed before
    // would be lost.
    edit.setText("J. Miller");
    edit.SetDefaultText("Operator");
    // The cursor stands inside the name to show that the default replaces the whole text and is
    // not inserted at the cursor.
    edit.setCursorPosition(3);
    EXPECT_TRUE(run(edit, ID_EDIT_DEFAULT));
    EXPECT_EQ(edit.text(), "Operator");
    std::unique_ptr<QMenu> menu(edit.CreateContextMenu());
    EXPECT_EQ(items(menu.get()).front(), "&Undo");
    EXPECT_TRUE(run(edit, ID_EDIT_UNDO));
    EXPECT_EQ(edit.text(), "J. Miller");
    // Ctrl+D does the same; Ctrl+Shift+D does not.
    QTest::keyClick(&edit, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), "J. Miller");
    QTest::keyClick(&edit, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "Operator");
    edit.undo();
    EXPECT_EQ(edit.text(), "J. Miller");
}

// The shortcut needs both a default text and a writable edit. An edit without a default must not
// be emptied by Ctrl+D, and a read-only one keeps its text although its default differs.
TEST(ControlsEditDefault, CtrlDLeavesEditsWithoutADefaultOrReadOnlyAlone)
{
    CEditDefault none;
    none.setText("keep");
    QTest::keyClick(&none, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(none.text(), "keep");
    CEditDefault readOnly;
    readOnly.setText("keep");
    readOnly.SetDefaultText("other");
    readOnly.setReadOnly(true);
    QTest::keyClick(&readOnly, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(readOnly.text(), "keep");
}

// The steps build on each other: Cut leaves " world" and fills the clipboard, Paste at the end
// makes " worldhello", and Delete removes the selected leading space.
TEST(ControlsEditDefault, ClipboardCommandsWorkOnTheSelection)
{
    CEditDefault edit;
    edit.setText("hello world");
    edit.setSelection(0, 5);
    EXPECT_TRUE(run(edit, ID_EDIT_CUT));
    EXPECT_EQ(edit.text(), " world");
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
    edit.setCursorPosition(int(edit.text().size()));
    EXPECT_TRUE(run(edit, ID_EDIT_PASTE));
    EXPECT_EQ(edit.text(), " worldhello");
    edit.setSelection(0, 1);
    EXPECT_TRUE(run(edit, ID_EDIT_DELETE));
    EXPECT_EQ(edit.text(), "worldhello");
    EXPECT_FALSE(run(edit, 4711));  // not an edit command: handed on
}

TEST(ControlsEditDefault, MenuTextsComeFromTheLanguageLibrary)
{
    // The language is set before the edit and its menu are created. The assertion stops the test
    // if the library did not load, since the texts compared below could not be German then.
    ScopedLanguage german(0x407);
    ASSERT_TRUE(german.loaded());
    CEditDefault edit;
    edit.SetDefaultText("x");
    std::unique_ptr<QMenu> menu(edit.CreateContextMenu());
    const QStringList texts = items(menu.get());
    EXPECT_EQ(texts.front(), QString::fromUtf8("&R\u00fcckg\u00e4ngig (off)"));
    // Default is enabled here because the empty text differs from "x".
    EXPECT_EQ(texts.back(), "&Standard");
}

TEST(ControlsTabEditDefault, TabTypesATabInPlaceOfTheSelection)
{
    QWidget window;
    auto* notes = new CTabEditDefault(&window);
    // A second edit gives Tab somewhere to move the focus to; without it the focus check below
    // would prove little.
    auto* next = new CEditDefault(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus needs an active window, so the test waits for it before setting the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    notes->setFocus();
    notes->setPlainText("one two");
    QTextCursor c = notes->textCursor();
    // Anchor at 3 and position at 4 select just the space between the words, which the tab then
    // replaces.
    c.setPosition(3);
    c.setPosition(4, QTextCursor::KeepAnchor);
    notes->setTextCursor(c);
    QTest::keyClick(notes, Qt::Key_Tab);
    EXPECT_EQ(notes->toPlainText(), "one\ttwo");
    EXPECT_EQ(QApplication::focusWidget(), notes);
    notes->undo();
    EXPECT_EQ(notes->toPlainText(), "one two");
    // Its Default is one undoable change too.
    notes->SetDefaultText("default\ttext");
    EXPECT_TRUE(run(*notes, ID_EDIT_DEFAULT));
    EXPECT_EQ(notes->toPlainText(), "default\ttext");
    notes->undo();
    EXPECT_EQ(notes->toPlainText(), "one two");
    Q_UNUSED(next);
}

TEST(ControlsColourStatic, TheButtonFaceColourLeavesTheParentsBackground)
{
    CColourStatic label;
    const QColor face = QApplication::palette().color(QPalette::Active, QPalette::Window);
    // A background equal to the palette's window colour counts as no colour of its own: the label
    // does not fill itself, so whatever its parent paints stays visible.
    label.SetBackColour(ToColorRef(face));
    EXPECT_FALSE(label.HasBackColour());
    EXPECT_FALSE(label.autoFillBackground());
    // Text colour first, background second. A background unlike the window colour switches the
    // filling on.
    label.SetColours(qrv::rgb(255, 255, 0), qrv::rgb(0, 0, 128));
    EXPECT_TRUE(label.HasBackColour());
    EXPECT_TRUE(label.autoFillBackground());
    EXPECT_EQ(label.palette().color(QPalette::Active, QPalette::Window), QColor(0, 0, 128));
    EXPECT_EQ(label.palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 255, 0));
}
