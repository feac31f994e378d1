// The 2-D graph's data layers: probe curves with the dots of asynchronous
// readings, overlay profiles and reference cure curves of the template,
// tolerance bands of sections or of two curves, cumulative cure curves and
// the Delta-T shading.
#include "graph/twod/graph2d.h"

#include <QImage>

#include <algorithm>
#include <cmath>

#include "data/doctypes.h"
#include "data/samplereader.h"
#include "data/srcdoc.h"
#include "graph/base/printsettings.h"
#include "graph/drawing/antialiaspainter.h"
#include "graph/drawing/styledline.h"
#include "platform/gdi/dc.h"
#include "settings/settings.h"

namespace gdi = qrv::gdi;
using qrv::Point;
using qrv::Rect;
using qrv::ReadingWord;

namespace {

// The band pattern: eight rows of an 8 x 8 monochrome bitmap; clear bits take
// the text colour, set bits the background colour.
constexpr uint8_t kBandRows[8] = {0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55};

QRgb toRgb(qrv::Colour c) { return qRgb(qrv::redOf(c), qrv::greenOf(c), qrv::blueOf(c)); }

// The band brush in the DC's text and background colours; on a printer the
// diagonal cross hatch in the text colour.
gdi::Brush bandBrush(gdi::DC& dc)
{
    if (dc.IsPrinting())
        return gdi::Brush::Hatched(gdi::HatchStyle::DiagCross, dc.GetTextColor());
    // Both colours are read from the DC now, so callers must set the text colour before they ask
    // for the brush.
    QImage image(8, 8, QImage::Format_RGB32);
    const QRgb fore = toRgb(dc.GetTextColor()), back = toRgb(dc.GetBkColor());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, (kBandRows[y] >> (7 - x)) & 1 ? back : fore);
    return gdi::Brush::Pattern(image);
}

bool validOfKind(ReadingWord w, int excluded)
{
    return qrv::IsValidReading(w) && int(qrv::ReadingKind(w)) != excluded;
}

}  // namespace

int C2DGraph::RowOf(ReadingWord word) const
{
    // The kind of a reading is also the number of its axis, so readings of different kinds are
    // each placed on their own scale.
    return m_plot.YValueToPixel(float(qrv::DecodeReadingValue(word)), int(qrv::ReadingKind(word)));
}

C2DGraph::SampleWalk C2DGraph::MakeWalk(CSampleReader& reader, bool plusOneEnd, int widthForStep) const
{
    // Picks the samples a curve visits for the current time window. Callers must test ok, which is
    // not set here when the axes rectangle has no width.
    SampleWalk walk;
    walk.s0 = reader.SecondsToSample(m_plot.GetXStart());
    walk.s1 = reader.SecondsToSample(m_plot.GetXEnd()) + (plusOneEnd ? 1 : 0);
    const int width = m_rectAxes.width();
    if (width <= 0)
        return walk;
    // The difference is formed in 64 bits, since two distant sample numbers could overflow 32. The
    // step then comes to about one sample per pixel column: 36000 samples on 800 columns give 45.
    const int64_t span = int64_t(walk.s1) - walk.s0;
    walk.step = int32_t(std::max<int64_t>(1, span / width));
    if (m_pDC && m_pDC->IsPrinting()) {
        walk.width = std::max(1, qrv::graph::ReadPrintLineThickness());
        walk.solid = qrv::graph::ReadPrintSolidLines() != 0;
    }
    // Broken lines need points further apart, or the pattern would be lost between them. For a
    // width of 800, a pen of 4 and widthForStep 10 there are 20 columns, so 36000 samples give a
    // step of 1800 + 2.
    if (!walk.solid) {
        const int columns = std::max(1, width / std::max(1, walk.width * widthForStep));
        walk.step = int32_t(std::max<int64_t>(walk.step, span / columns + 2));
    }
    walk.ok = true;
    return walk;
}

// --------------------------------------------------------------- probe curves

