/*
 * Puts a QScintilla editor into two document views, one for editing the scripts of a template and
 * one for showing script output. The shared base handles activation, printing and the edit
 * commands, and relies on the derived views for colours and print header. The script view loads a
 * copy of the script text and stores it back when focus is lost, another script is chosen or an
 * update hint asks for it. m_pShownTemplate and the read-only state decide whether storing is
 * allowed. Running a script sends its messages to one output handler shared by the program.
 */
#include "views/scripteditor/scripteditview.h"

#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "settings/settings.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/colorref.h"
#include "ui/controls/uitexts.h"
#include "settings/printsettings.h"
#include "views/print/pagesetup.h"
#include "views/print/printpreview.h"
#include "views/scripteditor/scriptcolours.h"
#include "views/scripteditor/scriptprint.h"
#include "views/scripteditor/scripttextview.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QEvent>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <Qsci/qsciscintilla.h>

namespace qrv::scripteditor {

using qrv::ui::FromColorRef;
using qrv::ui::ResourceText;

namespace {

// The handler is built on first use, so setting it does not depend on the order in which static
// objects are initialised.
std::function<void(const std::string&)>& outputHandler()
{
    static std::function<void(const std::string&)> handler;
    return handler;
}

int screenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the usual 96 dots per inch stand in; adding 0.5 rounds to the nearest whole
    // number.
    return screen ? int(screen->logicalDotsPerInchY() + 0.5) : 96;
}

// Background of an inactive view, with black text on it.
constexpr Colour kSilver = qrv::rgb(192, 192, 192);
constexpr Colour kBlack = qrv::rgb(0, 0, 0);


}  // namespace

void SetOutputHandler(std::function<void(const std::string&)> handler) { outputHandler() = std::move(handler); }

void AppendOutput(const std::string& text)
{
    // Text sent while no handler is set is dropped, not kept for later.
    if (outputHandler())
        outputHandler()(text);
}

// Gives the size in tenths of a point, so 10.5 points become 105. A font set in pixels reports a
// point size of -1 and is converted from its pixel size through the screen resolution instead.
int FontTenths(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return int(font.pointSizeF() * 10.0 + 0.5);
    return FontHeightToPoints(-font.pixelSize(), screenDpi());
}

QFont ScriptEditorFont()
{
    const std::string face = qrv::ReadSettingString("Script Editor", "Font", "Courier New");
    // The default of 100 means 10 points; a stored value of zero or below is replaced by the same
    // size further down.
    const int tenths = qrv::ReadSettingInt("Script Editor", "Font Size", 100);
    QFont font(QString::fromStdString(face));
    font.setStyleHint(QFont::TypeWriter);
    // Kept in points, so the size in tenths comes back unchanged.
    font.setPointSizeF((tenths > 0 ? tenths : 100) / 10.0);
    return font;
}

void StoreScriptEditorFont(const QFont& font)
{
    qrv::WriteSettingString("Script Editor", "Font", font.family().toStdString());
    qrv::WriteSettingInt("Script Editor", "Font Size", FontTenths(font));
}

// --- Lexer ---------------------------------------------------------------------------------------

CScriptLexer::CScriptLexer(QObject* parent) : QsciLexerCustom(parent) {}

// QScintilla passes over styles whose description is empty when it sets up a lexer. Indices
// without a name of their own therefore answer "Other", or their colours would not reach the
// editor.
QString CScriptLexer::description(int style) const
{
    static const char* const kNames[kColourCount] = {"Whitespace", "Background", "Text", "Margin", "Selection",
                                                     "Selected text", "Keyword", "Comment", "Number", "String",
                                                     "Directive", "", "", "", "", "", "", "Function"};
    if (style < 0 || style >= kColourCount)
        return {};
    return QString::fromLatin1(kNames[style][0] ? kNames[style] : "Other");
}

