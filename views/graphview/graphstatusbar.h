// The status bar along the bottom of a graph view: a row of panes by
// resource id, one of them stretching, one of them holding the view's tool
// bar. The view paints the readout and graph panes itself (paintPane) and
// hears clicks on them by pane index.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class CGraphStatusBar : public QWidget {
    Q_OBJECT

public:
    struct Pane {
        int id = 0;
        int width = 0;
        QString text;
        bool border = true;
        bool stretch = false;
        QWidget* control = nullptr;
    };

    explicit CGraphStatusBar(QWidget* parent = nullptr);

    // The panes by id; each width from the indicator text in the bar's font.
    // The pane with id 0 stretches.
    void SetIndicators(const std::vector<int>& ids);
    void InsertPane(int id, int index);
    bool RemovePane(int id);
    int CommandToIndex(int id) const;
    int PaneCount() const { return int(m_panes.size()); }
    const Pane& PaneAt(int index) const { return m_panes[size_t(index)]; }
    int PaneId(int index) const;
    void SetPaneWidth(int index, int width);
    int PaneWidth(int index) const;
    void SetPaneText(int index, const QString& text);
    void SetPaneBorder(int index, bool border);
    // Places a child widget in a pane, sized to it.
    void AttachPaneControl(int id, QWidget* control);
    // The rectangle of a pane in the bar's coordinates.
    QRect PaneRect(int index) const;
    int PaneAtPoint(QPoint p) const;

    // Paints a pane the view draws (readouts, graph texts); when it answers
    // false the pane's own text is drawn.
    std::function<bool(QPainter&, int id, QRect rect)> paintPane;
    // The pane under the mouse (-1 none), for the raised edge of button panes.
    int HoverPane() const { return m_hover; }

signals:
    void paneClicked(int index);
    void paneDoubleClicked(int index);
    void paneRightClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static QString indicatorText(int id);
    void layoutPanes();
    std::vector<Pane> m_panes;
    std::vector<QRect> m_rects;
    int m_hover = -1;
};
