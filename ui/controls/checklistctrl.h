// A report list whose rows carry a check box: a click on a row toggles it
// (toggle mode) or moves the single check there; painted on the button-face
// background, with one tool tip per row. State 1 is unchecked, 2 checked.
#pragma once

#include <QTableWidget>

class CListCtrlEx : public QTableWidget {
    Q_OBJECT

public:
    explicit CListCtrlEx(QWidget* parent = nullptr);

    void SetItemChecked(int row, bool checked);
    bool IsItemChecked(int row) const;
    // 1 unchecked, 2 checked, 0 none.
    int GetStateImage(int row) const;
    // Row i's tip: the second line of text i, or the whole text without one.
    void SetItemTips(const QStringList& texts);

    bool m_bGhostUnchecked = true;
    bool m_bShowSelection = false;
    bool m_bToggleMode = false;
    int GetLastClicked() const { return m_nLastClicked; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_nLastClicked = -1;
};
