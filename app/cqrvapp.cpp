/*
 * Runs the program from start to exit through one application object, which holds the identity,
 * language, settings, recent lists, document and main frame. InitInstance builds these in a fixed
 * order, since later steps read what earlier ones set up: settings need the identity's registry
 * names, and the frame needs the document and the registered views. Commands then arrive at
 * OnCmdMsg, and the ways to open a file meet in OpenDocumentFile. Much of the program is joined
 * through global hooks that call back into this object, so the destructor takes many of them out
 * again.
 */
#include "app/cqrvapp.h"

#include "app/appui.h"
#include "app/automation/dbusserver.h"
#include "app/automation/servicefile.h"
#include "app/loggerhost.h"
#include "app/mainframe.h"
#include "app/exportcommands.h"
#include "app/printcommands.h"
#include "app/programservices.h"
#include "views/export/exportcommands.h"
#include "app/resources.h"
#include "app/shellregistration.h"
#include "data/documenttype.h"
#include "data/srcdoc.h"
#include "identity/programfolder.h"
#include "library/probesetup.h"
#include "library/registerviews.h"
#include "platform/companion/runlog.h"
#include "platform/file/file.h"
#include "platform/registry/registry.h"
#include "platform/registry/settingslock.h"
#include "platform/text/pathtext.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/common/filedialog.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/ownerbuttons.h"
#include "ui/controls/uitexts.h"
#include "ui/controls/unitedit.h"
#include "views/graphview/graphview.h"
#include "views/profile/registerviews.h"
#include "views/templates/templateview.h"
#include "views/results/viewservices.h"

#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QThread>
#include <QToolBar>
#include <QTranslator>

#include <QMenuBar>

#include <algorithm>
#include <ctime>
#include <clocale>
#include <cstdio>
#include <filesystem>

namespace {

// Set by the constructor and cleared by the destructor, so both accessors return null before the
// application object exists and after it is gone.
CQRVApp* g_pApp = nullptr;

// "Settings cannot be saved now: %1. Retry, or Cancel to save nothing this time."
constexpr int IDS_SETTINGS_LOCKED = 60104;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Open commands: folder setting and default extension.
struct OpenKind {
    int command;
    int folder;
    const char* extension;
};
// The extension does two jobs in OnFileOpenKind: it is the dialog's default extension, and it
// picks the filter entry to preselect. It therefore has to occur in the filter text as it is
// spelled here.
constexpr OpenKind kOpenKinds[] = {
    {32782, 0, "ovn"}, {32783, 0, "ost"},    {33018, 1, "ply"},       {32784, 3, "prd"},
    {32785, 4, "tem"}, {33074, 6, "tarvel"}, {33073, 7, "tolerance"}, {33017, 8, "qrv"},
};

// The locale of a language id of the language libraries.
QLocale LocaleOfLanguage(uint16_t id)
{
    switch (id) {
    case 1031: return QLocale(QLocale::German, QLocale::Germany);
    case 1036: return QLocale(QLocale::French, QLocale::France);
    case 1040: return QLocale(QLocale::Italian, QLocale::Italy);
    case 1034: return QLocale(QLocale::Spanish, QLocale::Spain);
    case 2052: return QLocale(QLocale::Chinese, QLocale::China);
    default: return QLocale(QLocale::English, QLocale::UnitedStates);
    }
}

// The locale's time format without the time zone.
QString TimeFormatOf(const QLocale& locale)
{
    // In a Qt time format the letter t stands for the time zone. "HH:mm:ss t" becomes "HH:mm:ss "
    // and, trimmed, "HH:mm:ss".
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

// A strftime pattern filled in with the names and forms of the default
// locale (the chosen language).
std::string FormatDateInLanguage(const std::tm& tm, const std::string& pattern)
{
    // A default-constructed QLocale is the one set with QLocale::setDefault, which
    // InstallQtTranslations does. Without that call the names would come out in the system's
    // language.
    const QLocale locale;
    // std::tm counts years from 1900 and months from 0, while QDate wants the calendar numbers:
    // tm_year 124 and tm_mon 0 give January 2024.
    const QDate date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const QTime time(tm.tm_hour, tm.tm_min, tm.tm_sec);
    QString out;
    QByteArray plain;
    // Literal bytes are gathered and converted together, because a UTF-8 character may span
    // several bytes and converting them one at a time would break it. Each field flushes first, so
    // text and fields keep their order.
    auto flush = [&] {
        out += QString::fromUtf8(plain);
        plain.clear();
    };
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // A percent sign at the very end has no field letter after it and is copied as plain text.
        if (c != '%' || i + 1 >= pattern.size()) {
            plain += c;
            continue;
        }
        c = pattern[++i];
        // The strftime modifiers E and O are skipped, so "%Ey" is handled like "%y". A modifier
        // that ends the pattern is not skipped and lands in the default case.
        if ((c == 'E' || c == 'O') && i + 1 < pattern.size())
            c = pattern[++i];
        flush();
        switch (c) {
        case 'a': out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat); break;
        case 'A': out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat); break;
        case 'b':
        case 'h': out += locale.monthName(date.month(), QLocale::ShortFormat); break;
        case 'B': out += locale.monthName(date.month(), QLocale::LongFormat); break;
        case 'd': out += two(date.day()); break;
        case 'e': out += QStringLiteral("%1").arg(date.day(), 2); break;
        case 'm': out += two(date.month()); break;
        case 'y': out += two(date.year() % 100); break;
        case 'Y': out += QString::number(date.year()); break;
        case 'H': out += two(time.hour()); break;
        case 'M': out += two(time.minute()); break;
        case 'S': out += two(time.second()); break;
        case 'x': out += locale.toString(date, QLocale::ShortFormat); break;
        case 'X': out += locale.toString(time, TimeFormatOf(locale)); break;
        case 'c': out += locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(time, TimeFormatOf(locale)); break;
        case '%': out += QLatin1Char('%'); break;
        // An unknown field is put back with its percent sign, so "%Q" stays "%Q" in the result.
        default:
            out += QLatin1Char('%');
            out += QLatin1Char(c);
            break;
        }
    }
    flush();
    return out.toStdString();
}

