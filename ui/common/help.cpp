/*
 * Finds the help files of a language, turns a context number into a page address and hands it to
 * an opener. When a step yields nothing, the search goes on to the PDF manual, then to the
 * fallback language, and ends in a report. Language, owner window and addresses come from
 * callbacks that may be unset, each with a default. The free functions work on one global help
 * object, and an application-wide event filter turns F1 into calls to them, using contexts stored
 * as properties on the widgets.
 */
#include "ui/common/help.h"

#include "ui/common/helptopics.h"

#include "ui/controls/uitexts.h"

#include <QApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QVariant>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace qrv {

namespace {

// Not owned: SetHelp just stores the pointer, so whoever installs the object must keep it alive
// until another one or null is set.
CHelp* g_pHelp = nullptr;
constexpr char kContextProperty[] = "qrvHelpContext";

std::string Hex(uint16_t id)
{
    char text[8];
    // No leading zeros: 1033 becomes "409". Four digits at most, so the buffer is large enough.
    std::snprintf(text, sizeof text, "%x", unsigned(id));
    return text;
}

}  // namespace

CHelp::CHelp(Environment environment) : m_Env(std::move(environment)), m_Opener(&CHelp::OpenWithDesktop)
{
    // The default report reads the environment through this object, so the object must stay where
    // it is while the report is in use.
    m_Missing = [this](QWidget* owner) {
        ShowMissingHelpDialog(owner, m_Env.webAddress ? m_Env.webAddress() : std::string());
    };
    m_OpenFailed = &CHelp::ShowOpenFailure;
}

bool CHelp::OpenOrReport(const QUrl& url) const
{
    if (Open(url))
        return true;
    // The owner window is looked up only after a failure. Returning false still tells the caller
    // that nothing was opened.
    if (m_OpenFailed)
        m_OpenFailed(Owner(), url);
    return false;
}

void CHelp::ShowOpenFailure(QWidget* owner, const QUrl& url)
{
    const QString what = url.isLocalFile() ? url.toLocalFile() : url.toString();
    const QString text = ui::ResourceText(54010, "%1 could not be shown: no program to show it was found. Install a "
                                                 "web browser (and a PDF reader for the manual).")
                             .replace(QStringLiteral("%1"), what);
    // A message box needs a QApplication; a console program gets the text on stderr instead.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", text.toStdString().c_str());
        return;
    }
    QMessageBox box(QMessageBox::Warning, ui::DialogText(258, 0, "Help"), text, QMessageBox::Ok, owner);
    box.exec();
}

// For 1033 the three names are "qj409", "qj409/index.html" and "qj409.pdf".
std::string CHelp::HelpFolderName(uint16_t languageId) { return "qj" + Hex(languageId); }
std::string CHelp::HtmlHelpFileName(uint16_t languageId) { return HelpFolderName(languageId) + "/index.html"; }
std::string CHelp::PdfManualFileName(uint16_t languageId) { return "qj" + Hex(languageId) + ".pdf"; }

std::string CHelp::FindFile(const std::string& fileName) const
{
    for (const std::string& folder : m_Env.folders) {
        // An empty entry would make the path relative to the current directory.
        if (folder.empty())
            continue;
        const std::filesystem::path path = std::filesystem::path(folder) / fileName;
        std::error_code ec;
        // With the error code overload, a folder that cannot be read counts as not holding the
        // file instead of throwing.
        if (std::filesystem::is_regular_file(path, ec))
            return path.string();
    }
    return {};
}

// 1033 is also kFallbackLanguage, so without a language callback the fallback steps are skipped.
uint16_t CHelp::Language() const { return m_Env.languageId ? m_Env.languageId() : uint16_t(1033); }
QWidget* CHelp::Owner() const { return m_Env.owner ? m_Env.owner() : nullptr; }
bool CHelp::Open(const QUrl& url) const { return m_Opener && m_Opener(url); }

QUrl CHelp::TopicUrl(uint16_t languageId, uint32_t context) const
{
    // The contents page decides whether a language has HTML help: without it the result is empty,
    // even if single topic pages exist.
    const std::string contents = FindFile(HtmlHelpFileName(languageId));
    if (contents.empty())
        return {};
    const std::string page = HelpPageOf(context);
    // A set still being translated borrows the pages it lacks.
    std::string file = FindFile(HelpFolderName(languageId) + "/" + page);
    if (file.empty() && languageId != kFallbackLanguage)
        file = FindFile(HelpFolderName(kFallbackLanguage) + "/" + page);
    const bool known = !file.empty() && IsKnownHelpContext(context);
    // When neither language has the page, the contents page of the asked language opens, without a
    // fragment.
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.empty() ? contents : file));
    if (known)
        url.setFragment(QString::number(context));
    return url;
}

