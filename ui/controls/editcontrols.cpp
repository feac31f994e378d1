/*
 * Puts a single-line and a multi-line edit behind one set of edit commands, and paints an edit and
 * a static text in colours of their own. A menu choice or Ctrl+D becomes a command message for
 * OnCmdMsg, which fills an EditOps with the widget's own checks and actions and hands it to
 * editCommand; the same path answers whether a command is enabled. The menu is built afresh for
 * each request, so its states are those of that moment. The colour setters store a value and a
 * flag, and applyColours then rebuilds the palette from the application's one.
 */
#include "ui/controls/editcontrols.h"

#include "lang/languagelibrary.h"
#include "ui/controls/colorref.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <map>

namespace qrv::ui {
namespace {

// The items of the edit menu, with the English text where the library in
// force has none.
struct MenuItem {
    int id;
    const char* english;
};
// Id 0 marks a separator, whose null text is never read. The separator before Default and Default
// itself must stay the last two entries: buildEditMenu drops them by shortening the count from 10
// to 8.
constexpr MenuItem kMenuItems[] = {
    {ID_EDIT_UNDO, "&Undo"},     {0, nullptr},
    {ID_EDIT_CUT, "Cu&t"},       {ID_EDIT_COPY, "&Copy"},
    {ID_EDIT_PASTE, "&Paste"},   {ID_EDIT_DELETE, "&Delete"},
    {0, nullptr},                {ID_EDIT_SELECT_ALL_TEXT, "Select &All"},
    {0, nullptr},                {ID_EDIT_DEFAULT, "D&efault"},
};

// Keeps the entries with path "0" and a positive command, keyed by command. If a command occurs
// twice, the later text wins. A command absent from the map gets its English text in
// buildEditMenu.
std::map<int, QString> menuTexts()
{
    std::map<int, QString> texts;
    for (const LangMenuItem& item : LoadMenu(194))
        if (std::string(item.path) == "0" && item.command > 0)
            texts[item.command] = QString::fromUtf8(item.text);
    return texts;
}

// The menu of an edit: every item's state asked of the target, every choice
// run through it. Without a default text the last separator and "Default"
// are left out.
QMenu* buildEditMenu(QWidget* owner, cmd::CmdTarget* target, bool hasDefault)
{
    auto* menu = new QMenu(owner);
    const std::map<int, QString> texts = menuTexts();
    const int count = int(std::size(kMenuItems)) - (hasDefault ? 0 : 2);
    for (int i = 0; i < count; ++i) {
        const MenuItem& item = kMenuItems[i];
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        const auto found = texts.find(item.id);
        QAction* action = menu->addAction(found != texts.end() ? found->second : QString::fromUtf8(item.english));
        action->setData(item.id);
        CTestCmdUI ui;
        ui.id = item.id;
        cmd::CmdMsg update = cmd::CmdMsg::Update(ui);
        target->OnCmdMsg(item.id, update);
        action->setEnabled(ui.enabled);
        const int id = item.id;
        // The owner is the context object, so Qt drops the connection when it is destroyed. Both
        // callers pass the same object as owner and target, which keeps the captured target
        // pointer valid.
        QObject::connect(action, &QAction::triggered, owner, [target, id] {
            cmd::CmdMsg run = cmd::CmdMsg::Execute();
            target->OnCmdMsg(id, run);
        });
    }
    return menu;
}

bool clipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Runs a command when the target's own update handler enables it.
bool runIfEnabled(cmd::CmdTarget* target, int id)
{
    CTestCmdUI ui;
    ui.id = id;
    cmd::CmdMsg update = cmd::CmdMsg::Update(ui);
    if (!target->OnCmdMsg(id, update) || !ui.enabled)
        return false;
    cmd::CmdMsg run = cmd::CmdMsg::Execute();
    return target->OnCmdMsg(id, run);
}

bool isDefaultKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_D && (event->modifiers() & Qt::ControlModifier) &&
           !(event->modifiers() & Qt::ShiftModifier);
}

// The state of one edit command, or runs it: the parts that differ between
// the single-line and the multi-line edit.
struct EditOps {
    std::function<bool()> canUndo, hasSelection, wholeSelected, canDefault;
    std::function<void()> undo, cut, copy, paste, del, selectAll, setDefault;
};

// Update and execute share one table, which keeps a command's check next to its action. Executing
// does not repeat the check: a disabled menu item cannot be triggered, and runIfEnabled asks
// first. An unknown id returns false with msg untouched.
bool editCommand(int id, cmd::CmdMsg& msg, const EditOps& ops)
{
    std::function<bool()> enabled;
    std::function<void()> run;
    switch (id) {
    case ID_EDIT_UNDO: enabled = ops.canUndo; run = ops.undo; break;
    case ID_EDIT_CUT: enabled = ops.hasSelection; run = ops.cut; break;
    case ID_EDIT_COPY: enabled = ops.hasSelection; run = ops.copy; break;
    case ID_EDIT_PASTE: enabled = clipboardHasText; run = ops.paste; break;
    case ID_EDIT_DELETE: enabled = ops.hasSelection; run = ops.del; break;
    // The lambda holds ops by reference, which works because enabled is called before this
    // function returns.
    case ID_EDIT_SELECT_ALL_TEXT: enabled = [&ops] { return !ops.wholeSelected(); }; run = ops.selectAll; break;
    case ID_EDIT_DEFAULT: enabled = ops.canDefault; run = ops.setDefault; break;
    default: return false;
    }
    if (msg.IsUpdate())
        msg.ui->Enable(enabled());
    else
        run();
    return true;
}

}  // namespace

