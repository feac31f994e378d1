/*
 * Builds the tool windows around the script editor view and the output view: tool bars, status
 * bar, shortcuts and context menu, plus the format bar with its font, size and tab boxes. Create
 * runs once after construction and fills a map from command id to action, which it then wires to
 * ExecuteCommand in one pass, so actions have to be in the map by then. A click or key goes
 * through ExecuteCommand to the router, or straight to the view without one. A timer pulls the
 * state back the other way, from the view into buttons, boxes and status panes. Closing hides the
 * window, and hiding stores the edited script.
 */
#include "views/scripteditor/scriptframe.h"

#include "lang/languagelibrary.h"
#include "platform/cmd/cmdrouter.h"
#include "settings/placement.h"
#include "settings/settings.h"
#include "views/print/pagesetup.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/panestatusbar.h"
#include "ui/controls/uitexts.h"
#include "views/scripteditor/scripteditview.h"
#include "views/scripteditor/scriptsyntax.h"
#include "views/scripteditor/scripttextview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace qrv::scripteditor {

using qrv::ui::ResourceText;

namespace {

// One handler is shared by all format bars. It is a local static, so it exists from the first call
// whatever the order of static initialisation, and the reference lets SetMessageHandler replace
// it.
std::function<void(QWidget*, int, const QString&)>& fontBarMessages()
{
    static std::function<void(QWidget*, int, const QString&)> handler;
    return handler;
}

// Tips of commands whose strings the main program's tables do not hold.
QString ownTip(int id)
{
    switch (id) {
    case ID_SCRIPT_EXECUTE: return ResourceText(51750, "Execute");
    case ID_FUNCTION_HELP: return ResourceText(51751, "Function Help");
    case ID_KEYWORD_HELP: return ResourceText(51752, "Keyword Help");
    case ID_SCRIPT_COLOR: return ResourceText(51753, "Color");
    case ID_EDIT_CUT: return ResourceText(51754, "Cut");
    case ID_EDIT_PASTE: return ResourceText(51755, "Paste");
    case ID_EDIT_DELETE_TEXT: return ResourceText(51756, "Delete");
    case ID_EDIT_UNDO: return ResourceText(51757, "Undo");
    case ID_EDIT_REDO: return ResourceText(51758, "Redo");
    case ID_EDIT_FIND: return ResourceText(51759, "Find");
    case ID_EDIT_REPEAT: return ResourceText(51760, "Find Again");
    case ID_EDIT_REPLACE: return ResourceText(51761, "Replace");
    default: return {};
    }
}

// Gives a null icon for an id without a name here or a picture the theme lacks.
// CScriptToolBar::showEvent relies on that to switch such a button to text.
QIcon themeIcon(int id)
{
    const char* name = nullptr;
    switch (id) {
    case ID_FILE_PRINT: name = "document-print"; break;
    case ID_FILE_PRINT_PREVIEW: name = "document-print-preview"; break;
    case ID_FILE_PAGE_SETUP: name = "document-page-setup"; break;
    case ID_EDIT_CUT: name = "edit-cut"; break;
    case ID_EDIT_COPY: name = "edit-copy"; break;
    case ID_EDIT_PASTE: name = "edit-paste"; break;
    case ID_EDIT_DELETE_TEXT: name = "edit-delete"; break;
    case ID_EDIT_UNDO: name = "edit-undo"; break;
    case ID_EDIT_REDO: name = "edit-redo"; break;
    case ID_EDIT_FIND: name = "edit-find"; break;
    case ID_EDIT_REPEAT: name = "go-next"; break;
    case ID_EDIT_REPLACE: name = "edit-find-replace"; break;
    case ID_SCRIPT_EXECUTE: name = "media-playback-start"; break;
    case ID_FUNCTION_HELP: name = "help-contents"; break;
    case ID_KEYWORD_HELP: name = "help-about"; break;
    case ID_SCRIPT_COLOR: name = "preferences-color"; break;
    default: break;
    }
    if (!name)
        return {};
    // Where the desktop names no icon theme, the common one of the system.
    if (QIcon::themeName().isEmpty() && QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    const QString plain = QString::fromLatin1(name);
    QIcon icon = QIcon::fromTheme(plain);
    // Some themes carry a picture only under its symbolic name, so "edit-cut" is tried again as
    // "edit-cut-symbolic".
    if (icon.isNull())
        icon = QIcon::fromTheme(plain + QStringLiteral("-symbolic"));
    return icon;
}

// A tool bar whose buttons without a picture show their tip as text, and
// whose commands missing from the program's strings get their own tips.
class CScriptToolBar : public CQR_ToolBar {
public:
    using CQR_ToolBar::CQR_ToolBar;
    QAction* Add(int id)
    {
        QAction* action = AddCommand(id, themeIcon(id));
        // The tips are rebuilt for the whole bar, because the new action needs its own tip and,
        // without a program string, its text.
        RebuildToolTips();
        return action;
    }
    void RebuildToolTips() override
    {
        // The base pass comes first: own tips fill only what it left empty, and the printer and
        // key are appended to its result.
        CQR_ToolBar::RebuildToolTips();
        for (QAction* action : actions()) {
            if (action->isSeparator())
                continue;
            const int id = action->data().toInt();
            if (action->toolTip().isEmpty())
                action->setToolTip(ownTip(id));
            // The text is taken before the printer name and the key are appended, so a text button
            // reads "Execute" while its tip may go on with a key in brackets.
            if (action->text().isEmpty())
                action->setText(action->toolTip());
            QString tip = action->toolTip();
            // The print button names the printer it prints on.
            if (id == ID_FILE_PRINT)
                if (const QPrinter* printer = qrv::print::ApplicationPrinter())
                    if (!printer->printerName().isEmpty())
                        tip += QStringLiteral(" (") + printer->printerName() + QLatin1Char(')');
            // With "Toolbar"/"Keyboard" on, the tip carries the command's key.
            if (qrv::ReadSettingInt("Toolbar", "Keyboard", 1) != 0)
                for (const qrv::LangAccelerator& a : qrv::LoadAcceleratorTable(22901))
                    if (int(a.command) == id) {
                        tip += QStringLiteral(" (") + QString::fromUtf8(a.key) + QLatin1Char(')');
                        // Only the first key of the table is shown for a command that has several.
                        break;
                    }
            action->setToolTip(tip);
        }
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        CQR_ToolBar::showEvent(event);
        // A widget put on the bar, such as the script name box, also has an action without an
        // icon; the cast to QToolButton leaves it out.
        for (QAction* action : actions())
            if (!action->isSeparator() && action->icon().isNull())
                if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action)))
                    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
};