// The first character of a format that is not part of a field.
std::string SeparatorIn(const QString& format, const char* fallback)
{
    // "dd.MM.yy" gives "." and "h:mm AP" gives ":". Quotes are passed over because they enclose
    // literal text in a Qt format. A format of letters, spaces and quotes alone yields the
    // fallback.
    for (const QChar ch : format)
        if (!ch.isLetter() && !ch.isSpace() && ch != QLatin1Char('\''))
            return QString(ch).toStdString();
    return fallback;
}

}  // namespace

CQRVApp* GetApp() { return g_pApp; }
CQRVApp* CQRVApp::Instance() { return g_pApp; }

// --- Command line ----------------------------------------------------------------------

void CCommandLineInfo::Parse(const QStringList& arguments)
{
    static const QStringList kFlags = {"regserver", "unregserver", "unregister", "automation", "embedding",
                                       "p", "pt", "dde"};
    // Argument 0 is the program itself. The loop depends on the order of the rest: a printer name
    // is taken only when the "pt" switch and a file name came before it.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // A switch after '-' or '/'; an absolute path that starts with '/'
        // is a file name.
        const QString flag = arg.mid(1).toLower();
        if ((arg.startsWith(QLatin1Char('-')) || arg.startsWith(QLatin1Char('/'))) && kFlags.contains(flag)) {
            if (flag == QLatin1String("regserver"))
                m_nShellCommand = AppRegister;
            else if (flag == QLatin1String("unregserver") || flag == QLatin1String("unregister"))
                m_nShellCommand = AppUnregister;
            else if (flag == QLatin1String("automation"))
                m_bRunAutomated = true, m_bShowSplash = false;
            else if (flag == QLatin1String("embedding"))
                m_bRunEmbedded = true, m_bShowSplash = false;
            else if (flag == QLatin1String("p"))
                m_nShellCommand = FilePrint;
            else if (flag == QLatin1String("pt"))
                m_nShellCommand = FilePrintTo;
            else if (flag == QLatin1String("dde"))
                m_nShellCommand = FileDDE;
            continue;
        }
        // The first plain argument is the file. It turns FileNew into FileOpen but leaves a
        // command chosen by an earlier switch alone, so "-p a.ovn" still prints. With "-pt a.ovn
        // Office" the second plain argument, "Office", becomes the printer; in other cases further
        // plain arguments are ignored.
        if (m_strFileName.empty()) {
            m_strFileName = qrv::pathFromUtf16(arg.toStdU16String());
            if (m_nShellCommand == FileNew)
                m_nShellCommand = FileOpen;
        } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty()) {
            m_strPrinterName = arg.toStdString();
        }
    }
}

QStringList CCommandLineInfo::ArgumentsOf(int argc, char** argv)
{
    // The bytes of each argument go through the path conversion rather than a plain UTF-8 one, as
    // Parse turns the file name back into a path with pathFromUtf16. The two conversions have to
    // be changed together.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(QString::fromStdU16String(qrv::pathToUtf16(argv[i])));
    return arguments;
}

// --- Construction ------------------------------------------------------------------------

CQRVApp::CQRVApp(std::string programFolder) : m_strProgramFolder(std::move(programFolder))
{
    g_pApp = this;
    // The help context stack starts with the entry 0 and a count of 1. PopHelpContext leaves that
    // entry in place, so there is a current context from the beginning.
    m_HelpContexts[0] = 0;
    m_nHelpContexts = 1;
    m_IdleTimer.setInterval(kIdleInterval);
    // The timer is only connected here. InitInstance starts it as the last step of a successful
    // start, so no idle work runs on a half-built program.
    connect(&m_IdleTimer, &QTimer::timeout, this, [this] { OnIdle(); });
    qrv::CHelp::Environment help;
    // The folders are worked out now, whereas the other members are callbacks that look at this
    // object when help is asked for. That is needed because the language, the identity and the
    // main frame do not exist yet at this point.
    help.folders = HelpFolders();
    help.languageId = [this] { return GetLanguageId(); };
    help.currentContext = [this] { return GetCurrentHelpContext(); };
    help.webAddress = [this] { return m_Identity.IsLoaded() ? GetProductString(0) : std::string(); };
    help.owner = [this]() -> QWidget* { return m_pMainFrame; };
    m_pHelp = std::make_unique<qrv::CHelp>(std::move(help));
    qrv::SetHelp(m_pHelp.get());
    qrv::InstallF1HelpInEveryDialog();
}

CQRVApp::~CQRVApp()
{
    // The main frame goes first because it was built with pointers to the document and the router,
    // which must still exist while its windows are torn down.
    if (m_pMainFrame) {
        delete m_pMainFrame;
        m_pMainFrame = nullptr;
    }
    // The router holds plain pointers to the document and to this object, so it has to drop them
    // before the document is freed.
    m_Router.Forget(m_pDocument.get());
    m_Router.Forget(this);
    m_pDocument.reset();
    // The hooks from here on refer to members of this object or to functions installed for it.
    // They are cleared while those members still exist, so that a late caller does not reach a
    // destroyed object.
    RemoveProgramServices();
    qrv::SetUiServices(nullptr);
    qrv::registry::SetUnreadableSettingsNotice(nullptr);
    qrv::registry::SetLockedSettingsQuestion(nullptr);
    qrv::script::SetMacroQuestion(nullptr);
    qrv::SetCurrentLanguageManager(nullptr);
    qrv::ui::SetDefaultTemperatureUnitSource(nullptr);
    qrv::ui::SetButtonVisualStyles(nullptr);
    qrv::SetDateFormatter(nullptr);
    qrv::SetDisplaySeparators({}, {}, {});
    QLocale::setDefault(QLocale::system());
    // Help is taken out only when it is still this object's, so an instance set by someone else
    // stays installed.
    if (qrv::Help() == m_pHelp.get())
        qrv::SetHelp(nullptr);
    for (QTranslator* t : m_Translators) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    if (g_pApp == this)
        g_pApp = nullptr;
}

