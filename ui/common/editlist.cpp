#include "ui/common/editlist.h"

#include "ui/common/filedialog.h"
#include "ui/controls/uitexts.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Rows a little taller than the font: 2 pixels for the file list, 10 for the
// choice list (whose rows carry a check box area).
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(QObject* parent, int extra, CComboEditList* boxes = nullptr)
        : QStyledItemDelegate(parent), m_extra(extra), m_boxes(boxes)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), option.fontMetrics.height() + 2 + m_extra};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_boxes) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const int side = option.rect.height();
        QStyleOptionViewItem rest = option;
        rest.rect.setLeft(option.rect.left() + side);
        QStyledItemDelegate::paint(painter, rest, index);
        painter->save();
        m_boxes->DrawItemBox(*painter, QRect(option.rect.left(), option.rect.top(), side, side), index.row());
        painter->restore();
    }

private:
    int m_extra;
    CComboEditList* m_boxes;
};

CEditList::FileChooser& fileChooser()
{
    static CEditList::FileChooser chooser;
    return chooser;
}

}  // namespace

// --- What both lists share -------------------------------------------------------------------

int CInPlaceListBox::AddString(const QString& text)
{
    addItem(text);
    return count() - 1;
}

void CInPlaceListBox::DeleteString(int index) { delete takeItem(index); }

void CInPlaceListBox::InsertString(int index, const QString& text) { insertItem(index, text); }

QString CInPlaceListBox::GetText(int index) const { return item(index) ? item(index)->text() : QString(); }

void CInPlaceListBox::PutEditedText(bool have, const QString& text)
{
    const int row = currentRow();
    if (count() > 0) {
        if (!have) {
            DeleteString(row);
            setCurrentRow(count() > 0 ? 0 : -1);
        } else if (row >= 0) {
            InsertString(row, text);
            DeleteString(row + 1);
            setCurrentRow(row);
        }
    } else if (have) {
        setCurrentRow(AddString(text));
    }
}

void CInPlaceListBox::DeleteAllItems()
{
    while (count() > 0)
        DeleteString(0);
}

// --- The file list ----------------------------------------------------------------------------

CInPlaceFileEdit::CInPlaceFileEdit(CEditList* list, const QString& text, const QRect& rect)
    : QLineEdit(list->viewport()), m_pList(list), m_strStart(text), m_pButton(new QToolButton(list->viewport()))
{
    // A strip 1.5 times the height at the right end is the "..." button.
    const int strip = rect.height() * 3 / 2;
    setGeometry(rect.adjusted(0, 0, -strip, 0));
    m_pButton->setGeometry(rect.right() - strip + 1, rect.top(), strip, rect.height());
    m_pButton->setText(QStringLiteral("..."));
    m_pButton->setToolTip(list->GetBrowseTitle());
    m_pButton->setFocusPolicy(Qt::StrongFocus);
    setFont(list->font());
    setFrame(false);
    setText(text);
    selectAll();
    connect(m_pButton, &QToolButton::clicked, this, &CInPlaceFileEdit::Browse);
    show();
    m_pButton->show();
}

CInPlaceFileEdit::~CInPlaceFileEdit()
{
    if (m_pButton)
        m_pButton->deleteLater();
}

void CInPlaceFileEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_pList->EndEdit();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        setText(m_strStart);
        m_pList->EndEdit();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CInPlaceFileEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_bBrowsing)
        return;
    // To its own button: the file dialog; anywhere else: the edit ends.
    if (QApplication::focusWidget() == m_pButton.data())
        Browse();
    else if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_pList->EndEdit();
}

