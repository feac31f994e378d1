// The program as its start-up leaves it: every service the views, printing,
// export, the template scripts and the script editor read is set by the
// start-up itself, and what those services do reaches the user: scripts run
// when a profile is read, the script editor's Execute says what happened,
// custom fields show wherever the run's facts are shown, the Output window's
// text is printed, notes include the script's notes everywhere.
#include "tests/app/apptest.h"

#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "data/profiledocument.h"
#include "data/profilescript.h"
#include "data/readingword.h"
#include "data/srcdoc.h"
#include "data/uiservices.h"
#include "script/scriptingobject.h"
#include "settings/settings.h"
#include "ui/common/uihelpers.h"
#include "views/export/htmlreport.h"
#include "views/export/mailreport.h"
#include "views/graphview/graphview.h"
#include "views/pages/textpages.h"
#include "views/print/printcommands.h"
#include "views/print/reportprinter.h"
#include "views/results/resultstable.h"
#include "views/results/viewservices.h"
#include "views/scripteditor/scripteditview.h"
#include "views/scripteditor/scriptframe.h"
#include "views/scripteditor/scripttextview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>

#include <fstream>
#include <sstream>

namespace {

using apptest::AppFixture;
namespace fs = std::filesystem;

// The example profile with script 0 and the first custom field's value,
// written where the test keeps its files.
fs::path WriteProfile(const fs::path& folder, const std::string& script, const std::string& detail = {})
{
    const fs::path path = folder / "scripted.qrv";
    CSrcDoc doc;
    EXPECT_TRUE(doc.OpenDocumentOfType(apptest::ExampleProfile(), 6));
    CProfileDocument* profile = doc.GetProfileDocument();
    EXPECT_NE(profile, nullptr);
    if (!profile)
        return path;
    if (!script.empty())
        EXPECT_TRUE(profile->SetScriptText(0, script));
    if (!detail.empty())
        EXPECT_TRUE(profile->SetDetailText(0, detail));
    EXPECT_TRUE(doc.SaveToFile(path.string()));
    return path;
}

// The script of the tests: notes for this session only, and an operator
// stored in the profile.
const std::string kScript = "MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"Checked by the open script\"\n"
                            "MyObject.varDocPropertyEx(ZLM_USER_NOTES, ZLM_USER_NOTES_OPERATOR_NAME) = \"Script Operator\"\n";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of a PDF as pdftotext gives it, on one line per text line.
std::string PdfText(const fs::path& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

// `curaval -p FILE` as the user runs it, with this test's settings.
int PrintFromCommandLine(const fs::path& config, const fs::path& file, std::string& output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((fs::path(QRV_BIN_DIR) / "curaval").string()),
            {"-p", QString::fromStdString(file.string())});
    p.waitForFinished(120000);
    output = p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A picture of a window under the build tree, to be looked at.
void SavePicture(QWidget* widget, const std::string& name)
{
    const fs::path folder = fs::path(QRV_BIN_DIR).parent_path() / "test-output" / "app";
    fs::create_directories(folder);
    widget->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

class ProgramStartTest : public AppFixture {
protected:
    CProfileDocument* Profile() const { return m_app->GetDocument()->GetProfileDocument(); }

    std::string Operator() const
    {
        std::string text;
        Profile()->GetInfoText(1, text, true);
        return text;
    }

    bool OpenedInProfilesMode()
    {
        return WaitFor([&] { return Frame()->GetMode() == 7 && Profile() != nullptr; });
    }

    // Answers the question before a script runs: Enable or Disable.
    void AnswerMacroQuestion(bool enable)
    {
        m_questionTimer = std::make_unique<QTimer>();
        QObject::connect(m_questionTimer.get(), &QTimer::timeout, [this, enable] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || qobject_cast<QMessageBox*>(dialog))
                return;
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                const QString text = button->text();
                if (text == (enable ? "&Enable Macros" : "&Disable Macros")) {
                    m_questions.push_back(dialog->findChild<QLineEdit*>() ? dialog->findChild<QLineEdit*>()->text().toStdString()
                                                                          : std::string());
                    button->click();
                    return;
                }
            }
        });
        m_questionTimer->start(20);
    }
    std::unique_ptr<QTimer> m_questionTimer;
    std::vector<std::string> m_questions;

