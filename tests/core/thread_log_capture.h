#pragma once

#include "core/log/log.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <QStringList>

namespace ZolvaInstaller::Testing {

// Sends the calling thread's log lines to a private file while it lives.
// Lines() gives each record as "LEVEL : text" (date, time and thread
// removed; the lines of a text of several lines joined).
class ThreadLogCapture {
public:
    ThreadLogCapture() : path(folder.Join("thread.log")), logger(Core::Log::CreateLogger("capture", path))
    {
        Core::Log::SetThreadLogger(logger);
    }
    ~ThreadLogCapture() { Core::Log::SetThreadLogger(nullptr); }

    ThreadLogCapture(const ThreadLogCapture&) = delete;
    ThreadLogCapture& operator=(const ThreadLogCapture&) = delete;

    QStringList Lines() const
    {
        if (logger) {
            logger->Flush();
        }
        return LevelledTexts(path);
    }

    qsizetype Count(const QString& line) const { return Lines().count(line); }

private:
    TempTree folder;
    QString path;
    std::shared_ptr<Core::Logger> logger;
};

}  // namespace ZolvaInstaller::Testing
