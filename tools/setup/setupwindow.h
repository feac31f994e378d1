// Setup's window: the install page in a text browser, whose "cmd:" links run
// the page's fixed actions (install the package, open a document or folder of
// the installation folder, explain the serial adapter, About, Exit).
#pragma once

#include "tools/setup/installpage.h"
#include "tools/setup/setuplinks.h"

#include <QDialog>
#include <QPointer>
#include <QProcess>

#include <memory>

class QTextBrowser;
class QProgressDialog;

namespace qrv::setup {

// The questions and messages of Setup. The window's own implementation uses
// message boxes; tests record them.
class ISetupPrompts {
public:
    virtual ~ISetupPrompts() = default;
    virtual bool Ask(QWidget* parent, const QString& text) = 0;
    // `detail` (may be empty) is shown as selectable text below the message.
    virtual void Tell(QWidget* parent, const QString& text, const QString& detail, bool warning) = 0;
    virtual void ShowAbout(QWidget* parent) = 0;
};

// The About box: Setup's own version text and rights notice.
std::unique_ptr<QDialog> MakeAboutDialog(QWidget* parent);

// The package of the suite on the installation medium: the newest
// "curaval_*.deb" of the folder; empty when there is none.
inline constexpr char kPackageName[] = "curaval";
QString FindPackageFile(const QString& folder);

class CSetupDlg : public QDialog {
    Q_OBJECT
public:
    // programFolder empty: the folder of the running program. prompts null:
    // message boxes.
    explicit CSetupDlg(QString programFolder = {}, std::shared_ptr<ISetupPrompts> prompts = {},
                       QWidget* parent = nullptr);
    ~CSetupDlg() override;

    // Shows the install page of a language (0: the user's language).
    void ShowInstallPage(uint16_t languageId = 0);
    // Follows a link as if the user had clicked it; returns what it was.
    Link FollowLink(const QString& href);

    QTextBrowser* browser() const { return m_pBrowser; }
    const QString& programFolder() const { return m_strFolder; }
    const QString& currentPage() const { return m_strPage; }
    const PageTexts& pageTexts() const { return m_Texts; }
    // The installation running now, if any.
    bool IsInstalling() const { return m_pInstall != nullptr; }

    // Cancel, Esc and "cmd:exit" end with 2, OK with 1.
    void reject() override;

signals:
    // A document or folder was handed to the desktop (path) or could not be.
    void opened(const QString& path, bool started);
    // The package tool ended: true when it installed the package.
    void installFinished(bool installed);

private:
    void ShowPage(const QString& path);
    void OpenWithDesktop(const QString& path);
    void Install();
    void OnInstallFinished(int exitCode, QProcess::ExitStatus status);
    void ExplainSerialAdapter();

    QString m_strFolder;
    std::shared_ptr<ISetupPrompts> m_pPrompts;
    PageTexts m_Texts;
    QString m_strPage;
    QTextBrowser* m_pBrowser = nullptr;
    QProcess* m_pInstall = nullptr;
    QPointer<QProgressDialog> m_pProgress;
    QString m_strInstallFile;
};

}  // namespace qrv::setup
