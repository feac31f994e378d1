/*
 * Shows one graph of a document above a status bar that also holds the tool bar, and acts as the
 * graph's host. SetGraphType makes the graph, paintEvent renders it into a kept image and draws
 * the overlay on top at each repaint, and InvalidateContent drops that image when the content
 * changes. Mouse, wheel and key events are translated and handed to the graph, with a short
 * waiting state that tells a right click from a right-button hold. Tool bar and menu choices go
 * through runExecute to OnCommand, and UpdateControls asks the same route which buttons are
 * enabled or checked. The graph pointer is null when the type is not available, so code that uses
 * it has to test it, and an old graph gets OnViewDestroyed before it is deleted.
 */
#include "views/graphview/graphview.h"

#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "data/doctypes.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "graph/base/graph.h"
#include "graph/host/graphcursors.h"
#include "graph/twod/curvecache.h"
#include "lang/languagelibrary.h"
#include "platform/cmd/cmdrouter.h"
#include "ui/common/programtoolbar.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/settings.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/uitexts.h"
#include "views/graphview/graphimage.h"
#include "views/graphview/graphstatusbar.h"
#include "views/results/resultstable.h"

using qrv::cmd::CmdMsg;

namespace {

constexpr int kHoldMs = 200;
constexpr int kSpinMs = 50;
// What the graphs' cursor handler is told: the mouse moved over the client area.
constexpr int kHitClient = 1;
constexpr int kMouseMoveMessage = 0x0200;
constexpr int kReadoutPanes[] = {qrv::graph::PaneReadoutX, qrv::graph::PaneReadoutY,
                                 qrv::graph::PaneSecondAxisReadout};

// One set of program callbacks shared by all graph views. Members may be empty: the mode then
// counts as 7, the user level as 2 and the default temperature unit as 0.
CViewGraphContainer::Shell& shell()
{
    static CViewGraphContainer::Shell s;
    return s;
}

// A steady clock does not jump when the system time is changed, so the deadline of a right-button
// hold stays correct.
int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The type of a graph-kind command, -1 for another command.
int typeOfCommand(int id)
{
    switch (id) {
    case ID_GRAPH_2D:
        return GraphType2D;
    case ID_GRAPH_3D:
        return GraphType3D;
    case ID_GRAPH_TIME_ABOVE:
        return GraphTypeTimeAbove;
    case ID_GRAPH_CURE:
        return GraphTypeCure;
    case ID_GRAPH_DEW_POINT:
        return GraphTypeDewPoint;
    default:
        return -1;
    }
}

// The inverse of typeOfCommand. The zoom overview has no command and gives 0, which showKindText
// turns into an empty text.
int commandOfType(int type)
{
    switch (type) {
    case GraphType2D:
        return ID_GRAPH_2D;
    case GraphType3D:
        return ID_GRAPH_3D;
    case GraphTypeTimeAbove:
        return ID_GRAPH_TIME_ABOVE;
    case GraphTypeCure:
        return ID_GRAPH_CURE;
    case GraphTypeDewPoint:
        return ID_GRAPH_DEW_POINT;
    default:
        return 0;
    }
}

// The English first lines of the graph kinds' command strings.
const char* kindText(int id)
{
    switch (id) {
    case ID_GRAPH_2D:
        return "Two dimensional graph\n2-D";
    case ID_GRAPH_3D:
        return "Three-dimensional surface graph\n3-D";
    case ID_GRAPH_TIME_ABOVE:
        return "Time Above constraints\nTime Above";
    case ID_GRAPH_CURE:
        return "Graphical Cure \nCure";
    case ID_GRAPH_DEW_POINT:
        return "Dewpoint-Graph\nDew Point";
    case ID_GRAPH_OPTIONS:
        return "Graph Options\nGraph Options";
    default:
        return "";
    }
}

// Command strings hold the status text, a line break and the short tip. "Two dimensional
// graph\n2-D" gives "Two dimensional graph" here and "2-D" from tipLine; a string without a break
// serves as both.
QString firstLine(const QString& s) { return s.section(QLatin1Char('\n'), 0, 0); }
QString tipLine(const QString& s) { return s.contains(QLatin1Char('\n')) ? s.section(QLatin1Char('\n'), 1) : s; }

// A key of Qt as the key code the graphs take (virtual-key numbers).
unsigned keyCode(const QKeyEvent& e)
{
    switch (e.key()) {
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        // Digits of the numeric pad are keys of their own (numeric pad 0 to 9).
        if ((e.modifiers() & Qt::KeypadModifier) && e.key() >= Qt::Key_0 && e.key() <= Qt::Key_9)
            return unsigned(0x60 + e.key() - Qt::Key_0);
        // F1 gives 112 and F5 gives 116.
        if (e.key() >= Qt::Key_F1 && e.key() <= Qt::Key_F24)
            return unsigned(112 + e.key() - Qt::Key_F1);
        // Qt numbers these keys by their digit or capital letter, which equals the virtual-key
        // number: A is 65 with or without Shift. Keypad digits have the same Qt number, so they
        // must be sorted out before this test.
        if ((e.key() >= Qt::Key_0 && e.key() <= Qt::Key_9) || (e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z))
            return unsigned(e.key());
        // Stands for a key the graphs have no code for; keyPressEvent then sends no key-down but
        // may still send the character.
        return 0;
    }
}

}  // namespace

void CViewGraphContainer::SetShell(Shell s) { shell() = std::move(s); }
const CViewGraphContainer::Shell& CViewGraphContainer::GetShell() { return shell(); }

CViewGraphContainer::CViewGraphContainer(const ViewContext& context, QWidget* parent)
    : CViewGraphContainer(context, parent, GraphType2D, Bar::GraphKinds)
{
}

