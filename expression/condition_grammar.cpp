/*
 * Decides whether a text is an allowed condition and words the reason if not; nothing is
 * evaluated. The Lexer cuts tokens on demand, and the Parser looks at one unread token at a time.
 * Its loop switches between Operand and AfterOperand through the flag `expectOperand`, while a
 * stack of frames remembers which parentheses, argument lists and "?:" branches are open. `depth`
 * sums the levels of all open frames and is what the nesting limit is checked against.
 */
#include "expression/condition_grammar.h"

#include <QSet>

#include <array>
#include <vector>

namespace ZolvaInstaller::Expression {

namespace {

// The gate for member calls: AfterOperand refuses a member that is neither here nor "length". The
// type of the value before the dot is not known to the check, so a name added here is allowed
// after any operand.
const QSet<QString>& Methods()
{
    static const QSet<QString> names{"charAt",      "charCodeAt",        "codePointAt",       "concat",
                                     "endsWith",    "includes",          "indexOf",           "lastIndexOf",
                                     "localeCompare", "normalize",       "slice",             "split",
                                     "startsWith",  "substr",            "substring",         "toFixed",
                                     "toLowerCase", "toUpperCase",       "toLocaleLowerCase", "toLocaleUpperCase",
                                     "toString",    "trim",              "trimEnd",           "trimStart",
                                     "valueOf"};
    return names;
}

// Functions and constants share one set, so the parser does not tell them apart: both "Math.PI"
// and "Math.abs(x)" pass through the same branch of Name, with the call optional.
const QSet<QString>& MathMembers()
{
    static const QSet<QString> names{"abs",   "acos",  "acosh", "asin",  "asinh", "atan",   "atanh",   "atan2",
                                     "cbrt",  "ceil",  "clz32", "cos",   "cosh",  "exp",    "expm1",   "floor",
                                     "fround", "hypot", "imul", "log",   "log1p", "log10",  "log2",    "max",
                                     "min",   "pow",   "random", "round", "sign", "sin",    "sinh",    "sqrt",
                                     "tan",   "tanh",  "trunc", "E",     "LN10",  "LN2",    "LOG10E",  "LOG2E",
                                     "PI",    "SQRT1_2", "SQRT2"};
    return names;
}

// Looked up only when "(" follows the name; without a call the same word passes as an ordinary
// name.
const QSet<QString>& Functions()
{
    static const QSet<QString> names{"parseInt", "parseFloat", "isNaN", "isFinite", "Number", "String", "Boolean"};
    return names;
}

// Keywords that are no names; the literals and typeof are handled apart.
const QSet<QString>& Keywords()
{
    static const QSet<QString> words{
        "await",  "break",    "case",    "catch",     "class",     "const",  "continue", "debugger", "default",
        "delete", "do",       "else",    "enum",      "export",    "extends", "finally", "for",      "function",
        "if",     "implements", "import", "in",       "instanceof", "interface", "let",   "new",      "package",
        "private", "protected", "public", "return",   "static",    "super",  "switch",   "this",     "throw",
        "try",    "var",      "void",    "while",     "with",      "yield",  "arguments", "eval"};
    return words;
}

// Longest first, so that "===" is not read as "==" and "=".
constexpr std::array<const char*, 25> kPunctuators{
    ">>>", "===", "!==", "==", "!=", "<=", ">=", "&&", "||", "<<", ">>", "<", ">", "+", "-",
    "*",   "/",   "%",   "|",  "^",  "&",  "!",  "~",  "?",  ":"};

// What may stand between two operands. "+" and "-" are also prefix operators; which one is meant
// follows from whether Operand or AfterOperand meets the token. "!", "~", "?" and ":" are
// punctuators but not binary, so they are absent here.
const QSet<QString>& BinaryOperators()
{
    static const QSet<QString> operators{"||", "&&", "|",  "^",  "&", "==", "!=", "===", "!==", "<", ">",
                                         "<=", ">=", "<<", ">>", ">>>", "+", "-", "*",   "/",   "%"};
    return operators;
}

enum class Kind { End, Name, Number, String, Punctuator, Invalid };

// `text` holds the name or punctuator itself, and for Invalid a description ready for the failure
// message. Numbers and strings leave it empty, because the parser accepts them by kind alone.
// `position` counts from 0.
struct Token {
    Kind kind = Kind::End;
    QString text;
    qsizetype position = 0;
};

// ASCII only: any other letter, or a backslash escape, matches no branch of the Lexer and becomes
// an Invalid token.
bool IsNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$';
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsNamePart(QChar c)
{
    return IsNameStart(c) || IsDigit(c);
}

bool IsHexDigit(QChar c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Reads from a view and does not own the characters, so the text must outlive it. Past the end,
// Next returns an End token however often it is called.
class Lexer {
public:
    explicit Lexer(QStringView text) : text(text) {}

    Token Next()
    {
        while (at < text.size() && text.at(at).isSpace()) {
            ++at;
        }
        Token token;
        token.position = at;
        if (at >= text.size()) {
            return token;
        }
        const QChar c = text.at(at);
        if (IsNameStart(c)) {
            const qsizetype start = at;
            while (at < text.size() && IsNamePart(text.at(at))) {
                ++at;
            }
            token.kind = Kind::Name;
            token.text = text.mid(start, at - start).toString();
        } else if (IsDigit(c) || (c == u'.' && at + 1 < text.size() && IsDigit(text.at(at + 1)))) {
            // A dot followed by a digit starts a number: ".5" is one token, and "a.5" is a name
            // followed by a number, which the parser refuses.
            token.kind = ReadNumber() ? Kind::Number : Kind::Invalid;
            token.text = token.kind == Kind::Invalid ? QStringLiteral("a malformed number") : QString();
        } else if (c == u'\'' || c == u'"') {
            token.kind = ReadString(c) ? Kind::String : Kind::Invalid;
            token.text = token.kind == Kind::Invalid ? QStringLiteral("an unfinished text") : QString();
        } else if (c == u'.' || c == u'(' || c == u')' || c == u',') {
            token.kind = Kind::Punctuator;
            token.text = QString(c);
            ++at;
        } else {
            token.kind = Kind::Invalid;
            for (const char* punctuator : kPunctuators) {
                const QLatin1StringView candidate(punctuator);
                if (text.mid(at).startsWith(candidate)) {
                    token.kind = Kind::Punctuator;
                    token.text = candidate.toString();
                    at += candidate.size();
                    break;
                }
            }
        }
        // For an unmatched character `at` has not moved, so another call would give the same
        // token. That cannot loop, since the parser never consumes an Invalid token.
        if (token.kind == Kind::Invalid && token.text.isEmpty()) {
            token.text = "'" + QString(c) + "'";
        }
        return token;
    }

private:
    bool ReadNumber()
    {
        // At least one digit must follow the prefix: "0x" and "0x1G" are malformed. Other prefixes
        // such as "0b1" fail further down, where a name character follows the "0".
        if (text.at(at) == u'0' && at + 1 < text.size() && (text.at(at + 1) == u'x' || text.at(at + 1) == u'X')) {
            at += 2;
            const qsizetype digits = at;
            while (at < text.size() && IsHexDigit(text.at(at))) {
                ++at;
            }
            return at > digits && !EndsInNamePart();
        }
        const auto digits = [this] {
            const qsizetype start = at;
            while (at < text.size() && IsDigit(text.at(at))) {
                ++at;
            }
            return at > start;
        };
        const bool whole = digits();
        bool fraction = false;
        // A dot right after the digits belongs to the number, with or without a fraction. So
        // "1.toFixed(2)" is malformed, while "1..toFixed(2)" and "(1).toFixed(2)" can be read.
        if (at < text.size() && text.at(at) == u'.') {
            ++at;
            fraction = digits();
        }
        if (!whole && !fraction) {
            return false;
        }
        if (at < text.size() && (text.at(at) == u'e' || text.at(at) == u'E')) {
            ++at;
            if (at < text.size() && (text.at(at) == u'+' || text.at(at) == u'-')) {
                ++at;
            }
            // An exponent mark needs digits after it: "1e" and "1e+" are refused.
            if (!digits()) {
                return false;
            }
        }
        return !EndsInNamePart();
    }

    // A number directly followed by a name character ("1a", "1.e") is no
    // number of the grammar.
    bool EndsInNamePart() const { return at < text.size() && IsNamePart(text.at(at)); }

    // Only finds the closing quote; the contents are neither kept nor checked.
    bool ReadString(QChar quote)
    {
        ++at;
        while (at < text.size()) {
            const QChar c = text.at(at);
            if (c == quote) {
                ++at;
                return true;
            }
            if (c == u'\n' || c == u'\r') {
                return false;
            }
            // A backslash takes the next character with it, so an escaped quote does not end the
            // text. As the last character it moves `at` one past the end, which is why positions
            // are compared with "<" and ">=" and not with "==".
            at += c == u'\\' ? 2 : 1;
        }
        return false;
    }

    QStringView text;
    qsizetype at = 0;
};

// Checks the grammar without recursion, so that the check needs the same
// small stack however deep the text nests. Precedence does not matter for
// what is allowed, so a condition is read as operands and operators inside
// nested contexts (parentheses, argument lists, the branches of "?:"), and
// the levels of nesting are counted as the grammar's rules would nest: one
// for each context, and within it one for each operator of the chain so far
// and for each prefix operator and member of the operand being read.
class Parser {
public:
    // Loads the first token, so that `current` is the next unread one from the start.
    explicit Parser(QStringView text) : lexer(text) { Advance(); }

    // Meant for one run on each Parser, as the frames and the failure are not reset. Whoever
    // returns false has recorded the reason through Fail first.
    QString Check()
    {
        // The root context takes a level itself: "A || B || C" reaches depth 3, and a plain chain
        // can have 255 operators.
        if (!Push(Context::Root)) {
            return failure;
        }
        bool expectOperand = true;
        bool done = false;
        while (!done) {
            const bool read = expectOperand ? Operand(expectOperand) : AfterOperand(expectOperand, done);
            if (!read) {
                return failure;
            }
        }
        return QString();
    }

private:
    // Then lies between "?" and ":", Else after the ":".
    enum class Context { Root, Parenthesis, Arguments, Then, Else };

    // The counters hold what this frame has added to `depth` beyond its own level, so that Pop and
    // EndChain can take back exactly that.
    struct Frame {
        Context context;
        int operators = 0; // of the chain so far
        int operand = 0;   // prefix operators and members of the operand being read
    };

    void Advance() { current = lexer.Next(); }

    bool Is(const char* punctuator) const
    {
        return current.kind == Kind::Punctuator && current.text == QLatin1StringView(punctuator);
    }

    bool IsName(const char* name) const
    {
        return current.kind == Kind::Name && current.text == QLatin1StringView(name);
    }

    bool Accept(const char* punctuator)
    {
        if (!Is(punctuator)) {
            return false;
        }
        Advance();
        return true;
    }

    bool Expect(const char* punctuator)
    {
        if (Accept(punctuator)) {
            return true;
        }
        Fail(QString("'%1'").arg(QLatin1StringView(punctuator)));
        return false;
    }

    // Records why the check stopped at the current token (the first reason
    // only); returns false.
    bool Fail(const QString& expected)
    {
        if (failure.isEmpty()) {
            QString found = current.text;
            if (current.kind == Kind::End) {
                found = QStringLiteral("the end of the condition");
            } else if (current.kind != Kind::Invalid) {
                // An Invalid token's text is already quoted or a description, so it is used as it
                // stands.
                found = "'" + current.text + "'";
            }
            // For "a b" this gives "character 3: 'b' where conditions allow an operator or the end
            // of the condition".
            failure = QString("character %1: %2 where conditions allow %3")
                          .arg(QString::number(current.position + 1), found, expected);
        }
        return false;
    }

    // Raises the frame's counter and `depth` together; raising only one would make a later Pop
    // take back the wrong amount.
    bool AddLevel(int& counter)
    {
        ++counter;
        if (++depth <= ConditionGrammar::kMaxNesting) {
            return true;
        }
        return Fail(QString("at most %1 levels of nesting").arg(ConditionGrammar::kMaxNesting));
    }

    // The local counter is thrown away, because the frame's own level is the fixed 1 in Pop.
    bool Push(Context context)
    {
        frames.push_back({context});
        int level = 0;
        return AddLevel(level);
    }

    // The frame below keeps its counters, so its chain goes on where it was. In "!(a || b) && c"
    // the depth is 4 after "||", and closing the parenthesis brings it back to 2: the root and the
    // "!".
    void Pop()
    {
        const Frame& frame = frames.back();
        depth -= 1 + frame.operators + frame.operand;
        frames.pop_back();
    }

    // The chain of the current context ends (at "?", "," or its end).
    void EndChain()
    {
        Frame& frame = frames.back();
        depth -= frame.operators + frame.operand;
        frame.operators = 0;
        frame.operand = 0;
    }

    // After the opening parenthesis of a call: an empty list is read at
    // once, else the first argument starts.
    bool OpenArguments(bool& expectOperand)
    {
        if (Accept(")")) {
            expectOperand = false;
            return true;
        }
        expectOperand = true;
        return Push(Context::Arguments);
    }

    // Reads a prefix operator or a whole primary.
    bool Operand(bool& expectOperand)
    {
        // `expectOperand` stays true, so prefix operators can follow one another; "!!a" takes two
        // levels.
        if (Is("!") || Is("-") || Is("+") || Is("~") || IsName("typeof")) {
            Advance();
            return AddLevel(frames.back().operand);
        }
        switch (current.kind) {
        case Kind::Number:
        case Kind::String:
            Advance();
            expectOperand = false;
            return true;
        case Kind::Name:
            return Name(expectOperand);
        case Kind::Punctuator:
            if (Accept("(")) {
                return Push(Context::Parenthesis);
            }
            break;
        case Kind::End:
        case Kind::Invalid:
            break;
        }
        return Fail("a name, a number, a text or '('");
    }

    bool Name(bool& expectOperand)
    {
        const QString name = current.text;
        if (Keywords().contains(name)) {
            return Fail("a name (not the keyword)");
        }
        Advance();
        // Set before the calls below, since OpenArguments turns it back to true when an argument
        // follows.
        expectOperand = false;
        // Without a dot "Math" is an ordinary name. With one, the member must come from the Math
        // list, and the string methods do not apply.
        if (name == QLatin1StringView("Math") && Accept(".")) {
            if (current.kind != Kind::Name || !MathMembers().contains(current.text)) {
                return Fail("a member of Math");
            }
            Advance();
            return !Accept("(") || OpenArguments(expectOperand);
        }
        if (name == QLatin1StringView("JSON") && Accept(".")) {
            if (!IsName("stringify")) {
                return Fail("'stringify'");
            }
            Advance();
            return Expect("(") && OpenArguments(expectOperand);
        }
        // The one place where a plain name may be called. AfterOperand has no branch for "(", so
        // calling a result, as in "f(x)(y)", is refused.
        if (Is("(")) {
            if (!Functions().contains(name)) {
                return Fail("an operator (only some functions may be called)");
            }
            Advance();
            return OpenArguments(expectOperand);
        }
        return true;
    }

    // After an operand: a member, an operator, or the end of a context.
    // Sets `done` when the whole text has been read; false on a failure.
    bool AfterOperand(bool& expectOperand, bool& done)
    {
        // Push and Pop can invalidate this reference, so each branch finishes with `frame` before
        // calling them.
        Frame& frame = frames.back();
        if (Accept(".")) {
            if (!AddLevel(frame.operand)) {
                return false;
            }
            // "length" stands without parentheses, but a method must be called: "a.trim" alone is
            // refused.
            if (IsName("length")) {
                Advance();
                return true;
            }
            if (current.kind != Kind::Name || !Methods().contains(current.text)) {
                return Fail("'length' or a string method");
            }
            Advance();
            return Expect("(") && OpenArguments(expectOperand);
        }
        if (current.kind == Kind::Punctuator && BinaryOperators().contains(current.text)) {
            Advance();
            // The operand is complete, so its levels are given back before the operator takes one.
            // For "!a.length && b" the depth goes from 3 to 1, then to 2.
            depth -= frame.operand;
            frame.operand = 0;
            expectOperand = true;
            return AddLevel(frame.operators);
        }
        if (Accept("?")) {
            // The condition before "?" no longer counts, but its frame stays below the branches
            // and carries on after them.
            EndChain();
            expectOperand = true;
            return Push(Context::Then);
        }
        switch (frame.context) {
        case Context::Root:
            // Only the end of the text finishes the check, so a surplus ")" fails here.
            done = current.kind == Kind::End;
            return done || Fail("an operator or the end of the condition");
        case Context::Parenthesis:
            if (!Expect(")")) {
                return false;
            }
            Pop();
            return true;
        case Context::Arguments:
            if (Accept(",")) {
                // The same frame serves the next argument with its counters cleared, so the number
                // of arguments adds no nesting. An operand must follow, which refuses "f(a,)".
                EndChain();
                expectOperand = true;
                return true;
            }
            if (!Expect(")")) {
                return false;
            }
            Pop();
            return true;
        case Context::Then:
            if (!Expect(":")) {
                return false;
            }
            // Else replaces Then at the same depth. In "a ? b : c ? d : e" the second "?:" lies
            // inside the first one's Else, one level deeper.
            Pop();
            expectOperand = true;
            return Push(Context::Else);
        case Context::Else:
            // The branch ends here; what follows belongs to the context
            // around the "?:".
            Pop();
            return true;
        }
        return false;
    }

    Lexer lexer;
    Token current;
    QString failure;
    std::vector<Frame> frames;
    // Equals the sum of 1 + operators + operand over all frames; code that changes a counter must
    // keep this true.
    int depth = 0;
};

} // namespace

// Each call has its own Parser and shares only constant tables, so calls from several threads do
// not disturb each other.
QString ConditionGrammar::Check(QStringView text)
{
    return Parser(text).Check();
}

} // namespace ZolvaInstaller::Expression
