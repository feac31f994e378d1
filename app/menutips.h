// The tip beside an open menu that repeats the prompt of the highlighted
// command: shown after a delay for the first item, at once while tips are
// already showing; hidden on separators, sub-menus and when the menu closes.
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

    QLabel* TipWindow() const { return m_TipWindow; }
    bool IsTipVisible() const;
    bool IsTipPending() const { return m_Timer.isActive(); }
    int m_nDelay = 1000;

private:
    std::function<std::string(int)> m_TipText;
    QPointer<QWidget> m_hOwner;
    QLabel* m_TipWindow = nullptr;
    QTimer m_Timer;
    bool m_bTipShown = false;
};
