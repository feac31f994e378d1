/*
 * Provides the library tree for template files and the four-page sheet that edits a template. The
 * pages reach the template through a callback in their context, which asks the document anew at
 * each call. On the Results page, the list entries hold working copies of the columns: edits
 * change an entry first, and StoreColumn then copies it into the template under its row number.
 * While m_bFilling is set, changes made by the page's own code do not count as edits by the user.
 */
#include "views/templates/templateview.h"

#include "data/resultcolumnstyle.h"
#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "settings/settings.h"
#include "ui/common/help.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/uitexts.h"
#include "ui/controls/viewfactory.h"
#include "views/pages/columndlg.h"
#include "views/probeimage/probeimage.h"
#include "views/results/viewservices.h"

#include <QAction>
#include <QPainter>
#include <QStyleOptionButton>
#include <QComboBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

using qrv::ui::ResourceText;

namespace {

// The lambda captures the document pointer itself, so the document must outlive the pages that use
// this context. A null document is allowed and yields a null template.
TemplatePageContext pageContext(CSrcDoc* document, const std::function<void(const UpdateHint&)>& notify)
{
    TemplatePageContext context;
    context.source = [document]() -> CTemplateDocument* { return document ? document->GetTemplateDocument() : nullptr; };
    context.notify = notify;
    context.modeAvailable = qrv::views::Services().modeCommandAvailable;
    return context;
}

}  // namespace

// --- Browser ---------------------------------------------------------------------------------

CViewTemplateDirectory::CViewTemplateDirectory(const ViewContext& context, QWidget* parent)
    : CViewDirectoryTree(context, parent, 5)
{
}

// Folder setting 4 is also where the template dialog begins its file search, so both look in the
// same place.
void CViewTemplateDirectory::GetLibraryFolder(QString& folder, QString& extension) const
{
    std::string path;
    qrv::GetFolderSetting(4, path);
    folder = QString::fromStdString(path);
    extension = QStringLiteral("tem");
}

// --- Notes -----------------------------------------------------------------------------------

CTemplateNotesPage::CTemplateNotesPage(TemplatePageContext context, QWidget* parent)
    : CTemplatePage(ResourceText(51322, "Notes"), std::move(context), 72420, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_edit = new QPlainTextEdit(this);
    // Tab types a tab character into the notes instead of moving to the next control.
    m_edit->setTabChangesFocus(false);
    layout->addWidget(m_edit);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (CTemplateDocument* doc = Current())
            doc->SetInfoText(0, m_edit->toPlainText().toStdString());
    });
}

// Without a document the text stays empty, which removes the notes shown before, and the field is
// disabled.
void CTemplateNotesPage::Load(CTemplateDocument* document)
{
    std::string text;
    if (document)
        document->GetInfoText(0, text);
    m_edit->setPlainText(QString::fromStdString(text));
    m_edit->setEnabled(document != nullptr);
}

// --- Results ---------------------------------------------------------------------------------

bool CTemplateResultsPage::GetCheckFlag(const CResultColumn& record) { return record.bytes[25] != 0; }
// Writes exactly 1 or 0, while GetCheckFlag accepts any nonzero byte as set.
void CTemplateResultsPage::SetCheckFlag(CResultColumn& record, bool on) { record.bytes[25] = on ? 1 : 0; }

namespace {

// An entry of the column list with its column.
class CColumnItem : public QListWidgetItem {
public:
    // A type number of its own lets EntryAt recognise these items before it casts them.
    static constexpr int kType = QListWidgetItem::UserType + 1;
    CColumnItem(const QString& text, CResultColumnList::Entry entry)
        : QListWidgetItem(text, nullptr, kType), entry(std::move(entry))
    {
    }
    CResultColumnList::Entry entry;
};

}  // namespace

CResultColumnList::CResultColumnList(QWidget* parent) : CComboEditList(parent) {}

void CResultColumnList::SetHandlers(std::function<void()> changed, std::function<void(int)> boxClicked)
{
    m_changed = std::move(changed);
    m_boxClicked = std::move(boxClicked);
}

