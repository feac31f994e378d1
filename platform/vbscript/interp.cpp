// The interpreter: walks the syntax tree with names resolved to slots on
// first use.
#include "platform/vbscript/interp.h"
#include "platform/vbscript/regexp.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>

namespace qrv::vbs {

void raiseNamed(int32_t number, const std::string& name)
{
    throw ScriptError{number, errorDescription(number), {}, -1, -1, name, {}, 0};
}

// ---- the Err object ------------------------------------------------------

// The number Err.Raise gives an error: 0 is an invalid argument, an error
// result of this engine's own facility is its low word, and the system's
// common error results become the runtime errors they stand for.
int32_t raisedNumber(int32_t n)
{
    uint32_t u = uint32_t(n);
    // 0 and positive numbers past a word are no error numbers.
    if (n == 0 || n > 0xFFFF)
        raise(5);
    if ((u & 0xFFFF0000u) == 0x800A0000u)
        return int32_t(u & 0xFFFFu);
    switch (u) {
    case 0x8007000Eu: return 7;     // out of memory
    case 0x80070057u: return 5;     // invalid argument
    case 0x80070005u: return 70;    // access denied
    case 0x80004001u: return 445;   // not implemented
    case 0x80004002u: return 430;   // no such interface
    case 0x80040154u: return 429;   // class not registered
    case 0x80020003u: return 438;   // member not found
    case 0x80020005u: return 13;    // type mismatch
    case 0x80020006u: return 438;   // unknown name
    case 0x8002000Au: return 6;     // overflow
    case 0x8002000Bu: return 9;     // bad index
    case 0x8002000Du: return 10;    // array locked
    case 0x8002000Eu: return 450;   // bad parameter count
    case 0x8002000Fu: return 449;   // parameter not optional
    case 0x80020012u: return 11;    // division by zero
    default: return n;
    }
}

class ErrObject final : public Object {
public:
    explicit ErrObject(Interp* in) : in_(in), alive_(in->alive) {}
    std::string typeName() const override { return "ErrObject"; }
    int memberId(std::string_view n) override
    {
        if (!*alive_)
            return -1;
        static const char* names[] = {"number", "description", "source", "clear", "raise", "helpfile", "helpcontext"};
        if (n.empty())
            return 0;
        for (int i = 0; i < 7; ++i)
            if (n == names[i])
                return i;
        return -1;
    }
    Value invoke(int id, Invoke kind, std::span<Value> args, const Value* value) override
    {
        if (!*alive_)
            raise(438);
        switch (id) {
        case 0:
            if (kind != Invoke::Get) {
                in_->errNumber = toLong(*value);
                return {};
            }
            if (!args.empty())
                raise(450);
            return Value::lng(in_->errNumber);
        case 1:
            if (kind != Invoke::Get) {
                in_->errDescription = toString(*value);
                return {};
            }
            return Value::string(in_->errDescription);
        case 2:
            if (kind != Invoke::Get) {
                in_->errSource = toString(*value);
                return {};
            }
            return Value::string(in_->errSource);
        case 3:
            in_->clearErr();
            return {};
        case 4: {
            if (args.empty() || args.size() > 5)
                raise(450);
            auto given = [&](size_t i) { return args.size() > i && args[i].type() != VT::Error && !args[i].isEmpty(); };
            int32_t n = raisedNumber(toLong(args[0]));
            // What the call leaves out comes from the Err object as it stands.
            ScriptError e;
            e.number = n;
            e.source = given(1) ? toString(args[1]) : in_->errSource;
            // A text the script gave stays until it is cleared; otherwise
            // the number's own text.
            std::string own = errorDescription(n);
            bool scriptText = !in_->errDescription.empty() && in_->errDescription != errorDescription(in_->errNumber);
            e.description = given(2) ? toString(args[2]) : scriptText ? in_->errDescription : own;
            e.helpFile = given(3) ? toString(args[3]) : in_->errHelpFile;
            e.helpContext = given(4) ? toLong(args[4]) : in_->errHelpContext;
            if (e.description.empty())
                e.description = own;
            throw e;
        }
        case 5:
            if (kind != Invoke::Get) {
                in_->errHelpFile = toString(*value);
                return {};
            }
            return Value::string(in_->errHelpFile);
        case 6:
            if (kind != Invoke::Get) {
                in_->errHelpContext = toLong(*value);
                return {};
            }
            return Value::lng(in_->errHelpContext);
        default:
            raise(438);
        }
    }

private:
    Interp* in_;
    std::shared_ptr<bool> alive_;
};

// ---- script objects ------------------------------------------------------------

ScriptObject::ScriptObject(Interp* in, ClassDef* c) : interp(in), cls(c), fields(c->fields.size()), alive(in->alive) {}

ScriptObject::~ScriptObject() { releaseValues(fields); }

std::string ScriptObject::typeName() const { return *alive ? cls->name : "Object"; }

int ScriptObject::memberId(std::string_view lowerName)
{
    if (!*alive)
        return -1;
    if (lowerName.empty())
        return cls->defaultMember;
    auto it = cls->memberIndex.find(std::string(lowerName));
    if (it == cls->memberIndex.end() || !cls->members[size_t(it->second)].isPublic)
        return -1;
    return it->second;
}

Value ScriptObject::invoke(int id, Invoke kind, std::span<Value> args, const Value* value)
{
    if (!*alive)
        raise(438);
    return interp->invokeScriptMember(this, id, kind, args, value);
}

// A procedure as a value (GetRef): calling its default member calls it.
class ProcRef final : public Object {
public:
    ProcRef(Interp* in, Proc* p) : in_(in), p_(p), alive_(in->alive) {}
    std::string typeName() const override { return "Object"; }
    int memberId(std::string_view n) override { return n.empty() && *alive_ ? 0 : -1; }
    Value invoke(int, Invoke kind, std::span<Value> args, const Value*) override
    {
        if (!*alive_)
            raise(438);
        if (kind != Invoke::Get)
            raise(450);
        return in_->callProcValues(p_, nullptr, args);
    }

private:
    Interp* in_;
    Proc* p_;
    std::shared_ptr<bool> alive_;
};

std::shared_ptr<Object> makeProcRef(Interp* in, Proc* p) { return std::make_shared<ProcRef>(in, p); }

// ---- setup ---------------------------------------------------------------

Interp::Interp()
{
    errObject = std::make_shared<ErrObject>(this);
}

Interp::~Interp()
{
    *alive = false;
    // Objects may refer to each other and to procedures of the chunks: drop
    // the values first.
    globalFrame.with.clear();
    for (auto& g : globals)
        g.value = Value();
}

GlobalEntry* Interp::findGlobal(const std::string& lname)
{
    auto it = globalIndex.find(lname);
    return it == globalIndex.end() ? nullptr : it->second;
}

GlobalEntry& Interp::defineGlobal(const std::string& lname, const std::string& display)
{
    if (GlobalEntry* g = findGlobal(lname))
        return *g;
    globals.emplace_back();
    GlobalEntry& g = globals.back();
    g.display = display;
    globalIndex[lname] = &g;
    return g;
}

void Interp::recordError(const ScriptError& e, bool compile)
{
    if (firstError)
        return;
    ErrorInfo info;
    info.number = e.number;
    info.description = e.name.empty() ? e.description : e.description + ": '" + e.name + "'";
    info.source = !e.source.empty() ? e.source
        : compile ? "Microsoft VBScript compilation error" : "Microsoft VBScript runtime error";
    info.line = e.line < 0 ? 0 : e.line;
    info.column = e.column < 0 ? 0 : e.column;
    info.compile = compile;
    firstError = info;
}

bool Interp::addChunk(std::string_view text, int startLine)
{
    std::unique_ptr<Chunk> c;
    try {
        c = parseChunk(text, startLine, false, nullptr, nullptr);
    } catch (const SyntaxError& se) {
        ScriptError e{se.number, errorDescription(se.number), {}, se.line, se.col, {}, {}, 0};
        recordError(e, true);
        return false;
    }
    try {
        declareChunk(*c, globalFrame);
    } catch (ScriptError& e) {
        recordError(e, false);
        return false;
    }
    pending.push_back(c.get());
    chunks.push_back(std::move(c));
    return true;
}

void Interp::declareChunk(Chunk& c, Frame& frame)
{
    (void)frame;
    if (c.optionExplicit)
        optionExplicit = true;
    for (auto& k : c.classes) {
        GlobalEntry& g = defineGlobal(k->lname, k->name);
        g.kind = GlobalEntry::Class;
        g.cls = k.get();
    }
    for (auto& p : c.procs) {
        GlobalEntry& g = defineGlobal(p->lname, p->name);
        g.kind = GlobalEntry::Proc;
        g.proc = p.get();
    }
    for (auto& [ln, disp] : c.globals) {
        GlobalEntry& g = defineGlobal(ln, disp);
        if (g.kind != GlobalEntry::Var && g.kind != GlobalEntry::Item) {
            g.kind = GlobalEntry::Var;
            g.value = Value();
        }
    }
    for (auto& k : c.consts) {
        Value v;
        try {
            v = eval(k.value.get());
        } catch (ScriptError& e) {
            e.line = k.line;
            e.column = k.col;
            throw;
        }
        GlobalEntry& g = defineGlobal(k.name, k.name);
        g.kind = GlobalEntry::Const;
        g.value = v;
    }
    for (auto& a : c.arrays) {
        GlobalEntry& g = defineGlobal(a.name, a.name);
        std::vector<std::pair<int32_t, int32_t>> b;
        for (int32_t u : a.uppers)
            b.emplace_back(0, u);
        auto arr = std::make_shared<Array>(b);
        arr->fixed = !a.uppers.empty();
        g.value = Value::array(arr);
    }
}

void Interp::runChunk(Chunk& c)
{
    c.ran = true;
    Frame* saved = cur;
    cur = &globalFrame;
    try {
        execBlock(c.code);
    } catch (...) {
        cur = saved;
        throw;
    }
    cur = saved;
}

// ---- names ---------------------------------------------------------------

namespace {

ClassDef* classOf(const Frame* f) { return f->me ? f->me->cls : nullptr; }

}  // namespace

void Interp::resolveName(NameExpr* n)
{
    bool cache = !n->execScope;
    n->bare = n->args.empty() && !n->parens;
    if (cache && n->proc) {
        auto it = n->proc->locals.find(n->name);
        if (it != n->proc->locals.end()) {
            n->rk = RK::Local;
            n->index = it->second;
            n->writableLocal = n->bare && !(size_t(n->index) < n->proc->constSlot.size() && n->proc->constSlot[size_t(n->index)]);
            return;
        }
    }
    ClassDef* c = cache ? n->cls : classOf(cur);
    if (c && (cache || cur->me)) {
        auto it = c->memberIndex.find(n->name);
        if (it != c->memberIndex.end()) {
            const ClassMember& m = c->members[size_t(it->second)];
            if (!cache) {
                n->rk = RK::Dynamic;
                return;
            }
            if (m.kind == ClassMember::Field) {
                n->rk = RK::Field;
                n->index = m.field;
            } else {
                n->rk = RK::ClassMember;
                n->index = it->second;
            }
            return;
        }
    }
    if (!cache) {
        n->rk = RK::Dynamic;
        return;
    }
    if (GlobalEntry* g = findGlobal(n->name)) {
        n->rk = RK::Global;
        n->global = g;
        return;
    }
    if (const Builtin* b = findBuiltin(n->name)) {
        n->rk = RK::Builtin;
        n->builtin = b;
        return;
    }
    n->rk = RK::Dynamic;
}

// Variable of a name that is not resolved statically: locals of the current
// call (Execute'd code), class members, globals, implicit variables.
namespace {

struct DynResult {
    Value* var = nullptr;
    GlobalEntry* global = nullptr;
    int member = -1;  // class member index (non-field)
    const Builtin* builtin = nullptr;
    Object* item = nullptr;  // named item whose member this is
    int itemId = -1;
};

}  // namespace

static DynResult lookupDynamic(Interp& in, NameExpr* n)
{
    DynResult r;
    Frame* f = in.cur;
    if (f->proc) {
        auto it = f->proc->locals.find(n->name);
        if (it != f->proc->locals.end()) {
            r.var = f->slots[it->second];
            return r;
        }
    }
    if (f->dyn) {
        auto it = f->dyn->find(n->name);
        if (it != f->dyn->end()) {
            r.var = &it->second;
            return r;
        }
    }
    if (f->me) {
        ClassDef* c = f->me->cls;
        auto it = c->memberIndex.find(n->name);
        if (it != c->memberIndex.end()) {
            const ClassMember& m = c->members[size_t(it->second)];
            if (m.kind == ClassMember::Field)
                r.var = &f->me->fields[size_t(m.field)];
            else
                r.member = it->second;
            return r;
        }
    }
    if (GlobalEntry* g = in.findGlobal(n->name)) {
        r.global = g;
        return r;
    }
    r.builtin = findBuiltin(n->name);
    if (!r.builtin) {
        for (auto& o : in.globalMemberItems) {
            int id = o->memberId(n->name);
            if (id >= 0) {
                r.item = o.get();
                r.itemId = id;
                break;
            }
        }
    }
    return r;
}

Value* Interp::varRef(NameExpr* n, bool create, bool declare)
{
    resolve(n);
    switch (n->rk) {
    case RK::Local: return cur->slots[n->index];
    case RK::Field: return &cur->me->fields[size_t(n->index)];
    case RK::Global:
        if (n->global->kind == GlobalEntry::Var || (n->global->kind == GlobalEntry::Item && !create))
            return &n->global->value;
        return nullptr;
    case RK::Dynamic: {
        DynResult r = lookupDynamic(*this, n);
        if (r.var)
            return r.var;
        if (r.global)
            return (r.global->kind == GlobalEntry::Var || (r.global->kind == GlobalEntry::Item && !create)) ? &r.global->value : nullptr;
        if (r.member >= 0 || r.builtin || r.item)
            return nullptr;
        if (!create)
            return nullptr;
        if (optionExplicit && !declare)
            raiseNamed(500, n->display);
        if (cur == &globalFrame || !cur->proc) {
            if (cur == &globalFrame) {
                GlobalEntry& g = defineGlobal(n->name, n->display);
                if (!n->execScope) {
                    n->rk = RK::Global;
                    n->global = &g;
                }
                return &g.value;
            }
        }
        if (!cur->dyn)
            cur->dyn = std::make_unique<std::unordered_map<std::string, Value>>();
        return &(*cur->dyn)[n->name];
    }
    default:
        return nullptr;
    }
}

// ---- evaluation ----------------------------------------------------------

void Interp::evalArgs(std::vector<ExprP>& args, std::vector<Value>& out)
{
    out.clear();
    out.reserve(args.size());
    for (auto& a : args) {
        if (a->kind == EK::Missing)
            out.push_back(Value::error(int32_t(0x80020004)));
        else
            out.push_back(eval(a.get()));
    }
}

Value Interp::defaultValue(const Value& v)
{
    return defaultMemberValue(v);
}


// The value of a literal or of a plain variable read, where it is stored;
// nullptr for anything else and for objects (they need their default value).
[[gnu::always_inline]] static inline const Value* plainValue(Interp& in, Expr* e)
{
    const Value* v = nullptr;
    if (e->kind == EK::Const) {
        v = &static_cast<ConstExpr*>(e)->value;
    } else if (e->kind == EK::Name) {
        auto* n = static_cast<NameExpr*>(e);
        if (n->rk == RK::Local && n->bare)
            v = in.cur->slots[n->index];
        else if (n->rk == RK::Global && n->bare && n->global->kind == GlobalEntry::Var)
            v = &n->global->value;
        else
            return nullptr;
    } else {
        return nullptr;
    }
    return v->isObject() ? nullptr : v;
}

// = <> < > <= >= (not Is).
inline bool isRelation(Op op) { return op >= Op::Eq && op <= Op::Ge; }

template <class T>
inline bool relation(Op op, T x, T y)
{
    switch (op) {
    case Op::Eq: return x == y;
    case Op::Ne: return x != y;
    case Op::Lt: return x < y;
    case Op::Gt: return x > y;
    case Op::Le: return x <= y;
    default: return x >= y;
    }
}

// An Integer, Long or Double as a double.
[[gnu::always_inline]] static inline bool plainNumber(const Value& v, double& d)
{
    switch (v.type()) {
    case VT::Double: d = v.asDouble(); return true;
    case VT::Integer: d = v.asInteger(); return true;
    case VT::Long: d = v.asLong(); return true;
    default: return false;
    }
}

bool Interp::evalCondition(Expr* e)
{
    if (e->kind == EK::Binary) {
        // A comparison of numbers read from variables or literals.
        auto* b = static_cast<BinaryExpr*>(e);
        if (isRelation(b->op)) {
            const Value* r = plainValue(*this, b->right.get());
            const Value* l = r ? plainValue(*this, b->left.get()) : nullptr;
            double x, y;
            if (l && plainNumber(*l, x) && plainNumber(*r, y))
                return relation(b->op, x, y);
        }
    }
    Value v = evalValue(e);
    if (v.type() == VT::Boolean)
        return v.asBool();
    if (v.isNull())
        return false;
    return toBoolean(v);
}

namespace {

void indicesOf(Interp& in, std::vector<ExprP>& args, std::vector<int32_t>& idx)
{
    idx.clear();
    for (auto& a : args) {
        if (a->kind == EK::Missing)
            raise(9);
        idx.push_back(toLong(in.evalValue(a.get())));
    }
}

}  // namespace

// A literal, or a local or global variable read as it is: evaluating it
// runs no script code.
static bool isPlainRead(const Expr* e)
{
    if (e->kind == EK::Const)
        return true;
    if (e->kind != EK::Name)
        return false;
    auto* n = static_cast<const NameExpr*>(e);
    return n->args.empty() && !n->parens &&
        (n->rk == RK::Local || (n->rk == RK::Global && n->global->kind == GlobalEntry::Var));
}

// The value of v with args applied: an array element, or the object's default member.
static Value applyArgs(Interp& in, Value& v, std::vector<ExprP>& args, bool parens, const std::string& name)
{
    if (args.empty()) {
        if (parens && v.isObject() && v.obj()) {
            int id = v.obj()->memberId("");
            if (id < 0)
                raise(438);
            return v.obj()->invoke(id, Invoke::Get, {}, nullptr);
        }
        if (parens && !v.isArray() && !v.isObject())
            raiseNamed(13, name);
        return v;
    }
    if (v.isArray()) {
        int32_t small[4];
        if (args.size() <= 4 && std::all_of(args.begin(), args.end(), [](const ExprP& a) { return isPlainRead(a.get()); })) {
            // Indices that only read variables cannot change v.
            for (size_t i = 0; i < args.size(); ++i)
                small[i] = toLong(in.evalValue(args[i].get()));
            return v.arr()->at(std::span<const int32_t>(small, args.size()));
        }
        // The indices may change the variable: keep the array being read.
        Value hold = v;
        if (args.size() <= 4) {
            for (size_t i = 0; i < args.size(); ++i) {
                if (args[i]->kind == EK::Missing)
                    raise(9);
                small[i] = toLong(in.evalValue(args[i].get()));
            }
            return hold.arr()->at(std::span<const int32_t>(small, args.size()));
        }
        std::vector<int32_t> idx;
        indicesOf(in, args, idx);
        return hold.arr()->at(idx);
    }
    if (v.isObject()) {
        if (!v.obj())
            raise(91);
        Value keep = v;  // the arguments or the call may replace the variable
        std::vector<Value> vals;
        in.evalArgs(args, vals);
        int id = keep.obj()->memberId("");
        if (id < 0)
            raise(438);
        return keep.obj()->invoke(id, Invoke::Get, vals, nullptr);
    }
    raiseNamed(13, name);
}

Value Interp::callValueWithArgs(Value& target, std::span<Value> args, const std::string& name)
{
    if (args.empty())
        return target;
    if (target.isArray()) {
        std::vector<int32_t> idx;
        for (auto& a : args)
            idx.push_back(toLong(a.isObject() ? defaultValue(a) : a));
        return target.arr()->at(idx);
    }
    if (target.isObject()) {
        Value keep = target;
        if (!keep.obj())
            raise(91);
        int id = keep.obj()->memberId("");
        if (id < 0)
            raise(438);
        return keep.obj()->invoke(id, Invoke::Get, args, nullptr);
    }
    raiseNamed(13, name);
}

static Value callBuiltin(Interp& in, const Builtin* b, NameExpr* n)
{
    if (!b->fn) {
        if (!n->args.empty())
            raiseNamed(13, n->display);
        return b->constant();
    }
    if (int(n->args.size()) < b->minArgs || int(n->args.size()) > b->maxArgs)
        raiseNamed(450, n->display);
    Value small[4];
    if (n->args.size() <= 4) {
        for (size_t i = 0; i < n->args.size(); ++i) {
            Expr* a = n->args[i].get();
            small[i] = a->kind == EK::Missing ? Value::error(int32_t(0x80020004)) : in.eval(a);
        }
        return b->fn(in, std::span<Value>(small, n->args.size()));
    }
    std::vector<Value> vals;
    in.evalArgs(n->args, vals);
    return b->fn(in, vals);
}

Value Interp::evalName(NameExpr* n, bool)
{
    resolve(n);
    switch (n->rk) {
    case RK::Local: {
        if (n->index == 0 && n->proc && (n->parens || !n->args.empty()) &&
            (n->proc->kind == ProcKind::Function || n->proc->kind == ProcKind::PropGet) && !n->args.empty()) {
            // A function's own name with arguments calls it again.
            return callProc(n->proc, cur->me, n->args);
        }
        Value& v = *cur->slots[n->index];
        if (n->args.empty() && !n->parens)
            return v;
        return applyArgs(*this, v, n->args, n->parens, n->display);
    }
    case RK::Field: {
        Value& v = cur->me->fields[size_t(n->index)];
        if (n->args.empty() && !n->parens)
            return v;
        return applyArgs(*this, v, n->args, n->parens, n->display);
    }
    case RK::ClassMember: {
        ScriptObject* me = cur->me;
        const ClassMember& m = me->cls->members[size_t(n->index)];
        Proc* p = m.kind == ClassMember::Method ? m.method : m.get;
        if (!p)
            raiseNamed(438, n->display);
        if (p->params.empty() && !n->args.empty()) {
            std::vector<ExprP> none;
            Value r = callProc(p, me, none);
            return applyArgs(*this, r, n->args, true, n->display);
        }
        return callProc(p, me, n->args);
    }
    case RK::Global: {
        GlobalEntry* g = n->global;
        switch (g->kind) {
        case GlobalEntry::Proc: return callProc(g->proc, nullptr, n->args);
        case GlobalEntry::Class: raiseNamed(13, n->display);
        default:
            if (n->args.empty() && !n->parens)
                return g->value;
            return applyArgs(*this, g->value, n->args, n->parens, n->display);
        }
    }
    case RK::Builtin:
        if (isStatementOnly(n->builtin))
            raiseNamed(13, n->display);
        return callBuiltin(*this, n->builtin, n);
    case RK::Dynamic: {
        DynResult r = lookupDynamic(*this, n);
        if (r.var) {
            if (n->args.empty() && !n->parens)
                return *r.var;
            return applyArgs(*this, *r.var, n->args, n->parens, n->display);
        }
        if (r.member >= 0) {
            const ClassMember& m = cur->me->cls->members[size_t(r.member)];
            Proc* p = m.kind == ClassMember::Method ? m.method : m.get;
            if (!p)
                raiseNamed(438, n->display);
            return callProc(p, cur->me, n->args);
        }
        if (r.global) {
            GlobalEntry* g = r.global;
            if (g->kind == GlobalEntry::Proc)
                return callProc(g->proc, nullptr, n->args);
            if (g->kind == GlobalEntry::Class)
                raiseNamed(13, n->display);
            if (n->args.empty() && !n->parens)
                return g->value;
            return applyArgs(*this, g->value, n->args, n->parens, n->display);
        }
        if (r.builtin)
            return callBuiltin(*this, r.builtin, n);
        if (r.item) {
            std::vector<Value> vals;
            evalArgs(n->args, vals);
            Value r2 = r.item->invoke(r.itemId, Invoke::Get, vals, nullptr);
            writeBack(n->args, vals);
            return r2;
        }
        if (optionExplicit)
            raiseNamed(500, n->display);
        if (!n->args.empty() || n->parens)
            raiseNamed(13, n->display);
        // Reading an undeclared variable declares it.
        Value* v = varRef(n, true);
        return v ? *v : Value();
    }
    default: return {};
    }
}

Value Interp::invokeObject(Object* o, std::string_view lname, const std::string& display, Invoke kind,
    std::span<Value> args, const Value* value)
{
    int id = o->memberId(lname);
    if (id < 0)
        raiseNamed(438, display);
    return o->invoke(id, kind, args, value);
}

namespace {

// The name an error message gives for the object part of "x.member".
std::string objectName(Expr* e)
{
    if (!e)
        return "With";
    if (e->kind == EK::Name)
        return static_cast<NameExpr*>(e)->display;
    if (e->kind == EK::Member)
        return static_cast<MemberExpr*>(e)->display;
    return {};
}

}  // namespace

Value Interp::evalMember(MemberExpr* m)
{
    Value objv;
    if (m->object)
        objv = eval(m->object.get());
    else if (!cur->with.empty())
        objv = cur->with.back();
    else
        raise(424);
    if (!objv.isObject() || !objv.obj())
        raiseNamed(424, objectName(m->object.get()));
    Object* o = objv.obj();
    if (auto* so = dynamic_cast<ScriptObject*>(o)) {
        // Members of script classes take their arguments by reference.
        int id = so->memberId(m->name);
        bool inside = cur->me == so;
        if (id < 0 && inside) {
            auto it = so->cls->memberIndex.find(m->name);
            if (it != so->cls->memberIndex.end())
                id = it->second;
        }
        if (id < 0)
            raiseNamed(438, m->display);
        const ClassMember& cm = so->cls->members[size_t(id)];
        if (cm.kind == ClassMember::Method || (cm.kind == ClassMember::Property && cm.get)) {
            Proc* p = cm.kind == ClassMember::Method ? cm.method : cm.get;
            if (p->params.empty() && !m->args.empty()) {
                std::vector<ExprP> none;
                Value r = callProc(p, so, none);
                return applyArgs(*this, r, m->args, true, m->display);
            }
            return callProc(p, so, m->args);
        }
        if (cm.kind == ClassMember::Field) {
            Value& f = so->fields[size_t(cm.field)];
            if (m->args.empty() && !m->parens)
                return f;
            return applyArgs(*this, f, m->args, m->parens, m->display);
        }
        raiseNamed(438, m->display);
    }
    std::vector<Value> vals;
    evalArgs(m->args, vals);
    Value keep = objv;
    Value r = invokeObject(o, m->name, m->display, Invoke::Get, vals, nullptr);
    writeBack(m->args, vals);
    return r;
}

// Variables passed to a host member are passed by reference: what the host
// left in an argument goes back to the variable.
void Interp::writeBack(std::vector<ExprP>& args, std::span<Value> vals)
{
    for (size_t i = 0; i < args.size() && i < vals.size(); ++i) {
        if (args[i]->kind != EK::Name)
            continue;
        auto* nm = static_cast<NameExpr*>(args[i].get());
        if (!nm->args.empty() || nm->parens)
            continue;
        resolve(nm);
        bool isVar = nm->rk == RK::Local || nm->rk == RK::Field || nm->rk == RK::Dynamic ||
            (nm->rk == RK::Global && nm->global->kind == GlobalEntry::Var);
        if (nm->rk == RK::Local && nm->proc && nm->proc->constSlot.size() > size_t(nm->index) &&
            nm->proc->constSlot[size_t(nm->index)])
            isVar = false;
        if (!isVar)
            continue;
        if (Value* p = varRef(nm, false)) {
            if (p->isArray() && p->arr()->fixed && !(vals[i].isArray() && vals[i].arr() == p->arr()))
                continue;
            *p = vals[i];
        }
    }
}

Value Interp::evalIndex(IndexExpr* x)
{
    if (x->base->kind == EK::Paren) {
        // "(f)(a)": the parentheses enclose the name of a procedure that
        // takes arguments, so the arguments are its own.
        Expr* in = x->base.get();
        while (in->kind == EK::Paren)
            in = static_cast<ParenExpr*>(in)->inner.get();
        if (in->kind == EK::Name) {
            auto* n = static_cast<NameExpr*>(in);
            if (!n->parens && n->args.empty()) {
                resolve(n);
                Proc* p = nullptr;
                ScriptObject* me = nullptr;
                if (n->rk == RK::Global && n->global->kind == GlobalEntry::Proc) {
                    p = n->global->proc;
                } else if (n->rk == RK::ClassMember) {
                    const ClassMember& m = cur->me->cls->members[size_t(n->index)];
                    p = m.kind == ClassMember::Method ? m.method : m.get;
                    me = cur->me;
                }
                if (p && !p->params.empty())
                    return callProc(p, me, x->args);
            }
        }
    }
    Value base = eval(x->base.get());
    return applyArgs(*this, base, x->args, true, "");
}

Value Interp::newObject(const std::string& lname, const std::string& display)
{
    // RegExp is the built-in object even where the script has a class of that name.
    if (lname == "regexp")
        return Value::object(makeRegExp());
    GlobalEntry* g = findGlobal(lname);
    if (!g || g->kind != GlobalEntry::Class)
        raiseNamed(506, display);
    ClassDef* c = g->cls;
    auto* raw = new ScriptObject(this, c);
    std::shared_ptr<bool> liveFlag = alive;
    Interp* self = this;
    struct Releaser {
        std::shared_ptr<bool> live;
        Interp* in;
        void operator()(ScriptObject* p) const
        {
            if (*live && p->cls->term && !p->terminated && !in->aborting) {
                // Class_Terminate runs with a fresh owner; if the script keeps
                // a reference the object lives on and goes later.
                p->terminated = true;
                std::shared_ptr<ScriptObject> again(p, *this);
                // The release that set it off is a level of calls of its
                // own: a terminator that releases another object, which
                // releases the next, nests as deep as calls do and stops
                // at the same limit.
                if (in->depth + 1 > in->depthLimit || in->nesting + Interp::kCallNesting > Interp::kNestingLimit ||
                    static_cast<const char*>(__builtin_frame_address(0)) < in->stackFloor) {
                    in->deferredError = 28;
                    return;
                }
                ++in->depth;
                in->nesting += Interp::kCallNesting;
                try {
                    in->callProcValues(p->cls->term, p, {});
                } catch (const ScriptError& e) {
                    if (e.number == 28)
                        in->deferredError = 28;
                } catch (...) {
                }
                --in->depth;
                in->nesting -= Interp::kCallNesting;
                return;
            }
            delete p;
        }
    };
    std::shared_ptr<ScriptObject> obj(raw, Releaser{liveFlag, self});
    for (auto& a : c->arrays) {
        std::vector<std::pair<int32_t, int32_t>> b;
        for (int32_t u : a.uppers)
            b.emplace_back(0, u);
        auto arr = std::make_shared<Array>(b);
        arr->fixed = !a.uppers.empty();
        obj->fields[size_t(a.slot)] = Value::array(arr);
    }
    Value v = Value::object(obj);
    if (c->init)
        callProcValues(c->init, raw, {});
    return v;
}

namespace {

inline bool smallInt(const Value& v) { return v.type() == VT::Integer || v.type() == VT::Long; }
inline int64_t smallVal(const Value& v) { return v.type() == VT::Integer ? v.asInteger() : v.asLong(); }

[[gnu::always_inline]] inline Value intResult(int64_t r, bool wide)
{
    if (!wide && r >= -32768 && r <= 32767)
        return Value::integer(int16_t(r));
    if (r >= INT32_MIN && r <= INT32_MAX)
        return Value::lng(int32_t(r));
    return Value::dbl(double(r));
}

}  // namespace

// Integers, Longs and Doubles read from literals or variables: + - * and
// the comparisons without the general path. False when it does not apply.
[[gnu::always_inline]] static inline bool plainArithmetic(Op op, const Value& l, const Value& r, Value& out)
{
    if (smallInt(l) && smallInt(r)) {
        int64_t x = smallVal(l), y = smallVal(r);
        bool wide = l.type() == VT::Long || r.type() == VT::Long;
        if (isRelation(op)) {
            out = Value::boolean(relation(op, x, y));
            return true;
        }
        switch (op) {
        case Op::Add: out = intResult(x + y, wide); return true;
        case Op::Sub: out = intResult(x - y, wide); return true;
        case Op::Mul: out = intResult(x * y, wide); return true;
        default: return false;
        }
    }
    double x, y;
    if (!plainNumber(l, x) || !plainNumber(r, y))
        return false;
    if (isRelation(op)) {
        out = Value::boolean(relation(op, x, y));
        return true;
    }
    double z;
    switch (op) {
    case Op::Add: z = x + y; break;
    case Op::Sub: z = x - y; break;
    case Op::Mul: z = x * y; break;
    default: return false;
    }
    if (!std::isfinite(z))
        return false;  // overflow: the general path raises it
    out = Value::dbl(z);
    return true;
}

Value Interp::evalBinary(BinaryExpr* b)
{
    if (b->op != Op::Is) {
        const Value* rp = plainValue(*this, b->right.get());
        const Value* lp = rp ? plainValue(*this, b->left.get()) : nullptr;
        Value out;
        if (lp && plainArithmetic(b->op, *lp, *rp, out))
            return out;
    }
    return evalBinaryGeneral(b);
}

Value Interp::evalBinaryGeneral(BinaryExpr* b)
{
    if (b->op == Op::Is) {
        Value l = eval(b->left.get()), r = eval(b->right.get());
        if (!l.isObject() || !r.isObject())
            raise(424);
        return Value::boolean(l.obj() == r.obj());
    }
    // Literals and variables are used where they are instead of copied; the
    // left one only when reading the right one runs no code that could
    // change it.
    const Value* rp = plainValue(*this, b->right.get());
    const Value* lp = rp ? plainValue(*this, b->left.get()) : nullptr;
    Value lv, rv;
    if (!lp) {
        lv = evalValue(b->left.get());
        lp = &lv;
    }
    if (!rp) {
        rv = evalValue(b->right.get());
        rp = &rv;
    }
    const Value& l = *lp;
    const Value& r = *rp;
    Value out;
    if (plainArithmetic(b->op, l, r, out))
        return out;
    auto cmp = [&](auto pred) -> Value {
        int c = compareValues(l, r, false, b->leftConst, b->rightConst);
        if (c == 2)
            return Value::null();
        return Value::boolean(pred(c));
    };
    switch (b->op) {
    case Op::Add: return opAdd(l, r);
    case Op::Sub: return opSub(l, r);
    case Op::Mul: return opMul(l, r);
    case Op::Div: return opDiv(l, r);
    case Op::IntDiv: return opIntDiv(l, r);
    case Op::Mod: return opMod(l, r);
    case Op::Pow: return opPow(l, r);
    case Op::Concat: return opConcat(l, r);
    case Op::Eq: return cmp([](int c) { return c == 0; });
    case Op::Ne: return cmp([](int c) { return c != 0; });
    case Op::Lt: return cmp([](int c) { return c < 0; });
    case Op::Gt: return cmp([](int c) { return c > 0; });
    case Op::Le: return cmp([](int c) { return c <= 0; });
    case Op::Ge: return cmp([](int c) { return c >= 0; });
    case Op::And: return opAnd(l, r);
    case Op::Or: return opOr(l, r);
    case Op::Xor: return opXor(l, r);
    case Op::Eqv: return opEqv(l, r);
    case Op::Imp: return opImp(l, r);
    default: raise(51);
    }
}

// The value of what needs no call, no nesting and no default member: a
// literal, a variable, an element of a one-dimensional array at a plain
// index, or + - * or a comparison of literals and variables. False for
// anything else (out is then unchanged).
[[gnu::always_inline]] static inline bool quickValue(Interp& in, Expr* e, Value& out)
{
    if (e->kind == EK::Binary) {
        auto* b = static_cast<BinaryExpr*>(e);
        if (b->op == Op::Is)
            return false;
        const Value* rp = plainValue(in, b->right.get());
        const Value* lp = rp ? plainValue(in, b->left.get()) : nullptr;
        return lp && plainArithmetic(b->op, *lp, *rp, out);
    }
    if (e->kind == EK::Name && !static_cast<NameExpr*>(e)->bare) {
        auto* n = static_cast<NameExpr*>(e);
        if (n->rk != RK::Local || n->args.size() != 1 || n->index == 0)
            return false;
        const Value* var = in.cur->slots[n->index];
        if (!var->isArray())
            return false;
        const Value* ip = plainValue(in, n->args[0].get());
        const Array* a = var->arr();
        if (!ip || !smallInt(*ip) || a->dims() != 1)
            return false;
        int64_t i = int64_t(smallVal(*ip)) - a->lbound(0);
        if (i < 0 || i >= int64_t(a->size()) || a->data()[size_t(i)].isObject())
            return false;
        out = a->data()[size_t(i)];
        return true;
    }
    if (const Value* v = plainValue(in, e)) {
        out = *v;
        return true;
    }
    return false;
}

Value Interp::eval(Expr* e)
{
    if (e->kind == EK::Const)
        return static_cast<ConstExpr*>(e)->value;
    if (e->kind == EK::Name) {
        // A plain variable, or an element of a one-dimensional array at a
        // plain index, is read without going through the general path.
        auto* n = static_cast<NameExpr*>(e);
        Value* var = n->rk == RK::Local ? cur->slots[n->index]
            : n->rk == RK::Global && n->global->kind == GlobalEntry::Var ? &n->global->value
            : nullptr;
        if (!var && n->rk == RK::Global && n->global->kind == GlobalEntry::Proc)
            return callProc(n->global->proc, nullptr, n->args);  // nests as a call
        if (var) {
            if (n->bare)
                return *var;
            if (n->args.size() == 1 && var->isArray() && !(n->rk == RK::Local && n->index == 0)) {
                const Value* ip = plainValue(*this, n->args[0].get());
                const Array* a = var->arr();
                if (ip && smallInt(*ip) && a->dims() == 1) {
                    int64_t i = int64_t(smallVal(*ip)) - a->lbound(0);
                    if (i >= 0 && i < int64_t(a->size()))
                        return a->data()[size_t(i)];
                }
            }
        }
    }
    bool triedPlain = false;
    if (e->kind == EK::Binary) {
        // Numbers read from literals or variables: no nesting, no call.
        auto* b = static_cast<BinaryExpr*>(e);
        if (b->op != Op::Is) {
            const Value* rp = plainValue(*this, b->right.get());
            const Value* lp = rp ? plainValue(*this, b->left.get()) : nullptr;
            Value out;
            if (lp && plainArithmetic(b->op, *lp, *rp, out))
                return out;
            triedPlain = true;
        }
    }
    Nest nest(*this);
    switch (e->kind) {
    case EK::Const: return static_cast<ConstExpr*>(e)->value;
    case EK::Name: return evalName(static_cast<NameExpr*>(e));
    case EK::Member: return evalMember(static_cast<MemberExpr*>(e));
    case EK::Index: return evalIndex(static_cast<IndexExpr*>(e));
    case EK::Binary:
        return triedPlain ? evalBinaryGeneral(static_cast<BinaryExpr*>(e)) : evalBinary(static_cast<BinaryExpr*>(e));
    case EK::Unary: {
        auto* u = static_cast<UnaryExpr*>(e);
        Value v = evalValue(u->operand.get());
        return u->op == Op::Neg ? opNeg(v) : opNot(v);
    }
    case EK::Paren: return eval(static_cast<ParenExpr*>(e)->inner.get());
    case EK::New: {
        auto* n = static_cast<NewExpr*>(e);
        return newObject(n->name, n->display);
    }
    case EK::Me:
        if (!cur->me)
            raise(1037);
        return Value::object(cur->me->shared_from_this());
    case EK::Missing: return Value::error(int32_t(0x80020004));
    }
    return {};
}

// ---- assignment ----------------------------------------------------------

void Interp::storeToChecked(Value& slot, Value v, bool isSet)
{
    if (isSet) {
        if (!v.isObject())
            raise(424);
    } else if (v.isArray() && v.arr()->fixed) {
        auto copy = std::make_shared<Array>(*v.arr());
        copy->fixed = false;
        copy->locks = 0;
        v = Value::array(copy);
    }
    if (slot.isArray() && slot.arr()->fixed)
        raise(501);
    slot = std::move(v);
}

// "s = s & a & b": the pieces are appended to the variable's own string
// when nothing else shares it, so building a text piece by piece is linear.
// The variable is read before the pieces are worked out, as the operator
// does; when they change it, the old text and the pieces are joined anew.
bool Interp::appendInPlace(NameExpr* target, Expr* valueExpr)
{
    Expr* pieces[8];
    size_t n = 0;
    Expr* e = valueExpr;
    while (e->kind == EK::Binary && static_cast<BinaryExpr*>(e)->op == Op::Concat) {
        if (n == 8)
            return false;
        pieces[n++] = static_cast<BinaryExpr*>(e)->right.get();
        e = static_cast<BinaryExpr*>(e)->left.get();
    }
    if (n == 0 || e->kind != EK::Name)
        return false;
    auto* src = static_cast<NameExpr*>(e);
    if (!src->args.empty() || src->parens)
        return false;
    resolve(src);
    if (src->rk != target->rk)
        return false;
    Value* slot;
    switch (target->rk) {
    case RK::Local:
        if (src->index != target->index || target->proc->constSlot[size_t(target->index)])
            return false;
        slot = cur->slots[target->index];
        break;
    case RK::Field:
        if (src->index != target->index)
            return false;
        slot = &cur->me->fields[size_t(target->index)];
        break;
    case RK::Global:
        if (src->global != target->global || target->global->kind != GlobalEntry::Var)
            return false;
        slot = &target->global->value;
        break;
    default: return false;
    }
    if (!slot->isString())
        return false;
    Value held = *slot;
    std::string tail;
    while (n > 0) {
        Value r = evalValue(pieces[--n]);
        if (!r.isNull())
            tail += toString(r);
    }
    checkStringLength(held.str().size() + tail.size());
    if (slot->sameRef(held)) {
        held = Value();
        if (std::string* own = slot->ownedStr()) {
            own->append(tail);
            return true;
        }
        held = *slot;
    }
    std::string joined;
    joined.reserve(held.str().size() + tail.size());
    joined.append(held.str()).append(tail);
    storeTo(*slot, Value::string(std::move(joined)), false);
    return true;
}

void Interp::assign(Expr* target, Expr* valueExpr, bool isSet)
{
    Value v = isSet ? eval(valueExpr) : evalValue(valueExpr);
    if (isSet && !v.isObject())
        raise(424);
    switch (target->kind) {
    case EK::Name: {
        auto* n = static_cast<NameExpr*>(target);
        resolve(n);
        if (n->rk == RK::Local && n->proc && n->proc->constSlot.size() > size_t(n->index) &&
            n->proc->constSlot[size_t(n->index)])
            raiseNamed(501, n->display);
        if (n->rk == RK::ClassMember || (n->rk == RK::Dynamic && cur->me)) {
            ClassDef* c = cur->me ? cur->me->cls : nullptr;
            auto it = c ? c->memberIndex.find(n->name) : decltype(c->memberIndex.end()){};
            if (c && it != c->memberIndex.end() && c->members[size_t(it->second)].kind != ClassMember::Field) {
                std::vector<Value> vals;
                evalArgs(n->args, vals);
                invokeScriptMember(cur->me, it->second, isSet ? Invoke::PutRef : Invoke::Put, vals, &v);
                return;
            }
        }
        if (n->rk == RK::Global && n->global->kind != GlobalEntry::Var)
            raiseNamed(501, n->display);
        if (n->rk == RK::Dynamic) {
            DynResult r = lookupDynamic(*this, n);
            if (r.item && !r.var && !r.global) {
                std::vector<Value> vals;
                evalArgs(n->args, vals);
                r.item->invoke(r.itemId, isSet ? Invoke::PutRef : Invoke::Put, vals, &v);
                return;
            }
        }
        Value* p = varRef(n, true);
        if (!p)
            raiseNamed(501, n->display);
        if (n->args.empty() && !n->parens) {
            storeTo(*p, std::move(v), isSet);
            return;
        }
        if (p->isArray()) {
            int32_t small[4];
            std::vector<int32_t> idx;
            std::span<const int32_t> at;
            if (n->args.size() <= 4) {
                for (size_t i = 0; i < n->args.size(); ++i) {
                    if (n->args[i]->kind == EK::Missing)
                        raise(9);
                    small[i] = toLong(evalValue(n->args[i].get()));
                }
                at = std::span<const int32_t>(small, n->args.size());
            } else {
                indicesOf(*this, n->args, idx);
                at = idx;
            }
            p = varRef(n, true);  // the indices may have changed the variable
            if (!p || !p->isArray())
                raiseNamed(13, n->display);
            Array* a = p->mutableArr();
            Value& el = a->at(at);
            if (!isSet && v.isArray() && v.arr()->fixed) {
                auto copy = std::make_shared<Array>(*v.arr());
                copy->fixed = false;
                copy->locks = 0;
                v = Value::array(copy);
            }
            el = std::move(v);
            return;
        }
        if (p->isObject() && p->obj()) {
            Value keep = *p;
            std::vector<Value> vals;
            evalArgs(n->args, vals);
            int id = keep.obj()->memberId("");
            if (id < 0)
                raise(438);
            keep.obj()->invoke(id, isSet ? Invoke::PutRef : Invoke::Put, vals, &v);
            return;
        }
        raiseNamed(13, n->display);
    }
    case EK::Member: {
        auto* m = static_cast<MemberExpr*>(target);
        Value objv;
        if (m->object)
            objv = eval(m->object.get());
        else if (!cur->with.empty())
            objv = cur->with.back();
        if (!objv.isObject() || !objv.obj())
            raiseNamed(424, objectName(m->object.get()));
        std::vector<Value> vals;
        evalArgs(m->args, vals);
        Object* o = objv.obj();
        if (auto* so = dynamic_cast<ScriptObject*>(o); so && cur->me == so) {
            auto it = so->cls->memberIndex.find(m->name);
            if (it != so->cls->memberIndex.end()) {
                invokeScriptMember(so, it->second, isSet ? Invoke::PutRef : Invoke::Put, vals, &v);
                return;
            }
        }
        invokeObject(o, m->name, m->display, isSet ? Invoke::PutRef : Invoke::Put, vals, &v);
        return;
    }
    case EK::Index: {
        auto* x = static_cast<IndexExpr*>(target);
        Value base = eval(x->base.get());
        if (base.isObject() && base.obj()) {
            std::vector<Value> vals;
            evalArgs(x->args, vals);
            int id = base.obj()->memberId("");
            if (id < 0)
                raise(438);
            base.obj()->invoke(id, isSet ? Invoke::PutRef : Invoke::Put, vals, &v);
            return;
        }
        raise(13);
    }
    default: raise(5008);
    }
}

// ---- calls ---------------------------------------------------------------

namespace {

struct CallGuard {
    CallGuard(Interp& in, Frame& f) : in_(in), saved_(in.cur), nest_(in, Interp::kCallNesting)
    {
        if (++in.depth > in.depthLimit) {
            --in.depth;
            raise(28);
        }
        in.cur = &f;
    }
    ~CallGuard()
    {
        in_.cur = saved_;
        --in_.depth;
    }
    Interp& in_;
    Frame* saved_;
    Interp::Nest nest_;
};

// The local variables of a call: on the stack for small procedures, only as
// many as the procedure has, each slot first pointing at its own variable.
struct LocalSlots {
    explicit LocalSlots(size_t n) : count(n)
    {
        if (n > kInline) {
            heapValues.reset(new Value[n]);
            heapSlots.reset(new Value*[n]);
            values = heapValues.get();
            slots = heapSlots.get();
            for (size_t i = 0; i < n; ++i)
                slots[i] = &values[i];
        } else {
            values = std::launder(reinterpret_cast<Value*>(inlineValues));
            slots = inlineSlots;
            for (size_t i = 0; i < n; ++i)
                slots[i] = new (&values[i]) Value();
        }
    }
    ~LocalSlots()
    {
        if (count <= kInline)
            std::destroy_n(values, count);
    }
    LocalSlots(const LocalSlots&) = delete;
    LocalSlots& operator=(const LocalSlots&) = delete;

