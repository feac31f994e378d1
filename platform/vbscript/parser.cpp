// Tokenizer and parser: script text to the syntax tree. Syntax errors carry
// the language's compilation error numbers and the position of the token.
#include "platform/vbscript/interp.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

namespace qrv::vbs {

namespace {

enum class TK : uint8_t { Ident, Number, String, Date, Op, EOL, End };

struct Token {
    TK k = TK::End;
    std::string text;  // identifiers in lower case; operators; string contents
    std::string raw;   // identifier as written
    Value value;       // numbers and dates
    int line = 0, col = 0;
    bool newline = false;   // EOL: a line end (not a colon)
    bool spaceBefore = false;
};

[[noreturn]] void fail(int32_t number, int line, int col) { throw SyntaxError{number, line, col}; }

bool isIdentStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }
bool isIdentChar(unsigned char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '_'; }

class Lexer {
public:
    Lexer(std::string_view s, int line) : s_(s), line_(line) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        while (true) {
            bool space = skipBlanks();
            if (i_ >= s_.size())
                break;
            Token t;
            t.line = line_;
            t.col = col();
            t.spaceBefore = space;
            unsigned char c = uint8_t(s_[i_]);
            if (c == '\n' || c == '\r') {
                if (c == '\r' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n')
                    ++i_;
                ++i_;
                newLine();
                t.k = TK::EOL;
                t.newline = true;
                t.text = "\n";
                out.push_back(std::move(t));
                continue;
            }
            if (c == ':') {
                ++i_;
                t.k = TK::EOL;
                t.text = ":";
                out.push_back(std::move(t));
                continue;
            }
            if (c == '\'') {
                skipToLineEnd();
                continue;
            }
            if (c == '_' && (i_ + 1 >= s_.size() || !isIdentChar(uint8_t(s_[i_ + 1])))) {
                // Line continuation: only blanks may follow before the line end.
                size_t j = i_ + 1;
                while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t'))
                    ++j;
                if (j >= s_.size() || s_[j] == '\n' || s_[j] == '\r') {
                    if (j < s_.size() && s_[j] == '\r' && j + 1 < s_.size() && s_[j + 1] == '\n')
                        ++j;
                    i_ = j + 1;
                    newLine();
                    continue;
                }
                fail(1032, t.line, t.col);
            }
            if (isIdentStart(c)) {
                size_t j = i_;
                while (j < s_.size() && isIdentChar(uint8_t(s_[j])))
                    ++j;
                t.raw = std::string(s_.substr(i_, j - i_));
                if (t.raw.size() > 255)
                    fail(1030, t.line, t.col);
                t.text = toLowerAscii(t.raw);
                i_ = j;
                bool afterDot = !out.empty() && out.back().k == TK::Op && out.back().text == "." && !space;
                if (t.text == "rem" && !afterDot) {
                    skipToLineEnd();
                    continue;
                }
                t.k = TK::Ident;
                out.push_back(std::move(t));
                continue;
            }
            if (c == '[') {
                size_t j = s_.find_first_of("]\n\r", i_ + 1);
                if (j == std::string_view::npos || s_[j] != ']')
                    fail(1007, t.line, t.col);
                t.raw = std::string(s_.substr(i_ + 1, j - i_ - 1));
                t.text = toLowerAscii(t.raw);
                t.k = TK::Ident;
                i_ = j + 1;
                out.push_back(std::move(t));
                continue;
            }
            if (c == '"') {
                std::string str;
                size_t j = i_ + 1;
                while (true) {
                    if (j >= s_.size() || s_[j] == '\n' || s_[j] == '\r')
                        fail(1033, t.line, t.col);
                    if (s_[j] == '"') {
                        if (j + 1 < s_.size() && s_[j + 1] == '"') {
                            str += '"';
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    str += s_[j++];
                }
                i_ = j + 1;
                t.k = TK::String;
                t.text = std::move(str);
                out.push_back(std::move(t));
                continue;
            }
            if (c == '#') {
                size_t j = s_.find_first_of("#\n\r", i_ + 1);
                if (j == std::string_view::npos || s_[j] != '#')
                    fail(1032, t.line, t.col);
                double d;
                if (!parseDateLiteral(s_.substr(i_ + 1, j - i_ - 1), d))
                    fail(1032, t.line, t.col);
                t.k = TK::Date;
                t.value = Value::date(d);
                i_ = j + 1;
                out.push_back(std::move(t));
                continue;
            }
            bool prevIsOperand = !out.empty() && (out.back().k == TK::Ident || (out.back().k == TK::Op && out.back().text == ")"));
            if ((c >= '0' && c <= '9') || (c == '.' && i_ + 1 < s_.size() && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '9' && (!prevIsOperand || space))) {
                lexNumber(t);
                out.push_back(std::move(t));
                continue;
            }
            if (c == '&' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'h' || s_[i_ + 1] == 'H' || s_[i_ + 1] == 'o' || s_[i_ + 1] == 'O' || (s_[i_ + 1] >= '0' && s_[i_ + 1] <= '7'))) {
                if (lexRadix(t)) {
                    out.push_back(std::move(t));
                    continue;
                }
            }
            static const char* twoChar[] = {"<>", "<=", ">=", "=<", "=>", "><"};
            t.k = TK::Op;
            bool two = false;
            if (i_ + 1 < s_.size())
                for (const char* op : twoChar)
                    if (s_[i_] == op[0] && s_[i_ + 1] == op[1]) {
                        t.text = op;
                        if (t.text == "=<")
                            t.text = "<=";
                        if (t.text == "=>")
                            t.text = ">=";
                        if (t.text == "><")
                            t.text = "<>";
                        i_ += 2;
                        two = true;
                        break;
                    }
            if (!two) {
                if (!std::strchr("+-*/\\^&=<>(),.", c))
                    fail(1032, t.line, t.col);
                t.text = std::string(1, char(c));
                ++i_;
            }
            out.push_back(std::move(t));
        }
        Token e;
        e.k = TK::End;
        e.line = line_;
        e.col = col();
        out.push_back(e);
        return out;
    }

private:
    // Characters (not bytes) from the line's start to the current position,
    // counted on from the last position asked for so that a long line is
    // walked once.
    int col()
    {
        size_t end = std::min(i_, s_.size());
        if (colPos_ > end) {
            colPos_ = lineStart_;
            colCount_ = 0;
        }
        for (; colPos_ < end; ++colPos_)
            if ((uint8_t(s_[colPos_]) & 0xC0) != 0x80)
                ++colCount_;
        return colCount_;
    }
    void newLine()
    {
        ++line_;
        lineStart_ = i_;
        colPos_ = i_;
        colCount_ = 0;
    }
    bool skipBlanks()
    {
        bool any = false;
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\f' || s_[i_] == '\v' || s_[i_] == '\0')) {
            ++i_;
            any = true;
        }
        return any;
    }
    void skipToLineEnd()
    {
        while (i_ < s_.size() && s_[i_] != '\n' && s_[i_] != '\r')
            ++i_;
    }
    void lexNumber(Token& t)
    {
        size_t j = i_;
        bool isFloat = false;
        while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9')
            ++j;
        if (j < s_.size() && s_[j] == '.') {
            isFloat = true;
            ++j;
            while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9')
                ++j;
        }
        if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
            size_t k = j + 1;
            if (k < s_.size() && (s_[k] == '+' || s_[k] == '-'))
                ++k;
            if (k < s_.size() && s_[k] >= '0' && s_[k] <= '9') {
                while (k < s_.size() && s_[k] >= '0' && s_[k] <= '9')
                    ++k;
                j = k;
                isFloat = true;
            } else {
                fail(1031, t.line, t.col);
            }
        }
        std::string num(s_.substr(i_, j - i_));
        i_ = j;
        if (i_ < s_.size() && isIdentStart(uint8_t(s_[i_])))
            fail(1025, line_, col());
        double d = plainToDouble(num);
        if (!std::isfinite(d))
            fail(1031, t.line, t.col);
        t.k = TK::Number;
        if (!isFloat && d <= 32767)
            t.value = Value::integer(int16_t(d));
        else if (!isFloat && d <= 2147483647.0)
            t.value = Value::lng(int32_t(d));
        else
            t.value = Value::dbl(d);
    }
    bool lexRadix(Token& t)
    {
        size_t j = i_ + 1;
        int base = 8;
        if (s_[j] == 'h' || s_[j] == 'H') {
            base = 16;
            ++j;
        } else if (s_[j] == 'o' || s_[j] == 'O') {
            ++j;
        }
        size_t start = j;
        uint64_t v = 0;
        while (j < s_.size()) {
            char c = s_[j];
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
                d = (c | 0x20) - 'a' + 10;
            if (d < 0 || d >= base)
                break;
            v = v * uint64_t(base) + uint64_t(d);
            if (v > 0xFFFFFFFFull)
                fail(1031, t.line, t.col);
            ++j;
        }
        if (j == start)
            return false;
        bool forceLong = false;
        if (j < s_.size() && s_[j] == '&') {
            forceLong = true;
            ++j;
        }
        i_ = j;
        t.k = TK::Number;
        // Without "&" up to four hex digits are an Integer's bits. With it
        // the digits are a Long's bits, and a hex value an Integer holds
        // (&h10&, &hFFFFFFFF&) is an Integer all the same.
        int32_t l = int32_t(uint32_t(v));
        if (!forceLong && v <= 0xFFFF)
            t.value = Value::integer(int16_t(uint16_t(v)));
        else if (forceLong && base == 16 && l >= -32768 && l <= 32767)
            t.value = Value::integer(int16_t(l));
        else
            t.value = Value::lng(l);
        return true;
    }

