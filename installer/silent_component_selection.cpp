// The silent run's choices for the loaded graph: the components of the
// "components" option and the IDE integration given as properties.
#include "core/core_constants.h"
#include "core/log/log.h"
#include "core/utils/console_writer.h"
#include "datamodel/enum_texts.h"
#include "installclient/engine/component_data.h"
#include "installclient/facade/i_installer.h"
#include "installer/console_print.h"
#include "installer/install_executor_silent.h"
#include "installer/user_visible_strings.h"

#include <array>
#include <optional>
#include <utility>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Selection = Core::CommandLine::ComponentsSelection;

namespace {

// The year and the properties that switch its integration, in the order
// they are applied.
struct VisualStudioYear {
    const char* year;
    // Both are references, so a string named in the table has to live as long as the table, which
    // is static.
    const QString& integration;
    const QString& buildToolsIntegration;
};

const std::array<VisualStudioYear, 3>& VisualStudioYears()
{
    static const std::array<VisualStudioYear, 3> years{{
        {"2017", Core::visualStudio2017NeedIntegration, Core::visualStudio2017BuildToolsNeedIntegration},
        {"2019", Core::visualStudio2019NeedIntegration, Core::visualStudio2019BuildToolsNeedIntegration},
        {"2022", Core::visualStudio2022NeedIntegration, Core::visualStudio2022BuildToolsNeedIntegration},
    }};
    return years;
}

// "1" selects, "0" deselects; anything else leaves the choice alone.
std::optional<bool> Switch(const QMultiMap<QString, QString>& properties, const QString& name)
{
    // When a property was given more than once, the map yields the value inserted last.
    const auto found = properties.constFind(name);
    if (found == properties.cend()) {
        return std::nullopt;
    }
    if (found.value() == QLatin1String("1")) {
        return true;
    }
    if (found.value() == QLatin1String("0")) {
        return false;
    }
    return std::nullopt;
}

} // namespace

// Applies the "components" option to the graph and returns false when the run should not go on
// with the selection. It also fills askedComponents, which TellComponentsLeftOut reads, so it has
// to run before that one.
bool InstallExecutorSilent::SetComponentsToInstall()
{
    if (!parser->IsSet(Parser::Components)) {
        Log::LogInfo("<Installer> No components set, select default components");
        return true;
    }
    const Selection selection = parser->ParseComponentsParameter(parser->GetValue(Parser::Components));
    QList<QString> notFound;
    bool selected = true;
    switch (selection.type) {
    case Selection::All:
    case Selection::AllWithChanges:
        Log::LogInfo("<Installer> Select all components");
        // Everything is selected first and the listed ids are added on top; in the other order the
        // list would have nothing to add to.
        installer->SelectAllComponents(true);
        if (selection.type == Selection::AllWithChanges) {
            selected = installer->AddComponentsByList(selection.components, notFound);
        }
        break;
    case Selection::Default:
    // The defaults are taken to be selected in the loaded graph already, so plain "default" calls
    // nothing on the installer and only listed additions change it.
    case Selection::DefaultWithChanges:
        Log::LogInfo("<Installer> Select default components");
        if (selection.type == Selection::DefaultWithChanges) {
            selected = installer->AddComponentsByList(selection.components, notFound);
        }
        break;
    case Selection::List:
        Log::LogInfo("<Installer> Select components list");
        // Unlike the two cases above, the ids here are the whole selection and not an addition to
        // one.
        selected = installer->SelectComponentsByList(selection.components, notFound);
        break;
    default:
        // A value that could not be understood ends here, before any component is touched and
        // before askedComponents is set.
        Log::LogError("<Installer> Selection components value is incorrect");
        return false;
    }
    if (!selection.excludedComponents.isEmpty()) {
        // After "all" or "default" an id with "-" is taken and does nothing:
        // the user reads that those components are not left out.
        Log::LogWarning(QString("<Installer> Components marked for exclusion are not excluded: %1")
                            .arg(selection.excludedComponents.join(' ')));
        Print(InstallerStrings::SilentMessageExclusionsNotApplied, selection.excludedComponents.join(' '));
    }
    // Kept as the user wrote them, including ids that were not found, since the later check has to
    // start from what was asked for.
    askedComponents = selection.components;
    // The console message needs ids to name. A selection that failed without any is reported
    // through the return value alone.
    if (!selected && !notFound.isEmpty()) {
        QString text = InstallerStrings::Translate(InstallerStrings::SilentMessageFailSelectComponentsList);
        Core::Utils::ConsoleWriter::Error(text.arg(notFound.join(' ')), true);
    }
    return selected;
}

