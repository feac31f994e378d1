// The built-in functions and vb constants.
#include "platform/text/cp1252.h"
#include "platform/text/oledate.h"
#include "platform/vbscript/interp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unordered_map>

namespace qrv::vbs {

std::shared_ptr<Object> makeProcRef(Interp* in, Proc* p);

namespace {

constexpr int32_t kMissing = int32_t(0x80020004);

bool missing(std::span<Value> a, size_t i) { return i >= a.size() || (a[i].type() == VT::Error && a[i].asError() == kMissing); }

Value val(Interp& in, const Value& v) { return v.isObject() ? in.defaultValue(v) : v; }

Value arg(Interp& in, std::span<Value> a, size_t i) { return missing(a, i) ? Value() : val(in, a[i]); }

// ---- text helpers: indexing by characters of UTF-8 text ----

bool ascii(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

std::u32string decode(const std::string& s)
{
    std::u32string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = uint8_t(s[i]);
        char32_t cp;
        int n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
        else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
        else { r += char32_t(0xFFFD); ++i; continue; }
        if (i + size_t(n) > s.size()) { r += char32_t(0xFFFD); break; }
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
        r += cp;
        i += size_t(n);
    }
    return r;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) { out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
    else { out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
}

std::string encode(const std::u32string& s)
{
    std::string r;
    r.reserve(s.size());
    for (char32_t c : s)
        appendUtf8(r, c);
    return r;
}

int64_t textLength(const std::string& s) { return ascii(s) ? int64_t(s.size()) : int64_t(decode(s).size()); }

std::string substr(const std::string& s, int64_t start, int64_t len)  // start from 0
{
    if (ascii(s)) {
        if (start >= int64_t(s.size()))
            return {};
        return s.substr(size_t(start), size_t(std::min<int64_t>(len, int64_t(s.size()) - start)));
    }
    std::u32string u = decode(s);
    if (start >= int64_t(u.size()))
        return {};
    return encode(u.substr(size_t(start), size_t(std::min<int64_t>(len, int64_t(u.size()) - start))));
}

char32_t lowerCp(char32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

char32_t upperCp(char32_t c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}

std::string lowerText(const std::string& s)
{
    if (ascii(s))
        return toLowerAscii(s);
    std::u32string u = decode(s);
    for (auto& c : u)
        c = lowerCp(c);
    return encode(u);
}

std::string upperText(const std::string& s)
{
    std::u32string u = decode(s);
    for (auto& c : u)
        c = upperCp(c);
    return encode(u);
}

bool textCompareArg(Interp& in, std::span<Value> a, size_t i)
{
    if (missing(a, i))
        return false;
    int32_t c = toLong(val(in, a[i]));
    if (c < 0 || c > 2)
        raise(5);
    return c != 0;
}

// Position of needle in hay from character start (0-based), or -1.
int64_t findText(const std::string& hay, const std::string& needle, int64_t start, bool text)
{
    std::u32string h = decode(hay), n = decode(needle);
    if (text) {
        for (auto& c : h) c = lowerCp(c);
        for (auto& c : n) c = lowerCp(c);
    }
    if (start > int64_t(h.size()))
        return -1;
    size_t p = h.find(n, size_t(start));
    return p == std::u32string::npos ? -1 : int64_t(p);
}

int64_t rfindText(const std::string& hay, const std::string& needle, int64_t start, bool text)  // start: last char index allowed for match end
{
    std::u32string h = decode(hay), n = decode(needle);
    if (text) {
        for (auto& c : h) c = lowerCp(c);
        for (auto& c : n) c = lowerCp(c);
    }
    if (n.size() > h.size())
        return -1;
    int64_t lastStart = std::min<int64_t>(start - int64_t(n.size()) + 1, int64_t(h.size() - n.size()));
    if (lastStart < 0)
        return -1;
    size_t p = h.rfind(n, size_t(lastStart));
    return p == std::u32string::npos ? -1 : int64_t(p);
}

Value str(std::string s) { return Value::string(std::move(s)); }
Value lng(int64_t v) { return Value::lng(int32_t(v)); }

std::string sArg(Interp& in, std::span<Value> a, size_t i) { return toString(arg(in, a, i)); }
int32_t lArg(Interp& in, std::span<Value> a, size_t i) { return toLong(arg(in, a, i)); }
double dArg(Interp& in, std::span<Value> a, size_t i) { return toDouble(arg(in, a, i)); }

// The value to format: Null is a type mismatch there.
const Value& notNullValue(const Value& v)
{
    if (v.isNull()) raise(13);
    return v;
}

bool anyNull(Interp& in, std::span<Value> a, size_t n)
{
    for (size_t i = 0; i < n && i < a.size(); ++i)
        if (!missing(a, i) && val(in, a[i]).isNull())
            return true;
    return false;
}

// ---- strings ----

Value fLen(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    if (v.isNull()) return v;
    return lng(textLength(toString(v)));
}

Value fLeft(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    int32_t n = lArg(in, a, 1);
    if (n < 0) raise(5);
    if (v.isNull()) return v;
    return str(substr(toString(v), 0, n));
}

Value fRight(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    int32_t n = lArg(in, a, 1);
    if (n < 0) raise(5);
    if (v.isNull()) return v;
    std::string s = toString(v);
    int64_t len = textLength(s);
    if (n >= len) return str(s);
    return str(substr(s, len - n, n));
}

Value fMid(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    // A Null length is invalid whatever the start is.
    if (!missing(a, 2) && val(in, a[2]).isNull()) raise(94);
    int32_t start = lArg(in, a, 1);
    if (start < 1) raise(5);
    int64_t len = INT32_MAX;
    if (!missing(a, 2)) {
        len = lArg(in, a, 2);
        if (len < 0) raise(5);
    }
    if (v.isNull()) return v;  // after the checks of start and length
    return str(substr(toString(v), start - 1, len));
}

Value fInStr(Interp& in, std::span<Value> a)
{
    int64_t start = 1;
    size_t k = 0;
    if (a.size() >= 3) {
        Value s = val(in, a[0]);
        if (s.isNull()) raise(94);
        start = toLong(s);
        if (start < 1) raise(5);
        k = 1;
    }
    bool text = a.size() == 4 ? textCompareArg(in, a, 3) : false;
    Value h = val(in, a[k]), n = val(in, a[k + 1]);
    if (h.isNull() || n.isNull()) return Value::null();
    std::string hs = toString(h), ns = toString(n);
    if (start > textLength(hs)) return lng(0);
    if (ns.empty()) return lng(start);
    int64_t p = findText(hs, ns, start - 1, text);
    return lng(p + 1);
}

Value fInStrRev(Interp& in, std::span<Value> a)
{
    Value h = val(in, a[0]), n = val(in, a[1]);
    if (h.isNull() || n.isNull()) raise(94);
    int64_t start = missing(a, 2) ? -1 : lArg(in, a, 2);
    if (start == 0 || start < -1) raise(5);
    bool text = textCompareArg(in, a, 3);
    std::string hs = toString(h), ns = toString(n);
    int64_t len = textLength(hs);
    if (start == -1) start = len;
    if (start > len) return lng(0);
    if (ns.empty()) return lng(start);
    return lng(rfindText(hs, ns, start - 1, text) + 1);
}

Value fReplace(Interp& in, std::span<Value> a)
{
    if (anyNull(in, a, 3)) raise(94);
    std::string s = sArg(in, a, 0), f = sArg(in, a, 1), r = sArg(in, a, 2);
    int64_t start = missing(a, 3) ? 1 : lArg(in, a, 3);
    int64_t count = missing(a, 4) ? -1 : lArg(in, a, 4);
    if (start < 1 || count < -1) raise(5);
    bool text = textCompareArg(in, a, 5);
    std::u32string h = decode(s);
    if (start > int64_t(h.size())) return str({});
    h = h.substr(size_t(start - 1));
    if (f.empty() || count == 0) return str(encode(h));
    std::u32string fu = decode(f), ru = decode(r), hl = h, fl = fu;
    if (text) {
        for (auto& c : hl) c = lowerCp(c);
        for (auto& c : fl) c = lowerCp(c);
    }
    std::u32string out;
    size_t pos = 0;
    int64_t done = 0;
    while (count < 0 || done < count) {
        size_t p = hl.find(fl, pos);
        if (p == std::u32string::npos) break;
        out.append(h, pos, p - pos);
        out += ru;
        checkStringLength(out.size() * 4);
        pos = p + fl.size();
        ++done;
    }
    out.append(h, pos, std::u32string::npos);
    return str(encode(out));
}

Value fTrim(Interp& in, std::span<Value> a, bool left, bool right)
{
    Value v = val(in, a[0]);
    if (v.isNull()) return v;
    std::string s = toString(v);
    size_t b = 0, e = s.size();
    if (left) while (b < e && s[b] == ' ') ++b;
    if (right) while (e > b && s[e - 1] == ' ') --e;
    return str(s.substr(b, e - b));
}
Value fTrimBoth(Interp& in, std::span<Value> a) { return fTrim(in, a, true, true); }
Value fLTrim(Interp& in, std::span<Value> a) { return fTrim(in, a, true, false); }
Value fRTrim(Interp& in, std::span<Value> a) { return fTrim(in, a, false, true); }

Value fLCase(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    if (v.isNull()) return v;
    return str(lowerText(toString(v)));
}

Value fUCase(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    if (v.isNull()) return v;
    return str(upperText(toString(v)));
}

Value fSpace(Interp& in, std::span<Value> a)
{
    int32_t n = lArg(in, a, 0);
    if (n < 0) raise(5);
    checkStringLength(size_t(n));
    return str(std::string(size_t(n), ' '));
}

Value fString(Interp& in, std::span<Value> a)
{
    int32_t n = lArg(in, a, 0);
    if (n < 0) raise(5);
    Value c = val(in, a[1]);
    if (c.isNull()) return c;
    std::string ch;
    if (c.isString()) {
        if (c.str().empty()) raise(5);
        std::u32string u = decode(c.str());
        ch = encode(u.substr(0, 1));
    } else {
        int32_t code = toLong(c) % 256;
        if (code < 0) code += 256;
        ch = cp1252ToUtf8(std::string(1, char(code)));
    }
    checkStringLength(size_t(n) * ch.size());
    std::string r;
    r.reserve(size_t(n) * ch.size());
    for (int32_t i = 0; i < n; ++i) r += ch;
    return str(std::move(r));
}

Value fStrReverse(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    if (v.isNull()) raise(94);
    std::u32string u = decode(toString(v));
    std::reverse(u.begin(), u.end());
    return str(encode(u));
}

Value fStrComp(Interp& in, std::span<Value> a)
{
    if (anyNull(in, a, 2)) return Value::null();
    bool text = textCompareArg(in, a, 2);
    std::string x = sArg(in, a, 0), y = sArg(in, a, 1);
    if (text) {
        x = lowerText(x);
        y = lowerText(y);
    }
    std::u32string ux = decode(x), uy = decode(y);
    int c = ux < uy ? -1 : ux > uy ? 1 : 0;
    return Value::integer(int16_t(c));
}

Value fAsc(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    if (v.isNull()) raise(94);
    std::string s = toString(v);
    if (s.empty()) raise(5);
    std::u32string u = decode(s);
    std::string one = encode(u.substr(0, 1));
    std::string b = utf8ToCp1252(one);
    return Value::integer(int16_t(uint8_t(b[0])));
}

Value fAscW(Interp& in, std::span<Value> a)
{
    std::string s = sArg(in, a, 0);
    if (s.empty()) raise(5);
    char32_t c = decode(s)[0];
    return Value::integer(int16_t(uint16_t(c > 0xFFFF ? 0xFFFD : c)));
}

Value fChr(Interp& in, std::span<Value> a)
{
    int32_t n = lArg(in, a, 0);
    if (n < 0 || n > 255) raise(5);
    return str(cp1252ToUtf8(std::string(1, char(n))));
}

Value fChrW(Interp& in, std::span<Value> a)
{
    int32_t n = lArg(in, a, 0);
    if (n < -32768 || n > 65535) raise(5);
    if (n < 0) n += 65536;
    std::string r;
    appendUtf8(r, char32_t(n));
    return str(r);
}

Value fHexOct(Interp& in, std::span<Value> a, bool hex)
{
    Value v = val(in, a[0]);
    if (v.isNull()) return v;
    if (v.isEmpty()) return str("0");
    bool narrow = v.type() == VT::Integer || v.type() == VT::Byte || v.type() == VT::Boolean;
    int32_t n = toLong(v);
    uint32_t u = narrow ? uint32_t(uint16_t(int16_t(n))) : uint32_t(n);
    if (v.type() == VT::Byte) u = uint32_t(n);
    char b[16];
    std::snprintf(b, sizeof b, hex ? "%X" : "%o", u);
    return str(b);
}
Value fHex(Interp& in, std::span<Value> a) { return fHexOct(in, a, true); }
Value fOct(Interp& in, std::span<Value> a) { return fHexOct(in, a, false); }

// ---- arrays ----

Value fArray(Interp& in, std::span<Value> a)
{
    std::vector<Value> items;
    for (size_t i = 0; i < a.size(); ++i) {
        if (missing(a, i)) {
            items.emplace_back();
        } else if (a[i].isArray() && a[i].arr()->fixed) {
            auto copy = std::make_shared<Array>(*a[i].arr());
            copy->fixed = false;
            copy->locks = 0;
            items.push_back(Value::array(copy));
        } else {
            items.push_back(a[i]);
        }
    }
    (void)in;
    return Value::array(std::make_shared<Array>(std::move(items)));
}

Value fBound(Interp& in, std::span<Value> a, bool upper)
{
    Value v = a[0];
    if (!v.isArray()) raise(13);
    int32_t dim = missing(a, 1) ? 1 : lArg(in, a, 1);
    if (dim < 1 || dim > v.arr()->dims()) raise(9);
    return lng(upper ? v.arr()->ubound(dim - 1) : v.arr()->lbound(dim - 1));
}
Value fUBound(Interp& in, std::span<Value> a) { return fBound(in, a, true); }
Value fLBound(Interp& in, std::span<Value> a) { return fBound(in, a, false); }

Value fSplit(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    if (v.isNull()) raise(94);
    std::string s = toString(v);
    std::string d = missing(a, 1) ? " " : sArg(in, a, 1);
    int32_t count = missing(a, 2) ? -1 : lArg(in, a, 2);
    if (count < -1) raise(5);
    if (!missing(a, 3) && toLong(val(in, a[3])) == 2) raise(5);  // no database compare here
    bool text = textCompareArg(in, a, 3);
    std::vector<Value> parts;
    if (!s.empty() && count != 0) {
        if (d.empty()) {
            parts.push_back(str(s));
        } else {
            std::string hs = text ? lowerText(s) : s, ds = text ? lowerText(d) : d;
            size_t pos = 0;
            while (true) {
                if (count > 0 && int32_t(parts.size()) == count - 1) {
                    parts.push_back(str(s.substr(pos)));
                    break;
                }
                size_t p = hs.find(ds, pos);
                if (p == std::string::npos) {
                    parts.push_back(str(s.substr(pos)));
                    break;
                }
                parts.push_back(str(s.substr(pos, p - pos)));
                pos = p + ds.size();
            }
        }
    }
    auto arr = std::make_shared<Array>(std::move(parts));
    return Value::array(arr);
}

Value fJoin(Interp& in, std::span<Value> a)
{
    if (a[0].isNull()) raise(94);
    if (a[0].isObject()) raise(438);
    if (!a[0].isArray() || a[0].arr()->dims() != 1) raise(13);
    std::string d = missing(a, 1) ? " " : sArg(in, a, 1);
    std::string r;
    bool first = true;
    for (auto& v : a[0].arr()->data()) {
        if (!first) r += d;
        first = false;
        Value x = val(in, v);
        if (x.isNull()) raise(13);
        r += toString(x);
        checkStringLength(r.size());
    }
    return str(std::move(r));
}

Value fFilter(Interp& in, std::span<Value> a)
{
    if (!a[0].isArray() || a[0].arr()->dims() != 1) raise(13);
    std::string m = sArg(in, a, 1);
    bool include = missing(a, 2) ? true : toBoolean(arg(in, a, 2));
    bool text = textCompareArg(in, a, 3);
    std::vector<Value> out;
    for (auto& v : a[0].arr()->data()) {
        Value x = val(in, v);
        if (x.isNull()) raise(94);
        std::string s = toString(x);
        bool has = findText(s, m, 0, text) >= 0;
        if (has == include) out.push_back(str(s));
    }
    return Value::array(std::make_shared<Array>(std::move(out)));
}

// ---- type tests and conversions ----

Value fIsArray(Interp&, std::span<Value> a) { return Value::boolean(a[0].isArray()); }
Value fIsEmpty(Interp&, std::span<Value> a) { return Value::boolean(a[0].isEmpty()); }
Value fIsNull(Interp&, std::span<Value> a) { return Value::boolean(a[0].isNull()); }
Value fIsObject(Interp&, std::span<Value> a) { return Value::boolean(a[0].isObject()); }

Value fIsNumeric(Interp&, std::span<Value> a)
{
    Value v = a[0].isObject() && a[0].obj() && a[0].obj()->memberId("") >= 0 ? defaultMemberValue(a[0]) : a[0];
    switch (v.type()) {
    case VT::Empty: case VT::Boolean: case VT::Byte: case VT::Integer: case VT::Long: case VT::Single:
    case VT::Double: case VT::Currency:
        return Value::boolean(true);
    case VT::String: {
        double d;
        return Value::boolean(parseNumber(v.str(), d));
    }
    default: return Value::boolean(false);
    }
}

Value fIsDate(Interp&, std::span<Value> a)
{
    const Value& v = a[0];
    if (v.type() == VT::Date) return Value::boolean(true);
    if (v.isString()) {
        double d;
        return Value::boolean(parseDate(v.str(), d));
    }
    return Value::boolean(false);
}

std::string typeNameOf(const Value& v)
{
    switch (v.type()) {
    case VT::Empty: return "Empty";
    case VT::Null: return "Null";
    case VT::Integer: return "Integer";
    case VT::Long: return "Long";
    case VT::Single: return "Single";
    case VT::Double: return "Double";
    case VT::Currency: return "Currency";
    case VT::Date: return "Date";
    case VT::String: return "String";
    case VT::Boolean: return "Boolean";
    case VT::Byte: return "Byte";
    case VT::Error: return "Error";
    case VT::Object: return v.obj() ? v.obj()->typeName() : "Nothing";
    case VT::Array: return "Variant()";
    default: return "Unknown";
    }
}

Value fTypeName(Interp&, std::span<Value> a) { return str(typeNameOf(a[0])); }

Value fVarType(Interp& in, std::span<Value> a)
{
    if (a[0].isArray()) return Value::integer(8204);
    if (a[0].isObject() && a[0].obj() && a[0].obj()->memberId("") >= 0) {
        Value d = val(in, a[0]);
        return Value::integer(int16_t(d.type() == VT::Array ? 8204 : int(d.type())));
    }
    return Value::integer(int16_t(a[0].type()));
}

Value fCBool(Interp& in, std::span<Value> a) { return Value::boolean(toBoolean(val(in, a[0]))); }
// The numeric conversions read a string only as a number: "True" is a type mismatch.
Value numberSource(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    double d;
    if (v.isString() && !parseNumber(v.str(), d))
        raise(13);
    return v;
}

Value fCByte(Interp& in, std::span<Value> a)
{
    Value v = numberSource(in, a);
    if (v.type() == VT::Boolean)  // True keeps its bits: 255
        return Value::byte(v.asBool() ? 255 : 0);
    return Value::byte(toByte(v));
}
Value fCInt(Interp& in, std::span<Value> a) { return Value::integer(toInteger(numberSource(in, a))); }
Value fCLng(Interp& in, std::span<Value> a) { return Value::lng(toLong(numberSource(in, a))); }
Value fCSng(Interp& in, std::span<Value> a) { return Value::single(toSingle(numberSource(in, a))); }
Value fCDbl(Interp& in, std::span<Value> a) { return Value::dbl(toDouble(val(in, a[0]))); }
Value fCCur(Interp& in, std::span<Value> a) { return Value::currency(toCurrency(numberSource(in, a))); }
Value fCDate(Interp& in, std::span<Value> a) { return Value::date(toDate(val(in, a[0]))); }
Value fCStr(Interp& in, std::span<Value> a) { return str(toString(val(in, a[0]))); }

// ---- math ----

Value numericArg(Interp& in, std::span<Value> a, size_t i) { return toNumeric(val(in, a[i])); }

Value fAbs(Interp& in, std::span<Value> a)
{
    Value v = numericArg(in, a, 0);
    switch (v.type()) {
    case VT::Null: return v;
    case VT::Byte: return v;
    case VT::Integer: return v.asInteger() == INT16_MIN ? Value::lng(32768) : Value::integer(int16_t(std::abs(v.asInteger())));
    case VT::Long: return v.asLong() == INT32_MIN ? Value::dbl(2147483648.0) : Value::lng(std::abs(v.asLong()));
    case VT::Single: return Value::single(std::fabs(v.asSingle()));
    case VT::Currency: return Value::currency(v.asCurrency() < 0 ? -v.asCurrency() : v.asCurrency());
    default: return Value::dbl(std::fabs(toDouble(v)));
    }
}

Value fSgn(Interp& in, std::span<Value> a)
{
    Value v = numericArg(in, a, 0);
    if (v.isNull()) raise(94);
    double d = toDouble(v);
    return Value::integer(int16_t(d > 0 ? 1 : d < 0 ? -1 : 0));
}

Value roundKeep(const Value& v, double (*f)(double))
{
    switch (v.type()) {
    case VT::Null: case VT::Byte: case VT::Integer: case VT::Long: return v;
    case VT::Single: return Value::single(float(f(double(v.asSingle()))));
    case VT::Currency: return Value::currency(int64_t(f(double(v.asCurrency()) / 10000.0) * 10000.0));
    case VT::Date: return Value::date(f(v.asDate()));
    default: return Value::dbl(f(toDouble(v)));
    }
}

Value fInt(Interp& in, std::span<Value> a) { return roundKeep(numericArg(in, a, 0), [](double d) { return std::floor(d); }); }
Value fFix(Interp& in, std::span<Value> a) { return roundKeep(numericArg(in, a, 0), [](double d) { return std::trunc(d); }); }

Value fRound(Interp& in, std::span<Value> a)
{
    Value v = numericArg(in, a, 0);
    if (v.isNull()) return v;
    int32_t n = missing(a, 1) ? 0 : lArg(in, a, 1);
    if (n < 0) raise(5);
    if (val(in, a[0]).type() == VT::Boolean) return val(in, a[0]);
    switch (v.type()) {
    case VT::Byte: case VT::Integer: case VT::Long: return v;
    default: break;
    }
    double d = toDouble(v);
    double r;
    if (n == 0) {
        r = roundHalfEven(d);
    } else if (n > 15) {
        r = d;
    } else {
        // Round the decimal text, not the binary value, so 2.675 with 2 digits rounds as written.
        double scaled = significant15(significant15(d) * std::pow(10.0, n));
        r = roundHalfEven(scaled) / std::pow(10.0, n);
    }
    if (v.type() == VT::Single) return Value::single(float(r));
    if (v.type() == VT::Currency) return Value::currency(int64_t(roundHalfEven(r * 10000.0)));
    if (v.type() == VT::Date) return Value::date(r);
    return Value::dbl(r);
}

double checked(double r)
{
    if (!std::isfinite(r)) raise(6);
    return r;
}

Value fSqr(Interp& in, std::span<Value> a) { double d = dArg(in, a, 0); if (d < 0) raise(5); return Value::dbl(std::sqrt(d)); }
Value fLog(Interp& in, std::span<Value> a) { double d = dArg(in, a, 0); if (d <= 0) raise(5); return Value::dbl(std::log(d)); }
Value fExp(Interp& in, std::span<Value> a) { return Value::dbl(checked(std::exp(dArg(in, a, 0)))); }
Value fSin(Interp& in, std::span<Value> a) { return Value::dbl(std::sin(dArg(in, a, 0))); }
Value fCos(Interp& in, std::span<Value> a) { return Value::dbl(std::cos(dArg(in, a, 0))); }
Value fTan(Interp& in, std::span<Value> a) { return Value::dbl(checked(std::tan(dArg(in, a, 0)))); }
Value fAtn(Interp& in, std::span<Value> a) { return Value::dbl(std::atan(dArg(in, a, 0))); }

// The generator of the original: a 24-bit linear congruence.
thread_local uint32_t t_rnd = 0x50000;

Value fRnd(Interp& in, std::span<Value> a)
{
    double n = missing(a, 0) ? 1 : dArg(in, a, 0);
    if (n < 0) {
        float f = float(n);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        t_rnd = (bits + (bits >> 24)) & 0xFFFFFF;
    }
    if (n != 0)
        t_rnd = (t_rnd * 1140671485u + 12820163u) & 0xFFFFFF;
    return Value::single(float(double(t_rnd) / 16777216.0));
}

double timerNow();

Value fRandomize(Interp& in, std::span<Value> a)
{
    double seed = missing(a, 0) ? timerNow() : dArg(in, a, 0);
    uint64_t bits;
    std::memcpy(&bits, &seed, 8);
    uint32_t hi = uint32_t(bits >> 32);
    uint32_t mixed = (hi ^ (hi >> 16)) & 0xFFFF;
    t_rnd = (t_rnd & 0xFF) | (mixed << 8);
    return {};
}

Value fRGB(Interp& in, std::span<Value> a)
{
    int32_t c[3];
    for (size_t i = 0; i < 3; ++i) {
        c[i] = lArg(in, a, i);
        if (c[i] < 0) raise(5);
        if (c[i] > 255) c[i] = 255;
    }
    return lng(c[0] | (c[1] << 8) | (c[2] << 16));
}

// ---- dates ----

double nowDate()
{
    CivilTime t = localNow();
    t.millisecond = 0;  // Now has whole seconds
    return toOleDate(t);
}

double timerNow()
{
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t t = std::time_t(ms / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + double(ms % 1000) / 1000.0;
}

Value fNow(Interp&, std::span<Value>) { return Value::date(nowDate()); }
Value fDate(Interp&, std::span<Value>) { return Value::date(std::floor(nowDate())); }
Value fTime(Interp&, std::span<Value>) { double d = nowDate(); return Value::date(d - std::floor(d)); }
Value fTimer(Interp&, std::span<Value>) { return Value::single(float(timerNow())); }

// The parts of a date, its time of day rounded to the nearest second.
CivilTime civilOf(double d)
{
    if (!isValidOleDate(d)) raise(5);
    double whole = std::trunc(d);
    int64_t secs = std::llround(std::fabs(d - whole) * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        whole += 1.0;
    }
    double sign = whole < 0 || (whole == 0 && d < 0) ? -1.0 : 1.0;
    CivilTime ct = fromOleDate(whole + sign * double(secs) / 86400.0);
    ct.millisecond = 0;
    return ct;
}

double dateFrom(int64_t y, int64_t m, int64_t d)
{
    // Months beyond 12 or below 1 roll into the neighbouring years; days roll likewise.
    if (y >= 0 && y < 30) y += 2000;
    else if (y >= 30 && y < 100) y += 1900;
    int64_t m0 = m - 1;
    y += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    if (y < 100 || y > 9999) raise(5);
    CivilTime ct;
    ct.year = int(y);
    ct.month = int(m0 + 1);
    ct.day = 1;
    double r = toOleDate(ct) + double(d - 1);
    if (!isValidOleDate(r)) raise(5);
    return r;
}

Value fDateSerial(Interp& in, std::span<Value> a)
{
    return Value::date(dateFrom(lArg(in, a, 0), lArg(in, a, 1), lArg(in, a, 2)));
}

Value fTimeSerial(Interp& in, std::span<Value> a)
{
    int64_t secs = int64_t(lArg(in, a, 0)) * 3600 + int64_t(lArg(in, a, 1)) * 60 + lArg(in, a, 2);
    double d = double(secs) / 86400.0;
    if (d < 0) {
        // Negative times count back from midnight the way dates do.
        double days = std::floor(d);
        d = days - (d - days);
    }
    return Value::date(d);
}

Value dateArg(Interp& in, std::span<Value> a, size_t i, double& out)
{
    Value v = val(in, a[i]);
    if (v.isNull()) return v;
    out = toDate(v);
    return Value::boolean(true);
}

template <int Part>
Value fDatePartSimple(Interp& in, std::span<Value> a)
{
    double d;
    Value r = dateArg(in, a, 0, d);
    if (r.isNull()) return r;
    CivilTime ct = civilOf(d);
    int v = Part == 0 ? ct.year : Part == 1 ? ct.month : Part == 2 ? ct.day : Part == 3 ? ct.hour : Part == 4 ? ct.minute : ct.second;
    return Value::integer(int16_t(v));
}

int weekdayOf(double d, int firstDay)  // 1..7 relative to firstDay (1 = Sunday)
{
    int64_t days = int64_t(std::floor(d));
    int w = int(((days + 6) % 7 + 7) % 7);  // 0 = Sunday
    return ((w - (firstDay - 1)) % 7 + 7) % 7 + 1;
}

int firstDayArg(Interp& in, std::span<Value> a, size_t i)
{
    int f = missing(a, i) ? 1 : lArg(in, a, i);
    if (f == 0) f = 1;
    if (f < 1 || f > 7) raise(5);
    return f;
}

Value fWeekday(Interp& in, std::span<Value> a)
{
    double d;
    int first = firstDayArg(in, a, 1);  // checked before a Null date
    Value r = dateArg(in, a, 0, d);
    if (r.isNull()) return r;
    return Value::integer(int16_t(weekdayOf(d, first)));
}

Value fDateValue(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    if (v.isNull()) return v;
    double d = toDate(v);
    return Value::date(std::trunc(d));
}

Value fTimeValue(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    if (v.isNull()) return v;
    double d = toDate(v);
    return Value::date(std::fabs(d - std::trunc(d)));
}

Value fMonthName(Interp& in, std::span<Value> a)
{
    if (!missing(a, 1) && val(in, a[1]).isNull()) raise(94);
    int32_t m = lArg(in, a, 0);
    if (m < 1 || m > 12) raise(5);
    bool abbr = !missing(a, 1) && toBoolean(arg(in, a, 1));
    const Locale& loc = currentLocale();
    return str(abbr ? loc.monthsShort[size_t(m - 1)] : loc.months[size_t(m - 1)]);
}

Value fWeekdayName(Interp& in, std::span<Value> a)
{
    int32_t w = lArg(in, a, 0);
    if (w < 1 || w > 7) raise(5);
    bool abbr = !missing(a, 1) && toBoolean(arg(in, a, 1));
    int first = firstDayArg(in, a, 2);
    int idx = (w - 1 + first - 1) % 7;
    const Locale& loc = currentLocale();
    return str(abbr ? loc.daysShort[size_t(idx)] : loc.days[size_t(idx)]);
}

std::string intervalArg(Interp& in, std::span<Value> a, size_t i)
{
    std::string s = toLowerAscii(sArg(in, a, i));
    static const char* ok[] = {"yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s"};
    for (const char* k : ok)
        if (s == k) return s;
    raise(5);
}

Value fDateAdd(Interp& in, std::span<Value> a)
{
    std::string iv = intervalArg(in, a, 0);
    Value nv = val(in, a[1]);
    if (nv.isNull()) raise(94);
    double dd;
    Value r = dateArg(in, a, 2, dd);
    if (r.isNull()) return r;
    double n = std::trunc(toDouble(nv));
    if (iv == "yyyy" || iv == "q" || iv == "m") {
        CivilTime ct = civilOf(dd);
        double months = iv == "yyyy" ? n * 12 : iv == "q" ? n * 3 : n;
        int64_t total = int64_t(ct.year) * 12 + (ct.month - 1) + int64_t(months);
        int64_t y = total / 12, m = total % 12 + 1;
        if (y < 100 || y > 9999) raise(5);
        static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int md = mdays[m - 1];
        if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) md = 29;
        CivilTime nt = ct;
        nt.year = int(y);
        nt.month = int(m);
        nt.day = std::min(ct.day, md);
        return Value::date(toOleDate(nt));
    }
    double secs = 0;
    if (iv == "y" || iv == "d" || iv == "w") secs = n * 86400;
    else if (iv == "ww") secs = n * 7 * 86400;
    else if (iv == "h") secs = n * 3600;
    else if (iv == "n") secs = n * 60;
    else secs = n;
    // Work in real time so that dates before 1899 move the right way.
    CivilTime ct = civilOf(dd);
    double base = double(daysFromCivil(ct.year, ct.month, ct.day)) * 86400 + ct.hour * 3600 + ct.minute * 60 + ct.second;
    double t = base + secs;
    double days = std::floor(t / 86400);
    double rem = t - days * 86400;
    int y, m, d;
    civilFromDays(int64_t(days), y, m, d);
    CivilTime nt;
    nt.year = y;
    nt.month = m;
    nt.day = d;
    nt.hour = int(rem / 3600);
    nt.minute = int(std::fmod(rem, 3600) / 60);
    nt.second = int(std::fmod(rem, 60));
    if (y < 100 || y > 9999) raise(5);
    return Value::date(toOleDate(nt));
}

int64_t absDays(const CivilTime& c) { return daysFromCivil(c.year, c.month, c.day); }

int64_t weekStart(int64_t days, int firstDay)  // day number of the week's first day
{
    int w = int(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday: 0 = Sunday
    int off = ((w - (firstDay - 1)) % 7 + 7) % 7;
    return days - off;
}

Value fDateDiff(Interp& in, std::span<Value> a)
{
    std::string iv = intervalArg(in, a, 0);
    double d1, d2;
    Value r1 = dateArg(in, a, 1, d1);
    Value r2 = dateArg(in, a, 2, d2);
    if (r1.isNull() || r2.isNull()) return Value::null();
    int first = firstDayArg(in, a, 3);
    CivilTime c1 = civilOf(d1), c2 = civilOf(d2);
    int64_t r;
    if (iv == "yyyy") r = c2.year - c1.year;
    else if (iv == "q") r = (c2.year * 4 + (c2.month - 1) / 3) - (c1.year * 4 + (c1.month - 1) / 3);
    else if (iv == "m") r = (int64_t(c2.year) * 12 + c2.month) - (int64_t(c1.year) * 12 + c1.month);
    else if (iv == "y" || iv == "d") r = absDays(c2) - absDays(c1);
    else if (iv == "w") r = (absDays(c2) - absDays(c1)) / 7;
    else if (iv == "ww") r = (weekStart(absDays(c2), first) - weekStart(absDays(c1), first)) / 7;
    else {
        auto secs = [](const CivilTime& c) { return absDays(c) * 86400 + c.hour * 3600 + c.minute * 60 + c.second; };
        int64_t s1 = secs(c1), s2 = secs(c2);
        if (iv == "h") r = (s2 / 3600 - (s2 % 3600 < 0)) - (s1 / 3600 - (s1 % 3600 < 0));
        else if (iv == "n") r = (s2 / 60 - (s2 % 60 < 0)) - (s1 / 60 - (s1 % 60 < 0));
        else r = s2 - s1;
    }
    if (r < INT32_MIN || r > INT32_MAX) return Value::dbl(double(r));
    return lng(r);
}

Value fDatePart(Interp& in, std::span<Value> a)
{
    std::string iv = intervalArg(in, a, 0);
    double d;
    Value r = dateArg(in, a, 1, d);
    if (r.isNull()) return r;
    int first = firstDayArg(in, a, 2);
    int firstWeek = missing(a, 3) ? 1 : lArg(in, a, 3);
    if (firstWeek == 0) firstWeek = 1;
    if (firstWeek < 1 || firstWeek > 3) raise(5);
    CivilTime c = civilOf(d);
    int v;
    if (iv == "yyyy") v = c.year;
    else if (iv == "q") v = (c.month - 1) / 3 + 1;
    else if (iv == "m") v = c.month;
    else if (iv == "y") v = int(absDays(c) - daysFromCivil(c.year, 1, 1) + 1);
    else if (iv == "d") v = c.day;
    else if (iv == "w") v = weekdayOf(d, first);
    else if (iv == "ww") {
        int64_t jan1 = daysFromCivil(c.year, 1, 1);
        int64_t ws1 = weekStart(jan1, first);
        if (firstWeek == 2 && jan1 - ws1 > 3) ws1 += 7;
        if (firstWeek == 3 && jan1 != ws1) ws1 += 7;
        int64_t days = absDays(c);
        if (days < ws1) {
            // Belongs to the last week of the year before.
            int64_t pj = daysFromCivil(c.year - 1, 1, 1);
            int64_t pws = weekStart(pj, first);
            if (firstWeek == 2 && pj - pws > 3) pws += 7;
            if (firstWeek == 3 && pj != pws) pws += 7;
            v = int((days - pws) / 7 + 1);
        } else {
            v = int((days - ws1) / 7 + 1);
        }
    } else if (iv == "h") v = c.hour;
    else if (iv == "n") v = c.minute;
    else v = c.second;
    return Value::integer(int16_t(v));
}

Value fFormatDateTime(Interp& in, std::span<Value> a)
{
    // The named format is checked before the value; Null in either is invalid.
    int f = missing(a, 1) ? 0 : lArg(in, a, 1);
    if (f < 0 || f > 4) raise(5);
    double d = toDate(notNullValue(val(in, a[0])));
    switch (f) {
    case 0: return str(formatDate(d));
    case 1: return str(formatDateLong(d));
    case 2: return str(formatDateShort(d));
    case 3: return str(formatTime(d));
    case 4: {
        CivilTime ct = civilOf(d);
        char b[16];
        std::snprintf(b, sizeof b, "%02d%s%02d", ct.hour, currentLocale().timeSep.c_str(), ct.minute);
        return str(b);
    }
    default: raise(5);
    }
}

// FormatNumber / FormatCurrency / FormatPercent.
std::string formatFixed(double d, int digits, int leading, int parens, int group)
{
    const Locale& loc = currentLocale();
    if (digits < 0) digits = 2;
    if (digits > 99) raise(5);
    bool neg = d < 0;
    // Halves round away from zero, on the value as 15 significant digits show it.
    double a = significant15(std::fabs(d));
    double scale = std::pow(10.0, digits);
    if (a * scale < 1e15)
        a = std::round(significant15(a * scale)) / scale;
    std::string s = plainFixed(a, digits);
    // Round half away from zero on the decimal text like the original.
    std::string ip = s, fp;
    size_t dot = s.find('.');
    if (dot != std::string::npos) {
        ip = s.substr(0, dot);
        fp = s.substr(dot + 1);
    }
    if (neg && a == 0) neg = false;
    if (group != 0) {
        std::string g;
        int cnt = 0;
        for (size_t i = ip.size(); i-- > 0;) {
            g.insert(g.begin(), ip[i]);
            if (++cnt % 3 == 0 && i > 0) g.insert(0, loc.thousands);
        }
        ip = g;
    }
    if (ip == "0" && leading == 0 && !fp.empty()) ip.clear();
    std::string r = ip;
    if (!fp.empty()) r += loc.decimal + fp;
    if (neg) r = parens == -1 ? "(" + r + ")" : "-" + r;
    return r;
}

int tristate(Interp& in, std::span<Value> a, size_t i, int def)
{
    if (missing(a, i)) return def;
    int v = lArg(in, a, i);
    if (v == -2) return def;
    return v;
}

// The options of FormatNumber, FormatCurrency and FormatPercent are checked
// before the value; Null in any argument is invalid.
struct FixedOptions {
    int digits, leading, parens, group;
};

FixedOptions fixedOptions(Interp& in, std::span<Value> a, int parensDefault)
{
    FixedOptions o;
    o.digits = missing(a, 1) ? -1 : lArg(in, a, 1);
    o.leading = tristate(in, a, 2, -1);
    o.parens = tristate(in, a, 3, parensDefault);
    o.group = tristate(in, a, 4, -1);
    if (o.digits > 99) raise(5);
    return o;
}

Value fFormatNumber(Interp& in, std::span<Value> a)
{
    FixedOptions o = fixedOptions(in, a, 0);
    double d = toDouble(notNullValue(val(in, a[0])));
    return str(formatFixed(d, o.digits, o.leading, o.parens, o.group));
}

Value fFormatCurrency(Interp& in, std::span<Value> a)
{
    const Locale& loc = currentLocale();
    FixedOptions o = fixedOptions(in, a, loc.lcid == 1033 ? -1 : 0);
    double d = toDouble(notNullValue(val(in, a[0])));
    std::string body = formatFixed(std::fabs(d), o.digits, o.leading, 0, o.group);
    std::string withSym = loc.currencyBefore ? loc.currency + body : body + " " + loc.currency;
    bool neg = d < 0 && formatFixed(d, o.digits, -1, 0, 0).find('-') != std::string::npos;
    if (neg) withSym = o.parens == -1 ? "(" + withSym + ")" : "-" + withSym;
    return str(withSym);
}

Value fFormatPercent(Interp& in, std::span<Value> a)
{
    FixedOptions o = fixedOptions(in, a, 0);
    double d = toDouble(notNullValue(val(in, a[0]))) * 100;
    return str(formatFixed(d, o.digits, o.leading, o.parens, o.group) + "%");
}

// ---- locale ----

Value fGetLocale(Interp& in, std::span<Value>) { return lng(in.locale.lcid); }

Value fSetLocale(Interp& in, std::span<Value> a)
{
    int32_t old = in.locale.lcid;
    Locale l;
    if (missing(a, 0)) {
        l = Locale::fromEnvironment();
    } else {
        Value v = val(in, a[0]);
        bool ok = v.isString() ? (v.str().empty() ? (l = Locale::fromEnvironment(), true) : Locale::byName(v.str(), l))
                               : Locale::byId(toLong(v), l);
        if (!ok && !v.isString() && toLong(v) == 0) {
            l = Locale::fromEnvironment();
            ok = true;
        }
        if (!ok) raise(5);
    }
    in.locale = l;
    setCurrentLocale(&in.locale);
    return lng(old);
}

// ---- the script engine and the host ----

Value fScriptEngine(Interp&, std::span<Value>) { return str("VBScript"); }
Value fMajor(Interp&, std::span<Value>) { return lng(5); }
Value fMinor(Interp&, std::span<Value>) { return lng(8); }
Value fBuild(Interp&, std::span<Value>) { return lng(16384); }

Value fRefuse(Interp&, std::span<Value>) { raise(429); }

Value fMsgBox(Interp& in, std::span<Value> a)
{
    std::string prompt = sArg(in, a, 0);
    int buttons = missing(a, 1) ? 0 : lArg(in, a, 1);
    std::string title = missing(a, 2) ? "VBScript" : sArg(in, a, 2);
    int r = in.host ? in.host->messageBox(prompt, buttons, title) : 1;
    return Value::integer(int16_t(r));
}

Value fInputBox(Interp& in, std::span<Value> a)
{
    std::string prompt = sArg(in, a, 0);
    std::string title = missing(a, 1) ? "VBScript" : sArg(in, a, 1);
    std::string def = missing(a, 2) ? std::string() : sArg(in, a, 2);
    std::optional<std::string> r = in.host ? in.host->inputBox(prompt, title, def) : std::nullopt;
    if (!r) return Value();
    return str(*r);
}

Value fEval(Interp& in, std::span<Value> a) { return in.evalText(sArg(in, a, 0)); }
Value fExecute(Interp& in, std::span<Value> a) { in.executeText(sArg(in, a, 0), false); return {}; }
Value fExecuteGlobal(Interp& in, std::span<Value> a) { in.executeText(sArg(in, a, 0), true); return {}; }

Value fGetRef(Interp& in, std::span<Value> a)
{
    std::string n = toLowerAscii(sArg(in, a, 0));
    GlobalEntry* g = in.findGlobal(n);
    if (!g || g->kind != GlobalEntry::Proc) raise(5);
    return Value::object(makeProcRef(&in, g->proc));
}

Value fErr(Interp& in, std::span<Value>) { return Value::object(in.errObject); }

// Escape / Unescape as the language defines them (%XX and %uXXXX).
Value fEscape(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    if (v.isNull()) return v;
    std::u32string u = decode(toString(v));
    std::string r;
    static const char* keep = "@*_+-./";
    for (char32_t c : u) {
        char b[8];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c < 128 && std::strchr(keep, int(c)))) r += char(c);
        else if (c < 256) { std::snprintf(b, sizeof b, "%%%02X", unsigned(c)); r += b; }
        else { std::snprintf(b, sizeof b, "%%u%04X", unsigned(c & 0xFFFF)); r += b; }
    }
    return str(r);
}

Value fUnescape(Interp& in, std::span<Value> a)
{
    Value v = val(in, a[0]);
    if (v.isNull()) return v;
    std::string s = toString(v), r;
    auto hexv = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1; };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 5 < s.size() && (s[i + 1] == 'u' || s[i + 1] == 'U')) {
            int h[4] = {hexv(s[i + 2]), hexv(s[i + 3]), hexv(s[i + 4]), hexv(s[i + 5])};
            if (h[0] >= 0 && h[1] >= 0 && h[2] >= 0 && h[3] >= 0) {
                appendUtf8(r, char32_t((h[0] << 12) | (h[1] << 8) | (h[2] << 4) | h[3]));
                i += 5;
                continue;
            }
        }
        if (s[i] == '%' && i + 2 < s.size()) {
            int h1 = hexv(s[i + 1]), h2 = hexv(s[i + 2]);
            if (h1 >= 0 && h2 >= 0) {
                appendUtf8(r, char32_t(h1 * 16 + h2));
                i += 2;
                continue;
            }
        }
        r += s[i];
    }
    return str(r);
}

