/*
 * Extends a Scintilla editor with code assist, searching, bracket matching and ten numbered
 * bookmarks. Typing a comma or an opening parenthesis makes the view look up the call around the
 * caret in its definitions and open a completion list below the text. That list never takes the
 * focus: the view's key handler moves its selection, and a choice, by key or click, ends in
 * OnCompletionChosen, which inserts the entry and closes the list. The environment and the message
 * handler are shared by all views, and the environment has to be set before a view is built, as
 * the constructor reads it once. Positions sent to Scintilla are byte offsets, not character
 * counts.
 */
#include "views/scripteditor/scripttextview.h"

#include "ui/controls/uitexts.h"
#include "views/scripteditor/findreplacedlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

ScriptEditorEnvironment& environment()
{
    static ScriptEditorEnvironment env;
    return env;
}

// A function-local static, so one handler serves all views; while it is empty, showMessage falls
// back to a message box.
std::function<void(QWidget*, const QString&)>& messageHandler()
{
    static std::function<void(QWidget*, const QString&)> handler;
    return handler;
}

// The part of an entry before its first "!".
std::string entryText(const std::string& item)
{
    const size_t bang = item.find('!');
    return bang == std::string::npos ? item : item.substr(0, bang);
}

constexpr int kBookmarkMarkers = 10;

}  // namespace

void SetScriptEditorEnvironment(const ScriptEditorEnvironment& env) { environment() = env; }

ScriptEditorEnvironment GetScriptEditorEnvironment()
{
    // Works on a copy, so the default folder is filled in for the caller but not stored. The
    // folder ends in a slash, and finding it needs an application object to exist.
    ScriptEditorEnvironment env = environment();
    if (env.programFolder.empty())
        env.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    return env;
}

// --- Completion list -------------------------------------------------------------------------

CCompletionList::CCompletionList(const std::vector<std::string>& items, QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_Items(items)
{
    // Together with the window flags this leaves the keyboard focus in the editor, whose
    // keyPressEvent must go on receiving the keys while the list is shown.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_pList = new QListWidget(this);
    m_pList->setFocusPolicy(Qt::NoFocus);
    const QPalette tip = QToolTip::palette();
    // One row is added for each item, whatever its kind, because the row number is later used as
    // an index into the items.
    for (const std::string& item : m_Items) {
        const size_t bang = item.find('!');
        QString text = QString::fromStdString(entryText(item));
        auto* row = new QListWidgetItem(m_pList);
        // A "C" right after the "!" marks a row that shows its description in tool tip colours
        // instead of its name. For "a!C b" the "!" is at 1, so the row text starts at 4 and reads
        // "b".
        if (bang != std::string::npos && bang + 1 < item.size() && item[bang + 1] == 'C') {
            row->setText(QString::fromStdString(item.substr(std::min(item.size(), bang + 3))));
            row->setBackground(tip.color(QPalette::ToolTipBase));
            row->setForeground(tip.color(QPalette::ToolTipText));
        } else {
            row->setText(text);
        }
    }
    m_pStrip = new QLabel(QStringLiteral("Help me"), this);
    m_pStrip->setAutoFillBackground(true);
    m_pStrip->setPalette(tip);
    m_pStrip->setWordWrap(true);
    m_pStrip->setMargin(2);
    layout->addWidget(m_pList, 1);
    layout->addWidget(m_pStrip);
    connect(m_pList, &QListWidget::currentRowChanged, this, &CCompletionList::showDescription);
    connect(m_pList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit chosen(m_pList->row(item)); });
}

int CCompletionList::CurrentRow() const { return m_pList->currentRow(); }
void CCompletionList::SetCurrentRow(int row) { m_pList->setCurrentRow(row); }
int CCompletionList::Count() const { return m_pList->count(); }

void CCompletionList::showDescription(int row)
{
    if (row < 0 || size_t(row) >= m_Items.size())
        return;
    const std::string& item = m_Items[size_t(row)];
    const size_t bang = item.find('!');
    if (bang == std::string::npos)
        return;  // the strip keeps what it showed
    // The description starts three characters after the "!". The min handles entries that end
    // sooner: for "a!" it gives substr(2), an empty text, where substr(4) would throw.
    m_pStrip->setText(QString::fromStdString(item.substr(std::min(item.size(), bang + 3))));
}

