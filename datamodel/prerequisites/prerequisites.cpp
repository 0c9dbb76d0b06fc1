/*
 * Collects the host architectures, IDEs, messages and disabled child ids of a set of
 * prerequisites. Each PushBack method here refuses a repeat and logs a warning that names it, so a
 * later entry does not overwrite an earlier one. GetMessagesMap offers the collected messages as a
 * map keyed by message id.
 */
#include "datamodel/prerequisites/prerequisites.h"

#include "core/log/log.h"
#include "datamodel/first_entry_p.h"

namespace ZolvaInstaller::DataModel {

void PreRequisites::PushBackSupportedHostArchitecture(HostArchitecture architecture)
{
    if (!AppendIfAbsent(supportedHostArchitectures, architecture)) {
        Core::Log::LogWarning(QStringLiteral("<PreRequisites::PushBackSupportedHostArchitecture>. PreRequisites "
                                             "already has supportedHostArchitecture [%1]")
                                  .arg(ValueOf(architecture)));
    }
}

void PreRequisites::PushBackSupportedIDE(const SupportedIDE& ide)
{
    // The same IDE with a different range counts as another entry and is accepted.
    if (!supportedIDEs.AppendUnique(ide, ListMatch::SameVersion())) {
        // The placeholders are numbered in reverse, so the text shows the IDE's number first and
        // the range second, although the range is the first argument.
        Core::Log::LogWarning(
            QStringLiteral("<PreRequisites::PushBackSupportedIDE>. PreRequisites already has SupportedIDE [%2,%1]")
                .arg(ide.GetVersion().ToString(), QString::number(ValueOf(ide.GetIDE()))));
    }
}

void PreRequisites::PushBackVisualStudioRunning(IDE ide)
{
    if (!AppendIfAbsent(visualStudioRunning, ide)) {
        Core::Log::LogWarning(
            QStringLiteral("<PreRequisites::PushBackVisualStudioRunning>. PreRequisites already has IDE [%1]")
                .arg(ValueOf(ide)));
    }
}

void PreRequisites::PushBackMessage(PreRequisiteMessage message)
{
    if (!messages.AppendUnique(message)) {
        Core::Log::LogWarning(
            QStringLiteral("<PreRequisites::PushBackMessage>. PreRequisites already has PreRequisiteMessage [%1]")
                .arg(message.GetId()));
    }
}

void PreRequisites::PushBackDisableChildPreRequisite(const QString& id)
{
    if (!disableChildPreRequisites.AppendUnique(id)) {
        Core::Log::LogWarning(QStringLiteral("<PreRequisites::PushBackDisableChildPreRequisite>. PreRequisites already "
                                             "has DisableChildPreRequisite [%1]")
                                  .arg(id));
    }
}

QMap<QString, PreRequisiteMessage> PreRequisites::GetMessagesMap() const
{
    // Built anew on each call, so changes to the returned map do not reach the stored messages.
    // QMap sorts by key, so the result is ordered by id and not by the order of pushing.
    QMap<QString, PreRequisiteMessage> byId;
    for (const PreRequisiteMessage& message : messages.Items()) {
        byId.insert(message.GetId(), message);
    }
    return byId;
}

} // namespace ZolvaInstaller::DataModel
