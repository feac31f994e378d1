// The folder of the running program, where its modules (the identity library,
// the language libraries, the drivers) sit.
#pragma once

#include <string>

namespace qrv {

// Absolute folder of the running executable with no trailing slash; empty
// when the program's own path cannot be had.
std::string ProgramFolder();

// folder + "/" + fileName; empty when folder is empty (callers never fall
// back to a bare name, which the dynamic loader would search for).
std::string ModulePathIn(const std::string& folder, const std::string& fileName);

}  // namespace qrv
