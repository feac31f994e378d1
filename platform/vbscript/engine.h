// The script engine's host interface: a host adds named objects and
// type-library constants, parses and runs script text, calls procedures by
// name, connects "<item>_<event>" subs, and reads the first error with its
// line and column (both counted from 0). Every Engine is a fresh state.
//
// A run the way a document host drives it:
//
//   Engine engine;                       // one per run
//   engine.setHost(&ui);                 // MsgBox / InputBox
//   engine.addNamedItem("MyObject", scriptingObject);
//   engine.addConstant("ZLM_PROBE_VALUES", Value::lng(12));   // type library
//   if (!engine.execute(text))           // syntax errors stop before anything runs
//       report(*engine.error());         // number, description, line, column
//   engine.close();
//
// Scripts get no file, process or network access from the engine:
// CreateObject, GetObject and LoadPicture raise 429; only the named objects
// reach the outside. A run is bounded by a step budget, a call depth and
// size limits, and can be cancelled from another thread.
#pragma once

#include "platform/vbscript/locale.h"
#include "platform/vbscript/value.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qrv::vbs {

struct ErrorInfo {
    int32_t number = 0;
    std::string description;
    std::string source;  // "Microsoft VBScript compilation error", "... runtime error" or the raiser's source
    int line = 0;        // counted from 0
    int column = 0;      // counted from 0
    bool compile = false;
};

// What the script asks of the user interface.
class Host {
public:
    virtual ~Host() = default;
    // MsgBox: buttons and icon flags as the vb constants; answers vbOK (1) ... vbNo (7).
    virtual int messageBox(const std::string& prompt, int buttons, const std::string& title);
    // InputBox: the entered text, or nothing when cancelled.
    virtual std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
        const std::string& defaultText);
};

// A named object that raises events: the engine hands it a way to call the
// script's "<item>_<event>" subs.
class EventSource {
public:
    virtual ~EventSource() = default;
    using Fire = std::function<void(std::string_view event, std::span<Value> args)>;
    virtual void connectEvents(Fire fire) = 0;
    virtual void disconnectEvents() = 0;
};

class Interp;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void setHost(Host* host);  // not owned; nullptr: message boxes answer OK, input boxes cancel
    void setLocale(const Locale& locale);
    // Statements one entry from the host (run, call, event, eval) may
    // execute before it stops with an error (0: no limit). The default,
    // 100 million, is a few seconds of work.
    void setStepLimit(uint64_t steps);
    // Deepest nesting of procedure calls (and of Execute / Eval).
    void setCallDepthLimit(int depth);
    // Longest string and largest array a script may build.
    void setLimits(const Limits& limits);
    // Stops the running script from any thread; the run ends with an error
    // and the engine runs nothing more.
    void cancel();

    // A named object: visible to scripts under the name (any case). With
    // globalMembers its members are also callable without the name.
    void addNamedItem(const std::string& name, std::shared_ptr<Object> object, bool globalMembers = false);
    // A constant of a type library (read-only to scripts).
    void addConstant(const std::string& name, Value value);

    // Checks the text and adds its procedures, classes and global code. Nothing
    // runs. False on a syntax error (see error()).
    bool parse(std::string_view text, int startLine = 0);
    // Runs the global code added since the last run, then connects events of
    // named items to their "<item>_<event>" subs. False on an uncaught error.
    bool run();
    // parse + run.
    bool execute(std::string_view text, int startLine = 0);
    // Calls a global Sub or Function by name. False on an error or when there is no such procedure.
    bool call(const std::string& name, std::span<Value> args, Value* result = nullptr);
    bool hasProcedure(const std::string& name) const;
    // Calls "<item>_<event>" when the script defines it; true when nothing failed.
    bool fireEvent(const std::string& item, const std::string& event, std::span<Value> args);
    // Evaluates an expression in the global scope.
    bool eval(std::string_view expression, Value& result);
    // A global variable's value (Empty when none).
    Value global(const std::string& name) const;

    // Ends the script: releases its variables so that Class_Terminate of
    // objects still held runs (errors there are ignored), and disconnects
    // events. The engine runs nothing afterwards. The destructor releases
    // without running script code.
    void close();

    // The first error of this engine, if any; cleared by clearError().
    const std::optional<ErrorInfo>& error() const;
    void clearError();

private:
    std::unique_ptr<Interp> d_;
};

}  // namespace qrv::vbs
