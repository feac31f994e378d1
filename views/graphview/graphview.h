// The graph view: shows the open document as one graph of the graph engine
// at a time, chosen by graph type, and is that graph's only way to the
// document, the screen, the mouse and keyboard, the status bar and commands
// (IGraphHost). Along its bottom edge a status bar carries the cursor
// readouts, the graph's own panes and a small tool bar of graph kinds.
//
// The 3-D graph renders in software off screen (it needs no display and no
// GL driver); the view paints that picture like every other graph's, so the
// window, the printed window image and the profile's preview all come from
// the same rendering.
//
// The right button tells a click from a hold: the graph hears the press at
// once; a release within 200 ms makes it a click (the release reaches the
// graph at the press position), otherwise the graph hears "held" when the
// time is up and the later release as an ordinary one. While it waits the
// graph hears nothing else from the view; the rest of the program runs on.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "graph/host/graphhost.h"
#include "ui/controls/view.h"
#include "views/graphview/graphkinds.h"

class CCurveColumnCache;
class CGraph;
class CGraphStatusBar;
class CGraphPreviewSource;
class QToolBar;
class QAction;

// Command ids of the graph view.
enum : int {
    ID_GRAPH_2D = 32861,
    ID_GRAPH_3D = 32862,
    ID_GRAPH_TIME_ABOVE = 32863,
    ID_GRAPH_CURE = 33004,
    ID_GRAPH_DEW_POINT = 33080,
    ID_GRAPH_SPIN = 33006,
    ID_GRAPH_OPTIONS = 32895,
    ID_EDIT_COPY_VIEW = 57634,
    ID_FILE_SAVE_VIEW = 57603,
    ID_FILE_SAVE_AS_VIEW = 57604,
    ID_SAVE_ZOOM = 33068,
    ID_REPORT_DATA_ONLY = 32984,
    ID_REPORT_GRAPH_ONLY = 32981,
    ID_REPORT_RESULTS_ONLY = 32982,
    ID_REPORT_STANDARD = 32983,
    ID_REPORT_MULTI_GRAPH = 33002,
    ID_REPORT_EVENTS_ONLY = 33087,
    ID_STATUS_BAR_GRAPH = 59393,
    ID_TOOL_BAR_PANE = 1100,
    IDR_GRAPH_KINDS = 262,
};

enum : int { HINT_REPORT_KIND = 197 };

class CViewGraphContainer : public CView, public qrv::graph::IGraphHost {
    Q_OBJECT

public:
    // What the view asks of the program around it; the application fills
    // it at start. Unset members answer: mode 7 (profiles), user level 2
    // (Professional), temperature unit 0, no option sheets.
    struct Shell {
        std::function<int()> mode;
        std::function<int()> userLevel;
        std::function<int()> defaultTemperatureUnit;
        // The option sheet of a graph type; true on OK.
        std::function<bool(int graphType, CViewGraphContainer& view)> showGraphOptions;
        // The export commands of the view (Copy with its pictures and HTML,
        // Copy to Clipboard, Save As HTML): true when it answered `id`.
        std::function<bool(int id, CViewGraphContainer& view, qrv::cmd::CmdMsg& msg)> exportCommand;
    };
    static void SetShell(Shell shell);
    static const Shell& GetShell();

    explicit CViewGraphContainer(const ViewContext& context, QWidget* parent = nullptr);
    ~CViewGraphContainer() override;

    // The window class name auto-pan matches.
    static constexpr const char* kWindowClass = "ZLM_Graph2D";

    // --- Clock and random source (tests replace them) -----------------------
    // Milliseconds of a monotonic clock.
    std::function<int64_t()> clock;
    // A random integer in 0..32767, seeded with the time when the spin starts.
    std::function<int()> random;
    std::function<void(unsigned)> seedRandom;

