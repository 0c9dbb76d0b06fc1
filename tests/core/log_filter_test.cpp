/*
 * Checks the question a caller can ask before it builds a log line, whether a level would reach
 * the main or the user log, and that deferred text is produced only when the answer is yes. Both
 * tests open real files in a temporary folder and switch the level through static Log calls, so
 * the steps within a test depend on their order.
 */
#include "core/log/log_filter.h"

#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::IsLogged;
using Core::Log;

namespace {

class LogFilter : public Testing::LogTest {};

TEST_F(LogFilter, FollowsTheOpenLogsAndTheLevel)
{
    // No main log is open yet, so even an error counts as not logged; this has to come before the
    // open below.
    EXPECT_FALSE(IsLogged(Log::error));
    Testing::TempTree folder;
    ASSERT_FALSE(Log::OpenLogFile(folder.Join("main.log"), false, false));

    // The rows build on each other: "info again" comes after debug and off, and shows that leaving
    // off returns to info, not to the debug level set earlier.
    struct {
        const char* level;
        std::function<void()> set;
        bool debug, info, warning, error;
    } cases[] = {
        {"info", [] { Log::SetDebugLogLevel(false); }, false, true, true, true},
        {"debug", [] { Log::SetDebugLogLevel(true); }, true, true, true, true},
        {"off", [] { Log::SetOffLogLevel(true); }, false, false, false, false},
        {"info again", [] { Log::SetOffLogLevel(false); }, false, true, true, true},
    };
    for (const auto& test : cases) {
        test.set();
        EXPECT_EQ(IsLogged(Log::debug), test.debug) << test.level;
        EXPECT_EQ(IsLogged(Log::info), test.info) << test.level;
        EXPECT_EQ(IsLogged(Log::warning), test.warning) << test.level;
        EXPECT_EQ(IsLogged(Log::error), test.error) << test.level;
        // The user log is not open.
        EXPECT_FALSE(IsLogged(Log::error, true)) << test.level;
    }

    ASSERT_FALSE(Log::OpenUserLogFile(folder.Join("user.log"), false));
    EXPECT_TRUE(IsLogged(Log::info, true));
    Log::CloseLogFile(false);
    EXPECT_FALSE(IsLogged(Log::info));
    EXPECT_TRUE(IsLogged(Log::info, true));
}

TEST_F(LogFilter, TextIsBuiltOnlyForLinesThatAreWritten)
{
    Testing::TempTree folder;
    const QString path = folder.Join("main.log");
    ASSERT_FALSE(Log::OpenLogFile(path, false, false));
    int built = 0;
    const auto text = [&built] {
        ++built;
        return QString("line %1").arg(built);
    };
    Core::LogIfLogged(Log::debug, text);
    EXPECT_EQ(built, 0);
    Core::LogIfLogged(Log::info, text);
    EXPECT_EQ(built, 1);
    Log::SetOffLogLevel(true);
    Core::LogIfLogged(Log::error, text);
    EXPECT_EQ(built, 1);
    Log::SetOffLogLevel(false);
    // A text that cannot be built is dropped; logging never throws.
    Core::LogIfLogged(Log::warning, []() -> QString { throw std::bad_alloc(); });
    EXPECT_EQ(Testing::LogTexts(path), (QStringList{"line 1"}));
}

} // namespace
