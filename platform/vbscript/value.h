// Values of the script language: the variant types the scripts see, arrays
// with any bounds and dimensions, objects dispatched by name, and the
// conversions and operators with the language's own rules.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::vbs {

// Variant type codes as VarType reports them.
enum class VT : uint16_t {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Variant = 12,
    Byte = 17,
    Array = 8192,
};

class Array;
class Object;

// A run-time error raised inside the engine or by a host object.
struct ScriptError {
    int32_t number = 0;
    std::string description;
    std::string source;  // empty: the engine fills in the usual source text
    int line = -1;       // where it happened, from 0; filled in by the engine
    int column = -1;
    // The name the error is about: the host's report shows it after the
    // description ("Type mismatch: 'x'"); Err.Description has the text alone.
    std::string name;
    std::string helpFile;  // given to Err.Raise, kept in the Err object
    int32_t helpContext = 0;
};

// Sizes a script may build: longer strings raise 14 ("Out of string space"),
// larger arrays 7 ("Out of memory"). Per thread; the engine sets its own for a run.
struct Limits {
    size_t maxStringBytes = size_t(64) << 20;
    size_t maxArrayElements = size_t(1) << 24;
};
const Limits& currentLimits();
const Limits* setCurrentLimits(const Limits* limits);  // returns the previous; nullptr: defaults
void checkStringLength(size_t bytes);

class Value;

// Releases values that may own further values (arrays, objects) one after
// another instead of recursively, so long chains of objects or deeply nested
// arrays cannot exhaust the stack when they go.
void releaseValues(std::vector<Value>& values);

[[noreturn]] void raise(int32_t number);
[[noreturn]] void raise(int32_t number, std::string description);
std::string errorDescription(int32_t number);

class Value {
public:
    Value() = default;
    // Written out so that copies of the plain kinds (numbers, dates,
    // Booleans) stay a few moves wherever values are passed around.
    [[gnu::always_inline]] Value(const Value& o) noexcept : t_(o.t_), u_(o.u_), ref_(o.ref_) {}
    [[gnu::always_inline]] Value(Value&& o) noexcept : t_(o.t_), u_(o.u_), ref_(std::move(o.ref_)) {}
    // Only strings, objects and arrays hold a reference: numbers over
    // numbers touch no reference count.
    [[gnu::always_inline]] Value& operator=(const Value& o)
    {
        bool refs = holdsRef(t_) || holdsRef(o.t_);
        t_ = o.t_;
        u_ = o.u_;
        if (refs)
            ref_ = o.ref_;
        return *this;
    }
    [[gnu::always_inline]] Value& operator=(Value&& o) noexcept
    {
        bool refs = holdsRef(t_) || holdsRef(o.t_);
        t_ = o.t_;
        u_ = o.u_;
        if (refs)
            ref_ = std::move(o.ref_);
        return *this;
    }
    ~Value() = default;
    static Value null() { Value v; v.t_ = VT::Null; return v; }
    static Value boolean(bool b) { Value v; v.t_ = VT::Boolean; v.u_.b = b; return v; }
    static Value integer(int16_t i) { Value v; v.t_ = VT::Integer; v.u_.i = i; return v; }
    static Value lng(int32_t l) { Value v; v.t_ = VT::Long; v.u_.l = l; return v; }
    static Value byte(uint8_t b) { Value v; v.t_ = VT::Byte; v.u_.by = b; return v; }
    static Value single(float f) { Value v; v.t_ = VT::Single; v.u_.f = f; return v; }
    static Value dbl(double d) { Value v; v.t_ = VT::Double; v.u_.d = d; return v; }
    // Currency as a count of ten-thousandths.
    static Value currency(int64_t scaled) { Value v; v.t_ = VT::Currency; v.u_.cy = scaled; return v; }
    static Value date(double d) { Value v; v.t_ = VT::Date; v.u_.d = d; return v; }
    static Value error(int32_t code) { Value v; v.t_ = VT::Error; v.u_.l = code; return v; }
    // An argument left out of a call ("F 1, , 3"): an Error value with the
    // platform's "parameter not found" code.
    static Value missing() { return error(int32_t(0x80020004)); }
    bool isMissing() const { return t_ == VT::Error && u_.l == int32_t(0x80020004); }
    static Value string(std::string s);
    static Value object(std::shared_ptr<Object> o);  // null pointer: Nothing
    static Value nothing() { return object(nullptr); }
    static Value array(std::shared_ptr<Array> a);

    VT type() const { return t_; }
    bool isEmpty() const { return t_ == VT::Empty; }
    bool isNull() const { return t_ == VT::Null; }
    bool isString() const { return t_ == VT::String; }
    bool isObject() const { return t_ == VT::Object; }
    bool isArray() const { return t_ == VT::Array; }
    bool isNothing() const { return t_ == VT::Object && !ref_; }
    bool isNumeric() const;  // Boolean, Byte, Integer, Long, Single, Double, Currency, Date

