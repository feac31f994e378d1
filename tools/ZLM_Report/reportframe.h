// The report sender's hidden frame: the icon in the notification area (or,
// where the desktop has no tray, a notification with a "Send" action), its
// menu, the check of the report folder every two seconds, and Send.
#pragma once

#include "tools/ZLM_Report/reportmail.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QMenu;
class QSystemTrayIcon;

namespace qrv::report {

class CReportFrame : public QObject {
    Q_OBJECT
public:
    CReportFrame(const std::string& productName, const std::string& reportFolder, QObject* parent = nullptr);
    ~CReportFrame() override;

    // False when no report waits (the program then ends at once). Otherwise
    // writes the auto-start entry and shows the icon or the notification.
    bool Create();

public slots:
    void OnSend();
    void OnMailConfiguration();
    void OnExit();

private slots:
    void OnTimer();
    void OnNotificationAction(uint id, const QString& action);

private:
    bool ShowNotification();
    void Quit();

    std::string m_Product;
    std::string m_Folder;
    QSystemTrayIcon* m_Tray = nullptr;
    QMenu* m_Menu = nullptr;
    uint m_NotificationId = 0;
    QTimer m_Timer;
    QElapsedTimer m_Clock;
    qint64 m_LingerUntil = 0;
    bool m_Sending = false;
};

}  // namespace qrv::report
