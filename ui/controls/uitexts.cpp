/*
 * Looks up interface texts with an English fallback, turns filter lists into Qt name filters and
 * shows paths shortened to the width of a label. CPathStatic keeps the given text, its display
 * form and the shortened form apart; SetText, SetLink and a resize all end in compact(), which
 * makes the last from the second.
 */
#include "ui/controls/uitexts.h"

#include "lang/languagelibrary.h"
#include "settings/settings.h"
#include "platform/text/pathtext.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>

namespace qrv::ui {

namespace {
QString& programTitle()
{
    static QString title;
    return title;
}
}  // namespace

QString ProgramTitle()
{
    // Until a title is set, or after an empty one, Qt's application name stands in.
    return programTitle().isEmpty() ? QCoreApplication::applicationName() : programTitle();
}

void SetProgramTitle(const QString& title)
{
    programTitle() = title;
}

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

QStringList FilterListFromResource(const QString& filters)
{
    // Matches one group in parentheses at the end, with the blanks around it: "Runs (*.a)" leaves
    // "Runs".
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList out;
    const QStringList parts = filters.split('|');
    // Texts and patterns alternate. An empty text, as the closing "||" produces, ends the list,
    // and a last text without patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts))
            patterns << (p.trimmed() == "*.*" ? QStringLiteral("*") : p.trimmed());
        if (patterns.isEmpty())
            continue;  // would match nothing
        QString words = parts[i];
        words.remove(trailingPatterns);
        // A text that was nothing but parentheses would leave a filter without words, so it is
        // kept whole.
        if (words.isEmpty())
            words = parts[i];
        out << words + " (" + patterns.join(' ') + ")";
    }
    return out;
}

QString ElidePath(const QString& path, const QFontMetrics& metrics, int width)
{
    // Widths below 20 pixels, such as that of a label not laid out yet, count as 20.
    return metrics.elidedText(path, Qt::ElideMiddle, std::max(20, width));
}

CPathStatic::CPathStatic(QWidget* parent) : QLabel(parent)
{
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString PathText(const std::string& bytes) { return QString::fromStdU16String(qrv::pathToUtf16(bytes)); }

std::string PathBytes(const QString& text) { return qrv::pathFromUtf16(text.toStdU16String()); }

void CPathStatic::SetText(const QString& text)
{
    // The text is kept whole for GetText; only its first 511 UTF-16 units go into the display
    // form.
    m_full = text;
    // A library path shows its folder's display name ("<Templates>x.tem").
    std::string shown = qrv::displayPath(PathBytes(text.left(511)));
    if (!shown.empty() && shown[0] == '$')
        qrv::ExpandResourceToken(shown, true);
    m_shown = QString::fromStdString(shown);
    setToolTip(m_shown);
    compact();
}

void CPathStatic::SetLink(bool link)
{
    m_link = link;
    setTextFormat(link ? Qt::RichText : Qt::PlainText);
    setTextInteractionFlags(link ? Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard : Qt::NoTextInteraction);
    compact();
}

void CPathStatic::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    compact();
}

void CPathStatic::compact()
{
    // Shortened from m_shown each time and not from the label's own text, so a wider label gets
    // its characters back.
    const QString shown = ElidePath(m_shown, fontMetrics(), width());
    // In rich text a path with "<" or "&" would be read as markup, hence the escaping.
    if (m_link)
        setText(QStringLiteral("<a href=\"file\">%1</a>").arg(shown.toHtmlEscaped()));
    else
        setText(shown);
}

}  // namespace qrv::ui
