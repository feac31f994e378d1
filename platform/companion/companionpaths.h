// Folders and files the main program and its companion programs share.
//
// Everything a user's runs leave behind lives in that user's own state
// folder, $XDG_STATE_HOME/<product> (~/.local/state/<product> when the
// variable is not set): the program's run logs, and the folder "Reports"
// where the crash watchdog puts rescued logs for the report sender. Both
// folders are private (mode 0700) and never links; files in them are
// created without following links and without overwriting.
#pragma once

#include <ctime>
#include <string>

namespace qrv::companion {

// The product name used for the folders when the identity library gave none.
inline constexpr const char kDefaultProduct[] = "Curaval";

// $XDG_STATE_HOME/<product>, created with mode 0700 when missing. Empty when
// it cannot be had: no home, or the path exists as something other than a
// directory of this user (a link, a file, another user's folder).
std::string UserStateFolder(const std::string& product);
// <state folder>/Reports under the same rules.
std::string ReportFolder(const std::string& product);
// Creates `path` (mode 0700) or accepts it when it is a real directory owned
// by this user, and takes group and other rights away. False otherwise.
bool EnsurePrivateFolder(const std::string& path);

// Creates a new file for writing, mode 0600: never through a link, never
// over an existing file (O_EXCL). -1 with errno set on failure.
int CreatePrivateFile(const std::string& path);
// Copies `from` into the new file `to` (CreatePrivateFile), synced to disk.
// False, with nothing left at `to`, when any step fails; an existing `to`
// is never touched.
bool CopyToNewFile(const std::string& from, const std::string& to);

// The run log's file name: "Curaval %3.3d.%2.2u.%u.txt" from the day of the
// year (0 for 1 January), the hour of `local` and the process id.
std::string RunLogFileName(const std::tm& local, unsigned pid);
// The suffix of a rescued log, from the UTC time of the rescue:
// "-HHMMSS-DDMMYYYY". One form for every language, so two rescues of a
// log in the same hour get different names.
std::string RescuedLogSuffix(const std::tm& utc);

// The folder where the identity and language libraries are found: the
// program's own folder when it holds them, else the folder of the
// installed program.
std::string ModuleFolder();
// A companion program by file name: in the program's own folder (the build
// tree, or an installation that keeps everything together), else in the
// folder the install rules put the companions in. Empty when neither holds
// an executable of that name.
std::string FindCompanionProgram(const std::string& fileName);

}  // namespace qrv::companion
