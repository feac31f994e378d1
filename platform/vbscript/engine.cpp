/*
 * Runs scripts for a host program: text is parsed first, then run, and after that the host can
 * call procedures, evaluate expressions or read globals. The interpreter object holds the state
 * that these steps share: globals, pending chunks, named items, limits and the first error.
 * Entries that parse, run or release script values first install the engine's locale, limits and
 * stack floor on the current thread and put the old ones back on return. Exceptions caught there
 * are recorded and turned into a false result, so the host looks at error() afterwards. Event
 * sources are connected only after a run succeeds, and their events come back in as ordinary
 * procedure calls.
 */
#include "platform/vbscript/engine.h"

#include "platform/vbscript/interp.h"

#include <algorithm>

#include <new>
#include <stdexcept>

#include <pthread.h>

namespace qrv::vbs {

int Host::messageBox(const std::string&, int, const std::string&) { return 1; }

std::optional<std::string> Host::inputBox(const std::string&, const std::string&, const std::string&)
{
    return std::nullopt;
}

namespace {

// The lowest address this thread's stack may reach while the engine runs:
// the bottom of the stack plus a reserve for what runs between two checks
// (built-ins, the parser, host objects). nullptr when the stack is unknown.
const char* stackFloorOfThisThread()
{
    // pthread_getattr_np fills attr with resources of its own, so it is destroyed before the
    // result of the stack query is looked at.
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return nullptr;
    void* base = nullptr;
    size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0 || !base || size == 0)
        return nullptr;
    // The reserve is a quarter of the stack but at most 256 KiB: an 8 MiB stack keeps 256 KiB, a
    // 512 KiB stack keeps 128 KiB.
    size_t reserve = std::min<size_t>(size / 4, size_t(256) << 10);
    return static_cast<const char*>(base) + reserve;
}

// Makes the engine's locale and limits current on this thread while a call
// lasts; the outermost entry also sets how deep the run may go on this
// thread's stack.
struct LocaleScope {
    explicit LocaleScope(Interp& in)
        : in_(in), saved_(setCurrentLocale(&in.locale)), savedLimits_(setCurrentLimits(&in.limits)),
          savedFloor_(in.stackFloor)
    {
        // A nested entry, such as a host object calling back into the engine, keeps the floor and
        // any deferred error of the outer run. The outermost one measures again, because it may be
        // on another thread than the last.
        if (in.depth == 0 && in.nesting == 0) {
            in.stackFloor = stackFloorOfThisThread();
            in.deferredError = 0;  // left by a release outside any run
        }
        // Must follow the block above, so that the parser gets the floor just computed.
        savedParseFloor_ = setParseStackFloor(in.stackFloor);
    }
    ~LocaleScope()
    {
        setCurrentLocale(saved_);
        setCurrentLimits(savedLimits_);
        in_.stackFloor = savedFloor_;
        setParseStackFloor(savedParseFloor_);
        if (in_.depth == 0 && in_.nesting == 0)
            in_.deferredError = 0;
    }
    Interp& in_;
    const Locale* saved_;
    const Limits* savedLimits_;
    const char* savedFloor_;
    const char* savedParseFloor_ = nullptr;
};

// Failures that are not script errors (memory, host bugs) end the run as errors.
ScriptError fromException(const std::exception& e)
{
    // Memory exhaustion has its own error number; anything else becomes 51 with the exception's
    // text appended. The position stays -1, meaning unknown.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return ScriptError{7, errorDescription(7), {}, -1, -1, {}, {}, 0};
    return ScriptError{51, std::string(errorDescription(51)) + ": " + e.what(), {}, -1, -1, {}, {}, 0};
}

}  // namespace

Engine::Engine() : d_(std::make_unique<Interp>()) {}

Engine::~Engine()
{
    // The connected callbacks hold a plain pointer to this engine, so they are cut before it goes
    // away.
    for (auto& [name, obj] : d_->items)
        if (auto* src = dynamic_cast<EventSource*>(obj.get()))
            src->disconnectEvents();
}

void Engine::close()
{
    for (auto& [name, obj] : d_->items)
        if (auto* src = dynamic_cast<EventSource*>(obj.get()))
            src->disconnectEvents();
    LocaleScope ls(*d_);
    // Chunks not yet run are dropped, so a later run finds none of them.
    d_->pending.clear();
    for (auto& g : d_->globals) {
        if (g.kind != GlobalEntry::Var)
            continue;
        try {
            // The slot is reset before the old value dies at the end of the block, so whatever the
            // release sets off finds the variable already emptied. A throw skips only this
            // variable.
            Value old = std::move(g.value);
            g.value = Value();
        } catch (...) {
        }
    }
    // Set last: parse, call and eval are refused only once the releases are over.
    d_->closed = true;
}

void Engine::setHost(Host* host) { d_->host = host; }
void Engine::setLocale(const Locale& locale) { d_->locale = locale; }
void Engine::setStepLimit(uint64_t steps)
{
    d_->stepLimit = steps;
    d_->stepCheckAt = 0;
}
void Engine::setCallDepthLimit(int depth) { d_->depthLimit = depth; }
void Engine::setLimits(const Limits& limits) { d_->limits = limits; }
void Engine::cancel() { d_->cancelled.store(true, std::memory_order_relaxed); }