// A menu of the language library's menu 211 (its popup `path`).
void fillMenu(QMenu* menu, const std::vector<qrv::LangMenuItem>& items, const std::string& path,
              const std::function<void(QAction*, int)>& bind)
{
    // The items are one flat list in which the path names the popup an entry belongs to. This pass
    // picks the entries of one level and leaves deeper ones to the recursion.
    std::vector<const qrv::LangMenuItem*> here;
    for (const auto& item : items)
        if (path == item.path)
            here.push_back(&item);
    // The list need not be in menu order, so the position decides.
    std::sort(here.begin(), here.end(), [](auto* a, auto* b) { return a->position < b->position; });
    for (const auto* item : here) {
        if (item->command == qrv::kLangMenuSeparator) {
            menu->addSeparator();
        } else if (item->command == qrv::kLangMenuPopup) {
            QMenu* sub = menu->addMenu(QString::fromUtf8(item->text));
            // A popup's own path is its parent's path plus its position: the popup at position 3
            // of menu "1" holds the items whose path is "1.3".
            fillMenu(sub, items, path + "." + std::to_string(item->position), bind);
        } else {
            QString text = QString::fromUtf8(item->text);
            // Text after a tab, where menu strings carry their key, is cut off: "Copy\tCtrl+C"
            // becomes "Copy".
            QAction* action = menu->addAction(text.section(QLatin1Char('\t'), 0, 0));
            bind(action, int(item->command));
        }
    }
}

}  // namespace

// --- Bar combo boxes ------------------------------------------------------------------------------

CFontBarComboBox::CFontBarComboBox(QWidget* parent, bool editable, int textLimit) : QComboBox(parent)
{
    // lineEdit() is null until the box is editable, so the length limit can only follow this call.
    // The limit has no effect on a list-only box.
    setEditable(editable);
    if (editable) {
        lineEdit()->setMaxLength(textLimit);
        // Without this, Enter would add the typed text to the list as a new entry.
        setInsertPolicy(QComboBox::NoInsert);
    }
    setMaxVisibleItems(12);
}

QString CFontBarComboBox::GetTheText() const
{
    if (!isEditable())
        return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    return currentText();
}

