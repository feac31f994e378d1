// The program's help: one HTML manual per user-interface language (the
// folder "qj" + language id in lower-case hexadecimal, with "index.html" as
// its contents page and one page per subject, each topic an element whose id
// is its help context id; which page holds which context is the table of
// helptopics.h), the PDF manual of the language ("qj" + id + ".pdf") as the
// fallback, English when the language has neither, and the product's web
// page. Windows reach it through Help() and
// mark their help context with SetHelpContext; InstallF1Help makes F1 in a
// window ask for the topic of the nearest marked widget around the focus,
// or the help contents when there is none.
#pragma once

#include <QUrl>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace qrv {

class CHelp {
public:
    // Opens a file or an address with the desktop's handler; false when
    // nothing could open it.
    using Opener = std::function<bool(const QUrl&)>;
    // Shown when neither help file can be opened (owner may be null).
    using MissingHelpReport = std::function<void(QWidget* owner)>;

    struct Environment {
        // Folders searched for the help files, first match wins.
        std::vector<std::string> folders;
        std::function<uint16_t()> languageId;       // the user-interface language
        std::function<uint32_t()> currentContext;   // top of the help-context stack
        std::function<std::string()> webAddress;    // the product's information page
        std::function<QWidget*()> owner;            // the main window, may be null
    };

    explicit CHelp(Environment environment);

    void SetOpener(Opener opener) { m_Opener = std::move(opener); }
    void SetMissingHelpReport(MissingHelpReport report) { m_Missing = std::move(report); }
    // Shown when a help file or address is there but nothing could open it
    // (no web browser or PDF reader installed).
    using OpenFailureReport = std::function<void(QWidget* owner, const QUrl& url)>;
    void SetOpenFailureReport(OpenFailureReport report) { m_OpenFailed = std::move(report); }
    static void ShowOpenFailure(QWidget* owner, const QUrl& url);

    // The language whose help stands in when a language has none.
    static constexpr uint16_t kFallbackLanguage = 1033;
    // "qj" + L (L in lower-case hexadecimal): the folder of the HTML manual;
    // its contents page "qj" + L + "/index.html"; the manual "qj" + L + ".pdf".
    static std::string HelpFolderName(uint16_t languageId);
    static std::string HtmlHelpFileName(uint16_t languageId);
    static std::string PdfManualFileName(uint16_t languageId);
    // The address of a context's topic in the HTML manual of a language: its
    // page (that of the fallback language when the language's set lacks the
    // page) with the context as the fragment (none for 0 and for a context
    // the manual does not know); empty when the language has no HTML manual.
    QUrl TopicUrl(uint16_t languageId, uint32_t context) const;
    // The first folder that holds the file; empty when none does.
    std::string FindFile(const std::string& fileName) const;

    // True when the HTML help of the language exists; then it is opened at
    // the context's topic (0: the contents page).
    bool ShowHtmlHelp(uint32_t context);
    // The language's HTML help, else its PDF manual; then the same in English;
    // else the missing-help report.
    void ShowHelpTopic(uint32_t context);
    // Help for the current help context.
    void OnHelpContents();
    // The topic list: the HTML index page, else the manual.
    void OnHelpFinder();
    // The PDF reader's own help ("acrohelp.pdf"), when it is there.
    void OnUsingHelp();
    // The product's information page.
    void OnWebPage();
    // The manual of the language; the missing-help report when the manual
    // is missing or no reader opens it.
    void ShowPdfManual();

    // The opener used when none is injected: the desktop's handler; a
    // failure it reports later is shown (ShowOpenFailure) over the active
    // window.
    static bool OpenWithDesktop(const QUrl& url);
    // Dialog 258: the help cannot be shown, with a link to the product's page.
    static void ShowMissingHelpDialog(QWidget* owner, const std::string& address);

private:
    uint16_t Language() const;
    bool ShowHtmlHelpOf(uint16_t languageId, uint32_t context);
    bool OpenPdfManualOf(uint16_t languageId);
    QWidget* Owner() const;
    bool Open(const QUrl& url) const;

    Environment m_Env;
    Opener m_Opener;
    MissingHelpReport m_Missing;
    OpenFailureReport m_OpenFailed;
    // Opens, and reports a failure to open.
    bool OpenOrReport(const QUrl& url) const;
};

// Hands a file or an address to the desktop's opener (xdg-open). False when
// it could not be handed over at all. When the opener itself soon finds
// nothing to show it with (no web browser or PDF reader installed),
// `failed` is called later, on the user interface thread.
bool HandToDesktop(const QUrl& url, std::function<void()> failed);

// The program's help; null while none is installed (tools, tests).
CHelp* Help();
void SetHelp(CHelp* help);

// Shortcuts for windows: nothing while no help is installed.
void ShowHelpTopic(uint32_t context);
void ShowHelpContents();

// Marks a widget (a page) with its help context; 0 removes the mark.
void SetHelpContext(QWidget* widget, uint32_t context);
// The context of the nearest marked widget from `widget` up to (and with)
// `top`; 0 when none is marked.
uint32_t HelpContextAt(const QWidget* widget, const QWidget* top);
// F1 anywhere inside `window`: the topic of the marked widget around the
// focus widget (ShowHelpTopic), else the help contents.
void InstallF1Help(QWidget* window);
// F1 in every dialog of the program: the topic of the marked widget around
// the focus, else the help contents (the program calls it once).
void InstallF1HelpInEveryDialog();

}  // namespace qrv
