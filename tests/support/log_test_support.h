#pragma once

#include "core/log/log.h"
#include "core/log/log_naming_policy.h"
#include "core/log/logger.h"
#include "tests/support/temp_tree.h"

#include <QDir>

#include <QFile>
#include <QList>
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

// One record of a log: its level name and its text. The lines of a text of
// several lines are joined with line feeds.
struct LogRecord {
    QString level;
    QString text;
};

// The records of a log file, in order. A line whose text begins with the
// continuation mark goes on the record before it; a line without the prefix
// (a file not written by the log) is a record of its own without a level.
inline QList<LogRecord> LogRecords(const QString& path)
{
    static const QRegularExpression prefix("^.*? : \\d+ : ([A-Z]+) : ");
    const QString mark = QString::fromLatin1(Core::Logger::continuationMark.data(),
                                             qsizetype(Core::Logger::continuationMark.size()));
    QList<LogRecord> records;
    for (const QString& line : LogLines(path)) {
        const QRegularExpressionMatch match = prefix.match(line);
        if (!match.hasMatch()) {
            records.append({QString(), line});
            continue;
        }
        const QString text = line.mid(match.capturedEnd());
        if (text.startsWith(mark) && !records.isEmpty()) {
            records.last().text += '\n' + text.mid(mark.size());
        } else {
            records.append({match.captured(1), text});
        }
    }
    return records;
}

// The text of every record (after the level field).
inline QStringList LogTexts(const QString& path)
{
    QStringList texts;
    for (const LogRecord& record : LogRecords(path)) {
        texts.append(record.text);
    }
    return texts;
}

// The first line of each text.
inline QStringList FirstLines(const QStringList& texts)
{
    QStringList lines;
    for (const QString& text : texts) {
        lines.append(text.section('\n', 0, 0));
    }
    return lines;
}

// Every record as "LEVEL : text" (a line without the prefix as it stands).
inline QStringList LevelledTexts(const QString& path)
{
    QStringList texts;
    for (const LogRecord& record : LogRecords(path)) {
        texts.append(record.level.isEmpty() ? record.text : record.level + " : " + record.text);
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
