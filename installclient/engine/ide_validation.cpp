/*
 * Checks the Eclipse and Xcode paths a user may choose and turns each refusal into a translated
 * reason. The checks run from the coarsest to the finest and stop at the first failure, so a
 * caller gets one reason at a time. For Xcode the folder layout is checked first, then the version
 * is read from the property list and matched against the supported ranges. Success empties the
 * error text, so an old reason does not linger.
 */
#include "installclient/engine/ide_validation.h"

#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/platform/property_list.h"
#include "core/user_visible_strings_base.h"
#include "core/version.h"

#include <QFileInfo>

#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

using Core::UserVisibleStringsBase;

namespace {

// QT_TRANSLATE_NOOP only marks the literals for extraction and leaves them unchanged; the lookup
// happens in Refuse, which also fills in %1 with a path or a version.
constexpr const char* EclipseErrorPathNotFound = QT_TRANSLATE_NOOP("UserVisibleStrings", "[EclipseErrorPathNotFound|Path[%1]]");
constexpr const char* EclipseErrorPathNotEclipseFile = QT_TRANSLATE_NOOP("UserVisibleStrings", "[EclipseErrorPathNotEclipseFile|Path[%1]]");
constexpr const char* EclipseErrorPathNotExecutable = QT_TRANSLATE_NOOP("UserVisibleStrings", "[EclipseErrorPathNotExecutable|Path[%1]]");
constexpr const char* XcodeErrorNoApplicationContents = QT_TRANSLATE_NOOP("UserVisibleStrings", "[XcodeErrorNoApplicationContents|Path[%1]]");
constexpr const char* XcodeErrorNotReadApplicationContents = QT_TRANSLATE_NOOP("UserVisibleStrings", "[XcodeErrorNotReadApplicationContents|Path[%1]]");
constexpr const char* XcodeErrorNoApplicationPlist = QT_TRANSLATE_NOOP("UserVisibleStrings", "[XcodeErrorNoApplicationPlist|Path[%1]]");
constexpr const char* XcodeErrorNotReadApplicationPlist = QT_TRANSLATE_NOOP("UserVisibleStrings", "[XcodeErrorNotReadApplicationPlist|Path[%1]]");
constexpr const char* XcodeErrorNotReadVersion = QT_TRANSLATE_NOOP("UserVisibleStrings", "[XcodeErrorNotReadVersion|Path[%1]]");
constexpr const char* XcodeErrorNotSupportedVersion = QT_TRANSLATE_NOOP("UserVisibleStrings", "[XcodeErrorNotSupportedVersion|Version[%1]]");

// Root may run a file that has any execute bit.
bool IsExecutableFile(const QFileInfo& file)
{
    if (file.isExecutable()) {
        return true;
    }
    return ::geteuid() == 0 &&
           (file.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

// The fixed false lets a bool check set its reason and fail in one statement; ValidateXcode
// ignores it and returns an empty string instead.
bool Refuse(QString& error, const char* key, const QString& value)
{
    error = UserVisibleStringsBase::Translate(key).arg(value);
    return false;
}

} // namespace

bool ValidateEclipsePath(const QString& path, QString& error)
{
    const QFileInfo file(path);
    // QFileInfo follows symbolic links, so a link whose target is gone counts as not found.
    if (!file.exists()) {
        return Refuse(error, EclipseErrorPathNotFound, path);
    }
    // Only the last part of the path is compared: "/opt/eclipse/run" is refused because its file
    // name is "run", while a file "/opt/Eclipse" gets through to the next check.
    if (!file.isFile() || !file.fileName().contains("eclipse", Qt::CaseInsensitive)) {
        return Refuse(error, EclipseErrorPathNotEclipseFile, path);
    }
    if (!IsExecutableFile(file)) {
        return Refuse(error, EclipseErrorPathNotExecutable, path);
    }
    error.clear();
    return true;
}

bool ValidateXcodePath(const QString& path, QString& error)
{
    const QString contents = path + "/Contents";
    const unsigned char contentsCheck = Core::IO::CheckPath(contents);
    // Missing is tested before unreadable, so a result with both bits set is reported as missing.
    if (contentsCheck & Core::IO::PathMissing) {
        return Refuse(error, XcodeErrorNoApplicationContents, path);
    }
    if (contentsCheck & Core::IO::PathNotReadable) {
        return Refuse(error, XcodeErrorNotReadApplicationContents, path);
    }
    const unsigned char plistCheck = Core::IO::CheckPath(contents + "/version.plist");
    if (plistCheck & Core::IO::PathMissing) {
        return Refuse(error, XcodeErrorNoApplicationPlist, path);
    }
    if (plistCheck & Core::IO::PathNotReadable) {
        return Refuse(error, XcodeErrorNotReadApplicationPlist, path);
    }
    error.clear();
    return true;
}

QString ReadXcodeVersion(const QString& plistPath)
{
    // A failed read and an empty value both end as empty text, which ValidateXcode reports with
    // one reason.
    return Core::Platform::ReadPropertyListString(plistPath, "CFBundleShortVersionString").value_or(QString());
}

QString ValidateXcode(const QString& path, const QList<Core::VersionRange>& supportedVersions, QString& error)
{
    if (!ValidateXcodePath(path, error)) {
        return {};
    }
    const QString plist = path + "/Contents/version.plist";
    const QString text = ReadXcodeVersion(plist);
    bool supported = false;
    try {
        // The empty test comes first, so no Version is built from empty text. Empty text leaves
        // the flag false and must be handled before the unsupported case below, or it would be
        // reported as an unsupported version with no number.
        supported = !text.isEmpty() && Core::VersionRange::MatchVersionRange(Core::Version(text), supportedVersions);
    } catch (const Core::CoreException&) {
        Refuse(error, XcodeErrorNotReadVersion, plist);
        return {};
    }
    if (text.isEmpty()) {
        Refuse(error, XcodeErrorNotReadVersion, plist);
        return {};
    }
    if (!supported) {
        Refuse(error, XcodeErrorNotSupportedVersion, text);
        return {};
    }
    error.clear();
    return text;
}

} // namespace ZolvaInstaller::InstallClient
