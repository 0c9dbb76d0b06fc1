/*
 * Builds the wizard's page sequence and carries the IDE integration settings between the GUI and
 * the installer. IDEPageState reduces the IDEs the installer reports to a single page state, and
 * each of the three sequence builders passes it to wizardStepsSource. Reads and writes of IDE
 * choices go to the installer through Ask, while the texts of the custom path errors are held here
 * and cleared with an ideSelectionChanged signal. When the user leaves the component page,
 * OnComponentSelectionMade has the integration data refreshed and reports through checkIdeFinished
 * once the answer arrives.
 */
#include "ui/data_presenter.h"

#include "core/log/log.h"
#include "core/version_range.h"
#include "installclient/facade/i_installer.h"
#include "ui/guarded_call.h"
#include "ui/prerequisites_controller.h"
#include "ui/user_visible_strings.h"

#include <QDir>

#include <algorithm>

namespace ZolvaInstaller::InstallClient::UI {

using Core::InstallMode;
using Core::Log;
using DataModel::IDEType;

namespace {

QStringList VersionTexts(const QList<Core::Version>& versions)
{
    QStringList texts;
    for (const Core::Version& version : versions) {
        texts.append(version.ToString());
    }
    return texts;
}

// An empty list still gives "<ul></ul>", so callers cannot test the text for emptiness to learn
// whether ranges exist; IsEclipseSupported and IsXCodeSupported look at the lists themselves.
QString RangesAsList(const QList<Core::VersionRange>& ranges)
{
    QString items;
    for (const Core::VersionRange& range : ranges) {
        items += QString("<li>%1</li>").arg(range.ToHumanReadableString());
    }
    return QString("<ul>%1</ul>").arg(items);
}

} // namespace

// --- Page sequences.

void DataPresenter::LogPageSequence() const
{
    // The names are read back from the model rather than from what was requested, so the log shows
    // the sequence in force even when building a new one failed.
    QStringList names;
    for (int row = 0; row < wizardStepsSource.rowCount(); ++row) {
        names.append(GetInstallerPageName(wizardStepsSource.GetPage(row)));
    }
    Log::LogInfo("Generated page sequence: {}", QString("[%1]").arg(names.join(',')));
}

// A mode the steps model has no sequence for keeps the sequence as it was.
void DataPresenter::ConfigurePageSequenceFromStartup(InstallMode mode)
{
    GuardedCall(owner, "ConfigurePageSequenceFromStartup",
                [&] { wizardStepsSource.SetStepsFromStartup(mode, IDEPageState()); });
    LogPageSequence();
}

void DataPresenter::ConfigurePageSequenceFromWelcome(InstallMode mode, bool isCustomInstall)
{
    // The flag is the inverse of isCustomInstall and is signalled only on a real change. For
    // example, a custom install while the flag is true compares true with false, stores false and
    // emits; a second custom install emits nothing.
    if (recommendedInstallation != !isCustomInstall) {
        recommendedInstallation = !isCustomInstall;
        emit isRecommendedInstallationChanged();
    }
    GuardedCall(owner, "ConfigurePageSequenceFromWelcome",
                [&] { wizardStepsSource.SetStepsFromWelcome(mode, isCustomInstall, IDEPageState()); });
    LogPageSequence();
}

void DataPresenter::ConfigurePageSequenceFromDashboard(InstallMode mode)
{
    // A sequence started from the dashboard never counts as a recommended installation, so the
    // flag is dropped before the pages are built.
    if (recommendedInstallation) {
        recommendedInstallation = false;
        emit isRecommendedInstallationChanged();
    }
    GuardedCall(owner, "ConfigurePageSequenceFromDashboard",
                [&] { wizardStepsSource.SetStepsFromDashboard(mode, IDEPageState()); });
    LogPageSequence();
}

// --- IDE integration, read side.

PageState DataPresenter::IDEPageState() const
{
    return Ask("IDEPageState", [this](IInstaller& target) {
        // An update has no IDE page whatever is available, so the IDE list is not even fetched.
        if (target.GetInstallMode() == InstallMode::Update) {
            return PageState::None;
        }
        const QStringList available = GetIDEIntegrationList();
        QStringList list = available;
        // Tells whether the IDE was listed and also removes its name from the list. What remains
        // after the three calls below are the IDEs without a check of their own, so the state of
        // the others has to be computed last.
        const auto take = [&list, &target](IDEType type) {
            const QString name = target.GetIDEName(type);
            const bool present = list.contains(name);
            list.removeAll(name);
            return present;
        };
        const PageState visualStudio = take(IDEType::VisualStudio) ? PageState::Normal : PageState::None;
        const PageState buildTools = take(IDEType::VisualStudioBuildTools) ? PageState::Normal : PageState::None;
        // The call to take stands on the left of && so that it runs in every case. With Eclipse
        // listed but not modifiable, its name is still removed; in the other order it would stay
        // in the list and turn the others state to Normal.
        const PageState eclipse =
            take(IDEType::Eclipse) && target.IsEclipseIntegrationModifiable() ? PageState::Normal : PageState::None;
        const PageState others = list.isEmpty() ? PageState::None : PageState::Normal;
        // Each arg call fills the lowest numbered marker still left, so the calls must follow the
        // order %1 to %5, although %5 comes first in the text.
        Log::LogInfo(QString("IDEs supported by package components: [%5]. Considering IDEs on the machine, should be "
                             "shown: VisualStudio=%1, VisualStudioBuildTools=%2, Eclipse=%3, Others=%4")
                         .arg(int(visualStudio))
                         .arg(int(buildTools))
                         .arg(int(eclipse))
                         .arg(int(others))
                         .arg(available.join(',')));
        // Works as "show the page if at least one group needs it", which requires None to order
        // below Normal in PageState. With only Visual Studio listed the states are Normal, None,
        // None, None, and the result is Normal.
        return std::max({visualStudio, buildTools, eclipse, others});
    });
}

bool DataPresenter::IsIDEIntegrationAvailable() const
{
    return IDEPageState() != PageState::None;
}

QStringList DataPresenter::GetIDEIntegrationList() const
{
    return Ask("GetIDEIntegrationList", [](IInstaller& target) {
        QStringList names;
        // The names come from GetIDEName, the same source that IDEPageState compares against, so
        // its matching by text holds.
        for (IDEType type : target.GetAvailableIDETypes()) {
            names.append(target.GetIDEName(type));
        }
        return names;
    });
}

QStringList DataPresenter::GetCompleteVisualStudioVersions() const
{
    return Ask("GetCompleteVisualStudioVersions",
               [](IInstaller& target) { return VersionTexts(target.GetCompleteVisualStudioVersions()); });
}

QStringList DataPresenter::GetIncompleteVisualStudioVersions() const
{
    return Ask("GetIncompleteVisualStudioVersions",
               [](IInstaller& target) { return VersionTexts(target.GetIncompleteVisualStudioVersions()); });
}

QStringList DataPresenter::GetMissingVisualStudioVersions() const
{
    return Ask("GetMissingVisualStudioVersions",
               [](IInstaller& target) { return VersionTexts(target.GetMissingVisualStudioVersions()); });
}

QStringList DataPresenter::GetCompleteVisualStudioBuildToolsVersions() const
{
    return Ask("GetCompleteVisualStudioBuildToolsVersions",
               [](IInstaller& target) { return VersionTexts(target.GetCompleteVisualStudioBuildToolsVersions()); });
}

// " a, b or c": the sorted versions, the last two joined by the
// translated conjunction.
QString DataPresenter::GetSupportedVisualStudioVersionsText() const
{
    return Ask("GetSupportedVisualStudioVersionsText", [](IInstaller& target) {
        // The three lists together make up the supported versions, whether an installation is
        // complete, incomplete or missing.
        QStringList all = VersionTexts(target.GetMissingVisualStudioVersions()) +
                          VersionTexts(target.GetCompleteVisualStudioVersions()) +
                          VersionTexts(target.GetIncompleteVisualStudioVersions());
        if (all.isEmpty()) {
            return QString();
        }
        // The strings are sorted, not Version objects, so the order is that of text comparison.
        std::sort(all.begin(), all.end());
        QString text = all.join(", ");
        // Only the last comma is replaced, and the space after it stays. "15, 16, 17" has its last
        // comma at position 6; with "or" as the conjunction it becomes "15, 16 or 17". A single
        // version has no comma and passes unchanged.
        const qsizetype lastComma = text.lastIndexOf(',');
        if (lastComma >= 0) {
            text.replace(lastComma, 1,
                         QString(" %1").arg(UserVisibleStrings::Translate(UserVisibleStrings::ConjunctionOr)));
        }
        // The leading space is part of the result, while the empty case above returns no space at
        // all, so the text can be appended directly to a sentence.
        return QString(" %1").arg(text);
    });
}

QString DataPresenter::GetVisualStudioName(const QString& version) const
{
    return Ask("GetVisualStudioName", [&version](IInstaller& target) { return target.GetVisualStudioName(version); });
}

QString DataPresenter::GetVisualStudioBuildToolsName(const QString& version) const
{
    return Ask("GetVisualStudioBuildToolsName",
               [&version](IInstaller& target) { return target.GetVisualStudioBuildToolsName(version); });
}

bool DataPresenter::IsVisualStudioVersionSelected(const QString& version) const
{
    return Ask("IsVisualStudioVersionSelected",
               [&version](IInstaller& target) { return target.IsVisualStudioVersionSelected(Core::Version(version)); });
}

bool DataPresenter::IsVisualStudioBuildToolsVersionSelected(const QString& version) const
{
    return Ask("IsVisualStudioBuildToolsVersionSelected", [&version](IInstaller& target) {
        return target.IsVisualStudioBuildToolsVersionSelected(Core::Version(version));
    });
}

bool DataPresenter::IsEmbeddedEclipseAvailable() const
{
    return Ask("IsEmbeddedEclipseAvailable", [](IInstaller& target) { return target.IsEmbeddedEclipseAvailable(); });
}

bool DataPresenter::IsEclipseSupported() const
{
    return Ask("IsEclipseSupported", [](IInstaller& target) {
        // Both conditions are needed: a package may list Eclipse versions while the integration
        // cannot be changed. IsValidIDESelection applies the same test.
        return !target.GetSupportedEclipseVersions().isEmpty() && target.IsEclipseIntegrationModifiable();
    });
}

bool DataPresenter::IsXCodeSupported() const
{
    return Ask("IsXCodeSupported", [](IInstaller& target) { return !target.GetSupportedXCodeVersions().isEmpty(); });
}

QString DataPresenter::GetSupportedEclipseVersions() const
{
    return Ask("GetSupportedEclipseVersions",
               [](IInstaller& target) { return RangesAsList(target.GetSupportedEclipseVersions()); });
}

QString DataPresenter::GetSupportedXcodeVersions() const
{
    return Ask("GetSupportedXcodeVersions",
               [](IInstaller& target) { return RangesAsList(target.GetSupportedXCodeVersions()); });
}

QString DataPresenter::GetEclipsePath() const
{
    return Ask("GetEclipsePath", [](IInstaller& target) { return target.GetEclipsePath(false); });
}

QString DataPresenter::GetXCodePath() const
{
    return Ask("GetXCodePath", [](IInstaller& target) { return target.GetXCodePath(); });
}

DataModel::EclipseSource DataPresenter::GetEclipseSource() const
{
    return Ask("GetEclipseSource", [](IInstaller& target) { return target.GetEclipseSource(); });
}

DataModel::XCodeSource DataPresenter::GetXCodeSource() const
{
    return Ask("GetXCodeSource", [](IInstaller& target) { return target.GetXCodeSource(); });
}

bool DataPresenter::IsValidIDESelection() const
{
    return Ask("IsValidIDESelection", [](IInstaller& target) {
        // Eclipse is judged only where it can be changed, so a custom source without a path cannot
        // block the user when the choice is not open to them.
        const bool eclipseSupported =
            !target.GetSupportedEclipseVersions().isEmpty() && target.IsEclipseIntegrationModifiable();
        // Only a custom source needs a path from the user. The path is read with the same argument
        // as in GetEclipsePath, so the check judges the value that the getter returns.
        if (eclipseSupported && target.GetEclipseSource() == DataModel::EclipseSource::custom &&
            target.GetEclipsePath(false).isEmpty()) {
            return false;
        }
        // Reached only when Eclipse raised no objection, so the Xcode answer can stand as the
        // final one.
        if (!target.GetSupportedXCodeVersions().isEmpty() &&
            target.GetXCodeSource() == DataModel::XCodeSource::custom) {
            return !target.GetXCodePath().isEmpty();
        }
        return true;
    });
}

// --- IDE integration, write side.

void DataPresenter::SetEclipsePath(const QString& value)
{
    // The old error belongs to the previous path. It is cleared before the new path is handed
    // over, so that an error raised by the new one is not wiped.
    customEclipseError.clear();
    emit ideSelectionChanged();
    QString path = QUrl(value).toLocalFile();
    if (path.isEmpty()) {
        path = QDir::toNativeSeparators(value);
    }
    Log::LogInfo(QString("Setting Eclipse path '%1' from UI").arg(path));
    Ask("SetEclipsePath", [&path](IInstaller& target) { target.SetEclipsePath(path); });
}

// A plain folder path is taken as it is, as for Eclipse.
void DataPresenter::SetXCodePath(const QString& value)
{
    customXcodeError.clear();
    emit ideSelectionChanged();
    QString path = QUrl(value).toLocalFile();
    if (path.isEmpty()) {
        path = QDir::toNativeSeparators(value);
    }
    Log::LogInfo(QString("Setting Xcode path '%1' from GUI").arg(path));
    Ask("SetXCodePath", [&path](IInstaller& target) { target.SetXCodePath(path); });
}

void DataPresenter::SetEclipseSource(DataModel::EclipseSource source)
{
    Ask("SetEclipseSource", [source](IInstaller& target) { target.SetEclipseSource(source); });
}

void DataPresenter::SetXCodeSource(DataModel::XCodeSource source)
{
    Ask("SetXCodeSource", [source](IInstaller& target) { target.SetXCodeSource(source); });
}

void DataPresenter::SetVisualStudioVersionSelected(const QString& version, bool selected)
{
    Ask("SetVisualStudioVersionSelected", [&version, selected](IInstaller& target) {
        // The text is parsed into a Core::Version inside the lambda, so a failure to parse it
        // arises within Ask like a failure of the installer.
        target.SetVisualStudioVersionSelected(Core::Version(version), selected);
    });
}

void DataPresenter::SetVisualStudioBuildToolsVersionSelected(const QString& version, bool selected)
{
    Ask("SetVisualStudioBuildToolsVersionSelected", [&version, selected](IInstaller& target) {
        target.SetVisualStudioBuildToolsVersionSelected(Core::Version(version), selected);
    });
}

void DataPresenter::ClearIDEErrors()
{
    customEclipseError.clear();
    emit ideSelectionChanged();
    customXcodeError.clear();
    emit ideSelectionChanged();
}

void DataPresenter::clearEclipsePathError()
{
    customEclipseError.clear();
    emit ideSelectionChanged();
}

void DataPresenter::clearXcodePathError()
{
    customXcodeError.clear();
    emit ideSelectionChanged();
}

// One connection however often the user leaves the component page before
// the answer, so that the window advances once.
void DataPresenter::OnComponentSelectionMade()
{
    if (!installer) {
        Log::LogError("<DataPresenter>: OnComponentSelectionMade failed: there is no installer");
        return;
    }
    // Without an IDE to integrate there is nothing to refresh, and the step is finished at once
    // below.
    if (!GetIDEIntegrationList().isEmpty()) {
        // The connection is made before the request, because the installer may send the signal
        // while the request is still running.
        connect(installer, &IInstaller::ideIntegrationUpdated, this, &DataPresenter::onIdeIntegrationUpdated,
                Qt::UniqueConnection);
        const bool asked = Ask("OnComponentSelectionMade", [](IInstaller& target) {
            target.UpdateIDEIntegrationAfterComponentSelection();
            // The request itself returns nothing, so this true marks that it went through; Ask
            // yields false when the call fails.
            return true;
        });
        if (!asked) {
            // No answer will come for a failed request. A connection left behind would let a
            // later, unrelated update signal advance the window.
            disconnect(installer, &IInstaller::ideIntegrationUpdated, this, &DataPresenter::onIdeIntegrationUpdated);
        }
        return;
    }
    // An earlier visit may have left a request pending when the selection still had IDEs. Its late
    // answer must not emit checkIdeFinished a second time.
    disconnect(installer, &IInstaller::ideIntegrationUpdated, this, &DataPresenter::onIdeIntegrationUpdated);
    emit checkIdeFinished(IsListPrerequisitesEmpty());
}

void DataPresenter::onIdeIntegrationUpdated()
{
    // The connection serves one answer only. It is removed before the signal goes out, so a slot
    // that triggers another update does not come back here through the old connection.
    disconnect(installer, &IInstaller::ideIntegrationUpdated, this, &DataPresenter::onIdeIntegrationUpdated);
    emit checkIdeFinished(IsListPrerequisitesEmpty());
}

} // namespace ZolvaInstaller::InstallClient::UI
