// The template script host: the macro setting, a fresh engine per run, the
// named object and the type library's constants, the error record on the
// template, the script of a profile run by its read and by live readings, and
// what a document's script is not allowed to do.
#include "data/profiledocument.h"
#include "data/profilescript.h"
#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "platform/vbscript/engine.h"
#include "script/scripthost.h"
#include "tests/script/scriptfixture.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

using namespace scriptfixture;
using qrv::script::RunScript;
using qrv::script::RunTemplateScript;

namespace {

// The script of the tests below leaves its mark in the temporary notes.
const char* kMarkScript = "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"ran\"\n";

using HostTest = ScriptTest;

// A setting of 1 runs the script without asking and 0 leaves it to the answer of the question. The
// value 2, a missing value and values outside that range, such as 3 and -1, neither ask nor run.
// In each row the profile itself must still open.
TEST_F(HostTest, MacroSettingDecidesWhetherTheOpenScriptRuns)
{
    struct Case {
        std::optional<int> setting;  // nothing: the value is missing
        // The answer the question would give. In the rows that must not ask it is set against the
        // expected result: with 1 it says no and the script still runs, with 2 it says yes and the
        // script still does not.
        bool enableInDialog;
        bool asks;
        bool runs;
    } cases[] = {
        {std::nullopt, true, false, false},  // default 2
        {0, true, true, true},
        {0, false, true, false},
        {1, false, false, true},
        {2, true, false, false},
        {3, true, false, false},
        {-1, true, false, false},
    };
    int n = 0;
    // The question and the user interface are shared by all rows, so the loop sets up settings,
    // answer and recordings anew before it opens a new document.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? std::to_string(*c.setting) : std::string("missing"));
        // Fresh settings for each case.
        qrv::registry::Registry::instance().setFiles(dir / ("user" + std::to_string(++n) + ".reg"),
                                                     dir / "machine.reg", true);
        // The missing case leaves the new user file without the value, which is what sets it apart
        // from the row that stores 2.
        if (c.setting)
            setMacroSecurity(*c.setting);
        // Two rows in a row ask. Without this the second would find 2 recorded paths where exactly
        // 1 is expected.
        question.paths.clear();
        question.enable = c.enableInDialog;
        ui.messages.clear();

        CProfileDocument doc;
        const std::string path = writeProfile(ProfileSpec().Script(kMarkScript));
        ASSERT_TRUE(doc.Open(path, kDocProfile));
        EXPECT_EQ(doc.GetScriptOutput(), c.runs ? "ran" : "");
        if (c.asks) {
            ASSERT_EQ(question.paths.size(), 1u);
            EXPECT_EQ(question.paths[0], doc.GetPath());
            EXPECT_EQ(question.paths[0], path);
        } else {
            EXPECT_TRUE(question.paths.empty());
        }
        // GoogleTest evaluates the streamed text only when the check fails, that is when there is
        // a message, so front() is not called on an empty list.
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
        // -1 stands for no error recorded. It holds for a script that ran well and for one that
        // was kept from running.
        EXPECT_EQ(doc.GetScriptErrorLine(), -1);
    }
}

// Setting 0 needs somebody to ask. With the question taken away the answer counts as no, and the
// profile opens without its script having run.
TEST_F(HostTest, WithoutAQuestionInstalledAskingMeansNotRunning)
{
    setMacroSecurity(0);
    qrv::script::SetMacroQuestion(nullptr);
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec().Script(kMarkScript)));
    EXPECT_EQ(doc.GetScriptOutput(), "");
}

TEST_F(HostTest, SyntaxErrorStopsTheRunAndRecordsItsLine)
{
    const std::string text = "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"first\"\n"
                             "x = 1\n"
                             "y = (1 + \n"
                             "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"last\"\n";
    // A bare engine parses the same text first and supplies the expected column and description,
    // so the test does not fix the wording of the parser. Only the line number is written out
    // below.
    qrv::vbs::Engine bare;
    ASSERT_FALSE(bare.parse(text));
    const qrv::vbs::ErrorInfo expected = *bare.error();

    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    // Cleared after the opening, so that the count of one message below belongs to the run alone.
    ui.messages.clear();
    EXPECT_FALSE(RunScript(doc, text, 1, true));
    // Nothing of a script that does not compile runs.
    EXPECT_EQ(doc.GetScriptOutput(), "");
    EXPECT_EQ(doc.GetScriptErrorLine(), 2);
    EXPECT_EQ(doc.GetScriptErrorPosition(), expected.column);
    EXPECT_GT(doc.GetScriptErrorPosition(), 0);
    EXPECT_EQ(doc.GetScriptErrorText(), expected.description);
    EXPECT_FALSE(doc.GetScriptErrorText().empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Script Error: Line 3 (" + std::to_string(expected.column) + "), " +
                                  expected.description);
}

