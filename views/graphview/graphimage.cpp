#include "views/graphview/graphimage.h"

#include "data/contenthash.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "graph/base/graph.h"
#include "graph/threed/graph3d.h"
#include "graph/twod/graph2d.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/settings.h"
#include "views/graphview/graphview.h"

#include <QPainter>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> EncodeBmpFile(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const uint32_t width = uint32_t(image.width());
    const uint32_t height = uint32_t(image.height());
    const uint32_t stride = ((width * 24 + 31) & ~31u) / 8;
    const uint32_t bits = 14 + 40;
    const uint32_t size = bits + stride * height;
    std::vector<uint8_t> out(size, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, size);
    put32(out, 10, bits);
    put32(out, 14, 40);
    put32(out, 18, width);
    put32(out, 22, height);
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 34, stride * height);
    put32(out, 38, 3780);  // 96 dpi in pixels per metre
    put32(out, 42, 3780);
    // Rows bottom-up, pixels blue, green, red.
    for (uint32_t y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(height - 1 - y)));
        uint8_t* row = out.data() + bits + size_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(qBlue(line[x]));
            row[3 * x + 1] = uint8_t(qGreen(line[x]));
            row[3 * x + 2] = uint8_t(qRed(line[x]));
        }
    }
    return out;
}

bool CGraphPreviewSource::CanDrawPreviews() { return true; }

bool CGraphPreviewSource::DrawPreview(CProfileDocument& profile, int graphType, int width, int height,
                                      std::vector<uint8_t>& bitmapFile)
{
    // Only the profile the view shows can be drawn: the graphs reach their
    // document through the view.
    CSrcDoc* doc = m_view.GetSrcDoc();
    if (!doc || doc->GetProfileDocument() != &profile)
        return false;
    QImage image;
    if (!m_view.RenderGraphToDib(image, {0, 0, width, height}, graphType))
        return false;
    bitmapFile = EncodeBmpFile(image);
    return !bitmapFile.empty();
}

void DrawGraphForExport(CGraph& graph, CSrcDoc* doc, qrv::gdi::DC& dc, int w, int h)
{
    // A picture only reads the document, but a read may create a value with
    // its default: as on screen, drawing leaves the modified mark alone (a
    // picture for a client, a page or a preview is no change to save).
    std::optional<CSubDocument::PreserveModified> keep;
    if (doc && doc->GetSubDocument())
        keep.emplace(*doc->GetSubDocument());
    const qrv::gdi::TextMetrics tm = dc.GetTextMetrics();
    const int lineHeight = std::max(1, tm.height + tm.externalLeading);
    graph.SetTextLayout(nullptr, lineHeight, (h - 7 * lineHeight) / lineHeight);
    graph.SetExportMode(1);
    const qrv::Rect local{0, 0, w, h};
    qrv::Rect saved;
    graph.Layout(&dc, &local, &saved, 0);
    graph.Draw(&dc, doc, 1);
    graph.SetExportMode(0);
    graph.Layout(&dc, &saved, nullptr, 1);
}

QImage DrawGraphPicture(CGraph& graph, CSrcDoc* doc, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    qrv::gdi::PainterTarget target(&image);
    qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Display({w, h}));
    DrawGraphForExport(graph, doc, dc, w, h);
    target.End();
    return image;
}

std::unique_ptr<CGraph> CViewGraphContainer::MakePictureGraph(int type)
{
    std::unique_ptr<CGraph> graph = CreateGraphOfType(type, this, false);
    auto* twoD = dynamic_cast<C2DGraph*>(graph.get());
    if (!twoD)
        return graph;
    CSrcDoc* doc = GetSrcDoc();
    const void* profile = doc ? doc->GetProfileDocument() : nullptr;
    if (!m_pictureCurves || profile != m_pictureProfile) {
        // Another profile: nothing of the last one's is wanted again.
        m_pictureCurves = std::make_unique<CCurveColumnCache>();
        m_pictureCurves->SetContentChecked(true);
        // The main picture, the 2-D and dew-point pictures of a page and the
        // preview each have their own window.
        m_pictureCurves->SetWindowsKept(4);
        m_pictureProfile = profile;
    }
    twoD->ShareCurveCache(m_pictureCurves.get());
    return graph;
}

namespace {

void addState(qrv::ContentHash& hash, const CSubDocument* document)
{
    if (document)
        document->AddStateTo(hash);
    else
        hash.AddNumber(0);
}

// An overlay file by its name and its date, size and identity on disk.
void addFileState(qrv::ContentHash& hash, const std::string& path)
{
    hash.AddNumber(path.size());
    hash.Add(path.data(), path.size());
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        hash.AddNumber(0);
        return;
    }
    hash.AddNumber(uint64_t(st.st_ino));
    hash.AddNumber(uint64_t(st.st_size));
    hash.AddNumber(uint64_t(st.st_mtim.tv_sec) * 1000000000ull + uint64_t(st.st_mtim.tv_nsec));
}

constexpr size_t kPicturesKept = 6;

}  // namespace

