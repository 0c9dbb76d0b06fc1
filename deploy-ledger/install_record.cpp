/*
 * Builds one history record as a JSON object from a time and a folder, with the time both as a
 * number and as local text.
 */
#include "deploy-ledger/install_record.h"

#include <cstdint>

namespace ZolvaInstaller::DeployLedger {

std::string FormatRfc3339(std::time_t now)
{
    std::tm local {};
    if (!localtime_r(&now, &local)) {
        return std::string();
    }
    char buffer[100];
    // strftime returns 0 when the text does not fit, which gives an empty string.
    const size_t length = std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %OH:%OM:%OS%z", &local);
    return std::string(buffer, length);
}

rapidjson::Value MakeInstallRecord(std::time_t now, const std::string& installDir,
                                   rapidjson::Document::AllocatorType& allocator)
{
    rapidjson::Value record(rapidjson::kObjectType);
    record.AddMember("timeStamp", rapidjson::Value(static_cast<int64_t>(now)), allocator);
    const std::string formatted = FormatRfc3339(now);
    // The allocator makes the value copy the characters, as `formatted` is gone once the function
    // returns.
    record.AddMember("rfc3339", rapidjson::Value(formatted.c_str(), rapidjson::SizeType(formatted.size()), allocator),
                     allocator);
    record.AddMember("installDir",
                     rapidjson::Value(installDir.c_str(), rapidjson::SizeType(installDir.size()), allocator),
                     allocator);
    return record;
}

}  // namespace ZolvaInstaller::DeployLedger
