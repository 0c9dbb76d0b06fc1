#pragma once

#include "tests/support/log_test_support.h"

#include <QStringList>

namespace ZolvaInstaller::Testing {

// A test with the main log open that reads back what one step logged, as
// "LEVEL text" records (MESSAGE for info; the lines of a text of several
// lines joined).
class LogLinesTest : public MainLogTest {
protected:
    qsizetype Mark() const { return LogRecords(logPath).size(); }

    QStringList LinesSince(qsizetype mark) const
    {
        QStringList lines;
        for (const LogRecord& record : LogRecords(logPath).mid(mark)) {
            lines.append(record.level.isEmpty() ? record.text : record.level + " " + record.text);
        }
        return lines;
    }

    QStringList LevelSince(qsizetype mark, const QString& level) const
    {
        QStringList texts;
        for (const QString& line : LinesSince(mark)) {
            if (line.startsWith(level + " ")) {
                texts.append(line.mid(level.size() + 1));
            }
        }
        return texts;
    }
};

} // namespace ZolvaInstaller::Testing