// Selects the first entry that equals the text or, when not exact, begins with it in either case.
// "cour" thus picks "Courier New" if no earlier entry begins the same way. With no match an
// editable box shows the text itself with no entry selected.
void CFontBarComboBox::SetTheText(const QString& text, bool exact)
{
    for (int i = 0; i < count(); ++i) {
        const QString item = itemText(i);
        if (exact ? item == text : item.startsWith(text, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            return;
        }
    }
    // Clearing the selection also empties the edit field, so the text has to be set after it.
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(text);
}

// Keys that end the editing raise committed and do not reach QComboBox. The same value may be
// committed twice, by Enter and again as the focus leaves, so the connected slots must bear being
// repeated.
void CFontBarComboBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
        // No signal is raised here: the loss of focus commits the text in focusOutEvent.
        focusNextChild();
        return;
    case Qt::Key_Escape:
        // The order matters: the format bar answers escaped by putting the view's values back into
        // the boxes, so the commit that follows applies those and not the abandoned text.
        emit escaped();
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit committed();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Plain arrows open the list instead of stepping through it, which would change the value
        // unseen. With Alt or Ctrl the key keeps QComboBox's own meaning.
        if (!(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
            showPopup();
            return;
        }
        break;
    default: break;
    }
    QComboBox::keyPressEvent(event);
}

void CFontBarComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Opening the list also takes the focus, but the user is still choosing then; hidePopup
    // commits once the list closes.
    if (event->reason() != Qt::PopupFocusReason)
        emit committed();
}

void CFontBarComboBox::showPopup()
{
    // The signal goes out before the list is shown, so a slot can still refill it, as
    // OnSizeDropDown does.
    emit aboutToDropDown();
    QComboBox::showPopup();
}

void CFontBarComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // Closing the list commits whether or not an entry was picked, since the focus change to the
    // popup was passed over in focusOutEvent.
    emit committed();
}

// --- Format bar ------------------------------------------------------------------------------------

void CFontToolBar::SetMessageHandler(std::function<void(QWidget*, int, const QString&)> handler)
{
    // An empty handler brings back the message box, as message() tests for it.
    fontBarMessages() = std::move(handler);
}

CFontToolBar::CFontToolBar(CScriptFrame* frame) : CQR_ToolBar(frame), m_pFrame(frame)
{
    setObjectName(QStringLiteral("FormatBar"));
    setWindowTitle(ResourceText(51621, "Format bar"));
    const int average = fontMetrics().averageCharWidth();
    m_pName = new CFontBarComboBox(this, true, 32);
    m_pName->setMinimumWidth(average * 24);
    m_pName->setToolTip(ResourceText(51762, "Font"));
    m_pSize = new CFontBarComboBox(this, true, 4);
    m_pSize->setMinimumWidth(average * 10);
    m_pSize->setToolTip(ResourceText(51763, "Size"));
    m_pTab = new CFontBarComboBox(this, true, 4);
    m_pTab->setMinimumWidth(average * 10);
    m_pTab->setToolTip(ResourceText(51764, "Tab size"));
    addWidget(m_pName);
    addSeparator();
    addWidget(m_pSize);
    addSeparator();
    addWidget(m_pTab);
    addSeparator();
    // This bar is a plain CQR_ToolBar without the own tips of CScriptToolBar, so the tip and text
    // of the colour button are set by hand.
    QAction* colour = AddCommand(ID_SCRIPT_COLOR, themeIcon(ID_SCRIPT_COLOR));
    colour->setToolTip(ownTip(ID_SCRIPT_COLOR));
    colour->setText(ownTip(ID_SCRIPT_COLOR));

    // Fixed-pitch faces only, as the editor wants them; all faces when the
    // system has no fixed-pitch one.
    QStringList faces;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            faces << family;
    if (faces.isEmpty())
        faces = QFontDatabase::families();
    faces.sort(Qt::CaseInsensitive);
    m_pName->addItems(faces);
    for (int n : StandardTabSizes())
        m_pTab->addItem(QString::number(n));

    connect(m_pName, &CFontBarComboBox::committed, this, &CFontToolBar::OnFontNameKillFocus);
    connect(m_pSize, &CFontBarComboBox::committed, this, &CFontToolBar::OnFontSizeKillFocus);
    connect(m_pTab, &CFontBarComboBox::committed, this, &CFontToolBar::OnTabSizeKillFocus);
    // Escape in one box resets all three, since SyncToView reads the whole state of the view.
    for (CFontBarComboBox* box : {m_pName, m_pSize, m_pTab})
        connect(box, &CFontBarComboBox::escaped, this, &CFontToolBar::SyncToView);
    // The size list is filled for the face as it opens.
    connect(m_pSize, &CFontBarComboBox::aboutToDropDown, this, &CFontToolBar::OnSizeDropDown);
}