bool CQRVApp::GetProgramFolder(std::string& folder) const
{
    // A folder handed to the constructor wins over the detected one. The result is false only when
    // both are empty.
    if (!m_strProgramFolder.empty()) {
        folder = m_strProgramFolder;
        return true;
    }
    folder = qrv::ProgramFolder();
    return !folder.empty();
}

// --- Identity --------------------------------------------------------------------------

bool CQRVApp::LoadIdentityLibrary()
{
    // A second call returns at once, so the names copied below stay as the first successful load
    // set them.
    if (m_Identity.IsLoaded())
        return true;
    std::string folder;
    GetProgramFolder(folder);
    // The result of GetProgramFolder is not tested; an empty folder is passed on, and the outcome
    // of the load decides.
    if (!m_Identity.Load(folder))
        return false;
    m_strProductName = m_Identity.ProductName();
    m_strLocalRegistryName = m_Identity.LocalRegistryName();
    m_strGlobalRegistryLocation = m_Identity.GlobalRegistryLocation();
    return true;
}

bool CQRVApp::GetModeFlag(int feature) const
{
    // The range 0 to 30 is tested before the override or the identity is asked, so neither sees
    // another number; a negative one would also turn into a huge value in the cast to unsigned.
    // When an override is set, the identity is not asked at all.
    if (m_FeatureOverride)
        return feature >= 0 && feature <= 30 && m_FeatureOverride(feature);
    return feature >= 0 && feature <= 30 && m_Identity.GetModeFlag(unsigned(feature));
}

std::string CQRVApp::GetProductTitle(bool withLevel) const
{
    std::string title = m_strProductName;
    if (withLevel) {
        // Levels 0 and 1 are named by the language library, so it has to be loaded before a title
        // with the level is built. Every other level value reads "Professional".
        const std::string level = m_nUserLevel == 0   ? LoadString(1295)
                                  : m_nUserLevel == 1 ? LoadString(1296)
                                                      : std::string("Professional");
        title += " (" + level + ")";
    }
    return title;
}

std::string CQRVApp::GetVersionText(int kind) { return kind == 3 ? "4.0" : "4.0.94.0"; }
std::string CQRVApp::GetCopyrightText(int kind) const { return m_Identity.CopyrightText(kind); }
std::vector<unsigned char> CQRVApp::GetIdentityBitmap(int id) const { return m_Identity.Bitmap(id); }
std::string CQRVApp::GetProductString(int page) const { return m_Identity.ProductString(page); }

void CQRVApp::RefreshTitle()
{
    m_strTitle = GetProductTitle(true);
    qrv::ui::SetProgramTitle(Q(m_strTitle));
}

// --- Language --------------------------------------------------------------------------

bool CQRVApp::LoadLanguageLibrary()
{
    // The manager and its settings are made once and kept for later language changes. The manager
    // is given a plain pointer to the settings object, so that one is created first and must live
    // as long as the manager.
    if (!m_pLanguage) {
        std::string folder;
        GetProgramFolder(folder);
        m_pLanguageSettings = std::make_unique<qrv::CRegistryLanguageSettings>();
        m_pLanguage = std::make_unique<qrv::CLanguageManager>(m_pLanguageSettings.get(), folder);
    }
    const qrv::LanguageLoadResult result = m_pLanguage->LoadLanguageLibrary(m_pLanguage->ChooseLanguageId());
    // The manager becomes the current one before the string loader is set, since the loader
    // fetches its texts through qrv::LoadString. When nothing was loaded, neither is installed and
    // the caller gets false.
    if (result.anyLoaded) {
        qrv::SetCurrentLanguageManager(m_pLanguage.get());
        qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
        InstallQtTranslations();
    }
    // This is tested apart from anyLoaded: an error may come together with a usable library, and
    // then it is reported and the function still returns true.
    if (!result.error.empty())
        ReportStartFailure(result.error);
    return result.anyLoaded;
}

void CQRVApp::InstallQtTranslations()
{
    // The translators of the previous language are removed first, otherwise their texts would
    // still answer wherever the new one has none.
    for (QTranslator* t : m_Translators) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    m_Translators.clear();
    const uint16_t id = GetLanguageId();
    // Dates and numbers shown to the user follow the language too.
    const QLocale locale = LocaleOfLanguage(id);
    // This comes before the early return for languages without a Qt translation, so dates and
    // numbers follow English as well.
    QLocale::setDefault(locale);
    // For German this gives "," as the decimal sign, "." between the parts of a date and ":"
    // between those of a time. The two fallbacks serve a format in which no separator is found.
    qrv::SetDisplaySeparators(QString(locale.decimalPoint()).toStdString(),
                              SeparatorIn(locale.dateFormat(QLocale::ShortFormat), "/"),
                              SeparatorIn(TimeFormatOf(locale), ":"));
    qrv::SetDateFormatter(&FormatDateInLanguage);
    // English and unlisted ids get no name, because Qt's built-in texts are English already.
    const char* name = id == 1031 ? "de" : id == 1036 ? "fr" : id == 1040 ? "it" : id == 1034 ? "es"
                     : id == 2052 ? "zh_CN" : nullptr;
    if (!name)
        return;
    auto* translator = new QTranslator;
    if (translator->load(QStringLiteral("qtbase_%1").arg(QLatin1String(name)),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Only a translator that was loaded and installed enters the list, which the next language
        // change and the destructor use to remove and delete it.
        QCoreApplication::installTranslator(translator);
        m_Translators.push_back(translator);
    } else {
        delete translator;
    }
}

uint16_t CQRVApp::GetLanguageId() const
{
    // Before a library is loaded, or when loading failed, the program counts as English, so
    // callers need not test for a missing language.
    if (m_pLanguage && m_pLanguage->Current())
        return m_pLanguage->Current()->languageId();
    return qrv::kEnglishLanguageId;
}

void CQRVApp::SetLanguage(uint16_t languageId)
{
    // Choosing the current language again does nothing, which spares a rebuild of the menus and
    // windows.
    if (!m_pLanguage || languageId == GetLanguageId())
        return;
    const qrv::LanguageLoadResult result = m_pLanguage->SetLanguage(languageId);
    if (!result.error.empty())
        qrv::Ui().MessageBox(result.error, m_strProductName, qrv::MB_OK | qrv::MB_ICONERROR);
    // This runs even after an error. It asks GetLanguageId for the language now in force rather
    // than using the argument, so Qt's texts match the library that is really loaded.
    InstallQtTranslations();
    if (m_pMainFrame) {
        m_pMainFrame->RebuildMenus();
        m_pMainFrame->UpdateClockPanes();  // the date and time as the language writes them
    }
    // Every window built before reads its texts again (a new Qt translation
    // sends this too, but not every language has one).
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->parentWidget())
            continue;  // reached through its parent
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
    }
    // Installing Qt's translation posted the same event to every window:
    // they have their new texts already, and a second rebuild of their
    // sheets would lose the page they show.
    QCoreApplication::removePostedEvents(nullptr, QEvent::LanguageChange);
    // The signal goes out last, when the menus and the open windows already show the new texts.
    emit languageChanged();
}

