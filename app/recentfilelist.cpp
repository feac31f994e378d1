/*
 * Keeps recently used paths in an array of fixed size, where an empty string marks a free place,
 * and turns them into settings entries and menu texts. Add makes a path absolute and MakeRoomAtTop
 * shifts the entries to put it first. The download list repeats each shift on a parallel array of
 * dates, so one index must mean the same download in both. The constructors leave the lists empty:
 * ReadList fills them from the settings, and changes reach the settings only through WriteList.
 */
#include "app/recentfilelist.h"

#include "data/documenttype.h"
#include "platform/text/oledate.h"
#include "platform/text/userdate.h"
#include "settings/settings.h"
#include "settings/units.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The entry name: the format with its "%d" replaced by the number.
std::string EntryName(const std::string& format, int number)
{
    // Only the first "%d" is replaced: "File%d" with 3 gives "File3". A format without it comes
    // back unchanged.
    std::string name = format;
    const size_t at = name.find("%d");
    if (at != std::string::npos)
        name.replace(at, 2, std::to_string(number));
    return name;
}

// Gives one spelling to a path so that IndexOf can compare plain text: "/a/./b/../c" becomes
// "/a/c". The normalising is textual and follows no symbolic links. If the absolute path cannot be
// formed, the input is kept as it is.
std::string Absolute(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// Library folder setting of a document extension; -1 for other files.
int LibraryOfExtension(const std::string& path)
{
    switch (GetDocumentIndexFromExtension(path)) {
    case 0:
    case 1: return 0;  // ovens and their set-ups
    case 2: return 1;  // probe layouts
    case 3: return 3;  // paint types
    case 4: return 4;  // templates
    case 5: return 7;  // tolerance bands
    case 6: return 6;  // reference cure curves
    case 7: return 8;  // profiles
    default: return -1;
    }
}

}  // namespace

// For "/data/ovens/line1/run.txt", 25 characters, a length of 20 gives "/data/.../run.txt", 12
// gives ".../run.txt" and 10 gives "run.txt". The file name is never cut, so the result can be
// longer than the length asked for.
std::string AbbreviatePath(const std::string& path, int length)
{
    if (int(path.size()) <= length)
        return path;
    const size_t lastSep = path.find_last_of('/');
    const std::string name = lastSep == std::string::npos ? path : path.substr(lastSep + 1);
    // The first folder (with its separator) is kept when it fits with the name.
    const size_t firstSep = path.find('/', path[0] == '/' ? 1 : 0);
    // If both separators are the same one, no folder lies between them and there is nothing to
    // replace by dots.
    if (firstSep != std::string::npos && firstSep < lastSep) {
        const std::string head = path.substr(0, firstSep + 1);
        if (int(head.size() + 4 + name.size()) <= length)
            return head + ".../" + name;
    }
    if (int(name.size()) + 4 <= length)
        return ".../" + name;
    return name;
}

namespace {

// An automation date through strftime in the user's locale (stored), or as
// the chosen language writes dates (shown).
std::string FormatOleDate(double oleDate, const char* format, bool shown = false)
{
    const qrv::CivilTime t = qrv::fromOleDate(oleDate);
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // Day 0 gives 11 % 7 = 4, a Thursday counted from Sunday as 0, which fits days counted from 1
    // January 1970. Adding 11 also keeps a negative remainder above zero: day -1 gives 10 % 7 = 3.
    tm.tm_wday = int((qrv::daysFromCivil(t.year, t.month, t.day) % 7 + 11) % 7);
    if (shown)
        return qrv::FormatDisplayDate(tm, format);
    char buffer[160];
    // strftime returns 0 when the text does not fit the buffer, and the result is then empty.
    const size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

}  // namespace

// WriteList of the download list stores dates in this form, and its ReadList reads them back
// through ParseLocaleDateTime.
std::string FormatLocaleDateTime(double oleDate) { return FormatOleDate(oleDate, "%x %X"); }

double ParseLocaleDateTime(const std::string& text)
{
    double date = 0;
    if (text.empty() || !qrv::ParseUserDateTime(text, date))
        return 0;
    return date;
}

// At least one place is made even for a size of zero or less, because MakeRoomAtTop writes to the
// first place without a check.
CQRVRecentFileList::CQRVRecentFileList(int start, std::string section, std::string entryFormat, int size,
                                       int displayLength)
    : m_nStart(start),
      m_strSection(std::move(section)),
      m_strEntryFormat(std::move(entryFormat)),
      m_nMaxDisplayLength(displayLength),
      m_arrNames(size_t(std::max(size, 1)))
{
}

// The comparison is exact, including upper and lower case. Free places are skipped, so an empty
// path is never found.
int CQRVRecentFileList::IndexOf(const std::string& path) const
{
    for (size_t i = 0; i < m_arrNames.size(); ++i)
        if (!m_arrNames[i].empty() && m_arrNames[i] == path)
            return int(i);
    return -1;
}

// With A, B, C, D in the list, adding C shifts from place 2 and gives C, A, B, D; adding E shifts
// from place 3 and drops D. The path must not refer to an entry of the list itself, since the
// shift overwrites entries before the path is stored.
int CQRVRecentFileList::MakeRoomAtTop(const std::string& path)
{
    int at = IndexOf(path);
    if (at < 0)
        at = GetSize() - 1;
    for (int i = at; i > 0; --i)
        m_arrNames[size_t(i)] = m_arrNames[size_t(i - 1)];
    m_arrNames[0] = path;
    return at;
}

void CQRVRecentFileList::Add(const std::string& pathIn)
{
    const std::string path = Absolute(pathIn);
    if (!path.empty())
        MakeRoomAtTop(path);
}

void CQRVRecentFileList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_arrNames.erase(m_arrNames.begin() + index);
    // A free place at the end restores the fixed size and keeps the used entries together at the
    // front.
    m_arrNames.emplace_back();
}

