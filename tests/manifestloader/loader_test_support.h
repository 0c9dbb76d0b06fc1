#pragma once

#include "core/core_exception.h"
#include "core/json/json_document.h"
#include "core/json/json_object.h"

#include <QString>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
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

} // namespace ZolvaInstaller::Testing