// Only records the graph type; the graph itself is made in OnInitialUpdate. The image height fixes
// the height of the whole status bar: 11 + 11 = 22 pixels with the zoom bar, 24 + 11 = 35 with the
// graph kinds.
CViewGraphContainer::CViewGraphContainer(const ViewContext& context, QWidget* parent, int graphType, Bar bar)
    : CView(context, parent), m_nGraphType(graphType), m_nImageHeight(bar == Bar::Zoom ? 11 : 24)
{
    setProperty("windowClass", QString::fromLatin1(kWindowClass));
    clock = steadyMs;
    // Yields 0 to 32767, the range OnSpinTimer scales by. Clock, random source and seeding are
    // replaceable functions, so time and chance can be supplied from outside.
    random = [this] { return int(m_rng() % 32768); };
    seedRandom = [this](unsigned seed) { m_rng.seed(seed); };

    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Promises Qt that paintEvent covers the whole widget, which is why that method fills the full
    // rectangle before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_pStatusBar = new CGraphStatusBar(this);
    // These get indexes 0 to 6 here. createToolBar later puts the tool bar pane in front, so from
    // then on the stretching pane is 1, the X readout 2, the X unit 3, and the second axis has 6
    // and 7. Code with fixed indexes relies on this order.
    m_pStatusBar->SetIndicators({0, qrv::graph::PaneReadoutX, qrv::graph::PaneXUnit, qrv::graph::PaneReadoutY,
                                 qrv::graph::PaneTemperatureUnit, qrv::graph::PaneSecondAxisReadout,
                                 qrv::graph::PaneSecondAxisUnit});
    m_pStatusBar->paintPane = [this](QPainter& p, int id, QRect r) { return paintPane(p, id, r); };
    connect(m_pStatusBar, &CGraphStatusBar::paneClicked, this, [this](int i) { onPaneEvent(i, 0); });
    connect(m_pStatusBar, &CGraphStatusBar::paneDoubleClicked, this, [this](int i) { onPaneEvent(i, 1); });
    connect(m_pStatusBar, &CGraphStatusBar::paneRightClicked, this, [this](int i) { onPaneEvent(i, 2); });

    // Single shot, because OnHoldTimer starts it again itself when it fired too early.
    m_holdTimer.setSingleShot(true);
    connect(&m_holdTimer, &QTimer::timeout, this, &CViewGraphContainer::OnHoldTimer);
    m_spinTimer.setInterval(kSpinMs);
    connect(&m_spinTimer, &QTimer::timeout, this, &CViewGraphContainer::OnSpinTimer);

    m_nReportKind = GetReportKind(GetDocument());
    createToolBar(bar);
    // Has to follow createToolBar, which makes the tool bar that is filtered below.
    m_pStatusBar->installEventFilter(this);
    if (m_pToolBar)
        m_pToolBar->installEventFilter(this);
    // The first view with the graph-kind bar becomes the program's preview source; later ones find
    // it taken and leave it alone.
    if (bar == Bar::GraphKinds && !qrv::GetProfilePreviewSource()) {
        m_previewSource = std::make_unique<CGraphPreviewSource>(*this);
        qrv::SetProfilePreviewSource(m_previewSource.get());
    }
}

CViewGraphContainer::~CViewGraphContainer()
{
    // Withdraws the global pointer before the object behind it is freed, and only if it is still
    // this view's own source.
    if (m_previewSource && qrv::GetProfilePreviewSource() == m_previewSource.get())
        qrv::SetProfilePreviewSource(nullptr);
    m_spinTimer.stop();
    m_holdTimer.stop();
    // The graph is told and deleted here, while the status bar and the other members still exist,
    // because it can hold a pointer to this view, as the 3-D graph's key query does.
    if (m_pGraph)
        m_pGraph->OnViewDestroyed();
    m_pGraph.reset();
}

// ------------------------------------------------------------------ tool bar

QAction* CViewGraphContainer::AddToolButton(int id, const char* english)
{
    const QString text = qrv::ui::ResourceText(id, english);
    // Kept so that changeEvent can look the text up again in a new language with the same English
    // fallback.
    m_actionTexts[id] = english;
    QAction* action = m_pToolBar->addAction(QString());
    setActionText(action, text);
    action->setData(id);
    // Graph kinds show which one is active; the options and zoom buttons are plain push buttons.
    action->setCheckable(typeOfCommand(id) >= 0);
    connect(action, &QAction::triggered, this, [this, id] { runExecute(id); });
    m_actions[id] = action;
    return action;
}

void CViewGraphContainer::createToolBar(Bar bar)
{
    // The bar is made without a parent and is given to the status bar at the end, when its pane
    // exists. AddToolButton needs m_pToolBar, so each branch sets it before adding buttons.
    if (bar == Bar::Zoom) {
        m_pToolBar = new QToolBar;
        m_pToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_pToolBar->setIconSize(QSize(13, 11));
        m_pToolBar->setObjectName(QStringLiteral("overviewZoom"));
        AddToolButton(32929, "Undo the last zoom\nUndo");
        AddToolButton(32930, "Redo the last zoom\nRedo");
        AddToolButton(32931, "Zoom to the zone\nZoom to Zone");
        // The tool bar pane is not inserted yet, so index 0 is still the stretching pane.
        m_pStatusBar->SetPaneBorder(0, false);
    } else {
        // The buttons of bar 262 whose command is available here, with the
        // bar's own 24 x 24 pictures.
        auto* kinds = new CQR_ToolBar;
        m_pToolBar = kinds;
        m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_pToolBar->setIconSize(QSize(24, 24));
        m_pToolBar->setObjectName(QStringLiteral("graphKinds"));
        std::vector<uint32_t> buttons = qrv::LoadToolBar(IDR_GRAPH_KINDS);
        // Used when the language library has no such tool bar.
        if (buttons.empty())
            buttons = {ID_GRAPH_OPTIONS, ID_GRAPH_2D, ID_GRAPH_TIME_ABOVE, ID_GRAPH_CURE, ID_GRAPH_3D, ID_GRAPH_DEW_POINT};
        // One graph kind alone is no choice: its button would do nothing.
        const long count = std::count_if(buttons.begin(), buttons.end(), [this](uint32_t id) {
            return typeOfCommand(int(id)) >= 0 && IsCommandAvailable(int(id));
        });
        const QImage strip(QStringLiteral(":/IMAGES/%1.png").arg(IDR_GRAPH_KINDS));
        // The order of the pictures in the strip, which need not be the order of the buttons.
        const std::vector<uint32_t> order = {ID_GRAPH_OPTIONS, ID_GRAPH_2D,  ID_GRAPH_TIME_ABOVE,
                                             ID_GRAPH_CURE,    ID_GRAPH_3D, ID_GRAPH_DEW_POINT};
        std::vector<int> cells;
        for (int id : buttons)
            if (IsCommandAvailable(id) && (count > 1 || typeOfCommand(id) < 0)) {
                // Options and other buttons that are no graph kind stay even when a single kind is
                // left.
                AddToolButton(id, kindText(id));
                cells.push_back(int(std::find(order.begin(), order.end(), uint32_t(id)) - order.begin()));
            }
        // The cells of the buttons shown, in their order.
        if (!strip.isNull() && !cells.empty()) {
            // The pictures are square, so the strip's height is also the width of a cell. If
            // options, 2-D and cure are shown, cells is 0, 1, 3 and those pictures are packed side
            // by side at 0, 24 and 48 for a strip 24 high. A cell beyond the end of the strip
            // stays transparent.
            const int cell = strip.height();
            QImage shown(cell * int(cells.size()), cell, QImage::Format_ARGB32);
            shown.fill(Qt::transparent);
            QPainter painter(&shown);
            for (size_t i = 0; i < cells.size(); ++i)
                if (cells[i] * cell < strip.width())
                    painter.drawImage(int(i) * cell, 0, strip, cells[i] * cell, 0, cell, cell);
            // Ends the painting before the image is handed over.
            painter.end();
            kinds->LoadImageBitmap(shown);
        }
    }
    // Moves the other panes up by one, so 3 and 7 below are the X unit and the second axis unit.
    // paintPane draws their frame itself when they act as buttons.
    m_pStatusBar->InsertPane(ID_TOOL_BAR_PANE, 0);
    m_pStatusBar->SetPaneBorder(3, false);
    m_pStatusBar->SetPaneBorder(7, false);
    fitToolBarPane();
    m_pStatusBar->AttachPaneControl(ID_TOOL_BAR_PANE, m_pToolBar);
}

