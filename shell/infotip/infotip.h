// The info tip of a profile file: serial and batch, paint type, start of the
// run, download time, operator and notes, each line only when the reader has
// it; "Invalid file" for a file the reader cannot read.
#pragma once

#include "shell/reader/zlm_datafile.h"

#include <string>

namespace qrv::shell {

// The tip from a reader that has read its file (lError 0).
std::string InfoTipOf(IZLM_DataFile& reader);
// The tip of a file; false, with no tip, when no reader could be created:
// a failure gives no text rather than an empty one.
bool BuildInfoTip(const std::string& path, std::string& tip);

}  // namespace qrv::shell
