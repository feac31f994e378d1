/*
 * Shows the program's folders as a two-column list and lets the user point each one elsewhere.
 * LoadPage fills the list in the order of the Kinds table, so a list index is also a position in
 * that table, and OnModify relies on this to get from the selected row to its folder number. The
 * list keeps labels and paths in two parallel vectors, while its items carry just an index and a
 * tooltip; the delegate paints from the vectors through that index. OnModify takes a choice
 * through a series of checks and stores it straight away, after noting the old state in m_undo.
 */
#include "app/options/programoptions.h"

#include "data/uiservices.h"
#include "settings/settings.h"
#include "ui/common/filedialog.h"
#include "ui/controls/uitexts.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <filesystem>
#include <system_error>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

constexpr int kDialog = 164;

std::string S(const QString& s) { return s.toStdString(); }

// Holds the replaceable folder dialog. It starts out empty, and OnModify then falls back on
// BrowseForFolder. Being a local static, it is built on first use and shared by all pages.
std::function<bool(std::string&, QWidget*)>& folderChooser()
{
    static std::function<bool(std::string&, QWidget*)> chooser;
    return chooser;
}

// "%s" of a message filled in turn.
std::string Message(int id, const char* english, const QStringList& texts)
{
    // The texts must stand in the order of the placeholders: for message 56000 the folder comes
    // first and the library's name second.
    return S(FillTexts(ResourceText(id, english), texts));
}

bool Ask(const std::string& text)
{
    return qrv::Ui().MessageBox(text, S(DialogText(kDialog, 0, "File Locations")), qrv::MB_YESNO | qrv::MB_ICONQUESTION) ==
           qrv::IDYES;
}

void Tell(const std::string& text)
{
    qrv::Ui().MessageBox(text, S(DialogText(kDialog, 0, "File Locations")), qrv::MB_OK | qrv::MB_ICONWARNING);
}

// Two folder paths name the same folder (both end in '/').
bool SameFolder(const std::string& a, const std::string& b)
{
    // The text comparison comes first because it also works for folders that don't exist. The file
    // system is asked next, since a symbolic link can give one folder two spellings. If that query
    // fails, the folders count as different.
    std::error_code ec;
    if (a == b)
        return true;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

// Paints a row in two columns. It reads texts and column position from the list at paint time, so
// a changed path needs a repaint and no new item.
class CPathItemDelegate : public QStyledItemDelegate {
public:
    explicit CPathItemDelegate(CPathListBox* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The item's data is its index in the list's vectors, not the row number.
        const int i = index.data(Qt::UserRole).toInt();
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& p = m_list->palette();
        painter->save();
        painter->fillRect(r, selected ? p.color(QPalette::Highlight) : p.color(QPalette::Base));
        if (selected) {
            painter->setPen(p.color(QPalette::Text));
            // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the
            // frame is pulled in to stay inside the row.
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter->setPen(selected ? p.color(QPalette::HighlightedText) : p.color(QPalette::Text));
        const int column = m_list->PathColumn();
        // The label starts 2 pixels in and ends 4 before the path column. With the column at 150
        // it gets 144 pixels, from 2 to 146. A very narrow column gives width 0, not a negative
        // one.
        const QRect labelRect(r.left() + 2, r.top(), std::max(0, column - 6), r.height());
        painter->drawText(labelRect, Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(m_list->Label(i), Qt::ElideRight, labelRect.width()));
        const QRect pathRect(r.left() + column, r.top(), std::max(0, r.right() - column - 2), r.height());
        painter->drawText(pathRect, Qt::AlignVCenter | Qt::TextSingleLine,
                          CPathListBox::ShortenedPath(m_list->Path(i), option.fontMetrics, pathRect.width()));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The 4 extra pixels of height are also counted in the page's minimum list height; change
        // both together.
        return {200, option.fontMetrics.height() + 4};
    }

private:
    CPathListBox* m_list;
};

CPathListBox::CPathListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new CPathItemDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

// Adds one row and returns its index in the vectors. Both vectors grow together, so one index
// serves label and path.
int CPathListBox::AddItem(const QString& label, const QString& path)
{
    m_labels.push_back(label);
    m_paths.push_back(path);
    // Constructing the item with the list as parent also appends it and gives the list ownership.
    auto* item = new QListWidgetItem(this);
    const int index = int(m_labels.size()) - 1;
    item->setData(Qt::UserRole, index);
    item->setToolTip(path);
    return index;
}

// Returns false and leaves both outputs untouched when nothing is selected. A row can be current
// without being selected, so both are tested.
bool CPathListBox::GetSelectedPath(int& index, QString& path) const
{
    const int row = currentRow();
    if (row < 0 || !item(row)->isSelected())
        return false;
    index = item(row)->data(Qt::UserRole).toInt();
    path = Path(index);
    return true;
}

bool CPathListBox::SetSelectedPath(const QString& path)
{
    int index = -1;
    QString old;
    if (!GetSelectedPath(index, old))
        return false;
    SetPath(index, path);
    return true;
}

// An index outside the vectors is ignored. The tooltip is a second copy of the path, so the row
// with this index is looked up and updated too.
void CPathListBox::SetPath(int index, const QString& path)
{
    if (index < 0 || size_t(index) >= m_paths.size())
        return;
    m_paths[size_t(index)] = path;
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(Qt::UserRole).toInt() == index)
            item(row)->setToolTip(path);
    // The painted text comes from m_paths, which Qt's item model knows nothing about, so the
    // repaint is asked for here.
    viewport()->update();
}

QString CPathListBox::Label(int index) const
{
    // An unknown index gives an empty text, so the delegate can paint without checking first.
    return index >= 0 && size_t(index) < m_labels.size() ? m_labels[size_t(index)] : QString();
}

QString CPathListBox::Path(int index) const
{
    return index >= 0 && size_t(index) < m_paths.size() ? m_paths[size_t(index)] : QString();
}

// Vectors and items must be emptied together: AddItem numbers from the vector size, and leftovers
// would shift every new index.
void CPathListBox::ResetItems()
{
    m_labels.clear();
    m_paths.clear();
    clear();
}

// Cuts the middle out of a path that is too wide. With a fixed-width font and room for 19
// characters, "/home/user/ovens/lab/" (21) becomes "/home/...ovens/lab/": the head takes 9,
// leaving 10 for the tail, which loses "user/" from its front. If not even the head fits, it is
// returned alone.
QString CPathListBox::ShortenedPath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // The first folder ("/home/") takes the place of a drive, then "...",
    // then the longest end of the rest that fits.
    const int second = int(path.indexOf(QLatin1Char('/'), 1));
    const QString head = (second > 0 ? path.left(second + 1) : QString()) + QStringLiteral("...");
    QString tail = second > 0 ? path.mid(second + 1) : path;
    const int room = width - metrics.horizontalAdvance(head);
    while (!tail.isEmpty() && metrics.horizontalAdvance(tail) > room)
        tail.remove(0, 1);
    return head + tail;
}

