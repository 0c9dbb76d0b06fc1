#pragma once

#include <rapidjson/document.h>

#include <ctime>
#include <string>

namespace ZolvaInstaller::DeployLedger {

// The local time in the history's form, for example 2024-05-06 14:03:07+0200;
// empty when it cannot be formatted.
std::string FormatRfc3339(std::time_t now);

// One record of the "install" array: "timeStamp" (seconds since 1970, the
// full 64-bit value), "rfc3339" and "installDir", in this order.
rapidjson::Value MakeInstallRecord(std::time_t now, const std::string& installDir,
                                   rapidjson::Document::AllocatorType& allocator);

}  // namespace ZolvaInstaller::DeployLedger
