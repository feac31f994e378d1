// Profiles and library documents for the graph tests, built in memory from
// closed-form curves, and the targets the graphs draw into: an image at a
// fixed resolution, and a recording device context that keeps every text
// with the height of its font.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/doctypes.h"
#include "data/readingword.h"
#include "data/srcdoc.h"
#include "graph/host/headlessgraphhost.h"
#include "graph/twod/graph2d.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/settings.h"
#include "tests/data/profile/libraryfiles.h"
#include "tests/support/tempdir.h"

namespace graphtest {

using qrv::ReadingWord;

inline ReadingWord T(double celsius) { return qrv::EncodeTemperature(celsius); }

// Probe colours and the view of the render tests.
constexpr qrv::Colour kRed = qrv::rgb(255, 0, 0);
constexpr qrv::Colour kBlue = qrv::rgb(0, 0, 255);
constexpr qrv::Colour kGreen = qrv::rgb(0, 160, 0);
inline const qrv::Rect kView{0, 0, 640, 480};

// The English texts of every string table (strings.tsv and strings.*.tsv).
inline const std::map<int, std::string>& englishStrings()
{
    static const std::map<int, std::string> table = [] {
        std::map<int, std::string> t;
        for (const char* name : {"strings.tsv", "strings.graph.tsv", "strings.graph2.tsv", "strings.graph3.tsv", "strings.graph4.tsv"}) {
            std::ifstream in(std::string(QRV_SOURCE_DIR) + "/lang/resources/" + name);
            std::string line;
            while (std::getline(in, line)) {
                if (line.empty() || line[0] == '#' || line.rfind("id\t", 0) == 0)
                    continue;
                const size_t a = line.find('\t');
                const size_t b = line.find('\t', a + 1);
                if (a == std::string::npos)
                    continue;
                t[std::atoi(line.c_str())] = line.substr(a + 1, b == std::string::npos ? b : b - a - 1);
            }
        }
        return t;
    }();
    return table;
}

// Settings in a private folder for the whole test program, texts from the
// tables, the C locale for dates and numbers.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (m_dir.path() / "machine").c_str(), 1);
        ::setenv("LC_ALL", "C", 1);
        qrv::SetStringLoader([](int id) {
            const auto it = englishStrings().find(id);
            return it == englishStrings().end() ? std::string() : it->second;
        });
        qrv::SetFeatureQuery([](int) { return true; });
    }

private:
    TempDir m_dir;
};

struct ProfileSpec {
    int32_t interval = 1000;
    int32_t ovenStart = 0;
    double startDate = 0;  // automation date of the run's start, 0: none
    std::vector<std::vector<ReadingWord>> probes;
    std::vector<qrv::Colour> colours;  // per probe, own colours
};

inline std::vector<ReadingWord> curve(int n, const std::function<double(int)>& f)
{
    std::vector<ReadingWord> v(static_cast<size_t>(n));
    for (int s = 0; s < n; ++s)
        v[size_t(s)] = T(f(s));
    return v;
}

// Fills a new profile (or band, or reference curve) with the spec's readings.
inline void fill(CProfileDocument& doc, int type, const ProfileSpec& spec)
{
    ASSERT_TRUE(doc.InitNew(type, "graph", 0, 0, 0));
    const int32_t n = spec.probes.empty() ? 0 : int32_t(spec.probes[0].size());
    doc.SetProbeCount(int(spec.probes.size()));
    doc.SetSampleInterval(spec.interval);
    doc.SetOvenStartSample(spec.ovenStart);
    doc.SetSampleCount(n);
    for (size_t p = 0; p < spec.probes.size(); ++p)
        doc.SetStructValue(18, int(p), spec.probes[p].data(), int(spec.probes[p].size() * 4));
    if (spec.startDate != 0)
        doc.SetDateTime(ZLM_START_RUN_DATE_TIME, spec.startDate);
    doc.ReloadCachedValues();
    if (CProbeDocument* layout = doc.GetProbeDocument())
        for (size_t p = 0; p < spec.colours.size(); ++p)
            layout->SetProbeColour(int(p), 1, spec.colours[p]);
    doc.AllocZoomTable(0);
}

