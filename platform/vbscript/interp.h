// Internals of the engine: the syntax tree the parser builds, the interpreter
// state and the built-in function table. Names are resolved on first use and
// the result is kept in the node (local slot, class field, global entry or
// built-in), so a loop does not look names up again.
#pragma once

#include "platform/vbscript/convert.h"
#include "platform/vbscript/engine.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qrv::vbs {

struct Proc;
struct ClassDef;
struct Chunk;
class Interp;

struct Node {
    int line = 0;
    int col = 0;
};

enum class EK : uint8_t { Const, Name, Member, Index, Unary, Binary, New, Me, Paren, Missing };

enum class Op : uint8_t {
    Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat,
    Eq, Ne, Lt, Gt, Le, Ge, Is,
    And, Or, Xor, Eqv, Imp,
    Neg, Not,
};

struct Expr : Node {
    explicit Expr(EK k) : kind(k) {}
    virtual ~Expr() = default;
    EK kind;
};
using ExprP = std::unique_ptr<Expr>;

struct ConstExpr : Expr {
    ConstExpr() : Expr(EK::Const) {}
    Value value;
};

struct GlobalEntry;
struct Builtin;

enum class RK : uint8_t { Unresolved, Local, Field, ClassMember, Global, Builtin, Dynamic };

struct NameExpr : Expr {
    NameExpr() : Expr(EK::Name) {}
    std::string name;  // lower case
    std::string display;
    std::vector<ExprP> args;
    bool parens = false;
    // Where the name is used.
    Proc* proc = nullptr;      // enclosing procedure (nullptr: global code)
    ClassDef* cls = nullptr;   // enclosing class
    bool execScope = false;    // code of Execute/Eval: scope is the caller's frame
    // Cached resolution.
    RK rk = RK::Unresolved;
    int index = 0;
    GlobalEntry* global = nullptr;
    const Builtin* builtin = nullptr;
    // Set with the resolution: no arguments and no parentheses; a local
    // variable (not a Const) without them.
    bool bare = false;
    bool writableLocal = false;
};

struct MemberExpr : Expr {
    MemberExpr() : Expr(EK::Member) {}
    ExprP object;  // nullptr: the object of the enclosing With
    std::string name;  // lower case
    std::string display;
    std::vector<ExprP> args;
    bool parens = false;
};

struct IndexExpr : Expr {
    IndexExpr() : Expr(EK::Index) {}
    ExprP base;
    std::vector<ExprP> args;
};

struct UnaryExpr : Expr {
    UnaryExpr() : Expr(EK::Unary) {}
    Op op = Op::Neg;
    ExprP operand;
};

struct BinaryExpr : Expr {
    BinaryExpr() : Expr(EK::Binary) {}
    Op op = Op::Add;
    ExprP left, right;
    bool leftConst = false, rightConst = false;
};

struct NewExpr : Expr {
    NewExpr() : Expr(EK::New) {}
    std::string name;
    std::string display;
};

struct ParenExpr : Expr {
    ParenExpr() : Expr(EK::Paren) {}
    ExprP inner;
};

struct SimpleExpr : Expr {
    explicit SimpleExpr(EK k) : Expr(k) {}
};

// ---- statements ----

enum class SK : uint8_t {
    Call, Assign, Set, If, Select, For, ForEach, Do, While, Exit, With, ReDim, Erase, OnError, Nop,
    DimArray, OptionExplicit,
};

struct Stmt : Node {
    explicit Stmt(SK k) : kind(k) {}
    virtual ~Stmt() = default;
    SK kind;
};
using StmtP = std::unique_ptr<Stmt>;
using Block = std::vector<StmtP>;

struct CallStmt : Stmt {
    CallStmt() : Stmt(SK::Call) {}
    ExprP target;  // Name / Member / Index, with its arguments
};

struct AssignStmt : Stmt {
    explicit AssignStmt(SK k = SK::Assign) : Stmt(k) {}
    ExprP target;
    ExprP value;
};

struct IfStmt : Stmt {
    IfStmt() : Stmt(SK::If) {}
    std::vector<std::pair<ExprP, Block>> branches;
    Block elseBlock;
};

struct SelectStmt : Stmt {
    SelectStmt() : Stmt(SK::Select) {}
    ExprP subject;
    std::vector<std::pair<std::vector<ExprP>, Block>> cases;
    Block elseBlock;
    bool hasElse = false;
};

struct ForStmt : Stmt {
    ForStmt() : Stmt(SK::For) {}
    ExprP var;  // NameExpr
    ExprP from, to, step;
    Block body;
};

struct ForEachStmt : Stmt {
    ForEachStmt() : Stmt(SK::ForEach) {}
    ExprP var;
    ExprP collection;
    Block body;
};

