/*
 * Finds the reports of a folder, compresses each into a pack beside it and deletes both once they
 * have been sent. GatherReports lists the folder, calls PackFile for each report and returns the
 * list that FinishReports later works from, so files that arrive in between are not touched.
 * HasPendingReports answers the cheaper question of whether there is anything to do, without
 * packing. The files themselves are the only state, so whatever is left over is found again by the
 * next gathering.
 */
#include "tools/ZLM_Report/reportpacks.h"

#include "platform/companion/companionpaths.h"

#include <bzlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace qrv::report {

namespace {

// The name must be longer than the ending, so a file called just ".txt" does not count as a
// report.
bool endsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

bool isRegularFile(const std::string& path)
{
    // lstat looks at the entry itself, so a link to a regular file is refused.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readWhole(const std::string& path, std::string& data)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The type is checked on the open descriptor, so the check and the reads concern the same file
    // even if the name is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    data.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir))
        names.emplace_back(e->d_name);
    ::closedir(dir);
    // GatherReports searches this list with binary_search, which needs it sorted.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool PackFile(const std::string& from, const std::string& to, std::string& error)
{
    std::string input;
    if (!readWhole(from, input)) {
        error = from + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    // Room as the bzip2 manual gives it: 1 % more than the input plus 600 bytes.
    std::string output(input.size() + input.size() / 100 + 601, '\0');
    // Goes in as the room available and comes back as the packed length. For 1000 bytes of input
    // the room is 1000 + 10 + 601 = 1611; the one byte over 600 makes up for the division rounding
    // down.
    unsigned int size = unsigned(output.size());
    const int rc = BZ2_bzBuffToBuffCompress(output.data(), &size, input.data(), unsigned(input.size()), 9, 0, 30);
    if (rc != BZ_OK) {
        error = from + ": bzip2 error " + std::to_string(rc);
        return false;
    }
    std::string temp;
    int fd = -1;
    std::random_device random;
    // Only a name already taken is worth another try with a new number; any other error would just
    // repeat, so it ends the loop.
    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
        temp = to + ".part" + std::to_string(random() % 1000000);
        fd = companion::CreatePrivateFile(temp);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = to + ": " + std::strerror(errno);
        return false;
    }
    const char* data = output.data();
    size_t left = size;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= size_t(n);
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete pack.
    ok = ok && ::fsync(fd) == 0;
    // Kept because close may change errno before the message is built.
    const int writeErrno = errno;
    // close stands on the left of && so that it runs even when writing failed.
    ok = ::close(fd) == 0 && ok;
    // rename replaces a link at `to` itself, never the file it points to.
    if (!ok || ::rename(temp.c_str(), to.c_str()) != 0) {
        error = to + ": " + std::strerror(ok ? errno : writeErrno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool HasPendingReports(const std::string& folder)
{
    for (const std::string& name : namesIn(folder))
        if ((endsWith(name, ".txt") || endsWith(name, ".txt.bz2")) && isRegularFile(folder + "/" + name))
            return true;
    return false;
}

std::vector<PendingReport> GatherReports(const std::string& folder, std::string& error)
{
    std::vector<PendingReport> reports;
    const std::vector<std::string> names = namesIn(folder);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        // "a.txt.bz2" does not end in ".txt", so a pack never takes this branch. A pack left from
        // an earlier try is written anew from its report.
        if (endsWith(name, ".txt") && isRegularFile(path)) {
            PendingReport r;
            r.report = path;
            r.pack = path + ".bz2";
            std::string why;
            r.packed = PackFile(r.report, r.pack, why);
            if (!r.packed && error.empty())
                error = why;
            reports.push_back(std::move(r));
        } else if (endsWith(name, ".txt.bz2") && isRegularFile(path) &&
                   !std::binary_search(names.begin(), names.end(), name.substr(0, name.size() - 4))) {
            // With "a.txt" and "a.txt.bz2" in the folder, the second name is passed over, as the
            // report's own entry covers it. "b.txt.bz2" alone is cut to "b.txt", which is not in
            // the list, so it is added with an empty report path.
            PendingReport r;
            r.pack = path;
            r.packed = true;
            reports.push_back(std::move(r));
        }
    }
    return reports;
}

void FinishReports(const std::vector<PendingReport>& reports, bool sent)
{
    if (!sent)
        return;
    for (const PendingReport& r : reports) {
        // This report was not in the mail, so it must survive for the next try.
        if (!r.packed)
            continue;
        if (!r.report.empty())
            ::unlink(r.report.c_str());
        ::unlink(r.pack.c_str());
    }
}

}  // namespace qrv::report