    std::string_view s_;
    size_t i_ = 0;
    size_t lineStart_ = 0;
    size_t colPos_ = 0;
    int colCount_ = 0;
    int line_;
};

const std::unordered_set<std::string>& reserved()
{
    static const std::unordered_set<std::string> r = {"and", "byref", "byval", "call", "case", "class", "const",
        "dim", "do", "each", "else", "elseif", "empty", "end", "eqv", "erase", "exit", "false", "for", "function",
        "if", "imp", "in", "is", "loop", "me", "mod", "new", "next", "not", "nothing", "null", "on", "option",
        "or", "private", "public", "redim", "select", "set", "sub", "then", "to", "true", "until", "wend",
        "while", "with", "xor", "goto", "resume", "let", "stop"};
    return r;
}

// The lowest stack address parsing may reach on this thread (see setParseStackFloor).
thread_local const char* t_parseStackFloor = nullptr;

class Parser {
public:
    Parser(std::vector<Token> toks, Chunk* chunk, bool execScope, Proc* execProc, ClassDef* execClass)
        : t_(std::move(toks)), chunk_(chunk), execScope_(execScope), execProc_(execProc), execClass_(execClass)
    {
    }

    void parseProgram()
    {
        Block& out = chunk_->code;
        while (true) {
            skipEols();
            if (peek().k == TK::End)
                break;
            parseStatement(out, true);
            endOfStatement();
        }
    }

    ExprP parseOnlyExpression()
    {
        skipEols();
        ExprP e = expr();
        skipEols();
        if (peek().k != TK::End)
            fail(1025, peek().line, peek().col);
        return e;
    }

private:
    // ---- token helpers ----
    const Token& peek(size_t k = 0) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
    const Token& next() { const Token& t = t_[p_]; if (p_ + 1 < t_.size()) ++p_; return t; }
    bool isKw(const char* kw, size_t k = 0) const { const Token& t = peek(k); return t.k == TK::Ident && t.text == kw; }
    bool isOp(const char* op, size_t k = 0) const { const Token& t = peek(k); return t.k == TK::Op && t.text == op; }
    bool atEol() const { return peek().k == TK::EOL || peek().k == TK::End; }
    void skipEols() { while (peek().k == TK::EOL) next(); }
    [[noreturn]] void failHere(int32_t n) { fail(n, peek().line, peek().col); }
    void expectKw(const char* kw, int32_t err) { if (!isKw(kw)) failHere(err); next(); }
    void expectOp(const char* op, int32_t err) { if (!isOp(op)) failHere(err); next(); }
    void endOfStatement()
    {
        if (peek().k == TK::End)
            return;
        if (peek().k != TK::EOL)
            failHere(1025);
        next();
    }
    std::pair<std::string, std::string> identifier()
    {
        const Token& t = peek();
        if (t.k != TK::Ident || reserved().count(t.text))
            failHere(1010);
        next();
        return {t.text, t.raw};
    }
    // Names after a dot may be any word.
    std::pair<std::string, std::string> memberName()
    {
        const Token& t = peek();
        if (t.k != TK::Ident)
            failHere(1010);
        next();
        return {t.text, t.raw};
    }

    struct DepthGuard {
        explicit DepthGuard(Parser& p) : p_(p)
        {
            if (++p_.depth_ > 200 || static_cast<const char*>(__builtin_frame_address(0)) < t_parseStackFloor)
                fail(28, p_.peek().line, p_.peek().col);
        }
        ~DepthGuard() { --p_.depth_; }
        Parser& p_;
    };

    // ---- expressions ----
    template <class T>
    std::unique_ptr<T> make(const Token& at)
    {
        auto n = std::make_unique<T>();
        n->line = at.line;
        n->col = at.col;
        return n;
    }