std::string CQRVApp::LoadString(int id) const { return qrv::LoadString(uint32_t(id)); }

// --- Help context stack ------------------------------------------------------------------

void CQRVApp::PushHelpContext(uint32_t context)
{
    // A full stack keeps its entries: the push is ignored.
    if (m_nHelpContexts >= kHelpContextCapacity)
        return;
    m_HelpContexts[size_t(m_nHelpContexts++)] = context;
}

void CQRVApp::PopHelpContext()
{
    // The bottom entry stays.
    if (m_nHelpContexts > 1)
        --m_nHelpContexts;
}

// --- Help ------------------------------------------------------------------------------------

std::vector<std::string> CQRVApp::HelpFolders() const
{
    std::string folder;
    GetProgramFolder(folder);
    if (folder.empty())
        return {};
    // With the program folder /opt/curaval/bin the results are /opt/curaval/bin/help and
    // /opt/curaval/share/curaval/help. The second relies on a folder without a trailing slash,
    // because parent_path would otherwise just drop the slash.
    const std::filesystem::path program(folder);
    return {(program / "help").string(), (program.parent_path() / "share" / "curaval" / "help").string()};
}

bool CQRVApp::ShowHtmlHelp(uint32_t context) { return m_pHelp->ShowHtmlHelp(context); }
void CQRVApp::ShowHelpTopic(uint32_t context) { m_pHelp->ShowHelpTopic(context); }
void CQRVApp::OnHelpContents() { m_pHelp->OnHelpContents(); }
void CQRVApp::OnContextHelp() { m_pHelp->OnHelpContents(); }

// --- Recent lists --------------------------------------------------------------------------

void CQRVApp::LoadStdProfileSettings(int entries)
{
    // Both lists are created and read here, and ExitInstance writes them back. Until this has run
    // the pointers are null, which is why the functions below test them.
    m_pRecentFileList = std::make_unique<CQRVRecentFileList>(ID_FILE_MRU_FILE1, "Recent File List", "File%d", entries);
    m_pRecentFileList->ReadList();
    m_pRecentDownloadList =
        std::make_unique<CRecentDownloadList>(ID_DOWNLOAD_MRU_FIRST, "Recent Download List", "File%d", "Date%d", entries);
    m_pRecentDownloadList->ReadList();
}

void CQRVApp::AddToRecentFileList(const std::string& path)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

void CQRVApp::AddRecentDownload(const std::string& path, double date)
{
    if (m_pRecentDownloadList)
        m_pRecentDownloadList->Add(path, date);
}

void CQRVApp::RenameRecentFile(const std::string& oldPath, const std::string& newPath)
{
    // Both lists are updated, since the same file can be a recent file and a recent download.
    if (m_pRecentFileList)
        m_pRecentFileList->Rename(oldPath, newPath);
    if (m_pRecentDownloadList)
        m_pRecentDownloadList->Rename(oldPath, newPath);
}

bool CQRVApp::OpenRecentFile(int index)
{
    if (!m_pRecentFileList || index < 0 || index >= m_pRecentFileList->GetSize())
        return false;
    // The path is copied rather than referenced, so it stays valid should opening the file alter
    // the list.
    const std::string path = (*m_pRecentFileList)[index];
    if (path.empty())
        return false;
    if (OpenDocumentFile(path))
        return true;
    // A failed open removes the entry only when the file is gone. After a cancelled save question
    // or a read error the file still exists, and the entry stays.
    if (!qrv::pathExists(path))
        m_pRecentFileList->Remove(index);
    return false;
}

bool CQRVApp::OpenRecentDownload(int index)
{
    if (!m_pRecentDownloadList || index < 0 || index >= m_pRecentDownloadList->GetSize())
        return false;
    const std::string path = (*m_pRecentDownloadList)[index];
    if (!path.empty() && OpenDocumentFile(path))
        return true;
    // Here a failed open removes the entry whether or not its file still exists, and an empty
    // entry goes as well.
    m_pRecentDownloadList->Remove(index);
    return false;
}

// --- Settings ------------------------------------------------------------------------------