// Unlike a syntax error, a runtime error leaves the effects of the lines before it: "first" is
// written, the division stops the run, and "last" is not reached.
TEST_F(HostTest, RuntimeErrorRecordsLinePositionAndDescription)
{
    const std::string text = "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"first\"\n"
                             "x = 0\n"
                             "\n"
                             "  z = 1 / x\n"
                             "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"last\"\n";
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    ui.messages.clear();

    // A stored-script run records but does not show.
    ASSERT_TRUE(doc.SetScriptText(0, text));
    EXPECT_FALSE(RunTemplateScript(doc, 0));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(doc.GetScriptOutput(), "first");
    EXPECT_EQ(doc.GetScriptErrorLine(), 3);
    EXPECT_EQ(doc.GetScriptErrorPosition(), 2);
    EXPECT_EQ(doc.GetScriptErrorText(), "Division by zero");

    // A good run clears the record.
    EXPECT_TRUE(RunScript(doc, "x = 1", 1, true));
    EXPECT_EQ(doc.GetScriptErrorLine(), -1);
    EXPECT_TRUE(ui.messages.empty());
}

// A run refused by the macro setting does not report the refusal. Its result only says whether the
// document has an error on record, so true does not prove that the script ran.
TEST_F(HostTest, RefusedRunChangesNothingAndAnswersFromTheLastError)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    EXPECT_FALSE(RunScript(doc, "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"a\"\nError here", 0, false));
    ASSERT_EQ(doc.GetScriptErrorLine(), 1);
    setMacroSecurity(2);
    // Had this script run, it would have cleared the error, and the third argument 0 would have
    // emptied the notes. Both are still there, and the old error makes the answer false.
    EXPECT_FALSE(RunScript(doc, "x = 1", 0, true));
    EXPECT_EQ(doc.GetScriptErrorLine(), 1);
    EXPECT_EQ(doc.GetScriptOutput(), "a");
    EXPECT_TRUE(ui.messages.empty());

    CProfileDocument clean;
    ASSERT_TRUE(openProfile(clean, ProfileSpec(), "clean.qrv"));
    // The text would fail if it ran. With no earlier error in this document the refused run
    // answers true.
    EXPECT_TRUE(RunScript(clean, "Error here", 0, true));
}

TEST_F(HostTest, EveryRunHasAFreshEngine)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    ASSERT_TRUE(RunScript(doc, "Dim g\ng = 5\nSub Helper\nEnd Sub\n", 1, false));
    ASSERT_TRUE(RunScript(doc, "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"g=\" & g", 1, false));
    // In the second run g is an undeclared variable, thus Empty, and joins as an empty string. A
    // kept engine would give "g=5".
    EXPECT_EQ(doc.GetScriptOutput(), "g=");
    // The procedure of the first run is gone too.
    EXPECT_FALSE(RunScript(doc, "Helper", 1, false));
}

TEST_F(HostTest, OnlyMyObjectIsHandedOut)
{
    EXPECT_EQ(qrv::script::CScriptSite::Instance().GetItemInfo("MyObject"), nullptr);  // nothing runs
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    // The lower-case myobject reaches the same object, since names in VBScript ignore case.
    // OtherObject is not handed out and so is just an undeclared variable, for which IsEmpty is
    // True.
    ASSERT_TRUE(RunScript(doc,
                          "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = TypeName(myobject) & \",\" & "
                          "IsEmpty(OtherObject)",
                          1, false));
    EXPECT_EQ(doc.GetScriptOutput(), "CQJ_ScriptingObject,True");
    // Reading the unknown name is no error, but calling a method on it is, because Empty is not an
    // object.
    EXPECT_FALSE(RunScript(doc, "OtherObject.MessageBox \"x\"", 1, false));
    EXPECT_EQ(doc.GetScriptErrorLine(), 0);
    EXPECT_NE(doc.GetScriptErrorText().find("Object required"), std::string::npos) << doc.GetScriptErrorText();
}

TEST_F(HostTest, TypeLibraryConstantsAreVisibleAndReadOnly)
{
    std::string script = "s = \"\"\n";
    std::string expected;
    // One script joins the values of all constants, and the expected text is built in the same
    // loop and order. A name the engine did not know would add nothing before its comma and the
    // texts would differ.
    for (const auto& [name, value] : qrv::script::TypeLibraryConstants()) {
        script += "s = s & " + name + " & \",\"\n";
        expected += std::to_string(value) + ",";
    }
    script += "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = s\n";
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    ASSERT_TRUE(RunScript(doc, script, 1, false)) << doc.GetScriptErrorText();
    EXPECT_EQ(doc.GetScriptOutput(), expected);
    EXPECT_EQ(qrv::script::TypeLibraryConstants().size(), 35u);  // 5 graph types, 1 image type, 29 data items

    EXPECT_FALSE(RunScript(doc, "ZLM_PROBE_VALUES = 3", 1, false));
}

