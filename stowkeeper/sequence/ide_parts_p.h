#pragma once

#include <QString>

#include <functional>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}
namespace ZolvaInstaller::DataModel {
class Eclipse;
}
namespace ZolvaInstaller::Stowkeeper {
class DataManager;
}

namespace ZolvaInstaller::Stowkeeper::Sequence {

// The values an IDE step read: empty for an IDE that was skipped.
struct IDEParts {
    QString xcodeVersion;
    QString eclipsePath;
};

// One tool call of an IDE step and the error line (with %1 for the value)
// logged when it returns other than 0.
struct IDETool {
    std::function<int(const QString&)> run;
    QString failure;
};

// Reads "XcodeVersion" and then "EclipsePath" from the variables and runs
// the tool for each that is set, Xcode first; an unset one is logged as
// skipped for the step. Neither a failure nor an exception of one part
// stops the other, and nothing is thrown.
IDEParts RunIDEParts(const QString& stepName, MetaVariables::MetaVariablesManager& variables, const IDETool& xcode,
                     const IDETool& eclipse);

// A copy of the Eclipse block of the run's package (empty without one).
DataModel::Eclipse EclipseBlockOf(const DataManager& data);

// The run's registration of an Xcode link: the package and its installation
// folder; empty without a package.
QString XcodeRegistrantOf(const DataManager& data);

} // namespace ZolvaInstaller::Stowkeeper::Sequence
