// The reports waiting in the report folder and their bzip2 packs.
//
// A report is a "*.txt" file of the folder (a regular file, never a link);
// its pack is the same path with ".bz2" appended. A pack whose report is
// gone (left by an earlier run) is sent as it is.
#pragma once

#include <string>
#include <vector>

namespace qrv::report {

struct PendingReport {
    std::string report;  // empty for a pack left alone
    std::string pack;
    bool packed = false;  // the pack is written and on disk
};

// Packs `from` into a new file `to` with bzip2 (block size 9): written to a
// temporary file of the folder, synced, then renamed over `to`, so a pack
// is either whole or not there. False, with a reason, when it failed.
bool PackFile(const std::string& from, const std::string& to, std::string& error);

// Whether the folder holds a report or a pack left alone.
bool HasPendingReports(const std::string& folder);

// Packs every report of the folder and lists it with the packs left alone,
// in name order. Reports that could not be packed are listed unpacked, with
// the first reason in `error`.
std::vector<PendingReport> GatherReports(const std::string& folder, std::string& error);

// After a send: when it went out, each report whose pack was written is
// deleted with its pack (a report that could not be packed stays); when it
// did not, everything stays for the next try.
void FinishReports(const std::vector<PendingReport>& reports, bool sent);

}  // namespace qrv::report