    // --- Operations ----------------------------------------------------------
    int SetGraphType(int type);
    int GetGraphType() const { return m_nGraphType; }
    CGraph* GetGraph() const { return m_pGraph.get(); }
    bool IsCommandAvailable(int id) const;
    static int GetReportKind(CSrcDoc* doc);
    void SetReportKind(int kind, bool notify);
    // The status bar's own text of pane `index` (the overview writes none).
    virtual void SetPaneText(int index, const std::string& text) override;
    // Draws the current graph's off-screen picture into `target` of a
    // printing device context, keeping the graph rectangle's aspect ratio,
    // anchored at the bottom-left corner.
    void PrintWindowImage(qrv::gdi::DC* dc, qrv::Rect target);
    // Which 3-D pictures are made: only of the graph the view shows (the
    // previews a save stores, pages), or always (pictures a client asks for:
    // without a window showing it, a graph made for the picture is rendered
    // off screen at the picture's size).
    enum class ThreeD { WhileShown, Always };
    // The graph of `type` drawn by a temporary graph into a white picture of
    // the rectangle's size; the 3-D graph while the view shows it as its
    // window shows it, scaled into the rectangle. False, and `image`
    // unchanged, when nothing was drawn (for the 3-D graph also when no GL
    // context could be had).
    bool RenderGraphToDib(QImage& image, qrv::Rect rect, int type, ThreeD threeD = ThreeD::WhileShown);
    // The graph of `type` recorded onto a picture device (an SVG generator)
    // of the rectangle's size; the 3-D graph as its pixels. False when
    // nothing was drawn.
    bool RenderGraphToPicture(QPaintDevice& device, qrv::Rect rect, int type, ThreeD threeD = ThreeD::WhileShown);
    // A temporary graph of `type` for a picture (not interactive), null for a
    // kind without one. The 2-D kinds draw their curves through the view's
    // picture cache, which outlives them: each picture checks it against the
    // readings and reduces again only what changed.
    std::unique_ptr<CGraph> MakePictureGraph(int type);
    // Encoded pictures kept for the next export of an unchanged graph. The
    // key of a picture of `type` at `size` encoded as `format` (a name with
    // its quality) covers everything its pixels come from: the view's
    // generation, the state of the document and of every document it links
    // or overlays (overlay files by their names and dates on disk), and the
    // settings. 0 for a kind that is not kept (the 3-D graph, whose view
    // turns without telling the documents).
    uint64_t PictureKey(int type, QSize size, const std::string& format);
    const QByteArray* FindKeptPicture(uint64_t key) const;
    void KeepPicture(uint64_t key, QByteArray bytes);

