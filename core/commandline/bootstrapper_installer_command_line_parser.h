#pragma once

#include "core/commandline/command_line_parser_base.h"
#include "core/commandline/installer_option_values.h"
#include "core/core_enums.h"

#include <QStringList>

#include <functional>

namespace ZolvaInstaller::Core::CommandLine {

// The installer's command line: its option table, the order of its help text,
// the validators of its values and the parsers of those values.
class BootstrapperInstallerCommandLineParser : public CommandLineParserBase {
public:
    static const QString Silent;
    static const QString CLI;
    static const QString DownloadURLReplacement;
    static const QString SelfRemove;
    static const QString InstallDir;
    static const QString DownloadDir;
    static const QString DetectDisplay;
    static const QString DetectOpenGl;
    static const QString ProductId;
    static const QString ProductVersion;
    static const QString ProductLanguage;
    static const QString Proxy;
    static const QString PackagePath;
    static const QString Eula;
    static const QString InstallAction;
    static const QString DownloadCache;
    static const QString Components;
    static const QString ZolvaSWImprovementProgramConsent;
    static const QString ShowZolvaSWImprovementProgramConsent;
    static const QString ContinueWithOptionalError;
    static const QString ListInstances;
    static const QString ListProducts;
    static const QString ListComponents;
    static const QString Instance;

    BootstrapperInstallerCommandLineParser();
    ~BootstrapperInstallerCommandLineParser() override;

    // The options that a product update started from this run receives, as
    // "--name" followed by the value unless it is empty.
    QStringList GetUpdateModeParametersList() const;

    // Value parsers. None of them fails: a bad value gives InstallMode::None,
    // EulaAcceptCode::None, YesNoParameter::None, the Invalid selection, an
    // empty host or an empty list. Words are matched exactly.
    InstallMode ParseAction(const QString& value) const;
    EulaAcceptCode ParseEulaAcceptance(const QString& value) const;
    YesNoParameter ParseYesNoParameterValue(const QString& value) const;
    // "all", "default", or ids joined by ':'; with "all" or "default" among
    // them, "-id" excludes and "+id" adds.
    ComponentsSelection ParseComponentsParameter(const QString& value) const;
    // [scheme://][user[:password]@]host[:port], the port from 1 to 65535.
    ProxySettings ParseProxy(QString value) const;
    // Texts joined by '*', read in pairs; an odd number of texts is invalid.
    DownloadUrlReplacements ParseDownloadURLReplacement(QString value) const;

private:
    void SetPropertiesDefinitions();
    void SetParamtersValidators();

    std::function<bool(QString, QString&)> YesNoCallBackValidatorFunction;
};

} // namespace ZolvaInstaller::Core::CommandLine