void CViewGraphContainer::setActionText(QAction* action, const QString& text)
{
    action->setText(tipLine(text));
    action->setToolTip(tipLine(text));
    action->setStatusTip(firstLine(text));
}

// Must run again whenever button texts change, because the zoom bar shows texts and its width
// depends on the language.
void CViewGraphContainer::fitToolBarPane()
{
    m_pToolBar->adjustSize();
    m_pStatusBar->SetPaneWidth(m_pStatusBar->CommandToIndex(ID_TOOL_BAR_PANE), m_pToolBar->sizeHint().width());
}

void CViewGraphContainer::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The bar's texts and the graph's own texts afresh.
        for (const auto& [id, action] : m_actions)
            setActionText(action, qrv::ui::ResourceText(id, m_actionTexts[id]));
        fitToolBarPane();
        showKindText();
        refreshGraphPanes();
        ++m_generation;
        InvalidateContent(true);
    }
    CView::changeEvent(event);
}

// Decides which buttons the tool bar gets, not whether a command is enabled, which OnCommand
// settles by document. 2-D and options are offered in any mode; the other kinds need mode 7 and
// their product feature, and all of those but dew point also a user level other than 0.
bool CViewGraphContainer::IsCommandAvailable(int id) const
{
    if (id == ID_GRAPH_2D || id == ID_GRAPH_OPTIONS)
        return true;
    const int mode = shell().mode ? shell().mode() : 7;
    if (mode != 7)
        return false;
    switch (id) {
    case ID_GRAPH_DEW_POINT:
        return HasFeature(12);
    case ID_GRAPH_3D:
        return UserLevel() != 0 && HasFeature(17);
    case ID_GRAPH_TIME_ABOVE:
        return UserLevel() != 0 && HasFeature(18);
    case ID_GRAPH_CURE:
        return UserLevel() != 0 && HasFeature(16);
    default:
        return false;
    }
}

// Sends each button's command as a question along the route that would execute it, so a button's
// state cannot differ from what the command would do. A command nobody answers is disabled and
// unchecked.
void CViewGraphContainer::UpdateControls()
{
    for (const auto& [id, action] : m_actions) {
        qrv::cmd::CmdUI ui;
        ui.id = id;
        CmdMsg msg = CmdMsg::Update(ui);
        const bool answered = OnCmdMsg(id, msg);
        action->setEnabled(answered && ui.enabled);
        // Setting the check from code does not emit triggered, so no command runs from here.
        if (action->isCheckable())
            action->setChecked(ui.checked.value_or(false));
    }
    refreshGraphPanes();
}

void CViewGraphContainer::runExecute(int id)
{
    CmdMsg msg = CmdMsg::Execute();
    // The view and its graph get the command first; the document gets it when neither took it,
    // which is how saving reaches it.
    if (!OnCmdMsg(id, msg)) {
        if (CSrcDoc* doc = GetDocument())
            doc->OnCmdMsg(id, msg);
    }
    // Needed even if nothing changed: a click toggles a checkable button by itself. Clicking the
    // kind already shown would leave its button unchecked, as SetGraphType returns early.
    UpdateControls();
}

// ------------------------------------------------------------------ graph kind

int CViewGraphContainer::SetGraphType(int type)
{
    // Asking for the type already on show does nothing, but if no graph exists the making is tried
    // again. recreateGraph and OnInitialUpdate depend on this.
    if (type == m_nGraphType && m_pGraph)
        return 0;
    // The old graph is told and deleted before the new one is made, so two graphs do not use this
    // host at the same time.
    if (m_pGraph)
        m_pGraph->OnViewDestroyed();
    m_pGraph.reset();
    m_image = QImage();
    // May be null when the type is not registered. The type is recorded all the same, so
    // showKindText can say which kind is missing.
    m_pGraph = CreateGraphOfType(type, this, true);
    m_nGraphType = type;
    showKindText();
    // Marks the kept image as out of date; paintEvent compares this number with the one the image
    // was made under.
    ++m_generation;
    InvalidateContent(true);
    UpdateControls();
    return 0;
}

void CViewGraphContainer::showKindText()
{
    const int id = commandOfType(m_nGraphType);
    QString text = id ? firstLine(qrv::ui::ResourceText(id, kindText(id))) : QString();
    // The kind's name goes into the message: a missing 3-D graph reads "Three-dimensional surface
    // graph is not available in this program."
    if (id && !m_pGraph)
        text = qrv::ui::ResourceText(57500, "%1 is not available in this program.").arg(text);
    // Index 1 is the stretching pane, behind the tool bar pane.
    SetPaneText(1, text.toStdString());
}

void CViewGraphContainer::recreateGraph()
{
    const int type = m_nGraphType;
    if (m_pGraph)
        m_pGraph->OnViewDestroyed();
    // With the pointer empty, SetGraphType does not take its early return for an unchanged type.
    m_pGraph.reset();
    SetGraphType(type);
}

void CViewGraphContainer::SetPaneText(int index, const std::string& text)
{
    m_pStatusBar->SetPaneText(index, QString::fromStdString(text));
}

// The 3-D graph renders off screen into the retained image: no GL surface.
qrv::graph::IGraphGLSurface* CViewGraphContainer::GLSurface() { return nullptr; }

// ------------------------------------------------------------------ document

CSrcDoc* CViewGraphContainer::GetSrcDoc() const
{
    // A document that has no type yet counts as none: paintEvent then draws the background alone
    // and the graph commands are disabled.
    CSrcDoc* doc = GetDocument();
    return doc && doc->HasDocumentType() ? doc : nullptr;
}

