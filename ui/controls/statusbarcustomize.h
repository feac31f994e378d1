// The dialog behind "Customize Status Bar": seven check boxes that switch the
// optional panes of the main status bar on and off. It only exchanges its
// seven flags with the caller, who fills them before it runs and reads them
// back after OK.
#pragma once

#include <QDialog>

#include <array>

class QCheckBox;

class CDlgStatusBarCustomize : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 204 };
    explicit CDlgStatusBarCustomize(QWidget* parent = nullptr);

    // The flags, in the dialog's order.
    int m_bNumLock = 0;
    int m_bCapsLock = 0;
    int m_bScrollLock = 0;
    int m_bDate = 0;
    int m_bTime = 0;
    int m_bKanja = 0;
    int m_bLogger = 0;

    // Runs the dialog with the flags; on OK they hold the choice, on Cancel
    // they are left as they were.
    int DoModal();
    QCheckBox* CheckBox(int controlId) const;

private:
    void UpdateData(bool save);
    std::array<QCheckBox*, 7> m_Boxes{};
};
