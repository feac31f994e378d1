// The script editor and output windows offscreen: scripts typed, stored,
// saved, reopened and executed; error lines; edits that survive another
// view's change; colouring; code assist; the format bar and the colours.
#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "settings/settings.h"
#include "tests/script/scriptfixture.h"
#include "ui/common/colourlistbox.h"
#include "ui/common/selectcolour.h"
#include "views/scripteditor/scriptcolours.h"
#include "views/scripteditor/scripteditview.h"
#include "views/scripteditor/scriptframe.h"
#include "views/scripteditor/scripttextview.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <fstream>
#include <list>

#include <gtest/gtest.h>

using namespace scriptfixture;
using namespace qrv::scripteditor;

namespace {

// Each test follows the same path: newDoc, open with a profile, makeFrame, then key events,
// commands or document updates, with the results read back through stored, output, notes and
// barMessages. A second document or frame can follow within one test.
class ScriptEditorTest : public ScriptTest {
protected:
    // The handlers installed here capture this fixture, so each one set below has to be taken out
    // again in TearDown before the fixture is destroyed.
    void SetUp() override
    {
        ScriptTest::SetUp();
        // Code-assist definitions of the worked example, in a folder of our own.
        std::ofstream(dir / "auto.409") << "#Dim!Declares variables\n*Fade(\n  +mode as Integer !How! (\n  0\n  1\n"
                                           "  )\n  +speed as Long !Speed! (\n  10\n  +1\n  100\n  200\n  )\n"
                                           ") as Boolean !Fades\n";
        // The language is 0x407 but the only definitions file written is auto.409, so the
        // code-assist tests also pass through the fallback to English. Joining dir with an empty
        // name leaves a separator at the end, which the folder needs because file names are
        // appended to it directly.
        SetScriptEditorEnvironment({(dir / "").string(), 0x407, "(c)"});
        SetOutputHandler([this](const std::string& text) { output += text; });
        CScriptTextView::SetMessageHandler([this](QWidget*, const QString& text) { notes.push_back(text); });
        CFontToolBar::SetMessageHandler([this](QWidget*, int id, const QString&) { barMessages.push_back(id); });
    }
    void TearDown() override
    {
        // The frame goes first, while its document and the handlers are still there for whatever
        // it does on closing.
        frame.reset();
        SetOutputHandler({});
        CScriptTextView::SetMessageHandler({});
        CFontToolBar::SetMessageHandler({});
        ScriptTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the calling test. Calling it again with the
    // same name writes over the earlier profile, so a test that needs two files must name the
    // second.
    void open(CSrcDoc& doc, const ProfileSpec& spec, const std::string& name = "run.qrv")
    {
        ASSERT_TRUE(doc.OpenDocumentOfType(writeProfile(spec, name), 6));
    }
    // The new frame is built before the assignment destroys the old one. A test that needs the old
    // frame gone first, for what it saves on closing, calls frame.reset() itself.
    CScriptFrame* makeFrame(CSrcDoc& doc)
    {
        frame = std::make_unique<CScriptFrame>(ViewContext{&doc, nullptr, nullptr}, nullptr);
        frame->Create(QStringLiteral("Script Editor"));
        return frame.get();
    }
    // Looked up through frame on each call, so view() and edit() follow the latest makeFrame and
    // must not be used while frame is empty.
    CScriptEditView* view() const { return frame->GetEditView(); }
    CScriptTextView* edit() const { return frame->GetEditView()->TextView(); }
    // Reads what the template holds, not what the editor shows; comparing the two tells a stored
    // edit from one that is only on screen.
    std::string stored(CSrcDoc& doc, int n = 0)
    {
        std::string text;
        doc.GetTemplateDocument()->GetScriptText(n, text);
        return text;
    }

    // A std::list does not move its elements, so the reference returned here, and the pointer a
    // frame holds to its document, stay valid when another document is added.
    CSrcDoc& newDoc() { return docs.emplace_back(); }

    // The documents outlive the frames that show them.
    std::list<CSrcDoc> docs;
    // Members are destroyed in reverse order of declaration, so this has to stay below docs.
    std::unique_ptr<CScriptFrame> frame;
    // Grows over the whole test; a second execution would append to the text of the first.
    std::string output;
    std::vector<QString> notes;
    std::vector<int> barMessages;
};

}  // namespace

TEST_F(ScriptEditorTest, TypedScriptIsStoredSavedReopenedAndExecuted)
{
    CSrcDoc& doc = newDoc();
    open(doc, ProfileSpec());
    makeFrame(doc);
    // No script 0 yet: the new-script text naming its file, document unmodified.
    EXPECT_NE(edit()->GetWholeText().find("rem * File:\tFile Open.script"), std::string::npos);
    // rfind with start 0 can match only at the beginning, so a result of 0 means the text starts
    // with this line.
    EXPECT_EQ(edit()->GetWholeText().rfind("OPTION EXPLICIT\r\n", 0), 0u);
    EXPECT_FALSE(doc.IsModified());

    edit()->selectAll();
    edit()->removeSelectedText();
    edit()->setFocus();
    QTest::keyClicks(edit(), "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"ran \" & 2");
    edit()->CloseCompletionList();
    // Losing the focus stores it into the template.
    view()->OnUpdate(nullptr, 4);
    const std::string script = "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"ran \" & 2";
    EXPECT_EQ(stored(doc), script);
    // The flag was still clear after the editor had filled itself, so it is the typing and storing
    // that set it.
    EXPECT_TRUE(doc.IsModified());
    const std::string path = (dir / "saved.qrv").string();
    ASSERT_TRUE(doc.SaveToFile(path));
    // With the first editor gone, the text checked below can come only from the saved file.
    frame.reset();

    CSrcDoc& again = newDoc();
    ASSERT_TRUE(again.OpenDocumentOfType(path, 6));
    makeFrame(again);
    EXPECT_EQ(edit()->GetWholeText(), script);
    // The script joins "ran " and the number 2. The document keeps the result as "ran 2", while
    // the output handler receives it with a carriage return added.
    frame->ExecuteCommand(ID_SCRIPT_EXECUTE);
    EXPECT_EQ(again.GetTemplateDocument()->GetScriptOutput(), "ran 2");
    EXPECT_EQ(output, "ran 2\r");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ScriptEditorTest, ErrorOnLineThreeIsReportedAsLineThree)
{
    CSrcDoc& doc = newDoc();
    // This profile has no script, so a block found at the end of the test could only have been
    // stored by Execute.
    open(doc, ProfileSpec());
    makeFrame(doc);
    edit()->LoadFromString("Dim a\r\na = 1\r\na = a +* 2\r\n");
    frame->ExecuteCommand(ID_SCRIPT_EXECUTE);
    ASSERT_EQ(ui.messages.size(), 1u);
    // Only the start of the message is compared, which leaves the text after the bracket open. The
    // broken expression "a +* 2" is the third line of the script.
    EXPECT_EQ(ui.messages[0].rfind("Script Error: Line 3 (", 0), 0u) << ui.messages[0];
    EXPECT_NE(output.find("Script Error: Line 3 ("), std::string::npos);
    // Execute does not store the text.
    EXPECT_FALSE(doc.GetTemplateDocument()->FindBlock(15, 0));
}

TEST_F(ScriptEditorTest, EditSurvivesAChangeMadeByAnotherView)
{
    CSrcDoc& doc = newDoc();
    open(doc, ProfileSpec().Script("x = 1"));
    makeFrame(doc);
    EXPECT_EQ(edit()->GetWholeText(), "x = 1");
    // Column 5 is the end of "x = 1", so the typed 0 makes it "x = 10".
    edit()->setCursorPosition(0, 5);
    QTest::keyClicks(edit(), "0");
    // Another view changed the document and tells every view.
    doc.UpdateAllViews(nullptr, 2);
    EXPECT_EQ(edit()->GetWholeText(), "x = 10");
    // Checking the template as well shows that the edit was stored during the update and not
    // merely left on screen.
    EXPECT_EQ(stored(doc), "x = 10");

    // Another file opened: its own script, nothing stored into it.
    CSrcDoc* d = &doc;
    // The same document object loads a second file while the frame stays open. Had the view
    // written its old "x = 10" into the new file, the document would now be modified.
    ASSERT_TRUE(d->OpenDocumentOfType(writeProfile(ProfileSpec().Script("y = 2"), "other.qrv"), 6));
    EXPECT_EQ(edit()->GetWholeText(), "y = 2");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(ScriptEditorTest, TypeSwitchEmptiesAndLocksTheBuffer)
{
    CSrcDoc& doc = newDoc();
    open(doc, ProfileSpec().Script("x = 1"));
    makeFrame(doc);
    // Hint 3 reaches the view through the document. The script number stays 0 although the buffer
    // is emptied and locked.
    doc.UpdateAllViews(nullptr, 3);
    EXPECT_TRUE(edit()->isReadOnly());
    EXPECT_EQ(edit()->GetWholeText(), "");
    EXPECT_EQ(view()->GetCurrentScript(), 0);
}

TEST_F(ScriptEditorTest, LinesAreColouredByTheirStyles)
{
    CSrcDoc& doc = newDoc();
    open(doc, ProfileSpec());
    makeFrame(doc);
    edit()->LoadFromString("Dim s\r\ns = \"a\\\r\nb\" ' c\r\nPremium = Len(s)");
    // Scintilla normally styles text only when it is needed for painting. Asking for the range 0
    // to -1 styles the whole text at once, so the styles can be read without showing the window.
    edit()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    // Turns a line and column into a Scintilla position and reads its style number. The result
    // compares directly with the kColour constants, because the editor uses the colour entries as
    // style numbers.
    auto styleAt = [&](int line, int index) {
        const long pos = edit()->positionFromLineIndex(line, index);
        return int(edit()->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos));
    };
    EXPECT_EQ(styleAt(0, 0), kColourKeyword);
    EXPECT_EQ(styleAt(1, 4), kColourString);
    // The string goes on after the backslash, then a comment.
    EXPECT_EQ(styleAt(2, 0), kColourString);
    EXPECT_EQ(styleAt(2, 2), kColourNormalText);
    EXPECT_EQ(styleAt(2, 3), kColourComment);
    // "Premium" contains "rem", which must not start a comment inside a word; Len at column 10 is
    // found as a function on the same line.
    EXPECT_EQ(styleAt(3, 0), kColourNormalText);
    EXPECT_EQ(styleAt(3, 10), kColourFunction);
    // Editing a line restyles the lines after it whose state changes.
    edit()->setCursorPosition(1, 8);
    edit()->SendScintilla(QsciScintillaBase::SCI_DELETEBACK);  // the backslash
    edit()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(styleAt(2, 0), kColourNormalText);
}

TEST_F(ScriptEditorTest, CodeAssistListsValuesAndInsertsTheChoice)
{
    CSrcDoc& doc = newDoc();
    open(doc, ProfileSpec());
    makeFrame(doc);
    frame->show();
    edit()->LoadFromString("");
    edit()->setFocus();
    // The bracket opens the list for the first parameter, mode, whose values are 0 and 1.
    QTest::keyClicks(edit(), "x = Fade(");
    ASSERT_TRUE(edit()->IsCompletionListShown());
    EXPECT_EQ(edit()->CompletionItems(), (std::vector<std::string>{"0", "1"}));
    QTest::keyClick(edit(), Qt::Key_Down);
    QTest::keyClick(edit(), Qt::Key_Down);  // stays on the last
    EXPECT_EQ(edit()->CompletionList()->CurrentRow(), 1);
    // Return takes row 1, the value "1", and is used up by the list: the full text checked below
    // has no line break in it.
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_FALSE(edit()->IsCompletionListShown());
    QTest::keyClicks(edit(), ",");
    ASSERT_TRUE(edit()->IsCompletionListShown());
    // The values depend on the argument before: with 1 chosen for mode, the "+1" group of speed
    // applies. Had 0 been chosen, the list would hold only 10.
    EXPECT_EQ(edit()->CompletionItems(), (std::vector<std::string>{"100", "200"}));
    // A letter takes the selected item, then is typed.
    QTest::keyClicks(edit(), "z");
    // The z took the first item, 100, and was then added behind it.
    EXPECT_EQ(edit()->GetWholeText(), "x = Fade(1,100z");

    // Keyword Help lists the keywords; Esc closes; choosing inserts the name only.
    frame->ExecuteCommand(ID_KEYWORD_HELP);
    ASSERT_TRUE(edit()->IsCompletionListShown());
    EXPECT_EQ(edit()->CompletionItems(), std::vector<std::string>{"Dim!K!Declares variables"});
    QTest::keyClick(edit(), Qt::Key_Escape);
    EXPECT_FALSE(edit()->IsCompletionListShown());
    // An unknown function offers nothing.
    QTest::keyClicks(edit(), " + Nope(");
    EXPECT_FALSE(edit()->IsCompletionListShown());
}

TEST_F(ScriptEditorTest, BracketsFindSelectedDeleteAndClear)
{
    CSrcDoc& doc = newDoc();
    open(doc, ProfileSpec());
    makeFrame(doc);
    edit()->LoadFromString("a = (b + (c)\r\n) * word\r\nword");
    // Column 4 is the outer opening bracket. The pair around c has to be skipped, so the match is
    // the bracket at the start of the next line, and a second call leads back.
    edit()->setCursorPosition(0, 4);
    edit()->OnMatchBracket();
    int line, index;
    edit()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 0);
    edit()->OnMatchBracket();
    edit()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 4);

    // Find Selected finds the next occurrence; a two-line selection does nothing.
    edit()->setSelection(1, 4, 1, 8);
    edit()->OnFindSelected();
    int l1, i1, l2, i2;
    edit()->getSelection(&l1, &i1, &l2, &i2);
    EXPECT_EQ(l1, 2);
    EXPECT_EQ(i1, 0);
    edit()->setSelection(0, 0, 1, 1);
    edit()->OnFindSelected();
    edit()->getSelection(&l1, &i1, &l2, &i2);
    EXPECT_EQ(l2, 1);
    // No message was shown for either search, including the one that did nothing.
    EXPECT_TRUE(notes.empty());

    // Delete at the end of a line joins the next line.
    edit()->setCursorPosition(0, 12);
    edit()->OnDeleteText();
    EXPECT_EQ(edit()->GetWholeText(), "a = (b + (c)) * word\r\nword");

    edit()->OnClearAll();
    EXPECT_FALSE(edit()->HasText());
}