// Styles whole lines, starting at the beginning of the line that holds `start`. ParseLine turns
// the state left by the line before and the text into colour blocks plus the state for the next
// line, which is kept as Scintilla's line state. Block positions are used as byte offsets, the
// unit in which Scintilla counts styling.
void CScriptLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed)
        return;
    const int lines = int(ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    int line = int(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(start)));
    const int lastLine = int(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(end)));
    // The first line has no predecessor and starts from state 0.
    int state = line > 0 ? int(ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, long(line - 1))) : 0;
    std::vector<ColourBlock> blocks;
    std::string text;
    for (; line < lines; ++line) {
        const long from = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(line));
        const long textEnd = ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, long(line));
        const long next = line + 1 < lines ? ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(line + 1))
                                           : textEnd;
        // Scintilla writes a terminating zero behind the range, so the buffer needs one byte more;
        // the resize below removes it again.
        text.assign(size_t(textEnd - from) + 1, '\0');
        if (textEnd > from)
            ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, textEnd, text.data());
        text.resize(size_t(textEnd - from));
        blocks.clear();
        const int leaves = ParseLine(state, text, &blocks);
        // setStyling moves on from where the last run ended, so the runs must cover the line
        // without gaps. For 10 bytes with blocks at 2 and 6, that is 2 bytes of normal text, then
        // 4 and 4 in the block colours, then the line end.
        startStyling(from);
        int pos = 0;
        int colour = blocks.empty() ? kColourNormalText : blocks.front().colour;
        if (!blocks.empty() && blocks.front().pos > 0)
            setStyling(blocks.front().pos, kColourNormalText);
        for (size_t b = 0; b < blocks.size(); ++b) {
            pos = blocks[b].pos;
            colour = blocks[b].colour;
            // A block reaches to the start of the next one, and the last block to the end of the
            // text; blocks without length are skipped.
            const int until = b + 1 < blocks.size() ? blocks[b + 1].pos : int(text.size());
            if (until > pos)
                setStyling(until - pos, colour);
        }
        if (blocks.empty() && !text.empty())
            setStyling(int(text.size()), kColourNormalText);
        if (next > textEnd)
            setStyling(int(next - textEnd), kColourWhitespace);
        // The old state must be read before it is overwritten. Otherwise the comparison below
        // would always find them equal, and a changed state would not spread past the requested
        // range.
        const int before = int(ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, long(line)));
        ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, long(line), long(leaves));
        state = leaves;
        // Beyond the range asked for, go on only while the state carried
        // into the next line changed.
        if (line >= lastLine && before == leaves)
            break;
    }
}

// --- Shared view base ----------------------------------------------------------------------------

CScriptViewBase::CScriptViewBase(const ViewContext& context, QWidget* parent) : CView(context, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pEdit = new CScriptTextView(this);
    layout->addWidget(m_pEdit);
    // Focus given to the view goes on to the editor, so typing works at once.
    setFocusProxy(m_pEdit);
    // Must be set before the derived constructors call ApplyColours, which builds its fonts from
    // it.
    m_BaseFont = ScriptEditorFont();
    // Any window of the program that becomes active may change the look.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { activationChanged(); });
}

bool CScriptViewBase::IsViewActive() const
{
    // The script frames share the activation of the main window they belong
    // to: while the main window or any of its tool windows (the output window
    // beside the editor) is active, so is the frame. Only another window
    // (a dialog, another program) makes it inactive.
    const QWidget* frame = window();
    const QWidget* active = QApplication::activeWindow();
    // Qt reports no active window while another program is in front, and that counts as inactive.
    if (!frame || !active)
        return false;
    if (active == frame)
        return true;
    // The owner is the top-level window the frame's parent belongs to. A frame without a parent is
    // active only when it is itself the active window.
    const QWidget* owner = frame->parentWidget() ? frame->parentWidget()->window() : nullptr;
    if (!owner)
        return false;
    if (active == owner)
        return true;
    return active->windowType() == Qt::Tool && !active->isModal() && active->parentWidget() &&
           active->parentWidget()->window() == owner;
}

void CScriptViewBase::activationChanged()
{
    // Only a change of the look is drawn again.
    const bool active = IsViewActive();
    // m_nDrawnActive holds the activation the view was last coloured for, so moving between
    // windows of the same group costs nothing. A hidden view is skipped because showEvent colours
    // it anyway.
    if (m_nDrawnActive == int(active) || !isVisible())
        return;
    ApplyColours();
}

void CScriptViewBase::SetBaseFont(const QFont& font)
{
    m_BaseFont = font;
    m_pEdit->setFont(font);
    ApplyColours();
}

int CScriptViewBase::TabSize() const { return m_pEdit->tabWidth(); }

void CScriptViewBase::SetTabSize(int n)
{
    // Widths below 1 are ignored and the current one stays.
    if (n >= 1)
        m_pEdit->setTabWidth(n);
}

