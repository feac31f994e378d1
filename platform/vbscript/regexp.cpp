// Patterns go to QRegularExpression, whose syntax covers the language's
// (classes, quantifiers, groups, look-ahead, back references) and which
// gives up on runaway backtracking instead of exhausting the stack. Text is
// UTF-16 there, as in the language, so FirstIndex and Length count its units.
#include "platform/vbscript/regexp.h"

#include "platform/vbscript/convert.h"

#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

namespace qrv::vbs {
namespace {

// Script strings are UTF-8 bytes, so text is converted here on the way in and by narrow on the way
// out. Offsets from a match belong to the QString and must not index the std::string: "é" is one
// unit here but two bytes there.
QString wide(const std::string& s) { return QString::fromStdString(s); }

std::string narrow(const QString& w) { return w.toStdString(); }

// The replacement text for one match: $& the match, $` and $' the text
// before and after it, $n and $nn a group, $$ a dollar sign.
void expand(QString& out, const QString& with, const QString& subject, const QRegularExpressionMatch& m, int groups)
{
    // Appends to out, so the caller's text so far stays in place. A $ that starts none of the
    // known forms is copied as it stands, and the character after it is then handled on the next
    // round.
    for (qsizetype i = 0; i < with.size(); ++i) {
        QChar c = with[i];
        if (c != u'$' || i + 1 >= with.size()) {
            out += c;
            continue;
        }
        QChar n = with[i + 1];
        if (n == u'$') {
            out += u'$';
            ++i;
        } else if (n == u'&') {
            out += m.captured(0);
            ++i;
        } else if (n == u'`') {
            out += subject.left(m.capturedStart(0));
            ++i;
        } else if (n == u'\'') {
            out += subject.mid(m.capturedEnd(0));
            ++i;
        } else if (n.isDigit()) {
            int g = n.digitValue();
            qsizetype used = 1;
            // A second digit is taken when the two-digit group exists. With 3 groups "$12" is
            // group 1 followed by a plain "2"; with 12 groups it is group 12. "$01" means group 1
            // if the pattern has one.
            if (i + 2 < with.size() && with[i + 2].isDigit() && g * 10 + with[i + 2].digitValue() <= groups) {
                g = g * 10 + with[i + 2].digitValue();
                used = 2;
            }
            if (g >= 1 && g <= groups) {
                // A group that took no part in the match yields empty text, so its reference
                // vanishes from the result.
                out += m.captured(g);
                i += used;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
}

// Reads argument i as text. An object is first reduced to its default value, a missing argument
// raises 450 and Null raises 94. Surplus arguments are not looked at, so a method with a strict
// count checks it itself, as Replace does.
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
    // The handlers capture this, so a list must stay at one address; it is created with
    // make_shared and passed around by pointer.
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
            // With three items the indexes 0 to 2 work, while -1 and 3 raise 5. The sign is tested
            // first because a negative number cast to size_t would become huge.
            if (i < 0 || size_t(i) >= items_.size())
                raise(5);
            return items_[size_t(i)];
        });
        // Makes list(i) reach Item. MatchObject relies on this when it looks up the member with
        // the empty name.
        setDefaultMember(item);
    }
    std::vector<Value> enumerate() override { return items_; }

private:
    std::vector<Value> items_;
};

// A snapshot of one match. Text, position and groups are copied in, so changing the RegExp or
// running it again leaves earlier matches as they were. The SubMatches list is built once and
// shared by all reads of it.
class MatchObject : public HostObject {
public:
    MatchObject(std::string value, int32_t first, int32_t length, std::vector<Value> subs)
        : value_(std::move(value)), first_(first), length_(length),
          subs_(std::make_shared<ItemList>(std::move(subs), "ISubMatches"))
    {
        setTypeName("IMatch2");
        // Wraps a function without arguments in the checks of a read-only property: anything but
        // Get raises 5008, any argument raises 450.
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

// Setting a property just stores it and, where it matters to the compiled pattern, clears
// compiled_. The three methods get the expression through re(), which compiles on demand.
class RegExpObject : public HostObject {
public:
    RegExpObject()
    {
        setTypeName("IRegExp2");
        addMember("Pattern", [this](Invoke kind, std::span<Value>, const Value* v) {
            if (kind == Invoke::Get)
                return Value::string(pattern_);
            // The pattern is not checked here. A malformed one is accepted and raises 5017 at the
            // next Test, Execute or Replace.
            pattern_ = toString(defaultMemberValue(*v));
            compiled_ = false;
            return Value();
        });
        // Global is read by the match loops and is no compile option, so changing it keeps the
        // compiled expression. The other two end up in the pattern options and force a recompile.
        addMember("Global", flag(global_, false));
        addMember("IgnoreCase", flag(ignoreCase_, true));
        addMember("Multiline", flag(multiline_, true));
        addMember("Test", [this](Invoke, std::span<Value> args, const Value*) {
            // The argument is converted before re() is called, since reading a default member can
            // run other code; re() then sees the properties as they are afterwards. Global plays
            // no part, as one match decides the answer.
            QString s = wide(textArg(args, 0));
            return Value::boolean(re().match(s).hasMatch());
        });
        addMember("Execute", [this](Invoke, std::span<Value> args, const Value*) {
            QString s = wide(textArg(args, 0));
            const QRegularExpression& r = re();
            int groups = r.captureCount();
            std::vector<Value> found;
            // The iterator moves on past empty matches by itself, so a pattern that can match
            // nothing still ends. Without a match the result is an empty collection.
            for (auto it = r.globalMatch(s); it.hasNext();) {
                QRegularExpressionMatch m = it.next();
                std::vector<Value> subs;
                // A start of -1 marks a group that took no part, which differs from one that
                // matched empty text. For (a)|(b) on "b" the first entry is a default Value and
                // the second is "b".
                for (int g = 1; g <= groups; ++g)
                    subs.push_back(m.capturedStart(g) >= 0 ? Value::string(narrow(m.captured(g))) : Value());
                found.push_back(Value::object(std::make_shared<MatchObject>(narrow(m.captured(0)),
                    int32_t(m.capturedStart(0)), int32_t(m.capturedLength(0)), std::move(subs))));
                if (!global_)
                    break;
            }
            return Value::object(std::make_shared<ItemList>(std::move(found), "IMatchCollection2"));
        });
        addMember("Replace", [this](Invoke, std::span<Value> args, const Value*) {
            if (args.size() != 2)
                raise(450);
            QString s = wide(textArg(args, 0));
            QString with = wide(textArg(args, 1));
            const QRegularExpression& r = re();
            int groups = r.captureCount();
            QString out;
            qsizetype last = 0;
            for (auto it = r.globalMatch(s); it.hasNext();) {
                QRegularExpressionMatch m = it.next();
                // Copies the untouched text between two matches. Replacing \d by "#" in "a1b2"
                // with Global set adds "a", "#", "b", "#", and last ends at 4.
                out += s.mid(last, m.capturedStart(0) - last);
                expand(out, with, s, m, groups);
                last = m.capturedEnd(0);
                // The limit counts bytes and a UTF-16 unit has two. Testing after each replacement
                // stops a growing result early.
                checkStringLength(size_t(out.size()) * 2);
                if (!global_)
                    break;
            }
            // The rest after the last replaced match; with no match last is still 0 and the whole
            // text comes back.
            out += s.mid(last);
            return Value::string(narrow(out));
        });
    }

private:
    // The handler keeps a reference to the flag, so f must be a member of this same object and
    // live as long as its handlers.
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

    const QRegularExpression& re()
    {
        if (!compiled_) {
            QRegularExpression::PatternOptions opts;
            if (ignoreCase_)
                opts |= QRegularExpression::CaseInsensitiveOption;
            if (multiline_)
                opts |= QRegularExpression::MultilineOption;
            re_ = QRegularExpression(wide(pattern_), opts);
            if (!re_.isValid())
                raise(5017);
            // Set after the validity test, so a bad pattern raises 5017 on every use until it is
            // changed. The returned reference is to re_, which the next recompile overwrites.
            compiled_ = true;
        }
        return re_;
    }

    std::string pattern_;
    bool global_ = false, ignoreCase_ = false, multiline_ = false;
    bool compiled_ = false;
    QRegularExpression re_;
};

}  // namespace

std::shared_ptr<Object> makeRegExp() { return std::make_shared<RegExpObject>(); }

}  // namespace qrv::vbs