// Each entry gives the label's text number, its English text, the folder number used by the
// settings, and whether a change needs an extra confirmation. Folder numbers don't follow the row
// order: the third row is folder 3, and folder 2 comes in the sixth.
const std::array<CProgramOptionsFileLocations::Kind, 12>& CProgramOptionsFileLocations::Kinds()
{
    static const std::array<Kind, 12> kinds = {{
        {257, "Oven Configuration", 0, true},
        {258, "Probe Layout Configurations", 1, true},
        {1047, "Paint-Type Configurations", 3, true},
        {1065, "Templates", 4, false},
        {1148, "Profiles", 8, false},
        {259, "Probe pictures", 2, false},
        {1081, "Overlay Reference Files", 5, false},
        {1082, "Overlay Tarvel Files", 6, false},
        {1083, "Overlay Tolerance Files", 7, false},
        {1149, "Files to import", 9, false},
        {1246, "Path to HTML", 10, false},
        {1315, "Path to Export", 11, false},
    }};
    return kinds;
}

// Replaces the folder dialog for all pages; an empty function brings back the built-in one. The
// chooser gets the current path to start from, changes it in place and returns false when nothing
// was chosen.
void CProgramOptionsFileLocations::SetFolderChooser(std::function<bool(std::string&, QWidget*)> chooser)
{
    folderChooser() = std::move(chooser);
}