// --- The view --------------------------------------------------------------------------------

CScriptTextView::CScriptTextView(QWidget* parent) : QsciScintilla(parent)
{
    setUtf8(true);
    setEolMode(EolWindows);
    setMarginWidth(0, 0);
    setMarginWidth(1, 16);
    setMarginSensitivity(1, true);
    // Marker numbers 0 to 9 are the bookmark numbers themselves, so BookmarkLine can build its
    // mask straight from n.
    for (int n = 0; n < kBookmarkMarkers; ++n)
        markerDefine(QsciScintilla::Bookmark, n);
    connect(this, &QsciScintilla::marginClicked, this, [this](int margin, int line, Qt::KeyboardModifiers) {
        // A click in the margin selects the line, as the selection margin does.
        if (margin == 1)
            setSelection(line, 0, line + 1, 0);
    });
    setBraceMatching(NoBraceMatch);
    setAutoIndent(true);
    setTabWidth(4);
    // The horizontal scroll range follows the longest line shown.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    // Tracking widens the range but never narrows it, which is why the width is first set to 1.
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    const ScriptEditorEnvironment env = GetScriptEditorEnvironment();
    m_Defs.LoadForLanguage(env.programFolder, env.languageId);
}

CScriptTextView::~CScriptTextView() { CloseCompletionList(); }

void CScriptTextView::SetMessageHandler(std::function<void(QWidget*, const QString&)> handler)
{
    messageHandler() = std::move(handler);
}

void CScriptTextView::showMessage(const QString& text)
{
    if (messageHandler())
        messageHandler()(this, text);
    else
        QMessageBox::information(this, qrv::ui::ProgramTitle(), text);
}

