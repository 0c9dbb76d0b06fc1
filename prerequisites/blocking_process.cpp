#include "prerequisites/blocking_process.h"

#include "core/io/join_path.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_texts_p.h"

#include <QDir>
#include <QFileInfo>
#include <QMultiHash>
#include <QSet>

#include <unistd.h>

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;
using DataModel::PreRequisiteSequence;

PreRequisiteBlockingProcess::PreRequisiteBlockingProcess(const PreRequisiteMessages& messages,
                                                         const DataModel::BlockingProcess& process,
                                                         ProcessLister processes)
    : IPreRequisite(messages), process(process),
      processes(processes ? std::move(processes) : ProcessLister(Core::Platform::ListRunningProcesses))
{
    installModes = process.GetExecuteAtModes();
    sequences = {PreRequisiteSequence::beforeInstall};
    type = DataModel::PreRequisiteType::criticalRetry;
}

QString PreRequisiteBlockingProcess::ComposePreRequisiteId() const
{
    return QStringList{"blocking-process", process.GetPath(), process.GetName()}.join('-');
}

QSet<QString> PreRequisiteBlockingProcess::GetPreRequisiteIds(Core::InstallMode mode,
                                                              PreRequisiteSequence sequence) const
{
    return IsAdmitted(mode, sequence) ? QSet<QString>{ComposePreRequisiteId()} : QSet<QString>{};
}

QString PreRequisiteBlockingProcess::ResolvedInputs(MetaVariables::MetaVariablesManager& metaVariables) const
{
    return metaVariables.ResolveAllNames(process.GetName()) + QChar(0) +
           metaVariables.ResolveAllNames(process.GetPath());
}

namespace {

// The installer's own process, every process below it and its ancestors that
// run the same program: the user cannot close them to let the check pass,
// and they do not hold the product's files.
QSet<int> OwnProcesses(const QList<Core::Platform::RunningProcess>& running)
{
    QMultiHash<int, int> childrenOf;
    for (const Core::Platform::RunningProcess& process : running) {
        if (process.parent > 0 && process.parent != process.pid) {
            childrenOf.insert(process.parent, process.pid);
        }
    }
    QSet<int> own{int(getpid())};
    QList<int> pending{int(getpid())};
    while (!pending.isEmpty()) {
        const int parent = pending.takeLast();
        for (auto child = childrenOf.constFind(parent); child != childrenOf.cend() && child.key() == parent; ++child) {
            if (!own.contains(child.value())) {
                own.insert(child.value());
                pending.append(child.value());
            }
        }
    }
    // An ancestor running the same program file is this installer too: the
    // unprivileged installer waiting for its elevated run (with the
    // elevation tool between them) cannot be closed to let the check pass.
    QHash<int, const Core::Platform::RunningProcess*> byPid;
    for (const Core::Platform::RunningProcess& process : running) {
        byPid.insert(process.pid, &process);
    }
    const Core::Platform::RunningProcess* self = byPid.value(int(getpid()));
    if (!self || self->path.isEmpty()) {
        return own;
    }
    QSet<int> ancestors;
    for (const Core::Platform::RunningProcess* process = self;
         process && process->parent > 0 && !ancestors.contains(process->parent);
         process = byPid.value(process->parent)) {
        ancestors.insert(process->parent);
        const Core::Platform::RunningProcess* parent = byPid.value(process->parent);
        if (parent && parent->path == self->path) {
            own.insert(parent->pid);
        }
    }
    return own;
}

} // namespace