    // The script editor of the running program, with `text` in it.
    qrv::scripteditor::CScriptFrame* OpenScriptEditor(const std::string& text)
    {
        Frame()->ExecuteCommand(ID_VIEW_SCRIPT_EDITOR);
        qrv::scripteditor::CScriptFrame* editor = Frame()->GetScriptFrame();
        if (editor && editor->GetEditView())
            editor->GetEditView()->TextView()->LoadFromString(text);
        return editor;
    }

    std::string OutputText() const
    {
        auto* output = Frame()->GetOutputFrame();
        return output && output->GetOutputView() ? output->GetOutputView()->Text() : std::string();
    }

    CViewGraphContainer* GraphView() const
    {
        for (CView* v : Frame()->LayoutViews())
            if (auto* g = dynamic_cast<CViewGraphContainer*>(v))
                return g;
        return nullptr;
    }
};

// Nothing the program's parts read is left for somebody else to set.
TEST_F(ProgramStartTest, StartUpSetsEveryServiceThePartsRead)
{
    ASSERT_TRUE(Start());
    EXPECT_NE(qrv::GetProfileScriptHost(), nullptr);
    EXPECT_NE(qrv::script::GetScriptCommands(), nullptr);
    const qrv::views::ViewServices& views = qrv::views::Services();
    EXPECT_TRUE(views.userLevel);
    EXPECT_TRUE(views.defaultTemperatureUnit);
    EXPECT_TRUE(views.customFields);
    EXPECT_TRUE(views.showHelpTopic);
    EXPECT_TRUE(views.modeCommandAvailable);
    const qrv::print::ReportShell& print = qrv::print::Shell();
    EXPECT_TRUE(print.copyrightText);
    EXPECT_TRUE(print.versionText);
    EXPECT_TRUE(print.scriptOutput);
    EXPECT_TRUE(print.drawProbeImage);
    EXPECT_TRUE(qrv::views::GetExportShell().openMailOptions);
    const CViewGraphContainer::Shell& graph = CViewGraphContainer::GetShell();
    EXPECT_TRUE(graph.mode);
    EXPECT_TRUE(graph.userLevel);
    EXPECT_TRUE(graph.defaultTemperatureUnit);
    EXPECT_TRUE(graph.showGraphOptions);
    EXPECT_TRUE(graph.exportCommand);
    EXPECT_NE(qrv::Help(), nullptr);

    // The script editor window and its view, while the frame has them.
    EXPECT_EQ(GetMainScriptFrame(), nullptr);
    Frame()->ExecuteCommand(ID_VIEW_SCRIPT_EDITOR);
    ASSERT_NE(Frame()->GetScriptFrame(), nullptr);
    EXPECT_EQ(GetMainScriptFrame(), Frame()->GetScriptFrame());
    EXPECT_EQ(GetActiveView(), Frame()->GetScriptFrame()->GetActiveView());

    // Ending the program takes them back.
    m_app->GetMainFrame()->hide();
    m_app->ExitInstance();
    m_app.reset();
    EXPECT_EQ(qrv::GetProfileScriptHost(), nullptr);
    EXPECT_EQ(qrv::script::GetScriptCommands(), nullptr);
    EXPECT_FALSE(qrv::views::Services().customFields);
    EXPECT_EQ(GetMainScriptFrame(), nullptr);
}

