#pragma once

#include "datamodel/payload/payload.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

// Runs the programs and library functions that packages bring as custom
// actions. Nothing is started unless the file is a listed payload of the
// package with checksums and it, and every parameter that names a payload,
// match the manifest's checksums; that is checked before anything on disk is
// changed. Every failure is written to standard error and logged as an error,
// and reported as a result; nothing throws.
class CustomActionLauncher {
public:
    static constexpr int defaultWaitLimitMs = 2 * 60 * 60 * 1000;

    // Starts the program directly (no shell) with the parameters as its
    // arguments and waits for it, at most `waitLimitMs`; a program still
    // running then is killed. A program without execute permission gets it
    // for its owner for the run; its permissions are put back on every path.
    // The working directory is used when it names an existing folder. 0 when
    // the program ran and ended with code 0, otherwise 1; `output` receives
    // the program's merged output or a short failure text.
    static int LaunchExecutable(const QString& fileName, const QList<QString>& parameters,
                                const QString& workingDirectory, QString& output, const QString& payloadFolder,
                                const QList<DataModel::Payload>& payloads, int waitLimitMs = defaultWaitLimitMs);

    // Calls the library's function `int function(const char*)` (C linkage)
    // with the parameters joined by single blanks as UTF-8 text (an empty text
    // when there are none), in a helper process (LibraryActionHelper) that
    // loads a verified private copy. Returns what the function returned, or 1
    // when it could not be called or ended its process instead of returning.
    static int LaunchDynamicLibrary(const QString& fileName, const QString& function, const QList<QString>& parameters,
                                    const QString& payloadFolder, const QList<DataModel::Payload>& payloads);
};

} // namespace ZolvaInstaller::Core::Utils