void Engine::addNamedItem(const std::string& name, std::shared_ptr<Object> object, bool globalMembers)
{
    // Lookup goes by the lower-case name, while the given spelling is passed along too.
    GlobalEntry& g = d_->defineGlobal(toLowerAscii(name), name);
    g.kind = GlobalEntry::Item;
    g.value = Value::object(object);
    g.globalMembers = globalMembers;
    if (globalMembers)
        d_->globalMemberItems.push_back(object);
    d_->items.emplace_back(name, std::move(object));
}

void Engine::addConstant(const std::string& name, Value value)
{
    GlobalEntry& g = d_->defineGlobal(toLowerAscii(name), name);
    g.kind = GlobalEntry::Const;
    g.value = std::move(value);
}

bool Engine::parse(std::string_view text, int startLine)
{
    if (d_->closed)
        return false;
    LocaleScope ls(*d_);
    try {
        return d_->addChunk(text, startLine);
    } catch (const std::exception& e) {
        d_->recordError(fromException(e), true);
        return false;
    }
}

bool Engine::run()
{
    LocaleScope ls(*d_);
    // A nested run goes on counting against the outer run's step budget.
    if (d_->depth == 0) {
        d_->steps = 0;  // each entry from the host has its own budget
        d_->stepCheckAt = 0;
    }
    std::vector<Chunk*> todo;
    // The list is taken over before anything runs. With chunks A, B and C and a failure in B, the
    // effects of A stay and C is dropped, not retried by the next run.
    todo.swap(d_->pending);
    bool ok = true;
    for (Chunk* c : todo) {
        try {
            d_->runChunk(*c);
        } catch (ScriptError& e) {
            d_->recordError(e, false);
            ok = false;
            break;
        } catch (const std::exception& e) {
            d_->recordError(fromException(e), false);
            ok = false;
            break;
        }
    }
    d_->aborting = false;
    if (!ok)
        return false;
    for (auto& [name, obj] : d_->items) {
        if (auto* src = dynamic_cast<EventSource*>(obj.get())) {
            // The callback outlives this loop, so it captures its own copy of the name.
            std::string item = name;
            src->connectEvents([this, item](std::string_view event, std::span<Value> args) {
                fireEvent(item, std::string(event), args);
            });
        }
    }
    return true;
}

bool Engine::execute(std::string_view text, int startLine)
{
    if (!parse(text, startLine))
        return false;
    return run();
}

bool Engine::hasProcedure(const std::string& name) const
{
    GlobalEntry* g = d_->findGlobal(toLowerAscii(name));
    return g && g->kind == GlobalEntry::Proc;
}

bool Engine::call(const std::string& name, std::span<Value> args, Value* result)
{
    if (d_->closed)
        return false;
    LocaleScope ls(*d_);
    GlobalEntry* g = d_->findGlobal(toLowerAscii(name));
    if (!g || g->kind != GlobalEntry::Proc) {
        // An unknown name is recorded as error 35, whereas fireEvent treats a missing handler as
        // success.
        d_->recordError(ScriptError{35, errorDescription(35), {}, 0, 0, name, {}, 0}, false);
        return false;
    }
    if (d_->depth == 0) {
        d_->steps = 0;
        d_->stepCheckAt = 0;
    }
    try {
        Value r = d_->callProcValues(g->proc, nullptr, args);
        if (result)
            *result = std::move(r);
    } catch (ScriptError& e) {
        // An error without a position is reported at the procedure's own line and column.
        if (e.line < 0) {
            e.line = g->proc->line;
            e.column = g->proc->col;
        }
        d_->recordError(e, false);
        // Cleared after a failure so that the next entry does not start out aborting.
        d_->aborting = false;
        return false;
    } catch (const std::exception& e) {
        d_->recordError(fromException(e), false);
        d_->aborting = false;
        return false;
    }
    return true;
}

bool Engine::fireEvent(const std::string& item, const std::string& event, std::span<Value> args)
{
    // Item "Button" and event "Click" give "Button_Click", which is then looked up without regard
    // to case.
    std::string n = item + "_" + event;
    if (!hasProcedure(n))
        return true;
    return call(n, args);
}

bool Engine::eval(std::string_view expression, Value& result)
{
    if (d_->closed)
        return false;
    LocaleScope ls(*d_);
    if (d_->depth == 0) {
        d_->steps = 0;
        d_->stepCheckAt = 0;
    }
    try {
        // The caller's result is assigned only when evaluation succeeds.
        result = d_->evalText(std::string(expression));
    } catch (ScriptError& e) {
        d_->recordError(e, false);
        d_->aborting = false;
        return false;
    } catch (const std::exception& e) {
        d_->recordError(fromException(e), false);
        d_->aborting = false;
        return false;
    }
    return true;
}

Value Engine::global(const std::string& name) const
{
    GlobalEntry* g = d_->findGlobal(toLowerAscii(name));
    // Returns a copy, or a default Value for an undefined name, so the two cases can look alike.
    return g ? g->value : Value();
}

const std::optional<ErrorInfo>& Engine::error() const { return d_->firstError; }
void Engine::clearError() { d_->firstError.reset(); }

}  // namespace qrv::vbs
