#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Core {
class Version;
}

namespace ZolvaInstaller::Core::CommandLine {

// Composes the argument vector of a child process, for one launch. Options
// come first, then the properties, each sorted by name, so the result never
// depends on the order of the setter calls. The vector goes to the child
// unchanged; nothing is quoted for a shell.
class ICommandLineBuilder {
public:
    // The folder is written only when it is not empty.
    void SetLogDir(const QString& dir);
    // The language is written only when it is not empty.
    void SetProduct(const QString& id, const Version& version, const QString& language);
    // One "--property NAME=VALUE" pair; a second call with the name replaces the value.
    void AppendProperty(const QString& name, const QString& value);
    void SetAction(const QString& action);
    // The id is written only when it is not empty.
    void SetInstallDir(const QString& dir, const QString& id);
    void SetDownloadCache(const QString& dir);

    // With `quoteProperties` each property value is wrapped in double quotes
    // (for display); launches pass false.
    QStringList GetArguments(bool quoteProperties) const;
    // The quoted arguments joined by single blanks.
    QString Build() const;

protected:
    void SetOption(const QString& name, const QString& value);
    void SetFlag(const QString& name);
    // An id, its version text and, unless empty, its language.
    void SetVersionedId(const QString& idOption, const QString& versionOption, const QString& languageOption,
                        const QString& id, const Version& version, const QString& language);

private:
    // Long option name -> value; a flag has the empty value.
    QMap<QString, QString> options;
    QMap<QString, QString> properties;
};

} // namespace ZolvaInstaller::Core::CommandLine
