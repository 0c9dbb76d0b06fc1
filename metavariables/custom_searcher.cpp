/*
 * Finds values for meta variables by running a component's program or calling a function in its
 * library, then parsing the text it gives back. Execute resolves the file name and picks the
 * route: an empty function name means a program, a set one a library. Both routes resolve the
 * parameters, verify checksums, obtain a checked form of the file and pass its text to
 * parseOutput. The supported ids are shared state: they limit which names may be asked for and
 * which parsed names are kept. Failures are logged and mostly end in an empty hash.
 */
#include "metavariables/custom_searcher.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/json/json_document.h"
#include "core/json/json_iterator.h"
#include "core/log/log.h"
#include "core/utils/bounded_process.h"
#include "core/utils/checked_library.h"
#include "core/utils/checked_payload.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/payload_integrity.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cstring>
#include <memory>
#include <vector>

namespace ZolvaInstaller::MetaVariables {

namespace {

using Core::Log;
using SearchFunction = int (*)(char* buffer, int* size, const char* parameters);

const QString integrityFailure("Failed to validate integrity of binary file required for execution of custom "
                               "searcher, checksum is incorrect or file is missing.");

// Whether `path` (cleaned, absolute) lies below `folder` (cleaned, absolute).
bool IsInside(const QString& path, const QString& folder)
{
    // The added slash stops a sibling folder from matching: with folder "/a/b", the path "/a/bc/x"
    // does not start with "/a/b/". The size comparison rules out the folder itself.
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    return path.startsWith(prefix) && path.size() > prefix.size();
}

// An ini value: a base-10 integer, true or false, else the text itself.
QVariant IniValue(const QString& text)
{
    // "42" becomes the integer 42 and "007" becomes 7. "3000000000" does not fit an int and stays
    // text, as does "True", because the comparison with true and false is case-sensitive.
    bool isNumber = false;
    const int number = text.toInt(&isNumber, 10);
    if (isNumber) {
        return number;
    }
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    return text;
}

} // namespace

CustomSearcher::CustomSearcher(MetaVariablesManager* manager, const QList<QString>& ids, const QString& fileName,
                               const QString& functionName, const QList<QString>& parameters,
                               const QString& outputFormat, const QList<DataModel::Payload>& payloads)
    : ISearcher(manager, QStringLiteral("CustomSearcher")), fileName(fileName), functionName(functionName),
      parameters(parameters), outputFormat(outputFormat), payloads(payloads)
{
    // These ids do three jobs: Execute accepts only them, the parsers keep only them, and their
    // number sets the first buffer size for a library call.
    AddSupportedVariables(ids, false);
}

QHash<QString, QVariant> CustomSearcher::Execute(const QString& name)
{
    LogCalled(name);
    MetaVariablesManager* manager = GetManager();
    // The methods called below use GetManager() without testing it, so this check must stay ahead
    // of them.
    if (!manager) {
        Log::LogWarning(QString("<MetaVariablesManager> Environment is not set for '%1' searcher").arg(GetType()));
        return {};
    }
    if (!isSupported(name)) {
        Log::LogWarning(
            QString("<MetaVariablesManager> Var '%1' is not supported by this '%2' searcher").arg(name, GetType()));
        return {};
    }
    bool resolved = false;
    // The member itself is overwritten, so a later call starts from the text resolved here and not
    // from the original one with its variables.
    fileName = manager->ResolveAllNames(fileName, resolved);
    if (!resolved) {
        Log::LogWarning(QString("<MetaVariablesManager> customFileName '%1' is not resolved.").arg(fileName));
        return {};
    }
    // An absolute path is needed before the integrity check, which compares it with payload paths
    // built from the payload folder. A relative name is completed from the current directory.
    fileName = QFileInfo(fileName).absoluteFilePath();
    if (!QFile::exists(fileName)) {
        Log::LogWarning(QString("<MetaVariablesManager> file '%1' does not exist").arg(fileName));
        return {};
    }
    // The function name alone chooses the route. A library given without one would be treated as a
    // program.
    if (functionName.isEmpty()) {
        return searchViaExecutableCall();
    }
    // QLibrary::isLibrary judges by the file name's suffix and does not open the file.
    if (QLibrary::isLibrary(fileName)) {
        return searchViaDynamicLibraryCall();
    }
    Log::LogWarning(
        QString("<MetaVariablesManager> Cannot use this '%1' searcher for file '%2'").arg(GetType(), fileName));
    return {};
}

QHash<QString, QVariant> CustomSearcher::searchViaExecutableCall() const
{
    Log::LogInfo(QString("<MetaVariablesManager> Searching via call to executable '%1'").arg(fileName));
    bool resolved = false;
    const QList<QString> arguments = resolveParameters(resolved);
    if (!resolved) {
        return {};
    }

    Log::LogInfo(QString("<MetaVariablesManager> Running command '%1'").arg(fileName));
    // This check covers the arguments as well as the program. The opening step further down looks
    // at the program only, so it cannot replace this one.
    if (!verifyIntegrity(arguments)) {
        return {};
    }
    // The program runs from the file that was checked, never from whatever
    // its name leads to by the time it starts: the file itself when nobody
    // else can change it, else a checked private copy.
    const QString payloadFolder = GetManager()->GetValue(Core::payloadVariableName, false).toString();
    const DataModel::Payload* listed = Core::Utils::ListedPayloadAt(payloadFolder, payloads, fileName);
    // Kept in a local variable until the method returns, so that the checked file outlives the run
    // that uses its ProgramPath(). A program without a list entry gives a null pointer and is
    // refused just below.
    const std::unique_ptr<Core::Utils::CheckedPayload> checked =
        listed ? Core::Utils::CheckedPayload::OpenProgram(fileName, listed->GetCheckSums()) : nullptr;
    if (!checked) {
        Log::LogError(integrityFailure);
        return {};
    }
    // Joined for the log messages only. The process receives the arguments as a list, so one that
    // contains a space stays a single argument.
    const QString command = QString("%1 %2").arg(fileName, arguments.join(' '));
    Core::Utils::ProcessBounds bounds;
    bounds.timeLimit = timeLimit;
    bounds.maxOutput = MaxOutputSize;
    bounds.keptErrors = LoggedOutputSize;
    bounds.name = fileName;
    // The program and its arguments go to the system as they are: no shell
    // reads them.
    const Core::Utils::BoundedRunResult run = Core::Utils::BoundedRun(checked->ProgramPath(), arguments, bounds);
    // Error output is only a warning: a program that writes to it and still exits with code 0 has
    // its normal output parsed.
    if (run.errorBytes > 0) {
        Log::LogWarning(QString("<MetaVariablesManager> Error reading output: '%1'")
                            .arg(Core::Utils::ClippedForLog(run.errors, LoggedOutputSize, run.errorBytes)));
    }
    using End = Core::Utils::BoundedRunResult::End;
    // Only Exited goes on to the exit code. The other endings return at once, so partial output is
    // never parsed.
    switch (run.end) {
    case End::FailedToStart:
    case End::TimedOut:
        Log::LogWarning(
            QString("<MetaVariablesManager> Process with command '%1' has not finished in 30 seconds").arg(command));
        return {};
    case End::OutputTooLarge:
        Log::LogWarning(QString("<MetaVariablesManager> Process with command '%1' wrote more than %2 bytes of output; "
                                "it was stopped and its output is not used")
                            .arg(command, QString::number(MaxOutputSize)));
        return {};
    case End::Ended:
        Log::LogWarning(QString("<MetaVariablesManager> Process with command '%1' gives no value: %2")
                            .arg(command, run.errorString));
        return {};
    case End::Exited:
        break;
    }
    // A crash is tested separately because the exit code of a crashed process says nothing
    // reliable.
    if (run.crashed || run.exitCode != 0) {
        Log::LogWarning(QString("<MetaVariablesManager> Process with command '%1' returned exit code %2")
                            .arg(command, QString::number(run.exitCode)));
        return {};
    }
    const QByteArray& output = run.output;
    const QString text = QString::fromUtf8(output);
    Log::LogInfo(QString("<MetaVariablesManager> Output of the process: '%1'")
                     .arg(Core::Utils::ClippedForLog(output, LoggedOutputSize)));
    Log::LogInfo(QString("<MetaVariablesManager> Parsing executable output, format is set to '%1'").arg(outputFormat));
    return parseOutput(text);
}

QHash<QString, QVariant> CustomSearcher::searchViaDynamicLibraryCall() const
{
    Log::LogInfo(QString("<MetaVariablesManager> Searching via call to '%1' in dynamic library '%2'")
                     .arg(functionName, fileName));
    bool resolved = false;
    const QList<QString> arguments = resolveParameters(resolved);
    if (!resolved) {
        return {};
    }
    // This must come before the library is loaded, since loading can already run code from it.
    if (!verifyIntegrity(arguments)) {
        return {};
    }
    // The bytes that were checked are what is loaded, whatever the name
    // leads to by then; they stay loaded until the process ends.
    const QString payloadFolder = GetManager()->GetValue(Core::payloadVariableName, false).toString();
    QString reason;
    const std::shared_ptr<Core::Platform::MemoryModule> library =
        Core::Utils::LoadCheckedLibrary(payloadFolder, payloads, fileName, reason);
    if (!library) {
        Log::LogError(QString("<MetaVariablesManager> Cannot load dynamic library '%1': %2").arg(fileName, reason));
        return {};
    }
    // The cast is not checked by anything: the exported function must really have the
    // SearchFunction signature, taking a buffer, a pointer to its size and a NUL-terminated
    // parameter string, and returning 0 for success.
    const auto function = reinterpret_cast<SearchFunction>(library->Symbol(functionName.toUtf8().constData()));
    if (!function) {
        Log::LogError(QString("<MetaVariablesManager> Cannot get address of function '%1'").arg(functionName));
        return {};
    }

    // Held in a named variable so that the bytes live through both calls. The function gets one
    // string, so the parameters "-x" and "a b" arrive as "-x a b" without their boundary.
    const QByteArray parameterText = arguments.join(' ').toUtf8();
    // One byte more than the function is told of, so that the text always
    // ends in a NUL byte.
    int capacity = assumeBufferSize();
    std::vector<char> buffer(size_t(capacity) + 1, '\0');
    // The size works both ways: it tells the function the room it has, and a larger value on
    // return asks for a second call.
    int size = capacity;
    int code = function(buffer.data(), &size, parameterText.constData());
    // With two supported variables the first capacity is 2048. If the function sets the size to
    // 5000, it is called again with a buffer of 5001 bytes and told of 5000. The return code of
    // the first call is then replaced by that of the second. A size within the capacity needs no
    // second call.
    if (size > capacity || size < 0) {
        if (size < 0 || size > MaxLibraryBufferSize) {
            Log::LogError(QString("<MetaVariablesManager> Function '%1' asked for a buffer of %2 bytes; it may ask "
                                  "for 0 to %3 bytes")
                              .arg(functionName, QString::number(size), QString::number(MaxLibraryBufferSize)));
            return {};
        }
        capacity = size;
        buffer.assign(size_t(capacity) + 1, '\0');
        // What the second call stores in the size is not looked at.
        int secondSize = capacity;
        code = function(buffer.data(), &secondSize, parameterText.constData());
    }
    if (code != 0) {
        Log::LogError(
            QString("<MetaVariablesManager> Function '%1' returned code %2").arg(functionName, QString::number(code)));
        return {};
    }
    // The function may have overwritten the last byte it was told of, but the extra byte behind it
    // ends the text for strlen. Anything after the first NUL is ignored.
    buffer[size_t(capacity)] = '\0';
    return parseOutput(QString::fromUtf8(buffer.data(), qsizetype(std::strlen(buffer.data()))));
}

int CustomSearcher::assumeBufferSize() const
{
    // 1024 bytes for each supported variable, names and markup included: three variables give
    // 3072. It is only a first guess, as the function can ask for more.
    return int(GetSupportedVariables().size()) * 1024;
}

QList<QString> CustomSearcher::resolveParameters(bool& ok) const
{
    // The list comes back even when `ok` is false, and may then hold unresolved names, so callers
    // must test `ok` before using it.
    const QList<QString> resolved = GetManager()->ResolveAllNames(parameters, ok);
    if (!ok) {
        Log::LogWarning(
            QString("<MetaVariablesManager> Not all metavariables are resolved in '%1'").arg(resolved.join(' ')));
    }
    return resolved;
}

bool CustomSearcher::verifyIntegrity(const QList<QString>& arguments) const
{
    using namespace Core::Utils::ChecksumDetail;
    const QString payloadFolder = GetManager()->GetValue(Core::payloadVariableName, false).toString();
    const QString program = ListedFileKey(fileName);
    // Some entry for the program must have checksums; every entry for it is
    // checked below.
    bool checked = false;
    // An empty payload folder leaves `checked` false, and the file is refused.
    if (!payloadFolder.isEmpty()) {
        const QString folder = ListedFileKey(payloadFolder);
        for (const DataModel::Payload& payload : payloads) {
            const QString path = PayloadKey(payloadFolder, payload.GetFileName());
            // All three conditions must hold for one entry: it names this very file, it lies below
            // the payload folder, and it has checksums. An entry without checksums does not count,
            // even if it names the program.
            if (path == program && IsInside(path, folder) && !payload.GetCheckSums().isEmpty()) {
                checked = true;
                break;
            }
        }
    }
    if (!checked) {
        Log::LogError(QString("<MetaVariablesManager> File '%1' is not a payload with checksums in the payload "
                              "folder '%2' of the component; it is not used.")
                          .arg(fileName, payloadFolder));
        return false;
    }
    // Arguments are added because they may name payload files too, such as a script that the
    // program is to run.
    QList<QString> paths{fileName};
    paths.append(arguments);
    if (!Core::Utils::ValidatePotentialPayload(payloadFolder, payloads, paths)) {
        Log::LogError(integrityFailure);
        return false;
    }
    return true;
}

// Names are compared exactly, including letter case.
bool CustomSearcher::isSupported(const QString& name) const
{
    for (const SupportedVariable& variable : GetSupportedVariables()) {
        if (variable.name == name) {
            return true;
        }
    }
    return false;
}

QHash<QString, QVariant> CustomSearcher::parseOutput(const QString& text) const
{
    try {
        // Format names are case-sensitive, so "JSON" matches nothing and only gives the warning.
        // An empty format means ini.
        if (outputFormat == QLatin1String("json")) {
            return parseJsonOutput(text);
        }
        if (outputFormat == QLatin1String("xml")) {
            return parseXmlOutput(text);
        }
        if (outputFormat == QLatin1String("ini") || outputFormat.isEmpty()) {
            return parseIniOutput(text);
        }
        Log::LogWarning(QString("<MetaVariablesManager> Cannot parse '%1' output format").arg(outputFormat));
    } catch (const Core::CoreException& error) {
        Log::LogWarning(QString("<MetaVariablesManager> Error while parsing output: '%1'").arg(error.GetReason()));
    }
    return {};
}

QHash<QString, QVariant> CustomSearcher::parseJsonOutput(const QString& text) const
{
    Core::Json::JsonDocument document;
    if (document.ParseJsonString(text) != 0) {
        Log::LogWarning(
            QString("<MetaVariablesManager> Error while parsing json: '%1'").arg(document.GetErrorMessage()));
        return {};
    }
    // Variables are the members of the root object, so an array or a bare value has no names to
    // offer.
    if (!document.root.IsObject()) {
        Log::LogWarning(QString("<MetaVariablesManager> Error while parsing json: 'the root value is of type %1, not "
                                "an object'")
                            .arg(int(document.root.GetType())));
        return {};
    }
    QHash<QString, QVariant> result;
    for (auto member = document.root.MemberBegin(); member != document.root.MemberEnd(); ++member) {
        const QString name = (*member).Name();
        const Core::Json::JsonValueBase value = (*member).Value();
        if (!isSupported(name)) {
            Log::LogInfo(QString("<MetaVariablesManager> Skipping parsed var '%1' as unsupported").arg(name));
            continue;
        }
        switch (value.GetType()) {
        case Core::Json::JsonType::False:
        case Core::Json::JsonType::True:
            result.insert(name, value.GetBool());
            break;
        case Core::Json::JsonType::String:
            // Inserting into the hash replaces an earlier value, so the last of several members
            // with one name wins.
            result.insert(name, value.GetString());
            break;
        case Core::Json::JsonType::Number:
            // A number such as 3000000000 or 1.5 is skipped here, while the ini parser would keep
            // it as text.
            if (value.IsInt()) {
                result.insert(name, value.GetInt());
            } else {
                Log::LogWarning(
                    QString("<MetaVariablesManager> Skipping parsed var '%1': its number is not a 32-bit integer")
                        .arg(name));
            }
            break;
        // Null, arrays and nested objects end up here; they are skipped and the remaining members
        // are still read.
        default:
            Log::LogWarning(
                QString("<MetaVariablesManager> Unsupported json value type: %1").arg(int(value.GetType())));
            break;
        }
    }
    return result;
}

QHash<QString, QVariant> CustomSearcher::parseXmlOutput(const QString& text) const
{
    QHash<QString, QVariant> result;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        reader.readNext();
        // The nesting depth is not looked at: a `variable` element counts wherever it stands in
        // the document.
        if (!reader.isStartElement() || reader.name() != QLatin1String("variable")) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString name = attributes.value(QLatin1String("name")).toString();
        const QString value = attributes.value(QLatin1String("value")).toString();
        // A missing attribute reads as an empty string, so an element without `type` is stored as
        // text in the last branch.
        const QString type = attributes.value(QLatin1String("type")).toString();
        if (!isSupported(name)) {
            Log::LogInfo(QString("<MetaVariablesManager> Skipping parsed var '%1=%2' as unsupported").arg(name, value));
            continue;
        }
        if (type == QLatin1String("numeric")) {
            bool isNumber = false;
            const int number = value.toInt(&isNumber, 10);
            // A value that does not fit its stated type drops only this variable, and reading goes
            // on.
            if (!isNumber) {
                Log::LogInfo(
                    QString("<MetaVariablesManager> Error in xml: cannot convert '%1' to stated type 'numeric'")
                        .arg(value));
                continue;
            }
            result.insert(name, number);
        } else if (type == QLatin1String("bool")) {
            if (value != QLatin1String("true") && value != QLatin1String("false")) {
                Log::LogInfo(QString("<MetaVariablesManager> Error in xml: cannot convert '%1' to stated type 'bool'")
                                 .arg(value));
                continue;
            }
            result.insert(name, value == QLatin1String("true"));
        } else {
            result.insert(name, value);
        }
    }
    // A syntax error also ends the loop, because atEnd() is then true. Variables read before it
    // are dropped, so a truncated document gives nothing.
    if (reader.hasError()) {
        Log::LogInfo(QString("<MetaVariablesManager> Error while parsing xml: '%1'").arg(reader.errorString()));
        return {};
    }
    return result;
}

QHash<QString, QVariant> CustomSearcher::parseIniOutput(const QString& text) const
{
    // A run of line ends counts as one separator, so Windows line ends and blank lines produce no
    // empty entries.
    static const QRegularExpression lineEnds("[\\r\\n]+");
    QHash<QString, QVariant> result;
    for (const QString& line : text.split(lineEnds, Qt::SkipEmptyParts)) {
        // Only the first equals sign separates: "opts=a=b" gives the name "opts" and the value
        // "a=b". A section line such as "[main]" has none and is skipped with a warning.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) {
            Log::LogWarning(QString("<MetaVariablesManager> Cannot parse ini: incorrect line '%1'").arg(line));
            continue;
        }
        // Nothing is trimmed: "size = 5" yields the name "size " with its trailing space, which
        // does not match the id "size".
        const QString name = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (!isSupported(name)) {
            Log::LogInfo(QString("<MetaVariablesManager> Skipping parsed var '%1=%2' as unsupported").arg(name, value));
            continue;
        }
        result.insert(name, IniValue(value));
    }
    return result;
}

} // namespace ZolvaInstaller::MetaVariables