void CQRVApp::ReadSettings()
{
    m_nUserLevel = qrv::ReadSettingInt("OverView", "Level", 0);
    // Without feature 22 the stored level is overruled with 0. The identity must be loaded by now,
    // because GetModeFlag asks it.
    if (!GetModeFlag(22))
        m_nUserLevel = 0;
    m_nDefaultTemperatureUnit = qrv::ReadSettingInt("OverView", "Default Temperature", 0);
    // The cast turns a negative number into a very large one, so a single comparison rejects both
    // ends: -1 becomes 4294967295 with a 32-bit int and falls back to the default. The distance
    // unit below is checked the same way, for 0 to 5.
    if (unsigned(m_nDefaultTemperatureUnit) > 1)
        m_nDefaultTemperatureUnit = 0;
    m_nDefaultDistanceUnit = qrv::ReadSettingInt("OverView", "Default Distance", 2);
    if (unsigned(m_nDefaultDistanceUnit) > 5)
        m_nDefaultDistanceUnit = 2;
    m_strBasicTemplateName = qrv::ReadSettingString("OverView", "Basic Template Name", "Default");
    // WriteSettings does not write this value back, so changing the member alone does not last
    // beyond the session.
    m_nScriptSecurity = qrv::ReadSettingInt("General", "MacroSecurity", 2);
}

void CQRVApp::WriteSettings()
{
    qrv::WriteSettingInt("OverView", "Level", m_nUserLevel);
    qrv::WriteSettingString("OverView", "Basic Template Name", m_strBasicTemplateName);
    qrv::WriteSettingInt("OverView", "Default Temperature", m_nDefaultTemperatureUnit);
    qrv::WriteSettingInt("OverView", "Default Distance", m_nDefaultDistanceUnit);
}

int CQRVApp::GetHotKeyLook() const
{
    // Themed drawing overrules the setting. Otherwise the setting is read at each call, so a
    // changed value counts from the next call on.
    if (m_VisualStyles.IsThemed())
        return 0;
    return qrv::ReadSettingInt("OverView", "Hot key look", 0);
}

void CQRVApp::ReportStartFailure(const std::string& text)
{
    // A message box needs a QApplication, and an automation start has nobody in front of it to
    // close one; both cases write to standard error instead. The test reads the parsed command
    // line, so Parse has to run before a failure is reported.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !m_CmdInfo.m_bRunAutomated &&
        !m_CmdInfo.m_bRunEmbedded)
        QMessageBox::critical(nullptr, Q(m_strProductName.empty() ? "Curaval" : m_strProductName), Q(text));
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

// --- Start-up and shut-down ------------------------------------------------------------------

bool CQRVApp::InitInstance(const QStringList& arguments)
{
    // Returning false means the event loop is not wanted, which is not the same as failure: a
    // finished print or registration also ends this way. m_nExitCode carries the status.
    m_CmdInfo = CCommandLineInfo{};
    m_CmdInfo.Parse(arguments);
    FitDialogTitlesWhenShown();

    // 1. The product identity.
    if (!LoadIdentityLibrary()) {
        ReportStartFailure(qrv::IdentityLoadFailureMessage());
        m_nExitCode = 1;
        return false;
    }
    m_bActivateFrame = true;
    // 3. Settings under the product's registry names.
    qrv::registry::Registry::instance().configure(m_strLocalRegistryName);
    // The names come from the identity library, so this cannot move above its load. It also has to
    // precede the language library, whose manager reads the chosen language through registry
    // settings.
    qrv::SetSettingsRoots(m_strLocalRegistryName, m_strGlobalRegistryLocation);
    qrv::SetFeatureQuery([this](int n) { return GetModeFlag(n); });
    // 5. The language library; a failure has been reported and start-up goes on.
    LoadLanguageLibrary();
    // 6. Shell registration is a command of its own here.
    if (m_CmdInfo.m_nShellCommand == CCommandLineInfo::AppRegister ||
        m_CmdInfo.m_nShellCommand == CCommandLineInfo::AppUnregister) {
        // Registration ends here, before the lists, the document and the frame are made. It comes
        // after the language library because its messages are loaded from there.
        ProcessShellCommand(m_CmdInfo);
        return false;
    }
    // 9. The run-time library's locale.
    std::setlocale(LC_ALL, "");
    // Numbers keep the decimal point whatever the user's locale; under a German one printf would
    // write 1.5 as "1,5" and strtod would stop at the point. It must follow the call above, which
    // sets this category too.
    std::setlocale(LC_NUMERIC, "C");
    // 10. Themed drawing.
    m_VisualStyles.Load();
    // 12., 13. Recent lists and settings.
    LoadStdProfileSettings(16);
    ReadSettings();
    // The answers to the data model's and the script host's questions.
    m_pUiServices = std::make_unique<CAppUiServices>();
    qrv::SetUiServices(m_pUiServices.get());
    // Settings that cannot be saved because their file cannot be read: told
    // once, on the user interface thread whichever thread saved.
    qrv::registry::SetUnreadableSettingsNotice([](const std::string& reason) {
        // The call is queued to the application object's thread because the notice may come from a
        // worker thread, where widgets must not be used. The reason is captured by value, as the
        // caller's string may be gone when the box appears.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [reason] {
                qrv::Ui().MessageBox(FillPrompt(IDS_SETTINGS_NOT_SAVED, {reason}), "",
                                     qrv::MB_OK | qrv::MB_ICONWARNING);
            },
            Qt::QueuedConnection);
    });
    // A settings file whose lock cannot be had (another program holds it, or
    // its lock file cannot be used or judged): asked on the user interface
    // thread, retry or save nothing this time; elsewhere nothing is saved this
    // time and the user is told.
    qrv::registry::SetLockedSettingsQuestion([](const std::string& reason) {
        QCoreApplication* app = QCoreApplication::instance();
        // Only the user-interface thread may open the question and wait for the answer. The answer
        // is returned directly: true asks for another try.
        if (app && QThread::currentThread() == app->thread())
            return CAppUiServices::AskRetry(
                qrv::ui::ResourceText(IDS_SETTINGS_LOCKED,
                                      "Settings cannot be saved now: %1.\n\nRetry, or Cancel to save nothing this "
                                      "time.")
                    .arg(QString::fromStdString(reason))
                    .toStdString());
        QMetaObject::invokeMethod(
            app,
            [reason] {
                qrv::Ui().MessageBox(FillPrompt(IDS_SETTINGS_NOT_SAVED, {reason}), "",
                                     qrv::MB_OK | qrv::MB_ICONWARNING);
            },
            Qt::QueuedConnection);
        // A worker thread gets "no retry" at once and does not wait for the queued message to be
        // read.
        return false;
    });
    m_pMacroQuestion = std::make_unique<CAppMacroQuestion>();
    qrv::script::SetMacroQuestion(m_pMacroQuestion.get());
    // Template scripts, the scripting object's commands, the custom fields.
    InstallProgramServices(*this);

    // 14. The document, then the main frame.
    m_pDocument = std::make_unique<CSrcDoc>();
    // The document is put into its new, empty state before the frame and its views are built on
    // it.
    m_pDocument->OnNewDocument();
    m_Router.SetApplication(this);
    m_Router.SetDocument(m_pDocument.get());
    // This has to come before the frame is created, because the frame fills its panes from the
    // registered view classes and puts the empty view where it finds none.
    RegisterProgramViews();
    m_pMainFrame = new CMainFrame(this, m_pDocument.get(), &m_Router);
    // Holding Shift or Ctrl during the start makes the frame ignore its layout, which gives the
    // user a way around a stored layout that is unusable.
    const bool ignoreLayout = QGuiApplication::queryKeyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (!m_pMainFrame->Create(ignoreLayout)) {
        m_nExitCode = 1;
        return false;
    }
    RefreshTitle();
    // The automation objects on the session bus; an automation start ends
    // when another program of this user serves them already.
    if (m_CmdInfo.m_nShellCommand != CCommandLineInfo::FilePrint &&
        m_CmdInfo.m_nShellCommand != CCommandLineInfo::FilePrintTo &&
        !qrv::automation::StartAutomation(*this, m_CmdInfo.m_bRunAutomated || m_CmdInfo.m_bRunEmbedded))
        return false;

    // 17. Automation start: hidden, with the last file.
    if (m_CmdInfo.m_bRunAutomated || m_CmdInfo.m_bRunEmbedded) {
        // The window stays hidden here and the function returns before the normal start, so no
        // shell command is processed, no default mode is chosen and no tip is offered.
        m_bActivateFrame = false;
        m_pMainFrame->hide();
        if (m_pRecentFileList && !(*m_pRecentFileList)[0].empty())
            OpenDocumentFile((*m_pRecentFileList)[0]);
        m_IdleTimer.start();
        return true;
    }
    // 18. Normal start.
    if (!ProcessShellCommand(m_CmdInfo))
        return false;
    // Records whether a document has taken care of the first view. While it stays false, the
    // profiles mode is chosen further down.
    bool opened = false;
    // The last file is reopened only when the command line asked for nothing particular, so it
    // does not compete with a file named there. The setting "LoadOld" set to 0 turns this off.
    if (qrv::ReadSettingInt("Graph Options", "LoadOld", 1) != 0 &&
        (m_CmdInfo.m_nShellCommand == CCommandLineInfo::FileNew ||
         m_CmdInfo.m_nShellCommand == CCommandLineInfo::FileNothing) &&
        m_pRecentFileList && !(*m_pRecentFileList)[0].empty())
        opened = OpenDocumentFile((*m_pRecentFileList)[0]);
    if (m_CmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen) {
        // The result is not used: a file named on the command line counts as handled even when it
        // did not open, and the profiles mode is not chosen after it.
        OpenDocumentFile(m_CmdInfo.m_strFileName);
        opened = true;
    }
    // The zero timer delays the command until the event loop runs, when the frame is already
    // shown. The frame is also the timer's context object, so the call is dropped if the frame is
    // deleted first.
    if (!opened)
        QTimer::singleShot(0, m_pMainFrame, [frame = m_pMainFrame] { frame->ExecuteCommand(ID_MODE_PROFILES); });
    m_pMainFrame->show();
    m_pMainFrame->UpdateFrameTitle();
    // g. The tip of the day moves on by one tip.
    if (m_CmdInfo.m_bShowSplash)
        OfferTipOfTheDay();
    m_pMainFrame->setAcceptDrops(true);
    m_IdleTimer.start();
    return true;
}

