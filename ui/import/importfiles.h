// The profiles library's command "&Import" (32954): one file of an older or
// foreign format becomes a new profile file in the folder selected in the
// library tree.
#pragma once

#include <string>

class QWidget;

// True when a new profile file was written; the browser then refreshes its tree.
bool ImportFiles(const std::string& targetFolder, QWidget* parent);
