/*
 * Shows rows of results in a table whose cells keep their text as stored, colour prefix included,
 * beside the text drawn, and turns mouse actions into commands and signals. CHeaderControlManager
 * filters the header's events: a drag or double click sets the selected column, and for a move the
 * drop column, in the list, then SendCommand hands the id to the command sink. The drag itself
 * moves or deletes no column; that is left to the sink. Clicks on a check box or probe shape
 * become signals. Changes made here run with m_bFilling set, so they are not taken for typing,
 * which labelEdited reports.
 */
#include "ui/controls/resultslistctrl.h"

#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "lang/languagelibrary.h"
#include "settings/settings.h"
#include "ui/controls/uitexts.h"
#include "ui/controls/colorref.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>

#include <cstdlib>

using qrv::ui::FromColorRef;
using qrv::ui::ToColorRef;

namespace {

// Column 0 also uses Qt::UserRole for the probe number and Qt::UserRole + 3 for whether the row
// shows that probe's shape, so a new role must avoid both.
constexpr int kRawTextRole = Qt::UserRole + 1;
constexpr int kStateRole = Qt::UserRole + 2;


// The text shown and its colour (invalid: none) of a cell as stored.
QString ShownText(const std::string& raw, QColor& colour)
{
    colour = QColor();
    // Text without a leading '@' is shown unchanged and leaves the colour invalid, which
    // SetCellText takes as no colour of its own.
    if (raw.empty() || raw[0] != '@')
        return QString::fromStdString(raw);
    const size_t second = raw.find('@', 1);
    colour = FromColorRef(uint32_t(std::strtoul(raw.c_str() + 1, nullptr, 10)));
    return second == std::string::npos ? QString() : QString::fromStdString(raw.substr(second + 1));
}

}  // namespace

bool CHeaderLayoutAdapter::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= m_header->count())
        return false;
    m_header->resizeSection(column, width);
    return true;
}

bool CHeaderLayoutAdapter::GetItemWidth(int position, int& width) const
{
    // Positions count from the left as displayed, while sizes are kept by logical column; a
    // position outside the header gives -1 and so false.
    const int logical = m_header->logicalIndex(position);
    if (logical < 0)
        return false;
    width = m_header->sectionSize(logical);
    return true;
}

std::vector<int> CHeaderLayoutAdapter::GetOrder() const
{
    std::vector<int> order;
    for (int p = 0; p < m_header->count(); ++p)
        order.push_back(m_header->logicalIndex(p));
    return order;
}

// Takes a list as GetOrder returns it: the logical column for each place from the left. A list of
// another length is refused before anything moves; an index out of range ends the work with the
// earlier moves kept.
bool CHeaderLayoutAdapter::SetOrder(const std::vector<int>& order)
{
    if (int(order.size()) != m_header->count())
        return false;
    for (int p = 0; p < int(order.size()); ++p) {
        const int logical = order[size_t(p)];
        if (logical < 0 || logical >= m_header->count())
            return false;
        // Working from the left, the places before p are settled, and bringing a section in from
        // further right shifts just those between. For {2, 0, 1} on three unmoved columns, the
        // first step puts 2 in front and leaves 0 and 1 in place already.
        m_header->moveSection(m_header->visualIndex(logical), p);
    }
    return true;
}

// --- Header manager -----------------------------------------------------------

CHeaderControlManager::CHeaderControlManager(CResultsListCtrl* list) : QObject(list), m_pList(list)
{
    // The header is a scroll area, so its mouse events arrive at the viewport; a filter on the
    // header itself would miss them.
    list->horizontalHeader()->viewport()->installEventFilter(this);
}

// Answers a logical column or one of the special codes. With `inside` set the height is not
// tested, for presses and double clicks that are known to be in the header; during a drag the
// grabbed mouse can be far below it.
int CHeaderControlManager::HitTest(QPoint point, bool inside) const
{
    QHeaderView* header = m_pList->horizontalHeader();
    if (!inside && point.y() >= header->height())
        return kBelowHeader;
    const int logical = header->logicalIndexAt(point.x());
    if (logical >= 0)
        return logical;
    // The length covers the full width of the columns and the offset is how far they are scrolled:
    // 400 wide and scrolled by 100, they end at x = 300.
    return point.x() >= header->length() - header->offset() ? kBehindLast : kNone;
}

