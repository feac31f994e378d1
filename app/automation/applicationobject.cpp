/*
 * Carries out the automation calls on the running program, mainly through the profile graph view
 * of the main window. GraphView finds that view afresh for each call that needs it, and ProfileOf
 * goes from the view through its source document to the profile. The two picture calls draw the
 * view at a given size under a KeepModifiedMark guard, one into PNG bytes in memory and the other
 * into an SVG file. Without a view the calls that depend on it do nothing and return empty results
 * or success.
 */
#include "app/automation/applicationobject.h"

#include "app/automation/pyroxlogger.h"
#include "app/cqrvapp.h"
#include "app/loggerhost.h"
#include "app/mainframe.h"
#include "data/srcdoc.h"
#include "graph/base/graph.h"
#include "ui/controls/uitexts.h"
#include "views/graphview/graphview.h"
#include "views/results/resultstable.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTimer>

namespace qrv::automation {

namespace {

// The main frame mode in which GraphView looks for a profile graph that is not the active view.
constexpr int kProfilesMode = 7;

// "The picture file "%1" must be named with its full path."
constexpr int IDS_AUTOMATION_PICTURE_PATH_RELATIVE = 60103;

// The size the graph pictures of a hidden window are drawn at.
constexpr int kDefaultPictureWidth = 1024;
constexpr int kDefaultPictureHeight = 768;

// The side limit alone would let 16384 x 16384 through, so the area is limited too: 16384 x 4096
// is exactly 67,108,864 pixels and passes, 16384 x 4097 does not. Zero and negative sides are
// refused.
bool IsSensibleSize(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= CApplicationObject::kMaxPictureSide &&
           height <= CApplicationObject::kMaxPictureSide &&
           int64_t(width) * height <= CApplicationObject::kMaxPicturePixels;
}

// Null at each missing link: no view, no source document or no profile in it.
CProfileDocument* ProfileOf(CViewGraphContainer* view)
{
    CSrcDoc* doc = view ? view->GetSrcDoc() : nullptr;
    return doc ? doc->GetProfileDocument() : nullptr;
}

// A picture of the graph changes nothing of the document. Drawing reads
// values that the linked documents fill in with their defaults when first
// read, which marks the document changed; with the window hidden nothing else
// clears that mark, and every later open would ask to save an unedited
// profile (answered "Cancel" with nobody to ask, so the open failed).
class KeepModifiedMark {
public:
    // The mark is read before the drawing starts, so the guard has to be made ahead of the render
    // call. It keeps a plain pointer, and the document must outlive it.
    explicit KeepModifiedMark(CViewGraphContainer* view)
        : m_doc(view ? view->GetSrcDoc() : nullptr), m_was(m_doc && m_doc->IsModified())
    {
    }
    ~KeepModifiedMark()
    {
        // Only a mark that appeared during the guard's life is cleared; a document with unsaved
        // edits from before stays modified.
        if (m_doc && !m_was && m_doc->IsModified())
            m_doc->SetModifiedFlag(false);
    }
    // A copy would restore the mark a second time, at the end of its own scope.
    KeepModifiedMark(const KeepModifiedMark&) = delete;
    KeepModifiedMark& operator=(const KeepModifiedMark&) = delete;

private:
    // Must be declared before m_was, whose initialiser reads it: members are set in the order of
    // declaration.
    CSrcDoc* m_doc;
    bool m_was;
};

}  // namespace

std::string AutomationCellText(const std::string& cell)
{
    const size_t at = cell.rfind('@');
    if (at == std::string::npos || at == 0)
        return cell;
    return cell.substr(at + 1);
}

CViewGraphContainer* CApplicationObject::GraphView() const
{
    CMainFrame* frame = m_App.GetMainFrame();
    if (!frame)
        return nullptr;
    // The profile graph view itself, not the overview's graph.
    auto isProfileGraph = [](QObject* view) {
        // Comparing the meta-objects accepts this exact class only, where a cast would also let
        // derived views through.
        return view && view->metaObject() == &CViewGraphContainer::staticMetaObject;
    };
    // An active profile graph is taken in whatever mode the frame is. A null active view casts to
    // null, which the test refuses.
    if (QObject* active = dynamic_cast<QObject*>(frame->GetActiveView()); isProfileGraph(active))
        return static_cast<CViewGraphContainer*>(active);
    if (frame->GetMode() != kProfilesMode)
        return nullptr;
    // findChildren also returns views of derived classes, so each one is tested again and the
    // first exact match is used.
    for (CViewGraphContainer* view : frame->findChildren<CViewGraphContainer*>())
        if (isProfileGraph(view))
            return view;
    return nullptr;
}

std::string CApplicationObject::strGetSoftwareVersion()
{
    return m_App.GetProductTitle(false) + CQRVApp::GetVersionText(1);
}

bool CApplicationObject::bOpenDocument(const std::string& file)
{
    // An empty name is refused here and never reaches the program's document opening.
    return !file.empty() && m_App.OpenDocumentFile(file);
}

QByteArray CApplicationObject::hGetGraphImage(int32_t graphType, int32_t width, int32_t height)
{
    CViewGraphContainer* view = GraphView();
    // The size is checked before anything is drawn, because the client chooses it freely and the
    // image is held in memory.
    if (!view || !IsSensibleSize(width, height))
        return {};
    QImage image;
    {
        // The guard lives for the drawing only and also restores the mark when a failed render
        // returns early. Kinds out of range are clamped: -1 is drawn as 0 and 9 as 3.
        KeepModifiedMark keep(view);
        if (!view->RenderGraphToDib(image, {0, 0, width, height}, ClampGraphType(graphType),
                                    CViewGraphContainer::ThreeD::Always))
            return {};
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

std::string CApplicationObject::strGetCopyrightText() { return m_App.GetCopyrightText(1); }

void CApplicationObject::PrintCurrentDocument(int32_t)
{
    // Posted: the caller has its answer before the printing starts.
    if (CMainFrame* frame = m_App.GetMainFrame())
        QTimer::singleShot(0, frame, [frame] { frame->ExecuteCommand(ID_FILE_PRINT_DIRECT); });
}

std::vector<std::vector<std::string>> CApplicationObject::varProfileResults(int32_t set)
{
    CViewGraphContainer* view = GraphView();
    CProfileDocument* profile = ProfileOf(view);
    if (!profile || set < 0)
        return {};
    // The unit set in the graph goes before the profile's own, so the figures agree with the graph
    // on show.
    const int unit = view->GetGraph() ? view->GetGraph()->GetTemperatureUnit() : profile->GetTemperatureUnit();
    qrv::views::ResultsTable table;
    qrv::views::BuildResultsTable(profile, table, int(set), unit);
    std::vector<std::vector<std::string>> rows(size_t(table.rows));
    for (int r = 0; r < table.rows; ++r)
        for (int c = 0; c < table.columns; ++c)
            rows[size_t(r)].push_back(AutomationCellText(table.At(r, c)));
    return rows;
}

std::vector<std::pair<std::string, std::string>> CApplicationObject::arrGetProfileSupportingInformation()
{
    CProfileDocument* profile = ProfileOf(GraphView());
    if (!profile)
        return {};
    std::vector<std::string> labels, values;
    const int n = qrv::views::GetRunInformation(profile, labels, values);
    std::vector<std::pair<std::string, std::string>> pairs;
    // Stops at the shortest of the count and the two lists: a count of 5 with 5 labels and 4
    // values gives 4 pairs.
    for (int k = 0; k < n && size_t(k) < labels.size() && size_t(k) < values.size(); ++k)
        pairs.emplace_back(labels[size_t(k)], values[size_t(k)]);
    return pairs;
}

void CApplicationObject::SetGraphType(int32_t graphType)
{
    if (CViewGraphContainer* view = GraphView())
        view->SetGraphType(ClampGraphType(graphType));
}

Status CApplicationObject::SaveGraphAsImage(int32_t graphType, int32_t, const std::string& file)
{
    // Holds the file name by reference, which is enough because it is used only while this call
    // runs.
    auto notWritten = [&file] {
        return Status::Failure(kErrorWriteFailed, qrv::ui::ResourceText(IDS_AUTOMATION_IMAGE_NOT_WRITTEN,
                                                                        "The graph picture could not be written to "
                                                                        "\"%1\".")
                                                      .arg(QString::fromStdString(file))
                                                      .toStdString());
    };
    // A relative name would be written into the program's working folder,
    // wherever that is: the client names the file with its full path.
    if (!file.empty() && file.front() != '/')
        return Status::Failure(kErrorBadPath, qrv::ui::ResourceText(IDS_AUTOMATION_PICTURE_PATH_RELATIVE,
                                                                    "The picture file \"%1\" must be named with "
                                                                    "its full path.")
                                                  .arg(QString::fromStdString(file))
                                                  .toStdString());
    // A picture that cannot be made says why, not that a file failed.
    auto notDrawn = [graphType] {
        return ClampGraphType(graphType) == ZLM_GRAPH3D
                   ? Status::Failure(kErrorFailed, qrv::ui::ResourceText(IDS_AUTOMATION_3D_NOT_DRAWN,
                                                                         "The 3-D graph could not be drawn: no OpenGL "
                                                                         "context could be had for drawing it off "
                                                                         "screen.")
                                                       .toStdString())
                   : Status::Failure(kErrorFailed, qrv::ui::ResourceText(IDS_AUTOMATION_GRAPH_NOT_DRAWN,
                                                                         "This graph cannot be drawn for the profile "
                                                                         "on show.")
                                                       .toStdString());
    };
    CViewGraphContainer* view = GraphView();
    // The path was checked before this, so a relative name fails even without a view. An empty
    // name is looked at only afterwards and fails only when there is a view.
    if (!view)
        return Status::Success();
    if (file.empty())
        return notWritten();
    qrv::Rect rect = view->GetGraphRect();
    // A hidden view may have no useful layout, so the default size is used for it as well as for
    // an empty rectangle.
    if (rect.isEmpty() || !view->isVisible())
        rect = {0, 0, kDefaultPictureWidth, kDefaultPictureHeight};
    const int w = rect.width(), h = rect.height();
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    {
        // The generator writes into the memory buffer, not the file, so a failed drawing leaves
        // the disk untouched. The block ends it before the bytes are used.
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(w, h));
        generator.setViewBox(QRect(0, 0, w, h));
        generator.setTitle(QString::fromStdString(m_App.GetProductTitle(false)));
        KeepModifiedMark keep(view);
        if (!view->RenderGraphToPicture(generator, {0, 0, w, h}, ClampGraphType(graphType),
                                        CViewGraphContainer::ThreeD::Always))
            return notDrawn();
    }
    // Written whole or not at all.
    QSaveFile out(QString::fromStdString(file));
    // A short write counts as a failure. Until commit succeeds the data is in a temporary file,
    // and an existing picture of that name stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(svg) != svg.size() || !out.commit())
        return notWritten();
    return Status::Success();
}

Status CApplicationObject::function1(int32_t)
{
    return Status::Failure(kErrorNotSupported, qrv::ui::ResourceText(IDS_AUTOMATION_NOT_SUPPORTED,
                                                                     "This method is not implemented.")
                                                   .toStdString());
}

std::shared_ptr<IPyroxLogger> CApplicationObject::PyroxLogger(const std::string& client)
{
    // Each call makes a new object for its client, all of them over the application's logger host.
    return std::make_shared<CPyroxLogger>(CAppLoggerHost::Of(m_App), client);
}

}  // namespace qrv::automation
