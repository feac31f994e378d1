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