TEST_F(ScriptEditorTest, OutputWindowIsReadOnlyAndClearedByANewDocument)
{
    CSrcDoc& doc = newDoc();
    open(doc, ProfileSpec());
    // This frame is a local and the fixture's frame stays empty, so view() and edit() cannot be
    // used in this test. It is destroyed at the end of the test body, before the documents.
    COutputFrame out(ViewContext{&doc, nullptr, nullptr}, nullptr);
    ASSERT_TRUE(out.Create(QStringLiteral("Output")));
    // No line end is added and the carriage return is kept as it is, so the two calls together
    // give "first\rx".
    out.AppendOutputText("first\r");
    out.AppendOutputChar('x');
    CScriptOutputView* view = out.GetOutputView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Text(), "first\rx");
    EXPECT_TRUE(view->TextView()->isReadOnly());
    QTest::keyClicks(view->TextView(), "typed");
    EXPECT_EQ(view->Text(), "first\rx");
    out.ExecuteCommand(ID_EDIT_CLEAR_ALL);
    EXPECT_EQ(view->Text(), "");
    out.AppendOutputText("again");
    // Loading another profile into the same document is enough to empty the window; nothing here
    // calls the output frame.
    ASSERT_TRUE(doc.OpenDocumentOfType(writeProfile(ProfileSpec(), "b.qrv"), 6));
    EXPECT_EQ(view->Text(), "");
}