// Null when the bar has no frame or the frame's view is gone; the slots test for it before they
// touch the view.
CScriptViewBase* CFontToolBar::view() const { return m_pFrame ? m_pFrame->GetActiveView() : nullptr; }

// Id 1122 stands for text that is no number; other ids give the range message. The ids come from
// TwipSizeMessage, where 0 means that there is nothing to report.
void CFontToolBar::message(int id)
{
    const QString text = id == 1122 ? ResourceText(51622, "Invalid number")
                                    : ResourceText(51623, "The number must be between 1 and 1638.");
    if (fontBarMessages())
        fontBarMessages()(this, id, text);
    else
        QMessageBox::information(this, qrv::ui::ProgramTitle(), text);
}

// Shows a size given in twips, twentieths of a point, and remembers it as the one OnSizeDropDown
// falls back on.
void CFontToolBar::SetTwipSize(int twips)
{
    const QString text = QString::fromStdString(TwipsToPointString(twips));
    // Values are compared, not texts, so another spelling of the same size stays as it was typed.
    if (twips != ParseTwipSize(m_pSize->currentText().toStdString()))
        m_pSize->SetTheText(text, true);
    m_nLastTwips = twips;
}

// Copies font, size and tab size from the view into the boxes. It sets the boxes without raising
// committed, so it does not write back to the view.
void CFontToolBar::SyncToView()
{
    CScriptViewBase* v = view();
    if (!v)
        return;
    const QFont& font = v->BaseFont();
    const int tenths = FontTenths(font);
    m_pName->SetTheText(font.family(), true);
    // A tenth of a point is two twips: 10 points are 100 tenths and 200 twips.
    SetTwipSize(tenths * 2);
    const int tab = v->TabSize();
    if (ParseTabValue(m_pTab->currentText().toStdString()) != tab)
        m_pTab->SetTheText(QString::number(tab), true);
}

// Called from the frame's idle timer. While a box or a child of it has the focus nothing is
// synchronised, or the next tick would overwrite what is being typed.
void CFontToolBar::OnUpdateCmdUI()
{
    const QWidget* focus = QApplication::focusWidget();
    for (const QWidget* box : {static_cast<QWidget*>(m_pName), static_cast<QWidget*>(m_pSize),
                               static_cast<QWidget*>(m_pTab)})
        if (focus && (focus == box || box->isAncestorOf(focus)))
            return;
    SyncToView();
}

void CFontToolBar::OnFontNameKillFocus()
{
    QString text = m_pName->GetTheText();
    // Completes a partly typed name to the first face that begins with it; the text is then read
    // again to get the full name. A name that matches no face stays as typed and is applied as it
    // is.
    m_pName->SetTheText(text, false);
    text = m_pName->GetTheText();
    CScriptViewBase* v = view();
    if (text.isEmpty() || !v)
        return;
    QFont font = v->BaseFont();
    // At most 31 characters of the name go into the font, although the box takes 32.
    font.setFamily(text.left(31));
    v->SetBaseFont(font);
}

// Applies the size only when it parses to a positive value within range. A reported error leaves
// the view's font and the last good size as they were.
void CFontToolBar::OnFontSizeKillFocus()
{
    const int twips = ParseTwipSize(m_pSize->currentText().toStdString());
    if (const int id = TwipSizeMessage(twips)) {
        message(id);
        return;
    }
    CScriptViewBase* v = view();
    if (twips <= 0 || !v)
        return;
    QFont font = v->BaseFont();
    // Whole tenths of a point are kept: 210 twips give 105 tenths, so 10.5 points, and 211 twips
    // give the same because the integer division drops the odd twip.
    font.setPointSizeF((twips / 2) / 10.0);
    v->SetBaseFont(font);
    m_nLastTwips = twips;
}

void CFontToolBar::OnTabSizeKillFocus()
{
    const int n = ParseTabValue(m_pTab->currentText().toStdString());
    // A value below 1 is dropped without a message; once the focus is elsewhere, the next
    // synchronising shows the view's tab size again.
    if (n >= 1 && view())
        view()->SetTabSize(n);
}