    ExprP binary(Op op, ExprP l, ExprP r, const Token& at)
    {
        // Operator chains nest in the tree; evaluating them recurses.
        if (++operators_ > 1000)
            fail(28, at.line, at.col);
        auto b = make<BinaryExpr>(at);
        b->op = op;
        b->leftConst = l->kind == EK::Const;
        b->rightConst = r->kind == EK::Const;
        b->left = std::move(l);
        b->right = std::move(r);
        return b;
    }

    ExprP expr() { DepthGuard g(*this); return impExpr(); }
    ExprP impExpr()
    {
        ExprP l = eqvExpr();
        while (isKw("imp")) { const Token& at = next(); l = binary(Op::Imp, std::move(l), eqvExpr(), at); }
        return l;
    }
    ExprP eqvExpr()
    {
        ExprP l = xorExpr();
        while (isKw("eqv")) { const Token& at = next(); l = binary(Op::Eqv, std::move(l), xorExpr(), at); }
        return l;
    }
    ExprP xorExpr()
    {
        ExprP l = orExpr();
        while (isKw("xor")) { const Token& at = next(); l = binary(Op::Xor, std::move(l), orExpr(), at); }
        return l;
    }
    ExprP orExpr()
    {
        ExprP l = andExpr();
        while (isKw("or")) { const Token& at = next(); l = binary(Op::Or, std::move(l), andExpr(), at); }
        return l;
    }
    ExprP andExpr()
    {
        ExprP l = notExpr();
        while (isKw("and")) { const Token& at = next(); l = binary(Op::And, std::move(l), notExpr(), at); }
        return l;
    }
    ExprP notExpr()
    {
        if (isKw("not")) {
            DepthGuard g(*this);
            const Token& at = next();
            auto u = make<UnaryExpr>(at);
            u->op = Op::Not;
            u->operand = notExpr();
            return u;
        }
        return cmpExpr();
    }
    ExprP cmpExpr()
    {
        ExprP l = concatExpr();
        while (true) {
            Op op;
            if (isOp("=")) op = Op::Eq;
            else if (isOp("<>")) op = Op::Ne;
            else if (isOp("<")) op = Op::Lt;
            else if (isOp(">")) op = Op::Gt;
            else if (isOp("<=")) op = Op::Le;
            else if (isOp(">=")) op = Op::Ge;
            else if (isKw("is")) op = Op::Is;
            else break;
            const Token& at = next();
            l = binary(op, std::move(l), concatExpr(), at);
        }
        return l;
    }
    ExprP concatExpr()
    {
        ExprP l = addExpr();
        while (isOp("&")) { const Token& at = next(); l = binary(Op::Concat, std::move(l), addExpr(), at); }
        return l;
    }
    ExprP addExpr()
    {
        ExprP l = modExpr();
        while (isOp("+") || isOp("-")) {
            Op op = isOp("+") ? Op::Add : Op::Sub;
            const Token& at = next();
            l = binary(op, std::move(l), modExpr(), at);
        }
        return l;
    }
    ExprP modExpr()
    {
        ExprP l = intDivExpr();
        while (isKw("mod")) { const Token& at = next(); l = binary(Op::Mod, std::move(l), intDivExpr(), at); }
        return l;
    }
    ExprP intDivExpr()
    {
        ExprP l = mulExpr();
        while (isOp("\\")) { const Token& at = next(); l = binary(Op::IntDiv, std::move(l), mulExpr(), at); }
        return l;
    }
    ExprP mulExpr()
    {
        ExprP l = powExpr();
        while (isOp("*") || isOp("/")) {
            Op op = isOp("*") ? Op::Mul : Op::Div;
            const Token& at = next();
            l = binary(op, std::move(l), powExpr(), at);
        }
        return l;
    }
    ExprP powExpr()
    {
        ExprP l = signedExpr();
        while (isOp("^")) {
            const Token& at = next();
            l = binary(Op::Pow, std::move(l), signedExpr(), at);
        }
        return l;
    }
    // A sign binds tighter than every binary operator: -3^2 is 9.
    ExprP signedExpr()
    {
        if (!isOp("-") && !isOp("+"))
            return postfix();
        DepthGuard g(*this);
        bool neg = isOp("-");
        const Token& at = next();
        ExprP operand = signedExpr();
        if (!neg)
            return operand;
        if (operand->kind == EK::Const) {
            auto* c = static_cast<ConstExpr*>(operand.get());
            if (c->value.isNumeric() && c->value.type() != VT::Boolean) {
                try {
                    c->value = opNeg(c->value);
                    c->line = at.line;
                    c->col = at.col;
                    return operand;
                } catch (const ScriptError&) {
                }
            }
        }
        auto u = make<UnaryExpr>(at);
        u->op = Op::Neg;
        u->operand = std::move(operand);
        return u;
    }

    ExprP constant(Value v, const Token& at)
    {
        auto c = make<ConstExpr>(at);
        c->value = std::move(v);
        return c;
    }

    std::unique_ptr<NameExpr> nameNode(const Token& at, std::string lname, std::string display)
    {
        auto n = make<NameExpr>(at);
        n->name = std::move(lname);
        n->display = std::move(display);
        if (proc_ || cls_) {
            n->proc = proc_;
            n->cls = cls_;
        } else {
            n->proc = execScope_ ? execProc_ : nullptr;
            n->cls = execScope_ ? execClass_ : nullptr;
            n->execScope = execScope_;
        }
        return n;
    }

    // Arguments between parentheses (the "(" already read). Empty arguments are allowed.
    void parenArgs(std::vector<ExprP>& args)
    {
        if (isOp(")")) {
            next();
            return;
        }
        while (true) {
            if (isOp(",") || isOp(")")) {
                args.push_back(std::make_unique<SimpleExpr>(EK::Missing));
                args.back()->line = peek().line;
                args.back()->col = peek().col;
            } else {
                args.push_back(expr());
            }
            if (isOp(",")) {
                next();
                continue;
            }
            expectOp(")", 1006);
            return;
        }
    }

