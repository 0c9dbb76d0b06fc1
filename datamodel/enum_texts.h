#pragma once

#include "datamodel/datamodel_enums.h"

#include <QHash>
#include <QString>

// The text forms of the data model's enumerations. The tables are filled
// before main and only read afterwards, so any thread may use them. Unknown
// texts and values throw Core::CoreException; the caller decides what a
// failed conversion means.
namespace ZolvaInstaller::DataModel {

class ManifestTypeMapper {
public:
    static const QHash<QString, ManifestType> strToManifestTypeMapping;
    // Exact, case-sensitive.
    static ManifestType FromString(const QString& text);
    static QString ToString(ManifestType value);
};

class ExecutionTypeMapper {
public:
    static const QHash<QString, ExecutionType> strToExecutionTypeMapping;
    // Exact, case-sensitive.
    static ExecutionType FromString(const QString& text);
    static QString ToString(ExecutionType value);
};

class FileSystemTypeMapper {
public:
    static const QHash<QString, FileSystemType> strToFileSystemTypeMapping;
    // Any letter case.
    static FileSystemType FromString(const QString& text);
    static QString ToString(FileSystemType value);
};

class DependencyTypeMapper {
public:
    static const QHash<QString, DependencyType> strToDependencyTypeMapping;
    // Any letter case.
    static DependencyType FromString(const QString& text);
    static QString ToString(DependencyType value);
};

// Used with Core::EnumToString and Core::StringToEnum.
extern const QHash<QString, InstallationState> installationStateMap;
extern const QHash<QString, EclipsePluginTarget> eclipsePluginTargetMap;

// The user's Eclipse and Xcode choice as text and back. These never fail:
// anything unknown is "none".
QString EclipseSourceToString(const EclipseSource& source);
QString XCodeSourceToString(const XCodeSource& source);
EclipseSource StringToEclipseSource(const QString& text);
XCodeSource StringToXCodeSource(const QString& text);

} // namespace ZolvaInstaller::DataModel