// Refills the size list for a face and keeps the text in the edit field. Entries carry their size
// in twips as data, so 12 points are stored as 240. An empty face leaves the list empty.
void CFontToolBar::fillSizes(const QString& face)
{
    const QString keep = m_pSize->currentText();
    // Clearing and refilling change the current entry and the text; blocking keeps these passing
    // states from reaching connected slots.
    m_pSize->blockSignals(true);
    m_pSize->clear();
    if (!face.isEmpty()) {
        // A scalable face, or one that reports no sizes, is offered the standard sizes; a bitmap
        // face is offered just the sizes it has.
        if (QFontDatabase::isSmoothlyScalable(face) || QFontDatabase::pointSizes(face).isEmpty()) {
            for (int points : StandardFontSizes())
                m_pSize->addItem(QString::number(points), points * 20);
        } else {
            for (int points : QFontDatabase::pointSizes(face)) {
                const QString text = QString::fromStdString(TwipsToPointString(points * 20));
                // Sizes that come out as the same text are listed once.
                if (m_pSize->findText(text) < 0)
                    m_pSize->addItem(text, points * 20);
            }
        }
    }
    m_pSize->setEditText(keep);
    m_pSize->blockSignals(false);
}

void CFontToolBar::OnSizeDropDown()
{
    int twips = ParseTwipSize(m_pSize->currentText().toStdString());
    if (const int id = TwipSizeMessage(twips)) {
        message(id);
        // After a bad entry the list still opens, with the last size that was good in place of the
        // text.
        twips = m_nLastTwips;
    }
    fillSizes(m_pName->GetTheText());
    // Has to follow fillSizes, which puts the old text back, bad or not.
    SetTwipSize(twips);
}

// --- Script frame -----------------------------------------------------------------------------------

CScriptFrame::CScriptFrame(const ViewContext& context, QWidget* parent)
    : QMainWindow(parent, Qt::Tool), m_Context(context)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CScriptFrame::~CScriptFrame()
{
    if (m_bPlacementRestored)
        qrv::SaveWindowPlacement(this, GetSettingsName());
    // The router holds plain pointers to the view and the frame, so both are taken out before the
    // base class destructor deletes the view as a child.
    if (m_Context.router) {
        if (m_pView)
            m_Context.router->Forget(m_pView.data());
        m_Context.router->RemoveFrame(this);
    }
}

CScriptViewBase* CScriptFrame::CreateView() { return new CScriptEditView(m_Context, this); }

// Builds the window in an order that matters: the view first, as its kind decides on the bars,
// then bars, status bar and shortcuts, and last the wiring of all collected actions.
bool CScriptFrame::Create(const QString& title)
{
    setWindowTitle(title);
    resize(200, 200);
    // Called here and not in the constructor, where the output frame's own CreateView could not be
    // reached yet.
    m_pView = CreateView();
    setCentralWidget(m_pView);
    if (m_Context.router) {
        // The frame and its view are known to the router before the view's first update, so
        // commands raised from then on find their target.
        m_Context.router->AddFrame(this, qrv::cmd::CmdRouter::FrameKind::Tool);
        m_Context.router->SetActiveView(this, m_pView.data());
    }
    m_pView->OnInitialUpdate();

    // The script bar: the script's name, Execute and the two helps.
    if (GetEditView()) {
        auto* bar = new CScriptToolBar(this);
        bar->setObjectName(QStringLiteral("ScriptBar"));
        m_pScriptBar = bar;
        m_pScriptName = new CFontBarComboBox(bar, false, 32);
        m_pScriptName->addItem(ResourceText(51666, "Script on Open"));
        m_pScriptName->setCurrentIndex(0);
        m_pScriptName->setMinimumContentsLength(20);
        m_pScriptName->setToolTip(ResourceText(51765, "Script"));
        bar->addWidget(m_pScriptName);
        bar->addSeparator();
        m_Actions[ID_SCRIPT_EXECUTE] = bar->Add(ID_SCRIPT_EXECUTE);
        bar->addSeparator();
        m_Actions[ID_FUNCTION_HELP] = bar->Add(ID_FUNCTION_HELP);
        m_Actions[ID_KEYWORD_HELP] = bar->Add(ID_KEYWORD_HELP);
        addToolBar(bar);
        connect(m_pScriptName, &CFontBarComboBox::committed, this, [this] {
            // With no entry selected the index is -1, which is taken as script 0.
            if (CScriptEditView* view = GetEditView())
                view->SelectScript(std::max(0, m_pScriptName->currentIndex()));
        });
        m_pFontBar = new CFontToolBar(this);
        addToolBar(m_pFontBar);
        // The format bar made this action itself, so it is looked up by its command id and joins
        // the map, to be enabled and wired like the others.
        for (QAction* action : m_pFontBar->actions())
            if (!action->isSeparator() && action->data().toInt() == ID_SCRIPT_COLOR)
                m_Actions[ID_SCRIPT_COLOR] = action;
        addToolBarBreak();
    }
    createStandardBars();
    createStatusBar();
    bindAccelerators();
    // Runs after the bars and the shortcuts, so an action is connected once even if it has both a
    // button and keys. An action added to the map later would not be connected.
    for (auto& [id, action] : m_Actions) {
        // A copy is needed because a lambda cannot capture a structured binding before C++20.
        const int command = id;
        connect(action, &QAction::triggered, this, [this, command] { ExecuteCommand(command); });
    }
    // Keeps the text view from showing its own menu, so the frame's menu opens instead: popup 1
    // for the editor, popup 2 for the output.
    m_pView->TextView()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pView->TextView(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint&) { contextMenuFor(m_pView->TextView(), GetEditView() ? 1 : 2); });

    // Command states are polled, not announced: views need not report a changed selection or undo
    // state, and the buttons follow within about 150 ms.
    m_pIdle = new QTimer(this);
    m_pIdle->setInterval(150);
    connect(m_pIdle, &QTimer::timeout, this, &CScriptFrame::UpdateCommandUI);
    m_pIdle->start();
    if (!qrv::RestoreWindowPlacement(this, GetSettingsName()))
        resize(640, 440);
    // From here on the position is worth saving. Without the flag, a frame that was never created
    // would overwrite the stored placement with a default one.
    m_bPlacementRestored = true;
    UpdateCommandUI();
    return true;
}

