// The two splitters that arrange the views of a mode: CViewExSplitWnd divides
// the main window into the library browser on the left and the right-hand
// column; CViewExSplitReverseWnd divides that column into the graph or chart
// view above the editor view and keeps the bottom pane at its height when
// the window is resized, so the editor keeps its size and the graph takes
// the change. The split bars show which pane holds the keyboard focus.
#pragma once

#include <QSplitter>
#include <QSplitterHandle>

class CViewExSplitWnd : public QSplitter {
    Q_OBJECT
public:
    // rows x columns: 1 x n lays the panes side by side, n x 1 one above the
    // other.
    CViewExSplitWnd(int rows, int columns, QWidget* parent = nullptr);

    int Rows() const { return m_nRows; }
    int Columns() const { return m_nColumns; }
    // The pane window of a row and column; null when the pane is empty.
    QWidget* GetPaneWnd(int row, int column) const;
    // Puts a window into a pane (the panes are filled in order).
    void SetPane(int row, int column, QWidget* window);
    // Redraws every split bar (after the focus moved between panes).
    void RedrawSplitBars();
    // Deletes the window of a pane; nothing when the pane has none.
    void DeletePane(int row, int column);
    // The pane index (row or column along the split) that holds the focus,
    // -1 none.
    int FocusedPane() const;

    // The pane that keeps its size when the splitter is resized (the first
    // column; the last row of the reverse splitter) and that size. A kept
    // size below 0 is settled at the first layout: the other panes then get
    // `firstShare` (or 2/3 of the room when it is below 0) and the kept pane
    // the rest.
    void SetKeptSize(int size, int firstShare = -1);
    int KeptSize() const { return m_nKeptSize; }
    int KeptPane() const { return m_bReverse ? count() - 1 : 0; }
    // Room for the panes: the splitter's length less its split bars.
    int Room() const;

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void ApplyKeptSize();
    bool m_bReverse = false;
    int m_nKeptSize = -1;
    int m_nFirstShare = -1;

private:
    int Index(int row, int column) const { return m_nRows > 1 ? row : column; }
    int m_nRows;
    int m_nColumns;
};

class CViewExSplitReverseWnd : public CViewExSplitWnd {
    Q_OBJECT
public:
    CViewExSplitReverseWnd(int rows, int columns, QWidget* parent = nullptr);
};

// A split bar in the button-face colour; the side of the pane with the focus
// carries a line in the highlight colour.
class CSplitBarHandle : public QSplitterHandle {
    Q_OBJECT
public:
    CSplitBarHandle(Qt::Orientation orientation, CViewExSplitWnd* parent);
    // Which neighbour the bar marks: -1 the pane before it, 1 the pane after
    // it, 0 none.
    int MarkedSide() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
