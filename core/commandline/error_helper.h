#pragma once

#include <QString>

// User-visible texts of command-line validation, translated in the current
// translation and filled with the option's name and value.
namespace ZolvaInstaller::Core::CommandLine::ErrorHelper {

// A required option (and every alias of it) is missing.
QString GetErrorMissing(QString name);

// The option has a value outside its allowed values.
QString GetErrorInvalidValueSpecific(QString name, QString value);

// The option's value was rejected by its check.
QString GetErrorInvalidValueGeneral(QString name);

// The option's value is none of the words it takes (`words`, joined).
QString GetErrorNotAccepted(QString name, QString value, QString words);

// An option that takes one of the words was given without a value.
QString GetErrorMissingWord(QString name, QString words);

} // namespace ZolvaInstaller::Core::CommandLine::ErrorHelper
