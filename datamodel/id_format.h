#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {

// Accepts one or more ASCII letters, digits, "{", "}", ".", "_" and "-" (a
// braced GUID passes), but not "." or "..": ids become folder names. Throws
// Core::LogicErrorException "Incorrect id format: " followed by the text.
void CheckIdFormat(const QString& id);

} // namespace ZolvaInstaller::DataModel