TEST_F(HostTest, DocumentScriptsCannotCreateObjects)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    for (const char* line : {"Set fs = CreateObject(\"Scripting.FileSystemObject\")",
                             "Set sh = CreateObject(\"WScript.Shell\")", "Set x = GetObject(\"winmgmts:\")",
                             "Set h = CreateObject(\"MSXML2.XMLHTTP\")"}) {
        SCOPED_TRACE(line);
        const std::string text = std::string(line) + "\nMyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"after\"";
        EXPECT_FALSE(RunScript(doc, text, 0, false));
        EXPECT_EQ(doc.GetScriptErrorLine(), 0);
        EXPECT_EQ(doc.GetScriptOutput(), "");
    }
}

TEST_F(HostTest, RunawayScriptIsStoppedByTheStepBudget)
{
    // Set before the opening, because the endless script is run by the read of the profile itself.
    qrv::script::SetScriptStepLimit(200000);
    const std::string script = "x = 0\nDo\n  x = x + 1\nLoop\n";
    CProfileDocument doc;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(openProfile(doc, ProfileSpec().Script(script)));  // the profile still opens
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    // A wide bound on time, there to catch a budget that does not end the loop in reasonable time.
    // It is no measure of speed.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    EXPECT_GE(doc.GetScriptErrorLine(), 1);
    EXPECT_NE(doc.GetScriptErrorText().find("step limit"), std::string::npos) << doc.GetScriptErrorText();
    EXPECT_EQ(doc.GetSampleCount(), 10);

    // On Error Resume Next does not keep it going.
    EXPECT_FALSE(RunScript(doc, "On Error Resume Next\nDo\nLoop\n", 1, false));
    EXPECT_NE(doc.GetScriptErrorText().find("step limit"), std::string::npos);
}

// Uses the limit as it stands, without setting one. The loop has no statements inside, so the
// turns of the loop themselves must use up the budget.
TEST_F(HostTest, DefaultStepBudgetEndsAnEndlessLoop)
{
    ASSERT_GT(qrv::script::GetScriptStepLimit(), 0u);
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec().Script("x = 1\nDo\nLoop\n")));
    EXPECT_EQ(doc.GetScriptErrorLine(), 1);
    EXPECT_NE(doc.GetScriptErrorText().find("step limit"), std::string::npos) << doc.GetScriptErrorText();
}

// The third argument of RunScript makes the difference: 1 leaves the temporary notes as they were,
// 0 empties them before the script runs, even if the script writes nothing.
TEST_F(HostTest, StoredRunEmptiesTemporaryNotesEditorRunKeepsThem)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    doc.SetScriptOutput("kept");
    ASSERT_TRUE(RunScript(doc, "x = 1", 1, false));
    EXPECT_EQ(doc.GetScriptOutput(), "kept");
    ASSERT_TRUE(RunScript(doc, "x = 1", 0, false));
    EXPECT_EQ(doc.GetScriptOutput(), "");
}

TEST_F(HostTest, TemplateWithoutScriptRunsNothingAndStaysUnchanged)
{
    CTemplateDocument doc;
    ASSERT_TRUE(doc.InitNew(kDocTemplate, (dir / "t.tem").string(), 0, 0, 0));
    // The mark is taken off first, so that the check below sees only what the two runs do.
    doc.SetModified(false);
    const size_t blocks = doc.GetBlockCount();
    EXPECT_FALSE(RunTemplateScript(doc, 0));
    EXPECT_FALSE(RunTemplateScript(doc, 1));
    EXPECT_EQ(doc.GetBlockCount(), blocks);
    // Looking for a script must not create an empty block for it, as that would also change the
    // block count and the modified mark.
    EXPECT_EQ(doc.FindBlock(15, 0), nullptr);
    EXPECT_FALSE(doc.IsModified());

    // A template's own script sees the template; profile items are empty.
    ASSERT_TRUE(doc.SetScriptText(1, "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = "
                                     "TypeName(MyObject.varDocProperty(ZLM_NUMBER_OF_READINGS))"));
    EXPECT_TRUE(RunTemplateScript(doc, 1));
    EXPECT_EQ(doc.GetScriptOutput(), "Empty");
}

