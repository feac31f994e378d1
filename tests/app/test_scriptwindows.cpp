// The script editor and output windows of the main frame: shown and hidden
// by their commands, kept when closed, writing what the main frame appends.
#include "tests/app/apptest.h"
#include "views/scripteditor/scripteditview.h"
#include "views/scripteditor/scriptframe.h"
#include "views/scripteditor/scripttextview.h"

#include <QCloseEvent>

using namespace apptest;
using qrv::scripteditor::CScriptFrame;

TEST_F(AppFixture, ScriptEditorWindowIsToggledAndKeptWhenClosed)
{
    ASSERT_TRUE(Start({QString::fromStdString(ExampleProfile())}));
    CMainFrame* frame = Frame();
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 7 && frame->GetCurrentDocument()->GetDocumentType() == 6; }));
    EXPECT_EQ(frame->GetScriptFrame(), nullptr);
    frame->ExecuteCommand(ID_VIEW_SCRIPT_EDITOR);
    CScriptFrame* editor = frame->GetScriptFrame();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), "Script Editor");
    EXPECT_TRUE(frame->QueryCommand(ID_VIEW_SCRIPT_EDITOR).checked.value_or(false));
    // The script box offers the one script.
    ASSERT_NE(editor->ScriptNameBox(), nullptr);
    ASSERT_EQ(editor->ScriptNameBox()->count(), 1);
    EXPECT_EQ(editor->ScriptNameBox()->itemText(0), "Script on Open");

    CScriptTextView* text = editor->GetEditView()->TextView();
    text->LoadFromString("' kept");
    editor->close();
    EXPECT_FALSE(editor->isVisible());
    frame->ExecuteCommand(ID_VIEW_SCRIPT_EDITOR);
    EXPECT_EQ(frame->GetScriptFrame(), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(text->GetWholeText(), "' kept");

    // Appending creates the output window hidden; its command shows it.
    EXPECT_EQ(frame->GetOutputFrame(), nullptr);
    frame->AppendOutputText("line one\r");
    ASSERT_NE(frame->GetOutputFrame(), nullptr);
    EXPECT_FALSE(frame->GetOutputFrame()->isVisible());
    EXPECT_EQ(frame->GetOutputFrame()->GetOutputView()->Text(), "line one\r");
    frame->ExecuteCommand(ID_VIEW_OUTPUT);
    EXPECT_TRUE(frame->GetOutputFrame()->isVisible());
    EXPECT_EQ(frame->GetOutputFrame()->windowTitle(), "Output");
    frame->ClearOutput();
    EXPECT_EQ(frame->GetOutputFrame()->GetOutputView()->Text(), "");
}

// The script windows share the activation of the main window: the editor
// keeps its syntax colours while the user works in the main window or the
// output window, and takes the plain inactive look (silver paper, black
// text) only while a window outside them is active.
TEST_F(AppFixture, ScriptEditorKeepsItsColoursWhileTheUserWorksInTheProgramsOtherWindows)
{
    using namespace qrv::scripteditor;
    ASSERT_TRUE(Start({QString::fromStdString(ExampleProfile())}));
    CMainFrame* frame = Frame();
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 7; }));
    frame->show();
    frame->ExecuteCommand(ID_VIEW_SCRIPT_EDITOR);
    frame->ExecuteCommand(ID_VIEW_OUTPUT);
    CScriptFrame* editor = frame->GetScriptFrame();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(frame->GetOutputFrame(), nullptr);
    CScriptEditView* view = editor->GetEditView();
    CScriptTextView* text = view->TextView();
    text->LoadFromString("Dim total ' the sum\rtotal = 1.5e3\rMessageBox \"done\"\r");
    QWidget elsewhere;  // a window that is not one of the program's frames
    elsewhere.setWindowTitle("Another program");
    elsewhere.resize(200, 100);
    elsewhere.show();

    // The colour a style of the editor is drawn in now.
    const auto drawn = [text](int style) {
        return qrv::Colour(text->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, long(style)));
    };
    const auto paper = [text] {
        return qrv::Colour(text->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, long(kColourBackground)));
    };
    const struct Case {
        const char* name;
        QWidget* window;
        bool coloured;
    } cases[] = {
        {"the script editor", editor, true},
        {"the main window", frame, true},
        {"the output window", frame->GetOutputFrame(), true},
        {"another window", &elsewhere, false},
        {"the main window again", frame, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.window));
        QApplication::processEvents();
        EXPECT_EQ(view->IsViewActive(), c.coloured);
        for (int index : {kColourKeyword, kColourComment, kColourNumber, kColourFunction}) {
            const qrv::Colour expected = c.coloured ? view->Entry(index).colour : qrv::rgb(0, 0, 0);
            EXPECT_EQ(view->GetColor(index), expected) << index;
            EXPECT_EQ(drawn(index), expected) << index;
        }
        EXPECT_EQ(paper(), c.coloured ? view->Entry(kColourBackground).colour : qrv::rgb(192, 192, 192));
        if (c.window == frame && c.coloured) {
            const std::filesystem::path out = std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app";
            std::filesystem::create_directories(out);
            editor->grab().save(QString::fromStdString((out / "script-editor-main-window-active.png").string()));
        }
    }
}
