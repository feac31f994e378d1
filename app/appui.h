// What the data model and the script host ask of the user, answered by the
// application with message boxes and dialog 259, parented to the window that
// asks. Without a window to ask in (a start for automation, a program run
// without a display) the answer is the one that changes and loses nothing:
// Cancel where it is offered, else No (OK for a plain message), and the
// message is logged to standard error.
#pragma once

#include "data/uiservices.h"
#include "script/scripthost.h"
#include "views/profile/collectiondetails.h"

#include <string>

class QWidget;

class CAppUiServices : public qrv::UiServices {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void UpdateMainDocumentViews(int hint, void* object) override;
    void NotifyMainFrame(int hint, void* object) override;
    int DefaultTemperatureUnit() override;
    int DefaultDistanceUnit() override;

    // The answer given when nobody can be asked.
    static int QuietAnswer(unsigned flags);
    // The window a question is parented to; null when there is none.
    static QWidget* AskingWindow();
    // Retry or Cancel: true for Retry. Nobody to ask: Cancel, logged.
    static bool AskRetry(const std::string& text);

private:
    int m_nWaitCursors = 0;
};

// Dialog 259: "Enable Macros" or "Disable Macros" before a template script runs.
class CAppMacroQuestion : public qrv::script::IMacroQuestion {
public:
    bool AskRunMacro(const std::string& documentPath) override;
};

// The document's profile commands in the running program: the views' dialogs,
// the main frame's mode switch (a live profile is shown in the profiles mode)
// and the program's title and version.
class CAppProfileCommandUi : public CProfileCommandUi {
public:
    void SwitchModeByName(const std::string& path) override;
    std::string ProgramTitle() override;
    std::string ProgramVersion() override;
};