// Script 0 runs when the profile is read, as the macro setting allows.
TEST_F(ProgramStartTest, OpenScriptRunsAsTheMacroSettingSays)
{
    const fs::path file = WriteProfile(m_dir.path(), kScript);
    struct Case {
        int security;
        std::optional<bool> answer;  // the user's answer to the question
        bool runs;
    };
    for (const Case& c : {Case{1, {}, true}, Case{2, {}, false}, Case{0, true, true}, Case{0, false, false}}) {
        SCOPED_TRACE("MacroSecurity " + std::to_string(c.security));
        qrv::WriteSettingInt("General", "MacroSecurity", c.security);
        m_questions.clear();
        if (c.answer)
            AnswerMacroQuestion(*c.answer);
        ASSERT_TRUE(Start({QString::fromStdString(file.string())}));
        ASSERT_TRUE(OpenedInProfilesMode());
        const std::string notes = qrv::views::GetProfileNotes(Profile());
        EXPECT_EQ(notes.find("Checked by the open script") != std::string::npos, c.runs) << notes;
        EXPECT_EQ(Operator() == "Script Operator", c.runs);
        if (c.answer) {
            ASSERT_EQ(m_questions.size(), 1u);
            EXPECT_EQ(m_questions[0], file.string());
        } else {
            EXPECT_TRUE(m_questions.empty());
        }
        m_questionTimer.reset();
        TearDown();
    }
}

// The printed report of `curaval -p` holds what the open script wrote, the
// session's notes included, as the HTML page does.
TEST_F(ProgramStartTest, PrintFromTheCommandLineShowsTheScriptsNotes)
{
    const fs::path file = WriteProfile(m_dir.path(), kScript);
    qrv::WriteSettingInt("General", "MacroSecurity", 1);
    std::string output;
    ASSERT_EQ(PrintFromCommandLine(m_dir.path(), file, output), 0) << output;
    const fs::path pdf = m_dir.path() / "scripted.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << output;
    const std::string text = PdfText(pdf);
    // The notes box wraps the session's notes behind the stored ones.
    EXPECT_NE(text.find("by the open script"), std::string::npos) << text;

    qrv::WriteSettingInt("General", "MacroSecurity", 2);
    fs::remove(pdf);
    ASSERT_EQ(PrintFromCommandLine(m_dir.path(), file, output), 0) << output;
    EXPECT_EQ(PdfText(pdf).find("by the open script"), std::string::npos);
}

// Execute in the script editor: an error goes to the Output window and its
// line is selected; a run the setting does not allow says so; a script
// writing output has that output printed as a page of its own.
TEST_F(ProgramStartTest, ExecuteSaysWhatHappenedInTheOutputWindow)
{
    const fs::path file = WriteProfile(m_dir.path(), {});
    qrv::WriteSettingInt("General", "MacroSecurity", 1);
    AnswerMessageBoxes();
    ASSERT_TRUE(Start({QString::fromStdString(file.string())}));
    ASSERT_TRUE(OpenedInProfilesMode());
    Frame()->resize(1100, 800);
    Frame()->show();

    auto* editor = OpenScriptEditor("Dim a\r\na = 1\r\na = a +* 2\r\n");
    ASSERT_NE(editor, nullptr);
    editor->ExecuteCommand(qrv::scripteditor::ID_SCRIPT_EXECUTE);
    ASSERT_TRUE(WaitFor([&] { return OutputText().find("Script Error: Line 3 (") != std::string::npos; }))
        << OutputText();
    ASSERT_NE(Frame()->GetOutputFrame(), nullptr);
    EXPECT_TRUE(Frame()->GetOutputFrame()->isVisible());
    int fromLine = -1, fromIndex = -1, toLine = -1, toIndex = -1;
    editor->GetEditView()->TextView()->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    EXPECT_EQ(fromLine, 2);
    EXPECT_EQ(toLine, 2);
    EXPECT_EQ(toIndex, int(std::string("a = a +* 2").size()));
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back().rfind("Script Error: Line 3 (", 0), 0u) << m_messages.back();
    QApplication::processEvents();
    SavePicture(Frame()->GetOutputFrame(), "output_after_error");
    SavePicture(editor, "editor_after_error");

    // Output of a script that ran is printed after the first page.
    editor->GetEditView()->TextView()->LoadFromString("MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"Line 4 passed\"\r\n");
    editor->ExecuteCommand(qrv::scripteditor::ID_SCRIPT_EXECUTE);
    ASSERT_TRUE(WaitFor([&] { return OutputText().find("Line 4 passed") != std::string::npos; })) << OutputText();
    qrv::WriteSettingInt("View", "Print Layout", 3);
    CViewGraphContainer* view = GraphView();
    ASSERT_NE(view, nullptr);
    const fs::path pdf = m_dir.path() / "report.pdf";
    std::string written, error;
    ASSERT_EQ(qrv::print::PrintReportDirect(*view, pdf.string(), written, error), qrv::print::PrintResult::Printed)
        << error;
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Script Output"), std::string::npos) << text;
    EXPECT_NE(text.find("Script Error: Line 3"), std::string::npos) << text;

    // Not allowed: nothing runs, and the window says why.
    qrv::WriteSettingInt("General", "MacroSecurity", 2);
    editor->GetEditView()->TextView()->LoadFromString("MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = \"not wanted\"\r\n");
    editor->ExecuteCommand(qrv::scripteditor::ID_SCRIPT_EXECUTE);
    ASSERT_TRUE(WaitFor([&] { return OutputText().find("The script was not run") != std::string::npos; }))
        << OutputText();
    EXPECT_EQ(qrv::views::GetProfileNotes(Profile()).find("not wanted"), std::string::npos);
}

