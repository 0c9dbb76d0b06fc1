/*
 * Declares the keys under which the back end's texts are looked up for translation.
 * QT_TRANSLATE_NOOP only marks a key for Qt's extraction tools and yields the literal unchanged,
 * so the translation happens when a text is shown. Being const char*, a key passed to
 * StandardErrorWriter::Message selects the overload that translates; a QString is written as it
 * stands. Keys with %1 and higher markers need their values filled in after translation.
 */
#pragma once

#include "core/user_visible_strings_base.h"

namespace ZolvaInstaller::Stowkeeper {

// The back end's own text keys; the shared ones come from the base.
class UserVisibleStrings : public Core::UserVisibleStringsBase {
public:
    // Help text of the back end's options.
    static constexpr const char* CommandLineHelpTextParamAction =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamAction]");
    // The help keys carry no markers, so their texts take no values.
    static constexpr const char* CommandLineHelpTextParamForce =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamForce]");
    static constexpr const char* CommandLineHelpTextParamSession =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamSession]");
    static constexpr const char* CommandLineHelpTextParamComponentManifest =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamComponentManifest]");
    static constexpr const char* CommandLineHelpTextParamComponentId =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamComponentId]");
    static constexpr const char* CommandLineHelpTextParamComponentVer =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamComponentVer]");
    static constexpr const char* CommandLineHelpTextParamComponentLang =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamComponentLang]");
    static constexpr const char* CommandLineHelpTextParamProductVer =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamProductVer]");
    static constexpr const char* CommandLineHelpTextParamProductLang =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamProductLang]");
    static constexpr const char* CommandLineHelpTextParamPackageId =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamPackageId]");
    static constexpr const char* CommandLineHelpTextParamPackageVer =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamPackageVer]");
    static constexpr const char* CommandLineHelpTextParamPackageCache =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamPackageCache]");
    static constexpr const char* CommandLineHelpTextParamInstallDirId =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamInstallDirId]");
    static constexpr const char* CommandLineHelpTextParamInstallerId =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamInstallerId]");
    static constexpr const char* CommandLineHelpTextParamInstallerCache =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineHelpTextParamInstallerCache]");

    // Why a step refused the package, naming what the user can look at.
    static constexpr const char* StepErrorPayloadMissing =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[StepErrorPayloadMissing|File[%1]]");
    // QString::arg fills the lowest marker first, so values go in as file, algorithm, expected,
    // found. With chained calls a file name containing "%2" would swallow the algorithm; a single
    // arg() call with all four values does not search inserted text again.
    static constexpr const char* StepErrorPayloadChecksumMismatch = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[StepErrorPayloadChecksumMismatch|File[%1]|Algorithm[%2]|Expected[%3]|Found[%4]]");
    static constexpr const char* StepErrorPayloadRefused =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[StepErrorPayloadRefused|File[%1]]");
    // There is one marker for all dependencies, so several names have to be joined into one text
    // first.
    static constexpr const char* StepErrorDependenciesMissing =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[StepErrorDependenciesMissing|Dependencies[%1]]");
    // For one file "a.txt" in "/opt/x" the untranslated key becomes
    // "[StepErrorForeignFiles|Folder[/opt/x]|Count[1]|Files[a.txt]]", so the values remain
    // readable without a translation.
    static constexpr const char* StepErrorForeignFiles = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[StepErrorForeignFiles|Folder[%1]|Count[%2]|Files[%3]]");

    // The command line could not be read at all.
    static constexpr const char* CommandLineErrorStepParsing =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineErrorStepParsing]");
};

} // namespace ZolvaInstaller::Stowkeeper
