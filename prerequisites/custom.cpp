/*
 * Runs a check that the manifest defines itself, as an expression, a program or a function in a
 * library, and turns its answer into failures for the ids the check declares. Execute resolves the
 * variables, picks one of the three ways and gets a CheckerAnswer back. Its outcome decides what
 * follows: Answered is parsed for failing ids, NotRun only leaves a warning, and Faulted fails the
 * declared ids not yet known. Program and library calls both verify the payloads before anything
 * of the checker runs, and then use the checked content rather than opening the name again.
 */
#include "prerequisites/custom.h"

#include "core/core_constants.h"
#include "core/utils/bounded_process.h"
#include "core/utils/checked_library.h"
#include "core/utils/checked_payload.h"
#include "core/utils/payload_integrity.h"
#include "expression/expression.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_texts_p.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QStringList>

#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;
using DataModel::PreRequisiteSequence;
using Outcome = PreRequisiteCustom::CheckerAnswer::Outcome;

namespace {

// The ids a checker's answer names: each line on its own (a line the
// checker wrote to its error output before the ids must not run into the
// first id), simplified, then split at ";". An entry after "; " keeps its
// blank and names no id.
QStringList FailingIds(const QString& output)
{
    // For example, "A;B" on one line and "C" on the next give the entries A, B and C.
    QStringList entries;
    for (const QString& line : output.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts)) {
        const QString simplified = line.simplified();
        if (!simplified.isEmpty()) {
            entries.append(simplified.split(';', Qt::KeepEmptyParts, Qt::CaseSensitive));
        }
    }
    // Output without text gives one empty entry instead of an empty list, so the caller still logs
    // one line between its begin and end markers.
    return entries.isEmpty() ? QStringList{QString()} : entries;
}

using CheckFunction = int(char* buffer, int* size, const char* parameters);

// The code 1 is only a filler: for this outcome Execute reports the reason and does not read the
// code.
PreRequisiteCustom::CheckerAnswer Faulted(const QString& reason)
{
    return {Outcome::Faulted, 1, QString(), reason};
}

// Why the checker named by the manifest cannot be called the way the entry
// asks: a program without "function", a library with it.
QString WhyNotRunnable(const QString& fileName, const QString& function)
{
    // The order of the tests makes the last message true. Execute comes here only if neither call
    // fits, so for an existing file a function must have been given and the name cannot be that of
    // a library.
    const QFileInfo file(fileName);
    if (!file.exists()) {
        return QString("the checker '%1' does not exist").arg(fileName);
    }
    if (!file.isFile()) {
        return QString("the checker '%1' is no file").arg(fileName);
    }
    return QString("the checker '%1' is no library, so its function '%2' cannot be called").arg(fileName, function);
}

// Only code 0 lets the output be read for ids. With any other code, say 3, the output is kept in
// the answer, but Execute logs a warning and adds no entry for the declared ids.
PreRequisiteCustom::CheckerAnswer ByCode(int code, const QString& output)
{
    return {code == 0 ? Outcome::Answered : Outcome::NotRun, code, output, QString()};
}

} // namespace

PreRequisiteCustom::PreRequisiteCustom(const PreRequisiteMessages& messages, const DataModel::CustomPreRequisite& check,
                                       const QList<DataModel::Payload>& payloads)
    : IPreRequisite(messages), check(check), payloads(payloads)
{
    installModes = check.GetExecuteAtModes();
    sequences = check.GetExecuteAtSequences();
}

bool PreRequisiteCustom::NeedToExecute(Core::InstallMode mode, PreRequisiteSequence sequence) const
{
    // The test for declared ids also protects Execute, which calls first() on that list when an
    // expression is true.
    return IsAdmitted(mode, sequence) && !check.GetPreRequisiteIds().isEmpty();
}

QSet<QString> PreRequisiteCustom::GetPreRequisiteIds(Core::InstallMode mode, PreRequisiteSequence sequence) const
{
    QSet<QString> ids;
    if (NeedToExecute(mode, sequence)) {
        for (const DataModel::PreRequisiteId& id : check.GetPreRequisiteIds()) {
            ids.insert(id.GetId());
        }
    }
    return ids;
}