// --- CColourEdit -------------------------------------------------------------------------

CColourEdit::CColourEdit(QWidget* parent) : QLineEdit(parent) {}

void CColourEdit::SetBackColour(bool useWindowColour, uint32_t colour)
{
    // The window colour is read from the application's palette, since the edit's own may already
    // carry a set colour. It is stored as a plain value and does not follow a later change of the
    // desktop colours.
    m_BackColour = useWindowColour ? ToColorRef(QApplication::palette(this).color(QPalette::Active, QPalette::Base))
                                   : colour;
    m_bHasBrush = true;
    applyColours();
}

void CColourEdit::SetTextColour(uint32_t colour)
{
    m_TextColour = colour;
    m_bOwnTextColour = true;
    applyColours();
}

void CColourEdit::SetContrastBackground()
{
    uint32_t back = ToColorRef(QApplication::palette(this).color(QPalette::Active, QPalette::Base));
    if (m_bOwnTextColour) {
        // Adds the three colour bytes. Pure red, 0x0000FF, gives 255 and a white background;
        // yellow, 0x00FFFF, gives 510 and a black one.
        const int sum = int(m_TextColour & 0xFF) + int((m_TextColour >> 8) & 0xFF) + int((m_TextColour >> 16) & 0xFF);
        back = sum <= 500 ? 0xFFFFFF : 0x000000;
    }
    SetBackColour(false, back);
}

void CColourEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // applyColours leaves out the background of a read-only edit, so the palette must be rebuilt
    // when that state flips. Reacting to palette changes here as well would recurse, because
    // setPalette raises one.
    if (event->type() == QEvent::ReadOnlyChange)
        applyColours();
}

void CColourEdit::applyColours()
{
    // The disabled group keeps the desktop's colours.
    QPalette pal = QApplication::palette(this);
    // Starting from the application's palette drops colours set earlier, which is how the
    // background returns to plain once the edit is read-only.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        if (m_bHasBrush && !isReadOnly())
            pal.setColor(group, QPalette::Base, FromColorRef(m_BackColour));
        if (m_bOwnTextColour)
            pal.setColor(group, QPalette::Text, FromColorRef(m_TextColour));
    }
    setPalette(pal);
    update();
}

// --- CEditDefault ------------------------------------------------------------------------

CEditDefault::CEditDefault(QWidget* parent) : CColourEdit(parent) {}

void CEditDefault::SetDefaultText(const QString& text)
{
    m_DefaultText = text;
    m_bHasDefault = true;
}

bool CEditDefault::OnCmdMsg(int id, cmd::CmdMsg& msg)
{
    EditOps ops;
    ops.canUndo = [this] { return isUndoAvailable(); };
    ops.hasSelection = [this] { return hasSelectedText(); };
    // Without a selection selectionStart() is -1, so the cursor position stands in with length 0.
    // In "abc" a selection of 0 to 3 counts as whole, a bare cursor at 0 does not. An edit without
    // text counts as whole, which disables Select All.
    ops.wholeSelected = [this] {
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        const int end = start + int(selectedText().size());
        return start == 0 && end == int(text().size());
    };
    ops.canDefault = [this] { return m_bHasDefault && text() != m_DefaultText && !isReadOnly(); };
    ops.undo = [this] { undo(); };
    ops.cut = [this] { cut(); };
    ops.copy = [this] { copy(); };
    ops.paste = [this] { paste(); };
    // QLineEdit::del() without a selection would delete the character after the cursor, so it is
    // called for a selection only.
    ops.del = [this] {
        if (hasSelectedText())
            del();
    };
    ops.selectAll = [this] { selectAll(); };
    ops.setDefault = [this] {
        // One change on the undo list: the selection replaced by the default.
        selectAll();
        insert(m_DefaultText);
    };
    return editCommand(id, msg, ops);
}

QMenu* CEditDefault::CreateContextMenu() { return buildEditMenu(this, this, m_bHasDefault); }

QPoint CEditDefault::KeyboardMenuPosition() const { return mapToGlobal(QPoint(width() / 2, height())); }

void CEditDefault::contextMenuEvent(QContextMenuEvent* event)
{
    if (!isEnabled())
        return;
    QMenu* menu = CreateContextMenu();
    menu->exec(event->reason() == QContextMenuEvent::Keyboard ? KeyboardMenuPosition() : event->globalPos());
    delete menu;
}