void C2DGraph::DrawProfileCurves(CProfileDocument* P, int index)
{
    // Index 0 is the graph's own profile. Any other index marks an overlay, which is drawn dashed
    // and darkened.
    if (!P || !m_pDC)
        return;
    gdi::DC& dc = *m_pDC;
    CSubDocument::PreserveModified keep(*P);
    CSampleReader reader(*P);
    const bool asynch = !P->GetAsynchBlocks().empty();
    CProbeDocument* L = P->GetProbeDocument();

    // Drawn ahead of the curves so that the curves lie on top of it.
    DrawResultMarkup(P, 0);

    const SampleWalk walk = MakeWalk(reader, false, 1);
    if (!walk.ok)
        return;
    const bool printing = dc.IsPrinting();
    if (printing && dc.GetDeviceCaps(gdi::Cap::NumColours) == 2)
        dc.SetROP2(gdi::Rop2::CopyPen);

    // The reduced curves of this window, when the lines are solid. A cache
    // that checks the readings themselves needs no word of the document's
    // changes, only the sample times the columns are cut by.
    CCurveColumnCache& curves = CurveCache();
    CCurveColumnCache::Window key;
    if (curves.ContentChecked())
        key.generation = uint64_t(uint32_t(reader.GetStartOffset())) << 32 | uint32_t(P->GetSampleInterval());
    else
        key.generation = m_pView ? m_pView->DocumentGeneration() : 0;
    key.axes = m_rectAxes;
    // The key holds what the position of a point depends on: the time window, the top and bottom
    // of each axis from slot 4 on (axis 1 uses 6 and 7), the sample range and the excluded kind. A
    // new setting that moves or hides points has to be added here, or old curves could be shown.
    key.values[0] = m_plot.GetXStart();
    key.values[1] = m_plot.GetXEnd();
    for (int a = 0; a < CGraphPlotArea::kAxes; ++a) {
        key.values[4 + 2 * a] = m_plot.GetTop(a);
        key.values[5 + 2 * a] = m_plot.GetBottom(a);
    }
    key.s0 = walk.s0;
    key.s1 = walk.s1;
    key.excludedKind = m_nExcludedKind;
    curves.Use(key);

    CAntiAliasPainter painter;
    std::vector<CColumnSpan> spans;
    // The columns depend on the window and not on the probe, so they are cut once, at the first
    // curve missing from the cache, and then shared by the other probes.
    bool cut = false;
    const int probes = P->GetProbeCount();
    for (int i = 0; i < probes; ++i) {
        // Without a probe document no probe counts as disabled, and the hidden setting alone
        // decides.
        if ((L && !L->IsProbeEnabled(i)) || IsProbeHidden(i))
            continue;
        int style = (i % 10) + 1;
        const int w0 = walk.width;
        // A dew point probe gets twice the width. On screen this also takes it out of smoothing,
        // which is limited to widths up to 1.
        int w = P->IsDewPointProbe(i) ? 2 * w0 : w0;
        const bool overlay = index != 0;
        if (overlay)
            style = 2;
        // Overlays are dashed even when solid lines are chosen, so they miss the cache and take
        // the direct walk below.
        const bool dashed = !walk.solid || overlay;
        const bool smooth = m_bSmoothLines && !printing && w <= 1;
        int flag = 0;
        // Without a probe document the colours come from settings 4 to 19 and repeat after 16
        // probes: probe 17 uses setting 5.
        qrv::Colour c = L ? L->GetProbeColour(i, flag) : qrv::GetColourSetting((i % 16) + 4);
        // A quarter of each channel makes an overlay darker than the same probe of the main
        // profile: 200 becomes 50.
        if (overlay)
            c = qrv::rgb(qrv::redOf(c) / 4, qrv::greenOf(c) / 4, qrv::blueOf(c) / 4);

        int32_t pattern[8];
        const int32_t count = CStyledLine::MakePattern(pattern, false, w + 1, style);
        CStyledLine line(&dc, pattern, count);
        const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, w, c));
        const gdi::Brush oldBrush = dc.SelectBrush(gdi::Brush(c));

        auto pointOf = [&](int32_t k, ReadingWord word) {
            return Point{m_plot.XValueToPixel(float(reader.SampleToSeconds(k))), RowOf(word)};
        };

        if (!dashed) {
            uint64_t stamp = 0;
            if (curves.ContentChecked()) {
                size_t words = 0;
                const ReadingWord* data = P->PeekProbeReadings(i, words);
                // The sample count is held at 0 before the cast, since a negative count would
                // become a huge size. ReduceProbe applies the same limit, so the stamp and the
                // curve cover the same readings.
                stamp = curves.Stamp(data, std::min(words, size_t(std::max(0, P->GetSampleCount()))),
                                     P->GetProbeShift(i), P->ProbeReadingsStamp(i));
            }
            const CCurveRuns* runs = curves.Find(P, i, stamp);
            // A miss reduces the probe straight into the cache entry, and the drawing below then
            // works alike for old and new curves.
            if (!runs) {
                if (!cut) {
                    CutWalkColumns(*P, reader.GetStartOffset(), walk, spans);
                    cut = true;
                }
                CCurveRuns& fresh = curves.Store(P, i, stamp);
                ReduceProbe(*P, i, spans, stamp, fresh);
                runs = &fresh;
            }
            for (size_t r = 0; r < runs->RunCount(); ++r) {
                int32_t n = 0;
                const Point* pts = runs->Run(r, n);
                // A run of one point has no line to draw.
                if (n < 2)
                    continue;
                if (smooth)
                    painter.Polyline(dc, pts, n, c);
                else
                    dc.Polyline(pts, n);
                // The footprint is given the same points that were drawn, so it has to be filled
                // for cached curves too.
                m_footprint.AddPolyline(pts, n);
            }
        } else {
            reader.SelectProbe(i);
            dc.BeginPath();
            bool inRun = false;
            Point last{};
            // Starts one sample before the window so that the line enters from the left edge
            // instead of beginning inside it. The counter has 64 bits because adding the step near
            // the largest sample number could overflow.
            for (int64_t k = int64_t(walk.s0) - 1; k <= walk.s1; k += walk.step) {
                const ReadingWord word = reader.GetReading(int32_t(k));
                // An invalid or excluded reading ends the run, which leaves a gap instead of a
                // line across it.
                if (!validOfKind(word, m_nExcludedKind)) {
                    inRun = false;
                    continue;
                }
                const Point p = pointOf(int32_t(k), word);
                if (!inRun) {
                    line.MoveTo(p);
                    // A segment of no length enters the run's first point, so that a lone reading
                    // also counts in the footprint.
                    m_footprint.AddSegment(p, p);
                    inRun = true;
                } else {
                    m_footprint.AddSegment(last, p);
                    line.LineTo(p);
                }
                last = p;
            }
        }

        if (asynch) {
            // Each asynchronous reading as a dot at its own time.
            dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, w0, c));
            // A line width of 1 gives a radius of 3 and a dot 7 pixels wide; the + 1 below is
            // there because the right and bottom edges of the rectangle are not part of the shape.
            const int d = w0 + 2;
            // Sample number times interval gives milliseconds, like t. With oven start at sample
            // 20 and an interval of 500, a reading at 12500 is placed at (12500 - 10000) / 1000 =
            // 2.5 s.
            const int64_t ovenStart = int64_t(P->GetOvenStartSample()) * P->GetSampleInterval();
            ForEachAsynchReading(*P, i, [&](int64_t t, ReadingWord word) {
                if (!validOfKind(word, m_nExcludedKind))
                    return;
                const int x = m_plot.XValueToPixel(float(double(t - ovenStart) / 1000.0));
                const int y = RowOf(word);
                dc.Ellipse(Rect{x - d, y - d, x + d + 1, y + d + 1});
                if (smooth)
                    painter.Ellipse(dc, x + d, y + d, x - d, y - d, qrv::rgb(255, 255, 255));
            });
        }

        // The path opened for the dashed line stays open while the dots are drawn and is ended and
        // stroked here. The solid branch opens none, hence the test.
        if (dashed) {
            dc.EndPath();
            StrokePathWithPen(c, dc, w, false);
        }
        dc.SelectPen(oldPen);
        dc.SelectBrush(oldBrush);
        w = w0;
    }
}