    bool asBool() const { return u_.b; }
    int16_t asInteger() const { return u_.i; }
    int32_t asLong() const { return u_.l; }
    uint8_t asByte() const { return u_.by; }
    float asSingle() const { return u_.f; }
    double asDouble() const { return u_.d; }
    int64_t asCurrency() const { return u_.cy; }
    double asDate() const { return u_.d; }
    int32_t asError() const { return u_.l; }
    const std::string& str() const { return *static_cast<const std::string*>(ref_.get()); }
    Object* obj() const { return static_cast<Object*>(ref_.get()); }
    std::shared_ptr<Object> objRef() const { return std::static_pointer_cast<Object>(ref_); }
    Array* arr() const { return static_cast<Array*>(ref_.get()); }
    std::shared_ptr<Array> arrRef() const { return std::static_pointer_cast<Array>(ref_); }
    // The array, copied first when another value shares it (arrays are values).
    Array* mutableArr();
    // The string of a String value that no other value shares (so it may be
    // changed in place), else nullptr.
    std::string* ownedStr() { return t_ == VT::String && ref_.use_count() == 1 ? static_cast<std::string*>(ref_.get()) : nullptr; }
    // Both values refer to the same string, array or object.
    bool sameRef(const Value& o) const { return ref_ && ref_ == o.ref_; }

private:
    static bool holdsRef(VT t) { return t == VT::String || t == VT::Object || t == VT::Array; }
    VT t_ = VT::Empty;
    union {
        bool b;
        int16_t i;
        int32_t l;
        uint8_t by;
        float f;
        double d;
        int64_t cy;
    } u_{};
    std::shared_ptr<void> ref_;
};

// An array of values: any number of dimensions, each with its own bounds.
class Array {
public:
    struct Bound {
        int32_t lower = 0;
        int32_t count = 0;
    };
    Array() = default;
    Array(const Array&) = default;
    Array(Array&&) = default;
    Array& operator=(const Array&) = default;
    Array& operator=(Array&&) = default;
    ~Array();
    // One dimension, lower bound 0, count elements.
    explicit Array(std::vector<Value> items);
    // Dimensions as (lower, upper) pairs; Empty elements. Raises 9 on a bad bound.
    explicit Array(std::span<const std::pair<int32_t, int32_t>> bounds);

    int dims() const { return int(bounds_.size()); }
    int32_t lbound(int dim) const { return bounds_[size_t(dim)].lower; }  // dim from 0
    int32_t ubound(int dim) const { return bounds_[size_t(dim)].lower + bounds_[size_t(dim)].count - 1; }
    const std::vector<Bound>& bounds() const { return bounds_; }
    size_t size() const { return data_.size(); }
    std::vector<Value>& data() { return data_; }
    const std::vector<Value>& data() const { return data_; }
    // Element by indices; raises 9 when out of range or the count of indices is wrong.
    Value& at(std::span<const int32_t> idx);
    Value& at(int32_t i);  // one dimension
    // Element (r, c) of a two-dimensional array, for hosts filling tables.
    Value& at(int32_t r, int32_t c);

    // Changes the upper bound(s); keeps elements when preserve (only the last dimension may change).
    void redim(std::span<const std::pair<int32_t, int32_t>> bounds, bool preserve);
    void clear();  // Erase of a dynamic array

    bool fixed = false;  // declared with bounds in Dim: cannot be ReDim'd or erased to nothing
    int locks = 0;       // an element is passed by reference: the shape cannot change

private:
    size_t offset(std::span<const int32_t> idx) const;
    std::vector<Bound> bounds_;
    std::vector<Value> data_;
};

// How a member is used.
enum class Invoke : uint8_t {
    Get,     // method call or property read
    Put,     // property assignment (Let)
    PutRef,  // Set assignment
};

// An object the scripts can call. Hosts derive from it (or from HostObject)
// and dispatch members by name; names arrive in lower case.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    virtual std::string typeName() const { return "Object"; }
    // Member id for a lower-case name, or -1 when there is none. The empty
    // name asks for the default member.
    virtual int memberId(std::string_view lowerName) = 0;
    // Calls member id. args are the call's arguments (writable: the element
    // of a by-reference argument is copied back to the caller's variable).
    // For Put/PutRef, value is the assigned value. Raises ScriptError on failure.
    virtual Value invoke(int id, Invoke kind, std::span<Value> args, const Value* value) = 0;
    // For Each support: the elements, or raises 451.
    virtual std::vector<Value> enumerate();
};

// The value of an object's default member (repeated while the result is an
// object); other values unchanged. Raises 91 for Nothing, 438 without a default.
Value defaultMemberValue(const Value& v);

// Convenience base for host objects: members registered with a name and a
// handler; names compared without regard to case.
class HostObject : public Object {
public:
    using Handler = std::function<Value(Invoke kind, std::span<Value> args, const Value* value)>;
    int addMember(std::string name, Handler h);  // returns the id
    void setDefaultMember(int id) { defaultId_ = id; }
    int memberId(std::string_view lowerName) override;
    Value invoke(int id, Invoke kind, std::span<Value> args, const Value* value) override;
    std::string typeName() const override { return typeName_; }
    void setTypeName(std::string n) { typeName_ = std::move(n); }

private:
    std::vector<std::pair<std::string, Handler>> members_;
    int defaultId_ = -1;
    std::string typeName_ = "Object";
};

}  // namespace qrv::vbs
