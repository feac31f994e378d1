// What a settings change does when the lock of its file cannot be had.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace qrv::registry {

// Asked when a change cannot be saved because the settings file's lock cannot
// be had within the lock wait (another program holds it, or its lock file is
// a folder, a link or otherwise cannot be used or judged): the reason names
// the lock file; true to try again, false to save nothing this time (later
// changes of that file then try the lock once without waiting and are not
// saved while it stays taken). Without a question nothing is saved this time.
// Called on the thread that made the change.
void SetLockedSettingsQuestion(std::function<bool(const std::string& reason)> question);

// How long a change waits for the lock of a settings file (5 seconds unless set).
void SetSettingsLockWait(std::chrono::milliseconds wait);

}  // namespace qrv::registry
