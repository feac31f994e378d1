/*
 * Turns the readings of profile files into CSV text files. ExportToCsv opens a reader per source,
 * derives the target with ExportPathOf and hands both to WriteCsvExport, which writes the header
 * and then one row per reading through Output. Failures travel back as ready-made messages, and an
 * empty message means success.
 */
#include "shell/menu/csvexport.h"

#include "shell/client/readerclient.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

namespace qrv::shell {

namespace {

// Plain replacement of the first %s, so percent signs within the path are not taken for format
// codes.
std::string format(const char* pattern, const std::string& path)
{
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

// Writes whole buffers to a file descriptor; false on any failure.
class Output {
public:
    explicit Output(int fd) : m_fd(fd) {}
    ~Output()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool write(const std::string& text)
    {
        // The first failure sticks: later writes do nothing, and close reports it again.
        if (!m_ok)
            return false;
        const char* p = text.data();
        size_t left = text.size();
        while (left > 0) {
            // write may take only part of the buffer, so the loop goes on with the rest. A signal
            // that interrupts it is no failure, while a result of zero is, which keeps the loop
            // from spinning.
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_ok = false;
                return false;
            }
            p += n;
            left -= size_t(n);
        }
        return true;
    }
    bool close()
    {
        const int fd = m_fd;
        // Cleared before closing, so that the destructor does not close the same descriptor again.
        m_fd = -1;
        if (::close(fd) != 0)
            m_ok = false;
        return m_ok;
    }

private:
    int m_fd;
    bool m_ok = true;
};

}  // namespace

CsvSeparators UserCsvSeparators()
{
    CsvSeparators s;
    // Reads the environment into a locale object of its own and leaves the program's global locale
    // alone. If the locale cannot be created, the defaults "." and "," remain.
    if (locale_t l = newlocale(LC_NUMERIC_MASK, "", locale_t(0))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, l);
        if (radix && *radix)
            s.decimal = std::string(radix).substr(0, 4);
        freelocale(l);
    }
    s.list = s.decimal == "," ? ";" : ",";
    return s;
}

std::string ExportPathOf(const std::string& source)
{
    const size_t slash = source.find_last_of('/');
    const size_t dot = source.rfind('.');
    // Cases without an extension to replace: no dot, a dot only in a folder name, or a name that
    // starts with its only dot. So /a.b/run gives /a.b/run.csv and /a/.qrv gives /a/.qrv.csv,
    // while /a/run.v2.qrv gives /a/run.v2.csv. Without a slash, slash + 1 wraps to 0, which covers
    // a bare ".qrv".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return source + ".csv";
    return source.substr(0, dot) + ".csv";
}

std::string FormatTenths(double value, const std::string& decimal)
{
    if (!std::isfinite(value))
        value = 0;
    const long long tenths = std::llround(value * 10.0);
    const long long whole = tenths / 10;
    const long long digit = tenths % 10;
    // The sign comes from the tenths, because the whole part loses it below one: -0.5 gives -5
    // tenths, whole 0 and digit -5, so "-0.5". -0.04 rounds to 0 tenths and gets no sign.
    std::string text = tenths < 0 ? "-" : "";
    text += std::to_string(whole < 0 ? -whole : whole) + decimal + std::to_string(digit < 0 ? -digit : digit);
    return text;
}

std::string WriteCsvExport(IZLM_DataFile& reader, const std::string& exportPath, const CsvSeparators& sep)
{
    // A new file only: an existing one (or a link in its place) makes this fail.
    const int fd = ::open(exportPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return format("Failed to create export file '%s'", exportPath);
    Output out(fd);

    com::Variant v;
    float interval = 0;
    reader.get_varProfileAttribute(ZLM_SAMPLE_RATE, &v);
    if (const float* f = v.asR4())
        interval = *f;
    int32_t probes = 0, readings = 0;
    reader.get_varProfileAttribute(ZLM_NUMBER_OF_PROBES, &v);
    v.toInt32(probes);
    reader.get_varProfileAttribute(ZLM_NUMBER_OF_READINGS, &v);
    v.toInt32(readings);
    probes = std::max(0, probes);
    readings = std::max(0, readings);

    const long long intervalTenths = std::llround(double(interval) * 10.0);
    std::string header = ":version=2\n:units Temperature=Centegrade\n:units Time=mm:ss:hh\n";
    // The header has a fixed point whatever the user's separator: an interval of 0.5 gives 5
    // tenths and ":interval=0:0.5".
    header += ":interval=0:" + std::to_string(intervalTenths / 10) + "." + std::to_string(std::llabs(intervalTenths % 10)) + "\n";
    header += ":number of channels=" + std::to_string(probes) + "\n";
    header += ":number of readings=" + std::to_string(readings) + "\n";
    header += "\"\",\"Time\"";
    for (int32_t p = 0; p < probes; ++p) {
        com::BStr name;
        reader.get_strProbeName(p, &name);
        header += sep.list + "\"" + std::string(com::bstrText(name)) + "\"";
    }
    header += "\n";
    bool ok = out.write(header);

    // The readings probe by probe: one column of doubles each.
    std::vector<std::vector<double>> columns;
    // All columns are fetched before the first row, since a row needs a value from every probe.
    // One probe without an array of doubles drops all rows, and the file ends after the header.
    bool haveData = ok;
    for (int32_t p = 0; haveData && p < probes; ++p) {
        com::Variant data;
        if (reader.ProbeData(p, &data) != S_OK || !data.asArrayR8()) {
            haveData = false;
            break;
        }
        columns.push_back(data.asArrayR8()->elements());
    }
    if (haveData) {
        std::string line;
        for (int32_t r = 0; ok && r < readings; ++r) {
            // The time is computed from the unrounded interval, so rounding errors do not add up:
            // reading 3 at 0.5 is written as 1.5.
            line = "\"\",\"" + FormatTenths(double(r) * double(interval), sep.decimal) + "\"";
            for (const auto& column : columns) {
                line += sep.list;
                // A probe with fewer readings than announced leaves its cell empty, which keeps
                // the later columns in place.
                if (size_t(r) < column.size())
                    line += FormatTenths(column[size_t(r)], sep.decimal);
            }
            line += "\n";
            ok = out.write(line);
        }
    }
    // close stands first so that it runs even after a failed write; some write errors show up only
    // there.
    if (!out.close() || !ok)
        return format("Failed to export file '%s'. Please check diskspace...", exportPath);
    return {};
}

std::vector<std::string> ExportToCsv(const std::vector<std::string>& files, const CsvSeparators& separators)
{
    std::vector<std::string> problems;
    for (const std::string& source : files) {
        com::ComPtr<IZLM_DataFile> reader;
        int32_t error = -1;
        // `error` starts at -1, so a file counts as loaded only when the reader itself has set it
        // to 0.
        if (OpenProfile(source, reader, error) != S_OK || error != 0) {
            problems.push_back(format("Failed to load file '%s'", source));
            continue;
        }
        std::string message = WriteCsvExport(*reader, ExportPathOf(source), separators);
        if (!message.empty())
            problems.push_back(std::move(message));
    }
    return problems;
}

}  // namespace qrv::shell
