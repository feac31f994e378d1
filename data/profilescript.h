// How a profile runs its template's event script. The script host plugs in
// here; without one no script runs, exactly as when macros are disabled.
#pragma once

#include <string>

class CTemplateDocument;

class IProfileScriptHost {
public:
    virtual ~IProfileScriptHost() = default;
    // Runs script n of the document ((15, n)); true when it ran without a
    // recorded script error.
    virtual bool RunTemplateScript(CTemplateDocument& document, int n) = 0;
    // Runs a script text on the document (the script editor's run): context
    // non-zero marks a run from the editor, report shows a script error.
    virtual bool RunScript(CTemplateDocument& document, const std::string& text, int context, bool report)
    {
        return false;
    }
    // True when the last run asked for was not allowed to run (the macro
    // setting, or the user's answer to the question).
    virtual bool LastRunRefused() const { return false; }
};

namespace qrv {
// The host in force, or null.
IProfileScriptHost* GetProfileScriptHost();
// Installs the host (null: none).
void SetProfileScriptHost(IProfileScriptHost* host);
}  // namespace qrv
