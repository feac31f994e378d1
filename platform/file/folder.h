// Folders held open by their descriptor, files written into them through that
// descriptor, and the lock under which a save checks and replaces its file.
#pragma once

#include "platform/file/file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qrv {

// A folder held open by its descriptor: files made through it land in the
// folder that was opened, whatever is done to its path meanwhile (renamed,
// swapped for a link).
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Opens `base` (links followed: it is the user's own setting) and below
    // it each name of `relative` in turn without following a link, making the
    // names that are missing when `create`. False with the system's error in
    // lastError() and the path that failed in failedPath().
    bool open(const std::filesystem::path& base, const std::filesystem::path& relative, bool create);
    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    int lastError() const { return m_lastError; }
    const std::filesystem::path& failedPath() const { return m_failed; }
    // The path the folder was opened by, and where it is now (its path moves
    // with a rename).
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path currentPath() const;
    // The names of its entries.
    std::vector<std::string> names() const;

private:
    void close();
    int m_fd = -1;
    int m_lastError = 0;
    std::filesystem::path m_path;
    std::filesystem::path m_failed;
};

// Writes the file `name` (a plain name) of an open folder as AtomicFile does a
// path: a temporary file made beside it (never through a link), synced and
// renamed over it on commit(), all through the folder's descriptor, so the
// file lands in that folder or nowhere. The folder outlives this object.
class FolderFile {
public:
    FolderFile(const Folder& folder, const std::string& name);  // throws FileError
    ~FolderFile();
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;
    File& file() { return m_file; }
    void commit();  // throws FileError

private:
    int m_dirFd;
    std::string m_name, m_tempName;
    std::filesystem::path m_target;
    File m_file;
    int m_fd = -1;  // the temporary file, locked while it is written
    bool m_done = false;
};

// Held while a save checks the file it is about to replace and replaces it,
// so that two programs saving one file cannot both find it unchanged and both
// replace it: an exclusive lock on the folder the file stands in, waited for.
// Where the folder cannot be opened or locked the save goes on unlocked.
class ReplaceLock {
public:
    explicit ReplaceLock(const std::filesystem::path& target);
    ~ReplaceLock() { release(); }
    ReplaceLock(const ReplaceLock&) = delete;
    ReplaceLock& operator=(const ReplaceLock&) = delete;
    bool locked() const { return m_fd >= 0; }
    void acquire();  // again, after release()
    void release();

private:
    std::filesystem::path m_folder;
    int m_fd = -1;
};

}  // namespace qrv