// True means the help exists, not that it was shown. ShowHelpTopic therefore stops after a failed
// opening, which has already been reported, and does not add a second message.
bool CHelp::ShowHtmlHelpOf(uint16_t languageId, uint32_t context)
{
    const QUrl url = TopicUrl(languageId, context);
    if (url.isEmpty())
        return false;
    // The help file is there: a failure to show it is said as such.
    OpenOrReport(url);
    return true;
}

bool CHelp::ShowHtmlHelp(uint32_t context) { return ShowHtmlHelpOf(Language(), context); }

// Unlike the HTML help, a manual that is there but cannot be opened gives false without a report,
// so the caller goes on to its next choice.
bool CHelp::OpenPdfManualOf(uint16_t languageId)
{
    // The context is not passed on: the manual opens at its start.
    const std::string file = FindFile(PdfManualFileName(languageId));
    return !file.empty() && Open(QUrl::fromLocalFile(QString::fromStdString(file)));
}

void CHelp::ShowHelpTopic(uint32_t context)
{
    // The language is read once, so all steps use the same one. For 1031 the order is HTML 1031,
    // PDF 1031, HTML 1033, PDF 1033, then the missing-help report.
    const uint16_t language = Language();
    if (ShowHtmlHelpOf(language, context) || OpenPdfManualOf(language))
        return;
    if (language != kFallbackLanguage &&
        (ShowHtmlHelpOf(kFallbackLanguage, context) || OpenPdfManualOf(kFallbackLanguage)))
        return;
    if (m_Missing)
        m_Missing(Owner());
}

void CHelp::ShowPdfManual()
{
    const uint16_t language = Language();
    // The language check keeps the fallback manual from being tried twice when it is already the
    // current one.
    if (OpenPdfManualOf(language) || (language != kFallbackLanguage && OpenPdfManualOf(kFallbackLanguage)))
        return;
    if (m_Missing)
        m_Missing(Owner());
}

void CHelp::OnHelpContents() { ShowHelpTopic(m_Env.currentContext ? m_Env.currentContext() : 0); }

void CHelp::OnHelpFinder() { ShowHelpTopic(0); }

void CHelp::OnUsingHelp()
{
    const std::string file = FindFile("acrohelp.pdf");
    // A missing file is passed over silently here; a file that fails to open is reported.
    if (!file.empty())
        OpenOrReport(QUrl::fromLocalFile(QString::fromStdString(file)));
}

void CHelp::OnWebPage()
{
    const std::string address = m_Env.webAddress ? m_Env.webAddress() : std::string();
    if (!address.empty())
        OpenOrReport(QUrl(QString::fromStdString(address)));
}

bool CHelp::OpenWithDesktop(const QUrl& url)
{
    // The address is copied into the callback, which may run long after this call has returned
    // true. By then OpenOrReport can no longer see the failure, so it is shown directly from here.
    return HandToDesktop(url, [url] { ShowOpenFailure(QApplication::activeWindow(), url); });
}

bool HandToDesktop(const QUrl& url, std::function<void()> failed)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || url.isEmpty())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without xdg-open, Qt's own handler answers at once through the return value, and the
    // callback is not used.
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // The opener ends at once when it finds no program for the page; one
    // that started a browser may run until the browser ends, and what it
    // says then is no longer about the page.
    constexpr qint64 kAnswerMs = 15000;
    // The process must outlive this function, so it belongs to the application and deletes itself
    // when it ends or fails to start.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Shared, because both connections below hold a copy of the report that outlives this
    // function.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // An exit with an error after 2 seconds is reported; the same exit after an hour, when the
    // user closes the browser, is not.
    auto report = [failed = std::move(failed), started] {
        if (failed && started->elapsed() < kAnswerMs)
            failed();
    };
    QObject::connect(process, &QProcess::finished, process, [process, report](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            report();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        // Qt does not signal finished for a process that failed to start, so cleanup and report
        // happen here. A crash also arrives as finished, and handling it here too would report it
        // twice.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        report();
    });
    // A plain path cannot carry a fragment, so a local file with a topic goes as a file address
    // and one without goes as its path.
    process->start(opener, {url.isLocalFile() && !url.hasFragment() ? url.toLocalFile() : url.toString()});
    return true;
}

