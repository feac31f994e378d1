// The about box: the product title, version and copyright texts, a short flag
// animation, the list of acknowledgements that folds away, and the button
// that opens the system information sheet.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
namespace qrv::ui {
class CMoreLessButton;
}

namespace qrv::periphery {

// Plays the frames of the flag animation, one per tick, on the button face.
class CAnimationButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CAnimationButton(QWidget* parent = nullptr);
    int Frame() const { return m_nFrame; }
    void SetFrame(int frame);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_Strip;
    int m_nFrame = 0;
};

// A narrow strip along the left edge that draws nothing of its own.
class CStripButton : public QWidget {
    Q_OBJECT
public:
    explicit CStripButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {8, 8}; }
};

// The acknowledgements. Each line starts with its code: "Z" and "Y" carry
// four numbers (height multiple, red, green, blue) and the text, "Z" drawn
// from the left, "Y" centred and engraved; "B" is an empty line.
class CCreditsListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CCreditsListBox(QWidget* parent = nullptr);
    void AddLine(const QString& line);
    const QStringList& Lines() const { return m_Lines; }
    // Height of a plain line: 1.2 times the font's pixel height, at least 15.
    int BaseItemHeight() const;
    // The height of line `row`.
    int LineHeight(int row) const;

private:
    QStringList m_Lines;
    mutable int m_nBaseHeight = 0;
};

// The credit lines: "*" and a number is that string as a heading.
std::vector<std::string> DefaultCreditLines();

struct CAboutInfo {
    QString titleWithLevel;  // "Curaval (Professional)"
    QString version;         // the version text of kind 1
    QString copyright;       // the copyright text of kind 1
    std::vector<std::string> credits = DefaultCreditLines();
    // Opens the system information sheet; null: the sheet of this program.
    std::function<void(QWidget* owner)> showSystemInfo;
    std::string programFolder;
};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(CAboutInfo info, QWidget* parent = nullptr);

    // Controls, named as in the dialog's template.
    QLabel* TitleStatic() const { return m_pTitle; }
    QLabel* VersionStatic() const { return m_pVersion; }
    QLabel* CopyrightStatic() const { return m_pCopyright; }
    CAnimationButton* Animation() const { return m_pAnimation; }
    CCreditsListBox* Credits() const { return m_pCredits; }
    ui::CMoreLessButton* MoreLess() const { return m_pMoreLess; }
    QPushButton* SystemInfoButton() const { return m_pSystemInfo; }
    QPushButton* TechSupportButton() const { return m_pTechSupport; }
    bool IsAnimating() const { return m_Timer.isActive(); }
    bool IsExpanded() const;

    // The More/Less button: folds the acknowledgements away or back.
    void OnMoreLess();
    void OnSystemInfo();
    // One tick of the animation (timer 1, every 100 ms).
    void OnTimer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CAboutInfo m_Info;
    QLabel* m_pTitle = nullptr;
    QLabel* m_pVersion = nullptr;
    QLabel* m_pCopyright = nullptr;
    CAnimationButton* m_pAnimation = nullptr;
    CCreditsListBox* m_pCredits = nullptr;
    ui::CMoreLessButton* m_pMoreLess = nullptr;
    QPushButton* m_pSystemInfo = nullptr;
    QPushButton* m_pTechSupport = nullptr;
    QWidget* m_pListBottom = nullptr;
    QTimer m_Timer;
};

}  // namespace qrv::periphery
