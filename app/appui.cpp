/*
 * Puts the program's questions to the user in Qt boxes and gives a fixed answer when there is
 * nobody to ask. MessageBox and AskRetry first check CanAsk; if it fails they write the text out
 * and answer at once, otherwise they build a box over the window AskingWindow finds and translate
 * the button pressed. AskRunMacro makes its own check, because it may also ask over a main window
 * that is not visible yet. The wait cursor, view updates, default units and titles are passed on
 * to Qt or the application object.
 */
#include "app/appui.h"

#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "lang/languagelibrary.h"
#include "platform/companion/runlog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A widget application, a platform other than "minimal", a start by a user and a window to ask
// over are all needed. The cast also fails for a null instance or a plain QCoreApplication, so the
// checks after it are not reached then.
bool CanAsk()
{
    auto* app = GetApp();
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && QGuiApplication::platformName() != "minimal" &&
           (!app || !app->IsAutomationStart()) && CAppUiServices::AskingWindow() != nullptr;
}

}  // namespace

// Only the low four bits, the button set, decide: MB_YESNO combined with MB_ICONERROR still gives
// IDNO. MessageBox also falls back on this when a box ends with a result it does not list.
int CAppUiServices::QuietAnswer(unsigned flags)
{
    switch (flags & 0xF) {
    case qrv::MB_OKCANCEL:
    case qrv::MB_YESNOCANCEL: return qrv::IDCANCEL;
    case qrv::MB_YESNO: return qrv::IDNO;
    default: return qrv::IDOK;
    }
}

QWidget* CAppUiServices::AskingWindow()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    // A modal widget comes first because it blocks the other windows, and a question over one of
    // those could end up behind it. The main frame is the last choice.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    auto* app = GetApp();
    if (app && app->GetMainFrame() && app->GetMainFrame()->isVisible())
        return app->GetMainFrame();
    return nullptr;
}

int CAppUiServices::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    if (!CanAsk()) {
        // Nobody to ask: the message goes to the run log under the caption
        // the box would have had (to standard error when there is no log).
        auto* app = GetApp();
        // The first of caption, application title and product title is taken; without an
        // application object the title stays empty and the fixed name below is used.
        const std::string title = !caption.empty() ? caption
                                  : app && !app->GetAppTitle().empty() ? app->GetAppTitle()
                                  : app ? app->GetProductTitle(false)
                                        : std::string();
        const std::string line = (title.empty() ? std::string("Curaval") : title) + ": " + text;
        if (qrv::companion::HasProcessRunLog())
            qrv::companion::NoteInRunLog(line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
        return QuietAnswer(flags);
    }
    QMessageBox box(AskingWindow());
    std::string title = caption;
    if (title.empty() && GetApp())
        title = GetApp()->GetAppTitle();
    box.setWindowTitle(Q(title));
    box.setText(Q(text));
    // The next four bits choose the icon. When none is listed the buttons decide: a plain OK box
    // gets the warning sign, a box with a choice the question mark.
    switch (flags & 0xF0) {
    case qrv::MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case qrv::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case qrv::MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case qrv::MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon((flags & 0xF) == qrv::MB_OK ? QMessageBox::Warning : QMessageBox::Question); break;
    }
    switch (flags & 0xF) {
    case qrv::MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // Escape and the close button give what QuietAnswer gives for the same button set; the two
        // cases below keep to this as well.
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case qrv::MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case qrv::MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return qrv::IDOK;
    case QMessageBox::Yes: return qrv::IDYES;
    case QMessageBox::No: return qrv::IDNO;
    case QMessageBox::Cancel: return qrv::IDCANCEL;
    default: return QuietAnswer(flags);
    }
}

bool CAppUiServices::AskRetry(const std::string& text)
{
    if (!CanAsk()) {
        std::fprintf(stderr, "%s [answered Cancel: nobody to ask]\n", text.c_str());
        return false;
    }
    QMessageBox box(AskingWindow());
    if (auto* app = GetApp())
        box.setWindowTitle(Q(app->GetAppTitle()));
    box.setIcon(QMessageBox::Warning);
    box.setText(Q(text));
    box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
    // Enter retries, while Escape or closing the box counts as Cancel and returns false.
    box.setDefaultButton(QMessageBox::Retry);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Retry;
}