void CViewGraphContainer::OnInitialUpdate()
{
    SetGraphType(m_nGraphType);
}

HintEffect CViewGraphContainer::OnUpdate(ISrcDocView* sender, const UpdateHint& hint)
{
    // Raised for every hint, so the next paint renders the graph anew even on the path that does
    // not drop the image itself.
    ++m_generation;
    switch (hint.id) {
    case 1:
    case 2:
    case 3:
        // These hints replace the graph object, so whatever state the old one held, such as a
        // zoom, is not carried over by this view.
        recreateGraph();
        InvalidateContent(true);
        return HintEffect::ReadOnly;
    case HINT_REPORT_KIND:
        // Read back from the settings, which SetReportKind writes before it sends this hint.
        m_nReportKind = GetReportKind(GetDocument());
        InvalidateContent(true);
        UpdateControls();
        return HintEffect::ReadOnly;
    default:
        if (m_pGraph) {
            m_pGraph->OnUpdate(sender, hint);
            // The hint may have changed the unit texts, and with them the widths their panes need.
            refreshGraphPanes();
        }
        return HintEffect::ReadOnly;
    }
}

// The stored layout applies to documents with a profile, with 3, the standard report, as the
// default. Other documents get 1, the graph-only report in the numbering of OnCommand.
int CViewGraphContainer::GetReportKind(CSrcDoc* doc)
{
    if (doc && doc->GetProfileDocument())
        return qrv::ReadSettingInt("View", "Print Layout", 3);
    return 1;
}

void CViewGraphContainer::SetReportKind(int kind, bool notify)
{
    // Written before the views are notified, since they answer the hint by reading this setting.
    qrv::WriteSettingInt("View", "Print Layout", kind);
    if (notify && GetDocument())
        GetDocument()->UpdateAllViews(nullptr, HINT_REPORT_KIND);
}

// ------------------------------------------------------------------ commands

qrv::cmd::CmdTarget* CViewGraphContainer::GetCommandChild() const { return m_pGraph.get(); }

void CViewGraphContainer::setGraphTypeCommand(int id, int type, bool enabled, CmdMsg& msg)
{
    // A kind that is not registered is disabled whatever the document is. The same value guards
    // execution, so a disabled command that still arrives is swallowed without effect.
    enabled = enabled && FindGraphKind(type) != nullptr;
    if (msg.IsUpdate()) {
        msg.ui->Enable(enabled);
        msg.ui->SetCheck(enabled && m_nGraphType == type);
        return;
    }
    if (enabled)
        SetGraphType(type);
}

// Answers both questions about a command's state and its execution; true means the command was
// dealt with here, even if it was disabled and did nothing. False lets it travel on, in runExecute
// to the document.
bool CViewGraphContainer::OnCommand(int id, CmdMsg& msg)
{
    CSrcDoc* doc = GetSrcDoc();
    const int docType = doc ? doc->GetDocumentType() : 0;
    // Shared form of most commands: an update sets the state, an execution runs the action if
    // enabled. Testing enabled in both cases keeps a shortcut from running what the button does
    // not allow.
    auto simple = [&](bool enabled, auto&& action, std::optional<bool> check = std::nullopt) {
        if (msg.IsUpdate()) {
            msg.ui->Enable(enabled);
            if (check)
                msg.ui->SetCheck(*check);
        } else if (enabled) {
            action();
        }
        return true;
    };
    // The shell may claim a command before the view does, for updates as well as executions, so it
    // can override the cases below.
    if (shell().exportCommand && shell().exportCommand(id, *this, msg))
        return true;
    switch (id) {
    case ID_GRAPH_2D:
    case ID_GRAPH_DEW_POINT:
        setGraphTypeCommand(id, typeOfCommand(id), doc != nullptr, msg);
        return true;
    case ID_GRAPH_3D:
    case ID_GRAPH_CURE:
        // The document must itself be of the profile type; for 2-D and dew point any typed
        // document will do.
        setGraphTypeCommand(id, typeOfCommand(id), docType == kDocProfile, msg);
        return true;
    case ID_GRAPH_TIME_ABOVE:
        // Needs a product document behind the data and is not offered for tolerance bands or
        // Tarvel curves, even where they have one.
        setGraphTypeCommand(id, GraphTypeTimeAbove,
                            doc && doc->GetProductDocument() && docType != kDocToleranceBand &&
                                docType != kDocTarvelCurve,
                            msg);
        return true;
    case ID_GRAPH_SPIN:
        // Enabled for each graph kind; if the graph is not 3-D, the first timer tick ends the spin
        // again.
        return simple(true, [&] { onSpinCommand(); });
    case ID_GRAPH_OPTIONS:
        return simple(doc && m_nGraphType != GraphTypeCure && shell().showGraphOptions != nullptr, [&] {
            // The shell shows the sheet and answers whether it was confirmed. A 3-D graph then has
            // to be told to read its options again and its image is dropped.
            if (shell().showGraphOptions(m_nGraphType, *this) && m_nGraphType == GraphType3D && m_pGraph) {
                if (const GraphKind* kind = FindGraphKind(GraphType3D); kind && kind->reloadOptions)
                    kind->reloadOptions(*m_pGraph);
                InvalidateContent(false);
            }
        });
    case ID_EDIT_COPY_VIEW:
        // The tables as text, where no export answers the command.
        return simple(doc != nullptr, [&] {
            CProfileDocument* profile = doc->GetProfileDocument();
            std::string text;
            if (profile) {
                CSubDocument::PreserveModified keep(*profile);
                // Uses the unit of the graph on show, so the copied figures agree with it; without
                // a graph the shell's default unit is taken.
                text = qrv::views::BuildClipboardText(
                    profile, m_pGraph ? m_pGraph->GetTemperatureUnit() : DefaultTemperatureUnit());
            } else {
                text = qrv::views::BuildClipboardText(nullptr, 0);
            }
            QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        });
    case ID_FILE_SAVE_VIEW:
    case ID_FILE_SAVE_AS_VIEW:
        // Saving is the document's: the view only says when it is offered.
        if (!msg.IsUpdate())
            return false;
        // Save is offered for any typed document, Save As for any but an oven document.
        msg.ui->Enable(doc && (id == ID_FILE_SAVE_VIEW || docType != kDocOven));
        return true;
    case ID_SAVE_ZOOM:
        // A zoom window can be saved from the 2-D and dew point graphs of a profile.
        return simple((m_nGraphType == GraphType2D || m_nGraphType == GraphTypeDewPoint) && m_pGraph &&
                          docType == kDocProfile,
                      [&] { onSaveZoom(); });
    case ID_REPORT_DATA_ONLY:
    case ID_REPORT_GRAPH_ONLY:
    case ID_REPORT_RESULTS_ONLY:
    case ID_REPORT_STANDARD:
    case ID_REPORT_MULTI_GRAPH:
    case ID_REPORT_EVENTS_ONLY: {
        static const std::map<int, int> kinds = {{ID_REPORT_DATA_ONLY, 0},  {ID_REPORT_GRAPH_ONLY, 1},
                                                 {ID_REPORT_RESULTS_ONLY, 2}, {ID_REPORT_STANDARD, 3},
                                                 {ID_REPORT_MULTI_GRAPH, 4}, {ID_REPORT_EVENTS_ONLY, 5}};
        // The lookup cannot fail, because the case labels above are the same six ids as the keys
        // of the table.
        const int kind = kinds.at(id);
        return simple(
            true,
            [&] {
                // Set here too, because without a document SetReportKind sends no hint and
                // OnUpdate would not refresh it.
                m_nReportKind = kind;
                SetReportKind(kind, true);
            },
            m_nReportKind == kind);
    }
    default:
        return false;
    }
}