// ---- constants ----

#define CONST_INT(NAME, V) {NAME, nullptr, 0, 0, [] { return Value::integer(V); }}
#define CONST_LONG(NAME, V) {NAME, nullptr, 0, 0, [] { return Value::lng(V); }}
#define CONST_STR(NAME, V) {NAME, nullptr, 0, 0, [] { return Value::string(V); }}
#define FN(NAME, F, MIN, MAX) {NAME, F, MIN, MAX, nullptr}

const Builtin kBuiltins[] = {
    FN("abs", fAbs, 1, 1), FN("array", fArray, 0, 127), FN("asc", fAsc, 1, 1), FN("ascb", fAsc, 1, 1),
    FN("ascw", fAscW, 1, 1), FN("atn", fAtn, 1, 1), FN("cbool", fCBool, 1, 1), FN("cbyte", fCByte, 1, 1),
    FN("ccur", fCCur, 1, 1), FN("cdate", fCDate, 1, 1), FN("cdbl", fCDbl, 1, 1), FN("chr", fChr, 1, 1),
    FN("chrb", fChr, 1, 1), FN("chrw", fChrW, 1, 1), FN("cint", fCInt, 1, 1), FN("clng", fCLng, 1, 1),
    FN("cos", fCos, 1, 1), FN("createobject", fRefuse, 1, 2), FN("csng", fCSng, 1, 1), FN("cstr", fCStr, 1, 1),
    FN("date", fDate, 0, 0), FN("dateadd", fDateAdd, 3, 3), FN("datediff", fDateDiff, 3, 5),
    FN("datepart", fDatePart, 2, 4), FN("dateserial", fDateSerial, 3, 3), FN("datevalue", fDateValue, 1, 1),
    FN("day", fDatePartSimple<2>, 1, 1), FN("err", fErr, 0, 0), FN("escape", fEscape, 1, 1),
    FN("eval", fEval, 1, 1), FN("execute", fExecute, 1, 1), FN("executeglobal", fExecuteGlobal, 1, 1),
    FN("exp", fExp, 1, 1), FN("filter", fFilter, 2, 4), FN("fix", fFix, 1, 1),
    FN("formatcurrency", fFormatCurrency, 1, 5), FN("formatdatetime", fFormatDateTime, 1, 2),
    FN("formatnumber", fFormatNumber, 1, 5), FN("formatpercent", fFormatPercent, 1, 5),
    FN("getlocale", fGetLocale, 0, 0), FN("getobject", fRefuse, 0, 2), FN("getref", fGetRef, 1, 1),
    FN("hex", fHex, 1, 1), FN("hour", fDatePartSimple<3>, 1, 1), FN("inputbox", fInputBox, 1, 7),
    FN("instr", fInStr, 2, 4), FN("instrb", fInStr, 2, 4), FN("instrrev", fInStrRev, 2, 4), FN("int", fInt, 1, 1),
    FN("isarray", fIsArray, 1, 1), FN("isdate", fIsDate, 1, 1), FN("isempty", fIsEmpty, 1, 1),
    FN("isnull", fIsNull, 1, 1), FN("isnumeric", fIsNumeric, 1, 1), FN("isobject", fIsObject, 1, 1),
    FN("join", fJoin, 1, 2), FN("lbound", fLBound, 1, 2), FN("lcase", fLCase, 1, 1), FN("left", fLeft, 2, 2),
    FN("leftb", fLeft, 2, 2), FN("len", fLen, 1, 1), FN("lenb", fLen, 1, 1), FN("loadpicture", fRefuse, 1, 1),
    FN("log", fLog, 1, 1), FN("ltrim", fLTrim, 1, 1), FN("mid", fMid, 2, 3), FN("midb", fMid, 2, 3),
    FN("minute", fDatePartSimple<4>, 1, 1), FN("month", fDatePartSimple<1>, 1, 1),
    FN("monthname", fMonthName, 1, 2), FN("msgbox", fMsgBox, 1, 5), FN("now", fNow, 0, 0), FN("oct", fOct, 1, 1),
    FN("randomize", fRandomize, 0, 1), FN("replace", fReplace, 3, 6), FN("rgb", fRGB, 3, 3),
    FN("right", fRight, 2, 2), FN("rightb", fRight, 2, 2), FN("rnd", fRnd, 0, 1), FN("round", fRound, 1, 2),
    FN("rtrim", fRTrim, 1, 1), FN("scriptengine", fScriptEngine, 0, 0),
    FN("scriptenginebuildversion", fBuild, 0, 0), FN("scriptenginemajorversion", fMajor, 0, 0),
    FN("scriptengineminorversion", fMinor, 0, 0), FN("second", fDatePartSimple<5>, 1, 1),
    FN("setlocale", fSetLocale, 0, 1), FN("sgn", fSgn, 1, 1), FN("sin", fSin, 1, 1), FN("space", fSpace, 1, 1),
    FN("split", fSplit, 1, 4), FN("sqr", fSqr, 1, 1), FN("strcomp", fStrComp, 2, 3), FN("string", fString, 2, 2),
    FN("strreverse", fStrReverse, 1, 1), FN("tan", fTan, 1, 1), FN("time", fTime, 0, 0), FN("timer", fTimer, 0, 0),
    FN("timeserial", fTimeSerial, 3, 3), FN("timevalue", fTimeValue, 1, 1), FN("trim", fTrimBoth, 1, 1),
    FN("typename", fTypeName, 1, 1), FN("ubound", fUBound, 1, 2), FN("ucase", fUCase, 1, 1),
    FN("unescape", fUnescape, 1, 1), FN("vartype", fVarType, 1, 1), FN("weekday", fWeekday, 1, 2),
    FN("weekdayname", fWeekdayName, 1, 3), FN("year", fDatePartSimple<0>, 1, 1),

    CONST_STR("vbcrlf", "\r\n"), CONST_STR("vbnewline", "\r\n"), CONST_STR("vbcr", "\r"), CONST_STR("vblf", "\n"),
    CONST_STR("vbtab", "\t"), CONST_STR("vbformfeed", "\f"), CONST_STR("vbverticaltab", "\v"),
    {"vbnullchar", nullptr, 0, 0, [] { return Value::string(std::string(1, '\0')); }},
    CONST_STR("vbnullstring", ""),
    CONST_LONG("vbobjecterror", -2147221504), CONST_INT("vbtrue", -1), CONST_INT("vbfalse", 0),
    CONST_INT("vbusedefault", -2), CONST_INT("vbbinarycompare", 0), CONST_INT("vbtextcompare", 1),
    CONST_INT("vbdatabasecompare", 2), CONST_INT("vbusesystemdayofweek", 0), CONST_INT("vbsunday", 1),
    CONST_INT("vbmonday", 2), CONST_INT("vbtuesday", 3), CONST_INT("vbwednesday", 4), CONST_INT("vbthursday", 5),
    CONST_INT("vbfriday", 6), CONST_INT("vbsaturday", 7), CONST_INT("vbusesystem", 0), CONST_INT("vbfirstjan1", 1),
    CONST_INT("vbfirstfourdays", 2), CONST_INT("vbfirstfullweek", 3), CONST_INT("vbgeneraldate", 0),
    CONST_INT("vblongdate", 1), CONST_INT("vbshortdate", 2), CONST_INT("vblongtime", 3), CONST_INT("vbshorttime", 4),
    CONST_INT("vbokonly", 0), CONST_INT("vbokcancel", 1), CONST_INT("vbabortretryignore", 2),
    CONST_INT("vbyesnocancel", 3), CONST_INT("vbyesno", 4), CONST_INT("vbretrycancel", 5), CONST_INT("vbcritical", 16),
    CONST_INT("vbquestion", 32), CONST_INT("vbexclamation", 48), CONST_INT("vbinformation", 64),
    CONST_INT("vbdefaultbutton1", 0), CONST_INT("vbdefaultbutton2", 256), CONST_INT("vbdefaultbutton3", 512),
    CONST_INT("vbdefaultbutton4", 768), CONST_INT("vbapplicationmodal", 0), CONST_INT("vbsystemmodal", 4096),
    CONST_LONG("vbmsgboxhelpbutton", 16384), CONST_LONG("vbmsgboxsetforeground", 65536),
    CONST_LONG("vbmsgboxright", 524288), CONST_LONG("vbmsgboxrtlreading", 1048576),
    CONST_INT("vbok", 1), CONST_INT("vbcancel", 2), CONST_INT("vbabort", 3), CONST_INT("vbretry", 4),
    CONST_INT("vbignore", 5), CONST_INT("vbyes", 6), CONST_INT("vbno", 7), CONST_INT("vbempty", 0),
    CONST_INT("vbnull", 1), CONST_INT("vbinteger", 2), CONST_INT("vblong", 3), CONST_INT("vbsingle", 4),
    CONST_INT("vbdouble", 5), CONST_INT("vbcurrency", 6), CONST_INT("vbdate", 7), CONST_INT("vbstring", 8),
    CONST_INT("vbobject", 9), CONST_INT("vberror", 10), CONST_INT("vbboolean", 11), CONST_INT("vbvariant", 12),
    CONST_INT("vbdataobject", 13), CONST_INT("vbdecimal", 14), CONST_INT("vbbyte", 17), CONST_INT("vbarray", 8192),
    CONST_LONG("vbblack", 0), CONST_LONG("vbred", 0xFF), CONST_LONG("vbgreen", 0xFF00), CONST_LONG("vbyellow", 0xFFFF),
    CONST_LONG("vbblue", 0xFF0000), CONST_LONG("vbmagenta", 0xFF00FF), CONST_LONG("vbcyan", 0xFFFF00),
    CONST_LONG("vbwhite", 0xFFFFFF),
};

}  // namespace

bool isStatementOnly(const Builtin* b) { return b->fn == fRandomize; }

bool isConversion(const Builtin* b)
{
    return b->fn == fCBool || b->fn == fCByte || b->fn == fCInt || b->fn == fCLng || b->fn == fCSng ||
        b->fn == fCDbl || b->fn == fCCur || b->fn == fCDate || b->fn == fCStr;
}

bool isNumericConversion(const Builtin* b)
{
    return b->fn == fCByte || b->fn == fCInt || b->fn == fCLng || b->fn == fCSng || b->fn == fCDbl ||
        b->fn == fCCur || b->fn == fCDate;
}

const Builtin* findBuiltin(std::string_view lname)
{
    static const std::unordered_map<std::string_view, const Builtin*> index = [] {
        std::unordered_map<std::string_view, const Builtin*> m;
        for (const auto& b : kBuiltins)
            m[b.name] = &b;
        return m;
    }();
    auto it = index.find(lname);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace qrv::vbs