void C2DGraph::CutWalkColumns(CProfileDocument& P, int32_t startOffset, const SampleWalk& walk,
                              std::vector<CColumnSpan>& spans) const
{
    // The interval is in milliseconds and the axis in seconds: at an interval of 500 and an offset
    // of 10, sample 30 lies at 10 s. The range begins one sample early, like the dashed walk, so
    // both kinds of line enter at the left edge.
    const double interval = P.GetSampleInterval();
    const CGraphAxisMap& map = m_plot.AxisMap();
    CutColumns(int64_t(walk.s0) - 1, walk.s1,
               [&](int64_t k) { return map.XToPixel(float(interval * (double(k) - startOffset) / 1000.0)); }, spans);
}

void C2DGraph::ReduceProbe(CProfileDocument& P, int probe, const std::vector<CColumnSpan>& spans, uint64_t stamp,
                           CCurveRuns& out)
{
    // Sample k holds the reading at k less the probe's shift, as the sample
    // reader gives it; the readings are read in place.
    CCurveReduction r;
    // The call also fills in the number of words, so the limit on the next line has to come after
    // it.
    r.data = P.PeekProbeReadings(probe, r.words);
    r.words = std::min(r.words, size_t(std::max(0, P.GetSampleCount())));
    r.shift = P.GetProbeShift(probe);
    r.excludedKind = m_nExcludedKind;
    r.map = &m_plot.AxisMap();
    // The summary is kept in the cache under the probe and its stamp. Without readings there is
    // none, and ReduceCurve gets a null pointer.
    const CReadingSummary* summary = r.data ? &CurveCache().Summary(&P, probe, r.data, r.words, stamp) : nullptr;
    ReduceCurve(r, spans, summary, out);
}

