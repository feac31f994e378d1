// The automation object that template scripts see as "MyObject". Through it
// a script reads and changes properties of the running profile and its probe
// layout, reads the probes' readings as arrays, adds a computed probe from an
// array of readings, shows a message, asks a yes/no question and prints the
// active view.
//
// The object is dispatched by name (names without regard to case); its
// members, in dispatch order (the dispatch id is the position from 1):
//
//   1 MessageBox(text)                    6 PrintDocument(long)
//   2 varProbeValues(probe)               7 varDocProperty(member)        get/put
//   3 intAddProbe(values, name)           8 strProbeName(probe)           get/put
//   4 AddMeasurePoint(text, 5 longs)      9 varDocPropertyEx(member, sub) get/put
//   5 bAskQuestion(question)
//
// Members never raise script errors of their own: unusable arguments give an
// empty result, -1 or no change. Only the call itself can fail (a wrong
// number of arguments, an argument that does not convert to its type), as a
// dispatch call does.
#pragma once

#include "platform/vbscript/value.h"

#include <cstdint>
#include <string>
#include <string_view>

class CTemplateDocument;
class CProfileDocument;
class CProbeDocument;

// The data items of varDocPropertyEx, as the program's type library names
// them (enumeration ZLM_Data_information), and the constants of its second
// argument.
namespace qrv::script {
enum DataInformation : int {
    ZLM_NUMBER_OF_PROBES = 0,
    ZLM_NUMBER_OF_ACTIVE_PROBES = 1,
    ZLM_TEMPERATURE_UNITS = 2,
    ZLM_NUMBER_OF_READINGS = 3,
    ZLM_SAMPLE_RATE = 4,
    ZLM_OVEN_START = 5,
    ZLM_USER_NOTES = 6,
    ZLM_MAX_CURE_VALUE = 7,
    ZLM_IS_AIR_PROBE = 8,
    ZLM_IS_VIRTUAL_PROBE = 9,
    ZLM_PROBE_LAG = 10,
    ZLM_VISIBLE_PROBE_ID_TO_PROBE_ID = 11,
    ZLM_PROBE_VALUES = 12,
    ZLM_ALL_PROBE_VALUES = 13,
    ZLM_TEMPORY_NOTES = 14,
    ZLM_NUMBER_OF_ZONES = 15,
    ZLM_NAME_OF_ZONE = 16,
    ZLM_RANGE_OF_ZOOM = 17,
    ZLM_PROBE_COLOR = 18,
    ZLM_IS_PROBE_ENABLED = 19,
    ZLM_PROBE_POSITION_X = 20,
    ZLM_PROBE_POSITION_Y = 21,
};
constexpr int kDataInformationCount = 22;

// Second argument of ZLM_USER_NOTES and ZLM_RANGE_OF_ZOOM.
enum DataSubIndex : int {
    ZLM_USER_NOTES_OPERATOR_NAME = 0,
    ZLM_USER_NOTES_LOGGER_SERIAL_ID = 1,
    ZLM_USER_NOTES_LOGGER_TYPE = 2,
    ZLM_USER_NOTES_LOGGER_FIRMWARE_VERSION = 4,
    ZLM_ZOOM_CURRENT = -1,
    ZLM_ZOOM_FULL = -2,
    ZLM_ZOOM_PROCESS = -3,
};

// Command id of printing the active view without the print dialog.
constexpr int ID_FILE_PRINT_DIRECT = 57608;

// What the scripting object asks of the application besides message boxes:
// the main window, when there is one, routes a command to the active view.
class IScriptCommands {
public:
    virtual ~IScriptCommands() = default;
    // False when the application has no main window.
    virtual bool SendMainWindowCommand(int command) = 0;
};
// The commands in force (null: none; PrintDocument then does nothing).
void SetScriptCommands(IScriptCommands* commands);
IScriptCommands* GetScriptCommands();
}  // namespace qrv::script

class CQJ_ScriptingObject : public qrv::vbs::Object {
public:
    enum DispId : int {
        DISPID_MessageBox = 1,
        DISPID_varProbeValues = 2,
        DISPID_intAddProbe = 3,
        DISPID_AddMeasurePoint = 4,
        DISPID_bAskQuestion = 5,
        DISPID_PrintDocument = 6,
        DISPID_varDocProperty = 7,
        DISPID_strProbeName = 8,
        DISPID_varDocPropertyEx = 9,
    };

    explicit CQJ_ScriptingObject(CTemplateDocument* document = nullptr) : m_pDocument(document) {}

    // Non-zero while a script started from the script editor runs; set by
    // the host before each run.
    int32_t m_bEditorRun = 0;
    // The document whose script runs (not owned); set by the host before each run.
    CTemplateDocument* m_pDocument = nullptr;

    // --- Dispatch ----------------------------------------------------------------
    std::string typeName() const override { return "CQJ_ScriptingObject"; }
    int memberId(std::string_view lowerName) override;
    qrv::vbs::Value invoke(int id, qrv::vbs::Invoke kind, std::span<qrv::vbs::Value> args,
                           const qrv::vbs::Value* value) override;

    // --- Members -------------------------------------------------------------------
    void MessageBox(const std::string& text);
    qrv::vbs::Value varProbeValues(int16_t probe);
    int32_t intAddProbe(const qrv::vbs::Value& values, const std::string& name);
    void AddMeasurePoint(const std::string&, int32_t, int32_t, int32_t, int32_t, int32_t) {}
    bool bAskQuestion(const std::string& question);
    void PrintDocument(int32_t);
    qrv::vbs::Value GetVarDocProperty(int16_t member) { return GetVarDocPropertyEx(member, -1); }
    void SetVarDocProperty(int16_t member, const qrv::vbs::Value& value) { SetVarDocPropertyEx(member, -1, value); }
    std::string GetStrProbeName(int16_t probe);
    void SetStrProbeName(int16_t probe, const std::string& name);
    qrv::vbs::Value GetVarDocPropertyEx(int16_t member, int16_t subIndex);
    void SetVarDocPropertyEx(int16_t member, int16_t subIndex, const qrv::vbs::Value& value);

private:
    // m_pDocument as a profile, or null.
    CProfileDocument* profile() const;
    // m_pDocument's linked probe layout, or null.
    CProbeDocument* probeLayout() const;
    qrv::vbs::Value probeValues(CProfileDocument& profile, int probe);
    qrv::vbs::Value allProbeValues(CProfileDocument& profile);
};