void CInPlaceFileEdit::Browse()
{
    if (m_bBrowsing)
        return;
    m_bBrowsing = true;
    std::string path = text().toStdString();
    const bool ok = CEditList::ChooseFile(*m_pList, path);
    m_bBrowsing = false;
    if (!ok) {
        setFocus();
        return;
    }
    const QString extension = m_pList->GetBrowseExtension();
    if (QFileInfo(QString::fromStdString(path)).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        setText(QString::fromStdString(path));
    m_pList->EndEdit();
}

void CEditList::SetFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

bool CEditList::ChooseFile(CEditList& list, std::string& path)
{
    if (fileChooser())
        return fileChooser()(list, path);
    const QString type = list.GetBrowseTypeName(), extension = list.GetBrowseExtension();
    QString filter = qrv::ui::ResourceText(1069, "%s (*.%s)|*.%s|All Files (*.*)|*.*||");
    for (const QString& part : {type, extension, extension})
        filter.replace(filter.indexOf(QLatin1String("%s")), 2, part);
    CFileDialogEx dialog(true, extension.toStdString(), path, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter.toStdString(),
                         &list);
    dialog.m_ofn.initialDir = list.GetBrowseFolder().toStdString();
    dialog.m_ofn.title = list.GetBrowseTitle().toStdString();
    if (dialog.DoModal() != IDOK_DIALOG)
        return false;
    path = dialog.m_ofn.file;
    return true;
}

CEditList::CEditList(QWidget* parent) : CInPlaceListBox(parent)
{
    setItemDelegate(new RowDelegate(this, 2));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

CEditList::~CEditList() { delete m_pEditor; }

void CEditList::DeleteAll()
{
    if (IsEditing())
        return;
    DeleteAllItems();
    OnListChanged();
}

void CEditList::AddItem()
{
    if (IsEditing()) {
        m_pEditor->setFocus();
        return;
    }
    setCurrentRow(AddString(QString()));
    StartEdit();
    if (m_pEditor)
        m_pEditor->Browse();
}

void CEditList::StartEdit()
{
    const int row = currentRow();
    if (count() == 0 || row < 0 || IsEditing())
        return;
    const QRect rect = visualItemRect(item(row)).adjusted(2, 1, -2, -1);
    m_pEditor = new CInPlaceFileEdit(this, GetText(row), rect);
    m_pEditor->setFocus();
}

void CEditList::EndEdit()
{
    if (!m_pEditor)
        return;
    const QString text = m_pEditor->text();
    CInPlaceFileEdit* editor = m_pEditor;
    m_pEditor = nullptr;
    editor->hide();
    if (QToolButton* button = editor->BrowseButton())
        button->hide();  // goes with the editor, a turn of the event loop later
    editor->deleteLater();
    PutEditedText(!text.isEmpty(), text);
    OnListChanged();
}

void CEditList::moveSelected(int to)
{
    const int row = currentRow();
    const QString text = GetText(row);
    DeleteString(row);
    InsertString(to, text);
}

void CEditList::MoveSelectionUp()
{
    const int row = currentRow();
    if (IsEditing() || row <= 0)
        return;
    moveSelected(row - 1);
    setCurrentRow(row - 1);
    OnListChanged();
}

void CEditList::MoveSelectionDown()
{
    const int row = currentRow();
    if (IsEditing() || row < 0 || row >= count() - 1)
        return;
    moveSelected(row + 1);
    setCurrentRow(row + 1);
    OnListChanged();
}

void CEditList::MoveSelectionToStart()
{
    const int row = currentRow();
    if (IsEditing() || row < 0)
        return;
    moveSelected(0);
    // The selection stays where it was.
    setCurrentRow(row);
    OnListChanged();
}

void CEditList::DeleteSelection()
{
    const int row = currentRow();
    if (IsEditing() || row < 0)
        return;
    DeleteString(row);
    OnListChanged();
}

void CEditList::mouseDoubleClickEvent(QMouseEvent* event)
{
    CInPlaceListBox::mouseDoubleClickEvent(event);
    if (itemAt(event->position().toPoint()))
        StartEdit();
}

// --- The choice list --------------------------------------------------------------------------

CInPlaceDropList::CInPlaceDropList(CComboEditList* list, const QRect& rect)
    : QComboBox(list->viewport()), m_pList(list)
{
    setGeometry(rect);
    setFont(list->font());
    setEditable(false);
}

void CInPlaceDropList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_pList->EndEdit();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        setCurrentIndex(-1);
        m_pList->EndEdit();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CInPlaceDropList::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    QWidget* to = QApplication::focusWidget();
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // The list dropped down is part of the box although it is a window of
    // its own: opening it takes the focus there.
    const bool own = to && (isAncestorOf(to) || to->window() == view()->window());
    if (!own)
        m_pList->EndEdit();
}

CComboEditList::CComboEditList(QWidget* parent) : CInPlaceListBox(parent)
{
    setItemDelegate(new RowDelegate(this, 10, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

CComboEditList::~CComboEditList() { delete m_pDrop; }

void CComboEditList::DeleteAll()
{
    if (IsEditing())
        return;
    DeleteAllItems();
    OnListChanged();
}

bool CComboEditList::IsReadOnly(int) { return m_pDrop != nullptr; }

QRect CComboEditList::ItemBoxRect(int row) const
{
    const QRect r = visualItemRect(item(row));
    return {r.left(), r.top(), r.height(), r.height()};
}

void CComboEditList::AddItem()
{
    if (IsEditing()) {
        m_pDrop->setFocus();
        return;
    }
    setCurrentRow(AddString(QString()));
    StartEdit();
}

void CComboEditList::StartEdit()
{
    const int row = currentRow();
    if (count() == 0 || row < 0 || IsEditing())
        return;
    QRect rect = visualItemRect(item(row));
    rect.setLeft(rect.left() + rect.height() - 2);
    rect.adjust(2, 1, -2, -1);
    m_pDrop = new CInPlaceDropList(this, rect);
    IsReadOnly(rect.height() - 7);
    m_pDrop->setCurrentIndex(m_pDrop->findText(GetText(row)));
    m_pDrop->show();
    m_pDrop->setFocus();
    m_pDrop->showPopup();
}

void CComboEditList::EndEdit()
{
    if (!m_pDrop)
        return;
    const bool chosen = m_pDrop->currentIndex() >= 0;
    const QString text = m_pDrop->currentText();
    CInPlaceDropList* drop = m_pDrop;
    m_pDrop = nullptr;
    drop->hidePopup();
    drop->hide();
    drop->deleteLater();
    PutEditedText(chosen, text);
    OnListChanged();
}

void CComboEditList::MoveSelectionTo(int position)
{
    const int row = currentRow();
    if (IsEditing() || row < 0)
        return;
    // Taken out and put back directly, so that subclasses keep the item's data.
    QListWidgetItem* moved = takeItem(row);
    insertItem(std::clamp(position, 0, count()), moved);
    setCurrentItem(moved);
    OnListChanged();
}

void CComboEditList::MoveSelectionUp()
{
    if (currentRow() > 0)
        MoveSelectionTo(currentRow() - 1);
}

void CComboEditList::MoveSelectionDown()
{
    if (currentRow() >= 0 && currentRow() < count() - 1)
        MoveSelectionTo(currentRow() + 1);
}

void CComboEditList::MoveSelectionToStart() { MoveSelectionTo(0); }

void CComboEditList::MoveSelectionToEnd() { MoveSelectionTo(count()); }

void CComboEditList::DeleteSelection()
{
    if (IsEditing())
        return;
    if (currentRow() >= 0)
        DeleteString(currentRow());
    OnListChanged();
}

void CComboEditList::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const QPoint at = event->position().toPoint();
    QListWidgetItem* hit = itemAt(at);
    if (hit && hit == currentItem() && hit->isSelected() && ItemBoxRect(row(hit)).contains(at)) {
        OnItemBoxClick(row(hit));
        return;
    }
    CInPlaceListBox::mousePressEvent(event);
}

void CComboEditList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    QListWidgetItem* hit = itemAt(at);
    if (!hit)
        return;
    setCurrentItem(hit);
    if (ItemBoxRect(row(hit)).contains(at))
        OnItemBoxClick(row(hit));
    else
        StartEdit();
}
