#pragma once

#include "datamodel/payload/payload.h"
#include "datamodel/prerequisites/custom_prerequisite.h"
#include "prerequisites/i_prerequisite.h"

#include <chrono>

namespace ZolvaInstaller::PreRequisiteManager {

// A check the manifest defines: a condition expression (true fails the first
// declared id), a program, or a function of a dynamic library. The program
// or function answers with the failing ids separated by ";" (letter case
// ignored); each declared id in the answer fails with its own type and the
// texts of the message of that id.
//
// Checkers fail closed: a program or library that is not a listed payload of
// the component matching its checksums (parameter files inside the payload
// folder included), that cannot start, crashes, breaks the library protocol
// runs past its time limit or writes more than MaxProgramOutput bytes is
// never trusted to say "nothing fails": every declared id fails, and a line
// says why. A program runs from the file that was checked, never by its
// path (which may lead elsewhere by then): the file itself, opened, when
// nobody else can change it, else a private copy; its own name is then
// "/proc/<pid>/fd/<n>". A program runs in a process group of its own with its standard
// input closed; a stopped program is killed with every process it started. A checker
// that ran and ends with a non-zero code did not run its check: a warning,
// and no entries.
//
// Library functions have the signature
//     int function(char* buffer, int* size, const char* parameters)
// and get a zeroed buffer of 65536 bytes. One that needs more stores the size
// it needs (65537 to MaxLibraryBufferSize) and is called once more with a
// buffer of that size; zero, negative or larger sizes are refused. The
// output is the buffer's UTF-8 text up to its first NUL byte; the buffer
// always ends in one. The library is loaded from the bytes that were read
// and checked (LoadCheckedLibrary), never again from its path.
class PreRequisiteCustom : public IPreRequisite {
public:
    static constexpr int FirstLibraryBufferSize = 65536;
    static constexpr int MaxLibraryBufferSize = 16 * 1024 * 1024;
    static constexpr std::chrono::milliseconds DefaultTimeLimit{std::chrono::minutes(10)};
    // A program's answer is a list of ids: one that writes more is stopped.
    static constexpr qint64 MaxProgramOutput = 1024 * 1024;
    // How much of a program's output its log line shows.
    static constexpr qint64 LoggedOutput = 4096;

    PreRequisiteCustom(const PreRequisiteMessages& messages, const DataModel::CustomPreRequisite& check,
                       const QList<DataModel::Payload>& payloads);

    // How long a checker program may run before it is killed.
    void SetTimeLimit(std::chrono::milliseconds limit) { timeLimit = limit; }

    bool NeedToExecute(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const;
    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Custom"); }
    // The resolved file, function and parameters.
    QString ResolvedInputs(MetaVariables::MetaVariablesManager& metaVariables) const override;

    // The description of a message for the install mode, console or not.
    static QString GetDescription(const DataModel::PreRequisiteMessage& message, Core::InstallMode mode, bool console);

    // What one call of a checker gave.
    struct CheckerAnswer {
        enum class Outcome { Answered, NotRun, Faulted };
        Outcome outcome = Outcome::Answered;
        int code = 0;
        QString output;
        QString reason; // why it faulted
        bool outputLogged = false; // the call has logged the output already
    };

private:
    CheckerAnswer ExecutableCall(const QString& payloadFolder, const QString& executable,
                                 const QList<QString>& parameters) const;
    CheckerAnswer DynamicLibraryCall(const QString& payloadFolder, const QString& library, const QString& function,
                                     const QList<QString>& parameters) const;
    bool VerifyPayloads(const QString& payloadFolder, const QString& file, const QList<QString>& parameters,
                        QString& reason) const;
    // The failure of a declared id; `unanswered` is why the checker (the
    // file `checker`) gave no answer (empty when it answered), told after the
    // id's description so that the user does not take a broken checker for
    // the check's verdict.
    PreRequisiteResult Failure(const DataModel::PreRequisiteId& id, MetaVariables::MetaVariablesManager& metaVariables,
                               Core::InstallMode mode, bool console, const QString& checker = QString(),
                               const QString& unanswered = QString()) const;

    DataModel::CustomPreRequisite check;
    QList<DataModel::Payload> payloads;
    std::chrono::milliseconds timeLimit = DefaultTimeLimit;
};

} // namespace ZolvaInstaller::PreRequisiteManager