    ExprP primary()
    {
        const Token& t = peek();
        switch (t.k) {
        case TK::Number: case TK::Date: next(); return constant(t.value, t);
        case TK::String: next(); return constant(Value::string(t.text), t);
        case TK::Op:
            if (t.text == "(") {
                DepthGuard g(*this);
                next();
                auto pe = make<ParenExpr>(t);
                pe->inner = expr();
                expectOp(")", 1006);
                return pe;
            }
            if (t.text == ".") {
                if (withDepth_ == 0)
                    failHere(1023);
                next();
                auto m = make<MemberExpr>(t);
                auto [ln, disp] = memberName();
                m->name = ln;
                m->display = disp;
                return m;
            }
            failHere(1023);
        case TK::Ident: {
            const std::string& w = t.text;
            if (w == "true") { next(); return constant(Value::boolean(true), t); }
            if (w == "false") { next(); return constant(Value::boolean(false), t); }
            if (w == "null") { next(); return constant(Value::null(), t); }
            if (w == "empty") { next(); return constant(Value(), t); }
            if (w == "nothing") { next(); return constant(Value::nothing(), t); }
            if (w == "me") {
                ClassDef* owner = cls_ ? cls_ : (execScope_ ? execClass_ : static_cast<ClassDef*>(nullptr));
                if (!owner)
                    failHere(1037);
                next();
                return std::make_unique<SimpleExpr>(EK::Me);
            }
            if (w == "new") {
                next();
                auto n = make<NewExpr>(t);
                auto [ln, disp] = identifier();
                n->name = ln;
                n->display = disp;
                return n;
            }
            if (reserved().count(w))
                failHere(1023);
            next();
            return nameNode(t, t.text, t.raw);
        }
        default: failHere(1023);
        }
    }

    // A primary with its chain of ".member" and "(arguments)". lastParen
    // receives the token index of the last argument list's "(" when the chain
    // ends with one.
    ExprP postfix(size_t* lastParen = nullptr)
    {
        DepthGuard g(*this);
        ExprP e = primary();
        size_t chainDepth = 0;
        if (lastParen)
            *lastParen = SIZE_MAX;
        while (true) {
            if (++chainDepth > 200)
                failHere(28);
            if (isOp("(") && !(e->kind == EK::Const || e->kind == EK::New)) {
                size_t at = p_;
                next();
                std::vector<ExprP> args;
                parenArgs(args);
                if (e->kind == EK::Name && !static_cast<NameExpr*>(e.get())->parens) {
                    auto* n = static_cast<NameExpr*>(e.get());
                    n->args = std::move(args);
                    n->parens = true;
                } else if (e->kind == EK::Member && !static_cast<MemberExpr*>(e.get())->parens) {
                    auto* m = static_cast<MemberExpr*>(e.get());
                    m->args = std::move(args);
                    m->parens = true;
                } else {
                    auto x = std::make_unique<IndexExpr>();
                    x->line = e->line;
                    x->col = e->col;
                    x->base = std::move(e);
                    x->args = std::move(args);
                    e = std::move(x);
                }
                if (lastParen)
                    *lastParen = at;
                continue;
            }
            if (isOp(".") && !peek().spaceBefore && e->kind != EK::Const) {
                const Token& at = next();
                auto m = make<MemberExpr>(at);
                m->line = e->line;
                m->col = e->col;
                auto [ln, disp] = memberName();
                m->name = ln;
                m->display = disp;
                m->object = std::move(e);
                e = std::move(m);
                if (lastParen)
                    *lastParen = SIZE_MAX;
                continue;
            }
            break;
        }
        return e;
    }

    // ---- statements ----
    template <class T>
    std::unique_ptr<T> makeStmt(const Token& at)
    {
        auto n = std::make_unique<T>();
        n->line = at.line;
        n->col = at.col;
        return n;
    }

    bool blockEnds(const std::vector<const char*>& enders)
    {
        if (peek().k == TK::End)
            return true;
        for (const char* e : enders) {
            if (std::strncmp(e, "end ", 4) == 0) {
                if (isKw("end"))
                    return true;
            } else if (isKw(e)) {
                return true;
            }
        }
        return false;
    }

    // Statements up to one of the enders (not consumed). top: procedures may
    // be declared here (the block of an If in global code).
    void parseBlock(Block& out, const std::vector<const char*>& enders, int32_t missingErr, bool top = false)
    {
        while (true) {
            skipEols();
            if (peek().k == TK::End)
                failHere(missingErr);
            if (blockEnds(enders))
                return;
            parseStatement(out, top);
            if (!atBodyEnd())
                endOfStatement();
        }
    }

    // "End Sub", "End Function" or "End Property" of the procedure being
    // read: it may follow the body's last statement on the same line.
    bool atBodyEnd() const { return bodyEnd_ && isKw("end") && isKw(bodyEnd_, 1); }

    void declareVar(const std::string& ln, const std::string& disp, std::vector<int32_t>* uppers, bool dynamicArray, const Token& at, Block* out)
    {
        Proc* p = proc_;
        if (!proc_ && !cls_ && execScope_ && (execProc_ || execClass_)) {
            // Dim in code run by Execute inside a procedure: a variable of that call.
            auto s = makeStmt<DimArrayStmt>(at);
            s->target = nameNode(at, ln, disp);
            if (uppers)
                s->uppers = *uppers;
            else
                s->uppers.push_back(dynamicArray ? INT32_MIN : INT32_MAX);
            out->push_back(std::move(s));
            return;
        }
        if (p) {
            if (p->locals.count(ln))
                fail(1041, at.line, at.col);
            int slot = p->slotCount++;
            p->locals[ln] = slot;
            p->constSlot.resize(size_t(p->slotCount), 0);
            if (uppers || dynamicArray)
                dimInPlace(ln, disp, uppers, at, out);
            return;
        }
        if (cls_ && !proc_) {
            if (cls_->memberIndex.count(ln))
                fail(1041, at.line, at.col);
            return;  // fields are declared by the class member parser
        }
        for (auto& g : chunk_->globals)
            if (g.first == ln)
                fail(1041, at.line, at.col);
        chunk_->globals.emplace_back(ln, disp);
        if (uppers || dynamicArray)
            dimInPlace(ln, disp, uppers, at, out);
    }

    void dimInPlace(const std::string& ln, const std::string& disp, std::vector<int32_t>* uppers, const Token& at, Block* out)
    {
        auto s = makeStmt<DimArrayStmt>(at);
        s->target = nameNode(at, ln, disp);
        if (uppers)
            s->uppers = *uppers;
        s->inPlace = true;
        out->push_back(std::move(s));
    }

    // "a, b(3), c(1, 2), d()" after Dim / Private / Public.
    void parseDimList(Block& out, std::vector<std::pair<std::string, std::vector<int32_t>>>* fieldsOut = nullptr,
        std::vector<bool>* dynOut = nullptr)
    {
        while (true) {
            const Token& at = peek();
            auto [ln, disp] = identifier();
            std::vector<int32_t> uppers;
            bool hasBounds = false, dynamicArray = false;
            if (isOp("(")) {
                next();
                if (isOp(")")) {
                    dynamicArray = true;
                } else {
                    while (true) {
                        if (peek().k != TK::Number)
                            failHere(1026);
                        double d = toDouble(peek().value);
                        if (d < 0 || d > 1e8 || d != std::floor(d))
                            failHere(1026);
                        uppers.push_back(int32_t(d));
                        next();
                        if (isOp(",")) {
                            next();
                            continue;
                        }
                        break;
                    }
                    if (uppers.size() > 60)
                        failHere(1026);
                    hasBounds = true;
                }
                expectOp(")", 1006);
            }
            if (fieldsOut) {
                fieldsOut->emplace_back(ln, uppers);
                dynOut->push_back(dynamicArray);
                fieldDisplay_.push_back(disp);
            } else {
                declareVar(ln, disp, hasBounds ? &uppers : nullptr, dynamicArray, at, &out);
            }
            if (!isOp(","))
                break;
            next();
        }
    }

