#include "expression/condition_grammar.h"

#include <QSet>

#include <array>

namespace ZolvaInstaller::Expression {

namespace {

// The helpers below are kept out of the recursive parsing functions, whose
// frames must stay small: one level of nesting costs a few of them.
Q_NEVER_INLINE const QSet<QString>& Methods()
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

Q_NEVER_INLINE const QSet<QString>& MathMembers()
{
    static const QSet<QString> names{"abs",   "acos",  "acosh", "asin",  "asinh", "atan",   "atanh",   "atan2",
                                     "cbrt",  "ceil",  "clz32", "cos",   "cosh",  "exp",    "expm1",   "floor",
                                     "fround", "hypot", "imul", "log",   "log1p", "log10",  "log2",    "max",
                                     "min",   "pow",   "random", "round", "sign", "sin",    "sinh",    "sqrt",
                                     "tan",   "tanh",  "trunc", "E",     "LN10",  "LN2",    "LOG10E",  "LOG2E",
                                     "PI",    "SQRT1_2", "SQRT2"};
    return names;
}

Q_NEVER_INLINE const QSet<QString>& Functions()
{
    static const QSet<QString> names{"parseInt", "parseFloat", "isNaN", "isFinite", "Number", "String", "Boolean"};
    return names;
}

// Keywords that are no names; the literals and typeof are handled apart.
Q_NEVER_INLINE const QSet<QString>& Keywords()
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

Q_NEVER_INLINE const QSet<QString>& BinaryOperators()
{
    static const QSet<QString> operators{"||", "&&", "|",  "^",  "&", "==", "!=", "===", "!==", "<", ">",
                                         "<=", ">=", "<<", ">>", ">>>", "+", "-", "*",   "/",   "%"};
    return operators;
}

enum class Kind { End, Name, Number, String, Punctuator, Invalid };

struct Token {
    Kind kind = Kind::End;
    QString text;
    qsizetype position = 0;
};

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

class Lexer {
public:
    explicit Lexer(QStringView text) : text(text) {}

    Q_NEVER_INLINE Token Next()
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
        if (token.kind == Kind::Invalid && token.text.isEmpty()) {
            token.text = "'" + QString(c) + "'";
        }
        return token;
    }

private:
    bool ReadNumber()
    {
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
            if (!digits()) {
                return false;
            }
        }
        return !EndsInNamePart();
    }

    // A number directly followed by a name character ("1a", "1.e") is no
    // number of the grammar.
    bool EndsInNamePart() const { return at < text.size() && IsNamePart(text.at(at)); }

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
            at += c == u'\\' ? 2 : 1;
        }
        return false;
    }

    QStringView text;
    qsizetype at = 0;
};

class Parser {
public:
    explicit Parser(QStringView text) : lexer(text) { Advance(); }

    QString Check()
    {
        if (!Ternary()) {
            return failure;
        }
        if (current.kind != Kind::End) {
            return Fail("an operator or the end of the condition");
        }
        return QString();
    }

private:
    void Advance() { current = lexer.Next(); }

    bool Is(const char* punctuator) const
    {
        return current.kind == Kind::Punctuator && current.text == QLatin1StringView(punctuator);
    }

    bool Accept(const char* punctuator)
    {
        if (!Is(punctuator)) {
            return false;
        }
        Advance();
        return true;
    }

    Q_NEVER_INLINE bool Expect(const char* punctuator)
    {
        if (Accept(punctuator)) {
            return true;
        }
        Fail(QString("'%1'").arg(QLatin1StringView(punctuator)));
        return false;
    }

    Q_NEVER_INLINE void FailTooDeep()
    {
        Fail(QString("at most %1 levels of nesting").arg(ConditionGrammar::kMaxNesting));
    }

    // Records why the check stopped at the current token; returns it.
    Q_NEVER_INLINE QString Fail(const QString& expected)
    {
        if (failure.isEmpty()) {
            QString found = current.text;
            if (current.kind == Kind::End) {
                found = QStringLiteral("the end of the condition");
            } else if (current.kind != Kind::Invalid) {
                found = "'" + current.text + "'";
            }
            failure = QString("character %1: %2 where conditions allow %3")
                          .arg(QString::number(current.position + 1), found, expected);
        }
        return failure;
    }