struct DoStmt : Stmt {
    DoStmt() : Stmt(SK::Do) {}
    ExprP cond;  // may be null
    bool until = false;
    bool atEnd = false;
    Block body;
};

struct WhileStmt : Stmt {
    WhileStmt() : Stmt(SK::While) {}
    ExprP cond;
    Block body;
};

enum class ExitKind : uint8_t { None, For, Do, Sub, Function, Property };

struct ExitStmt : Stmt {
    ExitStmt() : Stmt(SK::Exit) {}
    ExitKind what = ExitKind::None;
};

struct WithStmt : Stmt {
    WithStmt() : Stmt(SK::With) {}
    ExprP object;
    Block body;
};

struct ReDimStmt : Stmt {
    ReDimStmt() : Stmt(SK::ReDim) {}
    bool preserve = false;
    std::vector<std::pair<ExprP, std::vector<ExprP>>> targets;  // NameExpr, upper bounds
};

struct EraseStmt : Stmt {
    EraseStmt() : Stmt(SK::Erase) {}
    ExprP target;
};

struct OnErrorStmt : Stmt {
    OnErrorStmt() : Stmt(SK::OnError) {}
    bool resumeNext = false;
};

// Dim with bounds: makes the array when reached. In Execute'd code the
// variable is one of the call's; elsewhere (inPlace) it is the declared local
// or global, Empty until then, and an array it already holds is kept.
struct DimArrayStmt : Stmt {
    DimArrayStmt() : Stmt(SK::DimArray) {}
    ExprP target;
    std::vector<int32_t> uppers;  // inPlace: empty for a dynamic array
    bool inPlace = false;
};

// ---- declarations ----

struct ArrayDecl {
    int slot = -1;        // local slot, field index, or -1 for a global
    std::string name;     // lower case (globals)
    std::vector<int32_t> uppers;
};

struct ConstDecl {
    std::string name;
    int slot = -1;
    ExprP value;
    int line = 0, col = 0;
};

enum class ProcKind : uint8_t { Sub, Function, PropGet, PropLet, PropSet };

struct Param {
    std::string name;
    bool byRef = true;
};

struct Proc {
    std::string name;  // as written
    std::string lname;
    ProcKind kind = ProcKind::Sub;
    std::vector<Param> params;
    std::unordered_map<std::string, int> locals;  // slot 0: the result
    int slotCount = 1;
    std::vector<uint8_t> constSlot;  // 1: the slot holds a Const
    Block body;
    std::vector<ArrayDecl> arrays;
    std::vector<ConstDecl> consts;
    ClassDef* cls = nullptr;
    bool isPublic = true;
    bool isDefault = false;
    int line = 0, col = 0;
};

struct ClassMember {
    enum Kind : uint8_t { Field, Method, Property } kind = Field;
    int field = -1;
    Proc* method = nullptr;
    Proc* get = nullptr;
    Proc* let = nullptr;
    Proc* set = nullptr;
    bool isPublic = true;
    std::string display;
};

struct ClassDef {
    std::string name;
    std::string lname;
    std::vector<std::string> fields;
    std::vector<ArrayDecl> arrays;
    std::unordered_map<std::string, int> memberIndex;
    std::vector<ClassMember> members;
    int defaultMember = -1;
    Proc* init = nullptr;
    Proc* term = nullptr;
    std::vector<std::unique_ptr<Proc>> procs;
};

// One parsed text: its global code and its declarations.
struct Chunk {
    Block code;
    std::vector<std::unique_ptr<Proc>> procs;
    std::vector<std::unique_ptr<ClassDef>> classes;
    std::vector<std::pair<std::string, std::string>> globals;  // lower, display: Dim at global level
    std::vector<ArrayDecl> arrays;
    std::vector<ConstDecl> consts;
    bool optionExplicit = false;
    bool execScope = false;
    bool ran = false;
};

struct GlobalEntry {
    enum Kind : uint8_t { Var, Const, Proc, Class, Item } kind = Var;
    std::string display;
    Value value;
    vbs::Proc* proc = nullptr;
    ClassDef* cls = nullptr;
    bool globalMembers = false;
};

// ---- parser ----

struct SyntaxError {
    int32_t number;
    int line, col;
};

// Parses text into a chunk; throws SyntaxError.
std::unique_ptr<Chunk> parseChunk(std::string_view text, int startLine, bool execScope, Proc* execProc,
    ClassDef* execClass);
// Sets the lowest stack address parsing may reach on this thread (nullptr:
// no bound) and returns the previous one; nesting past it is error 28.
const char* setParseStackFloor(const char* floor);
// Parses one expression (for Eval); throws SyntaxError.
ExprP parseExpression(std::string_view text, Proc* execProc, ClassDef* execClass);

// ---- run time ----

class ScriptObject;