// ------------------------------------------------------------ computed curves

void C2DGraph::DrawComputedCurves()
{
    // Draws one cumulative curve per enabled probe on axis 9 and then marks where the last of them
    // passed 100. The probe document is required because it supplies the colours and the enabled
    // state.
    if (!m_bComputedCurves || !m_pDoc || !m_pDC)
        return;
    CProfileDocument* P = m_pDoc->GetProfileDocument();
    CProbeDocument* L = P ? P->GetProbeDocument() : nullptr;
    if (!L)
        return;
    gdi::DC& dc = *m_pDC;
    CSubDocument::PreserveModified keep(*P);
    // The cure axis gets its window before the curves are placed on it.
    MapSecondAxis();
    CSampleReader reader(*P);
    const SampleWalk walk = MakeWalk(reader, false, 1);
    if (!walk.ok)
        return;
    const bool printing = dc.IsPrinting();
    // The latest sample at which a curve first passed 100, or -1 if none did.
    int32_t R = -1;
    int width = walk.width;
    CAntiAliasPainter painter;
    const auto point = [&](int32_t k, double v) {
        return Point{m_plot.XValueToPixel(float(reader.SampleToSeconds(k))), m_plot.YValueToPixel(float(v), 9)};
    };
    for (int i = 0; i < P->GetProbeCount(); ++i) {
        if (!L->IsProbeEnabled(i))
            continue;
        int b = 0, y = 0;
        int style = 0, unit = walk.width;
        // The packed option sets the style on screen and for solid printing, but the width on
        // screen alone. With b = 1 and y = 2 the width is 2 and the pattern unit 3. Printing with
        // broken lines gives each probe a style from 1 to 10 instead.
        if (!printing || walk.solid) {
            P->GetPackedOption(1, b, y);
            style = y;
            if (!printing) {
                width = b + 1;
                unit = y != 0 ? b + 2 : b + 1;
            }
        } else {
            style = (i % 10) + 1;
        }
        const bool smooth = !printing && width == 1 && walk.solid && style == 0 && m_bSmoothLines;
        int flag = 0;
        const qrv::Colour c = L->GetProbeColour(i, flag);
        int32_t pattern[8];
        const int32_t count = CStyledLine::MakePattern(pattern, false, unit, style);
        CStyledLine line(&dc, pattern, count);
        dc.BeginPath();
        bool first = true, crossed = false;
        Point last;
        for (int64_t k = int64_t(walk.s0) - 1; k <= walk.s1; k += walk.step) {
            const double v = P->GetCurveValue(i, int32_t(k));
            // Tested at the visited samples alone, so the crossing is found to within one step.
            // Taking the maximum over the probes keeps the slowest one.
            if (!crossed && v > 100) {
                R = std::max(R, int32_t(k));
                crossed = true;
            }
            const Point p = point(int32_t(k), v);
            if (first) {
                line.MoveTo(p);
                first = false;
            } else if (smooth) {
                // Smoothed lines go directly to the DC. The path then holds no more than the
                // opening move, so the stroke after the loop does not draw the curve again.
                painter.Line(dc, last.x, last.y, p.x, p.y, c);
            } else {
                line.LineTo(p);
            }
            last = p;
        }
        dc.EndPath();
        StrokePathWithPen(c, dc, width, false);
    }
    if (R != -1) {
        // A grey line runs along the level 100 from the window's start to the last crossing, then
        // down to -1, just under the axis's lower end of 0.
        const Point a = point(walk.s0, 100), b = point(R, 100);
        dc.BeginPath();
        dc.MoveTo(a);
        dc.LineTo(b);
        dc.LineTo(b.x, m_plot.YValueToPixel(-1, 9));
        dc.EndPath();
        StrokePathWithPen(qrv::rgb(0x7F, 0x7F, 0x7F), dc, width, false);
    }
}

// ------------------------------------------------------------------- overlays

