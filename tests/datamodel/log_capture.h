#pragma once

#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QStringList>

namespace ZolvaInstaller::Testing {

// Tests that read what the data model logs: the main log goes to a fresh
// file for each test.
class LoggedTest : public LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        logPath = QDir(temp.Path()).filePath("main.log");
        ASSERT_FALSE(Core::Log::OpenLogFile(logPath, false, false));
    }

    // The texts of the lines written at one level ("WARNING", "ERROR").
    QStringList Logged(const QString& level) const
    {
        Core::Log::FlushLogMessages();
        QStringList texts;
        const QString marker = " : " + level + " : ";
        for (const QString& line : LogLines(logPath)) {
            const qsizetype at = line.indexOf(marker);
            if (at >= 0) {
                texts.append(line.mid(at + marker.size()));
            }
        }
        return texts;
    }
    QStringList Warnings() const { return Logged("WARNING"); }
    // The warnings written since the last call.
    QStringList TakeWarnings()
    {
        const QStringList all = Warnings();
        const QStringList fresh = all.mid(warningsTaken);
        warningsTaken = all.size();
        return fresh;
    }
    QStringList Errors() const { return Logged("ERROR"); }

    TempTree temp;
    QString logPath;
    qsizetype warningsTaken = 0;
};

} // namespace ZolvaInstaller::Testing
