/*
 * Builds the page as a fixed stack of header, separator, text and restart box, and turns the way
 * it closes into a stored setting and a restart decision. The constructor fills the box from the
 * registry setting, done() writes it back, and wantsRestart() is meant to be asked after exec()
 * has returned, because it reads the dialog's result. The page starts nothing itself; the caller
 * does that.
 */
#include "tools/watch/crashpage.h"

#include "tools/companion/companionui.h"
#include "tools/watch/watchdog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qrv::watch {

using companion::Text;

QString CCrashPage::SupportAddress()
{
    return QStringLiteral("support@curaval.example");
}

CCrashPage::CCrashPage(const QString& displayName, const QString& reportFolder, bool canRestart, QWidget* parent)
    : QDialog(parent), m_CanRestart(canRestart)
{
    setWindowTitle(displayName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The header: white, the title in bold, the warning picture at the right.
    auto* header = new QFrame(this);
    // A frame fills itself with the Window role, so the Base and Text colours are copied into
    // Window and WindowText. The title label, a child of the frame, picks them up from there.
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, headerPalette.color(QPalette::Base));
    headerPalette.setColor(QPalette::WindowText, headerPalette.color(QPalette::Text));
    header->setPalette(headerPalette);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 12, 12);
    auto* title = new QLabel(Text(51000, "%s has encountered a problem and needs to close.", {displayName}), header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    headerLayout->addWidget(title, 1);
    auto* picture = new QLabel(header);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(40, 40));
    headerLayout->addWidget(picture, 0, Qt::AlignTop);
    layout->addWidget(header);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(10);
    auto* ask = new QLabel(Text(51002, "Please tell us about this problem."), this);
    ask->setFont(bold);
    body->addWidget(ask);
    // The values replace the %s marks in order, so a text that names the program twice needs
    // displayName twice in its list.
    const QString lines[] = {
        Text(51003,
             "Clicking on the %s icon in the notification area will send a report file containing only information "
             "about this problem to us here at %s.",
             {displayName, displayName}),
        Text(51004, "You can also e-mail the report files in %s to %s.", {reportFolder, SupportAddress()}),
        Text(51005, "This information can then be used to solve this issue. Thank you for your help."),
    };
    for (const QString& text : lines) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->addWidget(label);
    }
    body->addSpacing(6);
    m_Restart = new QCheckBox(Text(51001, "&Restart %s", {displayName}), this);
    // Without a recorded executable the setting is not even read and the box stays off, whatever
    // was stored before.
    m_Restart->setChecked(canRestart && ReadRestartSetting());
    m_Restart->setEnabled(canRestart);
    body->addWidget(m_Restart);
    body->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    body->addWidget(buttons);
    layout->addLayout(body, 1);
    setMinimumWidth(460);
}

bool CCrashPage::restartChecked() const
{
    return m_Restart->isChecked();
}

// Esc with the box checked gives false here, although done() has stored the checked state: the
// stored wish and the restart of this run are separate.
bool CCrashPage::wantsRestart() const
{
    return result() == QDialog::Accepted && m_CanRestart && m_Restart->isChecked();
}

void CCrashPage::done(int r)
{
    // Stored however the page closes (OK, Esc, the close box); without a
    // program to restart the box says nothing about the user's wish.
    if (!m_Stored && m_CanRestart) {
        // Written before QDialog::done() closes the page, and once only: m_Stored keeps a second
        // call of done() from writing again.
        WriteRestartSetting(m_Restart->isChecked());
        m_Stored = true;
    }
    QDialog::done(r);
}

}  // namespace qrv::watch