    static constexpr size_t kInline = 8;
    size_t count;
    Value* values;
    Value** slots;
    alignas(Value) unsigned char inlineValues[kInline * sizeof(Value)];
    Value* inlineSlots[kInline];
    std::unique_ptr<Value[]> heapValues;
    std::unique_ptr<Value*[]> heapSlots;
};

struct LockedArrays {
    std::unique_ptr<std::vector<std::shared_ptr<Array>>> held;  // made for the first element passed
    void add(std::shared_ptr<Array> a)
    {
        if (!held)
            held = std::make_unique<std::vector<std::shared_ptr<Array>>>();
        held->push_back(std::move(a));
    }
    ~LockedArrays()
    {
        if (held)
            for (auto& a : *held)
                --a->locks;
    }
};

}  // namespace

void Interp::enterScope(Frame& f, Proc* p)
{
    for (auto& c : p->consts)
        *f.slots[c.slot] = eval(c.value.get());
    for (auto& a : p->arrays) {
        std::vector<std::pair<int32_t, int32_t>> b;
        for (int32_t u : a.uppers)
            b.emplace_back(0, u);
        auto arr = std::make_shared<Array>(b);
        arr->fixed = !a.uppers.empty();
        *f.slots[a.slot] = Value::array(arr);
    }
}

Value Interp::callProc(Proc* p, ScriptObject* me, std::vector<ExprP>& args)
{
    if (args.size() != p->params.size())
        raiseNamed(450, p->name);
    LocalSlots frameSlots(size_t(p->slotCount));
    Value* locals = frameSlots.values;
    Value** slots = frameSlots.slots;
    LockedArrays locks;
    for (size_t i = 0; i < args.size(); ++i) {
        Expr* a = args[i].get();
        size_t slot = i + 1;
        if (a->kind == EK::Const) {
            locals[slot] = static_cast<ConstExpr*>(a)->value;
            continue;
        }
        if (a->kind == EK::Name && p->params[i].byRef) {
            // A local variable passed by reference: the callee uses it where it is.
            auto* nm = static_cast<NameExpr*>(a);
            if (nm->rk == RK::Local && nm->args.empty() && !nm->parens && nm->proc &&
                nm->proc->constSlot.size() > size_t(nm->index) && !nm->proc->constSlot[size_t(nm->index)]) {
                slots[slot] = cur->slots[nm->index];
                continue;
            }
        }
        if (a->kind == EK::Missing)
            raiseNamed(450, p->name);
        if (p->params[i].byRef && a->kind == EK::Name) {
            auto* nm = static_cast<NameExpr*>(a);
            if (nm->args.empty() && !nm->parens) {
                resolve(nm);
                bool isVar = nm->rk == RK::Local || nm->rk == RK::Field ||
                    (nm->rk == RK::Global && (nm->global->kind == GlobalEntry::Var)) || nm->rk == RK::Dynamic;
                if (nm->rk == RK::Local && nm->proc && nm->proc->constSlot.size() > size_t(nm->index) &&
                    nm->proc->constSlot[size_t(nm->index)])
                    isVar = false;
                if (isVar) {
                    if (Value* r = nm->rk == RK::Local ? cur->slots[nm->index] : varRef(nm, true)) {
                        slots[slot] = r;
                        continue;
                    }
                }
            } else if (!nm->args.empty()) {
                resolve(nm);
                bool isVar = nm->rk == RK::Local || nm->rk == RK::Field ||
                    (nm->rk == RK::Global && nm->global->kind == GlobalEntry::Var) || nm->rk == RK::Dynamic;
                if (isVar && !(nm->rk == RK::Local && nm->index == 0 && nm->proc && nm->proc->kind == ProcKind::Function)) {
                    Value* r = varRef(nm, false);
                    if (r && r->isArray()) {
                        std::vector<int32_t> idx;
                        indicesOf(*this, nm->args, idx);
                        r = varRef(nm, false);  // the indices may have changed the variable
                        if (!r || !r->isArray())
                            raiseNamed(13, nm->display);
                        Array* arr = r->mutableArr();
                        Value* el = &arr->at(idx);
                        auto hold = r->arrRef();
                        ++hold->locks;
                        locks.add(std::move(hold));
                        slots[slot] = el;
                        continue;
                    }
                }
            }
        }
        Value v = eval(a);
        if (v.isArray() && v.arr()->fixed)
            storeTo(locals[slot], std::move(v), false);
        else
            locals[slot] = std::move(v);
    }
    Frame f;
    f.proc = p;
    f.slots = slots;
    f.me = me;
    CallGuard guard(*this, f);
    if (!p->consts.empty() || !p->arrays.empty())
        enterScope(f, p);
    runBlock(p->body);
    return std::move(locals[0]);
}

Value Interp::callProcValues(Proc* p, ScriptObject* me, std::span<Value> args, const Value* putValue)
{
    size_t given = args.size() + (putValue ? 1 : 0);
    if (given != p->params.size())
        raiseNamed(450, p->name);
    LocalSlots frameSlots(size_t(p->slotCount));
    Value* locals = frameSlots.values;
    Value** slots = frameSlots.slots;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].type() == VT::Error && args[i].asError() == int32_t(0x80020004))
            raiseNamed(450, p->name);
        if (p->params[i].byRef)
            slots[i + 1] = &args[i];
        else
            locals[i + 1] = args[i];
    }
    if (putValue)
        locals[args.size() + 1] = *putValue;
    Frame f;
    f.proc = p;
    f.slots = slots;
    f.me = me;
    CallGuard guard(*this, f);
    if (!p->consts.empty() || !p->arrays.empty())
        enterScope(f, p);
    runBlock(p->body);
    return std::move(locals[0]);
}