// MyObject.PrintDocument prints the report of the view on screen: with the
// PDF printer, a PDF beside the profile.
TEST_F(ProgramStartTest, PrintDocumentOfAScriptPrintsTheReport)
{
    const fs::path file = WriteProfile(m_dir.path(), {});
    qrv::WriteSettingInt("General", "MacroSecurity", 1);
    AnswerMessageBoxes();
    ASSERT_TRUE(Start({QString::fromStdString(file.string())}));
    ASSERT_TRUE(OpenedInProfilesMode());
    ASSERT_TRUE(WaitFor([&] { return Frame()->QueryCommand(57608).enabled; }));
    auto* editor = OpenScriptEditor("MyObject.PrintDocument 0\r\n");
    ASSERT_NE(editor, nullptr);
    const fs::path pdf = m_dir.path() / "scripted.pdf";
    ASSERT_FALSE(fs::exists(pdf));
    editor->ExecuteCommand(qrv::scripteditor::ID_SCRIPT_EXECUTE);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }, 30000));
    EXPECT_NE(PdfText(pdf).find("Powder"), std::string::npos);
}

// Live readings appended to a profile run its script once per append.
TEST_F(ProgramStartTest, LiveReadingsRunTheScriptOncePerAppend)
{
    qrv::WriteSettingInt("General", "MacroSecurity", 1);
    ASSERT_TRUE(Start());
    CProfileDocument live;
    ASSERT_TRUE(live.InitNew(6, (m_dir.path() / "live.qrv").string(), 0, 0, 0));
    ASSERT_TRUE(live.SetProbeCount(2));
    ASSERT_TRUE(live.SetSampleInterval(1000));
    ASSERT_TRUE(live.SetSampleCapacity(100));
    ASSERT_TRUE(live.SetScriptText(
        0, "MyObject.varDocPropertyEx(ZLM_USER_NOTES, 101) = MyObject.varDocPropertyEx(ZLM_USER_NOTES, 101) & \"x\"\n"));
    const uint32_t words[2] = {qrv::EncodeTemperature(20), qrv::EncodeTemperature(30)};
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(live.AppendReadings(45000.0 + n / 86400.0, words, 2));
    std::string detail;
    live.GetDetailText(1, detail);
    EXPECT_EQ(detail, "xxx");
}