TEST_F(ScriptEditorTest, FormatBarChecksSizesAndAppliesThem)
{
    CSrcDoc& doc = newDoc();
    open(doc, ProfileSpec());
    makeFrame(doc);
    CFontToolBar* bar = frame->FontBar();
    ASSERT_NE(bar, nullptr);
    // Copies the settings of the view into the boxes; until then they need not show its font size.
    bar->SyncToView();
    EXPECT_EQ(bar->SizeBox()->currentText(), "10");
    const double before = view()->BaseFont().pointSizeF();
    // In twips, twenty to a point, 0.5 is 10 and too small, and 1639 is 32780 and too large; both
    // give message 1123. Text that is no number gives 1122. setEditText alone applies nothing: the
    // kill-focus call checks the value and passes it on.
    for (const char* text : {"0.5", "1639", "abc"}) {
        bar->SizeBox()->setEditText(QString::fromLatin1(text));
        bar->OnFontSizeKillFocus();
    }
    EXPECT_EQ(barMessages, (std::vector<int>{1123, 1123, 1122}));
    EXPECT_EQ(view()->BaseFont().pointSizeF(), before);
    bar->SizeBox()->setEditText(QStringLiteral("20"));
    bar->OnFontSizeKillFocus();
    EXPECT_EQ(view()->BaseFont().pointSizeF(), 20.0);
    // Tab size 0 or empty leaves it; 8 sets it.
    const int tab = view()->TabSize();
    for (const char* text : {"0", ""}) {
        bar->TabBox()->setEditText(QString::fromLatin1(text));
        bar->OnTabSizeKillFocus();
        EXPECT_EQ(view()->TabSize(), tab);
    }
    bar->TabBox()->setEditText(QStringLiteral("8"));
    bar->OnTabSizeKillFocus();
    EXPECT_EQ(view()->TabSize(), 8);
    // Opening the size list fills it with the standard sizes of the face.
    bar->SizeBox()->setEditText(QStringLiteral("9"));
    // Filling the list must not lose what stands in the edit field, hence the check that "9" is
    // still there.
    bar->OnSizeDropDown();
    EXPECT_EQ(bar->SizeBox()->count(), 16);
    EXPECT_EQ(bar->SizeBox()->currentText(), "9");
    bar->SizeBox()->setEditText(QStringLiteral("20"));
    // The face and size are kept for the next editor.
    frame.reset();
    // The size is kept in tenths of a point, so 20 points are read back as 200.
    EXPECT_EQ(qrv::ReadSettingInt("Script Editor", "Font Size", 0), 200);
}