    void parseConst(Block& out)
    {
        while (true) {
            const Token& at = peek();
            auto [ln, disp] = identifier();
            expectOp("=", 1011);
            // A literal, optionally negated, or a parenthesised one.
            ExprP e = expr();
            Value v;
            if (!constValue(e.get(), v))
                fail(1045, at.line, at.col);
            Proc* p = proc_;
            if (!proc_ && execScope_ && execProc_) {
                // Const inside Execute'd procedure code: a variable of the call.
                auto s = makeStmt<AssignStmt>(at);
                s->kind = SK::Assign;
                s->target = nameNode(at, ln, disp);
                s->value = std::move(e);
                out.push_back(std::move(s));
            } else if (p) {
                if (p->locals.count(ln))
                    fail(1041, at.line, at.col);
                int slot = p->slotCount++;
                p->locals[ln] = slot;
                p->constSlot.resize(size_t(p->slotCount), 0);
                p->constSlot[size_t(slot)] = 1;
                ConstDecl c;
                c.name = ln;
                c.slot = slot;
                c.value = std::move(e);
                p->consts.push_back(std::move(c));
            } else {
                ConstDecl c;
                c.name = ln;
                c.value = std::move(e);
                c.line = at.line;
                c.col = at.col;
                chunk_->consts.push_back(std::move(c));
                constDisplay_[ln] = disp;
            }
            if (!isOp(","))
                break;
            next();
        }
    }

    bool constValue(Expr* e, Value& v)
    {
        if (e->kind == EK::Const) {
            v = static_cast<ConstExpr*>(e)->value;
            return true;
        }
        if (e->kind == EK::Paren)
            return constValue(static_cast<ParenExpr*>(e)->inner.get(), v);
        if (e->kind == EK::Unary && static_cast<UnaryExpr*>(e)->op == Op::Neg) {
            Value inner;
            if (!constValue(static_cast<UnaryExpr*>(e)->operand.get(), inner) || !inner.isNumeric())
                return false;
            try {
                v = opNeg(inner);
            } catch (const ScriptError&) {
                return false;
            }
            return true;
        }
        return false;
    }

    // After a statement's leading expression: assignment or call.
    void parseAssignOrCall(Block& out, const Token& at, bool isCallKw)
    {
        size_t lastParen = SIZE_MAX;
        ExprP target = postfix(&lastParen);
        if (target->kind != EK::Name && target->kind != EK::Member && target->kind != EK::Index)
            fail(1024, at.line, at.col);
        if (!isCallKw && isOp("=")) {
            next();
            auto s = makeStmt<AssignStmt>(at);
            s->kind = SK::Assign;
            s->target = std::move(target);
            s->value = expr();
            out.push_back(std::move(s));
            return;
        }
        auto s = makeStmt<CallStmt>(at);
        if (atEol() || (isKw("else") && singleLineIf_) || atBodyEnd()) {
            if (!isCallKw && lastParen != SIZE_MAX) {
                std::vector<ExprP>* args = nullptr;
                if (target->kind == EK::Name)
                    args = &static_cast<NameExpr*>(target.get())->args;
                else if (target->kind == EK::Member)
                    args = &static_cast<MemberExpr*>(target.get())->args;
                else
                    args = &static_cast<IndexExpr*>(target.get())->args;
                if (args->size() > 1)
                    fail(1044, t_[lastParen].line, t_[lastParen].col);
                if (args->size() == 1 && (*args)[0]->kind != EK::Missing) {
                    // "Foo (x)" passes x by value: the parentheses make an expression.
                    auto pe = std::make_unique<ParenExpr>();
                    pe->line = (*args)[0]->line;
                    pe->col = (*args)[0]->col;
                    pe->inner = std::move((*args)[0]);
                    (*args)[0] = std::move(pe);
                }
            }
            s->target = std::move(target);
            out.push_back(std::move(s));
            return;
        }
        if (isCallKw)
            failHere(1025);
        if (lastParen != SIZE_MAX) {
            // "Foo (a) + 1, b": the parenthesis began the first argument.
            p_ = lastParen;
            if (target->kind == EK::Name) {
                auto* n = static_cast<NameExpr*>(target.get());
                n->args.clear();
                n->parens = false;
            } else if (target->kind == EK::Member) {
                auto* m = static_cast<MemberExpr*>(target.get());
                m->args.clear();
                m->parens = false;
            } else {
                auto* x = static_cast<IndexExpr*>(target.get());
                target = std::move(x->base);
            }
        }
        std::vector<ExprP> args;
        while (true) {
            if (isOp(",")) {
                args.push_back(std::make_unique<SimpleExpr>(EK::Missing));
                next();
                continue;
            }
            args.push_back(expr());
            if (isOp(",")) {
                next();
                if (atEol())
                    args.push_back(std::make_unique<SimpleExpr>(EK::Missing));
                continue;
            }
            break;
        }
        if (target->kind == EK::Name) {
            auto* n = static_cast<NameExpr*>(target.get());
            if (n->parens) {
                auto x = std::make_unique<IndexExpr>();
                x->line = n->line;
                x->col = n->col;
                x->base = std::move(target);
                x->args = std::move(args);
                target = std::move(x);
            } else {
                n->args = std::move(args);
            }
        } else if (target->kind == EK::Member) {
            auto* m = static_cast<MemberExpr*>(target.get());
            if (m->parens) {
                auto x = std::make_unique<IndexExpr>();
                x->line = m->line;
                x->col = m->col;
                x->base = std::move(target);
                x->args = std::move(args);
                target = std::move(x);
            } else {
                m->args = std::move(args);
            }
        } else {
            fail(1025, at.line, at.col);
        }
        s->target = std::move(target);
        out.push_back(std::move(s));
    }