Value Interp::invokeScriptMember(ScriptObject* o, int id, Invoke kind, std::span<Value> args, const Value* value)
{
    if (id < 0 || size_t(id) >= o->cls->members.size())
        raise(438);
    Value keep = Value::object(o->shared_from_this());
    const ClassMember& m = o->cls->members[size_t(id)];
    switch (m.kind) {
    case ClassMember::Field: {
        Value& f = o->fields[size_t(m.field)];
        if (kind == Invoke::Get)
            return callValueWithArgs(f, args, m.display);
        if (args.empty()) {
            storeTo(f, *value, kind == Invoke::PutRef);
            return {};
        }
        if (f.isArray()) {
            std::vector<int32_t> idx;
            for (auto& a : args)
                idx.push_back(toLong(a));
            f.mutableArr()->at(idx) = *value;
            return {};
        }
        raise(13);
    }
    case ClassMember::Method:
        if (kind != Invoke::Get)
            raiseNamed(450, m.display);
        if (m.method->params.empty() && !args.empty()) {
            Value r = callProcValues(m.method, o, {});
            return callValueWithArgs(r, args, m.display);
        }
        return callProcValues(m.method, o, args);
    case ClassMember::Property:
        if (kind == Invoke::Get) {
            if (!m.get)
                raiseNamed(438, m.display);
            if (m.get->params.empty() && !args.empty()) {
                Value r = callProcValues(m.get, o, {});
                return callValueWithArgs(r, args, m.display);
            }
            return callProcValues(m.get, o, args);
        }
        {
            Proc* p = kind == Invoke::PutRef ? (m.set ? m.set : nullptr) : (m.let ? m.let : nullptr);
            if (!p) {
                if (kind == Invoke::Put && m.set && value->isObject())
                    p = m.set;
                else
                    raiseNamed(kind == Invoke::PutRef && m.let ? 424 : 438, m.display);
            }
            Value v = *value;
            callProcValues(p, o, args, &v);
            return {};
        }
    }
    raise(438);
}

