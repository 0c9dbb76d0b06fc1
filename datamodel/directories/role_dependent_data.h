#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {

// Whether the process installs for the whole machine (it has administrator
// rights) rather than for the current user. Asked once per process; later
// changes of the rights are not seen.
bool InstallsPerMachine();

// A value that differs between an installation for all users (per machine)
// and one for the current user only, such as a path template.
template <class T> class RoleDependentData {
public:
    void SetPerMachine(const T& value) { perMachine = value; }
    void SetPerUser(const T& value) { perUser = value; }

    T GetPerMachine() const { return perMachine; }
    T GetPerUser() const { return perUser; }
    // The value for the role this process runs in.
    T GetCurrent() const { return InstallsPerMachine() ? perMachine : perUser; }

private:
    T perMachine{};
    T perUser{};
};

} // namespace ZolvaInstaller::DataModel