QString PreRequisiteCustom::ResolvedInputs(MetaVariables::MetaVariablesManager& metaVariables) const
{
    QStringList inputs{metaVariables.ResolveAllNames(check.GetFileName()),
                       metaVariables.ResolveAllNames(check.GetFunction())};
    for (const QString& parameter : check.GetParameters()) {
        inputs.append(metaVariables.ResolveAllNames(parameter));
    }
    // The NUL character keeps the borders between inputs visible: "a", "bc" and "ab", "c" would be
    // the same text if simply run together.
    return inputs.join(QChar(0));
}

QString PreRequisiteCustom::GetDescription(const DataModel::PreRequisiteMessage& message, Core::InstallMode mode,
                                           bool console)
{
    const DataModel::LocalizedResource resource = message.GetCurrentLocalizedResource();
    switch (mode) {
    case Core::InstallMode::Install:
        return console ? resource.GetInstallConsoleDescription() : resource.GetInstallDescription();
    case Core::InstallMode::Modify:
        return console ? resource.GetModifyConsoleDescription() : resource.GetModifyDescription();
    case Core::InstallMode::Repair:
        return console ? resource.GetRepairConsoleDescription() : resource.GetRepairDescription();
    case Core::InstallMode::Remove:
        return console ? resource.GetRemoveConsoleDescription() : resource.GetRemoveDescription();
    // Modes without a text of their own fall through to the general description below.
    default:
        break;
    }
    return console ? resource.GetConsoleDescription() : resource.GetDescription();
}

// Logs the refusal here and hands the cause back through `reason`, so callers only need to wrap it
// in a Faulted answer. DynamicLibraryCall uses it a second time before it repeats its call.
bool PreRequisiteCustom::VerifyPayloads(const QString& payloadFolder, const QString& file,
                                        const QList<QString>& parameters, QString& reason) const
{
    if (Core::Utils::VerifyComponentProgram(payloadFolder, payloads, file, parameters, reason)) {
        return true;
    }
    Log::LogError("Failed to validate integrity of binary file required for execution of custom pre-requisite, "
                  "checksum is incorrect or file is missing.");
    Log::LogError(QString("Custom pre-requisite checker refused: %1.").arg(reason));
    return false;
}