void CViewGraphContainer::onSaveZoom()
{
    float xStart = 0, xEnd = 0, top = 0, bottom = 0;
    int axis = 0;
    if (!m_pGraph || !m_pGraph->GetZoomWindow(xStart, xEnd, top, bottom, axis))
        return;
    // The order changes here: GetZoomWindow gives both X values first, while this call is passed
    // one corner and then the opposite one.
    if (CSrcDoc* doc = GetSrcDoc())
        doc->SaveZoomAsProfile(xStart, top, xEnd, bottom);
}

void CViewGraphContainer::onSpinCommand()
{
    if (!m_bSpinning) {
        m_spinTimer.start();
        // In degrees per tick: 0.1 every 50 ms is 2 degrees a second at the start.
        m_dSpinSpeed = 0.1;
        m_nSpinTicks = 0;
        m_bSpinning = true;
        if (seedRandom)
            seedRandom(unsigned(std::time(nullptr)));
    } else {
        m_spinTimer.stop();
        m_bSpinning = false;
    }
}

void CViewGraphContainer::OnSpinTimer()
{
    // Catches a change of graph kind during a spin, because SetGraphType does not stop the timer.
    if (m_nGraphType != GraphType3D || !m_pGraph) {
        m_spinTimer.stop();
        m_bSpinning = false;
        return;
    }
    // Every fifth tick, four times a second, the speed drifts by a random step: 0 gives -0.05,
    // 32767 gives +0.05, and the stand-by 16384 almost nothing. The clamp holds it within one
    // degree per tick, at most 20 degrees a second either way, so the spin can also slow down and
    // turn back.
    if (++m_nSpinTicks % 5 == 0) {
        const int r = random ? random() : 16384;
        m_dSpinSpeed += (r / 32767.0 - 0.5) / 10;
        m_dSpinSpeed = std::clamp(m_dSpinSpeed, -1.0, 1.0);
    }
    const GraphKind* kind = FindGraphKind(GraphType3D);
    if (kind && kind->getRotation && kind->setRotation)
        kind->setRotation(*m_pGraph, kind->getRotation(*m_pGraph) + m_dSpinSpeed);
}

// ------------------------------------------------------------------ geometry

qrv::Rect CViewGraphContainer::GetGraphRect() const
{
    // The status bar is as high as the tool bar's images + 11.
    return {0, 0, width(), std::max(0, height() - (m_nImageHeight + 11) - 1)};
}

double CViewGraphContainer::DevicePixelRatio() const { return devicePixelRatioF(); }

void CViewGraphContainer::resizeEvent(QResizeEvent*)
{
    // Must match the height that GetGraphRect leaves free. In a view 400 high with the 24-pixel
    // bar the graph has rows 0 to 363, the dividing line is row 364 and the bar starts at 365.
    const int barHeight = ToolBarImageHeight() + 11;
    m_pStatusBar->setGeometry(0, height() - barHeight, width(), barHeight);
    InvalidateContent(true);
}

void CViewGraphContainer::InvalidateContent(bool)
{
    // An empty image makes the next paintEvent render the graph again. For changes to cursors or
    // marks drawn over the graph, InvalidateOverlay is enough and much cheaper.
    m_image = QImage();
    // Whatever made the graph draw anew may change the pictures too.
    m_keptPictures.clear();
    update();
}

void CViewGraphContainer::InvalidateOverlay() { update(); }

void CViewGraphContainer::paintEvent(QPaintEvent*)
{
    const qrv::Rect gr = GetGraphRect();
    const QRect graphRect(gr.left, gr.top, gr.width(), gr.height());
    {
        // The inner block ends this painter before the overlay opens its own, as a widget can have
        // just one active painter. The return inside leaves the whole method, so the graph is
        // known to exist where the overlay is drawn.
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(graphRect.bottomLeft() + QPoint(0, 1), graphRect.bottomRight() + QPoint(0, 1));
        CSrcDoc* doc = GetSrcDoc();
        if (!m_pGraph || !doc || gr.isEmpty())
            return;
        const double ratio = devicePixelRatioF();
        // The kept image is reused while size, screen scale and generation are unchanged, so
        // moving a cursor does not draw the curves again.
        if (m_image.isNull() || m_imageRect != gr || m_imageRatio != ratio || m_imageGeneration != m_generation) {
            // Allocated in device pixels: 300 x 200 at a scale of 1.5 gives 450 x 300. With the
            // ratio set on the image, drawing goes on in logical units.
            m_image = QImage(QSize(gr.width(), gr.height()) * ratio, QImage::Format_RGB32);
            m_image.setDevicePixelRatio(ratio);
            m_image.fill(palette().color(QPalette::Button));
            qrv::gdi::PainterTarget target(&m_image);
            qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Display({gr.width(), gr.height()}));
            const qrv::gdi::TextMetrics tm = dc.GetTextMetrics();
            // At least 1, because the next line divides by it.
            const int lineHeight = std::max(1, tm.height + tm.externalLeading);
            // Seven lines are held back from the height: 364 pixels with 14-pixel lines leave (364
            // - 98) / 14 = 19 lines. In a very low view the number becomes zero or negative.
            m_pGraph->SetTextLayout(nullptr, lineHeight, (gr.height() - 7 * lineHeight) / lineHeight);
            m_pGraph->Paint(dc, doc, gr, 1);
            // Finishes drawing into the image before it is painted on the widget.
            target.End();
            m_imageRect = gr;
            m_imageRatio = ratio;
            m_imageGeneration = m_generation;
        }
        painter.drawImage(graphRect.topLeft(), m_image);
    }
    qrv::gdi::PainterTarget overlay(static_cast<QPaintDevice*>(this));
    qrv::gdi::DC dc(overlay, qrv::gdi::DeviceInfo::Display({gr.width(), gr.height()}));
    m_pGraph->DrawOverlay(dc);
}

