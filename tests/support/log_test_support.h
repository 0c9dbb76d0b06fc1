#pragma once

#include "core/log/log.h"
#include "core/log/log_naming_policy.h"
#include "tests/support/temp_tree.h"

#include <QDir>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {

// Every test that opens logs starts and ends with none open, the direct
// naming policy and empty lists of user interface errors and common user log
// lines, so tests do not see each other's logs.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        using Core::Log;
        Log::CloseUserLogFile();
        Log::CloseLogFile(false);
        Log::CloseLogFile(true);
        Log::ResetNamingPolicy();
        Log::SetDebugLogLevel(false); // info again, also after SetOffLogLevel
        Log::ClearUserInterfaceErrors();
        Log::ClearUserCommonInfo();
    }
};

// The lines of a log file, without the line ends.
inline QStringList LogLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// The text part of every line (after the level field).
inline QStringList LogTexts(const QString& path)
{
    static const QRegularExpression prefix("^.*? : \\d+ : [A-Z]+ : ");
    QStringList texts;
    for (QString line : LogLines(path)) {
        texts.append(line.remove(prefix));
    }
    return texts;
}

// A test with the main log open in a private folder.
class MainLogTest : public LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        logPath = QDir(logFolder.Path()).canonicalPath() + "/main.log";
        ASSERT_FALSE(Core::Log::OpenLogFile(logPath, false, false));
    }

    // The text of every line logged so far.
    QStringList Logged() const { return LogTexts(logPath); }

    TempTree logFolder;
    QString logPath;
};

// A test with the main log open that writes nothing to it: for runs over
// large graphs, whose lines would only slow the test down.
class SilentMainLogTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        Core::Log::SetOffLogLevel(true);
    }
};

} // namespace ZolvaInstaller::Testing
