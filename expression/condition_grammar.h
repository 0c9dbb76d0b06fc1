#pragma once

#include <QString>
#include <QStringView>

namespace ZolvaInstaller::Expression {

// The part of the script language that conditions may use, checked before a
// condition is evaluated, so that no condition can start work that the time
// limit cannot stop (native built-ins such as sort or repeat run to their end
// once called):
//
//   condition   := ternary
//   ternary     := binary [ "?" ternary ":" ternary ]
//   binary      := unary { operator unary }       operators: || && | ^ & == != === !==
//                                                 < > <= >= << >> >>> + - * / %
//   unary       := { "!" | "-" | "+" | "~" | "typeof" } postfix
//   postfix     := primary { "." "length" | "." method "(" [ arguments ] ")" }
//   primary     := number | string | name | "(" condition ")"
//                | "Math" "." member [ "(" [ arguments ] ")" ]
//                | "JSON" "." "stringify" "(" [ arguments ] ")"
//                | function "(" [ arguments ] ")"
//   arguments   := condition { "," condition }
//
// A name is any identifier but the language's keywords (true, false, null,
// undefined, NaN, Infinity and typeof are literals or operators here). The
// methods are the string (and number) methods whose work grows with their
// input alone: charAt, charCodeAt, codePointAt, concat, endsWith, includes,
// indexOf, lastIndexOf, localeCompare, normalize, slice, split, startsWith,
// substr, substring, toFixed, toLowerCase, toUpperCase, toLocaleLowerCase,
// toLocaleUpperCase, toString, trim, trimEnd, trimStart, valueOf. The
// functions are parseInt, parseFloat, isNaN, isFinite, Number, String and
// Boolean. Nesting deeper than kMaxNesting levels is refused, so that
// neither this check nor the engine's parser can exhaust a small thread
// stack: each parenthesis, argument list, prefix operator, member and each
// operator of a chain is a level ("A || B || C" has two).
class ConditionGrammar {
public:
    static constexpr int kMaxNesting = 256;

    // An empty text when `text` is a condition of the grammar; otherwise why
    // not, with the position (from 1) where the check stopped.
    static QString Check(QStringView text);
};

} // namespace ZolvaInstaller::Expression