// ---- statements ----------------------------------------------------------

Flow Interp::execBlock(Block& b)
{
    Nest nest(*this);
    for (auto& s : b) {
        Flow f = execStmt(s.get());
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

namespace {

struct WithGuard {
    WithGuard(Frame* f, Value v) : f_(f) { f_->with.push_back(std::move(v)); }
    ~WithGuard() { f_->with.pop_back(); }
    Frame* f_;
};

}  // namespace

Flow Interp::execFor(ForStmt* s)
{
    Nest nest(*this);  // the body's, once for all rounds
    auto* var = static_cast<NameExpr*>(s->var.get());
    Value from = toNumeric(evalValue(s->from.get()));
    Value to = toNumeric(evalValue(s->to.get()));
    Value stepV = s->step ? toNumeric(evalValue(s->step.get())) : Value::integer(1);
    if (from.isNull() || to.isNull() || stepV.isNull())
        raise(94);
    Value* v = varRef(var, true);
    if (!v)
        raise(1040);
    // A local, field or global stays where it is while the loop runs.
    bool moves = !(var->rk == RK::Local || var->rk == RK::Field || var->rk == RK::Global);
    if (smallInt(from) && smallInt(to) && smallInt(stepV)) {
        int64_t limit = smallVal(to), st = smallVal(stepV);
        bool wide = from.type() == VT::Long || to.type() == VT::Long || stepV.type() == VT::Long;
        *v = intResult(smallVal(from), wide);
        while (true) {
            if (moves)
                v = varRef(var, true);
            int64_t c;
            if (smallInt(*v))
                c = smallVal(*v);
            else
                c = int64_t(toDouble(*v));
            if (st >= 0 ? c > limit : c < limit)
                break;
            step();
            Flow f = runBlock(s->body);
            if (f == Flow::ExitFor)
                break;
            if (f != Flow::Normal)
                return f;
            if (moves)
                v = varRef(var, true);
            if (smallInt(*v))
                *v = intResult(smallVal(*v) + st, wide || v->type() == VT::Long);
            else
                *v = opAdd(*v, stepV);
        }
        return Flow::Normal;
    }
    double limit = toDouble(to), st = toDouble(stepV);
    *v = from;
    while (true) {
        if (moves)
            v = varRef(var, true);
        double c = toDouble(*v);
        if (st >= 0 ? c > limit : c < limit)
            break;
        step();
        Flow f = runBlock(s->body);
        if (f == Flow::ExitFor)
            break;
        if (f != Flow::Normal)
            return f;
        if (moves)
            v = varRef(var, true);
        *v = opAdd(*v, stepV);
    }
    return Flow::Normal;
}

Flow Interp::execForEach(ForEachStmt* s)
{
    Nest nest(*this);
    Value coll = eval(s->collection.get());
    std::vector<Value> items;
    if (coll.isArray()) {
        items = coll.arr()->data();
    } else if (coll.isObject() && coll.obj()) {
        items = coll.obj()->enumerate();
    } else {
        raise(451);
    }
    auto* var = static_cast<NameExpr*>(s->var.get());
    for (auto& it : items) {
        step();
        Value* v = varRef(var, true);
        if (!v)
            raise(1040);
        *v = it;
        Flow f = runBlock(s->body);
        if (f == Flow::ExitFor)
            break;
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

[[gnu::always_inline]] inline Flow Interp::execStmtKind(Stmt* s)
{
    {
        switch (s->kind) {
        case SK::Call: {
            auto* c = static_cast<CallStmt*>(s);
            Expr* t = c->target.get();
            if (t->kind == EK::Name) {
                auto* n = static_cast<NameExpr*>(t);
                resolve(n);
                if (n->rk == RK::Builtin) {
                    callBuiltin(*this, n->builtin, n);
                    // A conversion is no procedure: once its argument is
                    // converted, a statement cannot take the number it gives
                    // (458), nor the text or Boolean (13).
                    if (isNumericConversion(n->builtin))
                        raiseNamed(458, n->display);
                    if (isConversion(n->builtin))
                        raiseNamed(13, n->display);
                    return Flow::Normal;
                }
                bool isVar = n->rk == RK::Local || n->rk == RK::Field ||
                    (n->rk == RK::Global && (n->global->kind == GlobalEntry::Var || n->global->kind == GlobalEntry::Const || n->global->kind == GlobalEntry::Item));
                if (n->rk == RK::Local && n->index == 0 && n->proc &&
                    (n->proc->kind == ProcKind::Function || n->proc->kind == ProcKind::PropGet)) {
                    // A function naming itself as a statement calls itself.
                    callProc(n->proc, cur->me, n->args);
                    return Flow::Normal;
                }
                if (isVar) {
                    Value* p = varRef(n, false);
                    Value v = p ? *p : (n->rk == RK::Global ? n->global->value : Value());
                    if (v.isObject() && v.obj()) {
                        std::vector<Value> vals;
                        evalArgs(n->args, vals);
                        int id = v.obj()->memberId("");
                        if (id < 0)
                            raise(438);
                        v.obj()->invoke(id, Invoke::Get, vals, nullptr);
                        return Flow::Normal;
                    }
                    raiseNamed(13, n->display);
                }
                if (n->rk == RK::Dynamic) {
                    DynResult r = lookupDynamic(*this, n);
                    if (!r.global && !r.builtin && r.member < 0 && !r.item) {
                        if (r.var && r.var->isObject() && r.var->obj()) {
                            Value keep = *r.var;
                            std::vector<Value> vals;
                            evalArgs(n->args, vals);
                            int id = keep.obj()->memberId("");
                            if (id < 0)
                                raise(438);
                            keep.obj()->invoke(id, Invoke::Get, vals, nullptr);
                            return Flow::Normal;
                        }
                        if (optionExplicit && !r.var)
                            raiseNamed(500, n->display);
                        raiseNamed(13, n->display);
                    }
                }
            }
            eval(t);
            return Flow::Normal;
        }
        case SK::Assign: {
            auto* a = static_cast<AssignStmt*>(s);
            // Fast path: a local or global variable without arguments.
            if (a->target->kind == EK::Name) {
                auto* n = static_cast<NameExpr*>(a->target.get());
                if (n->writableLocal && n->rk == RK::Local) {
                    Expr* v = a->value.get();
                    Value& dst = *cur->slots[n->index];
                    if (!dst.isArray()) {
                        Value r;
                        if (quickValue(*this, v, r)) {
                            if (r.isArray()) [[unlikely]]
                                storeToChecked(dst, std::move(r), false);  // a fixed array is copied
                            else
                                dst = std::move(r);
                            return Flow::Normal;
                        }
                    }
                    if (!(v->kind == EK::Binary && static_cast<BinaryExpr*>(v)->op == Op::Concat && appendInPlace(n, v))) {
                        Value r = evalValue(v);
                        storeTo(*cur->slots[n->index], std::move(r), false);
                    }
                    return Flow::Normal;
                }
                if (n->args.empty() && !n->parens) {
                    if (a->value->kind == EK::Binary && static_cast<BinaryExpr*>(a->value.get())->op == Op::Concat &&
                        appendInPlace(n, a->value.get()))
                        return Flow::Normal;
                    if (n->rk == RK::Local && !(n->proc->constSlot[size_t(n->index)])) {
                        Value v = evalValue(a->value.get());
                        storeTo(*cur->slots[n->index], std::move(v), false);
                        return Flow::Normal;
                    }
                    if (n->rk == RK::Global && n->global->kind == GlobalEntry::Var) {
                        Value v = evalValue(a->value.get());
                        storeTo(n->global->value, std::move(v), false);
                        return Flow::Normal;
                    }
                }
            }
            assign(a->target.get(), a->value.get(), false);
            return Flow::Normal;
        }
        case SK::Set: {
            auto* a = static_cast<AssignStmt*>(s);
            assign(a->target.get(), a->value.get(), true);
            return Flow::Normal;
        }
        case SK::If: {
            auto* i = static_cast<IfStmt*>(s);
            for (auto& [cond, block] : i->branches)
                if (evalCondition(cond.get()))
                    return execBlock(block);
            return i->elseBlock.empty() ? Flow::Normal : execBlock(i->elseBlock);
        }
        case SK::Select: {
            auto* sel = static_cast<SelectStmt*>(s);
            Value subject = evalValue(sel->subject.get());
            for (auto& [values, block] : sel->cases) {
                for (auto& ve : values) {
                    Value v = evalValue(ve.get());
                    if (compareValues(subject, v, false, false, ve->kind == EK::Const) == 0)
                        return execBlock(block);
                }
            }
            return execBlock(sel->elseBlock);
        }
        case SK::For: return execFor(static_cast<ForStmt*>(s));
        case SK::ForEach: return execForEach(static_cast<ForEachStmt*>(s));
        case SK::Do: {
            auto* d = static_cast<DoStmt*>(s);
            Nest nest(*this);
            while (true) {
                step();
                if (d->cond && !d->atEnd && evalCondition(d->cond.get()) == d->until)
                    break;
                Flow f = runBlock(d->body);
                if (f == Flow::ExitDo)
                    break;
                if (f != Flow::Normal)
                    return f;
                if (d->cond && d->atEnd && evalCondition(d->cond.get()) == d->until)
                    break;
            }
            return Flow::Normal;
        }
        case SK::While: {
            auto* w = static_cast<WhileStmt*>(s);
            Nest nest(*this);
            while (true) {
                step();
                if (!evalCondition(w->cond.get()))
                    break;
                Flow f = runBlock(w->body);
                if (f != Flow::Normal)
                    return f;
            }
            return Flow::Normal;
        }
        case SK::Exit: {
            switch (static_cast<ExitStmt*>(s)->what) {
            case ExitKind::For: return Flow::ExitFor;
            case ExitKind::Do: return Flow::ExitDo;
            default:
                // Leaving a procedure with Exit clears the Err object.
                clearErr();
                return Flow::ExitProc;
            }
        }
        case SK::With: {
            auto* w = static_cast<WithStmt*>(s);
            WithGuard g(cur, eval(w->object.get()));
            return execBlock(w->body);
        }
        case SK::ReDim: {
            auto* r = static_cast<ReDimStmt*>(s);
            for (auto& [target, uppers] : r->targets) {
                auto* n = static_cast<NameExpr*>(target.get());
                // An array declared with bounds keeps them, whatever the new ones are.
                resolve(n);
                if (Value* held = varRef(n, false); held && held->isArray() && held->arr()->fixed)
                    raise(10);
                std::vector<std::pair<int32_t, int32_t>> b;
                for (auto& u : uppers) {
                    int32_t up = toLong(evalValue(u.get()));
                    if (up < -1)
                        raise(9);
                    b.emplace_back(0, up);
                }
                resolve(n);
                if (n->rk == RK::Global && n->global->kind != GlobalEntry::Var)
                    raiseNamed(501, n->display);
                Value* v = varRef(n, true, true);
                if (!v)
                    raiseNamed(501, n->display);
                // The elements to be made count against the step budget.
                double after = 1;
                for (auto [lo, up] : b)
                    after *= double(up) - lo + 1;
                double before = v->isArray() && r->preserve ? double(v->arr()->size()) : 0;
                // More elements than a script may have is out of memory, before any work is charged.
                if (after > double(limits.maxArrayElements))
                    raise(7);
                if (after > before)
                    charge(uint64_t(std::min(after - before, 1e15) / 16));
                if (v->isArray() && (r->preserve || v->arr()->fixed || v->arr()->locks)) {
                    v->mutableArr()->redim(b, r->preserve);
                } else {
                    *v = Value::array(std::make_shared<Array>(b));
                }
            }
            return Flow::Normal;
        }
        case SK::Erase: {
            auto* e = static_cast<EraseStmt*>(s);
            Value* v = varRef(static_cast<NameExpr*>(e->target.get()), false);
            if (!v || !v->isArray())
                raise(13);
            v->mutableArr()->clear();
            return Flow::Normal;
        }
        case SK::OnError: {
            cur->resumeNext = static_cast<OnErrorStmt*>(s)->resumeNext;
            clearErr();
            return Flow::Normal;
        }
        case SK::DimArray: {
            auto* d = static_cast<DimArrayStmt*>(s);
            auto* n = static_cast<NameExpr*>(d->target.get());
            if (d->inPlace) {
                Value* v = varRef(n, false);
                if (v && !v->isArray()) {
                    std::vector<std::pair<int32_t, int32_t>> b;
                    for (int32_t u : d->uppers)
                        b.emplace_back(0, u);
                    auto arr = std::make_shared<Array>(b);
                    arr->fixed = !d->uppers.empty();
                    *v = Value::array(arr);
                }
                return Flow::Normal;
            }
            if (!cur->dyn)
                cur->dyn = std::make_unique<std::unordered_map<std::string, Value>>();
            Value& slot = (*cur->dyn)[n->name];
            if (d->uppers.size() == 1 && d->uppers[0] == INT32_MAX) {
                slot = Value();
            } else if (d->uppers.size() == 1 && d->uppers[0] == INT32_MIN) {
                slot = Value::array(std::make_shared<Array>());
            } else {
                std::vector<std::pair<int32_t, int32_t>> b;
                for (int32_t u : d->uppers)
                    b.emplace_back(0, u);
                auto arr = std::make_shared<Array>(b);
                arr->fixed = true;
                slot = Value::array(arr);
            }
            return Flow::Normal;
        }
        default: return Flow::Normal;
        }
    }
}

Flow Interp::execStmt(Stmt* s)
{
    step();
    try {
        Flow f = execStmtKind(s);
        if (deferredError) [[unlikely]]
            raiseDeferred();
        return f;
    } catch (ScriptError& e) {
        if (e.line < 0) {
            e.line = s->line;
            e.column = s->col;
        }
        if (cur->resumeNext && !aborting) {
            errNumber = e.number;
            errDescription = e.description;
            errSource = e.source.empty() ? "Microsoft VBScript runtime error" : e.source;
            errHelpFile = e.helpFile;
            errHelpContext = e.helpContext;
            return Flow::Normal;
        }
        throw;
    } catch (const std::bad_alloc&) {
        return failAt(s, ScriptError{7, errorDescription(7), {}, s->line, s->col, {}, {}, 0});
    } catch (const std::exception& x) {
        return failAt(s, ScriptError{51, errorDescription(51) + ": " + x.what(), {}, s->line, s->col, {}, {}, 0});
    }
}

// A failure that was not a script error (memory, a host's exception) as an
// error of the statement.
Flow Interp::failAt(Stmt*, ScriptError e)
{
    if (cur->resumeNext && !aborting) {
        errNumber = e.number;
        errDescription = e.description;
        errSource = "Microsoft VBScript runtime error";
        errHelpFile.clear();
        errHelpContext = 0;
        return Flow::Normal;
    }
    throw e;
}

// ---- Execute / Eval ------------------------------------------------------

namespace {

// Execute and Eval nest like calls.
struct NestGuard {
    explicit NestGuard(Interp& in) : in_(in)
    {
        if (++in.depth > in.depthLimit) {
            --in.depth;
            raise(28);
        }
    }
    ~NestGuard() { --in_.depth; }
    Interp& in_;
};

}  // namespace

void Interp::executeText(const std::string& text, bool global)
{
    NestGuard nest(*this);
    std::unique_ptr<Chunk> c;
    Frame* target = global ? &globalFrame : cur;
    try {
        c = parseChunk(text, 0, true, global ? nullptr : cur->proc, global ? nullptr : classOf(cur));
    } catch (const SyntaxError& se) {
        raise(se.number);
    }
    declareChunk(*c, *target);
    Frame* saved = cur;
    cur = target;
    try {
        execBlock(c->code);
    } catch (...) {
        cur = saved;
        if (!c->procs.empty() || !c->classes.empty())
            chunks.push_back(std::move(c));
        throw;
    }
    cur = saved;
    if (!c->procs.empty() || !c->classes.empty())
        chunks.push_back(std::move(c));
    else if (c->consts.empty())
        return;
    else
        chunks.push_back(std::move(c));
}

Value Interp::evalText(const std::string& text)
{
    NestGuard nest(*this);
    ExprP e;
    try {
        e = parseExpression(text, cur->proc, classOf(cur));
    } catch (const SyntaxError& se) {
        raise(se.number);
    }
    return eval(e.get());
}

}  // namespace qrv::vbs
