// What the data model asks of the user interface, declared here and
// implemented by the application. Without an application (tests, the reader
// build, command-line tools) a quiet default answers: message boxes are
// written to standard error and answered with the button that changes and
// loses nothing (Cancel where offered, else No; OK for a plain message).
#pragma once

#include <string>

namespace qrv {

// Message box buttons and answers, with their usual numbers.
enum MessageBoxFlags : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum MessageBoxAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class UiServices {
public:
    virtual ~UiServices() = default;

    // A modal message; returns the button pressed.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
    // Nested begin/end pairs show a wait cursor while any is open.
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // Update hints to every view of the document on screen (no sending view).
    virtual void UpdateMainDocumentViews(int hint, void* object) {}
    virtual void NotifyMainFrame(int hint, void* object) {}
    // The program's default units (0 Celsius / 1 Fahrenheit; length unit code).
    virtual int DefaultTemperatureUnit() { return 0; }
    virtual int DefaultDistanceUnit() { return 2; }
};

// The services in force; never null.
UiServices& Ui();
// Installs the application's services (null restores the quiet default).
void SetUiServices(UiServices* services);

class WaitCursor {
public:
    WaitCursor() { Ui().BeginWaitCursor(); }
    ~WaitCursor() { Ui().EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace qrv