std::string CScriptTextView::GetWholeText() const
{
    const QByteArray bytes = const_cast<CScriptTextView*>(this)->text().toUtf8();
    std::string out;
    out.reserve(size_t(bytes.size()) + 16);
    // Lines are joined with CR LF whatever ends the buffer keeps.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A CR LF pair is consumed as one line end so that it is not doubled: "a\rb\r\nc\n"
        // becomes three lines, each ending in CR LF.
        if (c == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

void CScriptTextView::LoadFromString(const std::string& text)
{
    const bool readOnly = isReadOnly();
    setReadOnly(false);
    setText(QString::fromStdString(text));
    setReadOnly(readOnly);
    // Done after the text is set, so that undo cannot bring back the previous document. The
    // modified flag and the bookmarks, which belonged to the old text, are reset for the same
    // reason.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    ClearBookmarks();
}

void CScriptTextView::AppendText(const std::string& text)
{
    const bool readOnly = isReadOnly();
    // Scintilla ignores changes to a read-only document, so the flag is lifted for the append and
    // then restored. Unlike LoadFromString, this keeps the undo history and the bookmarks.
    setReadOnly(false);
    const QByteArray bytes = QByteArray::fromStdString(text);
    SendScintilla(SCI_APPENDTEXT, bytes.size(), bytes.constData());
    setReadOnly(readOnly);
}

bool CScriptTextView::HasText() const { return const_cast<CScriptTextView*>(this)->length() > 0; }

int CScriptTextView::currentPos() const { return int(SendScintilla(SCI_GETCURRENTPOS)); }

std::string CScriptTextView::lineBytes(int line) const
{
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    if (end <= start)
        return {};
    // SCI_GETTEXTRANGE writes a terminating NUL after the text, so the buffer is one byte longer
    // than the line and is cut back afterwards. The end position already excludes the line end
    // characters.
    std::string bytes(size_t(end - start) + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.resize(size_t(end - start));
    return bytes;
}

void CScriptTextView::GetCaretLineColumn(int& line, int& column) const
{
    const long pos = currentPos();
    line = int(SendScintilla(SCI_LINEFROMPOSITION, pos)) + 1;
    // Both results count from 1. SCI_GETCOLUMN expands tabs, so with a tab width of 4 a caret
    // behind one leading tab is reported in column 5.
    column = int(SendScintilla(SCI_GETCOLUMN, pos)) + 1;
}

// --- Code assist ------------------------------------------------------------------------------

void CScriptTextView::ShowCodeAssist(int flags)
{
    std::vector<std::string> list;
    if (flags & 1) {
        const long pos = currentPos();
        const int line = int(SendScintilla(SCI_LINEFROMPOSITION, pos));
        // A byte offset into the line, to match the bytes lineBytes returns; the tab-expanded
        // column of GetCaretLineColumn would point elsewhere.
        const int column = int(pos - SendScintilla(SCI_POSITIONFROMLINE, line));
        const CodeAssistCall call = FindCodeAssistCall(lineBytes(line), column);
        if (!call.name.empty())
            m_Defs.GetParameterValues(call.name, call.key, call.count, list);
    }
    if ((flags & 2) && list.empty())
        m_Defs.GetFunctionList(list);
    else if ((flags & 4) && list.empty())
        m_Defs.GetKeywordList(list);
    if (list.empty())
        return;
    m_Items = std::move(list);
    ShowCompletionList();
}

void CScriptTextView::ShowCompletionList()
{
    if (m_pList)
        return;
    auto* list = new CCompletionList(m_Items, this);
    m_pList = list;
    connect(list, &CCompletionList::chosen, this, &CScriptTextView::OnCompletionChosen);
    const long pos = currentPos();
    const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0, pos));
    const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0, pos));
    const int lineHeight = int(SendScintilla(SCI_TEXTHEIGHT, 0));
    const QPoint topLeft = viewport()->mapToGlobal(QPoint(x, y + lineHeight));
    const int bottom = mapToGlobal(QPoint(0, height())).y();
    // The fonts must be set before the row and column size hints are read, or the list would be
    // measured in another font.
    list->setFont(font());
    list->List()->setFont(font());
    const int rowHeight = std::max(1, list->List()->sizeHintForRow(0));
    const int wanted = rowHeight * std::min(list->Count(), 12) + 4 + list->fontMetrics().height() * 2 + 8;
    // The list ends at the editor's lower edge but keeps at least three rows. With rows of 16, a
    // wanted height of 236 and 100 pixels left it becomes 100; with only 30 left it becomes 48 and
    // reaches past the edge.
    const int height = std::max(rowHeight * 3, std::min(wanted, std::max(bottom - topLeft.y(), rowHeight * 3)));
    int width = 300;
    width = std::max(width, list->List()->sizeHintForColumn(0) + 24);
    if (const QScreen* screen = QApplication::screenAt(topLeft))
        width = std::min(width, screen->availableGeometry().right() - topLeft.x());
    // The right edge of the screen may cut the width below 300, but not below 120, even if the
    // list then leaves the screen.
    list->setGeometry(QRect(topLeft, QSize(std::max(width, 120), height)));
    list->SetCurrentRow(0);
    list->show();
}

void CScriptTextView::OnCompletionChosen(int index)
{
    if (index >= 0 && size_t(index) < m_Items.size()) {
        const std::string& item = m_Items[size_t(index)];
        const std::string text = entryText(item);
        // An entry that begins with "!" has no name, so choosing it inserts nothing and just
        // closes the list.
        if (!text.empty()) {
            const long pos = currentPos();
            SendScintilla(SCI_INSERTTEXT, pos, text.c_str());
            // Inserting at the caret leaves the caret in front of the new text, so it is moved on
            // by the number of bytes inserted. Text already typed is not replaced.
            SendScintilla(SCI_GOTOPOS, pos + long(text.size()));
        }
    }
    CloseCompletionList();
}

void CScriptTextView::CloseCompletionList()
{
    if (!m_pList)
        return;
    CCompletionList* list = m_pList;
    // Cleared before hiding, so that a nested call finds no list and returns at once. Deletion is
    // deferred because this can run inside the list's own `chosen` signal.
    m_pList = nullptr;
    list->hide();
    list->deleteLater();
    viewport()->update();
}