PreRequisiteCustom::CheckerAnswer PreRequisiteCustom::ExecutableCall(const QString& payloadFolder,
                                                                     const QString& executable,
                                                                     const QList<QString>& parameters) const
{
    Log::LogInfo(QString("Call %1, with parameters: %2").arg(executable, parameters.join(' ')));
    QString reason;
    if (!VerifyPayloads(payloadFolder, executable, parameters, reason)) {
        return Faulted(reason);
    }
    // The checker runs from the file that was checked, never from whatever
    // its name leads to by the time it starts (a package folder that others
    // can change, a file swapped in after the check). One without its execute
    // permission (a payload that arrived by download has none), or where its
    // file system runs no programs, runs from a checked private copy that has
    // it: the file in the payload folder keeps its mode, whoever owns it.
    const DataModel::Payload* listed = Core::Utils::ListedPayloadAt(payloadFolder, payloads, executable);
    // isExecutable asks whether this process may run the file, not just which mode bits are set.
    // It therefore decides between running the checked file itself and running a private copy.
    const bool runsInPlace = QFileInfo(executable).isExecutable();
    // A file that is not among the listed payloads has no checksums to open it with; the pointer
    // stays null and the call ends as Faulted below.
    const std::unique_ptr<Core::Utils::CheckedPayload> checked =
        !listed        ? nullptr
        : runsInPlace ? Core::Utils::CheckedPayload::OpenProgram(executable, listed->GetCheckSums())
                      : Core::Utils::CheckedPayload::OpenCopy(executable, listed->GetCheckSums(), S_IRWXU);
    // Looks at the mode bits alone and only selects the wording of the messages. A file with mode
    // 0755 on a file system mounted without execution has the mode but does not run in place,
    // which separates that case from a missing permission.
    const bool hasMode = (QFile::permissions(executable) & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)) != 0;
    if (!checked) {
        return Faulted(runsInPlace || hasMode
                           ? QString("the checker '%1' no longer matches its checksum or cannot be read").arg(executable)
                           : QString("the checker '%1' has no execute permission, and no checked copy of it that has "
                                     "one could be made")
                                 .arg(executable));
    }
    if (!runsInPlace) {
        Log::LogInfo(hasMode ? QString("The checker '%1' lies where its file system runs no programs; its checked "
                                       "copy runs.")
                                   .arg(executable)
                             : QString("The checker '%1' has no execute permission; its checked copy runs.")
                                   .arg(executable));
    }
    // The path is taken from `checked`, not from `executable`. `checked` stays in scope until the
    // method returns and so outlives the run; releasing it earlier could take away the file being
    // run.
    const QString program = checked->ProgramPath();
    Core::Utils::ProcessBounds bounds;
    bounds.timeLimit = timeLimit;
    bounds.maxOutput = MaxProgramOutput;
    // Error output ends up in the same text as the ids, which is why FailingIds treats each line
    // separately.
    bounds.mergeErrors = true;
    bounds.name = executable;
    const Core::Utils::BoundedRunResult run = Core::Utils::BoundedRun(program, parameters, bounds);
    // Only a process that exited by itself goes on to have its output read. The other ends return
    // Faulted, so a checker stopped halfway cannot pass its ids with a partial answer.
    switch (run.end) {
    case Core::Utils::BoundedRunResult::End::FailedToStart:
        Log::LogError(QString("The checker could not be started: %1").arg(run.errorString));
        return Faulted(QString("the checker could not be started: %1").arg(run.errorString));
    case Core::Utils::BoundedRunResult::End::TimedOut:
        Log::LogError(QString("The checker was stopped at its time limit of %1 ms.").arg(timeLimit.count()));
        return Faulted(QString("the checker ran past its time limit of %1 ms").arg(timeLimit.count()));
    case Core::Utils::BoundedRunResult::End::OutputTooLarge:
        Log::LogError(QString("The checker was stopped: its output passed %1 bytes.").arg(MaxProgramOutput));
        return Faulted(QString("the checker wrote more than %1 bytes").arg(MaxProgramOutput));
    case Core::Utils::BoundedRunResult::End::Ended:
        Log::LogWarning(QString("The checker was ended (%1).").arg(run.errorString));
        return Faulted("the checker was ended: the run is ending");
    case Core::Utils::BoundedRunResult::End::Exited:
        break;
    }
    // The only copy of the output in the log, and a bounded one.
    const QString line = QString("Process exited with exit code %1, and output:\n%2")
                             .arg(run.exitCode)
                             .arg(Core::Utils::ClippedForLog(run.output, LoggedOutput));
    // Tested before the exit code: a crash has to fail the declared ids, whereas ByCode would turn
    // a nonzero code into NotRun, which adds no failures.
    if (run.crashed) {
        Log::LogError(line);
        return Faulted("the checker crashed");
    }
    if (run.exitCode == 0) {
        Log::LogInfo(line);
    } else {
        Log::LogError(line);
    }
    CheckerAnswer answer = ByCode(run.exitCode, QString::fromUtf8(run.output));
    // Keeps Execute from writing the same output to the log again, entry by entry.
    answer.outputLogged = true;
    return answer;
}

