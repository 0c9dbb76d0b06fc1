#pragma once

#include "core/log/log.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace ZolvaInstaller::Testing {

// Sends the calling thread's log lines to a private file while it lives.
// Lines() gives each line as "LEVEL : text" (date, time and thread removed).
class ThreadLogCapture {
public:
    ThreadLogCapture() : path(dir.filePath("thread.log"))
    {
        logger = Core::Log::CreateLogger("capture", path);
        Core::Log::SetThreadLogger(logger);
    }
    ~ThreadLogCapture() { Core::Log::SetThreadLogger(nullptr); }

    ThreadLogCapture(const ThreadLogCapture&) = delete;
    ThreadLogCapture& operator=(const ThreadLogCapture&) = delete;

    QStringList Lines() const
    {
        static const QRegularExpression prefix("^.*? : \\d+ : ");
        if (logger) {
            logger->Flush();
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        for (QString& line : lines) {
            line.remove(prefix);
        }
        return lines;
    }

    qsizetype Count(const QString& line) const { return Lines().count(line); }

private:
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<Core::Logger> logger;
};

}  // namespace ZolvaInstaller::Testing