void CScriptViewBase::showEvent(QShowEvent* event)
{
    CView::showEvent(event);
    // The look follows the activation of the frame window.
    if (!m_pWatchedWindow) {
        // The filter is installed once, on the top-level window found at the first show; later
        // shows just apply the colours again.
        m_pWatchedWindow = window();
        m_pWatchedWindow->installEventFilter(this);
    }
    ApplyColours();
}

bool CScriptViewBase::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only observes: the event is passed on to the base class in either case.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) &&
        watched == m_pWatchedWindow)
        activationChanged();
    return CView::eventFilter(watched, event);
}

std::unique_ptr<qrv::print::IPrintable> CScriptViewBase::MakePrintable() const
{
    CScriptPrintable::Options o;
    const std::string text = m_pEdit->GetWholeText();
    size_t start = 0;
    // Lines end with CR LF in the editor, CR alone in the output window.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            o.lines.push_back(text.substr(start));
            break;
        }
        o.lines.push_back(text.substr(start, end - start));
        // A CR LF pair counts as one line end, so "a\r\nb" gives two lines and not three.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    o.header = PrintHeader();
    o.footerFormat = ResourceText(51627, "Page %d/%d");
    o.copyright = QString::fromStdString(GetScriptEditorEnvironment().copyright);
    o.face = m_BaseFont.family();
    o.tenths = FontTenths(m_BaseFont);
    o.tabSize = TabSize();
    // The call does two things: it fills o.palette and returns the flag stored here.
    o.colours = PrintColours(o.palette);
    o.marginsTwips = qrv::LoadPrintMargins(PrintClass());
    return std::make_unique<CScriptPrintable>(std::move(o));
}

