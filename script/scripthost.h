// The host of template scripts. A template (and so every profile) carries
// VBScript texts in its blocks (15, n); script 0 runs when a profile is read
// and after live readings were appended, and the script editor's Execute runs
// the text being edited on the open profile.
//
// A run is allowed by the setting "General"/"MacroSecurity": 0 asks the user
// (dialog 259 through IMacroQuestion), 1 runs, 2 (the default) and anything
// else does not run. Each run gets a fresh engine that sees the template's
// scripting object as "MyObject" and the constants of the program's type
// library, and is released when the script's global code has run. A script
// error is recorded on the template (line from 0, character position,
// description) and, when the caller asks, shown as "Script Error: Line %ld
// (%ld), %s" with the line counted from 1.
//
// What a document's script cannot do: create objects (CreateObject and
// GetObject are refused by the engine), and so reach files, processes or the
// network; and run for ever: every run has a step budget, after which it
// stops with an error recorded like any other script error.
#pragma once

#include "data/profilescript.h"
#include "platform/vbscript/engine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CTemplateDocument;
class CQJ_ScriptingObject;

namespace qrv::script {

// Dialog 259, the question before a script runs: field 1318 shows the
// document's path; button 1 "&Enable Macros", button 2 "&Disable Macros".
constexpr int IDD_MACRO_QUESTION = 259;
constexpr int IDC_MACRO_PATH = 1318;
constexpr int IDC_ENABLE_MACROS = 1;
constexpr int IDC_DISABLE_MACROS = 2;

// The question, implemented by the application with the real dialog.
class IMacroQuestion {
public:
    virtual ~IMacroQuestion() = default;
    // True when the user chose "&Enable Macros".
    virtual bool AskRunMacro(const std::string& documentPath) = 0;
};
// The question in force (null: none, and scripts that would ask do not run).
void SetMacroQuestion(IMacroQuestion* question);
bool AskRunMacro(const std::string& documentPath);

// Values of "General"/"MacroSecurity".
enum MacroSecurity : int { kMacroAsk = 0, kMacroRun = 1, kMacroDoNotRun = 2 };
// Whether a script of the document at `path` may run now.
bool IsScriptRunPermitted(const std::string& path);

// Statements one run may execute before it is stopped (0: no limit). The
// default stops a runaway script after a few seconds.
constexpr uint64_t kDefaultScriptStepLimit = 50'000'000;
void SetScriptStepLimit(uint64_t steps);
uint64_t GetScriptStepLimit();

// The constants of the program's type library (SrcLib 1.0,
// {E1AF80F4-7CC1-49C3-8732-8AF115C8BCCF}) in their order: the graph types,
// the image type and the data items of the scripting object.
const std::vector<std::pair<std::string, int32_t>>& TypeLibraryConstants();

// The one script site of the program: it hands out the running template's
// scripting object under the name "MyObject", routes the script's message
// boxes to the user interface and records script errors on the running
// template. One script runs at a time.
class CScriptSite : public qrv::vbs::Host {
public:
    static CScriptSite& Instance();

    long AddRef() { return ++m_nRefs; }
    long Release() { return --m_nRefs; }  // never deletes the site

    // The object a script's name stands for: the running template's
    // scripting object for "MyObject" (any case), else null.
    std::shared_ptr<qrv::vbs::Object> GetItemInfo(std::string_view name) const;
    // Records the error on the running template.
    void OnScriptError(const qrv::vbs::ErrorInfo& error);

    void Bind(std::shared_ptr<CQJ_ScriptingObject> object, CTemplateDocument* document);
    void Unbind();
    CTemplateDocument* GetRunningTemplate() const { return m_pTemplate; }
    bool IsRunning() const { return m_pTemplate != nullptr; }

    // qrv::vbs::Host: MsgBox of a script.
    int messageBox(const std::string& prompt, int buttons, const std::string& title) override;

private:
    CScriptSite() = default;
    long m_nRefs = 1;
    std::shared_ptr<CQJ_ScriptingObject> m_object;
    CTemplateDocument* m_pTemplate = nullptr;
};

// Runs `text` on `document`: context non-zero marks a run from the script
// editor (the temporary notes are kept, probe names cannot be written).
// True when the run recorded no script error; a run that is not permitted
// changes nothing and answers from the error line left by the last run; a
// run whose engine could not be set up answers false.
bool RunScript(CTemplateDocument& document, const std::string& text, int contextValue, bool report);
// Runs stored script n with context 0 and no report; false when the
// document holds no script n.
bool RunTemplateScript(CTemplateDocument& document, int n);

// The host the profile's read and live append call.
class CTemplateScriptHost : public IProfileScriptHost {
public:
    bool RunTemplateScript(CTemplateDocument& document, int n) override;
    bool RunScript(CTemplateDocument& document, const std::string& text, int context, bool report) override;
    bool LastRunRefused() const override;
};
// True when the last run asked for was not permitted.
bool LastRunRefused();
// Makes the program's template script host the one profiles use.
void InstallTemplateScriptHost();

}  // namespace qrv::script