CResultColumnList::Entry CResultColumnList::NewColumn()
{
    Entry e;
    e.record.SetKind(0);
    CTemplateResultsPage::SetCheckFlag(e.record, true);
    e.record.SetZoomRange(-1);
    e.record.SetIncludeAir(true);
    e.record.SetIncludeVirtual(1);
    e.title = "$$";
    return e;
}

// Position in the combo box is the kind number: the third name gives kind 2. An unknown name, or
// no combo box at all, gives kind 0.
int CResultColumnList::kindOf(const QString& name) const
{
    const int kind = m_pKindNames ? m_pKindNames->findText(name) : -1;
    return std::max(0, kind);
}

// The clamp affects the shown name only: a record of kind 25 is listed under the name of kind 18
// but keeps its 25. Without a combo box the bare number is shown.
QString CResultColumnList::kindName(int kind) const
{
    return m_pKindNames ? m_pKindNames->itemText(std::clamp(kind, 0, 18)) : QString::number(kind);
}

// AppendColumn, AddString and InsertString all create their items here, so those items carry an
// entry and pass the type test in EntryAt. The list widget takes ownership of the item.
void CResultColumnList::insertEntry(int index, const Entry& entry)
{
    insertItem(index, new CColumnItem(kindName(entry.record.GetKind()), entry));
}

void CResultColumnList::AppendColumn(const Entry& entry) { insertEntry(count(), entry); }

// Rows outside the list, including the -1 of an empty selection, give null, so callers can pass
// currentRow() unchecked. The pointer leads into the item and ends with it; do not keep it across
// a deletion.
CResultColumnList::Entry* CResultColumnList::EntryAt(int row)
{
    QListWidgetItem* it = item(row);
    return it && it->type() == CColumnItem::kType ? &static_cast<CColumnItem*>(it)->entry : nullptr;
}

void CResultColumnList::RefreshText(int row)
{
    if (const Entry* e = EntryAt(row))
        item(row)->setText(kindName(e->record.GetKind()));
}

// Returns the new row. The page is not told from here; storing the column is up to the caller.
int CResultColumnList::AddString(const QString& text)
{
    Entry e = NewColumn();
    e.record.SetKind(kindOf(text));
    insertEntry(count(), e);
    return count() - 1;
}

void CResultColumnList::InsertString(int index, const QString& text)
{
    // The entry is copied before the insertion. Past the end there is nothing to copy, and a fresh
    // column takes its place.
    const Entry* at = EntryAt(index);
    Entry e = at ? *at : NewColumn();
    const int kind = kindOf(text);
    // The same kind keeps the title, so a renamed column keeps its name when it is inserted again.
    // A different kind drops the title but keeps the other settings of the copied record.
    if (e.record.GetKind() != kind) {
        e.record.SetKind(kind);
        e.title = "$$";  // another kind: its default title
    }
    insertEntry(index, e);
}

// Besides answering the question, this fills the drop-down list once the base class has returned
// true. The names go in by kind number, in the order that kindOf looks them up.
bool CResultColumnList::IsReadOnly(int itemHeight)
{
    if (!CComboEditList::IsReadOnly(itemHeight))
        return false;
    for (int k = 0; m_pKindNames && k < m_pKindNames->count(); ++k)
        DropList()->addItem(m_pKindNames->itemText(k));
    return true;
}

void CResultColumnList::OnItemBoxClick(int index)
{
    if (m_boxClicked)
        m_boxClicked(index);
}

void CResultColumnList::OnListChanged()
{
    if (m_changed)
        m_changed();
}