// The objects of the With blocks being run; made by the first With of a
// call, so that calls without one pay nothing for it.
class WithStack {
public:
    bool empty() const { return !items_ || items_->empty(); }
    Value& back() { return items_->back(); }
    void push_back(Value v)
    {
        if (!items_)
            items_ = std::make_unique<std::vector<Value>>();
        items_->push_back(std::move(v));
    }
    void pop_back() { items_->pop_back(); }
    void clear() { items_.reset(); }

private:
    std::unique_ptr<std::vector<Value>> items_;
};

struct Frame {
    Proc* proc = nullptr;
    Value** slots = nullptr;
    ScriptObject* me = nullptr;
    std::unique_ptr<std::unordered_map<std::string, Value>> dyn;
    bool resumeNext = false;
    WithStack with;
};

enum class Flow : uint8_t { Normal, ExitFor, ExitDo, ExitProc };

using BuiltinFn = Value (*)(Interp&, std::span<Value>);

struct Builtin {
    const char* name;
    BuiltinFn fn;  // nullptr: a constant
    int8_t minArgs, maxArgs;
    Value (*constant)();
};

// The built-in functions and constants, looked up by lower-case name.
const Builtin* findBuiltin(std::string_view lname);
// A built-in that is a statement (Randomize): it gives no value to an expression.
bool isStatementOnly(const Builtin* b);
// A conversion function (CInt, CStr, ...): it gives a value and is no procedure.
bool isConversion(const Builtin* b);
// A conversion to a number or a date (CInt, CDbl, CDate, ...): as a statement
// its result has a type the statement cannot take.
bool isNumericConversion(const Builtin* b);

class ScriptObject final : public Object {
public:
    ScriptObject(Interp* in, ClassDef* c);
    ~ScriptObject() override;
    std::string typeName() const override;
    int memberId(std::string_view lowerName) override;
    Value invoke(int id, Invoke kind, std::span<Value> args, const Value* value) override;
    Interp* interp;
    ClassDef* cls;
    std::vector<Value> fields;
    std::shared_ptr<bool> alive;  // false once the engine is gone
    bool terminated = false;      // Class_Terminate has run
};

class ErrObject;

class Interp {
public:
    Interp();
    ~Interp();

    // host interface
    Host* host = nullptr;
    Locale locale = Locale::fromEnvironment();
    uint64_t stepLimit = 100'000'000;
    uint64_t steps = 0;
    int depthLimit = 1000;
    Limits limits;
    int depth = 0;
    // Nesting of blocks, expressions and calls being run, in units of stack
    // use; past the limit the run stops with 28 ("Out of stack space")
    // long before the machine's stack runs out.
    int nesting = 0;
#if defined(__SANITIZE_ADDRESS__)
#define QRV_VBS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QRV_VBS_SANITIZED 1
#endif
#endif
#ifdef QRV_VBS_SANITIZED
    static constexpr int kNestingLimit = 800;  // instrumented frames are several times larger
#else
    static constexpr int kNestingLimit = 6000;
#endif
    static constexpr int kCallNesting = 3;  // a call weighs as much as three blocks
    // Lowest stack address the run may reach (set when the host enters the
    // engine): a last guard for threads with small stacks and for frames
    // larger than the nesting limit allows for.
    const char* stackFloor = nullptr;
    // An error of a Class_Terminate that ran while a value was released
    // (only "Out of stack space"): the statement that released the value
    // raises it once it is done.
    int32_t deferredError = 0;
    [[gnu::noinline]] void raiseDeferred()
    {
        int32_t n = deferredError;
        deferredError = 0;
        raise(n);
    }
    std::atomic<bool> cancelled{false};
    bool aborting = false;
    bool closed = false;  // step limit or cancel: not catchable by scripts
    std::optional<ErrorInfo> firstError;
    bool optionExplicit = false;

    std::deque<GlobalEntry> globals;
    std::unordered_map<std::string, GlobalEntry*> globalIndex;
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::vector<Chunk*> pending;
    std::vector<std::pair<std::string, std::shared_ptr<Object>>> items;
    std::vector<std::shared_ptr<Object>> globalMemberItems;  // members callable without the item's name

    // error state (the Err object)
    int32_t errNumber = 0;
    std::string errDescription, errSource, errHelpFile;
    int32_t errHelpContext = 0;
    void clearErr()
    {
        errNumber = 0;
        errDescription.clear();
        errSource.clear();
        errHelpFile.clear();
        errHelpContext = 0;
    }
    std::shared_ptr<Object> errObject;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    Frame globalFrame;
    Frame* cur = &globalFrame;

    GlobalEntry* findGlobal(const std::string& lname);
    GlobalEntry& defineGlobal(const std::string& lname, const std::string& display);
    void recordError(const ScriptError& e, bool compile);
    bool addChunk(std::string_view text, int startLine);
    void declareChunk(Chunk& c, Frame& frame);
    void runChunk(Chunk& c);

