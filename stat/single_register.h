#pragma once

#include <QMap>
#include <QString>

namespace ZolvaInstaller::Core::Stat {

// The process-wide table of named text fields that parts of the installer
// fill during a run for the usage event. Writers run at distinct moments of a
// run (start-up, payload collection, after the run), so it has no lock.
class SingleRegister {
public:
    static SingleRegister& Get();

    // Sets the field, replacing an earlier value.
    void RegField(const QString& name, const QString& value);
    const QMap<QString, QString>& GetFields() const { return fields; }

    SingleRegister(const SingleRegister&) = delete;
    SingleRegister& operator=(const SingleRegister&) = delete;

private:
    SingleRegister() = default;

    QMap<QString, QString> fields;
};

} // namespace ZolvaInstaller::Core::Stat