uint64_t CViewGraphContainer::PictureKey(int type, QSize size, const std::string& format)
{
    CSrcDoc* doc = GetSrcDoc();
    if (!doc || type == GraphType3D || type == GraphTypeOverview || size.isEmpty())
        return 0;
    qrv::ContentHash hash;
    hash.AddNumber(uint64_t(uint32_t(type)));
    hash.AddNumber(uint64_t(uint32_t(size.width())) << 32 | uint32_t(size.height()));
    hash.AddNumber(format.size());
    hash.Add(format.data(), format.size());
    hash.AddNumber(m_generation);
    hash.AddNumber(qrv::SettingsGeneration());
    const std::string path = doc->GetPathName();
    hash.AddNumber(path.size());
    hash.Add(path.data(), path.size());
    addState(hash, doc->GetSubDocument());
    if (CTemplateDocument* tmpl = doc->GetTemplateDocument()) {
        CSubDocument::PreserveModified keep(*tmpl);
        addState(hash, tmpl->GetProbeDocument());
        addState(hash, tmpl->GetLinkedProductDocument());
        addState(hash, tmpl->GetOvenSetupDocument());
        addState(hash, tmpl->GetOvenDocument());
        if (CProfileDocument* profile = doc->GetProfileDocument())
            addState(hash, profile->GetOwnProductDocument());
        for (const auto& overlay : tmpl->GetOverlayDocuments())
            addState(hash, overlay.get());
        for (int list = 0; list < 2; ++list) {
            const int count = std::clamp(tmpl->GetOverlayFileCount(list), 0, 4096);
            hash.AddNumber(uint64_t(count));
            for (int i = 0; i < count; ++i) {
                std::string file;
                tmpl->GetOverlayFile(list, i, file);
                tmpl->ExpandPath(file);
                addFileState(hash, file);
            }
        }
    }
    // 0 stands for "not kept": a key never is.
    return hash.Value() | 1;
}

const QByteArray* CViewGraphContainer::FindKeptPicture(uint64_t key) const
{
    if (key == 0)
        return nullptr;
    for (const auto& [kept, bytes] : m_keptPictures)
        if (kept == key)
            return &bytes;
    return nullptr;
}

void CViewGraphContainer::KeepPicture(uint64_t key, QByteArray bytes)
{
    if (key == 0 || bytes.isEmpty())
        return;
    std::erase_if(m_keptPictures, [key](const auto& kept) { return kept.first == key; });
    if (m_keptPictures.size() >= kPicturesKept)
        m_keptPictures.pop_back();
    m_keptPictures.insert(m_keptPictures.begin(), {key, std::move(bytes)});
}

bool CViewGraphContainer::RenderGraphToDib(QImage& out, qrv::Rect rect, int type, ThreeD threeD)
{
    const int w = rect.width();
    const int h = rect.height();
    if (w <= 0 || h <= 0)
        return false;
    if (type == GraphTypeOverview)
        return false;
    CSrcDoc* doc = GetSrcDoc();
    if (!doc)
        return false;
    if (type == GraphType3D) {
        // The 3-D graph on show, as its window shows it (rendered off screen
        // at the graph rectangle's size), scaled into the rectangle.
        const qrv::Rect window = GetGraphRect();
        if (m_nGraphType == GraphType3D && m_pGraph && !window.isEmpty()) {
            const QImage image = DrawGraphPicture(*m_pGraph, doc, window.width(), window.height());
            out = image.size() == QSize(w, h) ? image
                                              : image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return true;
        }
        if (threeD != ThreeD::Always)
            return false;
        // No window shows it (another graph kind, a window never laid out):
        // the graph on show, or one made for the picture with the saved
        // view options, rendered off screen at the picture's own size.
        std::unique_ptr<CGraph> own;
        CGraph* graph = m_nGraphType == GraphType3D ? m_pGraph.get() : nullptr;
        if (!graph) {
            own = MakePictureGraph(GraphType3D);
            graph = own.get();
        }
        if (!graph)
            return false;
        QImage picture = DrawGraphPicture(*graph, doc, w, h);
        // Without a GL context only a note was drawn: no picture of the graph.
        if (auto* threeD = dynamic_cast<C3DGraph*>(graph); picture.isNull() || (threeD && !threeD->LastDrawRendered()))
            return false;
        out = std::move(picture);
        return true;
    }
    std::unique_ptr<CGraph> graph = MakePictureGraph(type);
    if (!graph)
        return false;
    out = DrawGraphPicture(*graph, doc, w, h);
    return true;
}

bool CViewGraphContainer::RenderGraphToPicture(QPaintDevice& device, qrv::Rect rect, int type, ThreeD threeD)
{
    const int w = rect.width();
    const int h = rect.height();
    CSrcDoc* doc = GetSrcDoc();
    if (w <= 0 || h <= 0 || type == GraphTypeOverview || !doc)
        return false;
    if (type == GraphType3D) {
        // The 3-D graph exists only as pixels of its window.
        QImage image;
        if (!RenderGraphToDib(image, rect, type, threeD))
            return false;
        QPainter painter(&device);
        painter.drawImage(QRect(0, 0, w, h), image);
        return true;
    }
    std::unique_ptr<CGraph> graph = MakePictureGraph(type);
    if (!graph)
        return false;
    qrv::gdi::PainterTarget target(&device);
    if (!target.IsActive())
        return false;
    qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Picture({w, h}));
    DrawGraphForExport(*graph, doc, dc, w, h);
    target.End();
    return true;
}

void CViewGraphContainer::PrintWindowImage(qrv::gdi::DC* dc, qrv::Rect target)
{
    if (!dc || !dc->IsPrinting() || target.isEmpty())
        return;
    const qrv::Rect graphRect = GetGraphRect();
    if (graphRect.isEmpty())
        return;
    QImage image;
    if (!RenderGraphToDib(image, graphRect, m_nGraphType))
        return;
    // Aspect-correct, anchored at the bottom-left corner of the target.
    int width = target.width();
    int height = int(int64_t(width) * graphRect.height() / graphRect.width());
    if (height > target.height()) {
        height = target.height();
        width = int(int64_t(height) * graphRect.width() / graphRect.height());
    }
    dc->DrawImage({target.left, target.bottom - height, target.left + width, target.bottom}, image);
}