// ------------------------------------------------------------------ input

void CViewGraphContainer::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // While a right press waits to become a click or a hold, other buttons are ignored;
    // mouseReleaseEvent ignores their releases likewise.
    if (m_rightState == RightState::Waiting)
        return;
    // Handled ahead of the input test below, so a middle press does not depend on hasInput.
    if (event->button() == Qt::MiddleButton) {
        if (m_nGraphType == GraphType2D || m_nGraphType == GraphType3D || m_nGraphType == GraphTypeDewPoint)
            StartPan();
        else
            CView::mousePressEvent(event);
        return;
    }
    if (!hasInput())
        return CView::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        if (m_nGraphType == GraphType3D)
            StartPan();
        else
            m_pGraph->OnLButtonDown();
    } else if (event->button() == Qt::RightButton) {
        // Starts the wait. The press position is kept because both outcomes, click and hold, are
        // reported there even if the mouse has moved since. The grab brings the release to this
        // view when it happens outside of it.
        m_rightPress = p;
        m_holdDeadline = clock() + kHoldMs;
        m_pGraph->OnRButtonDown(p.x(), p.y());
        grabMouse();
        m_rightState = RightState::Waiting;
        m_holdTimer.start(kHoldMs);
    }
}

void CViewGraphContainer::OnHoldTimer()
{
    if (m_rightState != RightState::Waiting)
        return;
    const int64_t now = clock();
    // The timer can fire a little ahead of the clock; the remainder is then waited out. Firing at
    // 195 ms starts it again for 5 ms.
    if (now < m_holdDeadline) {
        m_holdTimer.start(int(m_holdDeadline - now));
        return;
    }
    // State and grab are given back before the graph is called, so the graph can take the capture
    // itself. The later release then reaches OnRButtonUp with its own position.
    m_rightState = RightState::Idle;
    releaseMouse();
    if (hasInput())
        m_pGraph->OnRButtonHeld(m_rightPress.x(), m_rightPress.y());
}

void CViewGraphContainer::mouseReleaseEvent(QMouseEvent* event)
{
    QPoint p = event->position().toPoint();
    if (m_rightState == RightState::Waiting) {
        if (event->button() != Qt::RightButton)
            return;
        // A click: the release counts at the place of the press.
        m_holdTimer.stop();
        m_rightState = RightState::Idle;
        releaseMouse();
        p = m_rightPress;
    }
    if (!hasInput())
        return CView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pGraph->OnLButtonUp(0);
    else if (event->button() == Qt::RightButton)
        m_pGraph->OnRButtonUp(p.x(), p.y());
}

bool CViewGraphContainer::eventFilter(QObject* watched, QEvent* event)
{
    // A middle button anywhere on the status bar or tool bar counts as the
    // view's own.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
        // Pans for the same kinds as mousePressEvent. The press is consumed for the other kinds
        // too, so the bars do not see middle clicks.
        if (m_nGraphType == GraphType2D || m_nGraphType == GraphType3D || m_nGraphType == GraphTypeDewPoint)
            StartPan();
        return true;
    }
    return CView::eventFilter(watched, event);
}

void CViewGraphContainer::mouseMoveEvent(QMouseEvent* event)
{
    // Recorded even while a right press is waiting, because paintPane asks the graph for the
    // readouts at this position.
    m_lastMouse = event->position().toPoint();
    if (m_rightState == RightState::Waiting)
        return;
    if (hasInput()) {
        m_pGraph->OnMouseMove(m_lastMouse.x(), m_lastMouse.y());
        // When the graph does not set a cursor of its own, the one left from an earlier place is
        // removed.
        if (m_pGraph && !m_pGraph->OnSetCursor(kHitClient, kMouseMoveMessage))
            unsetCursor();
    }
    // The readouts are worked out while the bar is painted, so each move has to repaint it.
    m_pStatusBar->update();
}

void CViewGraphContainer::wheelEvent(QWheelEvent* event)
{
    if (m_rightState == RightState::Waiting || !m_pGraph)
        return CView::wheelEvent(event);
    const QPoint p = event->position().toPoint();
    // Shift adds 4 and Control adds 8, so both together give 12.
    unsigned flags = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= 0x0004;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= 0x0008;
    const int32_t delta = int16_t(event->angleDelta().y());
    // A wheel turn the graph does not use is ignored here, so Qt passes it on to the parent
    // widget.
    if (m_pGraph->OnMouseWheel(flags, delta, p.x(), p.y()))
        event->accept();
    else
        event->ignore();
}

void CViewGraphContainer::keyPressEvent(QKeyEvent* event)
{
    if (m_rightState == RightState::Waiting || !hasInput())
        return CView::keyPressEvent(event);
    const unsigned key = keyCode(*event);
    const unsigned repeat = 1;
    // Escape reaches the graph twice: first as a left-button release with 1, where a real release
    // passes 0, and then as a key.
    if (key == 27)
        m_pGraph->OnLButtonUp(1);
    if (key != 0)
        m_pGraph->OnKeyDown(key, repeat, 0);
    const QString text = event->text();
    // The character follows the key-down, in that order. Control characters below 32, such as
    // Return or Escape, are not sent as text, and of a longer text just the first unit is used.
    if (!text.isEmpty() && text.at(0).unicode() >= 32 && m_pGraph)
        m_pGraph->OnChar(text.at(0).unicode(), repeat, 0);
    event->accept();
}

void CViewGraphContainer::focusInEvent(QFocusEvent* event)
{
    CView::focusInEvent(event);
    // The readout panes take their colours from whether this view has the focus, so gaining or
    // losing it must repaint them.
    m_pStatusBar->update();
}

void CViewGraphContainer::focusOutEvent(QFocusEvent* event)
{
    CView::focusOutEvent(event);
    m_pStatusBar->update();
}

void CViewGraphContainer::enterEvent(QEnterEvent* event)
{
    CView::enterEvent(event);
    // Sets the right cursor on entry, without waiting for the first move.
    if (hasInput() && !m_pGraph->OnSetCursor(kHitClient, kMouseMoveMessage))
        unsetCursor();
}

// ------------------------------------------------------------------ status bar