TEST_F(HostTest, ProfileRunsItsScriptWhenReadAndWhenLiveReadingsArrive)
{
    // The script counts its runs in a collection detail, which is stored.
    const std::string script =
        "MyObject.varDocPropertyEx(ZLM_USER_NOTES, 101) = MyObject.varDocPropertyEx(ZLM_USER_NOTES, 101) & \"x\"\n";
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec().Script(script)));
    std::string detail;
    doc.GetDetailText(1, detail);
    // The script writes detail 101 and the document reads it back as detail 1. A single "x" means
    // that opening ran the script exactly once.
    EXPECT_EQ(detail, "x");

    CProfileDocument live;
    ASSERT_TRUE(live.InitNew(kDocProfile, (dir / "live.qrv").string(), 0, 0, 0));
    ASSERT_TRUE(live.SetProbeCount(2));
    ASSERT_TRUE(live.SetSampleInterval(1000));
    ASSERT_TRUE(live.SetSampleCapacity(100));
    // Storing the text does not run it. Only the two appends below do, once each, which gives
    // "xx".
    ASSERT_TRUE(live.SetScriptText(0, script));
    const uint32_t words[2] = {qrv::EncodeTemperature(20), qrv::EncodeTemperature(30)};
    ASSERT_TRUE(live.AppendReadings(kStart, words, 2));
    // Times are in days, so this is two seconds after the first readings. At an interval of 1000
    // ms the readings belong to samples 0 and 2, and the skipped sample 1 counts too, which makes
    // 3.
    ASSERT_TRUE(live.AppendReadings(kStart + 2.0 / 86400.0, words, 2));
    live.GetDetailText(1, detail);
    EXPECT_EQ(detail, "xx");
    EXPECT_EQ(live.GetSampleCount(), 3);
}

// The script editor's run goes through the container to the profile on screen.
TEST_F(HostTest, ContainerRunsAScriptTextOnItsProfile)
{
    CSrcDoc container;
    // The container answers 1 for a script that ran to its end, and 0 both when there is no
    // profile and when the script fails.
    EXPECT_EQ(container.RunScript("x = 1", 1), 0) << "no profile";
    ASSERT_TRUE(container.OpenDocumentOfType(writeProfile(ProfileSpec()), kDocProfile));
    EXPECT_EQ(container.RunScript("MyObject.varDocPropertyEx(ZLM_USER_NOTES, 101) = \"edited\"\n", 1), 1);
    auto* profile = dynamic_cast<CProfileDocument*>(container.GetSubDocument());
    ASSERT_NE(profile, nullptr);
    std::string detail;
    profile->GetDetailText(1, detail);
    EXPECT_EQ(detail, "edited");
    EXPECT_EQ(container.RunScript("Err.Raise 5\n", 1), 0) << "a script error";
}

TEST_F(HostTest, ScriptAskedForWhileOneRunsDoesNotStart)
{
    // A message box of a running script lets live readings in; their script
    // run must not start inside the first one.
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    CProfileDocument other;
    ASSERT_TRUE(openProfile(other, ProfileSpec(), "other.qrv"));
    struct NestingUi : RecordingUi {
        CProfileDocument* other = nullptr;
        // Starts as true, so that the test also fails if the message box is never called.
        bool nested = true;
        int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override
        {
            nested = RunScript(*other, "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"nested\"", 1, false);
            return RecordingUi::MessageBox(text, caption, flags);
        }
    } nesting;
    nesting.other = &other;
    qrv::SetUiServices(&nesting);
    // Property 14 is the text that GetScriptOutput returns, as with ZLM_TEMPORY_NOTES above. It is
    // written after the message box, so "outer" shows that the refused inner run did not disturb
    // the outer one.
    EXPECT_TRUE(RunScript(doc, "MyObject.MessageBox \"hello\"\nMyObject.varDocProperty(14) = \"outer\"", 1, false));
    // The document code holds a pointer to nesting, which lives only in this test, so the
    // fixture's own object goes back in before it ends.
    qrv::SetUiServices(&ui);
    EXPECT_FALSE(nesting.nested);
    EXPECT_EQ(other.GetScriptOutput(), "");
    EXPECT_EQ(doc.GetScriptOutput(), "outer");
    ASSERT_EQ(nesting.messages.size(), 1u);
    EXPECT_EQ(nesting.messages[0], "hello");
    // Afterwards runs go on as before.
    EXPECT_TRUE(RunScript(other, "MyObject.varDocProperty(14) = \"later\"", 1, false));
    EXPECT_EQ(other.GetScriptOutput(), "later");
}

TEST_F(HostTest, ScriptMsgBoxGoesToTheUserInterface)
{
    CProfileDocument doc;
    ASSERT_TRUE(openProfile(doc, ProfileSpec()));
    ui.answer = qrv::IDNO;
    ASSERT_TRUE(RunScript(doc, "r = MsgBox(\"Continue?\", vbYesNo)\nMyObject.varDocProperty(14) = r", 1, false));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Continue?");
    // The low four bits of the flags hold the kind of buttons; icon and default button are in
    // higher bits.
    EXPECT_EQ(ui.lastFlags & 0xF, unsigned(qrv::MB_YESNO));
    // IDNO is 7. The script gets it as the result of MsgBox, and it becomes text when stored in
    // the notes.
    EXPECT_EQ(doc.GetScriptOutput(), "7");
}

}  // namespace