TEST_F(ScriptEditorTest, ColoursDialogWritesOnOkOnly)
{
    CDlgScriptColours dialog(nullptr);
    // The Bold box is hidden for these rows and appears again for a row that can be bold.
    for (int row : {0, 2, 3, 9}) {
        dialog.List()->setCurrentRow(row);
        EXPECT_TRUE(dialog.BoldBox()->isHidden()) << row;
    }
    dialog.List()->setCurrentRow(4);  // Keyword
    EXPECT_FALSE(dialog.BoldBox()->isHidden());
    EXPECT_EQ(dialog.Group()->title(), "Attributes - Keyword");
    dialog.SetSelectedColour(qrv::rgb(200, 10, 10));
    dialog.BoldBox()->setChecked(true);
    // Cancelling leaves setting 42, the keyword colour, at blue. The dialog object still holds the
    // choices, so accepting it next writes them without selecting anything again.
    dialog.reject();
    EXPECT_EQ(qrv::GetColourSetting(42), qrv::rgb(0, 0, 255));
    dialog.accept();
    EXPECT_EQ(qrv::GetColourSetting(42), qrv::rgb(200, 10, 10));
    EXPECT_EQ(qrv::GetColourStyleFlag(42, 0, 0), 1);
    // The editor takes them on hint 199.
    CSrcDoc& doc = newDoc();
    open(doc, ProfileSpec());
    // The editor is created after the dialog was accepted, so it starts with the new colour and
    // the bold flag.
    makeFrame(doc);
    EXPECT_EQ(view()->Entry(kColourKeyword).colour, qrv::rgb(200, 10, 10));
    EXPECT_TRUE(view()->Entry(kColourKeyword).bold);
    EXPECT_EQ(view()->Entry(11).colour, qrv::rgb(128, 0, 0));
}