// While a list is open its keys are handled here first, and what is not swallowed goes on to the
// editor. Typing "(" over a selected entry "Foo" therefore inserts "Foo", then "(", and finally
// asks for the values of its first parameter.
void CScriptTextView::keyPressEvent(QKeyEvent* event)
{
    if (m_pList) {
        const int key = event->key();
        const int count = m_pList->Count();
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OnCompletionChosen(m_pList->CurrentRow());
            return;
        case Qt::Key_Escape:
            CloseCompletionList();
            return;
        case Qt::Key_Up:
            m_pList->SetCurrentRow(std::max(0, m_pList->CurrentRow() - 1));
            return;
        case Qt::Key_Down:
            m_pList->SetCurrentRow(std::min(count - 1, m_pList->CurrentRow() + 1));
            return;
        // These keys are swallowed with the list left open, so the caret stays where the chosen
        // text is to go.
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Select:
        case Qt::Key_Print:
        case Qt::Key_Execute:
        case Qt::Key_Insert:
        case Qt::Key_Delete:
            return;
        default:
            break;
        }
        // Letters, digits, the digit row's shifted signs, the keypad and
        // Space first take the selected item, then are typed after it.
        const QString text = event->text();
        const bool choose = (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z) ||
                            key == Qt::Key_Space || (event->modifiers() & Qt::KeypadModifier) ||
                            (text.size() == 1 && QStringLiteral(")!@#$%^&*(").contains(text[0]));
        if (choose)
            OnCompletionChosen(m_pList->CurrentRow());
    }
    QsciScintilla::keyPressEvent(event);
    const QString typed = event->text();
    // Checked after the base class has inserted the character, so the lookup sees the comma or
    // parenthesis in front of the caret.
    if (!isReadOnly() && (typed == QLatin1String(",") || typed == QLatin1String("(")))
        ShowCodeAssist(1);
}

void CScriptTextView::focusOutEvent(QFocusEvent* event)
{
    QsciScintilla::focusOutEvent(event);
    // A click elsewhere closes the list (not one on the list itself, which
    // takes no focus).
    if (event->reason() != Qt::PopupFocusReason)
        CloseCompletionList();
    emit focusLost();
}

// --- Editing additions ------------------------------------------------------------------------

void CScriptTextView::OnDeleteText()
{
    if (isReadOnly())
        return;
    // The selection, else the character after the cursor or the line end
    // (joining the next line); nothing at the end of the text.
    SendScintilla(SCI_CLEAR);
}

void CScriptTextView::OnFindSelected()
{
    QString text;
    if (hasSelectedText()) {
        text = selectedText();
    } else {
        const long pos = currentPos();
        // With `true` just word characters count, so a caret that touches no word gives start
        // equal to end and the text stays empty.
        const long start = SendScintilla(SCI_WORDSTARTPOSITION, pos, true);
        const long end = SendScintilla(SCI_WORDENDPOSITION, pos, true);
        if (end > start) {
            std::string bytes(size_t(end - start) + 1, '\0');
            SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
            bytes.resize(size_t(end - start));
            text = QString::fromStdString(bytes);
        }
    }
    // The search text must lie within one line; a selection across lines is ignored and the last
    // search is kept.
    if (text.isEmpty() || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return;
    m_strLastSearch = text;
    // Search on from the end of the selection, so the selected text itself
    // is found again only after wrapping.
    int lineFrom, indexFrom, lineTo, indexTo;
    // The caret can stand at either end of a selection, so it is moved to the end explicitly.
    // Without a selection the line is -1 and the caret stays.
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineTo >= 0)
        setCursorPosition(lineTo, indexTo);
    if (!FindText(text, m_bMatchCase, m_bWholeWord, true))
        showMessage(qrv::ui::ResourceText(51626, "Text '%s' not found").replace(QLatin1String("%s"), text));
}