// Ends a drag without a command. m_nDragColumn stays as it was, because the release handler still
// needs it after this call.
void CHeaderControlManager::cancel()
{
    m_bDragging = false;
    if (m_frame)
        m_frame->hide();
    QWidget* viewport = m_pList->horizontalHeader()->viewport();
    if (viewport->mouseGrabber() == viewport)
        viewport->releaseMouse();
}

void CHeaderControlManager::showFrame()
{
    QHeaderView* header = m_pList->horizontalHeader();
    if (!m_frame)
        m_frame = new QRubberBand(QRubberBand::Rectangle, m_pList);
    // Over a column the frame marks that column; below the header it takes the dragged column's
    // place and covers the list body, showing what a release would delete.
    const int column = m_nTarget >= 0 ? m_nTarget : m_nDragColumn;
    const int x = header->sectionViewportPosition(column);
    QRect r(x, 0, header->sectionSize(column), header->height());
    if (m_nTarget == kBelowHeader)
        r = QRect(x, header->height(), header->sectionSize(m_nDragColumn), m_pList->height() - header->height());
    // The rectangle is in header coordinates but the frame is a child of the list, so it is
    // shifted by where the viewport starts.
    m_frame->setGeometry(r.translated(m_pList->viewport()->pos().x(), 0));
    m_frame->show();
}

// Returning true keeps an event from the header; false lets Qt handle it as usual. A drag runs
// from the press that sets m_bDragging to the release, another button or a key.
bool CHeaderControlManager::eventFilter(QObject* watched, QEvent* event)
{
    QHeaderView* header = m_pList->horizontalHeader();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) {
            // Pressing a second button calls the drag off, and the press still goes on to the
            // header.
            if (m_bDragging)
                cancel();
            return false;
        }
        const QPoint p = e->position().toPoint();
        const int column = HitTest(p, true);
        // A press on a divider resizes: Qt handles it.
        if (header->cursor().shape() == Qt::SplitHCursor)
            return false;
        // The right edge of the column hit. A column at 100 that is 80 wide ends at 180, so a
        // press from 176 on is left to the header as a resize.
        const int edge = column >= 0 ? header->sectionViewportPosition(column) + header->sectionSize(column) : 0;
        if (column >= 0 && std::abs(p.x() - edge) <= 4)
            return false;
        // Column 0 stays where it is: it cannot be dragged, nor can a column be dropped on it.
        // Below user level 1 there is no dragging.
        if (column > 0 && m_pList->GetUserLevel() >= 1) {
            m_bDragging = true;
            m_nDragColumn = column;
            m_nTarget = column;
            m_pList->SetSelectedColumn(column);
            // With the mouse grabbed, moves and the release keep coming here after the pointer has
            // left the header, which dropping below it depends on.
            header->viewport()->grabMouse();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove:
        if (m_bDragging) {
            m_nTarget = HitTest(static_cast<QMouseEvent*>(event)->position().toPoint(), false);
            // Column 0 counts as no target, so the frame disappears over it.
            if (m_nTarget == 0)
                m_nTarget = kNone;
            if (m_nTarget >= 0 || m_nTarget == kBelowHeader)
                showFrame();
            else if (m_frame)
                m_frame->hide();
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_bDragging) {
            // The grab and the frame go first, since the command sent below runs before
            // SendCommand returns and may open a window of its own.
            cancel();
            // The command concerns a column, so a row left from an earlier click must not stay
            // behind as its subject.
            m_pList->SetHitRow(-1);
            m_pList->SetSelectedColumn(m_nDragColumn);
            const int target = HitTest(e->position().toPoint(), false);
            // With column 3 dragged, a release on 3 or 0 sends nothing, one on 5 or behind the
            // last column sends a move, and one below the header deletes 3.
            if ((target > 0 && target != m_nDragColumn) || target == kBehindLast) {
                m_pList->SetDropColumn(target);
                m_pList->SendCommand(ID_RESULT_GENERAL_MOVE);
            } else if (target == kBelowHeader) {
                m_pList->SendCommand(ID_RESULT_DELETE_COLUMN);
            }
            m_pList->NotifyHeaderChanged();
            return true;
        }
        // A release without a drag may end a resize by Qt, so the listener is told here too; it
        // can be called when nothing has changed.
        m_pList->NotifyHeaderChanged();
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        // Double clicks are kept from the header in each branch, even where no command follows, as
        // on column 0.
        if (!m_pList->HasContextMenu())
            return true;
        const int column = HitTest(static_cast<QMouseEvent*>(event)->position().toPoint(), true);
        if (column > 0) {
            m_pList->SetSelectedColumn(column);
            m_pList->SendCommand(ID_RESULT_EDIT_COLUMN);
        } else if (column == kBehindLast) {
            m_pList->SendCommand(ID_RESULT_NEW_COLUMN);
        }
        return true;
    }
    case QEvent::KeyPress:
        if (m_bDragging) {
            // A key reaching the header during a drag drops it with no command; the later button
            // release then counts as an ordinary one.
            cancel();
            return true;
        }
        return false;
    default: return false;
    }
}

