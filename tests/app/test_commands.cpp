// Commands of the main window's menus reaching their handlers: Tools > Import
// runs the older software's import dialog on a database and writes its batches; Edit > Copy puts the open
// profile's results table and run information on the clipboard; and a walk
// over every command of the menus and tool bars for each user level.
#include "tests/app/apptest.h"

#include "lang/languagelibrary.h"
#include "ui/controls/uitexts.h"
#include "ui/import/dlgimportrilosoft.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QAbstractButton>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QToolBar>

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <cstdio>

using apptest::AppFixture;

namespace {

// The action of a command in the menu bar, searched through every sub-menu.
QAction* MenuAction(QMenu* menu, int id)
{
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* found = MenuAction(a->menu(), id))
                return found;
        } else if (!a->isSeparator() && a->data().toInt() == id) {
            return a;
        }
    }
    return nullptr;
}

QAction* MenuBarAction(CMainFrame* frame, int id)
{
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu())
            if (QAction* found = MenuAction(top->menu(), id))
                return found;
    return nullptr;
}

// The shared Access fixture beside the checkout or beside the worktrees.
std::string AccessFixture()
{
    for (const char* up : {"/../shared", "/../../shared"}) {
        const std::string path = std::string(QRV_SOURCE_DIR) + up + "/fixtures/access/DateTestDatabase.mdb";
        if (std::ifstream(path).good())
            return path;
    }
    return {};
}

// Triggers Tools > Import, fills its dialog with the database and the target
// folder (no template) as a user would and presses OK. The dialog's result,
// or -1 when the command opened no dialog.
int ImportThroughTheDialog(QAction* import, const std::string& database, const std::filesystem::path& target)
{
    bool shown = false;
    int result = -1;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dlg = dynamic_cast<CDlgImportRiloSoft*>(QApplication::activeModalWidget());
        if (!dlg || shown)
            return;
        shown = true;
        dlg->SourceStatic()->SetText(QString::fromStdString(database));
        dlg->TargetStatic()->SetText(QString::fromStdString(target.string() + "/"));
        dlg->TemplateStatic()->SetText(QString());
        dlg->OnOK();
        result = dlg->result();
        if (dlg->isVisible())
            dlg->reject();
    });
    driver.start(20);
    import->trigger();
    return shown ? result : -1;
}

}  // namespace

TEST_F(AppFixture, ToolsImportRunsTheOlderSoftwaresImportOnADatabase)
{
    const std::string fixture = AccessFixture();
    if (fixture.empty())
        GTEST_SKIP() << "shared Access fixture not found beside the checkout";
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start());
    QAction* import = MenuBarAction(Frame(), 33049);
    ASSERT_NE(import, nullptr) << "Tools > Import is not in the menu bar";
    Frame()->UpdateCommandUI();
    ASSERT_TRUE(import->isEnabled());

    const std::filesystem::path target = m_dir.path() / "imported";
    std::filesystem::create_directories(target);
    qrv::WriteSettingString("Import", "RiloSoftDatabase", "");
    AnswerMessageBoxes();
    const int result = ImportThroughTheDialog(import, fixture, target);
    ASSERT_NE(result, -1) << "the command did not open the import dialog";
    // The database was read: it is remembered, its missing tables of the
    // older software are reported, nothing is written, and the dialog closed.
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(qrv::ReadSettingString("Import", "RiloSoftDatabase"), fixture);
    EXPECT_GE(m_messages.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(target));
}

