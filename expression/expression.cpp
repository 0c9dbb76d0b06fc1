#include "expression/expression.h"

#include "core/log/log.h"
#include "core/log/log_filter.h"
#include "expression/condition_grammar.h"
#include "expression/expression_qjs.h"
#include "metavariables/meta_variables_manager.h"

#include <QHash>
#include <QRegularExpression>

#include <new>

namespace ZolvaInstaller::Expression {

namespace {

using Core::Log;

bool IsQuote(QStringView text)
{
    return text == u"\"" || text == u"'";
}

// Replaces each bracketed name that cannot be a script global itself (it
// holds dots, hyphens or braces, or it is a name of the engine) by a
// generated global; `generated` maps the names to their globals.
QString RenameUnbindableReferences(const QString& text, QHash<QString, QString>& generated)
{
    static const QRegularExpression reference("\\[([A-Za-z0-9{}._-]*[A-Za-z][A-Za-z0-9{}._-]*)\\]");
    static const QString prefix = QStringLiteral("__zolva_mv_");
    QString result;
    qsizetype copied = 0;
    for (QRegularExpressionMatchIterator matches = reference.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        const QString name = match.captured(1);
        if (ExpressionQJS::IsBindableName(name)) {
            continue;
        }
        auto global = generated.constFind(name);
        if (global == generated.cend()) {
            QString candidate;
            for (qsizetype number = generated.size(); candidate.isEmpty() || text.contains(candidate); ++number) {
                candidate = prefix + QString::number(number);
            }
            global = generated.insert(name, candidate);
        }
        result.append(QStringView(text).mid(copied, match.capturedStart(0) - copied));
        result.append(*global);
        copied = match.capturedEnd(0);
    }
    result.append(QStringView(text).mid(copied));
    return result;
}

} // namespace

Expression::Expression(MetaVariables::MetaVariablesManager& manager) : manager(&manager) {}

Expression::~Expression() = default;

std::unique_ptr<IExpression> Expression::CreateHandler()
{
    return std::make_unique<ExpressionQJS>();
}

bool Expression::Calculate(const QString& text)
{
    Core::LogIfLogged(Log::info, [&] { return QString("<Expression> Calculation of expression \" %1 \"").arg(text); });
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
            setVariablestoHandler();
        }
        return Compile();
    } catch (const std::bad_alloc&) {
        Log::Instance().Message(Log::error, false,
                                QString("<Expression> Compilation of expression \" %1 \" failed. Reason: out of memory")
                                    .arg(text));
        // Nothing of the failed evaluation is kept.
        handler.reset();
        resolved = false;
        return false;
    }
}

bool Expression::Result() const
{
    if (resolved && !refusal.isEmpty()) {
        return false;
    }
    if (!handler) {
        Log::LogWarning(
            "<Expression> Result: cannot get result value (internal expression handler invalidated), default "
            "'false' is returned");
        return false;
    }
    return handler->Value().toBool();
}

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
    if (resolved && !refusal.isEmpty()) {
        return refusal;
    }
    if (!handler) {
        Log::LogWarning(
            "<Expression> GetErrorMessage: cannot get error message (internal expression handler invalidated)");
        return QString();
    }
    return handler->GetErrorMessage();
}

bool Expression::PreProcessing(const QString& text)
{
    Core::LogIfLogged(Log::info,
                      [&] { return QString("<Expression> PreProcessing of expression \" %1 \"").arg(text); });
    return resolveVariables(text);
}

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
    resolved = false;
    valueVariables.clear();
    booleanVariables.clear();
    if (text.isEmpty()) {
        Log::LogWarning("<Expression> resolveVariables: expression is empty string, finished processing");
        return false;
    }

    QHash<QString, QString> generated;
    QString working = RenameUnbindableReferences(text, generated);
    QSet<QString> generatedGlobals;
    for (auto global = generated.cbegin(); global != generated.cend(); ++global) {
        generatedGlobals.insert(global.value());
    }

    // Every identifier with the character before and after it. The next
    // search starts right after the identifier, so in "A+B" both are seen.
    static const QRegularExpression identifier("(.|^)\\b([a-zA-Z_][a-zA-Z0-9_]*)\\b(.|$)",
                                               QRegularExpression::DotMatchesEverythingOption);
    for (qsizetype from = 0; from <= working.size();) {
        const QRegularExpressionMatch match = identifier.match(working, from);
        if (!match.hasMatch()) {
            break;
        }
        from = match.capturedEnd(2);
        const QString name = match.captured(2);
        const QStringView before = match.capturedView(1);
        const QStringView after = match.capturedView(3);
        if (generatedGlobals.contains(name)) {
            const QString metaName = generated.key(name);
            valueVariables.append({metaName, name});
        } else if (before == u"[" && after == u"]") {
            valueVariables.append({name, name});
        } else if (!IsQuote(before) && !IsQuote(after) && ExpressionQJS::IsBindableName(name)) {
            booleanVariables.append(name);
        }
    }

    working.replace(u'[', u' ').replace(u']', u' ');
    refusal = ConditionGrammar::Check(working);
    if (!refusal.isEmpty()) {
        refusal = "<Expression>: error :refused at " + refusal;
    }
    if (!handler) {
        handler = CreateHandler();
    }
    handler->Initialize(working, {});
    analysedText = text;
    resolved = true;
    return true;
}

void Expression::setVariablestoHandler()
{
    if (!handler) {
        Log::Instance().Message(Log::error, false,
                                "<Expression> setVariablestoHandler: expression handler is not created");
        return;
    }
    for (const QString& name : booleanVariables) {
        const QVariant value = manager->GetValue(name, false);
        if (value.isValid()) {
            handler->SetVariable(name, QVariant(value.toBool()));
        } else {
            Log::LogWarning(
                QString("<Expression> setVariablestoHandler: variable %1 is not set, 'false' value will be used")
                    .arg(name));
            handler->SetVariable(name, QVariant(false));
        }
    }
    for (const ValueVariable& variable : valueVariables) {
        const QVariant value = manager->GetValue(variable.name, false);
        if (value.isValid()) {
            handler->SetVariable(variable.scriptName, value);
        } else {
            Log::LogWarning(
                QString("<Expression> setVariablestoHandler: variable %1 is not set, empty string will be used")
                    .arg(variable.name));
            handler->SetVariable(variable.scriptName, QVariant(QString("")));
        }
    }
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
    Log::Instance().Message(Log::error, false,
                            QString("<Expression> Compilation of expression \" %1 \" failed. Reason: %2")
                                .arg(handler->GetExpression(), handler->GetErrorMessage()));
    return false;
}

} // namespace ZolvaInstaller::Expression
