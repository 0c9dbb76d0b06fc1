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

} // namespace ZolvaInstaller::Core::CommandLine::ErrorHelper