bool CViewGraphContainer::paintPane(QPainter& painter, int id, QRect r)
{
    // Called back by the status bar for each pane without a control. True means the pane is dealt
    // with, even if left blank; false lets the bar draw the pane's own text, as it does for the
    // stretching pane.
    const bool readout = std::find(std::begin(kReadoutPanes), std::end(kReadoutPanes), id) != std::end(kReadoutPanes);
    // The number by which the graph knows its unit panes in GetPaneText; refreshGraphPanes uses
    // the same pairs.
    const int graphIndex = id == qrv::graph::PaneXUnit ? 0
                           : id == qrv::graph::PaneTemperatureUnit ? 1
                           : id == qrv::graph::PaneSecondAxisUnit ? 2
                                                                   : -1;
    if (!readout && graphIndex < 0)
        return false;
    if (!GetSrcDoc())
        return true;
    if (readout) {
        const bool focused = hasFocus();
        const QRect inner = r.adjusted(2, 2, -2, -2);
        const QPalette::ColorGroup group = focused ? QPalette::Active : QPalette::Inactive;
        painter.fillRect(inner, palette().color(group, QPalette::Highlight));
        if (m_pGraph) {
            std::string a, b, c;
            // One call gives the texts for X, Y and the second axis, from which the pane being
            // painted picks its own.
            m_pGraph->GetCursorReadout({m_lastMouse.x(), m_lastMouse.y()}, a, b, c);
            const std::string& text = id == qrv::graph::PaneReadoutX ? a : id == qrv::graph::PaneReadoutY ? b : c;
            painter.setPen(palette().color(group, QPalette::HighlightedText));
            painter.drawText(inner.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                             QString::fromStdString(text));
        }
        return true;
    }
    const QRect inner = r.adjusted(0, 2, 0, -2);
    painter.fillRect(inner, palette().color(QPalette::Button));
    if (!m_pGraph)
        return true;
    std::string text;
    // The answer, apart from the text, says whether the pane can be clicked. The X unit gets its
    // frame only with feature 7 or a graph that has an absolute start.
    const bool button = m_pGraph->GetPaneText(text, graphIndex) != 0;
    const bool framed = button && (id != qrv::graph::PaneXUnit || HasFeature(7) || m_pGraph->HasAbsoluteStart());
    if (framed) {
        const bool hover = m_pStatusBar->HoverPane() == m_pStatusBar->CommandToIndex(id);
        painter.setPen(palette().color(hover ? QPalette::Light : QPalette::Dark));
        // One pixel less each way, because drawRect puts its right and bottom lines just outside
        // the given size.
        painter.drawRect(inner.adjusted(0, 0, -1, -1));
    }
    if (!text.empty()) {
        painter.setPen(Qt::black);
        painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(text));
    }
    return true;
}

void CViewGraphContainer::refreshGraphPanes()
{
    // Each graph pane as wide as its text.
    if (!m_pGraph || !GetSrcDoc())
        return;
    const std::pair<int, int> panes[] = {{qrv::graph::PaneXUnit, 0},
                                         {qrv::graph::PaneTemperatureUnit, 1},
                                         {qrv::graph::PaneSecondAxisUnit, 2}};
    for (const auto& [id, index] : panes) {
        const int at = m_pStatusBar->CommandToIndex(id);
        // The second axis panes may have been removed by HideExtraPanes.
        if (at < 0)
            continue;
        std::string text;
        m_pGraph->GetPaneText(text, index);
        // An empty text leaves the width as it was, so the pane does not collapse.
        if (!text.empty())
            m_pStatusBar->SetPaneWidth(at, m_pStatusBar->fontMetrics().horizontalAdvance(QString::fromStdString(text)) + 10);
    }
    m_pStatusBar->update();
}

void CViewGraphContainer::onPaneEvent(int index, int kind)
{
    if (!hasInput())
        return;
    // The graph knows panes by id; indexes depend on which panes the bar holds. The kinds are
    // those connected in the constructor: 0 click, 1 double click, 2 right click.
    const int id = m_pStatusBar->PaneId(index);
    if (kind == 0)
        m_pGraph->OnPaneClick(id);
    else if (kind == 1)
        m_pGraph->OnPaneDoubleClick(id);
    else
        m_pGraph->OnPaneRightClick(id);
    // The click may have switched a unit, which changes the text and so the width of its pane.
    refreshGraphPanes();
}

void CViewGraphContainer::SetWideReadoutPane(bool wide)
{
    const int index = m_pStatusBar->CommandToIndex(qrv::graph::PaneReadoutX);
    if (index < 0)
        return;
    // The normal width is remembered once, at the first call, since later the pane may already be
    // wide. A pane of 72 becomes 216 and returns to 72, however often this is called.
    if (m_nReadoutPaneWidth == 0)
        m_nReadoutPaneWidth = m_pStatusBar->PaneWidth(index);
    m_pStatusBar->SetPaneWidth(index, wide ? 3 * m_nReadoutPaneWidth : m_nReadoutPaneWidth);
}

void CViewGraphContainer::HideExtraPanes(bool hide)
{
    const bool present = m_pStatusBar->CommandToIndex(qrv::graph::PaneSecondAxisReadout) >= 0;
    // Nothing to do if the panes are already in the wanted state; without this test, showing them
    // twice would insert them twice.
    if (hide == !present)
        return;
    if (hide) {
        m_pStatusBar->RemovePane(qrv::graph::PaneSecondAxisReadout);
        m_pStatusBar->RemovePane(qrv::graph::PaneSecondAxisUnit);
    } else {
        // The places they had after createToolBar, at the end of the row. A new pane starts with a
        // border, so that of the unit pane is switched off again.
        m_pStatusBar->InsertPane(qrv::graph::PaneSecondAxisReadout, 6);
        m_pStatusBar->InsertPane(qrv::graph::PaneSecondAxisUnit, 7);
        m_pStatusBar->SetPaneBorder(7, false);
    }
}

qrv::Rect CViewGraphContainer::GetPaneRect(int paneId) const
{
    // An absent pane gives index -1 and so a null rectangle, which is answered with an empty one.
    const QRect r = m_pStatusBar->PaneRect(m_pStatusBar->CommandToIndex(paneId));
    if (r.isNull())
        return {};
    const QPoint tl = m_pStatusBar->mapToGlobal(r.topLeft());
    // Screen coordinates with right and bottom exclusive: a pane 60 wide at 100 ends at 160,
    // whereas QRect::right would say 159.
    return {tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height()};
}

