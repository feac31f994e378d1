// Writes the example library: an oven with its zones and a set-up, a paint
// type with cure points and constraints, two probe layouts, a template that
// links them and the default template, and profiles of simulated runs
// (conveyor ovens, a batch oven with a dwell, a run with a humidity channel).
// Everything is written through the document classes, so the files are
// exactly what the program itself writes.
//
// The runs are simulated, not recorded: each probe follows the air
// temperature of the place it is at with a first-order lag of its own (thin
// panels fast, heavy parts slow), plus a little deterministic noise. The
// output is the same on every run of the generator. Each profile is saved a
// second time as the program saves it, which stores its preview pictures
// (drawn off screen), so every example has a thumbnail.
//
//   examplegen <output folder>
//   examplegen --settings <example folder> <data folder>
//   examplegen --help
//
// The second form points the library folders of the program's settings (in
// $XDG_CONFIG_HOME) at the example library, and the other data folders
// (overlays, import, HTML, export) at the data folder.
#include "data/documenttype.h"
#include "data/importcommon.h"
#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/profiledocument.h"
#include "data/profilepreview.h"
#include "data/readingword.h"
#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "graph/base/graph.h"
#include "graph/host/headlessgraphhost.h"
#include "identity/productidentity.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "views/graphview/graphimage.h"
#include "views/graphview/graphkinds.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Library folders of the example, by folder setting number.
struct LibraryFolder {
    int setting;
    const char* name;
};
constexpr LibraryFolder kFolders[] = {
    {0, "Ovens"}, {1, "ProbeLayouts"}, {3, "PaintTypes"}, {4, "Templates"}, {8, "Profiles"},
};

constexpr const char* kOvenFolder = "Powder Line 1";
constexpr const char* kSetupName = "Standard 1.2 m per min";
constexpr const char* kPaintName = "Polyester powder 180";
constexpr const char* kPanelLayout = "Panels 12 probes";
constexpr const char* kBodyLayout = "Car body 32 probes";
constexpr const char* kTemplateName = "Powder Line 1";

// Automation date of a calendar day and time.
double OleDate(int y, unsigned m, unsigned d, int hour, int minute)
{
    using namespace std::chrono;
    const auto days = sys_days(year(y) / month(m) / day(d)) - sys_days(year(1899) / December / day(30));
    return double(days.count()) + (hour * 60 + minute) / 1440.0;
}

// A small deterministic noise source (linear congruential), +-amplitude.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed) {}
    double next(double amplitude)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return ((m_state >> 8) / double(1u << 24) * 2.0 - 1.0) * amplitude;
    }

private:
    uint32_t m_state;
};

struct Zone {
    const char* name;
    int32_t lengthMm;
    double setpoint;  // air temperature, degrees Celsius
};

// The example oven: a powder-coating oven of four zones, 24 m long.
const std::vector<Zone> kZones = {
    {"Heat-up", 6000, 215.0}, {"Zone 2", 6000, 200.0}, {"Zone 3", 6000, 190.0}, {"Hold", 6000, 185.0}};

bool Check(bool ok, const std::string& what)
{
    if (!ok)
        std::fprintf(stderr, "examplegen: %s failed\n", what.c_str());
    return ok;
}

bool WriteOven(const fs::path& root)
{
    const fs::path folder = root / "Ovens" / kOvenFolder;
    fs::create_directories(folder);
    COvenDocument oven;
    oven.InitNew(kDocOven, (folder / "oven.ovn").string(), 0, 0, 0);
    oven.SetName(kOvenFolder);
    oven.SetDescription("Four-zone convection oven of the powder line, 24 m");
    oven.SetZoneCount(int(kZones.size()));
    oven.SetControlsPerZone(2);
    oven.SetControlName(0, "Air temperature");
    oven.SetControlName(1, "Fan speed");
    oven.SetDistanceUnit(2);
    oven.SetPrecision(1);
    const qrv::Colour zoneColours[] = {0x8080FF, 0x60A0FF, 0x60C0FF, 0x80E0FF};
    for (size_t z = 0; z < kZones.size(); ++z) {
        const int zone = int(z) + 1;
        oven.SetZoneName(zone, kZones[z].name);
        oven.SetZoneLength(zone, kZones[z].lengthMm);
        oven.SetZoneColour(zone, zoneColours[z], 1);
    }
    // The hold zone has no fan control of its own.
    oven.SetControlAvailable(4, 1, false);
    if (!Check(oven.SaveAs((folder / "oven.ovn").string()), "writing the oven"))
        return false;

    COvenSetupDocument setup;
    const fs::path setupPath = folder / (std::string(kSetupName) + ".ost");
    setup.InitNew(kDocOvenSetup, setupPath.string(), 0, 0, 0);
    setup.SetName(kSetupName);
    setup.SetDescription("Day shift set-up for 180 degree powders");
    setup.SetLineSpeed(72000);  // 1.2 m/min = 72,000 mm/h
    setup.SetLineSpeedUnit(2);
    setup.SetLineSpeedPrecision(1);
    for (size_t z = 0; z < kZones.size(); ++z) {
        const int zone = int(z) + 1;
        setup.SetControlUsed(zone, 0, true);
        setup.SetControlSetting(zone, 0, int32_t(kZones[z].setpoint));
        if (zone < 4) {
            setup.SetControlUsed(zone, 1, true);
            setup.SetControlSetting(zone, 1, 80);
        }
    }
    return Check(setup.SaveAs(setupPath.string()), "writing the oven set-up");
}