namespace {

// Reads the documents of one overlay list into a cache: a cache of fewer than
// two entries follows the list; an entry is read again only when its path
// changed. A file that cannot be read leaves its entry as it was.
template <class Doc>
void loadOverlayList(CTemplateDocument& tmpl, int list, int type, std::vector<std::unique_ptr<Doc>>& cache)
{
    // A cache with two or more entries is left alone, even if the list has changed since.
    if (cache.size() >= 2)
        return;
    // The limit keeps a negative or absurd count from reaching resize. New entries start as null,
    // and the drawing loops skip those.
    const int count = std::clamp(tmpl.GetOverlayFileCount(list), 0, 4096);
    cache.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        std::string path;
        tmpl.GetOverlayFile(list, i, path);
        tmpl.ExpandPath(path);
        // DrawOverlays comes through here on every call, so comparing paths saves reading
        // unchanged files again.
        if (path.empty() || (cache[size_t(i)] && cache[size_t(i)]->GetPath() == path))
            continue;
        // Read into a new object, so that a failed Open cannot damage the entry already held.
        auto doc = std::make_unique<Doc>();
        if (doc->Open(path, type))
            cache[size_t(i)] = std::move(doc);
    }
}

}  // namespace

void C2DGraph::ReloadOverlays()
{
    CTemplateDocument* tmpl = m_pDoc ? m_pDoc->GetTemplateDocument() : nullptr;
    if (!tmpl)
        return;
    // Loading overlays is no edit by the user, so the document's modified flag is noted first and
    // put back afterwards. The inner block ends the template's guard before the flag is compared,
    // so that the comparison also sees what the guard did.
    const bool modified = m_pDoc->IsModified();
    {
        CSubDocument::PreserveModified keep(*tmpl);
        loadOverlayList(*tmpl, 0, kDocProfile, m_overlayProfiles);
        loadOverlayList(*tmpl, 1, kDocTarvelCurve, m_referenceCurves);
    }
    if (m_pDoc->IsModified() != modified)
        m_pDoc->SetModifiedFlag(modified);
}

void C2DGraph::DrawOverlays()
{
    if (!m_pDoc || !m_pDoc->GetTemplateDocument())
        return;
    // The lists are brought up to date first, then drawn from back to front: bands, overlay
    // profiles, reference curves.
    ReloadOverlays();
    DrawTemplateBands();
    for (size_t j = 0; j < m_overlayProfiles.size(); ++j)
        if (m_overlayProfiles[j])
            DrawProfileCurves(m_overlayProfiles[j].get(), int(j) + 2);
    DrawReferenceCurveOverlays();
}

void C2DGraph::DrawTemplateBands()
{
    CTemplateDocument* tmpl = m_pDoc ? m_pDoc->GetTemplateDocument() : nullptr;
    if (!tmpl)
        return;
    auto& bands = tmpl->GetOverlayDocuments();
    // Documents of other types and empty entries give a null pointer here and are passed over.
    for (size_t i = 0; i < bands.size(); ++i)
        if (auto* band = dynamic_cast<CToleranceBandDocument*>(bands[i].get()))
            DrawToleranceBand(band, int(i) + 2);
}

void C2DGraph::DrawReferenceCurveOverlays()
{
    for (size_t j = 0; j < m_referenceCurves.size(); ++j)
        if (m_referenceCurves[j])
            DrawReferenceCurve(m_referenceCurves[j].get(), int(j) + 2);
}

// ---------------------------------------------------------------------- bands

