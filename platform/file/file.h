// Files with errors that carry the operating system's error number, and the
// atomic save every document uses: write a temporary file in the target's
// folder, sync it, rename it over the target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qrv {

class FileError : public std::runtime_error {
public:
    FileError(int osError, std::string path, const std::string& what);
    int osError() const { return m_osError; }
    const std::string& path() const { return m_path; }

private:
    int m_osError;
    std::string m_path;
};

class File {
public:
    enum Mode {
        Read,       // existing file, read only
        Write,      // create or truncate, write only
        ReadWrite,  // existing file, read and write
    };

    File() = default;
    File(const std::filesystem::path& path, Mode mode);  // throws FileError
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens without throwing; false with errno kept in lastError().
    bool open(const std::filesystem::path& path, Mode mode);
    bool isOpen() const { return m_fd >= 0; }
    // The open file's descriptor (-1 when closed), for asking the system
    // about this very file (its size now, a mapping); the File keeps it.
    int descriptor() const { return m_fd; }
    void close();
    int lastError() const { return m_lastError; }
    const std::filesystem::path& path() const { return m_path; }
    // The name to show the user for this file: its path, or for the temporary
    // file of a save the file being saved.
    const std::filesystem::path& displayPath() const { return m_displayPath.empty() ? m_path : m_displayPath; }
    void setDisplayPath(const std::filesystem::path& path) { m_displayPath = path; }

    uint64_t length() const;               // throws FileError
    uint64_t position() const { return m_pos; }
    void seek(uint64_t position);          // throws FileError
    size_t read(void* buffer, size_t count);   // short only at the end; throws FileError
    void write(const void* buffer, size_t count);  // all or throws FileError
    void flush();                          // throws FileError
    void sync();                           // flush and fsync; throws FileError

private:
    void fillBuffer();
    void flushWrite();

    int m_fd = -1;
    int m_lastError = 0;
    Mode m_mode = Read;
    std::filesystem::path m_path;
    std::filesystem::path m_displayPath;
    uint64_t m_pos = 0;  // logical position for the caller
    // One buffer, used for reading or for writing, never both at once.
    static constexpr size_t kBufferSize = 1 << 16;
    static constexpr size_t kSmallReadAhead = 1 << 12;
    char* m_buf = nullptr;
    size_t m_bufStart = 0;  // for reading: valid bytes [m_bufStart, m_bufEnd)
    size_t m_bufEnd = 0;
    // Bytes the next refill asks for: after a read large enough to bypass the
    // buffer, a small refill, so that the bytes of a following large read are
    // not copied twice; it doubles back to the buffer's size with each refill.
    size_t m_readAhead = kBufferSize;
    bool m_writing = false;
};

// Writes a file so that the target is either the old file or the complete new
// one: the content goes to a temporary file in the same folder, which is synced
// and renamed over the target on commit(). Destroyed without commit(), the
// temporary file is removed and the target is untouched.
// Writes a file crash-safely: into a temporary file beside it, synced and
// renamed over it on commit. A target that is a symbolic link is written
// where the link points (the link stays a link). A target without write
// permission is refused (EACCES, with the target's path); a temporary file
// that cannot be created fails with the temporary file's path. Temporary files
// that an earlier save of the same target left behind (it was killed) are
// removed; those another program is writing at the time are left alone.
class AtomicFile {
public:
    explicit AtomicFile(const std::filesystem::path& target);  // throws FileError
    const std::filesystem::path& target() const { return m_target; }
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    File& file() { return m_file; }
    const std::filesystem::path& temporaryPath() const { return m_temp; }
    void commit();  // throws FileError; the target then holds the new content

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    File m_file;
    int m_lockFd = -1;  // the temporary file, locked while this save writes it
    bool m_done = false;
};

// The file a save of `path` writes: `path` itself, or where the chain of
// symbolic links starting at it ends (also when that file does not exist yet).
std::filesystem::path resolveSaveTarget(const std::filesystem::path& path);

// True when `path` exists and must not be written: no write permission for
// this process, or (also for the superuser) no write bit at all.
bool isWriteProtected(const std::filesystem::path& path);

// True for an existing regular file (a link is followed only to a regular file).
bool isRegularFile(const std::filesystem::path& path);

// Why `path` cannot be opened as a regular file, without throwing: 0 for a
// regular file, EISDIR for a folder, EINVAL for a device, pipe or socket, or
// what the system said when it examined the path (ENOENT for a missing file
// or a dangling link, ELOOP for a loop of links, EACCES for a folder that may
// not be entered, ...).
int whyNotRegularFile(const std::filesystem::path& path);

// Whether anything exists at `path` (a link is followed), without throwing.
bool pathExists(const std::filesystem::path& path);

}  // namespace qrv