void CAppUiServices::BeginWaitCursor()
{
    // Calls nest, and only the outermost pair touches Qt's cursor stack: for Begin, Begin, End,
    // End the count runs 1, 2, 1, 0, with one push at the start and one pop at the end.
    if (m_nWaitCursors++ == 0 && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CAppUiServices::EndWaitCursor()
{
    // A surplus End is ignored. A count below zero would make the next Begin miss its test for 0
    // and leave the cursor unset.
    if (m_nWaitCursors == 0)
        return;
    if (--m_nWaitCursors == 0 && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

void CAppUiServices::UpdateMainDocumentViews(int hint, void* object)
{
    if (auto* frame = GetMainFrame())
        frame->UpdateAllViews(hint, object);
}

void CAppUiServices::NotifyMainFrame(int hint, void* object)
{
    if (auto* frame = GetMainFrame())
        frame->NotifyViews(hint, object);
}

int CAppUiServices::DefaultTemperatureUnit() { return GetApp() ? GetApp()->m_nDefaultTemperatureUnit : 0; }
int CAppUiServices::DefaultDistanceUnit() { return GetApp() ? GetApp()->m_nDefaultDistanceUnit : 2; }

bool CAppMacroQuestion::AskRunMacro(const std::string& documentPath)
{
    // A document named on the command line is read before the main window
    // shows: the question is asked all the same, over the window to come.
    QWidget* owner = CAppUiServices::AskingWindow();
    auto* app = GetApp();
    // AskingWindow accepts the main frame only when it is visible, so a frame that is still hidden
    // but may be activated is picked up here.
    if (!owner && app && app->CanActivateFrame() && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() != "minimal")
        owner = app->GetMainFrame();
    // A start for automation is refused even when a window was found.
    if (!owner || (app && app->IsAutomationStart())) {
        std::fprintf(stderr, "Template script of %s not run: nobody to ask\n", documentPath.c_str());
        return false;
    }
    QDialog dialog(owner);
    dialog.setWindowTitle(Q(GetApp() ? GetApp()->GetProductName() : std::string()));
    auto* layout = new QVBoxLayout(&dialog);
    auto* path = new QLineEdit(Q(documentPath), &dialog);
    path->setReadOnly(true);
    path->setMinimumWidth(360);
    path->setToolTip(Q(documentPath));
    // A path longer than the field shows its beginning; the tooltip holds the whole of it.
    path->setCursorPosition(0);
    layout->addWidget(path);
    auto* warning = new QLabel(Q(qrv::LoadDialogText(qrv::script::IDD_MACRO_QUESTION, 65535)), &dialog);
    warning->setWordWrap(true);
    layout->addWidget(warning);
    layout->addStretch();
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* enable = buttons->addButton(Q(qrv::LoadDialogText(qrv::script::IDD_MACRO_QUESTION, qrv::script::IDC_ENABLE_MACROS)),
                                      QDialogButtonBox::AcceptRole);
    auto* disable = buttons->addButton(Q(qrv::LoadDialogText(qrv::script::IDD_MACRO_QUESTION, qrv::script::IDC_DISABLE_MACROS)),
                                       QDialogButtonBox::RejectRole);
    // Enter without a choice refuses the script, as does closing the dialog, which ends as
    // Rejected.
    disable->setDefault(true);
    (void)enable;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted;
}

void CAppProfileCommandUi::SwitchModeByName(const std::string& path)
{
    if (CQRVApp* app = GetApp())
        if (CMainFrame* frame = app->GetMainFrame())
            frame->SwitchModeByName(path);
}

std::string CAppProfileCommandUi::ProgramTitle()
{
    CQRVApp* app = GetApp();
    return app ? app->GetProductTitle(false) : std::string();
}

std::string CAppProfileCommandUi::ProgramVersion() { return CQRVApp::GetVersionText(1); }