    void parseIf(Block& out, const Token& at)
    {
        auto s = makeStmt<IfStmt>(at);
        ExprP cond = expr();
        expectKw("then", 1017);
        // A line end after Then opens a block; a colon begins a one-line If.
        if ((peek().k == TK::EOL && peek().newline) || peek().k == TK::End) {
            Block b;
            parseBlock(b, {"elseif", "else", "end if"}, 1014, atTop_);
            s->branches.emplace_back(std::move(cond), std::move(b));
            while (true) {
                if (isKw("elseif")) {
                    next();
                    ExprP c = expr();
                    expectKw("then", 1017);
                    Block eb;
                    if (!atEol()) {
                        // "ElseIf x Then stmt" on one line continues the block.
                        parseStatement(eb, false);
                    }
                    parseBlock(eb, {"elseif", "else", "end if"}, 1014, atTop_);
                    s->branches.emplace_back(std::move(c), std::move(eb));
                    continue;
                }
                if (isKw("else")) {
                    next();
                    parseBlock(s->elseBlock, {"end if"}, 1014, atTop_);
                }
                break;
            }
            expectKw("end", 1014);
            expectKw("if", 1012);
        } else {
            // Single-line If: statements separated by colons up to the line end.
            bool saved = singleLineIf_;
            singleLineIf_ = true;
            Block b;
            parseInlineStatements(b);
            s->branches.emplace_back(std::move(cond), std::move(b));
            if (isKw("else")) {
                next();
                parseInlineStatements(s->elseBlock);
            }
            if (isKw("end") && isKw("if", 1)) {
                next();
                next();
            }
            singleLineIf_ = saved;
        }
        out.push_back(std::move(s));
    }

    void parseInlineStatements(Block& b)
    {
        while (true) {
            if (peek().k == TK::End || (peek().k == TK::EOL && peek().newline))
                return;
            if (isKw("else") || (isKw("end") && isKw("if", 1)))
                return;
            if (peek().k == TK::EOL) {
                next();
                continue;
            }
            parseStatement(b, false);
            if (peek().k == TK::EOL && !peek().newline)
                next();
            else if (!(peek().k == TK::End || peek().k == TK::EOL || isKw("else") || (isKw("end") && isKw("if", 1))))
                failHere(1025);
        }
    }

    void parseProcedure(Block& out, ProcKind kind, bool isPublic, bool isDefault, const Token& at)
    {
        (void)out;
        if (proc_ || (!atTop_ && !cls_))
            fail(1024, at.line, at.col);
        auto proc = std::make_unique<Proc>();
        proc->kind = kind;
        auto [ln, disp] = identifier();
        proc->name = disp;
        proc->lname = ln;
        proc->isPublic = isPublic;
        proc->isDefault = isDefault;
        proc->cls = cls_;
        proc->line = at.line;
        proc->col = at.col;
        if (kind == ProcKind::Function || kind == ProcKind::PropGet)
            proc->locals[ln] = 0;  // the result
        if (isOp("(")) {
            next();
            if (!isOp(")")) {
                while (true) {
                    Param prm;
                    if (isKw("byval")) {
                        prm.byRef = false;
                        next();
                    } else if (isKw("byref")) {
                        next();
                    }
                    auto [pn, pd] = identifier();
                    if (isOp("(")) {
                        next();
                        expectOp(")", 1006);
                    }
                    if (proc->locals.count(pn) && pn != ln)
                        failHere(1041);
                    prm.name = pn;
                    proc->locals[pn] = proc->slotCount++;
                    proc->params.push_back(prm);
                    if (isOp(",")) {
                        next();
                        continue;
                    }
                    break;
                }
            }
            expectOp(")", 1006);
        }
        if ((kind == ProcKind::PropLet || kind == ProcKind::PropSet) && proc->params.empty())
            fail(1054, at.line, at.col);
        proc->constSlot.assign(size_t(proc->slotCount), 0);
        // The body may start on the header's own line without a colon.
        if (peek().k == TK::EOL)
            next();
        const char* ender = kind == ProcKind::Sub ? "end sub" : kind == ProcKind::Function ? "end function" : "end property";
        int32_t missing = kind == ProcKind::Sub ? 1016 : kind == ProcKind::Function ? 1015 : 1050;
        Proc* saved = proc_;
        const char* savedEnd = bodyEnd_;
        proc_ = proc.get();
        bodyEnd_ = ender + 4;
        parseBlock(proc->body, {ender}, 1014);
        proc_ = saved;
        bodyEnd_ = savedEnd;
        expectKw("end", 1014);
        expectKw(ender + 4, missing);
        if (cls_) {
            addClassProc(std::move(proc), at);
        } else {
            // A procedure defined again replaces the earlier one.
            for (auto& q : chunk_->procs)
                if (q->lname == proc->lname) {
                    q = std::move(proc);
                    return;
                }
            chunk_->procs.push_back(std::move(proc));
        }
    }

    void addClassProc(std::unique_ptr<Proc> proc, const Token& at)
    {
        ClassDef* c = cls_;
        Proc* p = proc.get();
        if (p->lname == "class_initialize" || p->lname == "class_terminate") {
            if (!p->params.empty() || p->kind != ProcKind::Sub)
                fail(1053, at.line, at.col);
            (p->lname == "class_initialize" ? c->init : c->term) = p;
        }
        auto it = c->memberIndex.find(p->lname);
        int idx;
        if (it == c->memberIndex.end()) {
            idx = int(c->members.size());
            c->members.push_back({});
            c->memberIndex[p->lname] = idx;
            c->members.back().display = p->name;
        } else {
            idx = it->second;
        }
        ClassMember& m = c->members[size_t(idx)];
        bool prop = p->kind == ProcKind::PropGet || p->kind == ProcKind::PropLet || p->kind == ProcKind::PropSet;
        if (it != c->memberIndex.end()) {
            if (!prop || m.kind != ClassMember::Property)
                fail(1041, at.line, at.col);
            Proc*& slot = p->kind == ProcKind::PropGet ? m.get : p->kind == ProcKind::PropLet ? m.let : m.set;
            if (slot)
                fail(1041, at.line, at.col);
        }
        if (prop) {
            m.kind = ClassMember::Property;
            (p->kind == ProcKind::PropGet ? m.get : p->kind == ProcKind::PropLet ? m.let : m.set) = p;
            // Let and Set take the value after the arguments of Get.
            size_t getArgs = m.get ? m.get->params.size() : SIZE_MAX;
            for (Proc* q : {m.let, m.set})
                if (q && getArgs != SIZE_MAX && q->params.size() != getArgs + 1)
                    fail(1051, at.line, at.col);
            if (m.let && m.set && m.let->params.size() != m.set->params.size())
                fail(1051, at.line, at.col);
        } else {
            m.kind = ClassMember::Method;
            m.method = p;
        }
        m.isPublic = p->isPublic;
        if (p->isDefault) {
            if (c->defaultMember >= 0 && c->defaultMember != idx)
                fail(1052, at.line, at.col);
            c->defaultMember = idx;
        }
        c->procs.push_back(std::move(proc));
    }