TEST_F(ScriptEditorTest, PlacementIsKeptUnderTheFrameName)
{
    CSrcDoc& doc = newDoc();
    open(doc, ProfileSpec());
    makeFrame(doc);
    frame->setGeometry(40, 50, 500, 300);
    frame->show();
    // The placement must be written by the time the window is hidden, since it is read back while
    // the frame object still exists.
    frame->close();  // hides only
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(qrv::ReadSettingString("Window Position", "Script Editor").empty());
    frame.reset();
    // Create is given the same name, "Script Editor", and so finds the stored placement. Only the
    // size is compared, not the position.
    makeFrame(doc);
    EXPECT_EQ(frame->size(), QSize(500, 300));
}

TEST_F(ScriptEditorTest, InactiveLookIsSilverAndBlack)
{
    CSrcDoc& doc = newDoc();
    open(doc, ProfileSpec());
    makeFrame(doc);
    // Offscreen no window is active.
    ASSERT_FALSE(view()->IsViewActive());
    EXPECT_EQ(view()->GetColor(kColourBackground), qrv::rgb(192, 192, 192));
    EXPECT_EQ(view()->GetColor(kColourKeyword), qrv::rgb(0, 0, 0));
    // The selection background is an exception: it keeps its own entry when the view is inactive.
    EXPECT_EQ(view()->GetColor(kColourSelBackground), view()->Entry(kColourSelBackground).colour);
}