// --- List ------------------------------------------------------------------------

CResultsListCtrl::CResultsListCtrl(QWidget* parent) : QTableWidget(parent), m_layout(horizontalHeader())
{
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    // A column made narrower than its texts shows where they are cut.
    setTextElideMode(Qt::ElideRight);
    setSortingEnabled(false);
    // Qt's own moving and clicking of sections stays off, because header drags are meant to become
    // commands; SetOrder can still move sections from code.
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setIconSize(QSize(16, 16));
    ResetColours();
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also fires for changes made by code. Those run with m_bFilling set, and what
        // remains in column 0 is the user's typing.
        if (m_bFilling || item->column() != 0)
            return;
        const QString raw = item->data(kRawTextRole).toString();
        // The raw text still holds the old label here and stays so until the cell is set again, so
        // typing the same text reports nothing.
        if (item->text() != raw)
            emit labelEdited(item->row(), item->text());
    });
}

void CResultsListCtrl::ResetColours()
{
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    // The same colour as the base, so alternating rows would show no stripes.
    p.setColor(QPalette::AlternateBase, p.color(QPalette::Button));
    p.setColor(QPalette::Text, p.color(QPalette::WindowText));
    setPalette(p);
}

void CResultsListCtrl::SendCommand(int id)
{
    if (m_commandSink)
        m_commandSink(id);
}

void CResultsListCtrl::NotifyHeaderChanged()
{
    if (m_headerChanged)
        m_headerChanged();
}

CResultsListCtrl::~CResultsListCtrl()
{
    // The manager filters the header's events and calls back into this list:
    // it goes while the list is still whole, not with the children after it
    // (the header sends events while it is torn down).
    if (m_headerManager) {
        horizontalHeader()->viewport()->removeEventFilter(m_headerManager);
        delete m_headerManager;
        m_headerManager = nullptr;
    }
}

void CResultsListCtrl::AttachHeaderManager(CProfileDocument* profile)
{
    // A second call does nothing, not even for another profile; BuildProbeImageList is the way to
    // redraw the shapes.
    if (m_headerManager)
        return;
    m_headerManager = new CHeaderControlManager(this);
    BuildProbeImageList(profile);
}

// Draws one icon per probe and gives the rows their icons again. With no profile the icons go, but
// the rows keep their probe numbers and flags, so a later call brings them back.
void CResultsListCtrl::BuildProbeImageList(CProfileDocument* profile)
{
    m_probeShapes.clear();
    const int n = profile ? profile->GetProbeCount() : 0;
    CProbeDocument* layout = profile ? profile->GetProbeDocument() : nullptr;
    for (int i = 0; i < n; ++i) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        int flag = 0;
        // Without a probe document the colours come from the settings and repeat after 16 probes:
        // probe 0 uses setting 4, probe 15 setting 19, probe 16 setting 4 again.
        QColor colour = FromColorRef(layout ? layout->GetProbeColour(i, flag) : qrv::GetColourSetting((i % 16) + 4));
        if (layout && !layout->IsProbeEnabled(i))
            colour = palette().color(QPalette::Disabled, QPalette::Text);
        const QRectF shape(2, 3, 12, 10);
        QRadialGradient gloss(shape.center() - QPointF(2, 2), 7);
        gloss.setColorAt(0, colour.lighter(170));
        gloss.setColorAt(1, colour);
        painter.setBrush(gloss);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(shape);
        painter.setPen(QColor(0x7F, 0x7F, 0x7F));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(shape.adjusted(0, 0, -1, -1));
        // Drawing has to end before the pixmap is copied into the icon.
        painter.end();
        m_probeShapes.emplace_back(pixmap);
    }
    // Rows take their shapes again.
    for (int r = 0; r < rowCount(); ++r) {
        QTableWidgetItem* it = item(r, 0);
        if (!it)
            continue;
        const int probe = it->data(Qt::UserRole).toInt();
        // A row whose shape was turned off must stay without one, although its probe number is
        // still stored.
        SetRowIcon(r, it->data(Qt::UserRole + 3).toBool() ? probe : -1);
    }
}