void CHelp::ShowMissingHelpDialog(QWidget* owner, const std::string& address)
{
    const QString text = ui::DialogText(
        258, 65535,
        "Unable to locate the help or a PDF reader. In order to view the on line help please install a PDF reader.");
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", text.toStdString().c_str());
        return;
    }
    QMessageBox box(QMessageBox::Information, ui::DialogText(258, 0, "Help"), text, QMessageBox::Ok, owner);
    if (!address.empty()) {
        // The box switches to rich text for the link, so the address and the message are escaped
        // to keep characters such as "&" from being read as markup.
        const QString link = QString::fromStdString(address).toHtmlEscaped();
        box.setTextFormat(Qt::RichText);
        box.setText(text.toHtmlEscaped() + QStringLiteral("<p><a href=\"%1\">%2</a></p>")
                                               .arg(link, ui::DialogText(258, 1320, "Download the manual")));
    }
    box.exec();
}

CHelp* Help() { return g_pHelp; }
void SetHelp(CHelp* help) { g_pHelp = help; }

void ShowHelpTopic(uint32_t context)
{
    if (g_pHelp)
        g_pHelp->ShowHelpTopic(context);
}

void ShowHelpContents()
{
    if (g_pHelp)
        g_pHelp->OnHelpContents();
}

void SetHelpContext(QWidget* widget, uint32_t context)
{
    // Setting an invalid value removes a dynamic property, so a search from a child passes this
    // widget and goes on to its parents.
    if (widget)
        widget->setProperty(kContextProperty, context ? QVariant(uint(context)) : QVariant());
}

uint32_t HelpContextAt(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kContextProperty);
        if (value.isValid())
            return value.toUInt();
        // Checked after the property, so a mark on the top widget itself still counts. With a null
        // top the search runs to the outermost parent.
        if (w == top)
            break;
    }
    return 0;
}

namespace {

constexpr char kF1WindowProperty[] = "qrvF1Help";

// F1 in a marked window: the filter takes the key before any shortcut of the
// same key (the main window's Contents command) sees it, so the innermost
// window decides.
class CF1Filter : public QObject {
public:
    using QObject::QObject;
    bool m_bDialogs = false;

protected:
    // Qt first sends ShortcutOverride; accepting it makes the key arrive as a KeyPress instead of
    // firing a shortcut. Both are consumed, but help opens on the KeyPress alone, so one press
    // opens it once.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The filter sits on the application and sees events of objects that are not widgets too;
        // the type check must come before the casts below.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        QWidget* window = nullptr;
        // Within the window of the focus only: a dialog over an editor has
        // help of its own.
        for (QWidget* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            // The walk goes outwards from the watched widget, so the nearest marked one wins,
            // before the dialog rule is tried.
            if (w->property(kF1WindowProperty).toBool()) {
                window = w;
                break;
            }
            if (w->isWindow()) {
                // Every dialog of the program answers F1 once dialogs are
                // enabled: the topic of its marked page, else the contents.
                if (m_bDialogs && qobject_cast<QDialog*>(w))
                    window = w;
                break;
            }
        }
        if (!window)
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            // The search ends at the window found above, so marks further out are ignored. No mark
            // gives 0 and leads to the contents.
            const uint32_t context = HelpContextAt(static_cast<QWidget*>(watched), window);
            if (context != 0)
                ShowHelpTopic(context);
            else
                ShowHelpContents();
        }
        return true;
    }
};

CF1Filter* F1Filter()
{
    // The filter is a child of the application and dies with it; the QPointer then turns null, and
    // a later application gets a new filter.
    static QPointer<CF1Filter> filter;
    if (!filter && QCoreApplication::instance()) {
        filter = new CF1Filter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
    return filter;
}

}  // namespace

void InstallF1Help(QWidget* window)
{
    // Marking is enough, since one filter serves all windows. Before the application exists there
    // is no filter and the window stays unmarked, so call this afterwards.
    if (window && F1Filter())
        window->setProperty(kF1WindowProperty, true);
}

void InstallF1HelpInEveryDialog()
{
    // Also needs the application to exist; the switch then covers dialogs created later as well,
    // since the filter tests it at each key.
    if (CF1Filter* filter = F1Filter())
        filter->m_bDialogs = true;
}

}  // namespace qrv
