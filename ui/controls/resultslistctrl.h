// The report list of a profile's results (and limits) table: one row per
// probe with a check box and the probe's coloured shape, one column per
// result, cells that begin with "@", a decimal COLORREF and "@" drawn in
// that colour. Its header manager turns gestures on the column titles into
// the table's column commands: a double click on a title edits the column,
// behind the last title adds one; a title dragged onto another place moves
// the column, dragged down into the list deletes it. Qt's own moving of
// sections is off: the table's order lives in the document.
#pragma once

#include "data/subdocument.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>

#include <functional>

class CProfileDocument;
class QRubberBand;

// Commands the list sends to its owner.
enum ResultListCommand : int {
    ID_RESULT_NEW_COLUMN = 32960,
    ID_RESULT_DELETE_COLUMN = 32961,
    ID_RESULT_EDIT_COLUMN = 32962,
    ID_RESULT_EDIT_LABEL = 32963,
    ID_RESULT_PROBE_COLOUR = 32964,
    ID_RESULT_MOVE_LEFT = 32965,
    ID_RESULT_MOVE_RIGHT = 32966,
    ID_RESULT_MOVE_FIRST = 32967,
    ID_RESULT_MOVE_LAST = 32968,
    ID_RESULT_GENERAL_MOVE = 32969,
};

// A header's widths and order as the document's layout helpers see them.
class CHeaderLayoutAdapter : public IHeaderLayout {
public:
    explicit CHeaderLayoutAdapter(QHeaderView* header) : m_header(header) {}
    int GetColumnCount() const override { return m_header->count(); }
    bool SetColumnWidth(int column, int width) override;
    bool GetItemWidth(int position, int& width) const override;
    std::vector<int> GetOrder() const override;
    bool SetOrder(const std::vector<int>& order) override;

private:
    QHeaderView* m_header;
};

class CResultsListCtrl;

class CHeaderControlManager : public QObject {
    Q_OBJECT

public:
    // Column codes of the hit test besides a column number.
    enum : int { kNone = -1, kBehindLast = -2, kBelowHeader = -3 };

    explicit CHeaderControlManager(CResultsListCtrl* list);
    // The column under a point of the header (header coordinates); `inside`
    // counts a point below the header as over its column.
    int HitTest(QPoint point, bool inside) const;
    bool IsDragging() const { return m_bDragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancel();
    void showFrame();
    CResultsListCtrl* m_pList;
    bool m_bDragging = false;
    int m_nDragColumn = -1;
    int m_nTarget = kNone;
    QPointer<QRubberBand> m_frame;
};

class CResultsListCtrl : public QTableWidget {
    Q_OBJECT

public:
    explicit CResultsListCtrl(QWidget* parent = nullptr);
    ~CResultsListCtrl() override;

    // Where the list's commands go (the page that owns it).
    void SetCommandSink(std::function<void(int)> sink) { m_commandSink = std::move(sink); }
    // Where "the header layout changed" goes (the page sends hint 324).
    void SetHeaderChanged(std::function<void()> changed) { m_headerChanged = std::move(changed); }
    void SendCommand(int id);
    void NotifyHeaderChanged();

    // Once: hooks the header with the manager and builds the probe shapes.
    void AttachHeaderManager(CProfileDocument* profile);
    bool IsManagerAttached() const { return m_headerManager != nullptr; }
    void BuildProbeImageList(CProfileDocument* profile);
    // A column sized to its title + 15 pixels (at least what the header needs
    // to show it whole); every column but the first right-aligned.
    void InsertColumnEx(const QString& title, int column);
    // Column 0: a new row at `row` with its text, image (-1 the row's probe
    // shape = `probe`, other negative values no image and no check box) and
    // state 1; another column: the cell's text.
    void InsertOrSetRow(int row, int column, const QString& text, int image, int probe = -1);
    void SetCellText(int row, int column, const std::string& text);
    // The cell as stored, colour marker included.
    std::string GetCellText(int row, int column) const;
    // 0 no check box, 1 unchecked, 2 checked.
    void SetStateImage(int row, int state);
    int GetStateImage(int row) const;
    void SetRowIcon(int row, int probe);  // -1: none
    void RemoveAll();
    // Width of a text in the list's font.
    int TextWidth(const QString& text) const;
    // The width a column needs to show its title whole, in the header's font
    // and with the style's margins.
    int TitleWidth(int column) const;
    // The width a cell needs to show its text whole, with the check box and
    // the icon of the first column and the style's margins.
    int CellWidth(int row, int column) const;
    void ResetColours();

    int GetSelectedColumn() const { return m_nSelectedColumn; }
    void SetSelectedColumn(int column) { m_nSelectedColumn = column; }
    int GetHitRow() const { return m_nHitRow; }
    void SetHitRow(int row) { m_nHitRow = row; }
    int GetDropColumn() const { return m_nDropColumn; }
    void SetDropColumn(int column) { m_nDropColumn = column; }
    int GetUserLevel() const { return m_nUserLevel; }
    void SetUserLevel(int level) { m_nUserLevel = level; }
    virtual bool HasContextMenu() const { return true; }
    CHeaderLayoutAdapter& HeaderLayout() { return m_layout; }

signals:
    void stateImageClicked(int row);
    void iconClicked(int row);
    void labelEdited(int row, const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QRect checkRect(const QModelIndex& index) const;
    QRect iconRect(const QModelIndex& index) const;
    std::function<void(int)> m_commandSink;
    std::function<void()> m_headerChanged;
    CHeaderControlManager* m_headerManager = nullptr;
    CHeaderLayoutAdapter m_layout;
    std::vector<QIcon> m_probeShapes;
    int m_nSelectedColumn = -1;
    int m_nHitRow = -1;
    int m_nDropColumn = -1;
    int m_nUserLevel = 2;
    bool m_bFilling = false;
};

// The limits list: the same list without context menus.
class CLimitsListCtrl : public CResultsListCtrl {
    Q_OBJECT

public:
    using CResultsListCtrl::CResultsListCtrl;
    bool HasContextMenu() const override { return false; }
};