// Only programs whose executable path contains the search text count (the
// path itself when it names the program's file, else path and name joined).
// A program whose path equals the search text, or whose file name is the
// name, is the one result; otherwise, with a path given, every program whose
// folder contains the search text is one (a bundle named by its folder under
// its parent: the executable lies inside the bundle).
QList<QString> PreRequisiteBlockingProcess::DetectProcess(const QString& name, const QString& path) const
{
    const QFileInfo pathInfo(path);
    const QString searchText = pathInfo.exists() && pathInfo.isFile() && pathInfo.fileName() == name
                                   ? QDir::toNativeSeparators(path)
                                   : QDir::toNativeSeparators(Core::IO::JoinPath(path, name));
    QList<QString> found;
    if (searchText.isEmpty()) {
        return found;
    }
    const QList<Core::Platform::RunningProcess> listed = processes();
    const QSet<int> own = OwnProcesses(listed);
    for (const Core::Platform::RunningProcess& running : listed) {
        if (!running.path.contains(searchText)) {
            continue;
        }
        if (own.contains(running.pid)) {
            Log::LogInfo(QString("Leaving out the installer's own process %1 (%2): it does not block.")
                             .arg(running.pid)
                             .arg(QDir::toNativeSeparators(running.path)));
            continue;
        }
        const QString native = QDir::toNativeSeparators(running.path);
        const QFileInfo info(running.path);
        if (!name.isEmpty()) {
            if ((!path.isEmpty() && native == searchText) || info.fileName() == name) {
                return {native};
            }
        }
        if (!path.isEmpty() && QDir::toNativeSeparators(info.absolutePath()).contains(searchText)) {
            found.append(native);
        }
    }
    found.removeDuplicates();
    return found;
}

QString PreRequisiteBlockingProcess::GetDescription(const QList<QString>& detected,
                                                    MetaVariables::MetaVariablesManager& metaVariables, bool console)
{
    // The window shows the text as rich text, so a path is escaped there and
    // each goes on a line of its own; the console prints each on a line.
    QString list;
    for (const QString& path : detected) {
        const QString cleaned = QDir::toNativeSeparators(QDir::cleanPath(path));
        Log::LogWarning(QString("Detected process:%1").arg(cleaned));
        list += console ? "\n" + cleaned : "<br>" + cleaned.toHtmlEscaped();
    }
    return UserText(console ? Texts::BlockingProcessDescriptionConsole : Texts::BlockingProcessDescription,
                    metaVariables)
        .arg(list);
}

ExecutedPrerequisites PreRequisiteBlockingProcess::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                           Core::InstallMode mode, PreRequisiteSequence sequence,
                                                           const QSet<QString>& knownIds)
{
    ExecutedPrerequisites results;
    const QString id = ComposePreRequisiteId();
    if (!IsAdmitted(mode, sequence) || knownIds.contains(id)) {
        return results;
    }
    Log::LogInfo("PreRequisite for blocking processes begin [PreRequisiteBlockingProcess]");
    Log::LogInfo(QString("id = [%1]").arg(id));
    bool nameResolved = false;
    bool pathResolved = false;
    const QString name = metaVariables.ResolveAllNames(process.GetName(), nameResolved);
    Log::LogInfo(QString("process file name [%1]").arg(name));
    const QString path = metaVariables.ResolveAllNames(process.GetPath(), pathResolved);
    Log::LogInfo(QString("process path [%1]").arg(path));
    if (!nameResolved || !pathResolved) {
        Log::LogInfo("fileName not resolved or path not resolved");
        results.insert(id, PreRequisiteResult());
    } else {
        Log::LogInfo(QString("Detecting a blocking process. Path: '%1' FileName: '%2'").arg(path, name));
        const QList<QString> detected = DetectProcess(name, path);
        if (detected.isEmpty()) {
            StorePass(results, id, "Check for blocking processes passed");
        } else {
            const QString title = UserText(Texts::BlockingProcessTitle, metaVariables);
            StoreFailure(results, DataModel::PreRequisiteId(id, type), "Check for blocking processes failed", title,
                         GetDescription(detected, metaVariables, IsConsoleMode(metaVariables)));
        }
    }
    Log::LogInfo("PreRequisite for blocking processes end [PreRequisiteBlockingProcess]");
    return results;
}

} // namespace ZolvaInstaller::PreRequisiteManager
