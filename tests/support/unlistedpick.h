// Drives the next file dialog of the program as a user choosing a file
// whose name is not UTF-8: the file is taken from the dialog's own row of
// files the toolkit's listing leaves out.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>

namespace testsupport {

// Once the next file dialog is open: goes to `folder` (unless empty), and
// when the row lists exactly one file chooses it and accepts (a question of
// a save dialog about replacing it is answered yes); else cancels. `listed`
// gets the number of files the row listed.
inline void ChooseUnlistedFile(const std::string& folder, int* listed)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, folder, listed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        if (!folder.empty()) {
            dialog->setDirectory(QString::fromStdString(folder));
            emit dialog->directoryEntered(dialog->directory().absolutePath());
        }
        auto* list = dialog->findChild<QComboBox*>(QStringLiteral("unlistedFiles"));
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        *listed = list ? list->count() : 0;
        if (!box || *listed != 1) {
            dialog->reject();
            return;
        }
        list->setCurrentIndex(0);
        emit list->activated(0);
        QTest::qWait(50);
        if (dialog->acceptMode() == QFileDialog::AcceptSave) {
            auto* answer = new QTimer;
            QObject::connect(answer, &QTimer::timeout, [answer] {
                if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    answer->stop();
                    answer->deleteLater();
                    question->button(QMessageBox::Yes)->click();
                }
            });
            answer->start(10);
        }
        box->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save)
            ->click();
    });
    timer->start(10);
}

}  // namespace testsupport
