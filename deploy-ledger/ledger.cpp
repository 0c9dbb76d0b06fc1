#include "deploy-ledger/ledger.h"

#include "deploy-ledger/history_file.h"
#include "deploy-ledger/install_record.h"
#include "deploy-ledger/ledger_log.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <unistd.h>

namespace ZolvaInstaller::DeployLedger {

std::string getHomeDir()
{
    const char* home = std::getenv("HOME");
    return home ? std::string(home) : std::string();
}

namespace {

std::string LogFolder(const std::vector<std::string>& arguments)
{
    if (arguments.size() > 1) {
        return arguments[1];
    }
    char pattern[] = "/tmp/tmpjsonlogdir.XXXXXX";
    if (mkdtemp(pattern)) {
        return pattern;
    }
    return "/tmp";
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::time_t now, std::ostream& console)
{
    if (arguments.empty()) {
        console << "Usage: deploy-ledger <install-dir> [log-dir]" << std::endl;
        return 1;
    }
    const std::string& installDir = arguments[0];
    Logger log(LogFolder(arguments) + "/" + logFileName);

    const std::string historyFolder = getHomeDir() + dumpSubDir;
    const std::string historyPath = historyFolder + "/" + dumpfileName;
    log.PrintLog("Dumping install information to file: " + historyPath);

    rapidjson::Document document;
    const bool existed = Exists(historyPath);
    if (existed && autoEncodedParseJSON(historyPath, document)) {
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
    if (install.IsArray()) {
        install.PushBack(record, allocator);
        log.PrintLog("Added new install info with values:");
        log.PrintLog("timeStamp=" + std::to_string(static_cast<long long>(now)) + ", rfc3339=" + formatted +
                     ", installDir=" + installDir);
    }

    if (!IsFolder(historyFolder)) {
        log.PrintLog("Creating directory: " + historyFolder);
        CreateFolders(historyFolder);
    }
    log.PrintLog("Writting JSON file: " + historyPath);
    if (!WriteJSONFile(historyPath, document)) {
        log.PrintLog("Cannot write JSON file: " + historyPath);
        return 1;
    }
    return 0;
}

}  // namespace ZolvaInstaller::DeployLedger