PreRequisiteCustom::CheckerAnswer PreRequisiteCustom::DynamicLibraryCall(const QString& payloadFolder,
                                                                         const QString& library,
                                                                         const QString& function,
                                                                         const QList<QString>& parameters) const
{
    QString reason;
    if (!VerifyPayloads(payloadFolder, library, parameters, reason)) {
        return Faulted(reason);
    }
    // What is loaded is the bytes that were checked, never whatever the
    // library's name leads to by then: whoever may change the package
    // folder could put another file there after the check.
    const std::shared_ptr<Core::Platform::MemoryModule> module =
        Core::Utils::LoadCheckedLibrary(payloadFolder, payloads, library, reason);
    if (!module) {
        Log::LogError(QString("Custom pre-requisite checker refused: %1.").arg(reason));
        return Faulted(reason);
    }
    // The cast cannot be checked by the compiler. The library's function must really take a
    // buffer, a pointer to its size and a NUL-terminated parameter text, and return an int, or the
    // call is undefined behaviour.
    const auto call = reinterpret_cast<CheckFunction*>(module->Symbol(function.toUtf8().constData()));
    if (!call) {
        reason = QString("the checker '%1' has no function '%2'").arg(library, function);
        Log::LogError(QString("Failed to execute custom prerequisite: %1.").arg(reason));
        return Faulted(reason);
    }
    // Held in a variable because both calls below use its data. The parameters are joined by
    // blanks, so "a b" and "c" reach the function as "a b c" and it cannot tell where one ended.
    const QByteArray parameterText = parameters.join(' ').toUtf8();
    // One byte more than the function is told of, always NUL: the text
    // read back ends inside the buffer whatever the function wrote.
    int capacity = FirstLibraryBufferSize;
    std::vector<char> buffer(size_t(capacity) + 1, '\0');
    // Goes in as the usable size and comes back as the size the function wants. It is a separate
    // variable so that `capacity` keeps describing the real buffer whatever the function writes
    // here.
    int size = capacity;
    int code = call(buffer.data(), &size, parameterText.constData());
    // The value comes from the library, so it is checked before it is used as a length. A negative
    // size cast to size_t would otherwise become a huge allocation.
    if (size <= 0 || size > MaxLibraryBufferSize) {
        return Faulted(QString("function '%1' asked for a buffer of %2 bytes; it may ask for 1 to %3 bytes")
                           .arg(function)
                           .arg(size)
                           .arg(MaxLibraryBufferSize));
    }
    // A function told of 100 bytes that sets the size to 250 is called once more with 250 usable
    // bytes, and the code of that second call replaces the first. If the size is 100 or less, the
    // first answer stands. There is no third call: a size changed by the second one is not looked
    // at.
    if (size > capacity) {
        // The files the function is given are checked again before it reads
        // them a second time.
        if (!VerifyPayloads(payloadFolder, library, parameters, reason)) {
            return Faulted(reason);
        }
        capacity = size;
        // Clears the whole buffer as well as growing it, so nothing from the first call can be
        // read as part of the second answer.
        buffer.assign(size_t(capacity) + 1, '\0');
        code = call(buffer.data(), &size, parameterText.constData());
    }
    // The function may have overwritten the spare byte. Setting it again makes strlen stop at
    // index `capacity` at the latest, which is the last element of the vector.
    buffer[size_t(capacity)] = '\0';
    return ByCode(code, QString::fromUtf8(buffer.data(), qsizetype(std::strlen(buffer.data()))));
}

PreRequisiteResult PreRequisiteCustom::Failure(const DataModel::PreRequisiteId& id,
                                               MetaVariables::MetaVariablesManager& metaVariables,
                                               Core::InstallMode mode, bool console, const QString& checker,
                                               const QString& unanswered) const
{
    // These placeholders stay when no message is registered for the id, so a failure for an id
    // such as "abc" still shows "[abc Title]" instead of nothing.
    QString title = QString("[%1 Title]").arg(id.GetId());
    QString description = QString("[%1 Description]").arg(id.GetId());
    const auto message = messages.constFind(id.GetId());
    if (message != messages.cend()) {
        title = metaVariables.ResolveAllNames(message->GetCurrentLocalizedResource().GetTitle());
        description = metaVariables.ResolveAllNames(GetDescription(*message, mode, console));
    }
    if (!unanswered.isEmpty()) {
        // Passing both values in one arg call replaces the markers in a single pass. With two
        // chained calls, a "%2" inside the checker's path would be taken for a marker.
        const QString told = UserText(Texts::CustomCheckerUnanswered, metaVariables).arg(checker, unanswered);
        description = description.isEmpty() ? told : description + u'\n' + told;
    }
    LogToBoth(Log::info, QString("Check for id = [%1] failed").arg(id.GetId()));
    LogTitleAndDescription(title, description);
    return PreRequisiteResult(id, title, description);
}