CProgramOptionsFileLocations::CProgramOptionsFileLocations(QWidget* parent)
    : CPropertyPage(DialogText(kDialog, 0, "File Locations"), parent)
{
    auto* layout = new QGridLayout(this);
    m_pList = new CPathListBox(this);
    m_pList->setObjectName(QStringLiteral("FolderList"));
    m_pList->setMinimumSize(520, 12 * (fontMetrics().height() + 4) + 6);
    auto* type = DialogLabel(kDialog, 65535, "&Folder:", this, m_pList);
    m_pHeading = new QLabel(DialogText(kDialog, 1070, "Location:"), this);
    m_pModify = new QPushButton(DialogText(kDialog, 1068, "&Modify..."), this);
    // The heading stands over the path column.
    int labelWidth = 0;
    for (const Kind& k : Kinds())
        labelWidth = std::max(labelWidth, fontMetrics().horizontalAdvance(ResourceText(k.label, k.english)));
    // The widest label plus 12 pixels; the delegate uses 6 of them as margins, so the longest
    // label has room to spare.
    m_pList->SetPathColumn(labelWidth + 12);
    // The list's contents begin inside its frame but the heading outside it, so the frame width is
    // added to keep "Location:" above the paths.
    type->setFixedWidth(labelWidth + 12 + m_pList->frameWidth());
    auto* headings = new QHBoxLayout;
    headings->setSpacing(0);
    headings->addWidget(type);
    headings->addWidget(m_pHeading, 1);
    layout->addLayout(headings, 0, 0);
    layout->addWidget(m_pList, 1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pModify);
    layout->addLayout(buttons, 2, 0);
    layout->setRowStretch(1, 1);
    connect(m_pModify, &QPushButton::clicked, this, &CProgramOptionsFileLocations::OnModify);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnModify(); });
}

void CProgramOptionsFileLocations::LoadPage()
{
    // The page can be loaded again, so old rows go first; otherwise the indexes would run past the
    // Kinds table.
    m_pList->ResetItems();
    for (const Kind& k : Kinds()) {
        std::string folder;
        qrv::GetFolderSetting(k.folder, folder);
        m_pList->AddItem(ResourceText(k.label, k.english), QString::fromStdString(folder));
    }
    // Selects the first row so that Modify has something to work on at once.
    m_pList->setCurrentRow(0);
}

// Nothing is stored until all checks have passed; each early return leaves the setting and the
// list as they were.
void CProgramOptionsFileLocations::OnModify()
{
    int index = -1;
    QString shown;
    if (!m_pList->GetSelectedPath(index, shown) || index < 0 || index >= int(Kinds().size()))
        return;
    const Kind& kind = Kinds()[size_t(index)];
    std::string path = S(shown);
    const bool chosen = folderChooser() ? folderChooser()(path, this) : BrowseForFolder(path, this);
    if (!chosen || path.empty())
        return;
    // The stored form ends in '/'. The comparison with the other libraries and the length test
    // below both count on it.
    if (path.back() != '/')
        path += '/';
    const QString q = QString::fromStdString(path);
    // A library keeps a folder of its own: another library's folder is refused.
    if (kind.folder <= 8)
        for (const Kind& other : Kinds()) {
            // Folders 0 to 8 are the libraries; 9 to 11 may share a folder with anything. For
            // folder 4, the eight others from 0 to 8 are compared.
            if (other.folder == kind.folder || other.folder > 8)
                continue;
            std::string theirs;
            qrv::GetFolderSetting(other.folder, theirs);
            if (SameFolder(theirs, path)) {
                Tell(Message(56000, "The folder '%s' holds the library '%s'. Choose a folder of its own.",
                             {q, ResourceText(other.label, other.english)}));
                return;
            }
        }
    if (kind.confirm && !Ask(S(ResourceText(1086, "Are you sure that you wish to update this path?\n(Some templates may "
                                                   "use this path as a relative offset.)"))))
        return;
    // The length includes the closing '/': "/" (1) and "/a/" (3) bring up the question, "/ab/" (4)
    // doesn't.
    if (path.size() <= 3 &&
        !Ask(Message(1311, "Root folders such as '%s' can be quite slow to read. As a result it is not advised. Do you "
                           "really want to set the folder to '%s'",
                     {q, q})))
        return;
    // With an error code these calls report failure through ec and don't throw, so an unreadable
    // path can't end the program here.
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        if (std::filesystem::exists(path, ec)) {
            Tell(Message(56001, "'%s' is not a folder.", {q}));
            return;
        }
        if (!Ask(Message(56002, "The folder '%s' does not exist. Do you want to create it?", {q})))
            return;
        // Creates missing parent folders as well.
        std::filesystem::create_directories(path, ec);
        if (ec) {
            Tell(Message(56003, "The folder '%s' could not be made: %s", {q, QString::fromStdString(ec.message())}));
            return;
        }
    }
    // Stored at once; Cancel of the sheet puts the old folder (and the
    // folder's desktop.ini) back.
    m_undo.RememberSetting("Path", std::to_string(kind.folder));
    if (qrv::FolderIconIndex(kind.folder) >= 0)
        m_undo.RememberFile(std::filesystem::path(path) / "desktop.ini");
    // Must come after the two Remember calls, which need the old setting and the old desktop.ini.
    qrv::SetFileTypeFolder(kind.folder, path, S(ResourceText(kind.label, kind.english)));
    m_pList->SetSelectedPath(q);
}