// Both paths are taken as given, without Absolute, so the old one must be spelled as the list
// holds it.
void CQRVRecentFileList::Rename(const std::string& oldPath, const std::string& newPath)
{
    for (auto& name : m_arrNames)
        if (!name.empty() && name == oldPath)
            name = newPath;
}

void CQRVRecentFileList::ReadList()
{
    for (int i = 0; i < GetSize(); ++i)
        m_arrNames[size_t(i)] = qrv::ReadSettingString(m_strSection, EntryName(m_strEntryFormat, i + 1));
}

void CQRVRecentFileList::WriteList() const
{
    for (int i = 0; i < GetSize(); ++i) {
        const std::string name = EntryName(m_strEntryFormat, i + 1);
        // An empty entry is written only over a stored text. This clears what a removed file left
        // behind without creating settings for places never used.
        if (!m_arrNames[size_t(i)].empty() || !qrv::ReadSettingString(m_strSection, name).empty())
            qrv::WriteSettingString(m_strSection, name, m_arrNames[size_t(i)]);
    }
}

std::string CQRVRecentFileList::GetDisplayName(int index, const std::string& currentFolder) const
{
    if (index < 0 || index >= GetSize())
        return {};
    const std::string& path = m_arrNames[size_t(index)];
    if (path.empty())
        return {};
    const int library = LibraryOfExtension(path);
    if (library >= 0) {
        std::string folder;
        qrv::GetFolderSetting(library, folder);
        // The path must be longer than the folder and begin with it. The remainder goes behind a
        // token such as "$4$" for library 4, which is then expanded; this text is not shortened to
        // the display length.
        if (!folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0) {
            std::string text = "$" + std::to_string(library) + "$" + path.substr(folder.size());
            qrv::ExpandResourceToken(text, true);
            return text;
        }
    }
    std::string shown = path;
    if (!currentFolder.empty() && path.compare(0, currentFolder.size(), currentFolder) == 0)
        shown = path.substr(currentFolder.size());
    return AbbreviatePath(shown, m_nMaxDisplayLength);
}

std::vector<std::string> CQRVRecentFileList::MenuTexts(const std::string& currentFolder) const
{
    std::vector<std::string> texts;
    if (m_arrNames.empty() || m_arrNames[0].empty())
        return texts;
    for (int i = 0; i < GetSize(); ++i) {
        const std::string name = GetDisplayName(i, currentFolder);
        // Used entries lie together at the front, so the first empty name ends the menu, and each
        // text keeps the index of its entry.
        if (name.empty())
            break;
        std::string escaped;
        for (char c : name) {
            escaped += c;
            if (c == '&')
                escaped += '&';
        }
        // Indexes 0 to 8 give "&1" to "&9", 9 gives "&0" and 10 gives "&1" again; later items get
        // no number. The prefix is added after the doubling so that its own "&" still marks the
        // access key.
        if (i <= 10)
            escaped = "&" + std::to_string((i + 1) % 10) + " " + escaped;
        texts.push_back(std::move(escaped));
    }
    return texts;
}

// The base class is constructed first, so the dates take the final size of the names.
CRecentDownloadList::CRecentDownloadList(int start, std::string section, std::string entryFormat,
                                         std::string dateFormat, int size, int displayLength)
    : CQRVRecentFileList(start, std::move(section), std::move(entryFormat), size, displayLength),
      m_strDateFormat(std::move(dateFormat)),
      m_arrDates(m_arrNames.size(), 0.0)
{
}

void CRecentDownloadList::Add(const std::string& pathIn, double date)
{
    const std::string path = Absolute(pathIn);
    if (path.empty())
        return;
    // The dates must shift from the same place as the names: for 2, dates 1 and 0 move down before
    // the new one is stored. A path added again takes the new date.
    const int at = MakeRoomAtTop(path);
    for (int i = at; i > 0; --i)
        m_arrDates[size_t(i)] = m_arrDates[size_t(i - 1)];
    m_arrDates[0] = date;
}

// Not virtual, so it has to be called on this class for the dates to move with the names.
void CRecentDownloadList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    CQRVRecentFileList::Remove(index);
    m_arrDates.erase(m_arrDates.begin() + index);
    m_arrDates.push_back(0.0);
}

void CRecentDownloadList::ReadList()
{
    CQRVRecentFileList::ReadList();
    for (int i = 0; i < GetSize(); ++i)
        m_arrDates[size_t(i)] = ParseLocaleDateTime(qrv::ReadSettingString(m_strSection, EntryName(m_strDateFormat, i + 1)));
}

void CRecentDownloadList::WriteList() const
{
    CQRVRecentFileList::WriteList();
    for (int i = 0; i < GetSize(); ++i)
        if (m_arrDates[size_t(i)] != 0)
            qrv::WriteSettingString(m_strSection, EntryName(m_strDateFormat, i + 1),
                                    FormatLocaleDateTime(m_arrDates[size_t(i)]));
}

std::string CRecentDownloadList::GetDisplayName(int index, const std::string& currentFolder) const
{
    std::string name = CQRVRecentFileList::GetDisplayName(index, currentFolder);
    // The base returns an empty name for an index out of range, so this test also guards the
    // access to the dates.
    if (name.empty() || m_arrDates[size_t(index)] == 0)
        return name;
    return name + "\n" + FormatOleDate(m_arrDates[size_t(index)], "%X, %d %B %Y", true);
}