// The batches of a database of the older software, written page by page:
// imported through the menu, then imported again with the question about
// the files of the first import answered yes.
TEST_F(AppFixture, ToolsImportWritesTheBatchesAndAsksBeforeReplacingThem)
{
    const std::string database = std::string(QRV_FIXTURE_DIR) + "/access/rilosoft.mdb";
    const std::filesystem::path target = m_dir.path() / "imported";
    const std::filesystem::path paints = m_dir.path() / "painttypes";
    std::filesystem::create_directories(target);
    std::filesystem::create_directories(paints);
    qrv::WriteSettingInt("OverView", "Level", 2);
    qrv::WriteSettingString("Path", "3", paints.string() + "/");  // never the example library
    ASSERT_TRUE(Start());
    QAction* import = MenuBarAction(Frame(), 33049);
    ASSERT_NE(import, nullptr);
    Frame()->UpdateCommandUI();

    // Questions are answered yes, messages taken note of; the summary over
    // the dialog is kept as a picture when asked for.
    std::vector<std::string> questions, messages;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The box over the dialog it belongs to, as the user sees them.
        if (const char* grabs = std::getenv("QRV_GRAB_DIR")) {
            QImage picture = box->parentWidget() ? box->parentWidget()->grab().toImage() : QImage();
            const QImage shown = box->grab().toImage();
            if (!picture.isNull()) {
                QPainter painter(&picture);
                painter.drawImage(QPoint(std::max(0, (picture.width() - shown.width()) / 2), 24), shown);
            } else {
                picture = shown;
            }
            picture.save(QString("%1/import-database-box-%2.png").arg(grabs).arg(questions.size() + messages.size() + 1));
        }
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            questions.push_back(box->text().toStdString());
            yes->click();
            return;
        }
        messages.push_back(box->text().toStdString());
        box->accept();
    });
    boxes.start(20);
    auto importOnce = [&] {
        EXPECT_NE(ImportThroughTheDialog(import, database, target), -1) << "the command did not open the import dialog";
    };

    importOnce();
    EXPECT_TRUE(questions.empty());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(),
              "The import is finished.\n\nWritten: Polyester 180.prd, Epoxy.prd, 215-1001.qrv, 215-1003.qrv");
    EXPECT_TRUE(std::filesystem::exists(paints / "Epoxy.prd"));
    std::ofstream(target / "215-1001.qrv", std::ios::trunc) << "older";

    importOnce();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(messages.back(),
              "The import is finished.\n\nReplaced: Polyester 180.prd, Epoxy.prd, 215-1001.qrv, 215-1003.qrv");
    EXPECT_GT(std::filesystem::file_size(target / "215-1001.qrv"), 100u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target), {}), 2);
}

TEST_F(AppFixture, EditCopyPutsTheResultsTableOnTheClipboard)
{
    qrv::WriteSettingInt("OverView", "Level", 1);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    CMainFrame* frame = Frame();
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 7 && frame->QueryCommand(57634).enabled; }))
        << "Edit > Copy is not enabled with a profile open";
    QAction* copy = MenuBarAction(frame, 57634);
    ASSERT_NE(copy, nullptr) << "Edit > Copy is not in the menu bar";
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    frame->UpdateCommandUI();
    copy->trigger();

    const QString text = QGuiApplication::clipboard()->text();
    const qsizetype blank = text.indexOf(QStringLiteral("\r\n\r\n"));
    ASSERT_GT(blank, 0) << text.toStdString();
    // The table: a header and one row per probe, every row as wide as the
    // header, colour markers taken off.
    const QStringList rows = text.left(blank).split(QStringLiteral("\r\n"));
    ASSERT_GE(rows.size(), 2) << text.toStdString();
    const qsizetype columns = rows[0].count(QLatin1Char('\t')) + 1;
    EXPECT_GE(columns, 2);
    // The example run has twelve probes, the first "Panel 1 mm top".
    EXPECT_EQ(rows.size(), 13);
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("Panel 1 mm top\t"))) << rows[1].toStdString();
    for (const QString& row : rows)
        EXPECT_EQ(row.count(QLatin1Char('\t')) + 1, columns) << row.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("@\\d+@"))));
    // The run information follows: label and value per line.
    const QStringList facts = text.mid(blank + 4).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(facts.size(), 11);
    for (const QString& fact : facts)
        EXPECT_EQ(fact.count(QLatin1Char('\t')), 1) << fact.toStdString();
}

