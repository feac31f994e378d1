// Grabs the windows pictured in the manual from the program itself, so the
// pictures stay those of the program as it is: the main window in every
// mode on the example library, the profile sheet, pages of the user settings
// wizard, the batch list of the download and the Configure and Test window.
// For every language folder of the manual present ("qj" + language id), the
// program runs in that language and the pictures are written, reduced to a
// palette to keep them small, into the folder's images/.
//
//   manualpictures <help source folder> [language folder ...]
#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "data/readingword.h"
#include "identity/productidentity.h"
#include "logger/dataloggercom.h"
#include "logger/dlgdownload.h"
#include "logger/downloadcommand.h"
#include "logger/userwizard.h"
#include "platform/com/date.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "views/profile/profilesheet.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace qrv;
using namespace qrv::logger;

namespace {

// The example library, copied to a plain folder so that the paths the
// windows show read like a user's.
fs::path kExamples;

void CopyExamples()
{
    kExamples = fs::path(QDir::tempPath().toStdString()) / "Curaval";
    std::error_code ec;
    fs::remove_all(kExamples, ec);
    fs::copy(fs::path(QRV_SOURCE_DIR) / "examples", kExamples, fs::copy_options::recursive);
}

void Settle(int milliseconds = 150)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Saves a widget's picture with a palette of at most 256 colours.
bool Save(QWidget* widget, const fs::path& folder, const char* name)
{
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const fs::path file = folder / (std::string(name) + ".png");
    if (!image.save(QString::fromStdString(file.string()), "PNG", 9)) {
        std::fprintf(stderr, "manualpictures: cannot write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

void PrepareSettings(const fs::path& config)
{
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (config / "share").c_str(), 1);
    CProductIdentity identity;
    if (!identity.Load(QRV_BIN_DIR)) {
        std::fprintf(stderr, "manualpictures: %s\n", identity.error().c_str());
        std::exit(1);
    }
    registry::Registry::instance().configure(identity.LocalRegistryName());
    SetSettingsRoots(identity.LocalRegistryName(), identity.GlobalRegistryLocation());
    const char* names[] = {"Ovens", "ProbeLayouts", nullptr, "PaintTypes", "Templates", nullptr, nullptr, nullptr, "Profiles"};
    for (int n = 0; n < 9; ++n)
        if (names[n])
            WriteSettingString("Path", std::to_string(n), (kExamples / names[n]).string() + "/");
    for (int n : {5, 6, 7})
        WriteSettingString("Path", std::to_string(n), (config / ("library" + std::to_string(n))).string() + "/");
    WriteSettingInt("OverView", "Level", 2);
}

CWizardLogger WizardLogger()
{
    CWizardLogger logger;
    logger.m_nSerial = 4711;
    for (int n : {0, 2, 5, 6, 8, 11, 13})
        logger.m_Capabilities[size_t(n)] = true;
    logger::CLoggerSettings& s = logger.m_Settings;
    s.m_nInterval = 1000;
    s.m_nMaxPaintTypes = 14;
    s.m_bstrDescription = "Line 1";
    s.m_bstrPaintType = "$3$Polyester powder 180.prd";
    s.m_LoggerClock = com::nowLocal() - 0.01;
    s.m_ReadTime = com::nowLocal();
    s.m_nStartTemperature = int32_t(EncodeTemperature(45));
    s.m_nStopTemperature = int32_t(EncodeTemperature(40));
    s.m_CustomSpec.m_PointCount = 3;
    for (int i = 0; i < 3; ++i) {
        s.m_CustomSpec.m_Times[i] = 60000 * (i + 10);
        s.m_CustomSpec.m_Temperatures[i] = EncodeTemperature(190 - 10 * i);
    }
    for (const char* paint : {"Polyester powder 180", "Epoxy powder 200"}) {
        CLoggerPaintType p;
        static_cast<CCureSpecification&>(p) = s.m_CustomSpec;
        p.m_Name = paint;
        p.m_bFileRead = 1;
        s.m_PaintTypes.push_back(p);
    }
    s.m_BatchNames = {"Mon", "Tue", "Wed"};
    return logger;
}

// The wizard's pages by their dialog template: units 8623, interval 8622,
// paint types 8633.
void GrabWizard(const fs::path& out)
{
    CWizardLogger logger = WizardLogger();
    CDlgResetDatalogger wizard(logger);
    wizard.show();
    Settle();
    const struct {
        int templateId;
        const char* name;
    } wanted[] = {{8623, "wizard-units"}, {8622, "wizard-interval"}, {8633, "wizard-paint-types"}};
    for (size_t i = 0; i < wizard.Pages().size(); ++i) {
        if (wizard.currentPage() == wizard.m_pPaintTypes)
            wizard.m_pPaintTypes->m_pList->setCurrentRow(0);
        Settle(50);
        for (const auto& w : wanted)
            if (wizard.Pages()[i]->TemplateId() == w.templateId)
                Save(&wizard, out, w.name);
        wizard.next();
    }
}

void GrabBatchList(const fs::path& out, const fs::path& folder)
{
    CLoggerSnapshot logger;
    logger.m_nSerial = 4711;
    logger.m_Capabilities[8] = true;
    logger.m_Capabilities[13] = true;
    const char* names[] = {"", "Powder panels", "Car body"};
    for (int id = 1; id <= 3; ++id) {
        CLoggerBatch b;
        b.m_nSerial = 4711;
        b.m_nKind = kKindSecondGen;
        b.m_nBatchId = id;
        b.m_strName = names[id - 1];
        b.m_StartTime = 46005.3333333333 + id * 0.05;
        b.m_nProbeMask = 0x3F;
        logger.m_Batches.push_back(b);
    }
    WriteSettingString("Logger", "folder", folder.string() + "/");
    CDlgBatchSelect select(logger, 2, nullptr);
    select.show();
    Settle();
    Save(&select, out, "download-batches");
}

// A modal window as a command opens it: grabbed and closed from the event
// loop.
void GrabModal(CMainFrame* frame, int command, const fs::path& out, const char* name)
{
    QTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || ++ticks < 5)
            return;
        Save(modal, out, name);
        modal->close();
        timer.stop();
    });
    timer.start(60);
    frame->ExecuteCommand(command);
    timer.stop();
}

