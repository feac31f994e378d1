// Graph views over profiles built in memory, and a graph that records what
// its view hands it.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/ovendocument.h"
#include "graph/base/graph.h"
#include "graph/threed/graph3d.h"
#include "lang/languagelibrary.h"
#include "tests/graph/threed/camera3d.h"
#include "tests/graph/twod/graphtest.h"
#include "views/graphview/graphview.h"

namespace graphviewtest {

// Every call a view makes on its graph, as text ("RDown 10 20").
class RecordingGraph : public CGraph {
public:
    RecordingGraph(qrv::graph::IGraphHost* view, std::vector<std::string>& log) : CGraph(view), m_log(log)
    {
        m_log.push_back("Made");
    }
    static constexpr int kOwnCommand = 40001;

    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override
    {
        if (id != kOwnCommand)
            return false;
        if (msg.IsUpdate())
            msg.ui->Enable(true);
        else
            m_log.push_back("Command " + std::to_string(id));
        return true;
    }
    void OnLButtonDown() override { m_log.push_back("LDown"); }
    void OnLButtonUp(int cancel) override { m_log.push_back("LUp " + std::to_string(cancel)); }
    void OnMouseMove(int x, int y) override { m_log.push_back("Move " + xy(x, y)); }
    void OnRButtonDown(int x, int y) override { m_log.push_back("RDown " + xy(x, y)); }
    void OnRButtonHeld(int x, int y) override { m_log.push_back("RHeld " + xy(x, y)); }
    void OnRButtonUp(int x, int y) override { m_log.push_back("RUp " + xy(x, y)); }
    void OnKeyDown(unsigned key, unsigned, unsigned) override { m_log.push_back("Key " + std::to_string(key)); }
    void OnChar(unsigned, unsigned, unsigned) override {}
    void AutoPan(int dx, int dy) override { m_log.push_back("Pan " + xy(dx, dy)); }