void CEditDefault::keyPressEvent(QKeyEvent* event)
{
    // The key is consumed even when Default is disabled, so the base class never gives Ctrl+D a
    // meaning of its own.
    if (isDefaultKey(event)) {
        runIfEnabled(this, ID_EDIT_DEFAULT);
        return;
    }
    CColourEdit::keyPressEvent(event);
}

// --- CTabEditDefault ---------------------------------------------------------------------

CTabEditDefault::CTabEditDefault(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(false);
}

void CTabEditDefault::SetDefaultText(const QString& text)
{
    m_DefaultText = text;
    m_bHasDefault = true;
}

bool CTabEditDefault::OnCmdMsg(int id, cmd::CmdMsg& msg)
{
    EditOps ops;
    ops.canUndo = [this] { return document()->isUndoAvailable(); };
    ops.hasSelection = [this] { return textCursor().hasSelection(); };
    ops.wholeSelected = [this] {
        const QTextCursor c = textCursor();
        return c.selectionStart() == 0 && c.selectionEnd() == int(toPlainText().size());
    };
    ops.canDefault = [this] { return m_bHasDefault && toPlainText() != m_DefaultText && !isReadOnly(); };
    ops.undo = [this] { undo(); };
    ops.cut = [this] { cut(); };
    ops.copy = [this] { copy(); };
    ops.paste = [this] { paste(); };
    ops.del = [this] { textCursor().removeSelectedText(); };
    ops.selectAll = [this] { selectAll(); };
    // Edits through a cursor because setPlainText() would clear the undo history. The edit block
    // makes removal and insertion one undo step, and setting the cursor leaves the caret after the
    // new text.
    ops.setDefault = [this] {
        QTextCursor c(document());
        c.beginEditBlock();
        c.select(QTextCursor::Document);
        c.insertText(m_DefaultText);
        c.endEditBlock();
        setTextCursor(c);
    };
    return editCommand(id, msg, ops);
}

QMenu* CTabEditDefault::CreateContextMenu() { return buildEditMenu(this, this, m_bHasDefault); }

void CTabEditDefault::contextMenuEvent(QContextMenuEvent* event)
{
    if (!isEnabled())
        return;
    QMenu* menu = CreateContextMenu();
    menu->exec(event->reason() == QContextMenuEvent::Keyboard
                   ? mapToGlobal(QPoint(width() / 2, height()))
                   : event->globalPos());
    delete menu;
}

void CTabEditDefault::keyPressEvent(QKeyEvent* event)
{
    // A Tab with Ctrl or Alt goes on to the base class. In a read-only edit the plain Tab is
    // swallowed without effect.
    if (event->key() == Qt::Key_Tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (!isReadOnly())
            insertPlainText(QStringLiteral("\t"));
        return;
    }
    if (isDefaultKey(event)) {
        runIfEnabled(this, ID_EDIT_DEFAULT);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// QWidget's event handling asks this before it delivers a Tab as a key press; false stops the
// focus from moving and lets keyPressEvent see the key.
bool CTabEditDefault::focusNextPrevChild(bool next)
{
    Q_UNUSED(next);
    return false;  // Tab is text here
}

// --- CColourStatic -----------------------------------------------------------------------

CColourStatic::CColourStatic(QWidget* parent)
    : QLabel(parent),
      m_BackColour(ToColorRef(QApplication::palette(this).color(QPalette::Active, QPalette::Window))),
      m_TextColour(ToColorRef(QApplication::palette(this).color(QPalette::Active, QPalette::WindowText)))
{
}

CColourStatic::CColourStatic(uint32_t background, QWidget* parent) : CColourStatic(parent)
{
    SetBackColour(background);
}

void CColourStatic::SetBackColour(uint32_t colour)
{
    // The desktop's own window colour needs no brush: the stored colour and the flag stay as they
    // were and the label is not repainted.
    if (colour == ToColorRef(QApplication::palette(this).color(QPalette::Active, QPalette::Window)))
        return;
    m_BackColour = colour;
    m_bHasBrush = true;
    applyColours();
}

void CColourStatic::SetColours(uint32_t text, uint32_t background)
{
    SetBackColour(background);
    m_TextColour = text;
    applyColours();
}

void CColourStatic::changeEvent(QEvent* event) { QLabel::changeEvent(event); }

void CColourStatic::applyColours()
{
    QPalette pal = QApplication::palette(this);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        if (m_bHasBrush)
            pal.setColor(group, QPalette::Window, FromColorRef(m_BackColour));
        pal.setColor(group, QPalette::WindowText, FromColorRef(m_TextColour));
    }
    // Without an own colour the label fills nothing and the parent shows through.
    setAutoFillBackground(m_bHasBrush);
    setPalette(pal);
    update();
}

}  // namespace qrv::ui
