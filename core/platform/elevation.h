#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::Core::Platform {

// Runs a program with administrator rights and tells how it ended. The
// program's standard input, output and error are those of the caller.
class IElevation {
public:
    virtual ~IElevation() = default;

    // Runs `program` with `arguments` in `workingDirectory`, after asking the
    // user for administrator rights with `prompt` where the system can show
    // one. Returns the program's exit code, or a non-zero code when the user
    // dismissed the request, was not authorised, the program could not start
    // or did not end normally.
    virtual int RunElevated(const QString& program, const QList<QString>& arguments, const QString& workingDirectory,
                            const QString& prompt) = 0;
};

// The elevation that LaunchProcess uses: the system's unless replaced.
IElevation& Elevation();
// Replaces it (tests install one that runs the program directly); null
// restores the system's.
void SetElevation(std::unique_ptr<IElevation> elevation);

// The system's elevation as an argument vector: the elevating tool, then
// what it runs. `environment` names the variables the program needs from
// this process (display, proxies), passed on as NAME=VALUE.
QList<QString> ElevationCommand(const QString& program, const QList<QString>& arguments,
                                const QString& workingDirectory, const QList<QString>& environment,
                                bool graphicalSession);

}  // namespace ZolvaInstaller::Core::Platform
