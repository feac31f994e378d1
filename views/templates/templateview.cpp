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
#include <QStyledItemDelegate>
#include <QComboBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

using qrv::ui::ResourceText;

namespace {

TemplatePageContext pageContext(CSrcDoc* document, const std::function<void(const UpdateHint&)>& notify)
{
    TemplatePageContext context;
    context.source = [document]() -> CTemplateDocument* { return document ? document->GetTemplateDocument() : nullptr; };
    context.notify = notify;
    context.modeAvailable = qrv::views::Services().modeCommandAvailable;
    return context;
}

// The in-place choice of a column's kind in the column list.
class CKindDelegate : public QStyledItemDelegate {
public:
    CKindDelegate(QComboBox* names, std::function<void(int row, int kind)> chosen, QObject* parent)
        : QStyledItemDelegate(parent), m_names(names), m_chosen(std::move(chosen))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        for (int k = 0; k < m_names->count(); ++k)
            combo->addItem(m_names->itemText(k));
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        combo->setCurrentIndex(std::max(0, combo->findText(index.data(Qt::DisplayRole).toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        m_chosen(index.row(), static_cast<QComboBox*>(editor)->currentIndex());
    }

private:
    QComboBox* m_names;
    std::function<void(int, int)> m_chosen;
};

}  // namespace

// --- Browser ---------------------------------------------------------------------------------

CViewTemplateDirectory::CViewTemplateDirectory(const ViewContext& context, QWidget* parent)
    : CViewDirectoryTree(context, parent, 5)
{
}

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
    m_edit->setTabChangesFocus(false);
    layout->addWidget(m_edit);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (CTemplateDocument* doc = Current())
            doc->SetInfoText(0, m_edit->toPlainText().toStdString());
    });
}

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
void CTemplateResultsPage::SetCheckFlag(CResultColumn& record, bool on) { record.bytes[25] = on ? 1 : 0; }

CTemplateResultsPage::CTemplateResultsPage(TemplatePageContext context, QWidget* parent)
    : CTemplatePage(ResourceText(51323, "Results"), std::move(context), 72410, parent)
{
    m_list = new QListWidget(this);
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
        const int id = b.id;
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    m_fields = new CDlgColumn(this);
    m_fields->SetEmbedded();
    connect(m_fields, &CDlgColumn::Edited, this, &CTemplateResultsPage::fieldsEdited);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] {
        if (!m_bFilling)
            OnColumnSelect();
    });
    connect(m_list, &QListWidget::itemChanged, this, [this] { itemChanged(); });
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_list->setItemDelegate(new CKindDelegate(
        m_fields->KindList(), [this](int row, int kind) { QMetaObject::invokeMethod(this, [this, row, kind] { SetKind(row, kind); }, Qt::QueuedConnection); },
        m_list));

    auto* left = new QVBoxLayout;
    left->addWidget(m_bar);
    left->addWidget(m_list, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addWidget(m_fields, 3);
    updateBar();
}

QString CTemplateResultsPage::entryText(const Entry& e) const
{
    return m_fields->KindList()->itemText(std::clamp(int(e.record.GetKind()), 0, 18));
}

void CTemplateResultsPage::Load(CTemplateDocument* document)
{
    m_entries.clear();
    m_fields->SetRangeEntries(document ? document->GetOvenDocument() : nullptr);
    if (document)
        m_fields->SetTemperatureUnit(document->GetTemperatureUnit());
    if (document) {
        const int count = std::clamp(int(document->GetOption(4)), 0, 4096);
        for (int n = 0; n < count; ++n) {
            Entry e;
            if (!document->GetResultColumn(0, n, e.record, e.title))
                continue;  // a column that cannot be read is left out
            m_entries.push_back(e);
        }
    }
    m_nSelected = m_entries.empty() ? -1 : 0;
    fillList();
    setEnabled(true);
    m_list->setEnabled(document != nullptr);
}