void InstallExecutorSilent::TellComponentsLeftOut() const
{
    // A component the user named that this machine does not let the run
    // take is left out, and the run goes on: the user reads which, and why.
    // Asked once the run's checks have decided, just before it starts.
    for (const auto& [id, state] : installer->DisabledAmong(askedComponents)) {
        Log::LogWarning(
            QString("<Installer> The component '%1' was asked for and is disabled (%2): it is not installed.")
                .arg(id)
                .arg(int(state)));
        // The log line above carries the state as a number, while the console gives a reason.
        // Every state without a case of its own is told as a missing prerequisite, so a new state
        // needs a case here if that reason does not fit it.
        switch (state) {
        case DisableState::disabledByInstallCondition:
            Print(InstallerStrings::SilentMessageLeftOutByInstallCondition, id);
            break;
        case DisableState::disabledByDowngrade:
            Print(InstallerStrings::SilentMessageLeftOutByDowngrade, id);
            break;
        default:
            Print(InstallerStrings::SilentMessageLeftOutByPrerequisite, id);
            break;
        }
    }
}

// Passes on the properties it knows and ignores the others. A property that is absent causes no
// call, which leaves the installer's own choice as it is.
void InstallExecutorSilent::ProcessCustomProperties()
{
    const QMultiMap<QString, QString>& properties = parser->GetAdditionalParameters();
    if (properties.isEmpty()) {
        return;
    }
    for (const VisualStudioYear& year : VisualStudioYears()) {
        // The condition asks whether there is a value, not whether it is true. "0" gives an
        // optional holding false, so the call is made and deselects that year; "yes" gives none,
        // and the year stays as it was.
        if (const std::optional<bool> on = Switch(properties, year.integration)) {
            installer->SetVisualStudioVersionSelected(Core::Version(QString::fromLatin1(year.year)), *on);
        }
    }
    // A second pass over the same table, so that the integrations of all years are set before the
    // first one for the build tools.
    for (const VisualStudioYear& year : VisualStudioYears()) {
        if (const std::optional<bool> on = Switch(properties, year.buildToolsIntegration)) {
            installer->SetVisualStudioBuildToolsVersionSelected(Core::Version(QString::fromLatin1(year.year)), *on);
        }
    }
    if (const auto source = properties.constFind(Core::eclipseUserSelectionVariableName); source != properties.cend()) {
        const DataModel::EclipseSource eclipse = DataModel::StringToEclipseSource(source.value());
        installer->SetEclipseSource(eclipse);
        // The path counts only together with the custom source; given with another source it is
        // not read. Without a path the source stays custom and the run goes on with a warning.
        if (eclipse == DataModel::EclipseSource::custom) {
            if (const auto path = properties.constFind(Core::eclipsePathVariableName); path != properties.cend()) {
                installer->SetEclipsePath(path.value());
            } else {
                Log::LogWarning("Path to external Eclipse is not specified.");
            }
        }
    }
    // No property names the source here: giving a path is itself the choice of a custom Xcode, so
    // both are set together.
    if (const auto path = properties.constFind(Core::xcodePathVariableName); path != properties.cend()) {
        installer->SetXCodePath(path.value());
        installer->SetXCodeSource(DataModel::XCodeSource::custom);
    }
}

} // namespace ZolvaInstaller::InstallClient