namespace {

void CollectMenu(QMenu* menu, std::set<int>& ids)
{
    for (QAction* a : menu->actions()) {
        if (a->menu())
            CollectMenu(a->menu(), ids);
        else if (!a->isSeparator() && a->data().toInt() > 0 && !a->objectName().startsWith(QLatin1String("placeholder")) &&
                 !a->objectName().startsWith(QLatin1String("recent")))
            ids.insert(a->data().toInt());
    }
}

}  // namespace

// Commands whose handlers arrive with work of their own; until then the
// router leaves them unanswered and their menu items and buttons disabled.
struct Pending {
    int id;
    const char* why;
};
constexpr std::array<Pending, 0> kPending{};

// Every command of the menu bar and the tool bars, for each user level, is
// answered by a handler through the router, or is one listed above, shown
// disabled and still unanswered (a handler that arrives takes it off the list).
TEST_F(AppFixture, EveryCommandOfTheMenusAndBarsReachesAHandler)
{
    std::map<int, const char*> pending;
    for (const Pending& p : kPending) {
        pending[p.id] = p.why;
        std::printf("accepted without a handler: %d (%s)\n", p.id, p.why);
    }
    // Feature sets: this build's, every feature, and without the import,
    // ovens, tolerance bands and the print preview.
    const std::vector<std::function<bool(int)>> featureSets = {
        {}, [](int) { return true; }, [](int n) { return n != 6 && n != 7 && n != 10 && n != 15; }};
    for (size_t set = 0; set < featureSets.size(); ++set)
        for (int level : {0, 1, 2}) {
            SCOPED_TRACE("level " + std::to_string(level) + ", feature set " + std::to_string(set));
            qrv::WriteSettingInt("OverView", "Level", level);
            ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}, [&](CQRVApp& app) {
                if (featureSets[set])
                    app.OverrideModeFlags(featureSets[set]);
            }));
            CMainFrame* frame = Frame();
            ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 7 && frame->QueryCommand(57607).enabled; }));
            std::set<int> ids;
            for (QAction* top : frame->menuBar()->actions())
                if (top->menu())
                    CollectMenu(top->menu(), ids);
            for (int row = 0; row < 4; ++row)
                for (QAction* a : frame->ToolBar(row)->actions())
                    if (!a->isSeparator())
                        ids.insert(a->data().toInt());
            ASSERT_GT(ids.size(), 20u) << "level " << level;
            frame->UpdateCommandUI();
            for (int id : ids) {
                const qrv::cmd::CmdUI ui = frame->QueryCommand(id);
                if (pending.count(id)) {
                    EXPECT_FALSE(ui.handled) << "command " << id << " has a handler now: take it off the list";
                    if (QAction* action = frame->Action(id))
                        EXPECT_FALSE(action->isEnabled()) << "command " << id << " is shown enabled and does nothing";
                } else {
                    EXPECT_TRUE(ui.handled) << "command " << id << " at level " << level << " reaches no handler";
                }
            }
            TearDown();
        }
}

