// The file dialog base and the folder picker, driven as a user would: the
// dialog opens, a file or folder is chosen, the dialog is confirmed.
#include "ui/common/filedialog.h"

#include "tests/support/tempdir.h"

#include "platform/text/pathtext.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

// Runs `act` on the modal dialog once it is open.
void WhenOpen(std::function<void(QFileDialog*)> act)
{
    // DoModal blocks until the dialog closes, so this has to be called first: the timer then fires
    // inside the dialog's own event loop. Ticks that find no modal file dialog do nothing and the
    // next one looks again.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // The timer stops before `act` runs, since `act` may run the event loop itself (a
            // wait, a message box) and a second tick would start it again. It is still emitting
            // its signal here, hence deleteLater and not delete.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start(10);
}

// Closes the next message box with `button` once it is open, keeping its text.
void AnswerMessage(QString* text, QMessageBox::StandardButton button)
{
    // Has to be armed before the click that raises the box, because that click does not return
    // until the box is closed. `text` must stay valid until then.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text, button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            *text = box->text();
            // The text is taken before this click, which closes the box. `button` has to be one
            // the box offers.
            box->button(button)->click();
        }
    });
    timer->start(10);
}

// The standard button that confirms depends on the mode: Open when opening, Save when saving. Null
// when the dialog has no child named "buttonBox".
QPushButton* AcceptButton(QFileDialog* d)
{
    auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box ? box->button(d->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                         : QDialogButtonBox::Save)
               : nullptr;
}

// Picks entry `index` of the row of files the listing leaves out, as a user would.
void PickUnlisted(QFileDialog* d, int index)
{
    auto* list = d->findChild<QComboBox*>(QStringLiteral("unlistedFiles"));
    ASSERT_NE(list, nullptr);
    list->setCurrentIndex(index);
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    emit list->activated(index);
}

// A derived dialog that records what it sees while the dialog runs.
class WatchingDialog : public CFileDialogEx {
public:
    using CFileDialogEx::CFileDialogEx;
    // Each hook call appends one entry, so back() is the value at the last change and an empty
    // vector means the hook was never called.
    std::vector<std::string> seenFiles;
    std::vector<int> seenFilters;

protected:
    // Reads m_ofn inside the hook, so the tests prove that the structure already holds the new
    // value when a derived dialog is told of the change.
    void OnFileNameChange() override { seenFiles.push_back(m_ofn.file); }
    void OnTypeChange() override { seenFilters.push_back(m_ofn.filterIndex); }
};

}  // namespace

