#pragma once

#include "core/commandline/command_line_parser_base.h"

#include <QString>

namespace ZolvaInstaller::Core::CommandLine {

// What the back end is asked to do with its package.
enum class RequestedAction : int {
    None = 0, // no action word, or one the back end does not know
    Install = 1,
    Repair = 2,
    Remove = 3,
    Unregister = 4,
    CompleteSession = 5,
};

// The back end's command line: its options on top of the base parser's, the
// action word and one check that an action was asked for and, except for
// completing a session, for which product.
class StowkeeperCommandLineParser : public CommandLineParserBase {
public:
    static const QString Action;
    static const QString Force;
    static const QString Session;
    static const QString ComponentManifest;
    static const QString ComponentId;
    static const QString ComponentVersion;
    static const QString ComponentLanguage;
    static const QString ProductId;
    static const QString ProductVersion;
    static const QString ProductLanguage;
    static const QString PackageId;
    static const QString PackageVersion;
    static const QString DownloadCache;
    static const QString InstallDir;
    static const QString InstallDirId;
    // Named and described, but not an option of the back end: the parser
    // ignores it like any unknown option.
    static const QString DownloadDir;
    static const QString InstallerId;
    static const QString InstallerCache;
    static const QString Instance;

    StowkeeperCommandLineParser();
    ~StowkeeperCommandLineParser() override;

    // The action of the "action" option; None when it is absent.
    RequestedAction GetAction() const;
    // Exact, case-sensitive; None for any other word.
    RequestedAction parseAction(const QString& word) const;

private:
    bool ValidateAction(const QString& value, QString& error) const;
};

} // namespace ZolvaInstaller::Core::CommandLine
