/*
 * Collects the options and properties of one child process and turns them into its argument list.
 * The setters only fill two maps keyed by name, so a repeated call replaces the earlier value.
 * Nothing is formatted until GetArguments walks the maps, and Build makes one line of text from
 * its result.
 */
#include "core/commandline/command_line_builder.h"

#include "core/commandline/command_line_option_names.h"
#include "core/commandline/option_arguments_p.h"
#include "core/version.h"

#include <QSet>

namespace ZolvaInstaller::Core::CommandLine {

namespace {

// The options the builders write without a value. Every other option is
// written with its value, an empty one included.
bool IsFlag(const QString& name)
{
    // A new option without a value must be added here. GetArguments looks only at this set, so a
    // name missing from it is written with an empty value.
    static const QSet<QString> flags{Force, IgnoreErrors, Silent, CLI, SelfRemove, DetectDisplay, DetectOpenGl};
    return flags.contains(name);
}

} // namespace

void ICommandLineBuilder::SetOption(const QString& name, const QString& value)
{
    options.insert(name, value);
}

// Stores an empty value but no mark that this is a flag; the name must also be known to IsFlag.
void ICommandLineBuilder::SetFlag(const QString& name)
{
    options.insert(name, QString());
}

void ICommandLineBuilder::SetLogDir(const QString& dir)
{
    // The back end takes a given but empty log folder as a choice made (and
    // then never uses the log folder its manifest asks for): no folder, no
    // option.
    if (dir.isEmpty()) {
        // Also drops a folder that an earlier call has set.
        options.remove(LogDir);
        return;
    }
    SetOption(LogDir, dir);
}

void ICommandLineBuilder::SetVersionedId(const QString& idOption, const QString& versionOption,
                                         const QString& languageOption, const QString& id, const Version& version,
                                         const QString& language)
{
    SetOption(idOption, id);
    SetOption(versionOption, version.ToString());
    if (!language.isEmpty()) {
        SetOption(languageOption, language);
    }
}

void ICommandLineBuilder::SetProduct(const QString& id, const Version& version, const QString& language)
{
    SetVersionedId(ProductId, ProductVersion, ProductLanguage, id, version, language);
}

void ICommandLineBuilder::AppendProperty(const QString& name, const QString& value)
{
    properties.insert(name, value);
}

void ICommandLineBuilder::SetAction(const QString& action)
{
    SetOption(Action, action);
}

void ICommandLineBuilder::SetInstallDir(const QString& dir, const QString& id)
{
    SetOption(InstallDir, dir);
    if (!id.isEmpty()) {
        SetOption(InstallDirId, id);
    }
}

void ICommandLineBuilder::SetDownloadCache(const QString& dir)
{
    SetOption(DownloadCache, dir);
}

QStringList ICommandLineBuilder::GetArguments(bool quoteProperties) const
{
    QStringList arguments;
    for (auto option = options.cbegin(); option != options.cend(); ++option) {
        AppendOptionArguments(arguments, option.key(), option.value(), IsFlag(option.key()));
    }
    // One arg call fills both markers, so a property value that itself contains %1 or %2 stays as
    // it is. DIR with /opt/a gives DIR=/opt/a, or DIR="/opt/a" when quoted.
    const QString pairFormat = quoteProperties ? QStringLiteral("%1=\"%2\"") : QStringLiteral("%1=%2");
    for (auto property = properties.cbegin(); property != properties.cend(); ++property) {
        AppendOptionArguments(arguments, AdditionalProperty, pairFormat.arg(property.key(), property.value()), false);
    }
    return arguments;
}

// The text cannot be split back into arguments, because a blank inside an option value looks like
// a separator.
QString ICommandLineBuilder::Build() const
{
    return GetArguments(true).join(QLatin1Char(' '));
}

} // namespace ZolvaInstaller::Core::CommandLine