    double rotation = 0;

private:
    static std::string xy(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    std::vector<std::string>& m_log;
};

// Registers a recording graph for each of the types while it lives; the
// types it replaced are unregistered again afterwards.
class RecordingKinds {
public:
    explicit RecordingKinds(std::initializer_list<int> types) : m_types(types)
    {
        for (int type : m_types) {
            const GraphKind* before = FindGraphKind(type);
            m_before.push_back(before ? std::optional<GraphKind>(*before) : std::nullopt);
            GraphKind kind;
            kind.create = [this](qrv::graph::IGraphHost* view, bool) -> std::unique_ptr<CGraph> {
                return std::make_unique<RecordingGraph>(view, log);
            };
            kind.getRotation = [](CGraph& g) { return static_cast<RecordingGraph&>(g).rotation; };
            kind.setRotation = [](CGraph& g, double r) { static_cast<RecordingGraph&>(g).rotation = r; };
            RegisterGraphKind(type, kind);
        }
    }
    ~RecordingKinds()
    {
        for (size_t i = 0; i < m_types.size(); ++i) {
            if (m_before[i])
                RegisterGraphKind(m_types[i], *m_before[i]);
            else
                UnregisterGraphKind(m_types[i]);
        }
    }
    std::vector<std::string> log;

private:
    std::vector<int> m_types;
    std::vector<std::optional<GraphKind>> m_before;
};

// Takes the kind of a graph type out of the program while it lives.
class WithoutKind {
public:
    explicit WithoutKind(int type) : m_type(type)
    {
        if (const GraphKind* kind = FindGraphKind(type))
            m_before = *kind;
        UnregisterGraphKind(type);
    }
    ~WithoutKind()
    {
        if (m_before)
            RegisterGraphKind(m_type, *m_before);
    }

private:
    int m_type;
    std::optional<GraphKind> m_before;
};

// The language library of `languageId` in force while it lives (menus, tool
// bars and texts); afterwards the English texts of the tables again.
class WithLanguage {
public:
    explicit WithLanguage(uint16_t languageId) : m_manager(&m_settings, QRV_BIN_DIR)
    {
        loaded = m_manager.LoadLanguageLibrary(languageId).requestedLoaded;
        qrv::SetCurrentLanguageManager(&m_manager);
        qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
    }
    ~WithLanguage()
    {
        qrv::SetCurrentLanguageManager(nullptr);
        qrv::SetStringLoader([](int id) {
            const auto it = graphtest::englishStrings().find(id);
            return it == graphtest::englishStrings().end() ? std::string() : it->second;
        });
    }
    bool loaded = false;

private:
    class NoLanguageSettings : public qrv::ILanguageSettings {
    public:
        std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
        void WriteStoredLanguageId(uint32_t) override {}
    };
    NoLanguageSettings m_settings;
    qrv::CLanguageManager m_manager;
};

// A profile of four probes heating up over ten minutes, one sample a second.
inline std::unique_ptr<CSrcDoc> heatingProfile(int samples = 600)
{
    graphtest::ProfileSpec spec;
    for (int p = 0; p < 4; ++p)
        spec.probes.push_back(
            graphtest::curve(samples, [p](int s) { return 20 + (160 + 10 * p) * (1 - std::exp(-s / (90.0 + 20 * p))); }));
    return graphtest::profileDoc(spec);
}

constexpr qrv::Colour kZone1 = qrv::rgb(200, 40, 40);
constexpr qrv::Colour kZone2 = qrv::rgb(40, 160, 40);

inline QRgb rgbOf(qrv::Colour c) { return qRgb(qrv::redOf(c), qrv::greenOf(c), qrv::blueOf(c)); }

// Two probes, cold (50 degrees) for the first half of the run and hot (250)
// after, in an oven of two zones coloured kZone1 and kZone2 (its files in
// `dir`).
inline std::unique_ptr<CSrcDoc> ovenRun(const TempDir& dir)
{
    graphtest::ProfileSpec spec;
    for (int p = 0; p < 2; ++p)
        spec.probes.push_back(graphtest::curve(1000, [](int s) { return s < 500 ? 50.0 : 250.0; }));
    auto doc = graphtest::profileDoc(spec);
    const std::string setup = libraryfiles::writeOvenAndSetup(dir.path(), {1000, 2000}, 36000);
    EXPECT_TRUE(graphtest::profileOf(*doc).AttachLink(0, setup));
    doc->GetOvenDocument()->SetZoneColour(1, kZone1, 1);
    doc->GetOvenDocument()->SetZoneColour(2, kZone2, 1);
    return doc;
}

// The two looks at ovenRun's scene the 3-D view tests check: from below the
// floor with the zone bands on, and from above onto the surface.
struct SceneCamera {
    const char* name;
    double tilt, height;
    int zone;  // the "3D Zone" option
};
inline constexpr SceneCamera kSceneCameras[] = {{"below, zone bands", -20, 0, 1}, {"above, surface", 40, 120, 0}};

// The camera and options the next 3-D graph starts with.
inline void useCamera(const SceneCamera& c)
{
    for (const char* key : {"3D Style", "3D Wire Frame", "3D Add Key", "3D Title", "Thermobars"})
        qrv::WriteSettingInt("Graph Options", key, 0);
    qrv::WriteSettingInt("Graph Options", "3D Zone", c.zone);
    camera3d::camera(c.tilt, 0, c.height);
}

// ovenRun's scene in a 640 x 480 picture, top-left at the picture's origin,
// at the places the graph's camera puts them: from below the zone bands in
// the oven's colours and no floor beyond the probes; from above the surface
// blue where cold and red where hot.
inline void expectSceneColours(const QImage& shot, C3DGraph& g, const SceneCamera& c)
{
    using camera3d::project;
    if (c.zone) {
        const C3DSurface& s = g.Surface();
        ASSERT_EQ(s.ZoneStarts().size(), 3u);
        const double x1 = (s.ZoneStarts()[0] + s.ZoneStarts()[1]) / 2;
        const double x2 = (s.ZoneStarts()[1] + s.ZoneStarts()[2]) / 2;
        for (double y : {-30.0, 0.0, 30.0}) {
            EXPECT_EQ(shot.pixel(project(g, {x1, y, -10}, 640, 480)), rgbOf(kZone1)) << y;
            EXPECT_EQ(shot.pixel(project(g, {x2, y, -10}, 640, 480)), rgbOf(kZone2)) << y;
        }
        EXPECT_EQ(shot.pixel(project(g, {x2, 150, -10}, 640, 480)), qRgb(255, 255, 255));
    } else {
        const QRgb cold = shot.pixel(project(g, {-100, 0, 50}, 640, 480));
        const QRgb hot = shot.pixel(project(g, {100, 0, 250}, 640, 480));
        EXPECT_GT(qBlue(cold), qRed(cold));
        EXPECT_GT(qRed(hot), qBlue(hot));
        EXPECT_GT(qRed(hot), qRed(cold));
    }
}

// A view of a document, sized and shown offscreen, past its initial update.
inline std::unique_ptr<CViewGraphContainer> makeView(CSrcDoc* doc, QSize size = {800, 500})
{
    auto view = std::make_unique<CViewGraphContainer>(ViewContext{doc, nullptr, nullptr});
    view->resize(size);
    view->show();
    view->OnInitialUpdate();
    QApplication::processEvents();
    return view;
}

inline bool execute(CViewGraphContainer& view, int id)
{
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    return view.OnCmdMsg(id, msg);
}

inline qrv::cmd::CmdUI update(CViewGraphContainer& view, int id)
{
    qrv::cmd::CmdUI ui;
    ui.id = id;
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Update(ui);
    ui.handled = view.OnCmdMsg(id, msg);
    return ui;
}

}  // namespace graphviewtest
