// Names in the library folders: which names a user may type for a new file,
// folder, oven or set-up, how file names sort and how they are shown.
#pragma once

#include <QString>

namespace qrv::library {

// False for a name that could reach outside its folder or is no plain name:
// empty, ".", "..", or holding "/", "\", ".." or a control character.
bool IsAcceptableName(const QString& name);

// Order of two library file names: upper-cased, each without everything up
// to and including its first "__"; digit runs compare as whole numbers (of
// any length), other characters by their codes. -1, 0 or 1; a name that is a
// prefix of the other compares equal.
int CompareNames(const QString& a, const QString& b);

// What the tree shows of a name: without everything up to and including its
// first "__" (when found after the first character) and without everything
// from its last "." (when found after the first character).
QString DisplayName(const QString& name);

// The settings section of a main-frame mode (empty for a mode without one).
QString ModeSectionName(int mode);
// The "Big" toggle of a browser's bar, kept per mode (value "-1").
int ReadBarToggle(int mode);
void WriteBarToggle(int mode, int state);

}  // namespace qrv::library