ExecutedPrerequisites PreRequisiteCustom::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                  Core::InstallMode mode, PreRequisiteSequence sequence,
                                                  const QSet<QString>& knownIds)
{
    ExecutedPrerequisites results;
    // One run of the checker answers for the whole list, so it is skipped only when each declared
    // id is already known. With A and B declared and A known, it runs and only B can be reported.
    if (!NeedToExecute(mode, sequence) || (GetPreRequisiteIds(mode, sequence) - knownIds).isEmpty()) {
        return results;
    }
    Log::LogInfo("Custom preRequisite begin [PreRequisiteCustom]");
    const QString fileName = metaVariables.ResolveAllNames(check.GetFileName());
    const QString function = metaVariables.ResolveAllNames(check.GetFunction());
    QList<QString> parameters;
    for (const QString& parameter : check.GetParameters()) {
        parameters.append(metaVariables.ResolveAllNames(parameter));
    }
    const QString payloadFolder = metaVariables.GetValue(Core::payloadVariableName, false).toString();
    const QList<DataModel::PreRequisiteId> declared = check.GetPreRequisiteIds();

    // This default answer stands if the expression is false, or if the check has neither an
    // expression nor a file name.
    CheckerAnswer answer;
    // An expression takes precedence: a file name given beside it is resolved but not called.
    if (!check.GetExpression().isEmpty()) {
        Expression::Expression expression(metaVariables);
        // An expression that cannot be calculated becomes NotRun through code 1, so it ends in a
        // warning and not in failures.
        if (!expression.Calculate(check.GetExpression())) {
            answer = ByCode(1, QString());
        } else if (expression.Result()) {
            // A true expression means that the check fails. It reports the first declared id only,
            // in the form a checker would print it, so the parsing below handles both alike.
            answer.output = declared.first().GetId();
        }
    } else if (!fileName.isEmpty()) {
        // isLibrary goes by the suffix of the name and does not open the file. A library name
        // without a function is therefore tried as a program by the next branch if the file
        // exists.
        if (QLibrary::isLibrary(fileName) && !function.isEmpty()) {
            answer = DynamicLibraryCall(payloadFolder, fileName, function, parameters);
        } else if (QFileInfo(fileName).isFile() && function.isEmpty()) {
            answer = ExecutableCall(payloadFolder, fileName, parameters);
        } else {
            answer = Faulted(WhyNotRunnable(fileName, function));
        }
    }

    const bool console = IsConsoleMode(metaVariables);
    if (answer.outcome == Outcome::NotRun) {
        LogToBoth(Log::warning,
                  QString("Custom preRequisite finished with unsuccessful exit code '%1'.").arg(answer.code));
    } else if (answer.outcome == Outcome::Faulted) {
        LogToBoth(Log::error, QString("Custom preRequisite checker cannot be trusted (%1): every id it declares fails.")
                                  .arg(answer.reason));
        for (const DataModel::PreRequisiteId& id : declared) {
            // An id that already has a result elsewhere is left out, so this fault does not add a
            // second one for it.
            if (!knownIds.contains(id.GetId())) {
                results.insert(id.GetId(), Failure(id, metaVariables, mode, console, fileName, answer.reason));
            }
        }
    } else {
        const QStringList failing = FailingIds(answer.output);
        if (!answer.outputLogged) {
            Log::LogInfo("===== Output list begin =====");
            for (const QString& entry : failing) {
                Log::LogInfo(entry);
            }
            Log::LogInfo("===== Output list end =====");
        }
        for (const DataModel::PreRequisiteId& id : declared) {
            // Ids are compared without regard to case: with A and B declared and the output "b", A
            // is skipped and B fails. Skipped ids get no entry, so the returned results hold
            // failures only, and names the check does not declare are ignored.
            if (knownIds.contains(id.GetId()) || !failing.contains(id.GetId(), Qt::CaseInsensitive)) {
                Log::LogInfo(QString("Check for id = [%1] skipped").arg(id.GetId()));
                continue;
            }
            results.insert(id.GetId(), Failure(id, metaVariables, mode, console));
        }
    }
    Log::LogInfo("Custom preRequisite end [PreRequisiteCustom]");
    return results;
}

} // namespace ZolvaInstaller::PreRequisiteManager
