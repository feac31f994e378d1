// The edits every page and editor shares: an edit painted in colours of its
// own, an edit whose context menu offers the clipboard commands and a
// "Default" that puts back a text the owner declared, the same for
// multi-line notes (where Tab types a tab), and a static with its own
// colours.
#pragma once

#include "platform/cmd/cmdtarget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdint>

class QMenu;

namespace qrv::ui {

// Commands of the edit menu (menu 194 of the language library).
enum EditCommand : int {
    ID_EDIT_UNDO = 57643,
    ID_EDIT_CUT = 57635,
    ID_EDIT_COPY = 57634,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_DELETE = 32857,
    ID_EDIT_SELECT_ALL_TEXT = 32859,
    ID_EDIT_DEFAULT = 32860,
};

// Records what an update handler decided for a command, touching no menu:
// only the enabled state counts.
struct CTestCmdUI : cmd::CmdUI {};

// A single-line edit with its own background and text colours (COLORREF).
// Without either it paints as a plain edit; a disabled edit always shows
// the desktop's disabled colours, and a read-only edit keeps the plain
// background (its text colour still applies).
class CColourEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CColourEdit(QWidget* parent = nullptr);
    // With `useWindowColour` the background is the desktop's window colour.
    void SetBackColour(bool useWindowColour, uint32_t colour);
    void SetTextColour(uint32_t colour);
    // Window colour without an own text colour; else white behind a text
    // colour whose red + green + blue is at most 500, black behind a lighter one.
    void SetContrastBackground();
    bool HasBackColour() const { return m_bHasBrush; }
    uint32_t GetBackColour() const { return m_BackColour; }
    bool HasTextColour() const { return m_bOwnTextColour; }
    uint32_t GetTextColour() const { return m_TextColour; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();
    uint32_t m_BackColour = 0xFFFFFF;
    uint32_t m_TextColour = 0;
    bool m_bHasBrush = false;
    bool m_bOwnTextColour = false;
};

// A coloured edit whose context menu holds Undo, Cut, Copy, Paste, Delete,
// Select All and, with a default text, "Default" (Ctrl+D): the whole text
// replaced by the default as one undoable change. Commands and their states
// pass through OnCmdMsg, so a subclass may change them.
class CEditDefault : public CColourEdit, public cmd::CmdTarget {
    Q_OBJECT

public:
    explicit CEditDefault(QWidget* parent = nullptr);
    void SetDefaultText(const QString& text);
    const QString& GetDefaultText() const { return m_DefaultText; }
    bool HasDefaultText() const { return m_bHasDefault; }

    bool OnCmdMsg(int id, cmd::CmdMsg& msg) override;
    // The context menu as it would show now (items enabled by OnCmdMsg);
    // the caller owns it.
    QMenu* CreateContextMenu();
    // Where a menu raised from the keyboard opens: the middle of the bottom edge.
    QPoint KeyboardMenuPosition() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_DefaultText;
    bool m_bHasDefault = false;
};

// A multi-line edit for notes with the same context menu; a typed Tab
// replaces the selection by a tab character (undoable) and keeps the focus.
class CTabEditDefault : public QPlainTextEdit, public cmd::CmdTarget {
    Q_OBJECT

public:
    explicit CTabEditDefault(QWidget* parent = nullptr);
    void SetDefaultText(const QString& text);
    const QString& GetDefaultText() const { return m_DefaultText; }
    bool OnCmdMsg(int id, cmd::CmdMsg& msg) override;
    QMenu* CreateContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QString m_DefaultText;
    bool m_bHasDefault = false;
};

// A static text with its own colours. The background stays the parent's
// until a colour other than the desktop's button face is set; a disabled
// static shows the desktop's disabled colours.
class CColourStatic : public QLabel {
    Q_OBJECT

public:
    explicit CColourStatic(QWidget* parent = nullptr);
    CColourStatic(uint32_t background, QWidget* parent);
    void SetBackColour(uint32_t colour);
    void SetColours(uint32_t text, uint32_t background);
    bool HasBackColour() const { return m_bHasBrush; }
    uint32_t GetBackColour() const { return m_BackColour; }
    uint32_t GetTextColour() const { return m_TextColour; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();
    uint32_t m_BackColour;
    uint32_t m_TextColour;
    bool m_bHasBrush = false;
};

}  // namespace qrv::ui