bool WritePaintType(const fs::path& root)
{
    const fs::path path = root / "PaintTypes" / (std::string(kPaintName) + ".prd");
    CProductDocument paint;
    paint.InitNew(kDocProduct, path.string(), 0, 0, 0);
    paint.SetName(kPaintName);
    // Cure window: 10 min at 200, 15 min at 180, 25 min at 160 degrees.
    paint.SetValue(CProductDocument::kCurePointCount, 3);
    paint.SetCurePoint(0, 10 * 6000, int32_t(qrv::EncodeTemperature(200.0)));
    paint.SetCurePoint(1, 15 * 6000, int32_t(qrv::EncodeTemperature(180.0)));
    paint.SetCurePoint(2, 25 * 6000, int32_t(qrv::EncodeTemperature(160.0)));
    paint.SetValue(CProductDocument::kMinTemperature, int32_t(qrv::EncodeTemperature(160.0)));
    paint.SetValue(CProductDocument::kMaxTemperature, int32_t(qrv::EncodeTemperature(210.0)));

    // Constraints on the time-above chart: under-cure and over-bake lines.
    paint.SetValue(CProductDocument::kConstraintCount, 2);
    CConstraintRecord undercure;
    undercure.SetTime(1, 8 * 6000);
    undercure.SetTime(2, 20 * 6000);
    undercure.SetTemperature(1, qrv::EncodeTemperature(200.0));
    undercure.SetTemperature(2, qrv::EncodeTemperature(165.0));
    undercure.SetLineStyle(0);
    undercure.SetHatching(1);
    undercure.SetHatchPattern(2);
    paint.SetConstraintColour(0, 1, 0x0000C0);
    CConstraintRecord overbake;
    overbake.SetTime(1, 20 * 6000);
    overbake.SetTime(2, 40 * 6000);
    overbake.SetTemperature(1, qrv::EncodeTemperature(220.0));
    overbake.SetTemperature(2, qrv::EncodeTemperature(200.0));
    overbake.SetLineStyle(1);
    paint.SetConstraintColour(1, 1, 0xC00000);
    bool ok = paint.SetConstraint(0, undercure, "Under-cure");
    ok = paint.SetConstraint(1, overbake, "Over-bake") && ok;
    return Check(ok && paint.SaveAs(path.string()), "writing the paint type");
}

bool WriteProbeLayout(const fs::path& root, const char* name, int probes, const std::vector<std::string>& names)
{
    const fs::path path = root / "ProbeLayouts" / (std::string(name) + ".ply");
    CProbeDocument layout;
    layout.InitNew(kDocProbe, path.string(), 0, 0, 0);
    layout.SetName(name);
    layout.SetLayoutValue(1, 2000);  // the product's area, in millimetres
    layout.SetLayoutValue(2, 1000);
    layout.SetLayoutValue(6, probes);
    layout.SetImageDisplayed(false);
    for (int p = 0; p < probes; ++p) {
        const std::string probeName = size_t(p) < names.size() ? names[size_t(p)] : "Probe " + std::to_string(p + 1);
        layout.SetProbeName(p, probeName);
        // Positions on a 2 m by 1 m product picture, in rows of eight.
        layout.SetProbePosition(p, 150 + (p % 8) * 240, 150 + (p / 8) * 220);
        layout.SetProbeEnabled(p, true);
        layout.SetResultProbe(p, true);
    }
    return Check(layout.SaveAs(path.string()), std::string("writing probe layout ") + name);
}

