/*
 * Turns a condition's text into a script and a list of names, gives those names their current
 * meta-variable values and has a handler evaluate the result. Analysis rewrites bracketed names,
 * sorts identifiers into typed and boolean ones and checks the grammar; its outcome is kept, so
 * repeating a text only binds and evaluates again. Analysis must come before binding, since it
 * creates the handler and fills both name lists. A refusal of the text or of the amount read is
 * held beside the handler and takes precedence over what the handler last reported.
 */
#include "expression/expression.h"

#include "core/log/log.h"
#include "core/log/log_filter.h"
#include "expression/condition_grammar.h"
#include "expression/i_expression.h"
#include "metavariables/meta_variables_manager.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <new>

namespace ZolvaInstaller::Expression {

namespace {

using Core::Log;

bool IsQuote(QStringView text)
{
    // An empty view equals neither quote, so an identifier at the very start or end of the text
    // counts as unquoted on that side.
    return text == u"\"" || text == u"'";
}

bool IsWordCharacter(QChar c)
{
    // ASCII only, the same set ExpressionQJS accepts in a name; any other letter ends the run.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Calls `visit(before, name, after)` for every identifier of `text` that
// starts a run of word characters (letters, digits, "_"), with the
// character before and after it (empty at the ends), in order, in one pass.
template <class Visit>
void ForEachIdentifier(QStringView text, const Visit& visit)
{
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size;) {
        if (!IsWordCharacter(text.at(at))) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < size && IsWordCharacter(text.at(end))) {
            ++end;
        }
        // A run that starts with a digit is skipped whole, so "0x1F" does not yield an identifier
        // "x1F".
        if (!text.at(at).isDigit()) {
            // For "[A]+B" the calls are ("[", "A", "]") and then ("+", "B", empty).
            visit(at > 0 ? text.mid(at - 1, 1) : QStringView(), text.mid(at, end - at),
                  end < size ? text.mid(end, 1) : QStringView());
        }
        at = end;
    }
}

// Replaces each bracketed name that cannot be a script global itself (it
// holds dots, hyphens or braces, or it is a name of the engine) by a
// generated global that no identifier of the text equals; `generated` maps
// the names to their globals.
QString RenameUnbindableReferences(const QString& text, QHash<QString, QString>& generated)
{
    // A name with at least one letter (checked below: a pattern that asks
    // for it would backtrack over long runs).
    static const QRegularExpression reference("\\[([A-Za-z0-9{}._-]+)\\]");
    static const QString prefix = QStringLiteral("__zolva_mv_");
    QSet<QString> taken;
    // Names that already carry the prefix are collected first. If the text itself contains
    // "__zolva_mv_0", the first generated global becomes "__zolva_mv_1".
    if (text.contains(prefix)) {
        ForEachIdentifier(text, [&](QStringView, QStringView name, QStringView) {
            if (name.startsWith(prefix)) {
                taken.insert(name.toString());
            }
        });
    }
    QString result;
    qsizetype copied = 0;
    qsizetype number = 0;
    for (QRegularExpressionMatchIterator matches = reference.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        const QString name = match.captured(1);
        const bool hasLetter = std::any_of(name.cbegin(), name.cend(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        });
        // "[0]" has no letter and stays as it is. "[Version]" is bindable and keeps its brackets,
        // by which resolveVariables recognises it later. "[7zip]" and "[Math]" go on to be
        // renamed.
        if (!hasLetter || Expression::IsBindableName(name)) {
            continue;
        }
        // A repeated name gets the same global again: "[a.b] == [c-d] || [a.b]" becomes
        // "__zolva_mv_0 == __zolva_mv_1 || __zolva_mv_0".
        auto global = generated.constFind(name);
        if (global == generated.cend()) {
            QString candidate;
            do {
                candidate = prefix + QString::number(number++);
            } while (taken.contains(candidate));
            global = generated.insert(name, candidate);
        }
        result.append(QStringView(text).mid(copied, match.capturedStart(0) - copied));
        result.append(*global);
        copied = match.capturedEnd(0);
    }
    // The tail after the last replacement; without one, `copied` is still 0 and this is the whole
    // text.
    result.append(QStringView(text).mid(copied));
    return result;
}

} // namespace

// The manager is only borrowed and is read at each evaluation, so it must outlive this object.
Expression::Expression(MetaVariables::MetaVariablesManager& manager) : manager(&manager) {}

// Defined here because destroying the handler needs the complete IExpression, which the header
// only declares.
Expression::~Expression() = default;


