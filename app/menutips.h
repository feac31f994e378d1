// The tip beside an open menu that repeats the prompt of the highlighted
// command: shown after a delay for the first item, at once while tips are
// already showing; hidden on separators, sub-menus, when the pointer leaves
// the item, when the menu closes and when the frame's window changes state.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QWidget;

class CMenuHintManager : public QObject {
    Q_OBJECT
public:
    // `tipText` gives the tip of a command id (empty: no tip).
    explicit CMenuHintManager(std::function<std::string(int)> tipText);
    ~CMenuHintManager() override;

    void Install(QWidget* frame);
    // Watches a menu (and its sub-menus) of the frame.
    void Watch(QMenu* menu);

    // Menu selection of an item of `menu` (null action: the menu closed).
    void OnMenuSelect(QMenu* menu, QAction* action);
    void OnMenuClosed();
    // Hides the tip at once (the pointer left its item, the window changed).
    void HideTip();
    // The command whose tip is shown or pending; null without one.
    QAction* TipAction() const { return m_pTipAction; }

    QLabel* TipWindow() const { return m_TipWindow; }
    bool IsTipVisible() const;
    bool IsTipPending() const { return m_Timer.isActive(); }
    int m_nDelay = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<std::string(int)> m_TipText;
    QPointer<QWidget> m_hOwner;
    QLabel* m_TipWindow = nullptr;
    QTimer m_Timer;
    bool m_bTipShown = false;
    QPointer<QMenu> m_pTipMenu;
    QPointer<QAction> m_pTipAction;
};