void C2DGraph::DrawToleranceBand(CToleranceBandDocument* B, int)
{
    if (!B || !m_pDC)
        return;
    // A band with sections is finished here. Otherwise the readings of probe 0 and probe 1 form
    // its two edges.
    if (DrawToleranceBandSections(B))
        return;
    gdi::DC& dc = *m_pDC;
    CSubDocument::PreserveModified keep(*B);
    CSampleReader reader(*B);
    if (!reader.SelectProbe(0))
        return;
    reader.LoadAllProbes();
    // The 10 for printing sets the points of a broken-line walk much further apart, which keeps
    // the polygon small; MakeWalk ignores it for solid lines.
    const SampleWalk walk = MakeWalk(reader, true, dc.IsPrinting() ? 10 : 1);
    if (!walk.ok)
        return;
    const auto point = [&](int32_t k, ReadingWord word) {
        return Point{m_plot.XValueToPixel(float(reader.SampleToSeconds(k))), RowOf(word)};
    };
    std::vector<Point> forward, backward;
    // The first visited sample with a valid reading on probe 0. The band starts there, and without
    // one nothing is drawn.
    int32_t q = -1;
    ReadingWord lastValid = 0;
    for (int64_t k = int64_t(walk.s0) - 1; k <= walk.s1; k += walk.step) {
        ReadingWord word = reader.GetProbeReading(0, int32_t(k));
        if (qrv::IsValidReading(word)) {
            lastValid = word;
            if (q < 0)
                q = int32_t(k);
        } else if (q < 0) {
            continue;
        } else {
            // A gap inside the edge is bridged at the last valid value, because the outline must
            // stay in one piece.
            word = lastValid;
        }
        forward.push_back(point(int32_t(k), word));
    }
    if (q < 0)
        return;
    lastValid = 0;
    // Starts at q with the same step, so both edges use the same samples. Gaps are bridged as
    // before, and samples ahead of the second edge's first valid reading add no point.
    for (int64_t k = q; k <= walk.s1; k += walk.step) {
        ReadingWord word = reader.GetProbeReading(1, int32_t(k));
        if (qrv::IsValidReading(word))
            lastValid = word;
        else
            word = lastValid;
        if (qrv::IsValidReading(word))
            backward.push_back(point(int32_t(k), word));
    }
    // One edge forwards and the other backwards make a ring that does not cross between the ends.
    std::vector<Point> polygon = forward;
    polygon.insert(polygon.end(), backward.rbegin(), backward.rend());
    if (polygon.size() < 3)
        return;
    int flag = 0;
    const qrv::Colour fill = B->GetColour(1, flag), frame = B->GetColour(0, flag);
    // The thickness is a value on axis 1 and is turned into pixels by the distance between two
    // rows. Rows grow downwards, so zero comes first: row 400 for 0 and row 394 for the thickness
    // give 6.
    const int t = m_plot.YValueToPixel(0, 1) - m_plot.YValueToPixel(float(B->GetThickness()), 1);
    const gdi::Region region = gdi::Region::FromPolygon(polygon.data(), int(polygon.size()), gdi::FillMode::Winding);
    dc.FillRgn(region, gdi::Brush(fill));
    if (t > 0)
        dc.FrameRgn(region, gdi::Brush(frame), t, t);
}

