// Helpers of the live profile that the document container builds from a
// connected logger: its name, its template and its sample capacity.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class CDataloggerCom;

// Samples a live profile holds when no template tells the oven's length.
constexpr int32_t kDefaultLiveCapacity = 216000;

// The stored name of a live profile: "$8$" + relative folder (with a '\'
// added) + serial + " @ yyyymmdd #hh.mm.ss.qrv". The relative folder and the
// serial part become safe path components.
std::string LiveProfileName(const std::string& relativeDir, int32_t serial, const std::tm& local);
// The time stamp part "@ yyyymmdd #hh.mm.ss".
std::string LiveTimeStamp(const std::tm& local);
// The template path setting, unexpanded: "TemplateToUse" (leading blanks
// removed), else "logger"/"template", else "$4$default.tem".
std::string LiveTemplateSetting();
// Samples needed to pass the oven at the set-up's line speed plus one
// hour: 1000 x ((L x 60 / v) + 60) x 60 / interval with L in mm and v in mm
// per hour. The default capacity when the template cannot be read, the line
// speed or the interval is not positive, or the result does not fit.
int32_t LiveCapacityFromTemplate(const std::string& templatePath, int32_t intervalMs);
int32_t LiveCapacity(int64_t ovenLengthMm, int64_t lineSpeedMmPerHour, int32_t intervalMs);