TEST(FileDialogEx, DerivedDialogsSeeTheRunningValues)
{
    TempDir dir;
    std::ofstream(dir / "run.qrv") << "x";
    std::ofstream(dir / "oven.ovn") << "x";
    // The filter string is a row of label|pattern pairs closed by "||"; the three pairs here must
    // give three name filters.
    WatchingDialog dialog(true, "qrv", {}, OFN_FILEMUSTEXIST,
                          "Oven (*.ovn)|*.ovn|Profiles (*.qrv)|*.qrv|All Files (*.*)|*.*||");
    dialog.m_ofn.initialDir = dir.path().string();
    // filterIndex counts from 1 while nameFilters() counts from 0: 2 is the Profiles filter,
    // nameFilters()[1]. Choosing nameFilters()[0] below must therefore be seen as 1.
    dialog.m_ofn.filterIndex = 2;
    EXPECT_EQ(dialog.nameFilters().size(), 3) << "patterns are not shown twice";
    EXPECT_EQ(dialog.nameFilters()[1], QStringLiteral("Profiles (*.qrv)"));
    WhenOpen([&](QFileDialog* d) {
        d->selectNameFilter(d->nameFilters()[0]);
        // Selecting a filter from code does not count as a user's choice, so the signal that
        // reports one is sent by hand.
        emit d->filterSelected(d->nameFilters()[0]);
        // Typed into the file name field, as a user would.
        const QString oven = QString::fromStdString((dir / "oven.ovn").string());
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(QStringLiteral("oven.ovn"));
        // Only the bare name was typed; the full path shows that it is resolved against
        // initialDir.
        ASSERT_EQ(d->selectedFiles().value(0), oven);
        emit d->currentChanged(QString::fromStdString((dir / "oven.ovn").string()));
        // done() is protected in QFileDialog but public in QDialog. It is virtual, so the call
        // through the base still reaches the file dialog's own version.
        static_cast<QDialog*>(d)->done(QDialog::Accepted);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK_DIALOG);
    EXPECT_EQ(dialog.m_ofn.file, (dir / "oven.ovn").string());
    ASSERT_FALSE(dialog.seenFilters.empty());
    EXPECT_EQ(dialog.seenFilters.back(), 1);
    ASSERT_FALSE(dialog.seenFiles.empty());
    EXPECT_EQ(dialog.seenFiles.back(), (dir / "oven.ovn").string());
}

TEST(FileDialogEx, CancelIsReported)
{
    CFileDialogEx dialog(true, "qrv", {}, 0, "Profiles (*.qrv)|*.qrv||");
    WhenOpen([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_DIALOG);
}

TEST(FolderPicker, ConfirmedFolderGetsOneTrailingSlash)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "lib");
    // One start without and one with the trailing slash: the result must end in exactly one slash
    // for both, neither missing nor doubled.
    for (const std::string& start : {(dir / "lib").string(), (dir / "lib").string() + "/"}) {
        std::string path = start;
        WhenOpen([](QFileDialog* d) { static_cast<QDialog*>(d)->done(QDialog::Accepted); });
        ASSERT_TRUE(BrowseForFolder(path));
        EXPECT_EQ(path, (dir / "lib").string() + "/") << start;
    }
    // After a cancel the argument keeps its old value, not even gaining the slash that a confirmed
    // folder gets.
    std::string kept = (dir / "lib").string();
    WhenOpen([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(BrowseForFolder(kept));
    EXPECT_EQ(kept, (dir / "lib").string());
}

// Files whose names hold Latin-1 bytes: the toolkit's listing leaves them
// out, the dialog lists them apart with the replacement character, and the
// chosen one comes back as the file it is.
TEST(FileDialogEx, AFileWhoseNameIsNotUtf8IsListedApartAndOpens)
{
    TempDir dir;
    // In UTF-8 the byte E9 opens a longer sequence, and the blank after it cannot continue one, so
    // the name is invalid. The blank also ends the hex escape in the literal.
    const std::string latin1 = (dir / "Caf\xE9 run.qrv").string();
    std::ofstream(latin1) << "x";
    std::ofstream(dir / "plain.qrv") << "x";
    std::ofstream(dir / "Ofen \xE9.ovn") << "x";  // another file type
    std::filesystem::create_directories(dir / "sub");
    // The folder's name matches *.qrv as well, so only its being a folder can keep it out of the
    // row.
    std::filesystem::create_directories(dir / "Caf\xE9 folder.qrv");
    CFileDialogEx dialog(true, "qrv", {}, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                         "Profiles (*.qrv)|*.qrv|All Files (*.*)|*.*||");
    dialog.m_ofn.initialDir = dir.path().string();
    QStringList listed;
    int listedForAll = 0;
    bool enabled = false, hiddenElsewhere = false;
    WhenOpen([&](QFileDialog* d) {
        auto* list = d->findChild<QComboBox*>(QStringLiteral("unlistedFiles"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            listed << list->itemText(i);
        d->selectNameFilter(d->nameFilters()[1]);
        emit d->filterSelected(d->nameFilters()[1]);
        // Under All Files the row gains the .ovn file: two entries. The folder stays out, and
        // plain.qrv does too because the normal listing shows it.
        listedForAll = list->count();
        d->selectNameFilter(d->nameFilters()[0]);
        emit d->filterSelected(d->nameFilters()[0]);
        PickUnlisted(d, 0);
        // Lets the event loop run, so that whatever the pick set off is done before the button's
        // state is read.
        QTest::qWait(50);
        enabled = AcceptButton(d)->isEnabled();
        d->resize(760, 440);
        // The picture is for looking at only; no expectation depends on it.
        d->grab().save(QString::fromStdString((std::filesystem::temp_directory_path() / "qrv-filedialog-unlisted.png").string()));
        // A folder without such names shows no row.
        d->setDirectory(QString::fromStdString((dir / "sub").string()));
        // setDirectory does not report a folder as entered by the user, so the signal is sent by
        // hand, here and on the way back.
        emit d->directoryEntered(d->directory().absolutePath());
        hiddenElsewhere = list->isHidden();
        d->setDirectory(QString::fromStdString(dir.path().string()));
        emit d->directoryEntered(d->directory().absolutePath());
        PickUnlisted(d, 0);
        QTest::qWait(50);
        AcceptButton(d)->click();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK_DIALOG);
    EXPECT_EQ(listed, QStringList{QString::fromUtf8("Caf\uFFFD run.qrv")});
    EXPECT_EQ(listedForAll, 2) << "all files, no folder";
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(hiddenElsewhere);
    // The path must carry the original byte E9, not the replacement character that the row shows.
    EXPECT_EQ(dialog.m_ofn.file, latin1);
    ASSERT_EQ(dialog.GetPathNames().size(), 1);
    EXPECT_EQ(qrv::pathFromUtf16(dialog.GetPathNames()[0].toStdU16String()), latin1);
}

// Two names that show alike cannot be told apart: the dialog says so and
// stays open. A save dialog asks before it replaces the one file behind a
// shown name.
TEST(FileDialogEx, ANameShownAlikeByTwoFilesIsRefusedAndASaveOverOneAsks)
{
    TempDir dir;
    std::ofstream(dir / "Caf\xE9 run.qrv") << "x";
    std::ofstream(dir / "Caf\xE8 run.qrv") << "x";
    CFileDialogEx open(true, "qrv", {}, OFN_FILEMUSTEXIST, "Profiles (*.qrv)|*.qrv||");
    open.m_ofn.initialDir = dir.path().string();
    QString message;
    bool stayed = false;
    WhenOpen([&](QFileDialog* d) {
        // Both files show as the same text, so the second entry is as ambiguous as the first.
        PickUnlisted(d, 1);
        AnswerMessage(&message, QMessageBox::Ok);
        AcceptButton(d)->click();
        // The click has returned, so the message is already answered. A dialog still visible now
        // was not accepted, and reject() then ends DoModal with the cancel result.
        stayed = d->isVisible();
        d->reject();
    });
    EXPECT_EQ(open.DoModal(), IDCANCEL_DIALOG);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(message.contains(QString::fromUtf8("Caf\uFFFD run.qrv"))) << message.toStdString();

    // With one of the two files gone the shown name stands for a single file, so the save below
    // gets the overwrite question and not the refusal.
    std::filesystem::remove(dir / "Caf\xE8 run.qrv");
    const std::string latin1 = (dir / "Caf\xE9 run.qrv").string();
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        CFileDialogEx save(false, "qrv", {}, OFN_OVERWRITEPROMPT, "Profiles (*.qrv)|*.qrv||");
        save.m_ofn.initialDir = dir.path().string();
        QString question;
        WhenOpen([&](QFileDialog* d) {
            PickUnlisted(d, 0);
            AnswerMessage(&question, answer);
            AcceptButton(d)->click();
            // After No the dialog is still open and has to be closed here, or DoModal would not
            // return. After Yes it has already closed itself.
            if (d->isVisible())
                d->reject();
        });
        const int result = save.DoModal();
        EXPECT_TRUE(question.contains(QString::fromUtf8("Caf\uFFFD run.qrv"))) << question.toStdString();
        if (answer == QMessageBox::Yes) {
            EXPECT_EQ(result, IDOK_DIALOG);
            EXPECT_EQ(save.m_ofn.file, latin1);
        } else {
            EXPECT_EQ(result, IDCANCEL_DIALOG);
        }
    }
}