void CTemplateResultsPage::fillList()
{
    m_bFilling = true;
    m_list->clear();
    for (const Entry& e : m_entries) {
        auto* item = new QListWidgetItem(entryText(e), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(GetCheckFlag(e.record) ? Qt::Checked : Qt::Unchecked);
    }
    m_list->setCurrentRow(m_nSelected);
    m_bFilling = false;
    OnColumnSelect();
}

void CTemplateResultsPage::OnColumnSelect()
{
    m_nSelected = m_list->currentRow();
    const bool selected = m_nSelected >= 0 && m_nSelected < int(m_entries.size());
    if (selected) {
        const Entry& e = m_entries[m_nSelected];
        m_fields->LoadRecord(e.record, e.title, false);
    } else {
        m_fields->TitleEdit()->clear();
    }
    m_fields->setEnabled(selected && GetLoadedDocument());
    updateBar();
}

void CTemplateResultsPage::fieldsEdited()
{
    if (m_nSelected < 0 || m_nSelected >= int(m_entries.size()) || !Current())
        return;
    Entry& e = m_entries[m_nSelected];
    const int oldKind = e.record.GetKind();
    m_fields->FillRecord(e.record, e.title);
    if (e.record.GetKind() != oldKind) {
        // Another kind: the list shows it and every column is stored.
        e.title = "$$";
        m_bFilling = true;
        m_list->item(m_nSelected)->setText(entryText(e));
        m_bFilling = false;
        StoreColumn(-1);
    } else {
        StoreColumn(m_nSelected);
    }
}

bool CTemplateResultsPage::SetKind(int row, int kind)
{
    if (row < 0 || row >= int(m_entries.size()) || kind < 0 || kind > 18 || !Current())
        return false;
    Entry& e = m_entries[row];
    if (e.record.GetKind() == kind)
        return true;
    e.record.SetKind(kind);
    e.title = "$$";  // another kind: its default title
    m_nSelected = row;
    StoreColumn(-1);
    fillList();
    return true;
}

void CTemplateResultsPage::itemChanged()
{
    if (m_bFilling)
        return;
    for (int i = 0; i < m_list->count() && i < int(m_entries.size()); ++i) {
        const bool on = m_list->item(i)->checkState() == Qt::Checked;
        if (on != GetCheckFlag(m_entries[i].record)) {
            SetCheckFlag(m_entries[i].record, on);
            StoreColumn(i);  // the flag is stored at once
        }
    }
}

void CTemplateResultsPage::StoreColumn(int index)
{
    CTemplateDocument* doc = Current();
    if (!doc)
        return;
    auto store = [doc, this](int n) {
        Entry& e = m_entries[n];
        std::string title = e.title;
        if (QString::fromStdString(title) == CDlgColumn::DefaultTitle(e.record.GetKind()))
            title = "$$";
        doc->SetResultColumn(0, n, e.record, title);
    };
    if (index >= 0) {
        if (index < int(m_entries.size()))
            store(index);
        return;
    }
    for (int n = 0; n < int(m_entries.size()); ++n)
        store(n);
    doc->SetOption(4, int(m_entries.size()));
}

bool CTemplateResultsPage::IsCommandEnabled(int id) const
{
    const int n = int(m_entries.size());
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
    int& s = m_nSelected;
    switch (id) {
    case ID_COLUMN_NEW: {
        Entry e;
        e.record.SetKind(0);
        SetCheckFlag(e.record, true);
        e.record.SetZoomRange(-1);
        e.record.SetIncludeAir(true);
        e.record.SetIncludeVirtual(1);
        e.title = "$$";
        m_entries.push_back(e);
        s = int(m_entries.size()) - 1;
        break;
    }
    case ID_COLUMN_DELETE:
        m_entries.erase(m_entries.begin() + s);
        s = std::min(s, int(m_entries.size()) - 1);
        break;
    case ID_COLUMN_UP:
        std::swap(m_entries[s], m_entries[s - 1]);
        --s;
        break;
    case ID_COLUMN_DOWN:
        std::swap(m_entries[s], m_entries[s + 1]);
        ++s;
        break;
    case ID_COLUMN_START: {
        Entry e = m_entries[s];
        m_entries.erase(m_entries.begin() + s);
        m_entries.insert(m_entries.begin(), e);
        s = 0;
        break;
    }
    case ID_COLUMN_END: {
        Entry e = m_entries[s];
        m_entries.erase(m_entries.begin() + s);
        m_entries.push_back(e);
        s = int(m_entries.size()) - 1;
        break;
    }
    default: return false;
    }
    StoreColumn(-1);
    fillList();
    if (id == ID_COLUMN_NEW && isVisible())
        m_list->editItem(m_list->item(s));  // the new column's kind is chosen next
    return true;
}

void CTemplateResultsPage::updateBar()
{
    for (QAction* a : m_bar->actions())
        a->setEnabled(IsCommandEnabled(a->data().toInt()));
}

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
    const bool a = RegisterView<CViewTemplateDirectory>("CViewTemplateDirectory");
    const bool b = RegisterView<CTemplateScrollView>("CTemplateScrollView");
    const bool c = RegisterView<CViewProbeImage>("CViewProbeImage");
    return a && b && c;
}

}  // namespace qrv::views
