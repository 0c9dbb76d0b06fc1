#pragma once

#include "tests/support/log_test_support.h"

#include <QRegularExpression>
#include <QStringList>

namespace ZolvaInstaller::Testing {

// A test with the main log open that reads back what one step logged, as
// "LEVEL text" lines (MESSAGE for info).
class LogLinesTest : public MainLogTest {
protected:
    qsizetype Mark() const { return LogLines(logPath).size(); }

    QStringList LinesSince(qsizetype mark) const
    {
        static const QRegularExpression line("^.*? : \\d+ : ([A-Z]+) : (.*)$");
        QStringList lines;
        for (const QString& raw : LogLines(logPath).mid(mark)) {
            const QRegularExpressionMatch match = line.match(raw);
            lines.append(match.hasMatch() ? match.captured(1) + " " + match.captured(2) : raw);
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