    CGraphStatusBar* StatusBar() const { return m_pStatusBar; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    bool IsSpinning() const { return m_bSpinning; }
    double SpinSpeed() const { return m_dSpinSpeed; }
    bool IsWaitingForHold() const { return m_rightState == RightState::Waiting; }

    // Timer ticks (the timers call them; tests may too).
    void OnHoldTimer();
    void OnSpinTimer();

    // --- The document and hints ------------------------------------------------
    void OnInitialUpdate() override;
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;

    // --- IGraphHost -------------------------------------------------------------
    CSrcDoc* GetSrcDoc() const override;
    uint64_t DocumentGeneration() const override { return m_generation; }
    qrv::Rect GetGraphRect() const override;
    double DevicePixelRatio() const override;
    void InvalidateContent(bool erase = true) override;
    void InvalidateOverlay() override;
    void UpdateMainDocumentViews(const UpdateHint& hint) override;
    void UpdateAllViews(const UpdateHint& hint) override;
    void TrackPopupMenu(int menuId, int subMenu, const qrv::graph::PopupPlacement& where,
                        const MenuEdit& edit) override;
    void SetCursor(int cursorId) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override;
    void ClipCursor(const qrv::Rect& clientRect) override;
    qrv::Point ClientToScreen(qrv::Point p) const override;
    unsigned KeyModifiers() const override;
    void SetWideReadoutPane(bool wide) override;
    void HideExtraPanes(bool hide) override;
    qrv::Rect GetPaneRect(int paneId) const override;
    qrv::Rect GetToolButtonRect(int commandId) const override;
    bool HasFeature(int feature) const override;
    int UserLevel() const override;
    int DefaultTemperatureUnit() const override;
    std::string LoadString(int id) const override;
    qrv::graph::IGraphGLSurface* GLSurface() override;

    // Refreshes the tool-bar buttons and the status panes from the command
    // states and the graph (the program's idle pass does the same).
    void UpdateControls();

    // Hands the graph a middle-button pan start at a point of the view.
    void StartPan();

protected:
    // The overview's: its graph type, tool bar and image height.
    enum class Bar { GraphKinds, Zoom };
    CViewGraphContainer(const ViewContext& context, QWidget* parent, int graphType, Bar bar);

    bool OnCommand(int id, qrv::cmd::CmdMsg& msg) override;
    qrv::cmd::CmdTarget* GetCommandChild() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The tool bar's image height; it fixes the status bar height.
    int ToolBarImageHeight() const { return m_nImageHeight; }
    void createToolBar(Bar bar);
    QAction* AddToolButton(int id, const char* english);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    // A new language: the bar's texts and the graph's picture afresh.
    void changeEvent(QEvent* event) override;

    CGraphStatusBar* m_pStatusBar = nullptr;
    QToolBar* m_pToolBar = nullptr;

private:
    enum class RightState { Idle, Waiting };

    bool hasInput() const { return m_pGraph && GetSrcDoc(); }
    static void setActionText(QAction* action, const QString& text);
    // The tool bar's pane as wide as the tool bar.
    void fitToolBarPane();
    // Pane 1: the name of the graph kind shown.
    void showKindText();
    void recreateGraph();
    void setGraphTypeCommand(int id, int type, bool enabled, qrv::cmd::CmdMsg& msg);
    void runExecute(int id);
    void onSpinCommand();
    void onSaveZoom();
    bool paintPane(QPainter& painter, int id, QRect rect);
    void refreshGraphPanes();
    void onPaneEvent(int index, int kind);

    std::unique_ptr<CGraph> m_pGraph;
    int m_nGraphType = 0;
    int m_nImageHeight = 24;
    int m_nReportKind = 3;
    uint64_t m_generation = 1;
    int m_nReadoutPaneWidth = 0;

    // The reduced curves of the pictures' temporary graphs, and the profile
    // they were made for.
    std::unique_ptr<CCurveColumnCache> m_pictureCurves;
    const void* m_pictureProfile = nullptr;
    // Encoded pictures by key, the most recently used first.
    std::vector<std::pair<uint64_t, QByteArray>> m_keptPictures;

    // Retained image of the graph's content and its key.
    QImage m_image;
    qrv::Rect m_imageRect;
    double m_imageRatio = 0;
    uint64_t m_imageGeneration = 0;

    // Right button.
    RightState m_rightState = RightState::Idle;
    QPoint m_rightPress;
    int64_t m_holdDeadline = 0;
    QTimer m_holdTimer;

    // 3-D spin.
    QTimer m_spinTimer;
    bool m_bSpinning = false;
    double m_dSpinSpeed = 0;
    int m_nSpinTicks = 0;
    std::mt19937 m_rng;

    // Cursors made from the graphs' cursor pictures, by resource id.
    std::map<int, QCursor> m_cursors;
    // The profile's preview pictures are drawn through the first graph view.
    std::unique_ptr<CGraphPreviewSource> m_previewSource;
    QPoint m_lastMouse;
    std::map<int, QAction*> m_actions;
    std::map<int, const char*> m_actionTexts;  // the English strings of the tool bar's buttons
};

// Registers the graph view (and the overview) with the view factory.
void RegisterGraphViews();
