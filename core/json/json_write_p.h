#pragma once

#include "core/json/json_types.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

namespace ZolvaInstaller::Core::Json {

// Writes `value` to `stream` as JSON text: indented by four spaces per level
// when `pretty`, else without white space. False when the writer refuses a
// value (a number that is not finite).
template <class Stream> bool WriteJson(const JsonRapidValue& value, Stream& stream, bool pretty)
{
    if (pretty) {
        rapidjson::PrettyWriter<Stream> writer(stream);
        return value.Accept(writer);
    }
    rapidjson::Writer<Stream> writer(stream);
    return value.Accept(writer);
}

} // namespace ZolvaInstaller::Core::Json