bool Expression::Calculate(const QString& text)
{
    Core::LogIfLogged(Log::info, [&] { return QString("<Expression> Calculation of expression \" %1 \"").arg(text); });
    // This refusal depends on the values, not on the text, so the same condition may pass once its
    // variables have become shorter.
    readRefusal.clear();
    // The same text as last time needs no new analysis: the names found
    // would be the same.
    const bool analysed = resolved && (text.isEmpty() || text == analysedText);
    if (!analysed) {
        if (!resolveVariables(text)) {
            return false;
        }
    }
    try {
        // A refused text is not evaluated, so no searcher runs for it.
        if (refusal.isEmpty()) {
            // Exactly 67108864 characters still pass. A refused text skips the binding but goes on
            // to Compile(), which logs the refusal and fails.
            if (const qint64 read = setVariablestoHandler(); read > kMaxReadText) {
                readRefusal = QString("<Expression>: error :its references read %1 characters of values, more than "
                                      "the %2 a condition may read")
                                  .arg(QString::number(read), QString::number(kMaxReadText));
                Log::Instance().Message(Log::error, false,
                                        QString("<Expression> Compilation of expression \" %1 \" failed. Reason: %2")
                                            .arg(handler->GetExpression(), readRefusal));
                return false;
            }
        }
        return Compile();
    } catch (const std::bad_alloc&) {
        Log::Instance().Message(Log::error, false,
                                QString("<Expression> Compilation of expression \" %1 \" failed. Reason: out of memory")
                                    .arg(text));
        // Nothing of the failed evaluation is kept.
        handler.reset();
        // Forces a fresh analysis, which also makes a new handler. Until then an empty text fails,
        // as there is no analysis to reuse.
        resolved = false;
        return false;
    }
}

bool Expression::Result() const
{
    // A refused condition never reaches the handler's Compile(), so the handler may still hold the
    // value of an earlier condition; this check keeps that value from being returned.
    if ((resolved && !refusal.isEmpty()) || !readRefusal.isEmpty()) {
        return false;
    }
    if (!handler) {
        Log::LogWarning(
            "<Expression> Result: cannot get result value (internal expression handler invalidated), default "
            "'false' is returned");
        return false;
    }
    // This is QVariant's conversion, not the script's: a result of the string "0" or "false" is
    // false here, though a script would treat it as true.
    return handler->Value().toBool();
}

// Works only after an analysis has made the handler. The next Calculate() overwrites the value if
// the condition refers to the name, and analysing another text empties the table.
void Expression::SetVariable(const QString& name, const QVariant& value)
{
    if (!handler) {
        Log::LogWarning("<Expression> SetVariable: cannot set variable (internal expression handler invalidated)");
        return;
    }
    handler->SetVariable(name, value);
}

QVariant Expression::GetVariable(const QString& name) const
{
    if (!handler) {
        Log::LogWarning(
            "<Expression> GetVariable: cannot get variable value (internal expression handler invalidated)");
        return QVariant();
    }
    return handler->GetVariable(name);
}

QString Expression::GetErrorMessage() const
{
    // `refusal` belongs to the analysed text, so it counts only while that analysis is valid.
    if (resolved && !refusal.isEmpty()) {
        return refusal;
    }
    if (!readRefusal.isEmpty()) {
        return readRefusal;
    }
    if (!handler) {
        Log::LogWarning(
            "<Expression> GetErrorMessage: cannot get error message (internal expression handler invalidated)");
        return QString();
    }
    return handler->GetErrorMessage();
}

// True means the names were found, not that the text is acceptable: a text outside the grammar
// also gives true, with the reason in GetErrorMessage(). A following Calculate() of the same text
// reuses this analysis.
bool Expression::PreProcessing(const QString& text)
{
    Core::LogIfLogged(Log::info,
                      [&] { return QString("<Expression> PreProcessing of expression \" %1 \"").arg(text); });
    return resolveVariables(text);
}

// A name the text uses twice is listed twice.
QStringList Expression::GetValueVariables() const
{
    QStringList names;
    for (const ValueVariable& variable : valueVariables) {
        names.append(variable.name);
    }
    return names;
}