    void parseClass(const Token& at)
    {
        if (!atTop_ || proc_ || cls_)
            fail(1024, at.line, at.col);
        auto c = std::make_unique<ClassDef>();
        auto [ln, disp] = identifier();
        c->name = disp;
        c->lname = ln;
        endOfStatement();
        cls_ = c.get();
        while (true) {
            skipEols();
            if (peek().k == TK::End)
                failHere(1047);
            if (isKw("end") && isKw("class", 1)) {
                next();
                next();
                break;
            }
            const Token& mt = peek();
            bool isPublic = true, isDefault = false, sawScope = false;
            if (isKw("public") || isKw("private")) {
                isPublic = isKw("public");
                sawScope = true;
                next();
                if (isKw("default")) {
                    if (!isPublic)
                        failHere(1057);
                    isDefault = true;
                    next();
                }
            } else if (isKw("dim")) {
                next();
                parseFields(true);
                endOfMember();
                continue;
            }
            if (isKw("sub") || isKw("function")) {
                ProcKind k = isKw("sub") ? ProcKind::Sub : ProcKind::Function;
                next();
                Block dummy;
                parseProcedure(dummy, k, isPublic, isDefault, mt);
                endOfMember();
                continue;
            }
            if (isKw("property")) {
                next();
                ProcKind k;
                if (isKw("get")) k = ProcKind::PropGet;
                else if (isKw("let")) k = ProcKind::PropLet;
                else if (isKw("set")) k = ProcKind::PropSet;
                else failHere(1049);
                if (isDefault && k != ProcKind::PropGet)
                    failHere(1058);
                next();
                Block dummy;
                parseProcedure(dummy, k, isPublic, isDefault, mt);
                endOfMember();
                continue;
            }
            if (isKw("const")) {
                failHere(1024);
            }
            if (sawScope && !isDefault) {
                parseFields(isPublic);
                endOfMember();
                continue;
            }
            failHere(1024);
        }
        cls_ = nullptr;
        for (auto& k : chunk_->classes)
            if (k->lname == c->lname)
                fail(1041, at.line, at.col);
        chunk_->classes.push_back(std::move(c));
    }

    // After a class member: a separator, or "End Class" on the same line.
    void endOfMember()
    {
        if (!(isKw("end") && isKw("class", 1)))
            endOfStatement();
    }

    void parseFields(bool isPublic)
    {
        std::vector<std::pair<std::string, std::vector<int32_t>>> fields;
        std::vector<bool> dyn;
        fieldDisplay_.clear();
        const Token& at = peek();
        Block dummy;
        parseDimList(dummy, &fields, &dyn);
        for (size_t i = 0; i < fields.size(); ++i) {
            auto& [ln, uppers] = fields[i];
            if (cls_->memberIndex.count(ln))
                fail(1041, at.line, at.col);
            int f = int(cls_->fields.size());
            cls_->fields.push_back(ln);
            if (!uppers.empty() || dyn[i])
                cls_->arrays.push_back({f, ln, uppers});
            ClassMember m;
            m.kind = ClassMember::Field;
            m.field = f;
            m.isPublic = isPublic;
            m.display = fieldDisplay_[i];
            cls_->memberIndex[ln] = int(cls_->members.size());
            cls_->members.push_back(m);
        }
    }

    ExitKind insideKind()
    {
        Proc* p = proc_ ? proc_ : execScope_ ? execProc_ : nullptr;
        if (!p)
            return ExitKind::None;
        switch (p->kind) {
        case ProcKind::Sub: return ExitKind::Sub;
        case ProcKind::Function: return ExitKind::Function;
        default: return ExitKind::Property;
        }
    }

    void parseStatement(Block& out, bool top)
    {
        DepthGuard g(*this);
        operators_ = 0;
        bool savedTop = atTop_;
        atTop_ = top;
        parseStatementInner(out);
        atTop_ = savedTop;
    }