// A document container holding a new profile.
inline std::unique_ptr<CSrcDoc> profileDoc(const ProfileSpec& spec, int type = kDocProfile)
{
    auto doc = std::make_unique<CSrcDoc>();
    EXPECT_TRUE(doc->CreateSubDocument(type));
    auto* profile = dynamic_cast<CProfileDocument*>(doc->GetSubDocument());
    EXPECT_NE(profile, nullptr);
    if (profile)
        fill(*profile, type, spec);
    return doc;
}

inline CProfileDocument& profileOf(CSrcDoc& doc) { return *dynamic_cast<CProfileDocument*>(doc.GetSubDocument()); }

// An image at 96 dpi with a device context over it.
struct Canvas {
    explicit Canvas(int w = 640, int h = 480) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        target = std::make_unique<qrv::gdi::PainterTarget>(&image);
        dc = std::make_unique<qrv::gdi::DC>(*target, qrv::gdi::DeviceInfo::Image(image, 96));
    }
    qrv::Colour At(int x, int y) const
    {
        const QRgb v = image.pixel(x, y);
        return qrv::rgb(qRed(v), qGreen(v), qBlue(v));
    }
    // Rows of column x (within [top, bottom]) that hold the colour.
    std::vector<int> RowsOf(int x, qrv::Colour c, int top, int bottom) const
    {
        std::vector<int> rows;
        for (int y = std::max(0, top); y <= std::min(bottom, image.height() - 1); ++y)
            if (At(x, y) == c)
                rows.push_back(y);
        return rows;
    }
    void Finish() { target->End(); }

    QImage image;
    std::unique_ptr<qrv::gdi::PainterTarget> target;
    std::unique_ptr<qrv::gdi::DC> dc;
};

// A recording target that also keeps the pixel height of every text's font
// and the rectangle each text covers.
class TextRecorder : public qrv::gdi::RecordingTarget {
public:
    struct Label {
        QString text;
        QPoint at;
        int height;
        int width;
        qrv::Colour colour;
        QRect box;  // device units: the advance by ascent and descent, turned as drawn
        std::optional<QRect> clip;  // what the text is cut to, when it is
    };
    void Text(const qrv::gdi::TextRun& t, const qrv::gdi::DrawState& st) override
    {
        RecordingTarget::Text(t, st);
        const QFontMetrics m(t.font);
        texts.push_back(
            {t.text, t.reference, m.height(), m.horizontalAdvance(t.text), st.textColour, boxOf(t), t.clipRect});
    }
    static QRect boxOf(const qrv::gdi::TextRun& t)
    {
        const QFontMetricsF m(t.font);
        const QRectF upright(0, -m.ascent(), m.horizontalAdvance(t.text), m.ascent() + m.descent());
        QTransform turn;
        turn.translate(t.origin.x(), t.origin.y());
        turn.rotate(-t.angle);
        return turn.mapRect(upright).toRect();
    }
    const Label* Find(const QString& s) const
    {
        for (const auto& t : texts)
            if (t.text == s)
                return &t;
        return nullptr;
    }
    std::vector<Label> texts;
};

// Paints a graph the way the view does: text layout first, then the paint.
// On a screen device the paint goes through an off-screen buffer, which
// keeps pixels only: a recording target is drawn into straight (`direct`).
inline void paint(CGraph& graph, qrv::gdi::DC& dc, CSrcDoc* doc, qrv::Rect rect, int flag = 0, int lineHeight = 14,
                  bool direct = false)
{
    graph.SetTextLayout(nullptr, lineHeight, 2);
    if (direct || !dc.Target().HasPixels()) {
        graph.SetPlotRect(rect);
        graph.Draw(&dc, doc, flag);
    } else {
        graph.Paint(dc, doc, rect, flag);
    }
}

}  // namespace graphtest
