#pragma once

#include <QString>

// The fixed text formats that data-model setters enforce. Each format must
// match the whole text: nothing may follow it, not even a line feed.
namespace ZolvaInstaller::DataModel::TextFormat {

// Letters, digits and "{", "}", ".", "_", "-"; "." and ".." are not ids,
// since ids become folder names.
bool IsId(const QString& text);
// A braced GUID such as {0A1B2C3D-0000-1111-2222-333344445555}, any case.
bool IsGuid(const QString& text);
// Letters and digits.
bool IsChecksumValue(const QString& text);
// Letters, digits and ".", "_", "-" (no braces).
bool IsProductTag(const QString& text);
// Debian package names: letters, digits and ".", "+", "-".
bool IsDebName(const QString& text);
// RPM package names: letters, digits and ".", "_", "+", "-".
bool IsRpmName(const QString& text);

// Throws Core::LogicErrorException with `reason` followed by `text` unless
// `valid`.
void Require(bool valid, const char* reason, const QString& text);

// The checks that several classes share, with their reasons.
void CheckProductTag(const QString& tag);
void CheckDebName(const QString& name);
void CheckRpmName(const QString& name);
void CheckMsiProductCode(const QString& code);
void CheckMsiUpgradeCode(const QString& code);
void CheckMsiComponentCode(const QString& code);

} // namespace ZolvaInstaller::DataModel::TextFormat
