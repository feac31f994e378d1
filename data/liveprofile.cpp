#include "data/liveprofile.h"

#include "data/documenttype.h"
#include "data/librarypath.h"
#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "data/templatedocument.h"
#include "settings/settings.h"

#include <cstdio>

std::string LiveTimeStamp(const std::tm& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "@ %ld%2.2d%2.2d #%2.2u.%2.2u.%2.2u", long(t.tm_year + 1900), t.tm_mon + 1,
                  t.tm_mday, unsigned(t.tm_hour), unsigned(t.tm_min), unsigned(t.tm_sec));
    return buf;
}

std::string LiveProfileName(const std::string& relativeDir, int32_t serial, const std::tm& local)
{
    std::string name = "$8$";
    // Each folder of the relative path is kept inside the profiles folder.
    std::string dir;
    size_t pos = 0;
    while (pos < relativeDir.size()) {
        size_t end = relativeDir.find_first_of("\\/", pos);
        if (end == std::string::npos)
            end = relativeDir.size();
        const std::string part = relativeDir.substr(pos, end - pos);
        if (!part.empty())
            dir += qrv::SafePathComponent(part) + "\\";
        pos = end + 1;
    }
    name += dir;
    name += qrv::SafePathComponent(std::to_string(serial) + " " + LiveTimeStamp(local)) + ".qrv";
    return name;
}

std::string LiveTemplateSetting()
{
    std::string path = qrv::ReadSettingString("ExpressDownload", "TemplateToUse", "");
    const size_t first = path.find_first_not_of(" \t");
    path = first == std::string::npos ? std::string() : path.substr(first);
    if (path.empty())
        path = qrv::ReadSettingString("logger", "template", "$4$default.tem");
    if (path.empty())
        path = "$4$default.tem";
    return path;
}

int32_t LiveCapacity(int64_t ovenLengthMm, int64_t lineSpeedMmPerHour, int32_t intervalMs)
{
    // A stopped line or a missing interval gives no estimate.
    if (lineSpeedMmPerHour <= 0 || intervalMs <= 0 || ovenLengthMm < 0)
        return kDefaultLiveCapacity;
    const double minutes = double(ovenLengthMm) * 60.0 / double(lineSpeedMmPerHour) + 60.0;
    const double samples = 1000.0 * minutes * 60.0 / intervalMs;
    if (!(samples >= 1) || samples > 2147483647.0)
        return kDefaultLiveCapacity;
    return int32_t(samples);
}

int32_t LiveCapacityFromTemplate(const std::string& templatePath, int32_t intervalMs)
{
    std::string path = templatePath;
    qrv::ExpandResourceToken(path, false);
    CTemplateDocument templ;
    if (path.empty() || !templ.Open(path, kDocTemplate))
        return kDefaultLiveCapacity;
    COvenSetupDocument* setup = templ.GetOvenSetupDocument();
    COvenDocument* oven = templ.GetOvenDocument();
    if (!setup || !oven)
        return kDefaultLiveCapacity;
    const int n = oven->GetZoneCount();
    const int64_t length = oven->GetZoneLengthSum(n) + oven->GetZoneLength(n);
    return LiveCapacity(length, setup->GetLineSpeed(), intervalMs);
}