std::string LinkTo(int library, const std::string& relative) { return "$" + std::to_string(library) + "$" + relative; }

bool WriteTemplate(const fs::path& root)
{
    const fs::path path = root / "Templates" / (std::string(kTemplateName) + ".tem");
    CTemplateDocument tem;
    tem.InitNew(kDocTemplate, path.string(), 0, 0, 0);
    tem.SetName(kTemplateName);
    bool ok = tem.SetLink(CTemplateDocument::kLinkOvenSetup,
                          LinkTo(0, std::string(kOvenFolder) + "\\" + kSetupName + ".ost"));
    ok = tem.SetLink(CTemplateDocument::kLinkProduct, LinkTo(3, std::string(kPaintName) + ".prd")) && ok;
    ok = tem.SetLink(CTemplateDocument::kLinkProbe, LinkTo(1, std::string(kPanelLayout) + ".ply")) && ok;
    tem.SetInfoText(1, "Quality lab");
    return Check(ok && tem.SaveAs(path.string()), "writing the template");
}

// The default template ("default.tem"), which live readings and downloads use
// when no other template is chosen: the line's oven set-up, paint type and
// panel layout.
bool WriteDefaultTemplate(const fs::path& root)
{
    const fs::path path = root / "Templates" / "default.tem";
    CTemplateDocument tem;
    tem.InitNew(kDocTemplate, path.string(), 0, 0, 0);
    tem.SetName("Default");
    bool ok = tem.SetLink(CTemplateDocument::kLinkOvenSetup,
                          LinkTo(0, std::string(kOvenFolder) + "\\" + kSetupName + ".ost"));
    ok = tem.SetLink(CTemplateDocument::kLinkProduct, LinkTo(3, std::string(kPaintName) + ".prd")) && ok;
    ok = tem.SetLink(CTemplateDocument::kLinkProbe, LinkTo(1, std::string(kPanelLayout) + ".ply")) && ok;
    return Check(ok && tem.SaveAs(path.string()), "writing the default template");
}

// One simulated run.
struct Run {
    std::string file;        // below Profiles/
    std::string name;        // profile name
    std::string layout;      // probe layout linked
    int probes;              // channels
    int32_t intervalMs;      // sample interval
    int32_t samples;         // readings per channel
    double start;            // automation date of the start
    std::string serial, batch, notes;
    // Air temperature at time t (seconds) for a probe `lag` seconds behind the leading edge.
    std::function<double(double t)> air;
    std::function<double(int probe)> timeConstant;  // seconds
    std::function<double(int probe)> lag;           // seconds behind the leading edge
    int humidityChannel = -1;                        // channel recorded as relative humidity
    int airChannel = -1;                             // channel that measures the air itself
    uint32_t seed = 1;
};

// Air temperature along the conveyor oven: ambient before the entry, the zone
// setpoints inside (with a short transition at every zone border), ambient
// cooling air after the exit.
double ConveyorAir(double t, double entry, double speedMmPerS, double ambient)
{
    const double x = (t - entry) * speedMmPerS;
    if (x < 0)
        return ambient;
    double begin = 0;
    double previous = ambient;
    for (const Zone& z : kZones) {
        const double end = begin + z.lengthMm;
        if (x < end) {
            const double blend = std::clamp((x - begin) / 800.0, 0.0, 1.0);
            return previous + (z.setpoint - previous) * blend;
        }
        previous = z.setpoint;
        begin = end;
    }
    const double blend = std::clamp((x - begin) / 1500.0, 0.0, 1.0);
    return previous + (ambient - previous) * blend;
}

// The preview pictures a save by the program stores, drawn without a window
// for the profile of one document.
class CHeadlessPreviews : public IProfilePreviewSource {
public:
    explicit CHeadlessPreviews(CSrcDoc& doc) : m_doc(doc), m_host(&doc) {}
    bool CanDrawPreviews() override { return true; }
    bool DrawPreview(CProfileDocument& profile, int graphType, int width, int height,
                     std::vector<uint8_t>& bitmapFile) override
    {
        // The 3-D preview is stored only while a window shows the 3-D
        // graph: a save from the profiles' first view stores none.
        if (m_doc.GetProfileDocument() != &profile || graphType == GraphType3D)
            return false;
        m_host.graphRect = {0, 0, width, height};
        const std::unique_ptr<CGraph> graph = CreateGraphOfType(graphType, &m_host, false);
        if (!graph)
            return false;
        bitmapFile = EncodeBmpFile(DrawGraphPicture(*graph, &m_doc, width, height));
        return !bitmapFile.empty();
    }

private:
    CSrcDoc& m_doc;
    qrv::graph::HeadlessGraphHost m_host;
};

