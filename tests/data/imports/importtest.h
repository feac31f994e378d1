// Set-up shared by the import tests: private settings and library folders,
// the English strings, and small helpers to write files byte by byte.
#pragma once

#include "data/profiledocument.h"
#include "platform/text/oledate.h"
#include "tests/data/library/librarytest.h"

#include <fstream>
#include <string>
#include <vector>

namespace importtest {

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Readings of probe n, as a caller of the profile sees them.
inline std::vector<qrv::ReadingWord> readings(CProfileDocument& profile, int n)
{
    qrv::ReadingWord* buffer = nullptr;
    std::vector<qrv::ReadingWord> out;
    if (!profile.AllocateProbe(n, buffer))
        return out;
    out.assign(buffer, buffer + profile.GetSampleCount());
    profile.FreeProbe(n, buffer, false);
    return out;
}

// The profile's own probe layout; a profile read from a file without a
// stored layout path attaches its copy first.
inline CProbeDocument* layoutOf(CProfileDocument& profile)
{
    if (!profile.GetProbeDocument())
        profile.AttachLink(CTemplateDocument::kLinkProbe, {});
    return profile.GetProbeDocument();
}

inline CProductDocument* paintOf(CProfileDocument& profile)
{
    if (!profile.GetOwnProductDocument())
        profile.AttachLink(CTemplateDocument::kLinkProduct, {});
    return profile.GetOwnProductDocument();
}

inline std::string probeName(CProfileDocument& profile, int n)
{
    std::string name;
    if (CProbeDocument* layout = layoutOf(profile))
        layout->GetProbeName(n, name);
    return name;
}

inline std::string infoText(CProfileDocument& profile, int n)
{
    std::string text;
    profile.GetInfoText(n, text, true);
    return text;
}

// An OLE date from its parts.
inline double date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    qrv::CivilTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return qrv::toOleDate(t);
}

}  // namespace importtest
