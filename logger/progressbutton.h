// The percentage button of a download: the file name on top, a bar with the
// percentage below. The sink lets the logger thread drive it.
#pragma once

#include "logger/downloadedrun.h"

#include <QPointer>
#include <QPushButton>

#include <atomic>
#include <memory>

namespace qrv::logger {

class CProgressButton : public QPushButton {
    Q_OBJECT
public:
    explicit CProgressButton(QWidget* parent = nullptr);

    void SetFileText(const QString& text);
    void SetPercent(int percent) { m_nPercent = percent; }
    // TRUE sets 100 %; FALSE forgets the percentage last drawn. Then Update.
    void SetFinished(bool finished);
    // Repaints at once when the percentage differs from the one last drawn.
    void Update();

    int Percent() const { return m_nPercent; }
    bool IsFinished() const { return m_bFinished; }
    int DrawnPercent() const { return m_nDrawnPercent; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_strText;
    int m_nPercent = 0;
    bool m_bFinished = false;
    int m_nDrawnPercent = -1;
};

// Hands a download's progress from the logger thread to a button on the
// user-interface thread; SetPercent answers false once the button is gone.
class CProgressButtonSink : public IDownloadProgress {
public:
    explicit CProgressButtonSink(CProgressButton* button);
    void SetText(const std::string& text) override;
    bool SetPercent(int percent) override;
    void SetFinished(bool finished) override;
    // From now on as if the button were gone: SetPercent answers false, so
    // the download that reports here ends at its next report.
    void Detach() { *m_pAlive = false; }

private:
    QPointer<CProgressButton> m_pButton;
    std::shared_ptr<std::atomic<bool>> m_pAlive;
};

}  // namespace qrv::logger
