// Import of the first-generation logger's older PC software database: one
// profile file per batch (tables tblSequence, tblData, tblLimits) and one
// paint type file per paint type (tblPainttype). The tables come through the
// table-source interface; rows are filtered and ordered here, so nothing
// found in the database ever becomes part of a query.
#pragma once

#include "data/access/tablesource.h"

#include <cstdint>
#include <string>
#include <vector>

class CProfileDocument;

namespace qrv {

// Where the import shows what it is doing (the dialog's progress text).
class IImportProgress {
public:
    virtual ~IImportProgress() = default;
    virtual void ShowProgress(const std::string& text) = 0;
};

struct RiloImportOptions {
    bool importPaintTypes = true;
    bool importBatches = true;
    std::string targetFolder;     // profiles; ends with a separator or not
    std::string paintTypeFolder;  // paint types (folder setting 3 by default)
    std::string templatePath;     // applied to every profile when not empty
    // Size of the database file in bytes: no batch has more samples than
    // that (every row takes room in the file). 0: the rows of tblData bound them.
    uint64_t databaseSize = 0;
};

struct RiloImportReport {
    std::vector<std::string> profiles;    // files written, new or in place of an older one
    std::vector<std::string> paintTypes;  // files written, new or in place of an older one
    std::vector<std::string> replaced;    // of those written, the ones that took an older file's place
    std::vector<std::string> kept;        // older files left as they were, the import written beside them
    std::vector<std::string> failed;      // files that could not be saved
    std::vector<std::string> problems;    // tables that could not be read, with the reason
};

// Imports what is asked. Before anything is written the user is asked once
// whether files of the same names that exist already are replaced (each
// atomically); when not, or when nobody can be asked, they are kept and the
// new file takes the next free name "name (2).ext". A file written by this
// import is never replaced by a later row of it. Problems are shown to the
// user (through the message services) and listed in the report.
RiloImportReport ImportRiloSoftDatabase(access::TableSource& database, const RiloImportOptions& options,
                                        IImportProgress* progress);

// What an import did, for the user: the names of the files written,
// replaced, kept and not saved, a few of each.
std::string RiloImportSummary(const RiloImportReport& report);

}  // namespace qrv
