// Programming the logger from the user interface: the settings write runs on
// the logger thread while the user-interface thread shows the progress
// dialog; for the first-generation logger (capability 7) it runs with no
// dialog window and the outcome is told in a message box afterwards.
#pragma once

class QWidget;

namespace qrv::logger {

class CLoggerThread;

// Sends the link's settings record to the open logger. 0 done, 1 cancelled,
// 2 failed (the outcomes of the progress dialog).
int WriteLoggerSettings(CLoggerThread& thread, QWidget* parent = nullptr);

}  // namespace qrv::logger
