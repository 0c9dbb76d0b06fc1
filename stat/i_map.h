#pragma once

#include <QMap>
#include <QString>

namespace ZolvaInstaller::Core::Stat {

// Turns the registered fields into the fields of the event.
class IMap {
public:
    virtual QMap<QString, QString> Map(const QMap<QString, QString>& fields) = 0;

protected:
    ~IMap() = default;
};

} // namespace ZolvaInstaller::Core::Stat
