// The file dialog base and the folder picker, driven as a user would: the
// dialog opens, a file or folder is chosen, the dialog is confirmed.
#include "ui/common/filedialog.h"

#include "tests/support/tempdir.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

// Runs `act` on the modal dialog once it is open.
void WhenOpen(std::function<void(QFileDialog*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start(10);
}

// A derived dialog that records what it sees while the dialog runs.
class WatchingDialog : public CFileDialogEx {
public:
    using CFileDialogEx::CFileDialogEx;
    std::vector<std::string> seenFiles;
    std::vector<int> seenFilters;

protected:
    void OnFileNameChange() override { seenFiles.push_back(m_ofn.file); }
    void OnTypeChange() override { seenFilters.push_back(m_ofn.filterIndex); }
};

}  // namespace

TEST(FileDialogEx, DerivedDialogsSeeTheRunningValues)
{
    TempDir dir;
    std::ofstream(dir / "run.qrv") << "x";
    std::ofstream(dir / "oven.ovn") << "x";
    WatchingDialog dialog(true, "qrv", {}, OFN_FILEMUSTEXIST,
                          "Oven (*.ovn)|*.ovn|Profiles (*.qrv)|*.qrv|All Files (*.*)|*.*||");
    dialog.m_ofn.initialDir = dir.path().string();
    dialog.m_ofn.filterIndex = 2;
    EXPECT_EQ(dialog.nameFilters().size(), 3) << "patterns are not shown twice";
    EXPECT_EQ(dialog.nameFilters()[1], QStringLiteral("Profiles (*.qrv)"));
    WhenOpen([&](QFileDialog* d) {
        d->selectNameFilter(d->nameFilters()[0]);
        emit d->filterSelected(d->nameFilters()[0]);
        // Typed into the file name field, as a user would.
        const QString oven = QString::fromStdString((dir / "oven.ovn").string());
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(QStringLiteral("oven.ovn"));
        ASSERT_EQ(d->selectedFiles().value(0), oven);
        emit d->currentChanged(QString::fromStdString((dir / "oven.ovn").string()));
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
    for (const std::string& start : {(dir / "lib").string(), (dir / "lib").string() + "/"}) {
        std::string path = start;
        WhenOpen([](QFileDialog* d) { static_cast<QDialog*>(d)->done(QDialog::Accepted); });
        ASSERT_TRUE(BrowseForFolder(path));
        EXPECT_EQ(path, (dir / "lib").string() + "/") << start;
    }
    std::string kept = (dir / "lib").string();
    WhenOpen([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(BrowseForFolder(kept));
    EXPECT_EQ(kept, (dir / "lib").string());
}