qrv::Rect CViewGraphContainer::GetToolButtonRect(int commandId) const
{
    const auto it = m_actions.find(commandId);
    if (it == m_actions.end() || !m_pToolBar)
        return {};
    const QWidget* button = m_pToolBar->widgetForAction(it->second);
    // A button that does not fit on the bar is hidden by Qt and has no place to report.
    if (!button || !button->isVisibleTo(m_pToolBar))
        return {};
    const QPoint tl = button->mapToGlobal(QPoint(0, 0));
    return {tl.x(), tl.y(), tl.x() + button->width(), tl.y() + button->height()};
}

// ------------------------------------------------------------------ host services

void CViewGraphContainer::UpdateMainDocumentViews(const UpdateHint& hint)
{
    if (CSrcDoc* doc = GetDocument())
        doc->UpdateAllViews(nullptr, hint);
}

void CViewGraphContainer::UpdateAllViews(const UpdateHint& hint)
{
    if (CSrcDoc* doc = GetDocument())
        doc->UpdateAllViews(this, hint);
}

void CViewGraphContainer::TrackPopupMenu(int menuId, int subMenu, const qrv::graph::PopupPlacement& where,
                                         const MenuEdit& edit)
{
    // The items of the sub-menu as the language library has them.
    struct Item {
        int command;
        QString text;
    };
    std::vector<Item> items;
    // Rows are matched by their path as text, so sub-menu 2 takes the rows whose path is exactly
    // "2". Deeper rows and the entries that open a further popup are left out.
    const std::string path = std::to_string(subMenu);
    std::vector<qrv::LangMenuItem> rows = qrv::LoadMenu(uint32_t(menuId));
    // The positions must be in order before the edits below, because RemoveAt counts items from
    // the top.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    for (const qrv::LangMenuItem& row : rows)
        if (row.path && path == row.path && row.command != qrv::kLangMenuPopup)
            items.push_back({row.command, QString::fromUtf8(row.text ? row.text : "")});
    // The steps work one after the other on what is left: two RemoveAt steps with 0 remove the
    // first two items. Separators count as items, and a position out of range is skipped.
    for (const MenuEdit::Step& step : edit.steps) {
        switch (step.kind) {
        case MenuEdit::Step::RemoveCommand:
            std::erase_if(items, [&](const Item& i) { return i.command == step.value; });
            break;
        case MenuEdit::Step::RemoveAt:
            if (step.value >= 0 && step.value < int(items.size()))
                items.erase(items.begin() + step.value);
            break;
        case MenuEdit::Step::AppendToText:
            for (Item& i : items)
                if (i.command == step.value)
                    i.text += QString::fromStdString(step.text);
            break;
        }
    }
    if (items.empty())
        return;
    auto* menu = new QMenu(this);
    // The menu deletes itself when it closes, so nobody has to keep or free it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const Item& i : items) {
        if (i.command == qrv::kLangMenuSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(i.text);
        qrv::cmd::CmdUI ui;
        ui.id = i.command;
        CmdMsg update = CmdMsg::Update(ui);
        // Asked along the same route that runExecute uses, so an item that nothing answers appears
        // disabled.
        action->setEnabled(OnCmdMsg(i.command, update) && ui.enabled);
        if (ui.checked || ui.radio) {
            action->setCheckable(true);
            action->setChecked(ui.checked.value_or(false) || ui.radio.value_or(false));
        }
        // Copied, because the lambda outlives this loop's reference to the item.
        const int id = i.command;
        connect(action, &QAction::triggered, this, [this, id] { runExecute(id); });
    }
    // A menu opened from a status pane leaves the pane in sight.
    const qrv::Rect& clear = where.keepClear;
    // A QRect made from two points includes both, hence the 1 taken off: 10 to 60 becomes the
    // points 10 and 59, which is 50 wide.
    const QRect keep(QPoint(clear.left, clear.top), QPoint(clear.right - 1, clear.bottom - 1));
    TrackPopupMenuClear(menu, QPoint(where.at.x, where.at.y), clear.isEmpty() ? nullptr : &keep);
}

void CViewGraphContainer::SetCursor(int cursorId)
{
    // The system's own cursors by their resource ids.
    static const std::map<int, Qt::CursorShape> kSystem = {
        {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
        {32515, Qt::CrossCursor},     {32642, Qt::SizeFDiagCursor}, {32643, Qt::SizeBDiagCursor},
        {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},   {32646, Qt::SizeAllCursor},
        {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
    };
    if (cursorId == 0) {
        unsetCursor();
        return;
    }
    if (const auto it = kSystem.find(cursorId); it != kSystem.end()) {
        setCursor(it->second);
        return;
    }
    // Made once per id and kept, including the cross that stands in for a missing picture, so
    // frequent mouse moves do not build the cursor again.
    auto made = m_cursors.find(cursorId);
    if (made == m_cursors.end()) {
        const qrv::graph::CursorPicture picture = qrv::graph::GraphCursorPicture(cursorId);
        // A cursor the program has no picture of: the plain cross.
        const QCursor cursor = picture.image.isNull()
                                   ? QCursor(Qt::CrossCursor)
                                   : QCursor(QPixmap::fromImage(picture.image), picture.hotSpot.x(), picture.hotSpot.y());
        made = m_cursors.emplace(cursorId, cursor).first;
    }
    setCursor(made->second);
}

unsigned CViewGraphContainer::KeyModifiers() const
{
    // The keys as of the input being handled, like the key state the graphs
    // were written against (not the live state of the keyboard).
    const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
    return ((keys & Qt::ShiftModifier) ? KeyShift : 0u) | ((keys & Qt::ControlModifier) ? KeyControl : 0u);
}

void CViewGraphContainer::SetCapture() { grabMouse(); }
void CViewGraphContainer::ReleaseCapture() { releaseMouse(); }
bool CViewGraphContainer::HasCapture() const { return QWidget::mouseGrabber() == this; }
void CViewGraphContainer::ClipCursor(const qrv::Rect&) {}

qrv::Point CViewGraphContainer::ClientToScreen(qrv::Point p) const
{
    const QPoint g = mapToGlobal(QPoint(p.x, p.y));
    return {g.x(), g.y()};
}

bool CViewGraphContainer::HasFeature(int feature) const { return qrv::HasProductFeature(feature); }

// Without a shell function the level is 2, which passes the tests for a level other than 0 in
// IsCommandAvailable.
int CViewGraphContainer::UserLevel() const { return shell().userLevel ? shell().userLevel() : 2; }

int CViewGraphContainer::DefaultTemperatureUnit() const
{
    return shell().defaultTemperatureUnit ? shell().defaultTemperatureUnit() : 0;
}

std::string CViewGraphContainer::LoadString(int id) const { return qrv::LoadResourceString(id); }