bool CScriptViewBase::Print(bool direct)
{
    QPrinter* printer = qrv::print::ApplicationPrinter();
    if (!printer)
        return false;
    qrv::LoadPageSetup(PrintClass());
    if (!direct) {
        QPrintDialog dialog(printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    } else if (qrv::print::PrintsToPdf(*printer) && printer->outputFileName().isEmpty()) {
        // Direct printing shows no dialog that could ask for a file, so a PDF name is made up from
        // the document. "oven.v2.abc" gives "oven.v2 script.pdf" in the same folder. If the
        // document has no file name or its folder is not writable, the home folder is used.
        const CSrcDoc* doc = GetDocument();
        const QFileInfo source(doc ? QString::fromStdString(doc->GetPathName()) : QString());
        QString folder = source.absolutePath();
        if (source.fileName().isEmpty() || !QFileInfo(folder).isWritable())
            folder = QDir::homePath();
        const QString base = source.fileName().isEmpty() ? QStringLiteral("script") : source.completeBaseName();
        printer->setOutputFileName(QDir(folder).filePath(base + QStringLiteral(" script.pdf")));
    }
    std::unique_ptr<qrv::print::IPrintable> printable = MakePrintable();
    std::string error;
    if (!qrv::print::PrintToPrinter(*printable, *printer, error)) {
        // A failure without an error text returns false silently.
        if (!error.empty())
            QMessageBox::warning(this, qrv::ui::ProgramTitle(), QString::fromStdString(error));
        return false;
    }
    return true;
}

void CScriptViewBase::PrintPreview()
{
    qrv::LoadPageSetup(PrintClass());
    // The preview is a window of its own and can outlive this view. The guarded pointer turns null
    // when the view is destroyed, and the callbacks then do nothing or return no printable.
    QPointer<const CScriptViewBase> self(this);
    // The printable is built anew at each call, so it takes the text, font and margins as they are
    // at that moment.
    auto* preview = new qrv::print::CQRVPreviewView(
        [self]() -> std::unique_ptr<qrv::print::IPrintable> { return self ? self->MakePrintable() : nullptr; },
        [] { return qrv::gdi::DeviceInfo::Paged(*qrv::print::ApplicationPrinter()); }, PrintClass(), false,
        nullptr);
    // Nothing here keeps the pointer, so the window has to delete itself when closed.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(PrintHeader());
    const char* cls = PrintClass();
    preview->onClose = [preview] { preview->close(); };
    preview->onPrint = [self, preview] {
        // Closing posts the deletion for later, so the captured pointers can still be read in the
        // next statement.
        preview->close();
        if (self)
            const_cast<CScriptViewBase*>(self.data())->Print(false);
    };
    preview->onPageSetup = [preview, cls] { return qrv::print::DoPageSetup(cls, preview); };
    preview->onPrintSetup = [preview, cls] { return qrv::print::DoPrintSetup(cls, preview); };
    preview->UpdateControls();
    preview->resize(800, 900);
    preview->show();
}

bool CScriptViewBase::OnCommand(int id, qrv::cmd::CmdMsg& msg)
{
    CScriptTextView* ed = m_pEdit;
    const bool update = msg.IsUpdate();
    const bool editable = !ed->isReadOnly();
    // One condition serves both kinds of message: an update query sets the enabled state, an
    // execution runs the action only if that condition holds. A command reached while disabled, by
    // a shortcut for example, thus does nothing. The result is true in either case, meaning the
    // command was handled here.
    auto answer = [&](bool enabled, auto&& action) {
        if (update)
            msg.ui->Enable(enabled);
        else if (enabled)
            action();
        return true;
    };
    // The ten ids of each bookmark group must be consecutive, since the bookmark number is the
    // distance from the first: ID_BOOKMARK_TOGGLE0 + 3 toggles bookmark 3.
    if (id >= ID_BOOKMARK_TOGGLE0 && id < ID_BOOKMARK_TOGGLE0 + 10)
        return answer(true, [&] { ed->ToggleBookmark(id - ID_BOOKMARK_TOGGLE0); });
    // Jumping is offered only for a bookmark that is set; BookmarkLine gives a negative line for
    // the others.
    if (id >= ID_BOOKMARK_GOTO0 && id < ID_BOOKMARK_GOTO0 + 10)
        return answer(ed->BookmarkLine(id - ID_BOOKMARK_GOTO0) >= 0,
                      [&] { ed->GoToBookmark(id - ID_BOOKMARK_GOTO0); });
    switch (id) {
    case ID_BOOKMARK_CLEAR_ALL: return answer(true, [&] { ed->ClearBookmarks(); });
    // Commands that change the text also need an editable text, while copying, searching and
    // bookmarks work on a read-only one too.
    case ID_EDIT_UNDO: return answer(editable && ed->isUndoAvailable(), [&] { ed->undo(); });
    case ID_EDIT_REDO: return answer(editable && ed->isRedoAvailable(), [&] { ed->redo(); });
    case ID_EDIT_COPY: return answer(ed->hasSelectedText(), [&] { ed->copy(); });
    case ID_EDIT_CUT: return answer(editable && ed->hasSelectedText(), [&] { ed->cut(); });
    case ID_EDIT_PASTE:
        return answer(editable && ed->SendScintilla(QsciScintillaBase::SCI_CANPASTE), [&] { ed->paste(); });
    case ID_EDIT_SELECT_ALL: return answer(ed->HasText(), [&] { ed->selectAll(); });
    case ID_EDIT_DELETE_TEXT: return answer(editable, [&] { ed->OnDeleteText(); });
    case ID_EDIT_DELETE_BACK:
        return answer(editable, [&] { ed->SendScintilla(QsciScintillaBase::SCI_DELETEBACK); });
    case ID_EDIT_TAB: return answer(editable, [&] { ed->SendScintilla(QsciScintillaBase::SCI_TAB); });
    case ID_EDIT_UNTAB: return answer(editable, [&] { ed->SendScintilla(QsciScintillaBase::SCI_BACKTAB); });
    case ID_EDIT_OVERWRITE:
        // Handled apart from the others because the query also reports the current mode as a check
        // mark.
        if (update) {
            msg.ui->Enable(editable);
            msg.ui->SetCheck(ed->overwriteMode());
        } else if (editable) {
            ed->setOverwriteMode(!ed->overwriteMode());
        }
        return true;
    case ID_EDIT_FIND: return answer(true, [&] { ed->OnEditFind(); });
    case ID_EDIT_REPEAT: return answer(true, [&] { ed->OnEditRepeat(); });
    case ID_EDIT_REPLACE: return answer(editable, [&] { ed->OnEditReplace(); });
    case ID_FIND_SELECTED: return answer(true, [&] { ed->OnFindSelected(); });
    case ID_MATCH_BRACE:
    case ID_MATCH_BRACE2: return answer(true, [&] { ed->OnMatchBracket(); });
    case ID_CODE_ASSIST: return answer(true, [&] { ed->ShowCodeAssist(1 | 2); });
    // Not tied to `editable`: the output view is read-only and can still be emptied.
    case ID_EDIT_CLEAR_ALL: return answer(ed->HasText(), [&] { ed->OnClearAll(); });
    case ID_FILE_PRINT: return answer(true, [&] { Print(false); });
    case ID_FILE_PRINT_DIRECT: return answer(true, [&] { Print(true); });
    case ID_FILE_PRINT_PREVIEW: return answer(true, [&] { PrintPreview(); });
    case ID_FILE_PAGE_SETUP: return answer(true, [&] { qrv::print::DoPageSetup(PrintClass(), this); });
    // False leaves the command to the caller.
    default: return false;
    }
}

// --- Script editor view --------------------------------------------------------------------------

CScriptEditView::CScriptEditView(const ViewContext& context, QWidget* parent) : CScriptViewBase(context, parent)
{
    // The editor owns the lexer as its parent. The lexer must exist and the colours be loaded
    // before ApplyColours, which writes to the one and reads the other.
    m_pLexer = new CScriptLexer(m_pEdit);
    m_pEdit->setLexer(m_pLexer);
    LoadColours();
    ApplyColours();
    // Leaving the editor stores the text, so other parts of the program find the current script in
    // the document.
    connect(m_pEdit, &CScriptTextView::focusLost, this, [this] { StoreScript(m_nCurrentScript); });
    // No script shown: nothing to edit.
    m_pEdit->setReadOnly(true);
}

// Each script view saves its font when destroyed, so with several open the last one closed
// decides.
CScriptEditView::~CScriptEditView() { StoreScriptEditorFont(m_BaseFont); }

void CScriptEditView::LoadColours()
{
    for (int i = 0; i < kColourCount; ++i) {
        ColourEntry& e = m_Entries[size_t(i)];
        const int id = ColourSettingOf(i);
        // Indices without a setting get a fixed dark red in plain style, so every entry has a
        // defined value.
        if (!id) {
            e = {qrv::rgb(128, 0, 0), false, false};
            continue;
        }
        e.colour = qrv::GetColourSetting(id);
        e.bold = qrv::GetColourStyleFlag(id, 0, 0) != 0;
        e.italic = qrv::GetColourStyleFlag(id, 1, 0) != 0;
    }
}

// An inactive view shows black text on silver, but the selection keeps its own colours. Activation
// is asked afresh at each call, so the result can change without any change of the entries. An
// index out of range gives black.
Colour CScriptEditView::GetColor(int index) const
{
    if (index < 0 || index >= kColourCount)
        return kBlack;
    if (!IsViewActive()) {
        if (index == kColourWhitespace || index == kColourBackground || index == kColourSelMargin)
            return kSilver;
        if (index == kColourSelBackground || index == kColourSelText)
            return m_Entries[size_t(index)].colour;
        return kBlack;
    }
    return m_Entries[size_t(index)].colour;
}

// Unlike the colours, bold and italic do not depend on activation, so the text keeps its widths
// when the view turns grey.
bool CScriptEditView::GetBold(int index) const
{
    return index >= 0 && index < kColourCount && m_Entries[size_t(index)].bold;
}

bool CScriptEditView::GetItalic(int index) const
{
    return index >= 0 && index < kColourCount && m_Entries[size_t(index)].italic;
}

void CScriptEditView::ApplyColours()
{
    // Recorded first, so activationChanged compares against the state these colours belong to.
    m_nDrawnActive = int(IsViewActive());
    const QColor background = FromColorRef(GetColor(kColourBackground));
    m_pLexer->setDefaultFont(m_BaseFont);
    m_pLexer->setDefaultPaper(background);
    m_pLexer->setDefaultColor(FromColorRef(GetColor(kColourNormalText)));
    // Style numbers and colour indices are the same: styleText passes the colour of a block
    // directly as the style. All styles share one background, so no patches appear behind words.
    for (int i = 0; i < kColourCount; ++i) {
        QFont font = m_BaseFont;
        font.setBold(GetBold(i));
        font.setItalic(GetItalic(i));
        m_pLexer->setFont(font, i);
        m_pLexer->setColor(FromColorRef(GetColor(i)), i);
        m_pLexer->setPaper(background, i);
    }
    m_pEdit->setPaper(background);
    m_pEdit->setSelectionBackgroundColor(FromColorRef(GetColor(kColourSelBackground)));
    m_pEdit->setSelectionForegroundColor(FromColorRef(GetColor(kColourSelText)));
    m_pEdit->setMarginsBackgroundColor(FromColorRef(GetColor(kColourSelMargin)));
    m_pEdit->setCaretForegroundColor(FromColorRef(GetColor(kColourNormalText)));
    m_pEdit->recolor();
}

void CScriptEditView::SetBaseFont(const QFont& font)
{
    // The editor's own font has no effect while a lexer is set; the new font reaches the text
    // through the lexer's styles in ApplyColours.
    m_BaseFont = font;
    ApplyColours();
}

// Numbers other than 0 and 1, negative ones included, share the name for profiles.
QString CScriptEditView::ScriptFileName(int n)
{
    if (n == 0)
        return ResourceText(1141, "File Open.script");
    if (n == 1)
        return ResourceText(1142, "Logger download.script");
    return ResourceText(1140, "<Profiles>");
}

std::string CScriptEditView::NewScriptText(int n, const QString& longDate)
{
    QString text = ResourceText(51639,
                                "OPTION EXPLICIT\\r\\nrem * File:\\t%s\\r\\nrem * Author:\\t\\r\\nrem * Date:\\t%s\\r\\n"
                                "Function MyFunction()\\r\\nEnd Function\\r\\n\\r\\nMyFunction()");
    // The table keeps the line ends and tabs as escapes.
    text.replace(QLatin1String("\\r"), QLatin1String("\r"))
        .replace(QLatin1String("\\n"), QLatin1String("\n"))
        .replace(QLatin1String("\\t"), QLatin1String("\t"));
    // The first "%s" takes the script name and the next one the date, so a translated text must
    // keep that order. With n = 1 the File line names "Logger download.script". A missing
    // placeholder is simply skipped.
    const qsizetype first = text.indexOf(QLatin1String("%s"));
    if (first >= 0)
        text.replace(first, 2, ScriptFileName(n));
    const qsizetype second = text.indexOf(QLatin1String("%s"));
    if (second >= 0)
        text.replace(second, 2, longDate);
    return text.toStdString();
}

QString CScriptEditView::PrintHeader() const
{
    const QString title = GetDocument() ? QString::fromStdString(GetDocument()->GetTitle()) : QString();
    return ScriptFileName(m_nCurrentScript) + QStringLiteral(" - ") + title;
}

bool CScriptEditView::PrintColours(std::vector<Colour>& palette) const
{
    palette.clear();
    // Takes the entries directly instead of GetColor, because a print dialog makes the frame
    // inactive and the grey look would end up on paper. The palette is indexed by colour number.
    for (const ColourEntry& e : m_Entries)
        palette.push_back(e.colour);
    return true;
}

void CScriptEditView::OnInitialUpdate()
{
    SelectScript(0);
    ApplyColours();
}

void CScriptEditView::SelectScript(int n)
{
    // Choosing the script already shown does not reload it, which would discard unsaved typing.
    if (n == m_nCurrentScript)
        return;
    // The old text must be stored before the editor is filled with the new one, while
    // m_nCurrentScript still names its script.
    StoreScript(m_nCurrentScript);
    CTemplateDocument* document = GetDocument() ? GetDocument()->GetTemplateDocument() : nullptr;
    if (!document) {
        m_pEdit->LoadFromString(std::string());
        m_pEdit->setReadOnly(true);
        // m_nCurrentScript keeps its old value here, so a later call for the same script tries
        // again.
        m_pShownTemplate = nullptr;
        return;
    }
    showScript(n);
}

void CScriptEditView::showScript(int n)
{
    CTemplateDocument* document = GetDocument() ? GetDocument()->GetTemplateDocument() : nullptr;
    if (!document) {
        m_pEdit->LoadFromString(std::string());
        m_pEdit->setReadOnly(true);
        m_pShownTemplate = nullptr;
        m_nCurrentScript = n;
        return;
    }
    std::string text;
    {
        // Reading must not mark the document or add an empty script block.
        CSubDocument::PreserveModified keep(*document);
        // Asked first because reading a script that has no block would create one.
        if (document->FindBlock(15, n))
            document->GetScriptText(n, text);
    }
    // A missing or empty script starts from the skeleton text. It is just shown at this point;
    // with no block in the document, StoreScript leaves it out until the user has changed it.
    if (text.empty())
        text = NewScriptText(n, QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
    // Being editable is also what permits StoreScript to write the text back, so this is lifted
    // only where a template is present.
    m_pEdit->setReadOnly(false);
    m_pEdit->LoadFromString(text);
    m_pShownTemplate = document;
    m_nCurrentScript = n;
}

// Returns true only if the document was changed. Nothing is stored for a negative number or a
// read-only editor.
bool CScriptEditView::StoreScript(int n)
{
    if (n < 0 || m_pEdit->isReadOnly())
        return false;
    CTemplateDocument* document = GetDocument() ? GetDocument()->GetTemplateDocument() : nullptr;
    // The text belongs to the template it was loaded from; if the document has another one by now,
    // storing would put it into the wrong template.
    if (!document || document != m_pShownTemplate)
        return false;
    const std::string text = m_pEdit->GetWholeText();
    std::string stored;
    bool exists = false;
    {
        CSubDocument::PreserveModified keep(*document);
        exists = document->FindBlock(15, n) && document->GetScriptText(n, stored);
    }
    // An unchanged text is not stored again, so looking at a script never
    // marks the document modified.
    if (exists && stored == text)
        return false;
    // Without a block in the document, an unmodified text is the skeleton from showScript. Looking
    // at an empty script therefore does not create one, while a single typed character does.
    if (!exists && !m_pEdit->isModified())
        return false;
    document->SetScriptText(n, text);
    m_pEdit->setModified(false);
    return true;
}

void CScriptEditView::OnSubDocumentClosing()
{
    // The template goes away: its address must not be taken for the next one.
    m_pShownTemplate = nullptr;
}

HintEffect CScriptEditView::OnUpdate(ISrcDocView* sender, const UpdateHint& hint)
{
    switch (hint.id) {
    case 1:
    case 2: {
        // Another view changed the document this text came from: the edit is
        // stored first, so reloading does not lose it.
        bool stored = false;
        CTemplateDocument* document = GetDocument() ? GetDocument()->GetTemplateDocument() : nullptr;
        if (document && document == m_pShownTemplate)
            stored = StoreScript(m_nCurrentScript);
        // If no script was chosen before, the first one is shown.
        const int current = m_nCurrentScript < 0 ? 0 : m_nCurrentScript;
        showScript(current);
        // Stored tells the caller that handling the hint changed the document; ReadOnly that it
        // did not.
        return stored ? HintEffect::Stored : HintEffect::ReadOnly;
    }
    case 3:
        if (m_nCurrentScript >= 0) {
            // The editor is emptied and locked again. With the lock and no shown template,
            // StoreScript cannot write the empty text over the real script. m_nCurrentScript is
            // kept, so a later reload returns to the same script.
            m_pEdit->setReadOnly(false);
            m_pEdit->LoadFromString(std::string());
            m_pEdit->setReadOnly(true);
            m_pShownTemplate = nullptr;
        }
        return HintEffect::ReadOnly;
    case 4:
        return StoreScript(m_nCurrentScript) ? HintEffect::Stored : HintEffect::ReadOnly;
    case 199:
        // Reads the settings again, since they may have been changed elsewhere, before the editor
        // is coloured.
        LoadColours();
        ApplyColours();
        return HintEffect::ReadOnly;
    default:
        return HintEffect::ReadOnly;
    }
}

void CScriptEditView::OnExecute()
{
    CSrcDoc* document = GetDocument();
    if (!document)
        return;
    // The text as it stands, not stored.
    const std::string text = m_pEdit->GetWholeText();
    // A document of another type gets a message instead of a run. Messages end in CR alone, the
    // line end the output view uses.
    if (document->GetDocumentType() != 6) {
        AppendOutput(ResourceText(51697, "The script was not run: scripts run on an open profile.").toStdString() + "\r");
        m_pEdit->setFocus();
        return;
    }
    const int result = document->RunScript(text, 1);
    // A negative result means the run was refused, so there is neither output nor an error line to
    // report.
    if (result < 0) {
        AppendOutput(ResourceText(51698, "The script was not run: running scripts is not allowed (Tools > Options, "
                                         "Macro Security).")
                         .toStdString() +
                     "\r");
    } else if (CTemplateDocument* tmpl = document->GetTemplateDocument()) {
        // What the script printed goes out before the error, in the order it happened.
        if (!tmpl->GetScriptOutput().empty())
            AppendOutput(tmpl->GetScriptOutput() + "\r");
        const int line = tmpl->GetScriptErrorLine();
        if (line >= 0) {
            char head[64];
            std::snprintf(head, sizeof head, "Script Error: Line %ld (%ld), ", long(line) + 1,
                          long(tmpl->GetScriptErrorPosition()));
            AppendOutput(head + tmpl->GetScriptErrorText() + "\r");
            // The line at fault, selected in the editor.
            if (line < m_pEdit->lines()) {
                const QString shown = m_pEdit->text(line);
                int end = int(shown.size());
                // The text of a line includes its line end, which is cut off so that the selection
                // stays on this one line.
                while (end > 0 && (shown[end - 1] == QLatin1Char('\n') || shown[end - 1] == QLatin1Char('\r')))
                    --end;
                m_pEdit->ensureLineVisible(line);
                m_pEdit->setSelection(line, 0, line, end);
            }
        }
    }
    m_pEdit->setFocus();
}

void CScriptEditView::OnColor()
{
    CDlgScriptColours dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        // The dialog has written the settings when it is accepted, so reading them again brings
        // the new colours in.
        LoadColours();
        ApplyColours();
    }
}

bool CScriptEditView::OnCommand(int id, qrv::cmd::CmdMsg& msg)
{
    const bool update = msg.IsUpdate();
    switch (id) {
    case ID_SCRIPT_COLOR:
        if (update)
            msg.ui->Enable(true);
        else
            OnColor();
        return true;
    case ID_SCRIPT_BUILD:
        if (update)
            msg.ui->Enable(true);
        return true;
    case ID_SCRIPT_EXECUTE:
        if (update)
            msg.ui->Enable(true);
        else
            OnExecute();
        return true;
    case ID_FUNCTION_HELP:
        if (update)
            msg.ui->Enable(true);
        else
            m_pEdit->ShowCodeAssist(1 | 2);
        return true;
    case ID_KEYWORD_HELP:
        if (update)
            msg.ui->Enable(true);
        else
            m_pEdit->ShowCodeAssist(4);
        return true;
    default:
        // Ids not handled above go to the shared edit, bookmark and print commands.
        return CScriptViewBase::OnCommand(id, msg);
    }
}

// --- Output view ---------------------------------------------------------------------------------

CScriptOutputView::CScriptOutputView(const ViewContext& context, QWidget* parent) : CScriptViewBase(context, parent)
{
    // Output lines end with CR alone, matching the "\r" that the messages are sent with.
    m_pEdit->setEolMode(QsciScintilla::EolMac);
    m_pEdit->setMarginWidth(1, 0);
    m_pEdit->setFont(m_BaseFont);
    // The user cannot type here; text comes in through AppendText and AppendChar.
    m_pEdit->setReadOnly(true);
    ApplyColours();
}

void CScriptOutputView::OnInitialUpdate() { ApplyColours(); }

HintEffect CScriptOutputView::OnUpdate(ISrcDocView* sender, const UpdateHint& hint)
{
    // Hints 1 to 3 reload or empty the script view, and the output of an earlier run is dropped
    // with them. This view has nothing to store, so the answer stays ReadOnly.
    if (hint.id >= 1 && hint.id <= 3)
        Clear();
    return HintEffect::ReadOnly;
}

QString CScriptOutputView::PrintHeader() const
{
    const QString title = GetDocument() ? QString::fromStdString(GetDocument()->GetTitle()) : QString();
    return ResourceText(51645, "Output") + QStringLiteral(" - ") + title;
}

void CScriptOutputView::AppendText(const std::string& text) { m_pEdit->AppendText(text); }

void CScriptOutputView::AppendChar(char c) { m_pEdit->AppendText(std::string(1, c)); }

void CScriptOutputView::Clear() { m_pEdit->OnClearAll(); }

std::string CScriptOutputView::Text() const { return m_pEdit->text().toStdString(); }

void CScriptOutputView::ApplyColours()
{
    const bool active = IsViewActive();
    m_nDrawnActive = int(active);
    // There is no lexer here, so the editor's own font, paper and text colour apply. They come
    // from the application palette instead of the script colour settings, with silver and black
    // while inactive as in the script view.
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor text = QApplication::palette().color(QPalette::Text);
    m_pEdit->setFont(m_BaseFont);
    m_pEdit->setPaper(active ? window : FromColorRef(kSilver));
    m_pEdit->setColor(active ? text : QColor(Qt::black));
    m_pEdit->setSelectionBackgroundColor(QApplication::palette().color(QPalette::Highlight));
    m_pEdit->setSelectionForegroundColor(QApplication::palette().color(QPalette::HighlightedText));
    m_pEdit->setMarginsBackgroundColor(active ? window : FromColorRef(kSilver));
}

bool CScriptOutputView::OnCommand(int id, qrv::cmd::CmdMsg& msg)
{
    return CScriptViewBase::OnCommand(id, msg);
}

}  // namespace qrv::scripteditor