// A custom field enabled in the options and stored with a run shows on the
// Details page, in the run information of the clipboard, the printed report
// and the HTML page.
TEST_F(ProgramStartTest, CustomFieldShowsWhereverTheRunIsDescribed)
{
    qrv::WriteSettingString("Custom Field", "0Field Name", "Batch number");
    qrv::WriteSettingInt("Custom Field", "0Enabled", 1);
    const fs::path file = WriteProfile(m_dir.path(), {}, "B-4711");
    ASSERT_TRUE(Start({QString::fromStdString(file.string())}));
    ASSERT_TRUE(OpenedInProfilesMode());
    Frame()->resize(1100, 800);
    Frame()->show();

    // The Details page: the field's row with the stored value.
    auto* details = Frame()->findChild<CProfileUserDetailsPage*>();
    if (!details) {
        for (QTabWidget* tabs : Frame()->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i).remove('&') == "Details")
                    tabs->setCurrentIndex(i);
        ASSERT_TRUE(WaitFor([&] { return (details = Frame()->findChild<CProfileUserDetailsPage*>()) != nullptr; }));
    }
    for (QTabWidget* tabs : Frame()->findChildren<QTabWidget*>())
        if (tabs->indexOf(details) >= 0)
            tabs->setCurrentWidget(details);
    ASSERT_TRUE(WaitFor([&] { return details->GetFieldEdit(0) && details->GetFieldEdit(0)->text() == "B-4711"; }));
    QApplication::processEvents();
    SavePicture(Frame(), "details_custom_field");

    // The clipboard's text.
    const std::string clip = qrv::views::BuildClipboardText(Profile(), 0);
    EXPECT_NE(clip.find("Batch number:\tB-4711"), std::string::npos) << clip;

    // The HTML page.
    CViewGraphContainer* view = GraphView();
    ASSERT_NE(view, nullptr);
    const fs::path page = m_dir.path() / "page.htm";
    qrv::views::HtmlReportFiles files;
    std::string error;
    ASSERT_TRUE(qrv::views::WriteHtmlReport(*view, "", page.string(), files, error)) << error;
    const std::string html = ReadFile(page);
    EXPECT_NE(html.find("Batch number:"), std::string::npos);
    EXPECT_NE(html.find("B-4711"), std::string::npos);

    // The printed report.
    qrv::WriteSettingInt("View", "Print Layout", 3);
    const fs::path pdf = m_dir.path() / "report.pdf";
    std::string written;
    ASSERT_EQ(qrv::print::PrintReportDirect(*view, pdf.string(), written, error), qrv::print::PrintResult::Printed)
        << error;
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Batch number:"), std::string::npos) << text;
    EXPECT_NE(text.find("B-4711"), std::string::npos) << text;
}

// The screen around an open menu and the pane it came from, as one picture.
void SaveMenuBesidePane(QMenu* menu, const QRect& pane)
{
    const QRect area = menu->geometry().united(pane).adjusted(-40, -40, 40, 40);
    QImage shot(area.size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != menu)
            painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    painter.drawPixmap(menu->geometry().topLeft() - area.topLeft(), menu->grab());
    painter.setPen(Qt::red);
    painter.drawRect(QRect(pane.topLeft() - area.topLeft(), pane.size()));
    painter.end();
    const fs::path folder = fs::path(QRV_BIN_DIR).parent_path() / "test-output" / "app";
    fs::create_directories(folder);
    shot.save(QString::fromStdString((folder / "axis_menu.png").string()));
}

// A menu opened from the graph's x-axis pane leaves the pane in sight.
TEST_F(ProgramStartTest, GraphAxisMenuLeavesItsPaneUncovered)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(OpenedInProfilesMode());
    Frame()->resize(1100, 800);
    Frame()->show();
    CViewGraphContainer* view = GraphView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !view->GetPaneRect(qrv::graph::PaneXUnit).isEmpty(); }));
    const qrv::Rect pane = view->GetPaneRect(qrv::graph::PaneXUnit);
    const QRect paneRect(QPoint(pane.left, pane.top), QPoint(pane.right - 1, pane.bottom - 1));
    qrv::graph::IGraphHost::MenuEdit edit;
    view->TrackPopupMenu(205, 0, {{pane.left, pane.bottom}, pane}, edit);
    QMenu* menu = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QMenu* m : view->findChildren<QMenu*>())
            if (m->isVisible())
                menu = m;
        return menu != nullptr;
    }));
    EXPECT_FALSE(menu->geometry().intersects(paneRect)) << "menu " << menu->geometry().y() << "+"
                                                        << menu->geometry().height() << ", pane " << paneRect.y();
    QApplication::processEvents();
    SaveMenuBesidePane(menu, paneRect);
    menu->close();
}

}  // namespace
