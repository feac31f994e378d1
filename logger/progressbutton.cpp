/*
 * Paints a download's file name and percentage bar on a button, and carries progress to it from
 * another thread. The sink queues each change to the application object, and the queued call looks
 * the button up before using it. Setting a percentage draws nothing by itself: Update compares it
 * with the value last painted, which paintEvent stores.
 */
#include "logger/progressbutton.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

namespace qrv::logger {

CProgressButton::CProgressButton(QWidget* parent) : QPushButton(parent) {}

void CProgressButton::SetFileText(const QString& text)
{
    m_strText = text;
    // The tooltip keeps the whole text, as the painted line may be shortened in the middle.
    setToolTip(text);
    update();
}

void CProgressButton::SetFinished(bool finished)
{
    m_bFinished = finished;
    if (finished)
        m_nPercent = 100;
    else
        m_nDrawnPercent = -1;
    Update();
}

void CProgressButton::Update()
{
    if (m_nPercent != m_nDrawnPercent)
        repaint();
}

QSize CProgressButton::sizeHint() const
{
    // Measured in bold because paintEvent draws in bold. The four line heights are one for the
    // name, one left free and two for the bar.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    return QSize(fm.averageCharWidth() * 48, fm.height() * 4 + 4);
}

void CProgressButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, palette().button());
    r.adjust(1, 1, -1, -1);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QFontMetrics fm(bold);
    const int h = fm.height();
    p.setPen(palette().buttonText().color());
    p.drawText(QRect(r.left(), r.top(), r.width(), h), Qt::AlignHCenter | Qt::AlignVCenter,
               fm.elidedText(m_strText, Qt::ElideMiddle, r.width() - 4));

    // On a button lower than its size hint the bar shrinks to the space that is left.
    QRect bar(r.left() + 2, r.top() + 2 * h, r.width() - 4, std::min(2 * h, r.bottom() - r.top() - 2 * h));
    p.setPen(Qt::white);
    p.drawLine(bar.topLeft(), bar.topRight());
    p.drawLine(bar.topLeft(), bar.bottomLeft());
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(bar.bottomLeft(), bar.bottomRight());
    p.drawLine(bar.topRight(), bar.bottomRight());
    bar.adjust(1, 1, -1, -1);
    const int percent = std::clamp(m_nPercent, 0, 100);
    p.fillRect(QRect(bar.left(), bar.top(), bar.width() * percent / 100, bar.height()), QColor(0x7F, 0x7F, 0xFF));
    p.setPen(QColor(0x00, 0x00, 0x7F));
    p.drawText(bar, Qt::AlignCenter, QString::asprintf("%d%%", percent));
    // Stores the value before clamping. With 120 the bar shows 100%, and storing 100 would make
    // every later Update repaint.
    m_nDrawnPercent = m_nPercent;
}

CProgressButtonSink::CProgressButtonSink(CProgressButton* button)
    : m_pButton(button), m_pAlive(std::make_shared<std::atomic<bool>>(button != nullptr))
{
    if (button) {
        auto alive = m_pAlive;
        // The lambda holds the shared flag and not the sink, so it still works if the sink is
        // destroyed before the button.
        QObject::connect(button, &QObject::destroyed, [alive] { *alive = false; });
    }
}

// Calls go through the application object, which outlives every button; the
// button itself is looked up on its own thread.
void CProgressButtonSink::SetText(const std::string& text)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [b = m_pButton, t = QString::fromStdString(text)] { if (b) b->SetFileText(t); },
        Qt::QueuedConnection);
}

bool CProgressButtonSink::SetPercent(int percent)
{
    // The flag can be read on the calling thread, while the button pointer is looked at only in
    // the queued call. True means queued, not yet drawn.
    if (!*m_pAlive)
        return false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [b = m_pButton, percent] {
            if (b) {
                b->SetPercent(percent);
                b->Update();
            }
        },
        Qt::QueuedConnection);
    return true;
}

void CProgressButtonSink::SetFinished(bool finished)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [b = m_pButton, finished] { if (b) b->SetFinished(finished); }, Qt::QueuedConnection);
}

}  // namespace qrv::logger
