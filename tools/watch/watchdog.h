// The crash watchdog `watch`: what it reads from its command line, where it
// finds the run log of the program it watched, and the rescue of that log
// into the report folder.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace qrv::watch {

// "-pid:" + process id + one blank + the executable's path. The first five
// characters are skipped unread; the id is the run of decimal digits after
// them (0 when none); the path is everything after the first blank, blanks
// included.
struct CommandLine {
    bool hasBlank = false;
    unsigned pid = 0;
    std::string path;
};
CommandLine ParseCommandLine(const std::string& text);
// The program's arguments joined by single blanks, as one command line.
std::string JoinArguments(int argc, char** argv);

// The run logs that may be the watched program's: the name of the hour
// `watchStart` falls in, then of the hour before (the program names its log
// a moment before the watchdog starts).
std::vector<std::string> RunLogCandidates(const std::string& stateFolder, std::time_t watchStart, unsigned pid);

// Copies `log` into `reportFolder` as its name without ".txt", the suffix of
// `rescueUtc` and ".txt": never over a file that is there, never through a
// link. Then deletes the log. False, with nothing changed, when the log is
// missing or the name is taken.
bool RescueLog(const std::string& log, const std::string& reportFolder, const std::tm& rescueUtc,
               std::string& target);

// "Restart Crashed Application" under the per-user "Reporting" key: true
// unless stored as 0.
bool ReadRestartSetting();
void WriteRestartSetting(bool restart);

// The program run in place of the report sender when the environment
// variable QRV_REPORT_SENDER names one, else ZLM_Report beside watch.
std::string ReportSenderProgram();

}  // namespace qrv::watch