// Returns the action of a command and makes one without a button if there is none. Sharing
// matters: a second action with the same key would make the shortcut ambiguous, and Qt would
// trigger neither.
QAction* CScriptFrame::commandAction(int id)
{
    auto it = m_Actions.find(id);
    if (it != m_Actions.end())
        return it->second;
    auto* action = new QAction(this);
    action->setData(id);
    m_Actions[id] = action;
    return action;
}

void CScriptFrame::createStandardBars()
{
    auto* print = new CScriptToolBar(this);
    print->setObjectName(QStringLiteral("StandardBar1"));
    print->setWindowTitle(ResourceText(1014, "Standard"));
    for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PAGE_SETUP})
        m_Actions[id] = print->Add(id);
    addToolBar(print);
    auto* edit = new CScriptToolBar(this);
    edit->setObjectName(QStringLiteral("StandardBar2"));
    edit->setWindowTitle(ResourceText(1014, "Standard"));
    const bool output = GetOutputView() != nullptr;
    // The output is read-only, so its bar offers just copying and finding. A 0 in the list stands
    // for a separator.
    const std::vector<int> ids = output ? std::vector<int>{ID_EDIT_COPY, 0, ID_EDIT_FIND, ID_EDIT_REPEAT}
                                        : std::vector<int>{ID_EDIT_CUT,  ID_EDIT_COPY,   ID_EDIT_PASTE,
                                                           ID_EDIT_DELETE_TEXT, 0, ID_EDIT_UNDO,
                                                           ID_EDIT_REDO, 0, ID_EDIT_FIND, ID_EDIT_REPEAT,
                                                           ID_EDIT_REPLACE};
    for (int id : ids) {
        if (id == 0)
            edit->addSeparator();
        else
            m_Actions[id] = edit->Add(id);
    }
    addToolBar(edit);
}

void CScriptFrame::createStatusBar()
{
    m_pStatusBar = new CPaneStatusBar(this);
    // UpdateCommandUI writes to panes 1, 3 and 4 by their index in this list (position, overwrite,
    // read-only), so a change of order has to be made there too.
    m_pStatusBar->SetIndicators({0, 1124, 59137, 1143, 1144});
    const QFontMetrics metrics(m_pStatusBar->font());
    m_pStatusBar->SetPaneInfo(1, 1124, 0, metrics.horizontalAdvance(QStringLiteral("@@@@@@@@@@@@")));
    // The indicator panes as wide as their texts.
    const QString caps = QString::fromStdString(qrv::LoadString(59137));
    const std::pair<int, QString> indicators[] = {{59137, caps.isEmpty() ? QStringLiteral("CAP") : caps},
                                                  {1143, ResourceText(51643, "OVR")},
                                                  {1144, ResourceText(51644, "READ")}};
    for (int i = 0; i < 3; ++i)
        m_pStatusBar->SetPaneInfo(2 + i, indicators[i].first, 0,
                                  metrics.horizontalAdvance(indicators[i].second) + metrics.averageCharWidth() * 2);
    setStatusBar(m_pStatusBar);
}

