/*
 * Checks one option of a parsed command line, together with the options that may stand in for it
 * or must come with it. Validate checks the option's own value when it is set, otherwise turns to
 * the first usable alias, and otherwise passes or fails by the optional mark. Aliases and
 * companions are validators themselves, so the checks recurse. The first failure ends the check
 * and leaves its message in the error text, which is empty after success.
 */
#include "core/commandline/command_line_parameter_validator.h"

#include "core/commandline/credential_mask.h"
#include "core/commandline/error_helper.h"
#include "core/core_exception.h"
#include "core/log/log.h"

namespace ZolvaInstaller::Core::CommandLine {

CommandLineParameterValidator::CommandLineParameterValidator(const QString& name,
                                                             QList<CommandLineParameterValidator> aliases,
                                                             QList<CommandLineParameterValidator> required,
                                                             Callback callback)
    : name(name), callback(std::move(callback)), alias(std::move(aliases)), required(std::move(required))
{
    // The name is the key into the parsed options, so an empty one could not identify an option.
    if (name.isEmpty()) {
        throw ArgumentException(
            "Command line parameter validator failure. Empty name within parameter definition given");
    }
}

QList<CommandLineParameterValidator> CommandLineParameterValidator::GetRequired(const QString& value) const
{
    return valuesRestriction.value(value);
}

QList<QString> CommandLineParameterValidator::GetValuesRestriction() const
{
    return valuesRestriction.keys();
}

// The first call turns the restriction on: from then on, a value that was not registered is
// refused. A value registered with an empty list is allowed and needs no further options.
void CommandLineParameterValidator::SetValuesRestriction(const QString& value,
                                                         const QList<CommandLineParameterValidator>& validators)
{
    valuesRestriction.insert(value, validators);
}

bool CommandLineParameterValidator::Validate(const ParsedOptions& options, QString& error) const
{
    error.clear();
    if (IsSet(options)) {
        // The value comes first, so a wrong value is reported before a missing companion.
        return ValidateValues(options, error) && ValidateRequired(options, error);
    }
    if (const CommandLineParameterValidator* standIn = FindAlias(options)) {
        // The alias brings its own value checks; ours do not apply to its value.
        return standIn->Validate(options, error) && ValidateRequired(options, error);
    }
    // Companions are not checked when the optional option is absent.
    if (optional) {
        Log::LogInfo("CommandLineParameterValidator: No optional parameter '{}' or any alias provided.", name);
        return true;
    }
    Log::LogInfo("CommandLineParameterValidator: No required parameter '{}' or any alias provided.", name);
    error = ErrorHelper::GetErrorMissing(name);
    return false;
}

bool CommandLineParameterValidator::IsSet(const ParsedOptions& options) const
{
    return options.contains(name);
}

bool CommandLineParameterValidator::ValidateValues(const ParsedOptions& options, QString& error) const
{
    // Without this guard, an absent option would read as an empty value and be judged as if the
    // user had typed it.
    if (!IsSet(options)) {
        throw LogicErrorException(
            QString("Validation for '%1' received no parameter value when the one was expected.").arg(name));
    }
    const QString value = options.value(name);
    if (!valuesRestriction.isEmpty() && !valuesRestriction.contains(value)) {
        const QString logged = MaskCredentials(value);
        Log::LogError("CommandLineParameterValidator: Value '{}' for parameter '{}' is not within possible values",
                      logged, name);
        error = ErrorHelper::GetErrorInvalidValueSpecific(name, logged);
        return false;
    }
    // Sees only values that passed the restriction above.
    if (callback) {
        QString reason;
        if (!callback(value, reason)) {
            Log::LogError("CommandLineParameterValidator: Failed validation callback for parameter '{}'", name);
            error = reason.isEmpty() ? ErrorHelper::GetErrorInvalidValueGeneral(name) : reason;
            return false;
        }
    }
    return true;
}

// Takes the first alias in list order that is set, itself or through its own alias, and whose
// companions are present. With A and B both set but A's companion missing, B is returned. The
// result is a direct alias even when a deeper one was found, since its Validate descends again.
const CommandLineParameterValidator* CommandLineParameterValidator::FindAlias(const ParsedOptions& options) const
{
    for (const CommandLineParameterValidator& candidate : alias) {
        if ((candidate.IsSet(options) || candidate.FindAlias(options) != nullptr) && candidate.IsSetRequired(options)) {
            return &candidate;
        }
    }
    return nullptr;
}

bool CommandLineParameterValidator::ValidateRequired(const ParsedOptions& options, QString& error) const
{
    if (!ValidateAll(required, options, error)) {
        return false;
    }
    if (!valuesRestriction.isEmpty()) {
        // When an alias stood in, the own name is absent and the lookup uses an empty text, which
        // adds companions only if an empty value was registered.
        return ValidateAll(GetRequired(options.value(name)), options, error);
    }
    return true;
}

// Asks only whether the companions are present, level by level; their values are left to Validate.
bool CommandLineParameterValidator::IsSetRequired(const ParsedOptions& options) const
{
    for (const CommandLineParameterValidator& companion : required) {
        if (!(companion.IsSet(options) || companion.IsSetAlias(options)) || !companion.IsSetRequired(options)) {
            return false;
        }
    }
    return true;
}

// Stops at the first failure so that its message is kept; an empty list passes.
bool CommandLineParameterValidator::ValidateAll(const QList<CommandLineParameterValidator>& validators,
                                                const ParsedOptions& options, QString& error)
{
    for (const CommandLineParameterValidator& validator : validators) {
        if (!validator.Validate(options, error)) {
            return false;
        }
    }
    return true;
}

} // namespace ZolvaInstaller::Core::CommandLine