void CResultsListCtrl::InsertColumnEx(const QString& title, int column)
{
    // A column past the end is appended.
    if (column > columnCount())
        column = columnCount();
    insertColumn(column);
    auto* head = new QTableWidgetItem(title);
    head->setTextAlignment(column == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
    setHorizontalHeaderItem(column, head);
    // Comes after the header item is set, because TitleWidth reads the title from it. A title 60
    // wide in the list's font asks for 75, unless the header's own font and margins need more.
    setColumnWidth(column, std::max(TextWidth(title) + 15, TitleWidth(column)));
}

int CResultsListCtrl::TitleWidth(int column) const
{
    const QHeaderView* header = horizontalHeader();
    const QTableWidgetItem* head = horizontalHeaderItem(column);
    if (!head)
        return 0;
    QStyleOptionHeader option;
    option.initFrom(header);
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
    int width = 0;
    for (const QString& line : head->text().split('\n'))
        width = std::max(width, header->fontMetrics().horizontalAdvance(line));
    // The header's own hint is the lower limit, for what the style adds beyond text and margins.
    return std::max(width + margins, header->sectionSizeHint(column));
}

int CResultsListCtrl::TextWidth(const QString& text) const
{
    int width = 0;
    for (const QString& line : text.split('\n'))
        width = std::max(width, fontMetrics().horizontalAdvance(line));
    return width;
}

int CResultsListCtrl::CellWidth(int row, int column) const
{
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid())
        return 0;
    // The delegate measures what it draws: check box, icon, text and margins.
    return sizeHintForIndex(index).width() + 2;
}

// Column 0 inserts a new row; other columns write into the row already there. A row must therefore
// begin with its column 0 call, and repeating that call adds another row.
void CResultsListCtrl::InsertOrSetRow(int row, int column, const QString& text, int image, int probe)
{
    m_bFilling = true;
    if (column == 0) {
        insertRow(row);
        auto* it = new QTableWidgetItem(text);
        it->setData(kRawTextRole, text);
        it->setData(Qt::UserRole, probe);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        setItem(row, 0, it);
        // Gives the other columns items at once, which makes them read-only: SetCellText creates
        // its items without the editable flag.
        for (int c = 1; c < columnCount(); ++c)
            SetCellText(row, c, {});
        // An image of -1 marks a probe row, with a shape and an unchecked box; other values give a
        // row with neither.
        if (image == -1) {
            SetRowIcon(row, probe);
            SetStateImage(row, 1);
        } else {
            SetRowIcon(row, -1);
            SetStateImage(row, 0);
        }
    } else {
        SetCellText(row, column, text.toStdString());
    }
    m_bFilling = false;
}

void CResultsListCtrl::SetCellText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    // The old value is restored at the end, not false, because InsertOrSetRow calls this in the
    // middle of its own filling.
    const bool filling = m_bFilling;
    m_bFilling = true;
    QColor colour;
    const QString shown = ShownText(text, colour);
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem();
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, column, it);
    }
    it->setText(shown);
    it->setData(kRawTextRole, QString::fromStdString(text));
    // An empty value clears a colour left by an earlier text, so the cell returns to the list's
    // text colour.
    it->setData(Qt::ForegroundRole, colour.isValid() ? QVariant(QBrush(colour)) : QVariant());
    if (column > 0)
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_bFilling = filling;
}

std::string CResultsListCtrl::GetCellText(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    return it ? it->data(kRawTextRole).toString().toStdString() : std::string();
}

