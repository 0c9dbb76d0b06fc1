/*
 * Holds option names as constants, without any logic. The command line builder uses them as keys
 * and the installer's parser copies many of them for its own options, so a change here alters both
 * what is written and what is read. Being inline, each constant is one object shared by all units
 * that include it.
 */
#pragma once

#include <QString>

namespace ZolvaInstaller::Core::CommandLine {

// Option names (without dashes) that the installer writes onto the command
// lines of its child processes. The back end reads its options under the same
// names, so these texts are part of the wire form between the two programs.
inline const QString Help = QStringLiteral("help");
inline const QString LogDir = QStringLiteral("log-dir");
// Has the same text as InstallAction below. A builder keys its map by the text, so the two would
// share one entry.
inline const QString Action = QStringLiteral("action");
// Whether a name takes a value is not recorded here; IsFlag in the builder lists force and the six
// others that are written without one.
inline const QString Force = QStringLiteral("force");
inline const QString Session = QStringLiteral("session");
inline const QString ComponentManifest = QStringLiteral("component-manifest");
inline const QString ComponentId = QStringLiteral("component-id");
inline const QString ComponentVersion = QStringLiteral("component-ver");
inline const QString ComponentLanguage = QStringLiteral("component-lang");
// SetProduct writes these three together and leaves out the language when it is empty. The texts
// end in "ver" and "lang", unlike the names of the constants.
inline const QString ProductId = QStringLiteral("product-id");
inline const QString ProductVersion = QStringLiteral("product-ver");
inline const QString ProductLanguage = QStringLiteral("product-lang");
inline const QString PackageId = QStringLiteral("package-id");
inline const QString PackageVersion = QStringLiteral("package-ver");
inline const QString InstallDir = QStringLiteral("install-dir");
// Goes with install-dir: SetInstallDir adds it only when an id is given.
inline const QString InstallDirId = QStringLiteral("install-dir-id");
inline const QString InstallerId = QStringLiteral("installer-id");
inline const QString InstallerCache = QStringLiteral("installer-cache");
// Its value is a whole NAME=VALUE pair, so the option is repeated, once for each property.
inline const QString AdditionalProperty = QStringLiteral("property");
inline const QString Config = QStringLiteral("config");
inline const QString ElevationHandoverOption = QStringLiteral("elevation-handover");
inline const QString UpdateHandoverOption = QStringLiteral("update-handover");
inline const QString Silent = QStringLiteral("silent");
inline const QString CLI = QStringLiteral("cli");
inline const QString SelfRemove = QStringLiteral("self-remove");
inline const QString DetectDisplay = QStringLiteral("detect-display");
inline const QString DetectOpenGl = QStringLiteral("detect-opengl");
inline const QString PackagePath = QStringLiteral("package-path");
inline const QString Eula = QStringLiteral("eula");
inline const QString InstallAction = QStringLiteral("action");
inline const QString DownloadCache = QStringLiteral("download-cache");
inline const QString Components = QStringLiteral("components");
inline const QString IgnoreErrors = QStringLiteral("ignore-errors");
inline const QString ZolvaSWImprovementProgramConsent = QStringLiteral("zolva-sw-improvement-program-consent");
inline const QString ShowZolvaSWImprovementProgramConsent = QStringLiteral("show-zolva-sw-improvement-program-consent");
inline const QString ContinueWithOptionalError = QStringLiteral("continue-with-optional-error");
inline const QString Instance = QStringLiteral("instance");

} // namespace ZolvaInstaller::Core::CommandLine
