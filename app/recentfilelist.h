// The two most-recently-used lists of the program: the files opened
// (section "Recent File List") and the profiles written by downloads
// (section "Recent Download List", each with the date of its download).
// Both keep absolute paths, newest first, in the per-user settings as
// "File1", "File2", ... and show library files by their library's name.
#pragma once

#include <string>
#include <vector>

// Command ids of the two menus.
enum : int {
    ID_FILE_MRU_FILE1 = 57616,
    ID_FILE_MRU_LAST = 57631,
    ID_DOWNLOAD_MRU_FIRST = 33024,
    ID_DOWNLOAD_MRU_LAST = 33039,
};

class CQRVRecentFileList {
public:
    CQRVRecentFileList(int start, std::string section, std::string entryFormat, int size, int displayLength = 30);
    virtual ~CQRVRecentFileList() = default;

    int GetSize() const { return int(m_arrNames.size()); }
    const std::string& operator[](int i) const { return m_arrNames[size_t(i)]; }

    // The path made absolute; an entry already there moves to the top,
    // otherwise every entry moves down one place and the last falls out.
    virtual void Add(const std::string& path);
    void Remove(int index);
    // Replaces every entry equal to the old path.
    void Rename(const std::string& oldPath, const std::string& newPath);

    virtual void ReadList();
    virtual void WriteList() const;

    // The menu text of entry i without its number; empty for an empty entry.
    // A library file inside its library folder shows as the library's name
    // and its path there; other paths are shortened to the display length.
    virtual std::string GetDisplayName(int index, const std::string& currentFolder) const;

    // The menu items the list puts at its placeholder: "&1 " ... "&9 ", "&0 ",
    // "&1 " before the first eleven display names, "&" doubled in the names.
    // Empty while the first entry is empty (the placeholder then shows
    // disabled).
    std::vector<std::string> MenuTexts(const std::string& currentFolder) const;
    int FirstCommand() const { return m_nStart; }

protected:
    int IndexOf(const std::string& path) const;
    // Puts the path on top (moving it up when it is there, else pushing the
    // others down); the place it came from, or the last place.
    int MakeRoomAtTop(const std::string& path);

    int m_nStart;
    std::string m_strSection;
    std::string m_strEntryFormat;
    int m_nMaxDisplayLength;
    std::vector<std::string> m_arrNames;
};

class CRecentDownloadList : public CQRVRecentFileList {
public:
    CRecentDownloadList(int start, std::string section, std::string entryFormat, std::string dateFormat, int size,
                        int displayLength = 30);

    // Adds with the date of the download (automation date; 0 none).
    void Add(const std::string& path, double date);
    void Add(const std::string& path) override { Add(path, 0.0); }
    void ReadList() override;
    void WriteList() const override;
    std::string GetDisplayName(int index, const std::string& currentFolder) const override;
    double GetDate(int index) const { return m_arrDates[size_t(index)]; }
    void Remove(int index);

private:
    std::string m_strDateFormat;
    std::vector<double> m_arrDates;
};

// Shortens a path to at most `length` characters the way file menus do: the
// file name is kept, folders between the first and the name become "...".
std::string AbbreviatePath(const std::string& path, int length);
// A date and time as text in the user's locale, and back (0 when the text
// is not a date).
std::string FormatLocaleDateTime(double oleDate);
double ParseLocaleDateTime(const std::string& text);