    void parseStatementInner(Block& out)
    {
        const Token& at = peek();
        if (at.k == TK::Op && at.text == ".") {
            if (withDepth_ == 0)
                failHere(1024);
            parseAssignOrCall(out, at, false);
            return;
        }
        if (at.k != TK::Ident)
            failHere(1024);
        const std::string& w = at.text;
        if (w == "dim") {
            next();
            parseDimList(out);
            return;
        }
        if (w == "private" || w == "public") {
            next();
            if (isKw("default"))
                failHere(1048);
            if (isKw("sub") || isKw("function")) {
                ProcKind k = isKw("sub") ? ProcKind::Sub : ProcKind::Function;
                next();
                parseProcedure(out, k, w == "public", false, at);
                return;
            }
            if (isKw("const")) {
                next();
                parseConst(out);
                return;
            }
            if (isKw("property"))
                failHere(1048);
            if (proc_)
                fail(1024, at.line, at.col);
            parseDimList(out);
            return;
        }
        if (w == "const") {
            next();
            parseConst(out);
            return;
        }
        if (w == "sub" || w == "function") {
            next();
            parseProcedure(out, w == "sub" ? ProcKind::Sub : ProcKind::Function, true, false, at);
            return;
        }
        if (w == "property" && (isKw("get", 1) || isKw("let", 1) || isKw("set", 1)))
            failHere(1048);
        if (w == "class") {
            next();
            parseClass(at);
            return;
        }
        if (w == "option") {
            next();
            expectKw("explicit", 1024);
            chunk_->optionExplicit = true;
            return;
        }
        if (w == "set") {
            next();
            auto s = makeStmt<AssignStmt>(at);
            s->kind = SK::Set;
            s->target = postfix();
            if (s->target->kind != EK::Name && s->target->kind != EK::Member && s->target->kind != EK::Index)
                fail(1024, at.line, at.col);
            expectOp("=", 1011);
            s->value = expr();
            out.push_back(std::move(s));
            return;
        }
        if (w == "call") {
            next();
            parseAssignOrCall(out, peek(), true);
            return;
        }
        if (w == "if") {
            next();
            parseIf(out, at);
            return;
        }
        if (w == "select") {
            next();
            expectKw("case", 1021);
            auto s = makeStmt<SelectStmt>(at);
            s->subject = expr();
            endOfStatement();
            skipEols();
            while (isKw("case")) {
                next();
                if (isKw("else")) {
                    next();
                    s->hasElse = true;
                    if (peek().k == TK::EOL)
                        next();
                    parseBlock(s->elseBlock, {"end select"}, 1014);
                    break;
                }
                std::vector<ExprP> values;
                while (true) {
                    values.push_back(expr());
                    if (!isOp(","))
                        break;
                    next();
                }
                Block b;
                if (peek().k == TK::EOL)
                    next();
                parseBlock(b, {"case", "end select"}, 1014);
                s->cases.emplace_back(std::move(values), std::move(b));
            }
            expectKw("end", 1021);
            expectKw("select", 1022);
            out.push_back(std::move(s));
            return;
        }
        if (w == "for") {
            next();
            if (isKw("each")) {
                next();
                auto s = makeStmt<ForEachStmt>(at);
                const Token& vt = peek();
                auto [ln, disp] = identifier();
                s->var = nameNode(vt, ln, disp);
                expectKw("in", 1046);
                s->collection = expr();
                endOfStatement();
                ++loopFor_;
                parseBlock(s->body, {"next"}, 1020);
                --loopFor_;
                next();
                if (peek().k == TK::Ident && !reserved().count(peek().text))
                    next();
                out.push_back(std::move(s));
                return;
            }
            auto s = makeStmt<ForStmt>(at);
            const Token& vt = peek();
            if (vt.k != TK::Ident || reserved().count(vt.text))
                failHere(1040);
            auto [ln, disp] = identifier();
            s->var = nameNode(vt, ln, disp);
            expectOp("=", 1011);
            s->from = expr();
            expectKw("to", 1013);
            s->to = expr();
            if (isKw("step")) {
                next();
                s->step = expr();
            }
            endOfStatement();
            ++loopFor_;
            parseBlock(s->body, {"next"}, 1020);
            --loopFor_;
            next();
            if (peek().k == TK::Ident && !reserved().count(peek().text))
                next();
            out.push_back(std::move(s));
            return;
        }
        if (w == "do") {
            next();
            auto s = makeStmt<DoStmt>(at);
            if (isKw("while") || isKw("until")) {
                s->until = isKw("until");
                next();
                s->cond = expr();
            } else if (!atEol()) {
                failHere(1028);
            }
            endOfStatement();
            ++loopDo_;
            parseBlock(s->body, {"loop"}, 1019);
            --loopDo_;
            next();
            if (isKw("while") || isKw("until")) {
                if (s->cond)
                    failHere(1025);
                s->until = isKw("until");
                s->atEnd = true;
                next();
                s->cond = expr();
            }
            out.push_back(std::move(s));
            return;
        }
        if (w == "while") {
            next();
            auto s = makeStmt<WhileStmt>(at);
            s->cond = expr();
            endOfStatement();
            parseBlock(s->body, {"wend"}, 1018);
            next();
            out.push_back(std::move(s));
            return;
        }
        if (w == "with") {
            next();
            auto s = makeStmt<WithStmt>(at);
            s->object = expr();
            endOfStatement();
            ++withDepth_;
            parseBlock(s->body, {"end with"}, 1014);
            --withDepth_;
            expectKw("end", 1014);
            expectKw("with", 1029);
            out.push_back(std::move(s));
            return;
        }
        if (w == "exit") {
            next();
            auto s = makeStmt<ExitStmt>(at);
            if (isKw("do")) {
                if (!loopDo_)
                    failHere(1039);
                s->what = ExitKind::Do;
            } else if (isKw("for")) {
                if (!loopFor_)
                    failHere(1039);
                s->what = ExitKind::For;
            } else if (isKw("sub") || isKw("function") || isKw("property")) {
                ExitKind k = isKw("sub") ? ExitKind::Sub : isKw("function") ? ExitKind::Function : ExitKind::Property;
                if (insideKind() != k)
                    failHere(1039);
                s->what = k;
            } else {
                failHere(1039);
            }
            next();
            out.push_back(std::move(s));
            return;
        }
        if (w == "on") {
            next();
            expectKw("error", 1002);
            auto s = makeStmt<OnErrorStmt>(at);
            if (isKw("resume")) {
                next();
                expectKw("next", 1002);
                s->resumeNext = true;
            } else if (isKw("goto")) {
                next();
                if (peek().k != TK::Number || toDouble(peek().value) != 0)
                    failHere(1002);
                next();
            } else {
                failHere(1002);
            }
            out.push_back(std::move(s));
            return;
        }
        if (w == "redim") {
            next();
            auto s = makeStmt<ReDimStmt>(at);
            if (isKw("preserve")) {
                s->preserve = true;
                next();
            }
            while (true) {
                const Token& vt = peek();
                auto [ln, disp] = identifier();
                auto target = nameNode(vt, ln, disp);
                expectOp("(", 1005);
                std::vector<ExprP> bounds;
                while (true) {
                    bounds.push_back(expr());
                    if (!isOp(","))
                        break;
                    next();
                }
                expectOp(")", 1006);
                s->targets.emplace_back(std::move(target), std::move(bounds));
                if (!isOp(","))
                    break;
                next();
            }
            out.push_back(std::move(s));
            return;
        }
        if (w == "erase") {
            next();
            auto s = makeStmt<EraseStmt>(at);
            const Token& vt = peek();
            auto [ln, disp] = identifier();
            s->target = nameNode(vt, ln, disp);
            out.push_back(std::move(s));
            return;
        }
        if (w == "stop") {
            next();
            return;
        }
        if (w == "next")
            failHere(1055);
        if (w == "loop")
            failHere(1038);
        if (w == "end" || w == "else" || w == "elseif" || w == "wend" || w == "case" || w == "then" ||
            w == "to" || w == "each" || w == "in" || w == "goto" || w == "resume" || w == "let")
            failHere(1024);
        if (w == "me" && (execScope_ ? execClass_ : cls_)) {
            parseAssignOrCall(out, at, false);
            return;
        }
        if (reserved().count(w))
            failHere(1024);
        parseAssignOrCall(out, at, false);
    }

    std::vector<Token> t_;
    size_t p_ = 0;
    Chunk* chunk_;
    bool execScope_;
    Proc* execProc_;
    ClassDef* execClass_;
    Proc* proc_ = nullptr;
    ClassDef* cls_ = nullptr;
    int depth_ = 0;
    int operators_ = 0;  // binary operators in the current statement
    int withDepth_ = 0;
    int loopFor_ = 0;
    int loopDo_ = 0;
    bool atTop_ = true;
    bool singleLineIf_ = false;
    const char* bodyEnd_ = nullptr;
    std::vector<std::string> fieldDisplay_;

public:
    std::unordered_map<std::string, std::string> constDisplay_;
};

}  // namespace

const char* setParseStackFloor(const char* floor)
{
    const char* old = t_parseStackFloor;
    t_parseStackFloor = floor;
    return old;
}

std::unique_ptr<Chunk> parseChunk(std::string_view text, int startLine, bool execScope, Proc* execProc,
    ClassDef* execClass)
{
    auto chunk = std::make_unique<Chunk>();
    chunk->execScope = execScope;
    Lexer lx(text, startLine);
    Parser p(lx.run(), chunk.get(), execScope, execProc, execClass);
    p.parseProgram();
    return chunk;
}

ExprP parseExpression(std::string_view text, Proc* execProc, ClassDef* execClass)
{
    Chunk dummy;
    Lexer lx(text, 0);
    Parser p(lx.run(), &dummy, true, execProc, execClass);
    return p.parseOnlyExpression();
}

}  // namespace qrv::vbs
