/*
 * Decides whether a document's script may run, and runs it on an engine built for that run alone.
 * RunScript binds the document and its scripting object to the single site, sets up the engine
 * step by step, parses and runs the text, then reads the outcome back from the document. The
 * document's error line carries the result: it is set to -1 before the run, an engine error
 * overwrites it through the site, and -1 at the end means success. The bound site also serves as
 * the lock that turns away a second run.
 */
#include "script/scripthost.h"

#include "data/templatedocument.h"
#include "data/uiservices.h"
#include "platform/vbscript/convert.h"
#include "script/scriptingobject.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>

namespace qrv::script {

namespace {

// Not owned: whoever sets the question keeps it alive while it is in force.
IMacroQuestion* g_question = nullptr;
uint64_t g_stepLimit = kDefaultScriptStepLimit;
// Written only once a run has passed the check for another running script; a run turned away by
// that check leaves the earlier answer standing.
bool g_lastRunRefused = false;

// Shows the text of an engine step that failed.
void reportStep(const char* step) { qrv::Ui().MessageBox(step, "", qrv::MB_OK); }

// Runs one set-up step of the engine; false (after showing its text) when it failed.
bool engineStep(const char* step, const std::function<void()>& action)
{
    // The user sees the name of the step; the exception's own text is dropped. Nothing is recorded
    // on the document.
    try {
        action();
        return true;
    } catch (const std::exception&) {
        reportStep(step);
        return false;
    }
}

std::string formatScriptError(int line, int position, const std::string& description)
{
    char head[96];
    std::snprintf(head, sizeof head, "Script Error: Line %ld (%ld), ", long(line) + 1, long(position));
    return head + description;
}

// Binds the site for one run and unbinds it however the run ends.
class SiteBinding {
public:
    SiteBinding(CScriptSite& site, std::shared_ptr<CQJ_ScriptingObject> object, CTemplateDocument& document)
        : m_site(site)
    {
        m_site.AddRef();
        m_site.Bind(std::move(object), &document);
    }
    // Runs on every way out of RunScript, early returns included. Were the site left bound,
    // IsRunning would stay true and no later script could start.
    ~SiteBinding()
    {
        m_site.Unbind();
        m_site.Release();
    }
    SiteBinding(const SiteBinding&) = delete;
    SiteBinding& operator=(const SiteBinding&) = delete;

private:
    CScriptSite& m_site;
};

}  // namespace

// --- Permission --------------------------------------------------------------------------

void SetMacroQuestion(IMacroQuestion* question) { g_question = question; }

bool AskRunMacro(const std::string& documentPath)
{
    // Without a question in force the answer is no.
    return g_question && g_question->AskRunMacro(documentPath);
}

bool IsScriptRunPermitted(const std::string& path)
{
    // Read anew for each run, so a changed setting counts from the next script on. A missing
    // setting reads as kMacroDoNotRun, and an unknown value lands in the default branch.
    switch (qrv::ReadSettingInt("General", "MacroSecurity", kMacroDoNotRun)) {
    case kMacroAsk: return AskRunMacro(path);
    case kMacroRun: return true;
    default: return false;
    }
}

void SetScriptStepLimit(uint64_t steps) { g_stepLimit = steps; }
uint64_t GetScriptStepLimit() { return g_stepLimit; }

// --- Type library ----------------------------------------------------------------------------

const std::vector<std::pair<std::string, int32_t>>& TypeLibraryConstants()
{
    // Built on the first call and shared afterwards. The names differ but the values repeat, as in
    // ZLM_GRAPH2D and ZLM_GRAPH_DEFAULT, so a name cannot be found from its value.
    static const std::vector<std::pair<std::string, int32_t>> kConstants = {
        // ZLM_Graph_Type
        {"ZLM_GRAPH2D", 0},
        {"ZLM_GRAPH_DEFAULT", 0},
        {"ZLM_GRAPH3D", 1},
        {"ZLM_GRAPH_TIME_ABOVE", 2},
        {"ZLM_GRAPH_CURE", 3},
        // ZLM_Graph_Image_Type
        {"ZLM_WMF", 0},
        // ZLM_Data_information
        {"ZLM_NUMBER_OF_PROBES", 0},
        {"ZLM_NUMBER_OF_ACTIVE_PROBES", 1},
        {"ZLM_TEMPERATURE_UNITS", 2},
        {"ZLM_NUMBER_OF_READINGS", 3},
        {"ZLM_SAMPLE_RATE", 4},
        {"ZLM_OVEN_START", 5},
        {"ZLM_USER_NOTES", 6},
        {"ZLM_USER_NOTES_OPERATOR_NAME", 0},
        {"ZLM_USER_NOTES_LOGGER_SERIAL_ID", 1},
        {"ZLM_USER_NOTES_LOGGER_TYPE", 2},
        {"ZLM_USER_NOTES_LOGGER_FIRMWARE_VERSION", 4},
        {"ZLM_MAX_CURE_VALUE", 7},
        {"ZLM_IS_AIR_PROBE", 8},
        {"ZLM_IS_VIRTUAL_PROBE", 9},
        {"ZLM_PROBE_LAG", 10},
        {"ZLM_VISIBLE_PROBE_ID_TO_PROBE_ID", 11},
        {"ZLM_PROBE_VALUES", 12},
        {"ZLM_ALL_PROBE_VALUES", 13},
        {"ZLM_TEMPORY_NOTES", 14},
        {"ZLM_NUMBER_OF_ZONES", 15},
        {"ZLM_NAME_OF_ZONE", 16},
        {"ZLM_RANGE_OF_ZOOM", 17},
        {"ZLM_ZOOM_CURRENT", -1},
        {"ZLM_ZOOM_FULL", -2},
        {"ZLM_ZOOM_PROCESS", -3},
        {"ZLM_PROBE_COLOR", 18},
        {"ZLM_IS_PROBE_ENABLED", 19},
        {"ZLM_PROBE_POSITION_X", 20},
        {"ZLM_PROBE_POSITION_Y", 21},
    };
    return kConstants;
}

// --- Site ----------------------------------------------------------------------------------

CScriptSite& CScriptSite::Instance()
{
    static CScriptSite site;
    return site;
}

std::shared_ptr<qrv::vbs::Object> CScriptSite::GetItemInfo(std::string_view name) const
{
    if (!qrv::vbs::equalsNoCase(name, "MyObject"))
        return nullptr;
    // Null between runs, since Unbind lets go of the object.
    return m_object;
}

void CScriptSite::OnScriptError(const qrv::vbs::ErrorInfo& error)
{
    // An error always leaves a line: -1 would read as "no error".
    if (m_pTemplate)
        m_pTemplate->SetScriptError(std::max(error.line, 0), std::max(error.column, 0), error.description);
}

void CScriptSite::Bind(std::shared_ptr<CQJ_ScriptingObject> object, CTemplateDocument* document)
{
    m_object = std::move(object);
    // This pointer is what IsRunning tests, so the document must not be null, and it has to
    // outlive the binding.
    m_pTemplate = document;
}

void CScriptSite::Unbind()
{
    // Drops the site's share of the scripting object; RunScript holds its own until it returns.
    m_object.reset();
    m_pTemplate = nullptr;
}

int CScriptSite::messageBox(const std::string& prompt, int buttons, const std::string& title)
{
    return qrv::Ui().MessageBox(prompt, title, unsigned(buttons));
}

// --- Running -----------------------------------------------------------------------------

bool RunScript(CTemplateDocument& document, const std::string& text, int contextValue, bool report)
{
    CScriptSite& site = CScriptSite::Instance();
    // One script at a time: a run asked for while another one waits in a
    // message box (live readings arriving, say) does not start.
    if (site.IsRunning())
        return false;
    g_lastRunRefused = !IsScriptRunPermitted(document.GetPath());
    // Leaves before the error line is reset, so the outcome of the last permitted run stays on the
    // document and gives the answer.
    if (g_lastRunRefused)
        return document.GetScriptErrorLine() == -1;

    // The document's scripting object for this run.
    auto object = std::make_shared<CQJ_ScriptingObject>(&document);
    object->m_bEditorRun = contextValue;
    object->m_pDocument = &document;
    // Has to precede the engine set-up: the named item is fetched from the site, and errors reach
    // the document only while it is bound.
    SiteBinding binding(site, object, document);
    // Clears the previous run's error, so that a line other than -1 at the end can only come from
    // this run.
    document.SetScriptError(-1, 0, std::string());
    // A run from the editor keeps the output that is already there.
    if (contextValue == 0)
        document.SetScriptOutput(std::string());

    // Declared after the binding, so on an early return the engine is destroyed first, while the
    // site is still bound.
    std::unique_ptr<qrv::vbs::Engine> engine;
    // Each set-up step ends the run with false when it fails. The error line is still -1 then, so
    // a caller has to go by the return value.
    if (!engineStep("CoCreateInstance() for CLSID_VBScript",
                    [&] { engine = std::make_unique<qrv::vbs::Engine>(); }))
        return false;
    if (!engineStep("IActiveScript::SetScriptSite()", [&] { engine->setHost(&site); }))
        return false;
    if (!engineStep("IActiveScriptParse::InitNew()", [&] { engine->setStepLimit(g_stepLimit); }))
        return false;
    if (!engineStep("IActiveScript::AddNamedItem()",
                    [&] { engine->addNamedItem("MyObject", site.GetItemInfo("MyObject")); }))
        return false;
    // The constants are added one by one as Long values, before parsing, so the script's code can
    // use them by name.
    if (!engineStep("IActiveScript::AddTypeLib()", [&] {
            for (const auto& [name, value] : TypeLibraryConstants())
                engine->addConstant(name, qrv::vbs::Value::lng(value));
        }))
        return false;

    // A script that does not compile stops here: nothing of it runs.
    const bool ok = engine->parse(text, 0) && engine->run();
    if (!ok) {
        qrv::vbs::ErrorInfo unknown;
        unknown.description = "The script could not be run";
        // Should the engine hold no error of its own, the general text is recorded instead.
        // OnScriptError raises a negative line to 0, so the failure cannot pass for success.
        site.OnScriptError(engine->error().value_or(unknown));
    }
    engine->close();
    // The engine is gone before the report is shown, but the site stays bound until the return; a
    // run asked for while the box is open is therefore still turned away.
    engine.reset();

    const int line = document.GetScriptErrorLine();
    if (report && line != -1)
        qrv::Ui().MessageBox(
            formatScriptError(line, document.GetScriptErrorPosition(), document.GetScriptErrorText()), "",
            qrv::MB_OK);
    return line == -1;
}

bool RunTemplateScript(CTemplateDocument& document, int n)
{
    // Only an existing block is read: asking must not add an empty script to
    // the document.
    if (!document.FindBlock(15, n))
        return false;
    std::string text;
    {
        // Covers only the reading of the text. The scope closes before RunScript, so what the
        // script does to the document is outside it.
        CSubDocument::PreserveModified keep(document);
        if (!document.GetScriptText(n, text))
            return false;
    }
    return RunScript(document, text, 0, false);
}

bool CTemplateScriptHost::RunTemplateScript(CTemplateDocument& document, int n)
{
    // The full name is needed: unqualified, the call would find this method itself and recurse
    // without end. The same holds for the two methods below.
    return qrv::script::RunTemplateScript(document, n);
}

bool CTemplateScriptHost::RunScript(CTemplateDocument& document, const std::string& text, int context, bool report)
{
    return qrv::script::RunScript(document, text, context, report);
}

bool CTemplateScriptHost::LastRunRefused() const { return qrv::script::LastRunRefused(); }

bool LastRunRefused() { return g_lastRunRefused; }

void InstallTemplateScriptHost()
{
    // Static, so the pointer handed over stays valid until the program ends; a repeated call
    // installs the same object again.
    static CTemplateScriptHost host;
    qrv::SetProfileScriptHost(&host);
}

}  // namespace qrv::script