bool CScriptTextView::FindText(const QString& text, bool matchCase, bool wholeWord, bool wrap)
{
    if (text.isEmpty())
        return false;
    // The text is taken literally, not as a regular expression, and the search runs forward from
    // the caret. A hit becomes the selection, so repeating the call moves on to the next one.
    return findFirst(text, false, matchCase, wholeWord, wrap, true);
}

void CScriptTextView::SetSearchOptions(const QString& text, bool matchCase, bool wholeWord)
{
    m_strLastSearch = text;
    m_bMatchCase = matchCase;
    m_bWholeWord = wholeWord;
}

void CScriptTextView::OnEditRepeat()
{
    if (m_strLastSearch.isEmpty()) {
        OnEditFind();
        return;
    }
    if (!FindText(m_strLastSearch, m_bMatchCase, m_bWholeWord, true))
        showMessage(qrv::ui::ResourceText(51626, "Text '%s' not found").replace(QLatin1String("%s"), m_strLastSearch));
}

void CScriptTextView::OnEditFind()
{
    CFindReplaceDlg dialog(this, false);
    dialog.exec();
}

void CScriptTextView::OnEditReplace()
{
    if (isReadOnly())
        return;
    CFindReplaceDlg dialog(this, true);
    dialog.exec();
}

// Acts on the bracket right after the caret and stops in front of its partner, so a second call
// jumps back. In "(a(b)c)" from 0 the depth goes 1, 2, 1, 0 and ends at 6. Without a partner the
// caret goes to the end of the text, or to its start for a closing one. Brackets in strings and
// comments count too.
void CScriptTextView::OnMatchBracket()
{
    const long length = SendScintilla(SCI_GETLENGTH);
    const long pos = currentPos();
    if (pos >= length)
        return;
    const char c = char(SendScintilla(SCI_GETCHARAT, pos));
    long target = pos;
    if (c == '(') {
        int count = 1;
        long i = pos + 1;
        for (; i < length; ++i) {
            const char d = char(SendScintilla(SCI_GETCHARAT, i));
            if (d == '(')
                ++count;
            else if (d == ')' && --count == 0)
                break;
        }
        target = i < length ? i : length;
    } else if (c == ')') {
        // Mirrors the forward scan with negative depth: each further ")" lowers it, each "("
        // raises it, and 0 marks the partner.
        int count = -1;
        long i = pos - 1;
        for (; i >= 0; --i) {
            const char d = char(SendScintilla(SCI_GETCHARAT, i));
            if (d == ')')
                --count;
            else if (d == '(' && ++count == 0)
                break;
        }
        target = i >= 0 ? i : 0;
    } else {
        return;
    }
    SendScintilla(SCI_GOTOPOS, target);
    SendScintilla(SCI_SCROLLCARET);
}

void CScriptTextView::OnClearAll()
{
    const bool readOnly = isReadOnly();
    setReadOnly(false);
    SendScintilla(SCI_CLEARALL);
    setReadOnly(readOnly);
}

// --- Bookmarks ---------------------------------------------------------------------------------

int CScriptTextView::BookmarkLine(int n) const
{
    if (n < 0 || n >= kBookmarkMarkers)
        return -1;
    return int(SendScintilla(SCI_MARKERNEXT, 0, 1L << n));
}

void CScriptTextView::ToggleBookmark(int n)
{
    if (n < 0 || n >= kBookmarkMarkers)
        return;
    int line, index;
    getCursorPosition(&line, &index);
    // Must be read before the marker is deleted. Deleting it everywhere first keeps a number on at
    // most one line, so toggling on another line moves the bookmark there.
    const bool here = BookmarkLine(n) == line;
    markerDeleteAll(n);
    if (!here)
        markerAdd(line, n);
}

void CScriptTextView::GoToBookmark(int n)
{
    const int line = BookmarkLine(n);
    if (line < 0)
        return;
    setCursorPosition(line, 0);
    // Unfolds the line if it is hidden, since moving the caret there is not enough to show it.
    ensureLineVisible(line);
}

void CScriptTextView::ClearBookmarks()
{
    for (int n = 0; n < kBookmarkMarkers; ++n)
        markerDeleteAll(n);
}