// Opens the profile written at `path` and saves it again as the program
// does, with its preview pictures.
bool StorePreviews(const fs::path& path)
{
    CSrcDoc doc;
    if (!Check(doc.OpenDocumentOfType(path.string(), kDocProfile), "reading back " + path.filename().string()))
        return false;
    CHeadlessPreviews previews(doc);
    qrv::SetProfilePreviewSource(&previews);
    const bool saved = doc.SaveToFile(path.string());
    qrv::SetProfilePreviewSource(nullptr);
    std::error_code ec;
    fs::remove(path.string() + ".backup", ec);
    return Check(saved, "saving " + path.filename().string() + " with its previews");
}

bool WriteProfile(const fs::path& root, const Run& run, const std::string& productTitle)
{
    const fs::path path = root / "Profiles" / run.file;
    CProfileDocument profile;
    profile.InitNew(kDocProfile, path.string(), 0, 0, 0);
    bool ok = profile.SetLink(CTemplateDocument::kLinkOvenSetup,
                              LinkTo(0, std::string(kOvenFolder) + "\\" + kSetupName + ".ost"));
    ok = profile.SetLink(CTemplateDocument::kLinkProduct, LinkTo(3, std::string(kPaintName) + ".prd")) && ok;
    ok = profile.SetLink(CTemplateDocument::kLinkProbe, LinkTo(1, run.layout + ".ply")) && ok;
    if (!Check(ok, "linking " + run.file))
        return false;
    profile.SetName(run.name);
    profile.SetProbeCount(run.probes);
    profile.SetSampleCount(run.samples);
    profile.SetSampleInterval(run.intervalMs);
    profile.SetDateTime(ZLM_DOWNLOAD_DATE_TIME, run.start + 0.05);
    profile.SetDateTime(ZLM_START_RUN_DATE_TIME, run.start);
    profile.SetInfoText(ZLM_USER_NOTES, run.notes);
    profile.SetInfoText(ZLM_OPERATOR_NAME, "LAB\\quality");
    profile.SetInfoText(ZLM_LOGGER_SERIAL_ID, run.serial);
    profile.SetInfoText(ZLM_LOGGER_BATCH_ID, run.batch);
    profile.SetInfoText(ZLM_LOGGER_TYPE, "Pyrox/215 (i)");
    profile.SetInfoText(ZLM_LOGGER_FIRMWARE_VERSION, "2.14");
    profile.SetInfoText(ZLM_PROGRAM_TITLE, productTitle);
    profile.SetInfoText(ZLM_PROGRAM_VERSION, "4.0.94.0");
    profile.SetInfo(ZLM_METHOD_OF_FILE_CREATION, kCreatedByDownload);
    profile.SetInfo(ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE, 1);

    const double dt = run.intervalMs / 1000.0;
    for (int p = 0; p < run.probes; ++p) {
        qrv::ReadingWord* buffer = nullptr;
        if (!Check(profile.AllocateProbe(p, buffer) && buffer, "readings of " + run.file))
            return false;
        Noise noise(run.seed * 7919u + uint32_t(p) * 104729u);
        const double tau = run.timeConstant(p);
        const double lag = run.lag(p);
        double temperature = run.air(-lag);
        double humidity = 45.0;
        for (int32_t s = 0; s < run.samples; ++s) {
            const double t = s * dt - lag;
            const double air = run.air(t);
            if (p == run.humidityChannel) {
                // Relative humidity falls as the air around the logger heats up.
                const double target = std::clamp(45.0 * std::exp(-(air - 22.0) / 28.0), 0.5, 100.0);
                humidity += (target - humidity) * std::min(1.0, dt / 20.0);
                buffer[s] = qrv::EncodeHumidity(std::clamp(humidity + noise.next(0.3), 0.0, 100.0));
                continue;
            }
            temperature += (air - temperature) * std::min(1.0, dt / tau);
            buffer[s] = qrv::EncodeTemperature(temperature + noise.next(p == run.airChannel ? 0.6 : 0.15));
        }
        profile.FreeProbe(p, buffer, true);
        if (CProbeDocument* layout = profile.GetProbeDocument()) {
            layout->SetProbeEnabled(p, true);
            if (p == run.humidityChannel) {
                layout->SetChannelKind(p, 3);
                layout->SetProbeName(p, "Humidity");
            }
            if (p == run.airChannel) {
                layout->SetAirProbe(p, true);
                layout->SetProbeName(p, "Air");
            }
        }
    }
    return Check(profile.SaveAs(path.string()), "writing " + run.file) && StorePreviews(path);
}

