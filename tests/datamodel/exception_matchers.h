/*
 * Turns the check for an expected exception into a GoogleTest AssertionResult, so that EXPECT_TRUE
 * can report what went wrong: a different reason, a different exception type or no exception.
 */
#pragma once

#include "core/core_exception.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>

namespace ZolvaInstaller::Testing {

// Runs `action` and checks that it throws exactly `Exception` (or a class
// derived from it) with `reason`.
template <class Exception>
::testing::AssertionResult ThrowsWithReason(const std::function<void()>& action, const QString& reason)
{
    try {
        action();
    } catch (const Exception& e) {
        if (e.GetReason() == reason) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "reason \"" << e.GetReason().toStdString() << "\", expected \"" << reason.toStdString() << "\"";
    } catch (...) {
        // Catching everything else keeps a foreign exception from leaving the helper, so the
        // checks after it still run.
        return ::testing::AssertionFailure() << "threw another exception";
    }
    // Reached only when the action returned normally, since each handler returns.
    return ::testing::AssertionFailure() << "did not throw";
}

inline ::testing::AssertionResult ThrowsLogicError(const std::function<void()>& action, const QString& reason)
{
    return ThrowsWithReason<Core::LogicErrorException>(action, reason);
}

} // namespace ZolvaInstaller::Testing