    // Levels of nesting added by one rule, given back when it ends. Every
    // parenthesis, argument list, prefix operator, member and operator of a
    // chain is a level, as it is for the engine's own parser.
    class Levels {
    public:
        explicit Levels(Parser& parser) : parser(parser) {}
        ~Levels() { parser.depth -= added; }
        Levels(const Levels&) = delete;
        Levels& operator=(const Levels&) = delete;

        bool Add()
        {
            ++added;
            if (++parser.depth <= ConditionGrammar::kMaxNesting) {
                return true;
            }
            parser.FailTooDeep();
            return false;
        }

    private:
        Parser& parser;
        int added = 0;
    };

    bool Ternary()
    {
        Levels levels(*this);
        if (!levels.Add() || !Binary()) {
            return false;
        }
        if (Accept("?")) {
            return Ternary() && Expect(":") && Ternary();
        }
        return true;
    }

    // Precedence does not matter for what is allowed: a flat chain of
    // operands and operators.
    bool Binary()
    {
        Levels levels(*this);
        if (!Unary()) {
            return false;
        }
        while (current.kind == Kind::Punctuator && BinaryOperators().contains(current.text)) {
            Advance();
            if (!levels.Add() || !Unary()) {
                return false;
            }
        }
        return true;
    }

    bool Unary()
    {
        Levels levels(*this);
        while (Is("!") || Is("-") || Is("+") || Is("~") || (current.kind == Kind::Name && current.text == "typeof")) {
            if (!levels.Add()) {
                return false;
            }
            Advance();
        }
        return Postfix();
    }

    bool Postfix()
    {
        Levels levels(*this);
        if (!Primary()) {
            return false;
        }
        while (Accept(".")) {
            if (!levels.Add()) {
                return false;
            }
            if (current.kind == Kind::Name && current.text == QLatin1StringView("length")) {
                Advance();
                continue;
            }
            if (current.kind != Kind::Name || !Methods().contains(current.text)) {
                Fail("'length' or a string method");
                return false;
            }
            Advance();
            if (!Expect("(") || !Arguments()) {
                return false;
            }
        }
        return true;
    }

    // After the opening parenthesis, up to and with the closing one.
    bool Arguments()
    {
        if (Accept(")")) {
            return true;
        }
        do {
            if (!Ternary()) {
                return false;
            }
        } while (Accept(","));
        return Expect(")");
    }

    bool Primary()
    {
        switch (current.kind) {
        case Kind::Number:
        case Kind::String:
            Advance();
            return true;
        case Kind::Name:
            return Name();
        case Kind::Punctuator:
            if (Accept("(")) {
                return Ternary() && Expect(")");
            }
            break;
        case Kind::End:
        case Kind::Invalid:
            break;
        }
        Fail("a name, a number, a text or '('");
        return false;
    }

    Q_NEVER_INLINE bool Name()
    {
        const QString name = current.text;
        if (Keywords().contains(name)) {
            Fail("a name (not the keyword)");
            return false;
        }
        Advance();
        if (name == QLatin1StringView("Math") && Accept(".")) {
            if (current.kind != Kind::Name || !MathMembers().contains(current.text)) {
                Fail("a member of Math");
                return false;
            }
            Advance();
            return !Accept("(") || Arguments();
        }
        if (name == QLatin1StringView("JSON") && Accept(".")) {
            if (current.kind != Kind::Name || current.text != QLatin1StringView("stringify")) {
                Fail("'stringify'");
                return false;
            }
            Advance();
            return Expect("(") && Arguments();
        }
        if (Is("(")) {
            if (!Functions().contains(name)) {
                Fail("an operator (only some functions may be called)");
                return false;
            }
            Advance();
            return Arguments();
        }
        return true;
    }

    Lexer lexer;
    Token current;
    QString failure;
    int depth = 0;
};

} // namespace

QString ConditionGrammar::Check(QStringView text)
{
    return Parser(text).Check();
}

} // namespace ZolvaInstaller::Expression