bool CQRVApp::ProcessShellCommand(CCommandLineInfo& info)
{
    // True lets the normal start go on; false ends the program with m_nExitCode. FileNew and
    // FileOpen merely confirm that there is a frame, and InitInstance opens the file afterwards.
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
    case CCommandLineInfo::FileOpen: return m_pMainFrame != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        // Opened hidden, printed to the program's printer, and the program
        // ends with a status that says whether it printed. Nobody is asked
        // anything: questions get their quiet answers and are logged.
        m_bActivateFrame = false;
        std::string written, error;
        const QString file = QString::fromStdString(info.m_strFileName);
        const QFileInfo source(file);
        // The file is checked ahead of the open so that standard error can name this reason. A
        // non-empty error also stops the chain below before anything is opened.
        if (!source.isFile() || !source.isReadable())
            error = qrv::ui::ResourceText(52419, "The file cannot be read.").toStdString();
        // The steps run from left to right and stop at the first failure. When the failing one
        // leaves the error empty, the message below falls back to a general text.
        const bool ok = error.empty() && m_pMainFrame && OpenDocumentFile(info.m_strFileName) &&
                        PrintOpenDocument(*m_pMainFrame, info.m_strPrinterName, written, error);
        if (ok)
            std::fprintf(stdout, "%s\n",
                         qrv::ui::ResourceText(52416, "Printed %1 to %2").arg(file, QString::fromStdString(written)).toUtf8().constData());
        else
            std::fprintf(stderr, "%s\n",
                         qrv::ui::ResourceText(52417, "%1 could not be printed: %2")
                             .arg(file, error.empty() ? qrv::ui::ResourceText(52415, "The report could not be printed.") : QString::fromStdString(error))
                             .toUtf8()
                             .constData());
        m_nExitCode = ok ? 0 : 1;
        return false;
    }
    case CCommandLineInfo::AppRegister: {
        std::string folder;
        GetProgramFolder(folder);
        std::string error;
        // The service file is written only after the file types were registered, so the error text
        // belongs to the step that failed.
        const bool ok = RegisterShellFileTypes(folder + "/curaval", error) &&
                        qrv::automation::WriteServiceFile(ShellDataHome(), folder + "/curaval", error);
        std::fprintf(ok ? stdout : stderr, "%s\n", ok ? LoadString(54002).c_str() : error.c_str());
        m_nExitCode = ok ? 0 : 1;
        return false;
    }
    case CCommandLineInfo::AppUnregister: {
        std::string error;
        // The single & is deliberate in effect: both removals run even when the first fails,
        // whereas && would leave the service file behind.
        const bool ok = UnregisterShellFileTypes(error) & qrv::automation::RemoveServiceFile(ShellDataHome(), error);
        if (!info.m_bRunEmbedded)
            std::fprintf(ok ? stdout : stderr, "%s\n", LoadString(ok ? 61707 : 61708).c_str());
        m_nExitCode = ok ? 0 : 1;
        return false;
    }
    case CCommandLineInfo::FileDDE:
    case CCommandLineInfo::FileNothing:
    default: return true;
    }
}