void CScriptFrame::bindAccelerators()
{
    // Table 22901; the editing keys the text view handles itself (arrows,
    // Ctrl+C, Ctrl+Z ...) are left to it.
    std::vector<std::pair<QString, int>> keys;
    for (const qrv::LangAccelerator& a : qrv::LoadAcceleratorTable(22901))
        keys.emplace_back(QString::fromUtf8(a.key), int(a.command));
    // Without a table from the language library the main keys still work through this built-in
    // set.
    if (keys.empty()) {
        keys = {{"Alt+F", ID_FUNCTION_HELP}, {"Alt+K", ID_KEYWORD_HELP}, {"Alt+Down", ID_CODE_ASSIST},
                {"Ctrl+F3", ID_FIND_SELECTED}, {"Alt+[", ID_MATCH_BRACE2},  {"Alt+]", ID_MATCH_BRACE},
                {"Ctrl+F", ID_EDIT_FIND},      {"F3", ID_EDIT_REPEAT},      {"Ctrl+H", ID_EDIT_REPLACE},
                {"Ctrl+P", ID_FILE_PRINT},     {"Ctrl+Shift+F2", ID_BOOKMARK_CLEAR_ALL}};
        // The bookmark ids run on from their first one: for n = 3, Alt+3 gives 37213 and
        // Ctrl+Shift+3 gives 37203.
        for (int n = 0; n < 10; ++n) {
            keys.emplace_back(QStringLiteral("Alt+%1").arg(n), ID_BOOKMARK_GOTO0 + n);
            keys.emplace_back(QStringLiteral("Ctrl+Shift+%1").arg(n), ID_BOOKMARK_TOGGLE0 + n);
        }
    }
    for (const auto& [key, id] : keys) {
        QAction* action = commandAction(id);
        // A command may stand in the table with several keys, so the new one is added to those it
        // has; setting it alone would leave only the last.
        QList<QKeySequence> shortcuts = action->shortcuts();
        shortcuts << QKeySequence(key);
        action->setShortcuts(shortcuts);
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only while its action belongs to a widget, and an action from
        // commandAction sits on no bar.
        addAction(action);
    }
}

void CScriptFrame::contextMenuFor(QWidget* editor, int subMenu)
{
    QMenu menu(this);
    auto bind = [this](QAction* action, int id) {
        action->setData(id);
        // The state is asked for once, as the entry is made; the menu is built anew each time it
        // opens.
        const qrv::cmd::CmdUI ui = m_Context.router ? m_Context.router->Update(id, this) : qrv::cmd::CmdUI{};
        action->setEnabled(ui.handled && ui.enabled);
        if (ui.checked) {
            action->setCheckable(true);
            action->setChecked(*ui.checked);
        }
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    };
    const std::vector<qrv::LangMenuItem> items = qrv::LoadMenu(211);
    fillMenu(&menu, items, std::to_string(subMenu), bind);
    // Also reached when the library has the menu but nothing under this popup number.
    if (menu.isEmpty()) {
        // Without a language library: the commands that matter most.
        const std::vector<std::pair<int, QString>> fallback =
            subMenu == 2 ? std::vector<std::pair<int, QString>>{{ID_EDIT_COPY, QStringLiteral("Copy")},
                                                                {ID_EDIT_SELECT_ALL, QStringLiteral("Select All")},
                                                                {ID_EDIT_CLEAR_ALL, QStringLiteral("Clear")}}
                         : std::vector<std::pair<int, QString>>{{ID_EDIT_UNDO, QStringLiteral("Undo")},
                                                                {ID_EDIT_REDO, QStringLiteral("Redo")},
                                                                {ID_EDIT_COPY, QStringLiteral("Copy")},
                                                                {ID_EDIT_CUT, QStringLiteral("Cut")},
                                                                {ID_EDIT_PASTE, QStringLiteral("Paste")}};
        for (const auto& [id, text] : fallback)
            bind(menu.addAction(text), id);
    }
    // Blocks until the menu closes, so the chosen command has run before the menu, a local, is
    // destroyed.
    menu.exec(QCursor::pos());
    Q_UNUSED(editor);
}

CScriptViewBase* CScriptFrame::GetActiveView() const { return m_pView; }
// Null in an output frame, which makes it the test for the kind of frame as well.
CScriptEditView* CScriptFrame::GetEditView() const { return qobject_cast<CScriptEditView*>(m_pView.data()); }
CScriptOutputView* CScriptFrame::GetOutputView() const
{
    return qobject_cast<CScriptOutputView*>(m_pView.data());
}

// Only looks up, unlike commandAction, and gives null for an unknown id.
QAction* CScriptFrame::Action(int id) const
{
    auto it = m_Actions.find(id);
    return it == m_Actions.end() ? nullptr : it->second;
}

