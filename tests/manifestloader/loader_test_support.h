#pragma once

#include "core/core_exception.h"
#include "core/json/json_document.h"
#include "core/json/json_object.h"
#include "core/version_range.h"
#include "datamodel/any_version_range.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace ZolvaInstaller::Testing {

// What an action threw: the exception's dynamic class and its reason; an
// empty class when it threw nothing.
struct Outcome {
    std::string type;
    QString reason;

    bool operator==(const Outcome&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
    {
        return out << (outcome.type.empty() ? "nothing" : outcome.type) << ": \"" << outcome.reason.toStdString()
                   << "\"";
    }
};

inline Outcome Nothing()
{
    return {};
}

template <class Exception> Outcome Thrown(const QString& reason)
{
    return {typeid(Exception).name(), reason};
}

inline Outcome Attempt(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Core::CoreException& e) {
        return {typeid(e).name(), e.GetReason()};
    } catch (const std::exception& e) {
        return {typeid(e).name(), QString::fromUtf8(e.what())};
    }
    return Nothing();
}

// A parsed JSON text that keeps its document alive for the object views
// taken from it.
class Json {
public:
    explicit Json(const QString& text) : document(std::make_unique<Core::Json::JsonDocument>())
    {
        EXPECT_EQ(document->ParseJsonString(text), 0) << text.toStdString();
    }

    Core::Json::JsonObject Object() const { return Core::Json::JsonObject(document->root); }

private:
    std::unique_ptr<Core::Json::JsonDocument> document;
};

// The value a converter makes of a JSON text.
template <class Converter> auto Convert(Converter converter, const QString& text)
{
    return converter(Json(text).Object());
}

// What converting a JSON text with `converter` throws; Nothing() when it
// returns a value.
template <class Converter> Outcome Converting(Converter converter, const QString& text)
{
    const Json json(text);
    return Attempt([&] { (void)converter(json.Object()); });
}

// One JSON text and what converting it must throw.
struct ConversionCase {
    const char* json;
    Outcome expected;
};

template <class Converter, std::size_t N> void ExpectConversions(Converter converter, const ConversionCase (&cases)[N])
{
    for (const ConversionCase& c : cases) {
        EXPECT_EQ(Converting(converter, QString::fromUtf8(c.json)), c.expected) << c.json;
    }
}

// The loader's text for a required enumeration key that is absent.
inline QString NotFound(const QString& key)
{
    return QString("the required member '%1' is missing").arg(key);
}

// The loader's text for a required enumeration key that holds a text its
// table does not know.
inline QString NotAllowed(const QString& key)
{
    return QString("the member '%1' holds no allowed value").arg(key);
}

// Converts the JSON text with `convert` and expects `expected` of it; gives
// the converted value when nothing was thrown, as expected.
template <class Convert>
auto Converted(const char* text, const Outcome& expected, Convert&& convert)
    -> std::optional<std::invoke_result_t<Convert&, const Core::Json::JsonObject&>>
{
    const Json json(text);
    std::optional<std::invoke_result_t<Convert&, const Core::Json::JsonObject&>> value;
    EXPECT_EQ(Attempt([&] { value.emplace(convert(json.Object())); }), expected) << text;
    if (expected != Nothing()) {
        value.reset();
    }
    return value;
}

// The loader's text for a required key that is absent.
inline QString MissingField(const QString& key)
{
    return QString("the required member '%1' is missing").arg(key);
}

// A version range as the data model prints it, from short bracket notation;
// an empty text stands for the any-version default.
inline QString RangeText(const QString& text)
{
    return text.isEmpty() ? DataModel::AnyVersionRange().ToString() : Core::VersionRange(text).ToString();
}

} // namespace ZolvaInstaller::Testing
