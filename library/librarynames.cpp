/*
 * String rules for the names of library entries, plus one small settings flag per mode. Comparison
 * reduces both names to upper-cased sort keys and walks them in parallel, while the shown name is
 * cut from the text as given. Both toggle functions go through the section lookup, so a mode
 * without a section reads as 0 and writes nothing.
 */
#include "library/librarynames.h"

#include "settings/settings.h"

namespace qrv::library {

bool IsAcceptableName(const QString& name)
{
    // The ".." test looks anywhere in the name, so "a..b" is refused too, while "a.b" passes.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
        // The category test adds the control characters from 0x80 to 0x9F to the ASCII ones.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

namespace {

QString sortPart(const QString& name)
{
    QString upper = name.toUpper();
    const qsizetype mark = upper.indexOf(QLatin1String("__"));
    // A mark at position 0 counts here, unlike in DisplayName: "__b" sorts as "B" but is shown
    // whole.
    if (mark >= 0)
        upper.remove(0, mark + 2);
    return upper;
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

int CompareNames(const QString& a, const QString& b)
{
    const QString x = sortPart(a);
    const QString y = sortPart(b);
    qsizetype i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (isDigit(x[i]) && isDigit(y[j])) {
            qsizetype ei = i, ej = j;
            while (ei < x.size() && isDigit(x[ei]))
                ++ei;
            while (ej < y.size() && isDigit(y[ej]))
                ++ej;
            // Whole numbers of any length: without leading zeros the longer
            // run is the larger number, runs of one length compare digit by digit.
            qsizetype si = i, sj = j;
            // Stops before the last digit, so "000" keeps one zero to compare instead of an empty
            // run.
            while (si + 1 < ei && x[si] == QLatin1Char('0'))
                ++si;
            while (sj + 1 < ej && y[sj] == QLatin1Char('0'))
                ++sj;
            // "10" against "9" is two digits against one, so the result is 1 without looking at
            // the digits.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (; si < ei; ++si, ++sj)
                if (x[si] != y[sj])
                    return x[si] < y[sj] ? -1 : 1;
            // Equal numbers resume behind the full runs, zeros included: "a07b" and "a7c" are
            // decided by B against C.
            i = ei;
            j = ej;
            continue;
        }
        if (x[i] != y[j])
            return x[i] < y[j] ? -1 : 1;
        ++i;
        ++j;
    }
    return 0;
}

QString DisplayName(const QString& name)
{
    QString shown = name;
    const qsizetype mark = shown.indexOf(QLatin1String("__"));
    if (mark > 0)
        shown.remove(0, mark + 2);
    // Searched after the prefix is gone, so "01__Oven.v2.cfg" becomes "Oven.v2".
    const qsizetype dot = shown.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        shown.truncate(dot);
    return shown;
}

QString ModeSectionName(int mode)
{
    switch (mode) {
    case 2: return QStringLiteral("Oven Configuration");
    case 3: return QStringLiteral("Oven Setup");
    case 4: return QStringLiteral("Probe Positions");
    case 5: return QStringLiteral("Oven Products");
    case 6: return QStringLiteral("Templates");
    case 7: return QStringLiteral("Profiles");
    case 13: return QStringLiteral("Tolerance");
    case 14: return QStringLiteral("Tarvel Curves");
    default: return {};
    }
}

int ReadBarToggle(int mode)
{
    const QString section = ModeSectionName(mode);
    return section.isEmpty() ? 0 : ReadSettingInt(section.toStdString(), "-1", 0);
}

void WriteBarToggle(int mode, int state)
{
    const QString section = ModeSectionName(mode);
    if (!section.isEmpty())
        WriteSettingInt(section.toStdString(), "-1", state);
}

}  // namespace qrv::library