int CQRVApp::ExitInstance()
{
    m_IdleTimer.stop();
    // The document is created late in InitInstance, so a start that ended earlier, such as a
    // registration, has none and leaves the stored settings and lists untouched.
    if (m_Identity.IsLoaded() && m_pDocument) {
        WriteSettings();
        // Temporary files, last first; one that cannot be deleted stays.
        for (auto it = m_TempFiles.rbegin(); it != m_TempFiles.rend(); ++it)
            if (!it->empty()) {
                std::error_code ec;
                std::filesystem::remove(*it, ec);
            }
        m_TempFiles.clear();
        if (m_pRecentDownloadList)
            m_pRecentDownloadList->WriteList();
        if (m_pRecentFileList)
            m_pRecentFileList->WriteList();
    }
    m_VisualStyles.Unload();
    // This is the status InitInstance or ProcessShellCommand set, so a failed print reaches the
    // caller of the program.
    return m_nExitCode;
}

bool CQRVApp::OnIdle()
{
    if (m_pMainFrame)
        m_pMainFrame->OnIdle();
    // Live readings, once a logger command made the link.
    if (CAppLoggerHost* logger = CAppLoggerHost::Find(*this))
        logger->OnIdle();
    return false;
}

// --- Documents -------------------------------------------------------------------------------

bool CQRVApp::OpenDocumentFile(const std::string& path)
{
    if (!m_pDocument || path.empty())
        return false;
    // A document path that opens as no file (missing, a dangling link or a
    // loop of links, a folder, a folder that may not be entered) is reported
    // with the reason, the same for every kind of document, and the document
    // on screen stays; a library view would otherwise show an empty,
    // untitled document of that kind without a word.
    if (GetDocumentIndexFromExtension(path) >= 0) {
        // Opened only to learn whether it can be read, before the document or the mode changes.
        // Paths without a known document extension get a negative index and skip the test.
        qrv::File file;
        if (!file.open(path, qrv::File::Read)) {
            const qrv::FileError error(file.lastError(), path, "cannot open");
            m_pDocument->ReportSaveLoadException(path, &error, false, AFX_IDP_FAILED_TO_OPEN_DOC);
            return false;
        }
    }
    if (m_pMainFrame) {
        // A modified document is asked about before anything changes.
        if (m_pDocument->IsModified() && !m_pDocument->PromptSaveModified(true))
            return false;
        // The mode follows from the path and must be switched before the path is set, since the
        // views of the new mode do the opening.
        if (!m_pMainFrame->SwitchModeByName(path))
            return false;
    }
    // The container gets the path; the mode's left view opens it in its
    // initial update.
    m_pDocument->SetPathName(path, false);
    m_pDocument->DoInitialUpdate();
    CSubDocument* sub = m_pDocument->GetSubDocument();
    // The views return no result, so success is read from the state they leave: there is a
    // sub-document, the document has a type, and its path is still the one asked for.
    const bool opened = sub && m_pDocument->HasDocumentType() && m_pDocument->GetPathName() == path;
    qrv::companion::NoteInRunLog((opened ? "opened " : "could not open ") + path);
    if (!opened) {
        // A failed load ends with a new, empty document. The previous one is not brought back,
        // because its views were already switched.
        m_pDocument->OnNewDocument();
        if (m_pMainFrame)
            m_pMainFrame->UpdateFrameTitle();
        return false;
    }
    if (m_pMainFrame)
        m_pMainFrame->UpdateFrameTitle();
    return true;
}

void CQRVApp::OnFileNew()
{
    // A false answer from SaveModified leaves the document as it is, so unsaved work is not
    // replaced.
    if (m_pDocument && m_pDocument->SaveModified()) {
        m_pDocument->OnNewDocument();
        if (m_pMainFrame)
            m_pMainFrame->UpdateFrameTitle();
    }
}

int CQRVApp::FilterIndexOf(const std::string& filter, const std::string& extension)
{
    const size_t at = filter.find(extension);
    if (at == std::string::npos)
        return 0;
    // A filter is made of pairs, "text|pattern|", and the dialog counts them from 1. In
    // "All|*.*|Profiles|*.ovn|" three bars stand before "ovn", and 3 / 2 + 1 gives entry 2. A
    // match in the text half has an even number of bars and gives the same entry.
    const long bars = std::count(filter.begin(), filter.begin() + long(at), '|');
    return int(bars / 2 + 1);
}

void CQRVApp::OnFileOpenKind(int command)
{
    const OpenKind* kind = nullptr;
    for (const OpenKind& k : kOpenKinds)
        if (k.command == command)
            kind = &k;
    if (!kind)
        return;
    const std::string filter = LoadString(1273);
    std::string folder;
    qrv::GetFolderSetting(kind->folder, folder);
    CFileDialogEx dialog(true, kind->extension, {}, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, filter,
                         m_pMainFrame);
    dialog.m_ofn.initialDir = folder;
    dialog.m_ofn.filterIndex = FilterIndexOf(filter, kind->extension);
    if (dialog.DoModal() != IDOK_DIALOG)
        return;
    OpenDocumentFile(dialog.m_ofn.file);
}