std::vector<Run> Runs()
{
    std::vector<Run> runs;
    const double ambient = 22.0;
    const double speed = 72000.0 / 3600.0;  // mm per second at 1.2 m/min

    // Twelve panels of three thicknesses through the powder oven, with a
    // few minutes of cooling after the exit.
    Run panels;
    panels.file = "10234-17__Powder panels.qrv";
    panels.name = "Powder panels";
    panels.layout = kPanelLayout;
    panels.probes = 12;
    panels.intervalMs = 2000;
    panels.samples = 840;
    panels.start = OleDate(2026, 3, 12, 8, 15);
    panels.serial = "10234";
    panels.batch = "17";
    panels.notes = "Steel panels 1, 2 and 3 mm, white polyester powder";
    panels.air = [=](double t) { return ConveyorAir(t, 60.0, speed, ambient); };
    panels.timeConstant = [](int p) { return 90.0 + (p % 3) * 110.0; };
    panels.lag = [](int p) { return (p / 3) * 4.0; };
    panels.seed = 17;
    runs.push_back(panels);

    // A car body with 32 probes: thin roof panels to heavy sill sections.
    Run body;
    body.file = "10234-18__Car body 32 probes.qrv";
    body.name = "Car body 32 probes";
    body.layout = kBodyLayout;
    body.probes = 32;
    body.intervalMs = 5000;
    body.samples = 420;
    body.start = OleDate(2026, 3, 12, 10, 40);
    body.serial = "10234";
    body.batch = "18";
    body.notes = "Body-in-white, 32 probes, line speed 1.2 m/min";
    body.air = [=](double t) { return ConveyorAir(t, 120.0, speed, ambient); };
    body.timeConstant = [](int p) { return 70.0 + (p * 37 % 11) * 45.0; };
    body.lag = [](int p) { return (p % 8) * 12.0; };
    body.seed = 18;
    runs.push_back(body);

    // A batch oven: heating to 200 degrees, a 20-minute dwell, the burner
    // off and the door opened for cooling.
    Run batch;
    batch.file = "Batch oven dwell.qrv";
    batch.name = "Batch oven dwell";
    batch.layout = kPanelLayout;
    batch.probes = 16;
    batch.intervalMs = 3000;
    batch.samples = 1200;
    batch.start = OleDate(2026, 3, 13, 7, 5);
    batch.serial = "10234";
    batch.batch = "19";
    batch.notes = "Batch oven 2, rack of castings, dwell 20 min";
    batch.air = [=](double t) {
        if (t < 120)
            return ambient;
        if (t < 1320)
            return ambient + (200.0 - ambient) * (1.0 - std::exp(-(t - 120) / 300.0));
        if (t < 2520)
            return 200.0;
        return ambient + (200.0 - ambient) * std::exp(-(t - 2520) / 400.0);
    };
    batch.timeConstant = [](int p) { return p == 0 ? 20.0 : 150.0 + (p % 5) * 120.0; };
    batch.lag = [](int) { return 0.0; };
    batch.airChannel = 0;
    batch.seed = 19;
    runs.push_back(batch);

    // A run with a humidity channel: ten product probes, the air and the
    // relative humidity of the air.
    Run humid;
    humid.file = "Humidity run.qrv";
    humid.name = "Humidity run";
    humid.layout = kPanelLayout;
    humid.probes = 12;
    humid.intervalMs = 2000;
    humid.samples = 780;
    humid.start = OleDate(2026, 3, 14, 13, 30);
    humid.serial = "20877";
    humid.batch = "3";
    humid.notes = "Powder line with the humidity sensor on channel 12";
    humid.air = [=](double t) { return ConveyorAir(t, 60.0, speed, 24.0); };
    humid.timeConstant = [](int p) { return p == 10 ? 15.0 : 100.0 + (p % 4) * 80.0; };
    humid.lag = [](int p) { return (p % 5) * 3.0; };
    humid.airChannel = 10;
    humid.humidityChannel = 11;
    humid.seed = 3;
    runs.push_back(humid);
    return runs;
}

}  // namespace

