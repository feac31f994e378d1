// The page `watch` shows after it rescued a log: the program had a problem,
// the report sender in the notification area will send the report, and a
// check box to start the program again.
#pragma once

#include <QDialog>

class QCheckBox;

namespace qrv::watch {

class CCrashPage : public QDialog {
    Q_OBJECT
public:
    // `displayName` names the program ("Curaval"); `reportFolder` is where
    // the reports wait; `canRestart` is false when no executable was
    // recorded, and the box is then off and disabled. The box starts from
    // the stored setting.
    CCrashPage(const QString& displayName, const QString& reportFolder, bool canRestart, QWidget* parent = nullptr);

    // The box's state; stored in the setting when the page closes, however
    // it closes.
    bool restartChecked() const;
    // Closed with OK, the box checked and a program to start.
    bool wantsRestart() const;

    static QString SupportAddress();

protected:
    void done(int result) override;

private:
    QCheckBox* m_Restart = nullptr;
    bool m_CanRestart = false;
    bool m_Stored = false;
};

}  // namespace qrv::watch
