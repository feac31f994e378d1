// Patterns use ECMAScript syntax through std::regex on code points, so
// FirstIndex and Length count characters like the other string functions.
#include "platform/vbscript/regexp.h"

#include "platform/vbscript/convert.h"

#include <regex>
#include <string>
#include <vector>

namespace qrv::vbs {
namespace {

std::wstring wide(const std::string& s)
{
    std::u32string u = decodeText(s);
    return std::wstring(u.begin(), u.end());
}

std::string narrow(const std::wstring& w) { return encodeText(std::u32string(w.begin(), w.end())); }

std::string textArg(std::span<Value> args, size_t i)
{
    if (args.size() <= i)
        raise(450);
    Value v = defaultMemberValue(args[i]);
    if (v.isNull())
        raise(94);
    return toString(v);
}

// A read-only list with Count and a default Item(index from 0).
class ItemList : public HostObject {
public:
    ItemList(std::vector<Value> items, const char* type) : items_(std::move(items))
    {
        setTypeName(type);
        addMember("Count", [this](Invoke kind, std::span<Value> args, const Value*) {
            if (kind != Invoke::Get || !args.empty())
                raise(kind != Invoke::Get ? 5008 : 450);
            return Value::lng(int32_t(items_.size()));
        });
        int item = addMember("Item", [this](Invoke kind, std::span<Value> args, const Value*) {
            if (kind != Invoke::Get)
                raise(5008);
            if (args.size() != 1)
                raise(450);
            int32_t i = toLong(defaultMemberValue(args[0]));
            if (i < 0 || size_t(i) >= items_.size())
                raise(5);
            return items_[size_t(i)];
        });
        setDefaultMember(item);
    }
    std::vector<Value> enumerate() override { return items_; }

private:
    std::vector<Value> items_;
};

class MatchObject : public HostObject {
public:
    MatchObject(std::string value, int32_t first, int32_t length, std::vector<Value> subs)
        : value_(std::move(value)), first_(first), length_(length),
          subs_(std::make_shared<ItemList>(std::move(subs), "ISubMatches"))
    {
        setTypeName("IMatch2");
        auto getter = [](auto f) {
            return [f](Invoke kind, std::span<Value> args, const Value*) {
                if (kind != Invoke::Get)
                    raise(5008);
                if (!args.empty())
                    raise(450);
                return f();
            };
        };
        setDefaultMember(addMember("Value", getter([this] { return Value::string(value_); })));
        addMember("FirstIndex", getter([this] { return Value::lng(first_); }));
        addMember("Length", getter([this] { return Value::lng(length_); }));
        addMember("SubMatches", [this](Invoke kind, std::span<Value> args, const Value*) {
            if (kind != Invoke::Get)
                raise(5008);
            if (args.empty())
                return Value::object(subs_);
            // m.SubMatches(i): the index goes to the collection's Item.
            return subs_->invoke(subs_->memberId(""), Invoke::Get, args, nullptr);
        });
    }

private:
    std::string value_;
    int32_t first_, length_;
    std::shared_ptr<Object> subs_;
};

class RegExpObject : public HostObject {
public:
    RegExpObject()
    {
        setTypeName("IRegExp2");
        addMember("Pattern", [this](Invoke kind, std::span<Value>, const Value* v) {
            if (kind == Invoke::Get)
                return Value::string(pattern_);
            pattern_ = toString(defaultMemberValue(*v));
            compiled_ = false;
            return Value();
        });
        addMember("Global", flag(global_, false));
        addMember("IgnoreCase", flag(ignoreCase_, true));
        addMember("Multiline", flag(multiline_, true));
        addMember("Test", [this](Invoke, std::span<Value> args, const Value*) {
            std::wstring s = wide(textArg(args, 0));
            return Value::boolean(std::regex_search(s, re()));
        });
        addMember("Execute", [this](Invoke, std::span<Value> args, const Value*) {
            std::wstring s = wide(textArg(args, 0));
            std::vector<Value> found;
            for (std::wsregex_iterator it(s.begin(), s.end(), re()), end; it != end; ++it) {
                const std::wsmatch& m = *it;
                std::vector<Value> subs;
                for (size_t g = 1; g < m.size(); ++g)
                    subs.push_back(m[g].matched ? Value::string(narrow(m[g].str())) : Value());
                found.push_back(Value::object(std::make_shared<MatchObject>(narrow(m.str()), int32_t(m.position()),
                    int32_t(m.length()), std::move(subs))));
                if (!global_)
                    break;
            }
            return Value::object(std::make_shared<ItemList>(std::move(found), "IMatchCollection2"));
        });
        addMember("Replace", [this](Invoke, std::span<Value> args, const Value*) {
            if (args.size() != 2)
                raise(450);
            std::wstring s = wide(textArg(args, 0));
            std::wstring with = wide(textArg(args, 1));
            auto how = global_ ? std::regex_constants::format_default : std::regex_constants::format_first_only;
            return Value::string(narrow(std::regex_replace(s, re(), with, how)));
        });
    }

private:
    HostObject::Handler flag(bool& f, bool recompiles)
    {
        return [this, &f, recompiles](Invoke kind, std::span<Value>, const Value* v) {
            if (kind == Invoke::Get)
                return Value::boolean(f);
            f = toBoolean(defaultMemberValue(*v));
            if (recompiles)
                compiled_ = false;
            return Value();
        };
    }

    const std::wregex& re()
    {
        if (!compiled_) {
            auto opts = std::regex_constants::ECMAScript;
            if (ignoreCase_)
                opts |= std::regex_constants::icase;
            if (multiline_)
                opts |= std::regex_constants::multiline;
            try {
                re_ = std::wregex(wide(pattern_), opts);
            } catch (const std::regex_error&) {
                raise(5017);
            }
            compiled_ = true;
        }
        return re_;
    }

    std::string pattern_;
    bool global_ = false, ignoreCase_ = false, multiline_ = false;
    bool compiled_ = false;
    std::wregex re_;
};

}  // namespace

std::shared_ptr<Object> makeRegExp() { return std::make_shared<RegExpObject>(); }

}  // namespace qrv::vbs
