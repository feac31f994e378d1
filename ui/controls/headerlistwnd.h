// Two list windows that show long tables of a profile without a copy of the
// data: each draws only the rows that fit, straight from the profile, under
// a header of its own and beside a scroll bar of its own. The current row
// is always the top row: scrolling moves it, a click scrolls the clicked row
// to the top, and it is painted as the selection.
//
// CHeaderListWnd lists the run's events (start, stop, id, description);
// CHeaderListWnd2 the readings (time, then one column per probe).
#pragma once

#include <QHeaderView>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CProfileDocument;
class CProfileResults;
class QScrollBar;
class QStandardItemModel;
struct UpdateHint;

class CHeaderListWndBase : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeaderHeight = 30;

    explicit CHeaderListWndBase(QWidget* parent = nullptr);
    ~CHeaderListWndBase() override;

    virtual bool SetProfile(CProfileDocument* profile) = 0;
    CProfileDocument* GetProfile() const { return m_pProfile; }
    // all: the whole window; else the body (and the header with withHeader).
    virtual void Redraw(bool all, bool withHeader);
    void SetTopRow(int row);
    int GetTopRow() const;
    int GetMaximum() const;
    void SetTemperatureUnit(int unit);
    int GetTemperatureUnit() const { return m_nTemperatureUnit; }
    int GetTimeStyle() const { return m_nTimeStyle; }
    int GetRowHeight() const { return m_nRowHeight; }
    int GetVisibleRows() const { return m_nVisibleRows; }
    QHeaderView* GetHeader() const { return m_header; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }
    // Where the window tells the views of its top row (hint 323).
    void SetNotify(std::function<void(const UpdateHint&)> notify) { m_notify = std::move(notify); }
    // The column layout kept in the profile (tag 20).
    void RestoreLayout();
    void SaveLayout();
    // The profile's times changed between durations and clock times: the
    // time headings name the format now shown.
    void TimeFormatChanged();

protected:
    virtual int wheelDivisor() const = 0;
    virtual int layoutIndex() const = 0;
    virtual bool tellsTopRow() const { return false; }
    // Draws the rows from the top row into the body; returns the rows drawn.
    virtual int drawRows(QPainter& painter, const QRect& body, int top) = 0;
    // The column titles and widths for the profile shown, and which columns hold times.
    virtual void headings(QStringList& titles, std::vector<int>& widths) const = 0;
    virtual std::vector<int> timeColumns() const = 0;
    // The columns of the profile shown (none without one).
    void populateHeader();
    void setRange(int maximum);
    void setTimeStyleFromInterval();
    void tellTopRow(int row);
    QRect bodyRect() const;
    QStandardItemModel* columns() const { return m_columns; }
    void setHeader(QHeaderView* header);
    void setColumns(const QStringList& titles, const std::vector<int>& widths);
    // A column's width for a text: its width + 10, at least `lower`.
    int columnWidth(const QString& text, int lower) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    CProfileDocument* m_pProfile = nullptr;
    int m_nTemperatureUnit = 0;
    int m_nTimeStyle = 1;
    int m_nVisibleRows = 10;
    int m_nRowHeight = 12;
    bool m_bLayoutChanged = false;
    bool m_bRestoring = false;
    QFont m_listFont;

private:
    void step(int request);
    QHeaderView* m_header;
    QScrollBar* m_scrollBar;
    QStandardItemModel* m_columns;
    std::function<void(const UpdateHint&)> m_notify;
};

class CHeaderListWnd : public CHeaderListWndBase {
    Q_OBJECT

public:
    explicit CHeaderListWnd(QWidget* parent = nullptr);
    bool SetProfile(CProfileDocument* profile) override;

protected:
    int wheelDivisor() const override { return 120; }
    int layoutIndex() const override { return 1; }
    int drawRows(QPainter& painter, const QRect& body, int top) override;
    void headings(QStringList& titles, std::vector<int>& widths) const override;
    std::vector<int> timeColumns() const override { return {0, 1}; }
};

class CHeaderListWnd2 : public CHeaderListWndBase {
    Q_OBJECT

public:
    explicit CHeaderListWnd2(QWidget* parent = nullptr);
    ~CHeaderListWnd2() override;
    bool SetProfile(CProfileDocument* profile) override;
    // Live readings: the range grows to the sample count and the newest rows show.
    bool UpdateScrollRange();
    void Redraw(bool all, bool withHeader) override;
    // How many times the window has built its results engine (one per change
    // of the profile's readings, never one per paint).
    int EnginesBuilt() const { return m_nEnginesBuilt; }

protected:
    int wheelDivisor() const override { return 60; }
    int layoutIndex() const override { return 0; }
    bool tellsTopRow() const override { return true; }
    int drawRows(QPainter& painter, const QRect& body, int top) override;

    void headings(QStringList& titles, std::vector<int>& widths) const override;
    std::vector<int> timeColumns() const override { return {0}; }

private:
    CProfileResults& engine();
    std::unique_ptr<CProfileResults> m_engine;
    // What the cached engine was built on.
    struct Key {
        const CProfileDocument* profile = nullptr;
        int32_t samples = -1;
        int probes = -1;
        int32_t interval = -1;
        uint64_t generation = 0;
        bool operator==(const Key&) const = default;
    } m_engineKey;
    uint64_t m_nGeneration = 0;
    int m_nEnginesBuilt = 0;
};
