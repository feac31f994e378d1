/*
 * Keeps each row's check state in its first cell and turns left clicks into state changes.
 * SetItemChecked writes the state number, the visible check mark and the text colour together, and
 * GetStateImage and IsItemChecked read the number back. mousePressEvent uses the same calls and
 * remembers the clicked row, which single-check mode needs to clear the former mark.
 */
#include "ui/controls/checklistctrl.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace {
constexpr int kStateRole = Qt::UserRole + 2;
}

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTableWidget(parent)
{
    verticalHeader()->hide();
    horizontalHeader()->hide();
    setShowGrid(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Text, p.color(QPalette::WindowText));
    setPalette(p);
}

void CListCtrlEx::SetItemChecked(int row, bool checked)
{
    QTableWidgetItem* it = item(row, 0);
    if (!it)
        return;
    it->setData(kStateRole, checked ? 2 : 1);
    it->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
    // Ghosted style: an unchecked row is shown dimmed.
    const QColor text = palette().color(QPalette::WindowText);
    // The ghost flag is read only here, so changing it recolours a row at its next SetItemChecked
    // call.
    const QColor shown = m_bGhostUnchecked && !checked ? palette().color(QPalette::Disabled, QPalette::Text) : text;
    for (int c = 0; c < columnCount(); ++c)
        if (QTableWidgetItem* cell = item(row, c))
            cell->setForeground(shown);
}

int CListCtrlEx::GetStateImage(int row) const
{
    const QTableWidgetItem* it = item(row, 0);
    // A cell without a stored state gives an invalid variant, which converts to 0, the same answer
    // as for a missing cell.
    return it ? it->data(kStateRole).toInt() : 0;
}

bool CListCtrlEx::IsItemChecked(int row) const { return GetStateImage(row) == 2; }

void CListCtrlEx::SetItemTips(const QStringList& texts)
{
    for (int i = 0; i < texts.size(); ++i) {
        const int feed = texts[i].indexOf('\n');
        const QString tip = feed >= 0 ? texts[i].mid(feed + 1) : texts[i];
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* cell = item(i, c))
                cell->setToolTip(tip);
    }
}

void CListCtrlEx::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(int(event->position().y()));
    if (row >= 0 && event->button() == Qt::LeftButton) {
        if (m_bToggleMode) {
            m_nLastClicked = row;
            SetItemChecked(row, !IsItemChecked(row));
        } else {
            // A second click on the same row leaves it checked; -1 means that no row was clicked
            // yet.
            if (m_nLastClicked >= 0 && m_nLastClicked != row)
                SetItemChecked(m_nLastClicked, false);
            m_nLastClicked = row;
            SetItemChecked(row, true);
        }
        // Without the base call the press changes neither the selection nor the current cell.
        if (m_bShowSelection)
            QTableWidget::mousePressEvent(event);
        return;
    }
    QTableWidget::mousePressEvent(event);
}