// In a frame that holds the editor, the text is dropped; the two methods below do nothing there
// either.
void CScriptFrame::AppendOutputText(const std::string& text)
{
    if (CScriptOutputView* view = GetOutputView())
        view->AppendText(text);
}

void CScriptFrame::AppendOutputChar(char c)
{
    if (CScriptOutputView* view = GetOutputView())
        view->AppendChar(c);
}

void CScriptFrame::ClearOutput()
{
    if (CScriptOutputView* view = GetOutputView())
        view->Clear();
}

// Runs a command only if it is enabled at this moment. The state shown on a button can be up to a
// timer tick old, so it is asked for again.
void CScriptFrame::ExecuteCommand(int id)
{
    if (m_Context.router) {
        const qrv::cmd::CmdUI ui = m_Context.router->Update(id, this);
        if (ui.handled && ui.enabled)
            m_Context.router->Execute(id, this);
        return;
    }
    // Without a router the view alone is asked, first for the state and then to run the command.
    qrv::cmd::CmdUI ui;
    qrv::cmd::CmdMsg update = qrv::cmd::CmdMsg::Update(ui);
    if (m_pView && m_pView->OnCmdMsg(id, update) && ui.enabled) {
        qrv::cmd::CmdMsg run = qrv::cmd::CmdMsg::Execute();
        m_pView->OnCmdMsg(id, run);
    }
}

void CScriptFrame::UpdateCommandUI()
{
    // Timer ticks of a hidden frame do no work; showEvent calls this again, so the state is fresh
    // as the window appears.
    if (!isVisible() && m_pIdle && m_pIdle->isActive())
        return;
    for (auto& [id, action] : m_Actions) {
        qrv::cmd::CmdUI ui;
        if (m_Context.router) {
            ui = m_Context.router->Update(id, this);
        } else if (m_pView) {
            qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Update(ui);
            m_pView->OnCmdMsg(id, msg);
        }
        action->setEnabled(ui.handled && ui.enabled);
        // Only a command that reports a check state becomes checkable, and it has to be so first,
        // as setChecked has no effect otherwise. setChecked does not raise triggered, so the
        // command is not run by this.
        if (ui.checked) {
            action->setCheckable(true);
            action->setChecked(*ui.checked);
        }
    }
    if (m_pFontBar)
        m_pFontBar->OnUpdateCmdUI();
    if (m_pStatusBar && m_pView) {
        int line = 0, column = 0;
        m_pView->TextView()->GetCaretLineColumn(line, column);
        m_pStatusBar->SetPaneText(1, QStringLiteral("%1, %2").arg(line).arg(column));
        m_pStatusBar->SetPaneText(3, m_pView->TextView()->overwriteMode() ? ResourceText(51643, "OVR") : QString());
        m_pStatusBar->SetPaneText(4, m_pView->TextView()->isReadOnly() ? ResourceText(51644, "READ") : QString());
    }
}

bool CScriptFrame::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    // The frame claims the script name command to keep it enabled, and running it does nothing: a
    // choice arrives through the box's committed signal. Other ids are refused, so the search for
    // a handler goes on.
    if (id == ID_SCRIPT_NAME) {
        if (msg.IsUpdate())
            msg.ui->Enable(true);
        return true;
    }
    return false;
}

void CScriptFrame::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the frame and its text stay for the next showing.
    event->ignore();
    // Leads to hideEvent, which stores the script and the placement.
    hide();
}

void CScriptFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Both bars come back with the window, even if they were hidden on their own before. They are
    // null in an output frame.
    if (m_pScriptBar)
        m_pScriptBar->show();
    if (m_pFontBar)
        m_pFontBar->show();
    UpdateCommandUI();
}

void CScriptFrame::hideEvent(QHideEvent* event)
{
    // The editor's text reaches the template as the window goes.
    if (CScriptEditView* view = GetEditView())
        view->StoreScript(view->GetCurrentScript());
    if (m_bPlacementRestored)
        qrv::SaveWindowPlacement(this, GetSettingsName());
    QMainWindow::hideEvent(event);
}

// --- Output frame -----------------------------------------------------------------------------------

CScriptViewBase* COutputFrame::CreateView() { return new CScriptOutputView(m_Context, this); }

// The base does all the building; with an output view in place it leaves out the script and format
// bars and shortens the edit bar.
bool COutputFrame::Create(const QString& title) { return CScriptFrame::Create(title); }

}  // namespace qrv::scripteditor
