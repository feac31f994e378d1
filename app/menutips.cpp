#include "app/menutips.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

CMenuHintManager::CMenuHintManager(std::function<std::string(int)> tipText) : m_TipText(std::move(tipText))
{
    m_Timer.setSingleShot(true);
    connect(&m_Timer, &QTimer::timeout, this, [this] {
        if (m_TipWindow)
            m_TipWindow->show();
    });
}

CMenuHintManager::~CMenuHintManager() { delete m_TipWindow; }

void CMenuHintManager::Install(QWidget* frame) { m_hOwner = frame; }

void CMenuHintManager::Watch(QMenu* menu)
{
    connect(menu, &QMenu::hovered, this, [this, menu](QAction* action) { OnMenuSelect(menu, action); });
    connect(menu, &QMenu::aboutToHide, this, &CMenuHintManager::OnMenuClosed);
}

bool CMenuHintManager::IsTipVisible() const { return m_TipWindow && m_TipWindow->isVisible(); }

void CMenuHintManager::OnMenuClosed()
{
    m_Timer.stop();
    if (m_TipWindow)
        m_TipWindow->hide();
    m_bTipShown = false;
}

void CMenuHintManager::OnMenuSelect(QMenu* menu, QAction* action)
{
    if (!m_TipWindow) {
        m_TipWindow = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_TipWindow->setAttribute(Qt::WA_ShowWithoutActivating);
        m_TipWindow->setContentsMargins(4, 0, 4, 0);
        m_TipWindow->setForegroundRole(QPalette::ToolTipText);
        m_TipWindow->setBackgroundRole(QPalette::ToolTipBase);
        m_TipWindow->setAutoFillBackground(true);
    }
    if (!action) {
        OnMenuClosed();
        return;
    }
    if (action->menu()) {
        m_Timer.stop();
        m_TipWindow->hide();
        m_bTipShown = false;
        return;
    }
    if (action->isSeparator()) {
        m_bTipShown = m_TipWindow->isVisible();
        m_Timer.stop();
        m_TipWindow->hide();
        return;
    }
    m_bTipShown = m_TipWindow->isVisible() || m_bTipShown;
    const int id = action->data().toInt();
    const std::string text = id ? m_TipText(id) : std::string();
    if (text.empty()) {
        m_Timer.stop();
        m_TipWindow->hide();
        return;
    }
    m_TipWindow->setText(QString::fromStdString(text));
    m_TipWindow->adjustSize();
    // Beside the item: left edge at the menu's right edge, at the item's height.
    const QRect item = menu->actionGeometry(action);
    m_TipWindow->move(menu->mapToGlobal(QPoint(menu->width(), item.top())));
    m_Timer.stop();
    if (m_bTipShown) {
        m_TipWindow->show();
    } else {
        m_TipWindow->hide();
        m_Timer.start(m_nDelay);
    }
}
