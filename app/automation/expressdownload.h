// "Download Express": every run the logger holds is downloaded without a
// dialog, through the same logger object automation clients get, with the
// settings of the options page "Download Express", and each profile written
// is printed by a print start of the program.
#pragma once

#include "app/automation/automation.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace qrv::automation {

// The in-process owner name of the logger link during an express download.
inline constexpr const char kExpressClient[] = "#express";

// Asks for a profile file to be printed; the program's own: "<program> -p
// FILE" started on its own, in the file's folder (the running program when
// none is named).
using PrintRequest = std::function<void(const std::string& path)>;
void PrintThroughProgram(const std::string& path, const std::string& program = {});
// The print request the command uses (tests replace it).
PrintRequest& ExpressPrintRequest();

// Section "ExpressDownload" of the settings.
struct ExpressSettings {
    int overwrite = 0;  // 0: existing files are downloaded again
    std::string relativeDir;
    std::string operatorName;
    std::string templateToUse;
    static ExpressSettings Read();
};

// Runs the command over `application`'s logger object; `window` owns the
// messages. The files printed.
std::vector<std::string> RunExpressDownload(IApplication& application, QWidget* window,
                                            const PrintRequest& print);

}  // namespace qrv::automation