void CResultsListCtrl::SetStateImage(int row, int state)
{
    QTableWidgetItem* it = item(row, 0);
    if (!it)
        return;
    const bool filling = m_bFilling;
    m_bFilling = true;
    // The number is kept beside the box because the box shows less: 0 has no box, 1 is unchecked,
    // and 2 or more is checked, so 3 looks like 2 but GetStateImage still returns 3.
    it->setData(kStateRole, state);
    if (state == 0)
        it->setData(Qt::CheckStateRole, QVariant());
    else
        it->setData(Qt::CheckStateRole, state >= 2 ? Qt::Checked : Qt::Unchecked);
    m_bFilling = filling;
}

int CResultsListCtrl::GetStateImage(int row) const
{
    const QTableWidgetItem* it = item(row, 0);
    return it ? it->data(kStateRole).toInt() : 0;
}

void CResultsListCtrl::SetRowIcon(int row, int probe)
{
    QTableWidgetItem* it = item(row, 0);
    if (!it)
        return;
    const bool filling = m_bFilling;
    m_bFilling = true;
    it->setData(Qt::UserRole + 3, probe >= 0);
    // A negative probe takes the shape away but leaves the stored number, so the row still knows
    // its probe.
    if (probe >= 0)
        it->setData(Qt::UserRole, probe);
    // A number beyond the shapes built so far gives an empty icon, yet the flag is set, and the
    // next BuildProbeImageList can fill it in.
    it->setIcon(probe >= 0 && probe < int(m_probeShapes.size()) ? m_probeShapes[size_t(probe)] : QIcon());
    m_bFilling = filling;
}

void CResultsListCtrl::RemoveAll()
{
    m_bFilling = true;
    setRowCount(0);
    setColumnCount(0);
    m_bFilling = false;
}

QRect CResultsListCtrl::checkRect(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // Both features are set whatever the row has, so callers first check that it shows a box.
    // iconRect needs the same options, or the two areas would not match one layout.
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = iconSize();
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

QRect CResultsListCtrl::iconRect(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = iconSize();
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

void CResultsListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == 0 && event->button() == Qt::LeftButton) {
        const int row = index.row();
        // The box is not toggled here; the signal's receiver sets the new state. Skipping the base
        // class means such a click does not select the row.
        if (GetStateImage(row) != 0 && checkRect(index).contains(event->position().toPoint())) {
            emit stateImageClicked(row);
            return;
        }
        if (item(row, 0) && item(row, 0)->data(Qt::UserRole + 3).toBool() &&
            iconRect(index).contains(event->position().toPoint())) {
            // Set before the signal, so a receiver can already ask which row was hit.
            m_nHitRow = row;
            emit iconClicked(row);
            return;
        }
    }
    QTableWidget::mousePressEvent(event);
}

void CResultsListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    m_nHitRow = -1;
    m_nSelectedColumn = event->reason() == QContextMenuEvent::Mouse ? m_nSelectedColumn : m_nSelectedColumn;
    const QPoint inList = mapFromGlobal(event->globalPos());
    const QPoint inHeader = horizontalHeader()->mapFromGlobal(event->globalPos());
    int popup = -1;
    if (m_nUserLevel >= 1 && inHeader.y() >= 0 && inHeader.y() < horizontalHeader()->height()) {
        popup = 0;
        const int column = horizontalHeader()->logicalIndexAt(inHeader.x());
        // A click behind the last column selects column 0.
        m_nSelectedColumn = column < 0 ? 0 : column;
    } else {
        const QModelIndex index = indexAt(viewport()->mapFrom(this, inList));
        if (index.isValid()) {
            m_nHitRow = index.row();
            popup = 1;
        }
    }
    // The hit row and column are updated above even when no menu opens.
    if (popup < 0 || event->reason() == QContextMenuEvent::Keyboard || !HasContextMenu() ||
        !qrv::HasProductFeature(24))
        return;
    QMenu menu(this);
    const std::string path = std::to_string(popup);
    for (const qrv::LangMenuItem& it : qrv::LoadMenu(218)) {
        // Popup 1 takes the path "1" and those starting with "1.", such as "1.2"; the dot keeps
        // "10" out.
        if (it.path != path && std::string(it.path).rfind(path + ".", 0) != 0)
            continue;
        if (it.command == qrv::kLangMenuSeparator)
            menu.addSeparator();
        else if (it.command > 0) {
            // Copied for the action, which runs inside exec below, when the loaded menu items no
            // longer exist.
            const int id = it.command;
            menu.addAction(QString::fromUtf8(it.text), this, [this, id] { SendCommand(id); });
        }
    }
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}
