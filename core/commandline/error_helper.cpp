/*
 * Builds the texts of command-line errors. Each function asks Translate for its message when it is
 * called, so nothing is cached here, and puts the caller's texts into the numbered places with
 * arg.
 */
#include "core/commandline/error_helper.h"

#include "core/user_visible_strings_base.h"

namespace ZolvaInstaller::Core::CommandLine::ErrorHelper {

QString GetErrorMissing(QString name)
{
    return UserVisibleStringsBase::Translate(UserVisibleStringsBase::CommandLineErrorStepValidationParameterMissed)
        .arg(name);
}

QString GetErrorInvalidValueSpecific(QString name, QString value)
{
    // Both texts go in with one arg call, which replaces in a single pass: a name that itself
    // holds "%2" stays as written, where chained calls would put the value into it.
    return UserVisibleStringsBase::Translate(
               UserVisibleStringsBase::CommandLineErrorStepValidationParameterInvalidValueSpecific)
        .arg(name, value);
}

QString GetErrorInvalidValueGeneral(QString name)
{
    return UserVisibleStringsBase::Translate(
               UserVisibleStringsBase::CommandLineErrorStepValidationParameterInvalidValueGeneral)
        .arg(name);
}

QString GetErrorNotAccepted(QString name, QString value, QString words)
{
    // QT_TRANSLATE_NOOP only marks the literal for the translation tools and yields it unchanged,
    // so the bracketed text itself is what Translate receives.
    return UserVisibleStringsBase::Translate(
               QT_TRANSLATE_NOOP("UserVisibleStrings",
                                 "[CommandLineErrorStepValidationValueNotAccepted|Name[%1]|Value[%2]|Accepted[%3]]"))
        .arg(name, value, words);
}

QString GetErrorMissingWord(QString name, QString words)
{
    return UserVisibleStringsBase::Translate(
               QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepParsingMissingWord|Name[%1]|Accepted[%2]]"))
        .arg(name, words);
}

} // namespace ZolvaInstaller::Core::CommandLine::ErrorHelper
