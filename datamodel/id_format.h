#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {

// Accepts one or more ASCII letters, digits, "{", "}", ".", "_" and "-" (a
// braced GUID passes), but not "." or "..": ids become folder names. Throws
// Core::LogicErrorException "Incorrect id format: " followed by the text.
void CheckIdFormat(const QString& id);

// The longest instance id: an instance id names folders below the caches and
// the database, so it is a single, short folder name.
inline constexpr qsizetype maxInstanceIdLength = 64;

// An instance id is empty (the default instance) or an id as above of at most
// maxInstanceIdLength characters. Throws Core::ArgumentException
// "Incorrect instance id: '<id>' ..." otherwise.
void CheckInstanceIdFormat(const QString& id);

} // namespace ZolvaInstaller::DataModel
