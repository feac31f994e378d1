/*
 * Implements the script's dynamic values, its arrays, the raising of errors and the member
 * dispatch of host objects. Failures leave through raise, which throws a ScriptError, so callers
 * need no result checks. Strings, arrays and objects sit behind a shared pointer in the Value;
 * mutableArr gives an array its own copy before a write, and Array::offset maps indexes to
 * storage. Dying arrays hand their elements to releaseValues, which frees nested ones in a loop.
 * The limits in force and the release queue are kept per thread. A member call first asks memberId
 * for a number, then passes it to invoke.
 */
#include "platform/vbscript/value.h"

#include "platform/vbscript/convert.h"

#include <iterator>
#include <limits>

namespace qrv::vbs {

// Some texts serve two numbers, such as 7 and 1001 or 501 and 5008, so code that tells errors
// apart must compare the number. An unlisted number gets the general text.
std::string errorDescription(int32_t number)
{
    switch (number) {
    case 3: return "Return without GoSub";
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 14: return "Out of string space";
    case 17: return "Can't perform requested operation";
    case 28: return "Out of stack space";
    case 35: return "Sub or Function not defined";
    case 48: return "Error in loading DLL";
    case 51: return "Internal error";
    case 91: return "Object variable not set";
    case 92: return "For loop not initialized";
    case 94: return "Invalid use of Null";
    case 424: return "Object required";
    case 429: return "ActiveX component can't create object";
    case 430: return "Class doesn't support Automation";
    case 438: return "Object doesn't support this property or method";
    case 440: return "Automation error";
    case 445: return "Object doesn't support this action";
    case 446: return "Object doesn't support named arguments";
    case 447: return "Object doesn't support current locale setting";
    case 448: return "Named argument not found";
    case 449: return "Argument not optional";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 451: return "Object not a collection";
    case 458: return "Variable uses an Automation type not supported in VBScript";
    case 462: return "The remote server machine does not exist or is unavailable";
    case 500: return "Variable is undefined";
    case 501: return "Illegal assignment";
    case 502: return "Object not safe for scripting";
    case 503: return "Object not safe for initializing";
    case 504: return "Object not safe for creating";
    case 505: return "Invalid or unqualified reference";
    case 506: return "Class not defined";
    case 507: return "An exception occurred";
    case 1001: return "Out of memory";
    case 1002: return "Syntax error";
    case 1003: return "Expected ':'";
    case 1005: return "Expected '('";
    case 1006: return "Expected ')'";
    case 1007: return "Expected ']'";
    case 1010: return "Expected identifier";
    case 1011: return "Expected '='";
    case 1012: return "Expected 'If'";
    case 1013: return "Expected 'To'";
    case 1014: return "Expected 'End'";
    case 1015: return "Expected 'Function'";
    case 1016: return "Expected 'Sub'";
    case 1017: return "Expected 'Then'";
    case 1018: return "Expected 'Wend'";
    case 1019: return "Expected 'Loop'";
    case 1020: return "Expected 'Next'";
    case 1021: return "Expected 'Case'";
    case 1022: return "Expected 'Select'";
    case 1023: return "Expected expression";
    case 1024: return "Expected statement";
    case 1025: return "Expected end of statement";
    case 1026: return "Expected integer constant";
    case 1027: return "Expected 'While' or 'Until'";
    case 1028: return "Expected 'While', 'Until' or end of statement";
    case 1029: return "Expected 'With'";
    case 1030: return "Identifier too long";
    case 1031: return "Invalid number";
    case 1032: return "Invalid character";
    case 1033: return "Unterminated string constant";
    case 1034: return "Unterminated comment";
    case 1037: return "Invalid use of 'Me' keyword";
    case 1038: return "'loop' without 'do'";
    case 1039: return "Invalid 'exit' statement";
    case 1040: return "Invalid 'for' loop control variable";
    case 1041: return "Name redefined";
    case 1042: return "Must be first statement on the line";
    case 1043: return "Cannot assign to non-ByVal argument";
    case 1044: return "Cannot use parentheses when calling a Sub";
    case 1045: return "Expected literal constant";
    case 1046: return "Expected 'In'";
    case 1047: return "Expected 'Class'";
    case 1048: return "Must be defined inside a Class";
    case 1049: return "Expected Let or Set or Get in property declaration";
    case 1050: return "Expected 'Property'";
    case 1051: return "Number of arguments must be consistent across properties specification";
    case 1052: return "Cannot have multiple default property/method in a Class";
    case 1053: return "Class initialize or terminate do not have arguments";
    case 1054: return "Property set or let must have at least one argument";
    case 1055: return "Unexpected 'Next'";
    case 1057: return "'Default' specification must also specify 'Public'";
    case 1058: return "'Default' specification can only be on Property Get";
    case 5008: return "Illegal assignment";
    case 5017: return "Syntax error in regular expression";
    case 32811: return "Element not found";
    default: return "Unknown runtime error";
    }
}

namespace {
// Null means the defaults apply. The pointer is not owned, so the limits it names must outlive
// their time as current ones.
thread_local const Limits* t_limits = nullptr;
const Limits kDefaultLimits;
}  // namespace

const Limits& currentLimits() { return t_limits ? *t_limits : kDefaultLimits; }

// Returns the previous pointer, possibly null, so that a caller can put it back afterwards and
// such changes can nest.
const Limits* setCurrentLimits(const Limits* limits)
{
    const Limits* old = t_limits;
    t_limits = limits;
    return old;
}

void checkStringLength(size_t bytes)
{
    // A string of exactly the limit passes; one byte more raises 14.
    if (bytes > currentLimits().maxStringBytes)
        raise(14);
}

// Does not return. Functions with a result, such as Object::enumerate, end in it without a return
// statement.
void raise(int32_t number) { throw ScriptError{number, errorDescription(number), {}, -1, -1, {}, {}, 0}; }
void raise(int32_t number, std::string description) { throw ScriptError{number, std::move(description), {}, -1, -1, {}, {}, 0}; }

Value Value::string(std::string s)
{
    Value v;
    v.t_ = VT::String;
    v.ref_ = std::make_shared<std::string>(std::move(s));
    return v;
}

// A null pointer is accepted and gives an Object value that holds no object; defaultMemberValue
// raises 91 for it.
Value Value::object(std::shared_ptr<Object> o)
{
    Value v;
    v.t_ = VT::Object;
    v.ref_ = std::move(o);
    return v;
}

Value Value::array(std::shared_ptr<Array> a)
{
    Value v;
    v.t_ = VT::Array;
    v.ref_ = std::move(a);
    return v;
}

// Goes by the stored type alone: Boolean and Date count as numbers, while a String does not even
// if its text reads as one.
bool Value::isNumeric() const
{
    switch (t_) {
    case VT::Boolean: case VT::Byte: case VT::Integer: case VT::Long: case VT::Single:
    case VT::Double: case VT::Currency: case VT::Date:
        return true;
    default:
        return false;
    }
}

// Writers must get the array through here. If two values share one Array, the use count is 2 and a
// write through one of them makes a copy first, so the other keeps its old elements.
Array* Value::mutableArr()
{
    // Arrays are values: a shared one is copied before it changes, unless an
    // element is passed by reference (then the shape is locked and the
    // elements are written in place).
    if (ref_.use_count() > 1 && arr()->locks == 0)
        ref_ = std::make_shared<Array>(*arr());
    return arr();
}

namespace {

// True while the outermost releaseValues on this thread empties the graveyard. Calls made from
// inside that loop then just add to it and return.
thread_local bool t_releasing = false;

std::vector<Value>& graveyard()
{
    thread_local std::vector<Value> g;
    return g;
}

}  // namespace

// Frees arrays and objects without recursion, since a long chain of nested ones would otherwise
// use a stack frame or more per level. For A holding B holding C, destroying A queues B and starts
// the loop; destroying B there queues C and returns, and the loop takes C next. Strings and plain
// numbers own no other values and stay in the vector.
void releaseValues(std::vector<Value>& values)
{
    std::vector<Value>& g = graveyard();
    for (auto& v : values)
        if (v.isArray() || (v.isObject() && !v.isNothing()))
            g.push_back(std::move(v));
    if (t_releasing)
        return;
    t_releasing = true;
    while (!g.empty()) {
        // The value is moved out and its slot removed before it dies, because its destructor may
        // push to this same vector.
        Value v = std::move(g.back());
        g.pop_back();
        // v goes here; what it owned joins the graveyard.
    }
    t_releasing = false;
}

Array::~Array() { releaseValues(data_); }

Array::Array(std::vector<Value> items)
{
    // Gives one dimension with lower bound 0, so three items have the indexes 0 to 2. The size is
    // read before items is moved away.
    bounds_.push_back({0, int32_t(items.size())});
    data_ = std::move(items);
}

// Bounds are inclusive pairs: (1, 3) and (0, 1) give 3 * 2 = 6 elements. A pair like (0, -1) is a
// valid empty dimension with count 0; an upper bound lower than that raises 9.
Array::Array(std::span<const std::pair<int32_t, int32_t>> bounds)
{
    size_t total = 1;
    for (auto [lo, hi] : bounds) {
        // Computed in 64 bits, as the difference of two extreme 32-bit bounds would overflow.
        int64_t count = int64_t(hi) - lo + 1;
        if (count < 0)
            raise(9);
        // Dividing the limit avoids a product that could wrap around before it is compared. The
        // test for a positive count also keeps the division from being by zero.
        if (count > 0 && total > currentLimits().maxArrayElements / size_t(count))
            raise(7);
        total *= size_t(count);
        bounds_.push_back({lo, int32_t(count)});
    }
    // Without dimensions the product would still be its starting 1, but such an array has no
    // elements.
    if (bounds.empty())
        total = 0;
    data_.resize(total);
}

// Turns one index per dimension into a position in data_. With bounds 0 to 2 and 0 to 1, index (1,
// 1) starts with the last dimension, off = 1, and then gives 1 * 3 + 1 = 4. A wrong number of
// indexes or one out of range raises 9.
size_t Array::offset(std::span<const int32_t> idx) const
{
    if (idx.size() != bounds_.size())
        raise(9);
    size_t off = 0;
    // Column-major like the platform's safe arrays: the first index runs fastest.
    for (size_t k = bounds_.size(); k-- > 0;) {
        int64_t i = int64_t(idx[k]) - bounds_[k].lower;
        if (i < 0 || i >= bounds_[k].count)
            raise(9);
        off = off * size_t(bounds_[k].count) + size_t(i);
    }
    return off;
}

// The reference points into data_ and is good until the array is resized. While locks is above 0,
// redim and clear raise 10, which keeps such references usable.
Value& Array::at(std::span<const int32_t> idx) { return data_[offset(idx)]; }

Value& Array::at(int32_t i)
{
    const int32_t one[1] = {i};
    return at(std::span<const int32_t>(one, 1));
}

Value& Array::at(int32_t r, int32_t c)
{
    const int32_t two[2] = {r, c};
    return at(std::span<const int32_t>(two, 2));
}

// With preserve and the same number of dimensions the storage is resized in place; otherwise a new
// array is built and swapped in. Both ways check all bounds before touching the old elements, so a
// rejected request leaves the array as it was.
void Array::redim(std::span<const std::pair<int32_t, int32_t>> bounds, bool preserve)
{
    if (fixed || locks > 0)
        raise(10);
    if (preserve && !data_.empty() && bounds.size() == bounds_.size()) {
        // Only the last dimension changes: with the first index running
        // fastest the kept elements are a prefix, so the storage grows or
        // shrinks in place and a growing vector's spare room makes adding
        // one element at a time linear overall.
        size_t total = 1;
        std::vector<Bound> nb;
        for (size_t k = 0; k < bounds.size(); ++k) {
            auto [lo, hi] = bounds[k];
            int64_t count = int64_t(hi) - lo + 1;
            if (count < 0)
                raise(9);
            // Growing 3 by 2 to 3 by 4 keeps offsets 0 to 5 valid. Making the first dimension 4
            // would move element (0, 1) from offset 3 to 4, so it raises 9. The last dimension may
            // also change its lower bound; the elements then keep their place and are reached by
            // shifted indexes.
            if (k + 1 < bounds.size() && (lo != bounds_[k].lower || count != bounds_[k].count))
                raise(9);
            if (count > 0 && total > currentLimits().maxArrayElements / size_t(count))
                raise(7);
            total *= size_t(count);
            nb.push_back({lo, int32_t(count)});
        }
        if (total < data_.size()) {
            // Dropped elements are moved out and freed through releaseValues, so that a deeply
            // nested one does not recurse through its destructors.
            std::vector<Value> tail(std::make_move_iterator(data_.begin() + ptrdiff_t(total)),
                std::make_move_iterator(data_.end()));
            data_.resize(total);
            releaseValues(tail);
        } else {
            data_.resize(total);
        }
        bounds_ = std::move(nb);
        return;
    }
    // Reached without preserve, with an empty array, or with a different number of dimensions. The
    // last of these raises 9 if there are elements to keep.
    Array fresh(bounds);
    if (preserve && !data_.empty()) {
        if (bounds.size() != bounds_.size())
            raise(9);
        for (size_t k = 0; k + 1 < bounds_.size(); ++k)
            if (fresh.bounds_[k].lower != bounds_[k].lower || fresh.bounds_[k].count != bounds_[k].count)
                raise(9);
        // Only the last dimension changes: with the first index running fastest
        // the kept elements are a prefix.
        size_t n = std::min(fresh.data_.size(), data_.size());
        for (size_t i = 0; i < n; ++i)
            fresh.data_[i] = std::move(data_[i]);
    }
    bounds_ = std::move(fresh.bounds_);
    data_ = std::move(fresh.data_);
}

void Array::clear()
{
    if (locks > 0)
        raise(10);
    // A fixed array keeps its bounds and has its elements reset. A dynamic one loses its
    // dimensions too, so indexing it raises 9 until redim gives it new ones.
    if (fixed) {
        for (auto& v : data_)
            v = Value();
        return;
    }
    bounds_.clear();
    data_.clear();
}

// Follows default members until something other than an object comes out, and returns a non-object
// unchanged. A MatchObject takes one step, to its Value string. No object raises 91, and no
// default member raises 438.
Value defaultMemberValue(const Value& v)
{
    Value cur = v;
    for (int guard = 0; cur.isObject(); ++guard) {
        Object* o = cur.obj();
        if (!o)
            raise(91);
        int id = o->memberId("");
        // The guard ends chains that never reach a plain value, such as an object whose default
        // member returns itself. Seventeen steps are allowed before 438 is raised.
        if (id < 0 || guard > 16)
            raise(438);
        // A second share keeps the object alive while cur, which may hold the last other one, is
        // overwritten with the result.
        Value keep = cur;
        cur = o->invoke(id, Invoke::Get, {}, nullptr);
    }
    return cur;
}

// The fallback for objects that are no collection; ItemList overrides it.
std::vector<Value> Object::enumerate() { raise(451); }

// The returned id is the position in members_. Members are appended, so ids handed out earlier
// stay valid. If a name is added twice, lookups find the first.
int HostObject::addMember(std::string name, Handler h)
{
    members_.emplace_back(toLowerAscii(name), std::move(h));
    return int(members_.size()) - 1;
}

// Names are stored in lower case and compared exactly, so the caller has to lower the name first.
// An empty name asks for the default member, and -1 means not found.
int HostObject::memberId(std::string_view lowerName)
{
    if (lowerName.empty())
        return defaultId_;
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].first == lowerName)
            return int(i);
    return -1;
}

Value HostObject::invoke(int id, Invoke kind, std::span<Value> args, const Value* value)
{
    // Also catches the -1 of a failed lookup, so a result of memberId can be passed on unchecked.
    // Whether the kind and the arguments fit is left to the handler.
    if (id < 0 || size_t(id) >= members_.size())
        raise(438);
    return members_[size_t(id)].second(kind, args, value);
}

}  // namespace qrv::vbs