// Writes the folder settings of the program for the example library.
int WriteRunSettings(const fs::path& examples, const fs::path& data)
{
    qrv::CProductIdentity identity;
    if (!identity.Load()) {
        std::fprintf(stderr, "examplegen: %s\n", identity.error().c_str());
        return 1;
    }
    qrv::registry::Registry::instance().configure(identity.LocalRegistryName());
    qrv::SetSettingsRoots(identity.LocalRegistryName(), identity.GlobalRegistryLocation());
    const char* dataFolders[] = {nullptr, nullptr, "Images", nullptr, nullptr, "Overlays", "TarvelCurves",
                                 "ToleranceBands", nullptr, "Import", "HTML", "Export"};
    bool ok = true;
    for (const LibraryFolder& f : kFolders)
        ok = qrv::WriteSettingString("Path", std::to_string(f.setting), (examples / f.name).string() + "/") && ok;
    for (int n = 0; n < 12; ++n) {
        if (!dataFolders[n])
            continue;
        std::error_code ec;
        fs::create_directories(data / dataFolders[n], ec);
        ok = qrv::WriteSettingString("Path", std::to_string(n), (data / dataFolders[n]).string() + "/") && ok;
    }
    if (!ok)
        std::fprintf(stderr, "examplegen: the settings could not be written\n");
    return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    static const char kUsage[] =
        "usage: examplegen <output folder>\n"
        "       examplegen --settings <example folder> <data folder>\n"
        "       examplegen --help\n"
        "The first form writes the example library into the output folder; the second points the library\n"
        "folders of the program's settings at the example library and the other data folders at the data folder.\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--settings")
        return WriteRunSettings(fs::absolute(argv[2]), fs::absolute(argv[3]));
    // An option it does not know is no folder name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The previews are drawn off screen.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication gui(argc, argv);
    const fs::path root = fs::absolute(argv[1]);
    std::error_code ec;
    for (const LibraryFolder& f : kFolders) {
        fs::create_directories(root / f.name, ec);
        if (ec) {
            std::fprintf(stderr, "examplegen: cannot create %s: %s\n", (root / f.name).c_str(), ec.message().c_str());
            return 1;
        }
    }

    // Library paths resolve through the folder settings: point them at the
    // output, in a settings file of the generator's own.
    const fs::path settings = fs::temp_directory_path() / ("examplegen-" + std::to_string(::getpid()));
    fs::create_directories(settings);
    qrv::registry::Registry::instance().setFiles(settings / "user.reg", settings / "machine.reg", false);
    for (const LibraryFolder& f : kFolders)
        qrv::WriteSettingString("Path", std::to_string(f.setting), (root / f.name).string() + "/");

    qrv::CProductIdentity identity;
    const std::string productTitle = identity.Load() ? identity.ProductName() : std::string("Curaval");
    // The product's features decide which previews a save stores.
    if (identity.IsLoaded())
        qrv::SetFeatureQuery([&identity](int n) { return n >= 0 && n <= 30 && identity.GetModeFlag(unsigned(n)); });

    bool ok = WriteOven(root) && WritePaintType(root);
    const std::vector<std::string> panelNames = {"Panel 1 mm top", "Panel 1 mm mid", "Panel 1 mm bottom",
                                                 "Panel 2 mm top", "Panel 2 mm mid", "Panel 2 mm bottom",
                                                 "Panel 3 mm top", "Panel 3 mm mid", "Panel 3 mm bottom",
                                                 "Bracket",        "Air",            "Frame"};
    std::vector<std::string> bodyNames;
    const char* parts[] = {"Roof", "Bonnet", "Door FL", "Door FR", "Door RL", "Door RR", "Sill L", "Sill R"};
    for (int row = 0; row < 4; ++row)
        for (const char* part : parts)
            bodyNames.push_back(std::string(part) + " " + std::to_string(row + 1));
    ok = ok && WriteProbeLayout(root, kPanelLayout, 12, panelNames);
    ok = ok && WriteProbeLayout(root, kBodyLayout, 32, bodyNames);
    ok = ok && WriteTemplate(root) && WriteDefaultTemplate(root);
    for (const Run& run : Runs())
        ok = ok && WriteProfile(root, run, productTitle);
    fs::remove_all(settings, ec);
    return ok ? 0 : 1;
}
