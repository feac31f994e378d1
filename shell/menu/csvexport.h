// "Export": each selected file to a comma-separated text file beside it,
// with the extension ".csv" in place of its own. An existing file is never
// overwritten.
#pragma once

#include "shell/reader/zlm_datafile.h"

#include <string>
#include <vector>

namespace qrv::shell {

struct CsvSeparators {
    std::string list = ",";
    std::string decimal = ".";
};

// The user's separators: the decimal separator of the user's numeric
// locale (LC_ALL, LC_NUMERIC, LANG), and ";" as the list separator where
// the decimal separator is a comma, else ",".
CsvSeparators UserCsvSeparators();

// The export path of a source: its folder and base name with ".csv".
std::string ExportPathOf(const std::string& source);

// A number rounded to the nearest tenth: its whole part with its sign, the
// decimal separator and the tenths digit ("-3,8"; a value that rounds to
// zero is written without a sign).
std::string FormatTenths(double value, const std::string& decimal);

// Writes the export of a reader that has read its file; an empty text on
// success, else the message for the user.
std::string WriteCsvExport(IZLM_DataFile& reader, const std::string& exportPath, const CsvSeparators& separators);

// Exports every file in turn (a failing file does not stop the others);
// the messages of the files that failed.
std::vector<std::string> ExportToCsv(const std::vector<std::string>& files, const CsvSeparators& separators);

}  // namespace qrv::shell