bool C2DGraph::DrawToleranceBandSections(CToleranceBandDocument* B)
{
    const auto& sections = B->GetToleranceSections();
    // Tells DrawToleranceBand to build the band from its curves instead.
    if (sections.empty())
        return false;
    gdi::DC& dc = *m_pDC;
    CSubDocument::PreserveModified keep(*B);
    const bool printing = dc.IsPrinting();
    if (printing && dc.GetDeviceCaps(gdi::Cap::NumColours) == 2)
        dc.SetROP2(gdi::Rop2::CopyPen);
    int flag = 0;
    const qrv::Colour colour1 = B->GetColour(1, flag), colour0 = B->GetColour(0, flag);
    // bandBrush reads the text colour when it is called, so the colour has to be set first. It is
    // put back at the end.
    const qrv::Colour oldText = dc.SetTextColor(colour1);
    const gdi::Brush brush = bandBrush(dc);

    const size_t N = sections.size();
    // The lower edge fills the points 0 to N from left to right, the upper edge 2N + 1 down to N +
    // 1. For two sections the lower edge is 0, 1, 2 and the upper edge 5, 4, 3, so the array read
    // in order is the closed outline.
    std::vector<Point> pts(2 * N + 2);
    const auto row = [&](ReadingWord w) { return RowOf(w); };
    double t = 0;
    size_t i = 0;
    const Rect px = m_plot.GetPixelRect(m_nAxis);
    for (size_t n = 0; n < N; ++n) {
        const qrv::CToleranceBandSection& S = sections[n];
        int x = m_plot.XValueToPixel(float(t));
        const int y = row(S.m_LowerStart);
        const int axis = int(qrv::ReadingKind(S.m_LowerStart));
        // The foot of the section's upright line. It begins at the plot's bottom and is raised to
        // the top of the name if one is drawn, so the line does not run through the text.
        int L = m_plot.GetPixelRect(axis).bottom;
        if (S.m_ShowName) {
            const QString name = QString::fromStdString(S.m_Name);
            const qrv::Size ns = dc.GetTextExtent(name);
            // Durations are in hundredths of a second, while t is in seconds. A section without an
            // end may use the space up to the plot's right edge for its name.
            const int right = S.m_Infinite ? px.right : m_plot.XValueToPixel(float(t + S.m_Duration / 100.0));
            Rect r{x, L - ns.cy, right, L};
            const qrv::Colour before = dc.SetTextColor(qrv::Colour(S.m_Colour) & 0xFFFFFF);
            const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
            dc.DrawText(name, r, gdi::DT::SingleLine | gdi::DT::EndEllipsis | gdi::DT::NoPrefix);
            dc.SetBkMode(oldMode);
            dc.SetTextColor(before);
            L = r.top;
        }
        // This is the pen width, and 0 means no line. The style is held between 0 and 6 before the
        // cast to the pen style.
        if (S.m_LineWord3 > 0) {
            const gdi::Pen old = dc.SelectPen(
                gdi::Pen(gdi::PenStyle(std::clamp(S.m_PenStyle, 0, 6)), S.m_LineWord3, qrv::Colour(S.m_Colour) & 0xFFFFFF));
            dc.MoveTo(x, y);
            dc.LineTo(x, L);
            dc.SelectPen(old);
        }
        // The start values enter the outline for the first section alone; after that each section
        // adds its end values, so neighbours share a corner.
        if (n == 0) {
            pts[0] = {x, y};
            pts[2 * N + 1] = {x, row(S.m_UpperStart)};
            i = 1;
        }
        t += S.m_Duration / 100.0;
        // An endless last section reaches at least to the window's right edge. Taking the maximum
        // keeps its own duration if that goes further.
        if (n + 1 == N && S.m_Infinite)
            t = std::max(t, double(m_plot.GetXEnd()));
        x = m_plot.XValueToPixel(float(t));
        pts[i] = {x, row(S.m_LowerEnd)};
        pts[2 * N + 1 - i] = {x, row(S.m_UpperEnd)};
        ++i;
    }
    const gdi::Region region = gdi::Region::FromPolygon(pts.data(), int(pts.size()), gdi::FillMode::Winding);
    dc.FillRgn(region, brush);
    const int thick = m_plot.YValueToPixel(0, 1) - m_plot.YValueToPixel(float(B->GetThickness()), 1);
    // On screen a frame of 10 pixels or more is left out, while in print any positive thickness is
    // drawn.
    if (thick > 0 && (thick < 10 || printing))
        dc.FrameRgn(region, gdi::Brush(colour0), thick, thick);

    const int h = m_nHighlightSection;
    if (h >= 0 && size_t(h) < N && !printing) {
        // The four corners of one section, taken from both edges in ring order. For section 0 of
        // two these are the points 0, 1, 4 and 5.
        const Point quad[4] = {pts[size_t(h)], pts[size_t(h) + 1], pts[2 * N - size_t(h)], pts[2 * N + 1 - size_t(h)]};
        // A section wholly to the left or right of the plot is skipped.
        if (quad[0].x <= px.right && quad[1].x >= px.left) {
            qrv::Colour light = colour1, dark = colour0;
            qrv::AdjustColour(light, 20);
            qrv::AdjustColour(dark, -20);
            const gdi::Region q = gdi::Region::FromPolygon(quad, 4, gdi::FillMode::Winding);
            dc.FillRgn(q, gdi::Brush(light));
            dc.FrameRgn(q, gdi::Brush(dark), 1, 1);
        }
    }
    dc.SetTextColor(oldText);
    return true;
}

void C2DGraph::DrawReferenceCurve(CTarvelCurveDocument* C, int)
{
    if (!C || !m_pDC)
        return;
    gdi::DC& dc = *m_pDC;
    CSubDocument::PreserveModified keep(*C);
    CSampleReader reader(*C);
    if (!reader.SelectProbe(0))
        return;
    const SampleWalk walk = MakeWalk(reader, true, 1);
    if (!walk.ok)
        return;
    // The line width is given as a value on axis 1 and converted as for the bands; a negative
    // result is raised to 0 where the pen is made.
    const int width = m_plot.YValueToPixel(0, 1) - m_plot.YValueToPixel(float(C->GetThickness()), 1);
    int flag = 0;
    const qrv::Colour set = C->GetColour(0, flag);
    // A colour of 0 counts as not set and becomes dark blue, so pure black cannot be chosen for
    // this curve.
    const qrv::Colour colour = set != 0 ? set : qrv::rgb(0, 0, 0x7F);
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, std::max(0, width), colour));
    for (int p = 0; p < C->GetProbeCount(); ++p) {
        if (!reader.SelectProbe(p))
            continue;
        bool inRun = false;
        // The same walk as for profile curves, from one sample before the window, with invalid
        // readings breaking the line.
        for (int64_t k = int64_t(walk.s0) - 1; k <= walk.s1; k += walk.step) {
            const ReadingWord word = reader.GetReading(int32_t(k));
            if (!qrv::IsValidReading(word)) {
                inRun = false;
                continue;
            }
            const int x = m_plot.XValueToPixel(float(reader.SampleToSeconds(int32_t(k))));
            const int y = RowOf(word);
            if (inRun)
                dc.LineTo(x, y);
            else
                dc.MoveTo(x, y);
            inRun = true;
        }
    }
    dc.SelectPen(oldPen);
}

