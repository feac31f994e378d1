#include "app/menutips.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

CMenuHintManager::CMenuHintManager(std::function<std::string(int)> tipText) : m_TipText(std::move(tipText))
{
    m_Timer.setSingleShot(true);
    connect(&m_Timer, &QTimer::timeout, this, [this] {
        // Only while its menu is open and its item was not left.
        if (m_TipWindow && m_pTipMenu && m_pTipMenu->isVisible() && m_pTipAction)
            m_TipWindow->show();
    });
}

CMenuHintManager::~CMenuHintManager() { delete m_TipWindow; }

void CMenuHintManager::Install(QWidget* frame)
{
    if (m_hOwner)
        m_hOwner->removeEventFilter(this);
    m_hOwner = frame;
    if (frame)
        frame->installEventFilter(this);
}

void CMenuHintManager::Watch(QMenu* menu)
{
    connect(menu, &QMenu::hovered, this, [this, menu](QAction* action) { OnMenuSelect(menu, action); });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // A sub-menu that closes takes only its own tip along.
        if (!m_pTipMenu || m_pTipMenu == menu)
            OnMenuClosed();
    });
    menu->installEventFilter(this);
}

void CMenuHintManager::HideTip()
{
    m_Timer.stop();
    if (m_TipWindow)
        m_TipWindow->hide();
    m_pTipAction = nullptr;
}

bool CMenuHintManager::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Leave:
        // The pointer left the menu: no item is under it any more.
        if (watched == m_pTipMenu)
            HideTip();
        break;
    case QEvent::MouseMove:
        if (watched == m_pTipMenu) {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (m_pTipMenu->actionAt(move->position().toPoint()) != m_pTipAction)
                HideTip();
        }
        break;
    case QEvent::Hide:
        if (watched == m_pTipMenu || watched == m_hOwner)
            OnMenuClosed();
        break;
    case QEvent::WindowStateChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowDeactivate:
        // The frame was maximised, moved or left: a tip of its menus goes.
        if (watched == m_hOwner)
            HideTip();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

bool CMenuHintManager::IsTipVisible() const { return m_TipWindow && m_TipWindow->isVisible(); }

void CMenuHintManager::OnMenuClosed()
{
    HideTip();
    m_pTipMenu = nullptr;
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
    // A menu also hears the items of its open sub-menus: the tip belongs to
    // the menu that holds the item.
    if (!menu->actions().contains(action))
        return;
    if (action->menu()) {
        HideTip();
        m_bTipShown = false;
        return;
    }
    if (action->isSeparator()) {
        m_bTipShown = m_TipWindow->isVisible();
        HideTip();
        return;
    }
    m_bTipShown = m_TipWindow->isVisible() || m_bTipShown;
    const int id = action->data().toInt();
    const std::string text = id ? m_TipText(id) : std::string();
    if (text.empty()) {
        HideTip();
        return;
    }
    m_pTipMenu = menu;
    m_pTipAction = action;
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
