// "Hints & Tips": one tip at a time from the tips file beside the program,
// with a button for the next one. The reading position is kept in the
// settings (section "Tip": "FilePos", with the file's "TimeStamp", and
// "StartUp"), so every dialog made, shown or not, moves on by one tip.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdio>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qrv::periphery {

// The tips file of the language in force ("Tools.tip" in English) in the
// program folder; the English file when the language has none of its own.
std::string TipsFilePath(const std::string& programFolder);

// The text form of a file time kept as "TimeStamp": weekday, month, day,
// time and year, as the C library's ctime writes it, without the line end.
std::string TipsTimeStampText(long long seconds);

class CTipOfTheDayDlg : public QDialog {
    Q_OBJECT
public:
    // Reads the setting, opens the file and reads the next tip.
    explicit CTipOfTheDayDlg(const std::string& tipsFile, QWidget* parent = nullptr);
    // Keeps the position reached and closes the file.
    ~CTipOfTheDayDlg() override;

    QString TipText() const { return m_strTip; }
    QLabel* TipStatic() const { return m_pTip; }
    QCheckBox* StartUpCheck() const { return m_pStartUp; }
    QPushButton* NextTipButton() const { return m_pNext; }
    bool ShowAtStartUp() const { return m_bStartup; }

    void OnNextTip();
    // Close: keeps "StartUp" as the opposite of the check box.
    void accept() override;

    // Longest tip, in bytes.
    static constexpr size_t kMaxTipLength = 1000;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The next tip line, going back to the start at the end of the file;
    // false when the file holds none or cannot be read again.
    bool GetNextTipString(std::string& tip);
    void ShowTip(const std::string& tip);

    std::FILE* m_pStream = nullptr;
    QString m_strTip;
    bool m_bStartup = false;
    QLabel* m_pTip = nullptr;
    QCheckBox* m_pStartUp = nullptr;
    QPushButton* m_pNext = nullptr;
};

}  // namespace qrv::periphery
