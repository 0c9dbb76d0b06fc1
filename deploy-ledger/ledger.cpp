#include "deploy-ledger/ledger.h"

#include "deploy-ledger/history_file.h"
#include "deploy-ledger/history_lock.h"
#include "deploy-ledger/install_record.h"
#include "deploy-ledger/ledger_log.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::DeployLedger {

std::string getHomeDir()
{
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return home;
    }
    // Without HOME the history would land in /.zolva at the root; the user's
    // entry in the password database names the home folder instead.
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(suggested > 0 ? size_t(suggested) : size_t(16384), '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return std::string();
}

namespace {

// The folder the log goes to. Without a log-folder argument it is a fresh
// temporary folder, which the run removes again when it succeeds.
struct LogFolder {
    std::string path;
    bool temporary = false;
};

LogFolder ChooseLogFolder(const std::vector<std::string>& arguments)
{
    // An empty log-folder argument names no folder: taken as given, the log
    // would land at the root of the file system.
    if (arguments.size() > 1 && !arguments[1].empty()) {
        return {arguments[1], false};
    }
    char pattern[] = "/tmp/tmpjsonlogdir.XXXXXX";
    if (mkdtemp(pattern)) {
        return {pattern, true};
    }
    return {"/tmp", false};
}

// The last line a failed step logged is the reason the run tells.
struct FailureLog {
    Logger& log;
    std::string reason;

    int Fail(const std::string& line)
    {
        log.PrintLog(line);
        reason = line;
        return 1;
    }
};

// The folder as given, or made absolute against the working folder; a
// trailing separator is dropped.
std::string AbsoluteFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(folder, error);
    if (error) {
        return folder;
    }
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

int AddRecord(const std::string& installDir, std::time_t now, FailureLog& failure)
{
    Logger& log = failure.log;
    const std::string home = getHomeDir();
    if (home.empty()) {
        return failure.Fail(
            "Cannot write JSON file: no home folder (HOME is not set and the password database names none)");
    }
    const std::string historyFolder = home + dumpSubDir;
    const std::string historyPath = historyFolder + "/" + dumpfileName;
    log.PrintLog("Dumping install information to file: " + historyPath);

    // The lock file lies beside the history, so the folder is made first.
    struct stat existing {};
    if (lstat(historyFolder.c_str(), &existing) != 0) {
        log.PrintLog("Creating directory: " + historyFolder);
        CreateFolders(historyFolder);
    }
    // Nothing of another user's is read, moved or written: with root's
    // rights that would let them point the history at any file. The folder
    // is looked at before the lock file is made in it, the history once the
    // lock is held (other runs replace it until then).
    const bool folderThere = IsFolder(historyFolder);
    const std::string foreignFolder = folderThere ? ForeignFolder(historyFolder) : std::string();
    if (!foreignFolder.empty()) {
        return failure.Fail("Cannot write JSON file: " + historyPath + " (" + foreignFolder + ")");
    }
    // Held from reading the history to renaming the new one into place:
    // runs at the same time would otherwise overwrite each other's records.
    const HistoryLock lock(historyPath);
    if (!lock.IsHeld()) {
        log.PrintLog("Cannot lock JSON file: " + lock.Path());
        return failure.Fail("Cannot write JSON file: " + historyPath + " (its lock file " + lock.Path() +
                            " cannot be taken)");
    }
    const std::string foreign = folderThere ? ForeignEntry(historyFolder, historyPath) : std::string();
    if (!foreign.empty()) {
        return failure.Fail("Cannot write JSON file: " + historyPath + " (" + foreign + ")");
    }

    // A history that is a link is read and replaced where the link leads.
    const std::string target = FollowLinks(historyPath);
    rapidjson::Document document;
    const bool existed = !target.empty() && Exists(target);
    if (existed && autoEncodedParseJSON(target, document)) {
        log.PrintLog("Imported old dump file");
    }
    if (!document.IsObject()) {
        if (existed) {
            // Whatever the file held is kept beside the new history.
            const std::string aside = KeepAside(historyPath, static_cast<long long>(now));
            if (!aside.empty()) {
                log.PrintLog("Kept unusable dump file as: " + aside);
            }
        }
        document.SetObject();
        log.PrintLog("New dump will be created");
    }
    auto& allocator = document.GetAllocator();
    if (!document.HasMember("install")) {
        document.AddMember("install", rapidjson::Value(rapidjson::kArrayType), allocator);
    }

    log.PrintLog("Generating install info object");
    rapidjson::Value record = MakeInstallRecord(now, installDir, allocator);
    const std::string formatted = record["rfc3339"].GetString();
    rapidjson::Value& install = document["install"];
    if (!install.IsArray()) {
        // The history is someone's file: it is left as it is, and the run
        // says the installation was not recorded.
        return failure.Fail("Cannot add to JSON file: " + historyPath + " (its \"install\" member is not a list)");
    }
    install.PushBack(record, allocator);
    log.PrintLog("Added new install info with values:");
    log.PrintLog("timeStamp=" + std::to_string(static_cast<long long>(now)) + ", rfc3339=" + formatted +
                 ", installDir=" + installDir);

    log.PrintLog("Writting JSON file: " + historyPath);
    if (!WriteJSONFile(historyPath, document)) {
        return failure.Fail("Cannot write JSON file: " + historyPath);
    }
    return 0;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::time_t now, std::ostream& console, std::ostream& errors)
{
    if (arguments.empty()) {
        console << usageLine << std::endl;
        return 1;
    }
    if (arguments[0] == "-h" || arguments[0] == "--help") {
        console << usageLine << std::endl;
        return 0;
    }
    // A folder is never written as an option: a mistyped option would be
    // recorded as an installation.
    for (const std::string& argument : arguments) {
        if (!argument.empty() && argument[0] == '-') {
            errors << "deploy-ledger: unknown option '" << argument << "'" << std::endl << usageLine << std::endl;
            return 3;
        }
    }
    // An empty folder (a variable that was not set) would be recorded as an
    // installation into the working folder or into nothing.
    if (arguments[0].empty()) {
        errors << "deploy-ledger: the installation folder is empty" << std::endl << usageLine << std::endl;
        return 3;
    }
    const LogFolder logFolder = ChooseLogFolder(arguments);
    const std::string logPath = logFolder.path + "/" + logFileName;
    std::optional<Logger> log(std::in_place, logPath);
    FailureLog failure{*log, {}};
    const int result = AddRecord(AbsoluteFolder(arguments[0]), now, failure);
    if (result != 0) {
        errors << "deploy-ledger: the installation was not recorded: " << failure.reason << std::endl
               << "deploy-ledger: log file: " << logPath << std::endl;
        // A reader of the standard error that went away changes nothing of
        // the result; the log, which has the reason, says so.
        if (!errors) {
            log->PrintLog("The standard error was closed: the failure above was not shown there.");
        }
    }
    if (result == 0 && logFolder.temporary) {
        // Nobody asked for this log and nothing went wrong: leave no trace.
        // After a failure the folder stays, so the reason can be read.
        log.reset();
        unlink(logPath.c_str());
        rmdir(logFolder.path.c_str());
    }
    return result;
}

}  // namespace ZolvaInstaller::DeployLedger
