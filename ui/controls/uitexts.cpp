#include "ui/import/uitexts.h"

#include "lang/languagelibrary.h"
#include "settings/settings.h"

#include <QFontMetrics>

namespace qrv::ui {

QString DialogText(int dialog, int control, const char* english)
{
    const std::string text = LoadDialogText(uint32_t(dialog), uint32_t(control));
    return text.empty() ? QString::fromUtf8(english) : QString::fromStdString(text);
}

QString ResourceText(int id, const char* english)
{
    const std::string text = LoadResourceString(id);
    return text.empty() ? QString::fromUtf8(english) : QString::fromStdString(text);
}

CPathStatic::CPathStatic(QWidget* parent) : QLabel(parent)
{
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CPathStatic::SetText(const QString& text)
{
    m_full = text;
    setToolTip(text);
    compact();
}

void CPathStatic::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    compact();
}

void CPathStatic::compact()
{
    setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(20, width())));
}

QStringList FilterListFromResource(const QString& filters)
{
    QStringList out;
    const QStringList parts = filters.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts))
            patterns << (p.trimmed() == "*.*" ? QStringLiteral("*") : p.trimmed());
        out << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return out;
}

}  // namespace qrv::ui