    // evaluation
    Value eval(Expr* e);
    [[gnu::always_inline]] Value evalValue(Expr* e)  // objects replaced by their default value
    {
        Value v = eval(e);
        if (v.isObject()) [[unlikely]]
            v = defaultValue(v);
        return v;
    }
    Value defaultValue(const Value& v);
    bool evalCondition(Expr* e);
    Value evalName(NameExpr* n, bool wantCallResult = true);
    Value evalMember(MemberExpr* m);
    Value evalIndex(IndexExpr* x);
    Value evalBinary(BinaryExpr* b);
    [[gnu::noinline]] Value evalBinaryGeneral(BinaryExpr* b);
    Value* varRef(NameExpr* n, bool create, bool declare = false);
    void writeBack(std::vector<ExprP>& args, std::span<Value> vals);
    void resolve(NameExpr* n)
    {
        if (n->rk == RK::Unresolved || n->rk == RK::Dynamic)
            resolveName(n);
    }
    void resolveName(NameExpr* n);
    Value callValueWithArgs(Value& target, std::span<Value> args, const std::string& name);
    Value invokeObject(Object* o, std::string_view lname, const std::string& display, Invoke kind,
        std::span<Value> args, const Value* value);
    Value newObject(const std::string& lname, const std::string& display);

    // assignments
    void assign(Expr* target, Expr* valueExpr, bool isSet);
    bool appendInPlace(NameExpr* target, Expr* valueExpr);
    // The value an assignment leaves in slot: Set wants an object, a fixed
    // array is copied as a dynamic one, and a fixed array is not replaced.
    [[gnu::always_inline]] void storeTo(Value& slot, Value v, bool isSet)
    {
        if (!isSet && !v.isArray() && !slot.isArray()) [[likely]] {
            slot = std::move(v);
            return;
        }
        storeToChecked(slot, std::move(v), isSet);
    }
    [[gnu::noinline]] void storeToChecked(Value& slot, Value v, bool isSet);

    // calls
    Value callProc(Proc* p, ScriptObject* me, std::vector<ExprP>& args);
    Value callProcValues(Proc* p, ScriptObject* me, std::span<Value> args, const Value* putValue = nullptr);
    Value invokeScriptMember(ScriptObject* o, int id, Invoke kind, std::span<Value> args, const Value* value);
    void evalArgs(std::vector<ExprP>& args, std::vector<Value>& out);

    // statements
    Flow execBlock(Block& b);
    // The statements of a block whose nesting the caller has counted (a
    // call, or a loop once for all its rounds).
    [[gnu::always_inline]] Flow runBlock(Block& b)
    {
        for (auto& s : b) {
            Flow f = execStmt(s.get());
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }
    Flow execStmt(Stmt* s);
    Flow execStmtKind(Stmt* s);
    Flow failAt(Stmt* s, ScriptError e);
    Flow execFor(ForStmt* s);
    Flow execForEach(ForEachStmt* s);
    void enterScope(Frame& f, Proc* p);
    void initArrays(std::vector<ArrayDecl>& arrays, Frame& f, std::vector<Value>* fields);

    // Execute / Eval
    void executeText(const std::string& text, bool global);
    Value evalText(const std::string& text);

    struct Nest {
        Nest(Interp& in, int weight = 1) : in_(in), w_(weight)
        {
            if ((in.nesting += weight) > kNestingLimit ||
                static_cast<const char*>(__builtin_frame_address(0)) < in.stackFloor) [[unlikely]] {
                in.nesting -= weight;
                raise(28);
            }
        }
        ~Nest() { in_.nesting -= w_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
        Interp& in_;
        int w_;
    };

    // Work worth n statements (large allocations).
    void charge(uint64_t n)
    {
        if (n == 0)
            return;
        steps += n - 1;
        step();
    }
    // One compare per statement: stepCheck runs at the next multiple of
    // 1024 steps (to look for a cancel) or once the budget is spent, which
    // comes first. Whoever changes steps or the limit sets stepCheckAt to 0.
    uint64_t stepCheckAt = 0;
    [[gnu::always_inline]] void step()
    {
        if (++steps >= stepCheckAt) [[unlikely]]
            stepCheck();
    }
    [[gnu::noinline]] void stepCheck()
    {
        if (steps > stepLimit && stepLimit) {
            aborting = true;
            raise(-2147467260, "The script ran longer than its step limit allows");
        }
        if (cancelled.load(std::memory_order_relaxed)) {
            aborting = true;
            raise(-2147467260, "The script was stopped");
        }
        stepCheckAt = (steps | 1023) + 1;
        if (stepLimit && stepLimit < stepCheckAt)
            stepCheckAt = stepLimit + 1;
    }
};

[[noreturn]] void raiseNamed(int32_t number, const std::string& name);

}  // namespace qrv::vbs
