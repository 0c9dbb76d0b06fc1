#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace ZolvaInstaller::Testing {

// Sets (or, with a null value, removes) an environment variable for the
// life of the object, then restores it.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const char* value) : name(name), had(qEnvironmentVariableIsSet(name))
    {
        old = qgetenv(name);
        if (value) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    ~EnvironmentOverride()
    {
        if (had) {
            qputenv(name, old);
        } else {
            qunsetenv(name);
        }
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name;
    bool had;
    QByteArray old;
};

} // namespace ZolvaInstaller::Testing
