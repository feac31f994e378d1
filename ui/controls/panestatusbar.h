// A status bar of panes with ids, widths, styles and texts that can host
// child controls (edit fields, buttons, pictures) inside its panes, insert
// and remove panes at run time while keeping the other panes' settings,
// show a tool tip per pane, and report clicks on a pane to its owner.
#pragma once

#include <QPointer>
#include <QStatusBar>

#include <functional>
#include <vector>

// Pane styles.
enum : unsigned {
    SBPS_NORMAL = 0x0000,
    SBPS_NOBORDERS = 0x0100,
    SBPS_POPOUT = 0x0200,
    SBPS_DISABLED = 0x04000000,
    SBPS_STRETCH = 0x08000000,
};

// A snapshot of one pane.
struct CPaneInfo {
    int id = 0;
    int width = 0;
    unsigned style = 0;
    int extra = 0;
    QString text;
};

class CPaneStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CPaneStatusBar(QWidget* parent = nullptr);
    ~CPaneStatusBar() override;

    // The panes, by id in order (0: the message pane, which stretches); a
    // pane's width starts as the width of its id's text. False for an empty
    // list.
    bool SetIndicators(const std::vector<int>& ids);
    int GetCount() const { return int(m_Panes.size()); }
    int GetItemID(int index) const;
    int CommandToIndex(int id) const;
    QRect GetItemRect(int index) const;
    bool GetPaneInfo(int index, int& id, unsigned& style, int& width) const;
    void SetPaneInfo(int index, int id, unsigned style, int width);
    unsigned GetPaneStyle(int index) const;
    void SetPaneStyle(int index, unsigned style);
    QString GetPaneText(int index) const;
    void SetPaneText(int index, const QString& text);
    // Sets id, style and width and enables the pane's control unless the
    // style holds the disabled bit.
    void SetPaneInfoEx(int index, int id, unsigned style, int width);

    bool InsertPane(int id, int index);
    bool RemovePane(int id);
    // False when no pane has the id; the control then follows the pane.
    bool AttachPaneControl(QWidget* control, int id, bool autoDestroy);
    // The attached controls of the pane with the id whose windows exist.
    std::vector<QWidget*> PaneControls(int id) const;
    bool GetPaneInfoWithText(int index, CPaneInfo& info) const;
    bool SetPaneInfoWithText(int index, const CPaneInfo& info);
    // The pane under a point, -1 none.
    int PaneAt(const QPoint& point) const;
    // Moves every attached control into its pane.
    void RepositionControls();
    // The pane under the mouse, -1 none.
    int HotPane() const { return m_nHotPane; }

    // Draws a pane instead of its text (the owner's pictures); return true
    // when drawn.
    std::function<bool(QPainter&, int index, const QRect& inside)> m_DrawPane;

signals:
    // A left button press, a left double-click, a right button release over
    // a pane; never outside every pane.
    void paneLeftPressed(int index);
    void paneLeftDoubleClicked(int index);
    void paneRightReleased(int index);

protected:
    // The tool tip of a pane (base: none).
    virtual QString PaneToolTip(int index) const;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Pane {
        int id = 0;
        unsigned style = 0;
        int width = 0;
        QString text;
    };
    struct Control {
        QPointer<QWidget> window;
        int id = 0;
        bool autoDestroy = false;
    };
    std::vector<QRect> Layout() const;
    int DefaultWidth(int id) const;
    std::vector<Pane> m_Panes;
    std::vector<Control> m_Controls;
    int m_nHotPane = -1;
};