bool Expression::resolveVariables(const QString& text)
{
    // Set back to true only at the end, so an exception on the way leaves no half-finished
    // analysis to be reused.
    resolved = false;
    valueVariables.clear();
    booleanVariables.clear();
    if (text.isEmpty()) {
        Log::LogWarning("<Expression> resolveVariables: expression is empty string, finished processing");
        return false;
    }

    QHash<QString, QString> generated;
    // Must run before the identifier scan, which would split "[a-b]" into two bare names, "a" and
    // "b".
    QString working = RenameUnbindableReferences(text, generated);
    // The generated globals with the names they stand for.
    QHash<QString, QString> generatedNames;
    for (auto global = generated.cbegin(); global != generated.cend(); ++global) {
        generatedNames.insert(global.value(), global.key());
    }

    // Every identifier with the character before and after it. The next
    // identifier is looked for right after this one, so in "A+B" both are
    // seen.
    ForEachIdentifier(working, [&](QStringView before, QStringView identifier, QStringView after) {
        const QString name = identifier.toString();
        // Tested first because generated globals have lost their brackets and would otherwise pass
        // for bare names, bound as booleans. In "[Major] > 5 && Silent", Major is a value and
        // Silent a boolean.
        if (const auto metaName = generatedNames.constFind(name); metaName != generatedNames.cend()) {
            valueVariables.append({*metaName, name});
        } else if (before == u"[" && after == u"]") {
            valueVariables.append({name, name});
        } else if (!IsQuote(before) && !IsQuote(after) && IsBindableName(name)) {
            booleanVariables.append(name);
        }
    });

    // In a script "[Major]" would be an array holding the value. Spaces rather than nothing keep
    // neighbours apart: "typeof[x]" becomes "typeof x ".
    working.replace(u'[', u' ').replace(u']', u' ');
    refusal = ConditionGrammar::Check(working);
    // A refused text still counts as analysed, so repeating it fails again without another check.
    if (!refusal.isEmpty()) {
        refusal = "<Expression>: error :refused at " + refusal;
    }
    if (!handler) {
        handler = CreateHandler();
    }
    // The empty table drops the variables of the previous condition.
    handler->Initialize(working, {});
    analysedText = text;
    resolved = true;
    return true;
}

qint64 Expression::setVariablestoHandler()
{
    if (!handler) {
        Log::Instance().Message(Log::error, false,
                                "<Expression> setVariablestoHandler: expression handler is not created");
        return 0;
    }
    qint64 read = 0;
    for (const QString& name : booleanVariables) {
        const QVariant value = manager->GetValue(name, false);
        if (value.isValid()) {
            // A text converts by QVariant's rules: "", "0" and "false" give false, any other text
            // true.
            handler->SetVariable(name, QVariant(value.toBool()));
        } else {
            Log::LogWarning(
                QString("<Expression> setVariablestoHandler: variable %1 is not set, 'false' value will be used")
                    .arg(name));
            // Bound even when unset, because a name missing from the scope would fail the
            // evaluation with a reference error.
            handler->SetVariable(name, QVariant(false));
        }
    }
    for (const ValueVariable& variable : valueVariables) {
        const QVariant value = manager->GetValue(variable.name, false);
        if (value.isValid()) {
            handler->SetVariable(variable.scriptName, value);
            if (value.typeId() == QMetaType::QString) {
                // Only texts count. A value of 40 * 1024 * 1024 characters referenced twice adds
                // up to 80 * 1024 * 1024 and exceeds the limit.
                read += value.toString().size();
            }
        } else {
            Log::LogWarning(
                QString("<Expression> setVariablestoHandler: variable %1 is not set, empty string will be used")
                    .arg(variable.name));
            handler->SetVariable(variable.scriptName, QVariant(QString("")));
        }
    }
    return read;
}

bool Expression::Compile()
{
    if (!handler) {
        return false;
    }
    Core::LogIfLogged(Log::info, [&] {
        return QString("<Expression> Compilation of expression \" %1 \"").arg(handler->GetExpression());
    });
    if (!refusal.isEmpty()) {
        Log::Instance().Message(Log::error, false,
                                QString("<Expression> Compilation of expression \" %1 \" failed. Reason: %2")
                                    .arg(handler->GetExpression(), refusal));
        return false;
    }
    if (handler->Compile()) {
        Core::LogIfLogged(Log::info, [&] {
            return QString("<Expression> Result of compilation is \" %1 \"").arg(handler->Value().toString());
        });
        return true;
    }
    // The handler does not log, so script errors and timeouts are reported here.
    Log::Instance().Message(Log::error, false,
                            QString("<Expression> Compilation of expression \" %1 \" failed. Reason: %2")
                                .arg(handler->GetExpression(), handler->GetErrorMessage()));
    return false;
}

} // namespace ZolvaInstaller::Expression