int GrabLanguage(const fs::path& helpFolder, const std::string& folderName)
{
    const uint16_t language = uint16_t(std::stoul(folderName.substr(2), nullptr, 16));
    const fs::path out = helpFolder / folderName / "images";
    fs::create_directories(out);
    CopyExamples();
    QTemporaryDir config;
    const fs::path configPath = config.path().toStdString();
    PrepareSettings(configPath);

    auto app = std::make_unique<CQRVApp>(QRV_BIN_DIR);
    const fs::path profile = kExamples / "Profiles" / "10234-17__Powder panels.qrv";
    if (!app->InitInstance({QStringLiteral("curaval"), QString::fromStdString(profile.string())})) {
        std::fprintf(stderr, "manualpictures: the program did not start\n");
        return 1;
    }
    app->SetLanguage(language);
    CMainFrame* frame = app->GetMainFrame();
    frame->resize(1100, 760);
    frame->show();
    Settle(400);

    const struct {
        const char* name;
        fs::path file;   // opened (switches to its mode)
        int mode;        // else: switched to
    } shots[] = {
        {"main-ovens", kExamples / "Ovens" / "Powder Line 1" / "oven.ovn", 0},
        {"main-oven-setups", kExamples / "Ovens" / "Powder Line 1" / "Standard 1.2 m per min.ost", 0},
        {"main-probe-layouts", kExamples / "ProbeLayouts" / "Panels 12 probes.ply", 0},
        {"main-paint-types", kExamples / "PaintTypes" / "Polyester powder 180.prd", 0},
        {"main-templates", kExamples / "Templates" / "Powder Line 1.tem", 0},
        {"main-tolerance-bands", {}, 13},
        {"main-cure-curves", {}, 14},
        {"main-profiles", profile, 0},
    };
    for (const auto& shot : shots) {
        if (!shot.file.empty())
            app->OpenDocumentFile(shot.file.string());
        else
            frame->SwitchMode(shot.mode);
        Settle(400);
        Save(frame, out, shot.name);
    }
    if (auto* view = frame->findChild<CProfileDataView*>())
        Save(view, out, "profile-sheet");

    GrabModal(frame, 33011, out, "configure-test");
    GrabModal(frame, 32792, out, "options");
    GrabWizard(out);
    GrabBatchList(out, kExamples / "Profiles");

    frame->hide();
    app->ExitInstance();
    std::error_code ec;
    fs::remove_all(kExamples, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: manualpictures <help source folder> [qj409 qj407 ...]\n");
        return 2;
    }
    ::unsetenv("LANGUAGE");
    ::setenv("LC_ALL", "C.UTF-8", 1);
    QApplication application(argc, argv);
    const fs::path help = argv[1];
    std::vector<std::string> languages;
    for (int i = 2; i < argc; ++i)
        languages.push_back(argv[i]);
    if (languages.empty())
        for (const auto& entry : fs::directory_iterator(help))
            if (entry.is_directory() && entry.path().filename().string().rfind("qj", 0) == 0 &&
                fs::exists(entry.path() / "index.html"))
                languages.push_back(entry.path().filename().string());
    if (languages.size() == 1)
        return GrabLanguage(help, languages.front());
    // One process per language: the settings store is set up once per process.
    int result = 0;
    for (const std::string& language : languages)
        result |= QProcess::execute(QCoreApplication::applicationFilePath(),
                                    {QString::fromStdString(help.string()), QString::fromStdString(language)});
    return result;
}