// -------------------------------------------------------------- Delta-T shading

void C2DGraph::DrawDeltaTShading(CProfileDocument* P)
{
    if (!P || !m_pDC)
        return;
    CSubDocument::PreserveModified keep(*P);
    // The shading applies to logger kind 1 alone, and only while the check is switched on.
    if (P->GetInfo(ZLM_LOGGER_KIND) != 1 || P->GetInfo(ZLM_DELTA_T_CHECKED) == 0)
        return;
    // The first dew point probe is the reference for the others. Without one there is nothing to
    // compare.
    int D = -1;
    for (int p = 0; p < P->GetProbeCount() && D < 0; ++p)
        if (P->IsDewPointProbe(p))
            D = p;
    if (D < 0)
        return;
    double limit = qrv::DecodeTemperature(ReadingWord(P->GetInfo(ZLM_DELTA_T_LIMIT)));
    // A stored limit of 0 stands for the default of 3 degrees.
    if (limit == 0)
        limit = 3.0;
    CSampleReader reader(*P);
    reader.LoadAllProbes();
    const int32_t s0 = reader.SecondsToSample(m_plot.GetXStart());
    // The end is exclusive, hence the + 1. Here every sample is visited without a step, because
    // DrawShadedRun finds the time of a pair by counting on from the first sample.
    const int32_t s1 = reader.SecondsToSample(m_plot.GetXEnd()) + 1;
    CProbeDocument* L = P->GetProbeDocument();
    const qrv::Colour colour = qrv::rgb(0xC0, 0x7F, 0x7F);
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (int i = 0; i < P->GetProbeCount(); ++i) {
        // Compared are visible, enabled probes with temperature readings, leaving out the
        // reference itself and Delta-T probes.
        if (i == D || IsProbeHidden(i) || !P->ProbeHasReadingKind(i, qrv::kReadingKindTemperature) ||
            (L && !L->IsProbeEnabled(i)) || P->IsDeltaTProbe(i))
            continue;
        pairs.clear();
        int32_t first = 0;
        for (int32_t k = s0; k < s1; ++k) {
            const ReadingWord a = reader.GetProbeReading(i, k), d = reader.GetProbeReading(D, k);
            // A pair belongs to the run while both readings are valid and the probe is at most
            // limit above the dew point, which includes being below it. With 21.5 and 19.0 the
            // difference of 2.5 is within the default of 3.
            if (qrv::IsValidReading(a) && qrv::IsValidReading(d) &&
                qrv::DecodeTemperature(a) - qrv::DecodeTemperature(d) <= limit) {
                // The list is empty just at the start of a run, so this is where its first sample
                // is noted.
                if (pairs.empty())
                    first = k;
                pairs.emplace_back(a, d);
            } else if (!pairs.empty()) {
                DrawShadedRun(first, pairs, reader, colour);
                pairs.clear();
            }
        }
        // A run still open at the window's right edge has met no closing sample, so it is drawn
        // here.
        if (!pairs.empty())
            DrawShadedRun(first, pairs, reader, colour);
    }
}

void C2DGraph::DrawShadedRun(int32_t first, const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                             CSampleReader& reader, qrv::Colour colour)
{
    gdi::DC& dc = *m_pDC;
    const size_t n = pairs.size();
    if (n == 0)
        return;
    // The probe's readings run forwards from 0, the dew point's backwards from 2n - 1, and the
    // last point repeats the first. For three pairs these are 0, 1, 2, then 5, 4, 3, with 6 equal
    // to 0.
    std::vector<Point> pts(2 * n + 1);
    for (size_t j = 0; j < n; ++j) {
        const int x = m_plot.XValueToPixel(float(reader.SampleToSeconds(first + int32_t(j))));
        pts[j] = {x, RowOf(pairs[j].first)};
        pts[2 * n - 1 - j] = {x, RowOf(pairs[j].second)};
    }
    pts[2 * n] = pts[0];
    // Set before bandBrush is called, as the pattern takes its colour from the DC.
    const qrv::Colour oldText = dc.SetTextColor(colour);
    const gdi::Region region = gdi::Region::FromPolygon(pts.data(), int(pts.size()), gdi::FillMode::Winding);
    dc.FillRgn(region, bandBrush(dc));
    dc.FrameRgn(region, gdi::Brush(colour), 1, 1);
    dc.SetTextColor(oldText);
}
