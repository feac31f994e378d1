// Pieces shared by the importers of older data: the program's own name and
// version that every imported profile records, the automatic result column
// an imported limit becomes, and file names that never replace a file that
// is already there.
#pragma once

#include <cstdint>
#include <string>

class CProfileDocument;

namespace qrv {

// Info texts 9 and 10 of the profile: the product title (without the user
// level) and the version text, as the application's profile command services
// give them (CSrcDoc::SetProfileCommandUi); empty without an application.
void StoreProgramIdentity(CProfileDocument& profile);

// Appends an automatic time-above column to result table `table`: kind 10,
// full range, parameter 1 = `level` (a reading word), minimum time =
// `minimumTime` (hundredths of a second), titled with string `titleId`.
void AddImportedResultColumn(CProfileDocument& profile, int table, int32_t level, int32_t minimumTime, int titleId);

// Applies a template file to a new profile (the parts by flag bits, -1 all;
// a template that cannot be opened is reported when asked, and false).
bool ApplyImportTemplate(CProfileDocument& profile, bool showMessage, int flags, const std::string& path);

// `folder` + `name` when no file of that name exists; otherwise the first
// free "stem (2).ext", "stem (3).ext", ... in that folder.
std::string FreeFilePath(const std::string& folder, const std::string& name);

// Reads a whole regular file: 0 loaded, 1 not opened (missing, not a
// regular file, no access), 2 too large to hold, 3 the read fell short.
int LoadWholeFile(const std::string& path, std::string& content);

// printf-style "%s" and "%d" filling of a resource text, without handing a
// text from a file to printf.
std::string FormatResource(const std::string& pattern, const std::string& s1 = {}, const std::string& s2 = {});

// Why an import was refused, for the line under the import failure message.
enum : int {
    kReasonNoChannels = 55010,
    kReasonNoReadings = 55011,
    kReasonIsAFolder = 55012,
    kReasonNotARegularFile = 55013,
    kReasonEmptyProfile = 55014,
    kReasonNegativeCount = 60010,
    kReasonChannelsNotInRows = 60011,
    kReasonTooManyChannels = 60100,
    kReasonZeroByte = 60101,
};
// The text of a reason from the language tables, or `fallback` without one.
std::string ImportReason(int id, const char* fallback);

}  // namespace qrv
