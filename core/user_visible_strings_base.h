#pragma once

#include <QString>
#include <QtGlobal>

namespace ZolvaInstaller::Core {

// Every text a user reads is a key literal in square brackets that names the
// message and lists its values, e.g. "[SilentMessageFailLoadPackage|Path[%1]]".
// The literal is the source text of its translation in the context
// "UserVisibleStrings"; without a translation the literal itself is shown.
// Callers fill the %1, %2, ... markers of the result with QString::arg.
//
// Subsystems keep their own literals as named constants; the ones the core
// shows itself are declared here.
class UserVisibleStringsBase {
public:
    static constexpr const char* translationContext = "UserVisibleStrings";

    // The translation of `literal`, or the literal itself when the installed
    // translators have none (a warning is logged on every such call).
    static QString Translate(const char* literal);

    // Whether `literal` has the key syntax and numbers its markers 1, 2, 3, ...
    // Explains a refusal in the log.
    static bool isValidLiteral(const char* literal);

    // Whether `text`, a translation of `literal`, uses exactly the markers 1 to
    // n, n being the number of "%" characters in the literal. Explains a
    // refusal in the log.
    static bool hasValidPlaceMarkers(const char* literal, const QString& text);

    // Descriptions of version ranges.
    static constexpr const char* VersionRangeExactVersion =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[VersionRangeExactVersion|Version[%1]]");
    static constexpr const char* VersionRangeMaximalVersionInclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[VersionRangeMaximalVersionInclusive|MaximalVersion[%1]]");
    static constexpr const char* VersionRangeMaximalVersionExclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[VersionRangeMaximalVersionExclusive|MaximalVersion[%1]]");
    static constexpr const char* VersionRangeMinimalVersionInclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[VersionRangeMinimalVersionInclusive|MinimalVersion[%1]]");
    static constexpr const char* VersionRangeMinimalVersionExclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[VersionRangeMinimalVersionExclusive|MinimalVersion[%1]]");
    static constexpr const char* VersionRangeExactRangeInclusive = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[VersionRangeExactRangeInclusive|MinimalVersion[%1]|MaximalVersion[%2]]");
    static constexpr const char* VersionRangeExactRangeExclusive = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[VersionRangeExactRangeExclusive|MinimalVersion[%1]|MaximalVersion[%2]]");
    static constexpr const char* VersionRangeExactRangeMinimalVersionInclusiveMaximalVersionExclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings",
                          "[VersionRangeExactRangeMinimalVersionInclusiveMaximalVersionExclusive|MinimalVersion[%1]|"
                          "MaximalVersion[%2]]");
    static constexpr const char* VersionRangeExactRangeMinimalVersionExclusiveMaximalVersionInclusive =
        QT_TRANSLATE_NOOP("UserVisibleStrings",
                          "[VersionRangeExactRangeMinimalVersionExclusiveMaximalVersionInclusive|MinimalVersion[%1]|"
                          "MaximalVersion[%2]]");
};

} // namespace ZolvaInstaller::Core