bool CQRVApp::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    // The same function answers two kinds of message: a request for the state of a menu or button
    // item, and the command itself. msg.ui is used for the first kind alone. Returning true tells
    // the router that the command is dealt with here.
    const bool update = msg.IsUpdate();
    for (const OpenKind& k : kOpenKinds)
        if (k.command == id) {
            if (update)
                msg.ui->Enable(true);
            else
                OnFileOpenKind(id);
            return true;
        }
    switch (id) {
    case ID_HELP_CONTENTS:
    case ID_HELP_INDEX:
    case ID_HELP_FINDER:
    case ID_HELP_USING:
    case ID_HELP_WEB:
    case ID_CONTEXT_HELP:
        if (update)
            msg.ui->Enable(true);
        else if (id == ID_HELP_CONTENTS || id == ID_HELP_INDEX)
            OnHelpContents();
        else if (id == ID_CONTEXT_HELP)
            OnContextHelp();
        else if (id == ID_HELP_FINDER)
            m_pHelp->OnHelpFinder();
        else if (id == ID_HELP_USING)
            m_pHelp->OnUsingHelp();
        else
            m_pHelp->OnWebPage();
        return true;
    case ID_FILE_NEW:
        if (update)
            msg.ui->Enable(true);
        else
            OnFileNew();
        return true;
    case ID_APP_ABOUT:
    case ID_HELP_UPDATE:
    case ID_HELP_TIPS:
        if (update)
            msg.ui->Enable(true);
        else if (id == ID_APP_ABOUT)
            OnAppAbout();
        else if (id == ID_HELP_UPDATE)
            OnCheckForUpdates();
        else
            OnHintsAndTips();
        return true;
    case ID_TOOLS_OPTIONS:
        if (update)
            msg.ui->Enable(true);
        else
            OnProgramOptions();
        return true;
    case ID_FILE_OPEN:
        if (update) {
            msg.ui->Enable(true);
        } else if (m_pMainFrame) {
            // The File > Open sub-menu below the first button of the first bar.
            QMenu* open = nullptr;
            // The sub-menu is found by its place, as the first menu whose first entry opens
            // another menu. That works in every language, but it ties this code to Open staying
            // the first entry of the File menu.
            for (QAction* top : m_pMainFrame->menuBar()->actions())
                if (top->menu() && !top->menu()->actions().isEmpty() && top->menu()->actions().first()->menu()) {
                    open = top->menu()->actions().first()->menu();
                    break;
                }
            QToolBar* bar = m_pMainFrame->ToolBar(0);
            if (open && bar) {
                QWidget* button = bar->widgetForAction(m_pMainFrame->Action(ID_FILE_OPEN));
                // The button may be missing from the bar; the menu then opens at the bar's own
                // lower left corner.
                const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height()))
                                         : bar->mapToGlobal(QPoint(0, bar->height()));
                open->popup(at);
            }
        }
        return true;
    default: break;
    }
    // The distance from the first id is the position in the list: ID_FILE_MRU_FILE1 + 2 opens
    // entry 2. OpenRecentFile checks it against the list's size, so an id beyond the last entry
    // does nothing.
    if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) {
        if (update)
            msg.ui->Enable(true);
        else
            OpenRecentFile(id - ID_FILE_MRU_FILE1);
        return true;
    }
    if (id >= ID_DOWNLOAD_MRU_FIRST && id <= ID_DOWNLOAD_MRU_LAST) {
        if (update)
            msg.ui->Enable(m_pRecentDownloadList != nullptr);
        else
            OpenRecentDownload(id - ID_DOWNLOAD_MRU_FIRST);
        return true;
    }
    return false;
}

void CQRVApp::RegisterProgramViews()
{
    // A class name keeps the first view registered under it; the main frame
    // puts the empty view (CSrcView) into the panes of classes nobody registered.
    CViewGraphContainer::Shell shell;
    // These callbacks look up the frame and the settings when they are called. The frame is
    // created after this function has run, so until then the mode reads as 0.
    shell.mode = [this] { return m_pMainFrame ? m_pMainFrame->GetMode() : 0; };
    shell.userLevel = [this] { return GetUserLevel(); };
    shell.defaultTemperatureUnit = [this] { return m_nDefaultTemperatureUnit; };
    shell.showGraphOptions = [this](int type, CViewGraphContainer& view) { return ShowGraphOptions(type, view); };
    shell.exportCommand = qrv::views::RouteViewExportCommand;
    CViewGraphContainer::SetShell(std::move(shell));
    RegisterGraphViews();

    qrv::views::ViewServices& services = qrv::views::Services();
    services.userLevel = [this] { return GetUserLevel(); };
    services.defaultTemperatureUnit = [this] { return m_nDefaultTemperatureUnit; };
    qrv::ui::SetDefaultTemperatureUnitSource([this] { return m_nDefaultTemperatureUnit; });
    qrv::ui::SetButtonVisualStyles(&m_VisualStyles);
    // Context 0 stands for no particular topic and leads to the contents page.
    services.showHelpTopic = [this](int context) {
        if (context != 0)
            ShowHelpTopic(uint32_t(context));
        else
            OnHelpContents();
    };
    // Without a main frame there is nobody to ask, and each mode command counts as available.
    services.modeCommandAvailable = [this](int command) {
        return !m_pMainFrame || m_pMainFrame->IsModeCommandAvailable(command, true);
    };
    // The object is static because only its address is handed over, so it has to outlive the views
    // that use it.
    static CAppProfileCommandUi profileCommands;
    CSrcDoc::SetProfileCommandUi(&profileCommands);
    qrv::views::RegisterProfileViews();

    qrv::library::SetUserLevelSource([this] { return GetUserLevel(); });
    qrv::library::RegisterLibraryViews();
    qrv::views::RegisterTemplateViews();
    InstallPrinting(*this);
    InstallExport(*this);

}