// Every command of the menu bar and the tool bars, at each user level with
// every feature, has its status-bar prompt ("prompt\ntip", the tip for the
// buttons) in the string table of every language library.
TEST_F(AppFixture, EveryCommandOfTheMenusAndBarsHasAPromptInEveryLanguage)
{
    std::set<int> ids, barIds;
    std::string folder;
    for (int level : {0, 1, 2}) {
        qrv::WriteSettingInt("OverView", "Level", level);
        ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())},
                          [](CQRVApp& app) { app.OverrideModeFlags([](int) { return true; }); }));
        CMainFrame* frame = Frame();
        ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 7 && frame->QueryCommand(57607).enabled; }));
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                CollectMenu(top->menu(), ids);
        for (int row = 0; row < 4; ++row)
            for (QAction* a : frame->ToolBar(row)->actions())
                if (!a->isSeparator() && a->data().toInt() > 0) {
                    ids.insert(a->data().toInt());
                    barIds.insert(a->data().toInt());
                }
        ASSERT_NE(qrv::CurrentLanguageManager(), nullptr);
        folder = qrv::CurrentLanguageManager()->programFolder();
        TearDown();
    }
    const std::vector<qrv::LanguageLibraryInfo> libraries = qrv::EnumerateLanguageLibraries(folder);
    ASSERT_EQ(libraries.size(), 6u) << folder;
    for (const qrv::LanguageLibraryInfo& info : libraries) {
        const std::unique_ptr<qrv::CLanguageModule> module = qrv::CLanguageModule::Open(info.path);
        ASSERT_NE(module, nullptr) << info.path;
        for (int id : ids) {
            const char* text = module->Find("strings", uint32_t(id));
            const std::string prompt = text ? text : "";
            EXPECT_FALSE(prompt.empty() || prompt[0] == '\n') << "command " << id << " has no prompt in " << info.name;
            if (barIds.count(id))
                EXPECT_NE(prompt.find('\n'), std::string::npos) << "button " << id << " has no tool tip in " << info.name;
        }
    }
}

namespace {

// Closes whatever a command opens modally (dialogs, message boxes, file
// dialogs, pop-up menus) as soon as the event loop it runs turns, so that
// the command's handler runs to its end.
class ModalCloser : public QObject {
public:
    ModalCloser()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
                ++closed;
            }
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
                ++closed;
            }
        });
        m_timer.start();
    }
    int closed = 0;

private:
    QTimer m_timer;
};

}  // namespace

// Every enabled command of the menus and tool bars runs a handler: routed as
// the menus route it, with what it opens closed again at once. A command that
// leaves the profiles mode is run last in a program of its own.
TEST_F(AppFixture, EveryEnabledCommandRunsItsHandler)
{
    // Check for Updates asks a closed port on this computer, never the web.
    ::setenv("QRV_UPDATE_URL", "https://127.0.0.1:9/latest.php?major=4&minor=0&build=94", 1);
    std::set<int> pending;
    for (const Pending& p : kPending)
        pending.insert(p.id);
    // Exit ends the program the walk runs in; the recent files hold none here.
    const std::set<int> skipped = {57665, 57616};
    qrv::WriteSettingInt("OverView", "Level", 2);
    // A copy of the example: Save and the commands that write run on it, not
    // on the file in the source tree.
    const std::filesystem::path profile = m_dir.path() / "Powder panels.qrv";
    std::filesystem::copy_file(apptest::ExampleProfile(), profile);
    const auto start = [&] {
        if (!Start({QString::fromStdString(profile.string())}))
            return false;
        CMainFrame* frame = Frame();
        return WaitFor([&] { return frame->GetMode() == 7 && frame->QueryCommand(57607).enabled; });
    };
    ASSERT_TRUE(start());
    std::set<int> ids;
    for (QAction* top : Frame()->menuBar()->actions())
        if (top->menu())
            CollectMenu(top->menu(), ids);
    for (int row = 0; row < 4; ++row)
        for (QAction* a : Frame()->ToolBar(row)->actions())
            if (!a->isSeparator())
                ids.insert(a->data().toInt());
    int ran = 0;
    for (int id : ids) {
        if (pending.count(id) || skipped.count(id))
            continue;
        CMainFrame* frame = Frame();
        if (!frame->QueryCommand(id).enabled)
            continue;
        SCOPED_TRACE("command " + std::to_string(id));
        ModalCloser closer;
        qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
        EXPECT_TRUE(frame->RouteCommand(id, msg)) << "command " << id << " is enabled and reaches no handler";
        ++ran;
        QApplication::processEvents();
        while (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        // Another mode, another document: the next command starts afresh.
        if (Frame() != frame || frame->GetMode() != 7 || !frame->QueryCommand(57607).enabled) {
            TearDown();
            ASSERT_TRUE(start()) << "after command " << id;
        }
    }
    std::printf("commands run: %d\n", ran);
    EXPECT_GT(ran, 30);
}