// Draws the check square centred in the given box: with a centre at x = 10 and a width of 13, the
// left edge is 10 - 6 = 4. Rows without an entry stay blank. The state comes from the record, so a
// changed flag shows at the next repaint.
void CResultColumnList::DrawItemBox(QPainter& painter, const QRect& box, int index)
{
    const Entry* e = EntryAt(index);
    if (!e)
        return;
    QStyleOptionButton option;
    option.initFrom(this);
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    option.rect = QRect(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
    // initFrom copies the focus state of the whole list; it is removed so that the squares do not
    // look focused.
    option.state = (option.state & ~QStyle::State_HasFocus) |
                   (CTemplateResultsPage::GetCheckFlag(e->record) ? QStyle::State_On : QStyle::State_Off);
    if (!isEnabled())
        option.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
}

CTemplateResultsPage::CTemplateResultsPage(TemplatePageContext context, QWidget* parent)
    : CTemplatePage(ResourceText(51323, "Results"), std::move(context), 72410, parent)
{
    m_list = new CResultColumnList(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* bar = new CQR_ToolBar(this);
    m_bar = bar;
    struct Button {
        int id;
        int text;
        const char* english;
    };
    const Button buttons[] = {
        {ID_COLUMN_NEW, 51324, "New Column"},
        {ID_COLUMN_DELETE, 51325, "Delete Column"},
        {ID_COLUMN_START, 51326, "Move Column to Start"},
        {ID_COLUMN_UP, 51327, "Move Column Up (Left)"},
        {ID_COLUMN_DOWN, 51328, "Move Column Down (Right)"},
        {ID_COLUMN_END, 51329, "Move Column to End"},
    };
    for (const Button& b : buttons) {
        QAction* action = bar->AddCommand(b.id);
        action->setText(ResourceText(b.text, b.english));
        // The lambda outlives the loop, so it captures a copy of the id and not the loop's
        // reference.
        const int id = b.id;
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    m_fields = new CDlgColumn(this);
    m_fields->SetEmbedded();
    connect(m_fields, &CDlgColumn::Edited, this, &CTemplateResultsPage::fieldsEdited);
    // The field panel must exist by now, because the list borrows its kind combo box. Sharing it
    // keeps the kind numbers and names of both sides equal.
    ColumnList()->SetKindNames(m_fields->KindList());
    ColumnList()->SetHandlers([this] { listChanged(); }, [this](int row) { boxClicked(row); });
    // Filling or deleting moves the current row several times. The guard skips those steps, and
    // the code that set the flag loads the final selection once.
    connect(m_list, &QListWidget::currentRowChanged, this, [this] {
        if (!m_bFilling)
            OnColumnSelect();
    });

    auto* left = new QVBoxLayout;
    left->addWidget(m_bar);
    left->addWidget(m_list, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addWidget(m_fields, 3);
    updateBar();
}

CResultColumnList* CTemplateResultsPage::ColumnList() const
{
    // The page's list is always a column list (made so above).
    return static_cast<CResultColumnList*>(m_list);
}

void CTemplateResultsPage::Load(CTemplateDocument* document)
{
    // The range entries and the temperature unit are set before OnColumnSelect at the end loads a
    // record into the fields.
    m_fields->SetRangeEntries(document ? document->GetOvenDocument() : nullptr);
    if (document)
        m_fields->SetTemperatureUnit(document->GetTemperatureUnit());
    m_bFilling = true;
    // A kind still being chosen belonged to the columns shown before.
    ColumnList()->EndEdit();
    m_list->clear();
    if (document) {
        // Option 4 holds the number of columns. The clamp bounds the loop whatever the file says:
        // -3 becomes 0 and 100000 becomes 4096.
        const int count = std::clamp(int(document->GetOption(4)), 0, 4096);
        for (int n = 0; n < count; ++n) {
            CResultColumnList::Entry e;
            if (!document->GetResultColumn(0, n, e.record, e.title))
                continue;  // a column that cannot be read is left out
            ColumnList()->AppendColumn(e);
        }
    }
    // Selected while the flag is still set, so the fields are loaded once, by the explicit
    // OnColumnSelect call below.
    m_list->setCurrentRow(m_list->count() > 0 ? 0 : -1);
    m_bFilling = false;
    // The page itself stays enabled without a document; the list and the fields are switched off
    // separately.
    setEnabled(true);
    m_list->setEnabled(document != nullptr);
    OnColumnSelect();
}

// Copies the list's current row into m_nSelected, which the field edits and the commands work on.
// This has to happen before updateBar, whose answers depend on it.
void CTemplateResultsPage::OnColumnSelect()
{
    m_nSelected = m_list->currentRow();
    const CResultColumnList::Entry* e = ColumnList()->EntryAt(m_nSelected);
    if (e)
        m_fields->LoadRecord(e->record, e->title, false);
    else
        m_fields->TitleEdit()->clear();
    m_fields->setEnabled(e && GetLoadedDocument());
    updateBar();
}

void CTemplateResultsPage::fieldsEdited()
{
    CResultColumnList::Entry* e = ColumnList()->EntryAt(m_nSelected);
    if (!e || !Current())
        return;
    // Read before FillRecord, which overwrites the record together with its kind.
    const int oldKind = e->record.GetKind();
    m_fields->FillRecord(e->record, e->title);
    if (e->record.GetKind() != oldKind) {
        // Another kind: the list shows it and every column is stored.
        e->title = "$$";
        // With the flag set, listChanged returns at once, so a text change reported by the list
        // does not reload the fields in the middle of the edit.
        m_bFilling = true;
        ColumnList()->RefreshText(m_nSelected);
        m_bFilling = false;
        StoreColumn(-1);
    } else {
        StoreColumn(m_nSelected);
    }
}

void CTemplateResultsPage::listChanged()
{
    if (m_bFilling || !Current())
        return;
    // Stores before loading the selection: rows may have moved, and the row number is the column's
    // index in the template.
    StoreColumn(-1);
    OnColumnSelect();
}

// The clicked row need not be the selected one, so the entry is looked up by row and m_nSelected
// stays as it is.
void CTemplateResultsPage::boxClicked(int row)
{
    CResultColumnList::Entry* e = ColumnList()->EntryAt(row);
    if (!e || !Current())
        return;
    SetCheckFlag(e->record, !GetCheckFlag(e->record));
    // The flag lives in the entry and not in the item's own data, so Qt does not notice the change
    // and the row has to be repainted explicitly.
    m_list->viewport()->update(m_list->visualItemRect(m_list->item(row)));
    StoreColumn(row);  // the flag is stored at once
}

void CTemplateResultsPage::StoreColumn(int index)
{
    CTemplateDocument* doc = Current();
    if (!doc)
        return;
    auto store = [doc, this](int n) {
        CResultColumnList::Entry* e = ColumnList()->EntryAt(n);
        if (!e)
            return;
        // Works on a copy: a title equal to the kind's default is stored as "$$", while the entry
        // keeps the text it had.
        std::string title = e->title;
        if (QString::fromStdString(title) == CDlgColumn::DefaultTitle(e->record.GetKind()))
            title = "$$";
        doc->SetResultColumn(0, n, e->record, title);
    };
    // Storing a single column leaves the count alone, so this path suits only changes that keep
    // the number and order of the rows.
    if (index >= 0) {
        store(index);
        return;
    }
    for (int n = 0; n < m_list->count(); ++n)
        store(n);
    // Written after the columns it counts. When one of five columns is deleted, columns 0 to 3 are
    // rewritten and the count becomes 4, so Load no longer reads column 4.
    doc->SetOption(4, m_list->count());
}

// With three columns, row 0 can move down or to the end, row 2 up or to the start, and row 1 all
// four ways. The selection is checked against the count because m_nSelected can lag behind while
// the list is being changed.
bool CTemplateResultsPage::IsCommandEnabled(int id) const
{
    const int n = m_list->count();
    const bool selected = m_nSelected >= 0 && m_nSelected < n;
    switch (id) {
    case ID_COLUMN_NEW: return GetLoadedDocument() != nullptr;
    case ID_COLUMN_DELETE: return selected;
    case ID_COLUMN_UP:
    case ID_COLUMN_START: return selected && m_nSelected > 0;
    case ID_COLUMN_DOWN:
    case ID_COLUMN_END: return selected && m_nSelected < n - 1;
    default: return false;
    }
}

bool CTemplateResultsPage::RunCommand(int id)
{
    if (!IsCommandEnabled(id) || !Current())
        return false;
    CResultColumnList* list = ColumnList();
    // The list does nothing while a kind is being chosen.
    if (list->IsEditing() && id != ID_COLUMN_NEW)
        return false;
    switch (id) {
    case ID_COLUMN_NEW: {
        // The count shows whether AddItem really added an entry. If so, the column is stored right
        // away, even while its kind is still being chosen.
        const int before = list->count();
        list->AddItem();  // the new column's kind is chosen in place
        if (list->count() > before)
            listChanged();
        break;
    }
    case ID_COLUMN_DELETE: {
        const int row = m_nSelected;
        // The flag holds back the selection and change handlers until the new row is set;
        // listChanged then does the work once. Deleting row 2 of three selects row 1, and deleting
        // the last remaining column gives -1, no selection.
        m_bFilling = true;
        list->DeleteSelection();
        // The entry at the same place, or the new last one.
        list->setCurrentRow(std::min(row, list->count() - 1));
        m_bFilling = false;
        listChanged();
        break;
    }
    // The moves store nothing here; the list's changed handler leads to listChanged, which does.
    case ID_COLUMN_UP: list->MoveSelectionUp(); break;
    case ID_COLUMN_DOWN: list->MoveSelectionDown(); break;
    case ID_COLUMN_START: list->MoveSelectionToStart(); break;
    case ID_COLUMN_END: list->MoveSelectionToEnd(); break;
    default: return false;
    }
    return true;
}

// Reads the command id back from each action's data. Call it after a change of selection, count or
// document, since the enabled states depend on all three.
void CTemplateResultsPage::updateBar()
{
    for (QAction* a : m_bar->actions())
        a->setEnabled(IsCommandEnabled(a->data().toInt()));
}

// The range test relies on the six ids being consecutive, with New first and End last. A command
// of this page counts as handled even when it is disabled and RunCommand refuses it.
bool CTemplateResultsPage::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    if (id < ID_COLUMN_NEW || id > ID_COLUMN_END)
        return false;
    if (msg.IsUpdate())
        msg.ui->Enable(IsCommandEnabled(id));
    else
        RunCommand(id);
    return true;
}

// --- Sheet and view --------------------------------------------------------------------------

CModelessTemplateSheet::CModelessTemplateSheet(CSrcDoc* document, std::function<void(const UpdateHint&)> notify,
                                               QWidget* parent)
    : CModelessPropertySheet(
          [document]() -> CSubDocument* { return document ? document->GetTemplateDocument() : nullptr; }, parent)
{
    // The order of these calls fixes the tab numbers. The help contexts and the tips below are
    // listed in the same order and have to change with it.
    AddPage(new CTemplateLinksPage(pageContext(document, notify)));
    AddPage(new CTemplateOveralPage(pageContext(document, notify), 72400));
    AddPage(new CTemplateResultsPage(pageContext(document, notify)));
    AddPage(new CTemplateNotesPage(pageContext(document, notify)));
    SetPageHelpContexts(this, {72390, 72400, 72410, 72420});
    const QString tips[4] = {
        ResourceText(1326, "Specify the Oven, Oven Setup, Probe and Paint-type that will be linked to."),
        ResourceText(1327, "Specify the default overlays that will be used."),
        ResourceText(51320, "Specify the default results that will be used in the results table"),
        ResourceText(51321, "Specify the default notes."),
    };
    for (int i = 0; i < 4; ++i)
        setTabToolTip(i, tips[i]);
}

CTemplateScrollView::CTemplateScrollView(const ViewContext& context, QWidget* parent) : CSheetView(context, parent)
{
    // Passes a function that builds the sheet, not a finished one. The sheet's hints go out
    // through the view's Notify.
    SetSheet([this] {
        return new CModelessTemplateSheet(GetDocument(), [this](const UpdateHint& hint) { Notify(hint); });
    });
}

CSubDocument* CTemplateScrollView::SheetDocument() const
{
    return GetDocument() ? GetDocument()->GetTemplateDocument() : nullptr;
}

namespace qrv::views {

bool RegisterTemplateViews()
{
    // Each result is kept in its own variable so that all three registrations run; joined directly
    // with &&, a failed one would skip those after it.
    const bool a = RegisterView<CViewTemplateDirectory>("CViewTemplateDirectory");
    const bool b = RegisterView<CTemplateScrollView>("CTemplateScrollView");
    const bool c = RegisterView<CViewProbeImage>("CViewProbeImage");
    return a && b && c;
}

}  // namespace qrv::views
