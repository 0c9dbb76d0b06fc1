/*
 * Qt messages that arrive before a log is open are appended to a static list, and Flush() replays
 * them in order of arrival through LogQtMessage, which maps each Qt severity to a log level. The
 * mutex, the list and the exit flag are function-local statics, so the first use creates them
 * whatever the initialisation order of other statics.
 */
#include "core/utils/qt_message_handler.h"

#include "core/log/log.h"

#include <cstdlib>

namespace ZolvaInstaller::Core::Utils {

QtMessageHandler::QtMessageHandler()
{
    std::lock_guard guard(qtMessageHandlerLock());
    qInstallMessageHandler(SaveQtMessage);
    // Constructing another object later puts the caching handler back and also clears a flag set
    // before.
    exitOnCritical() = false;
}

std::mutex& QtMessageHandler::qtMessageHandlerLock()
{
    static std::mutex lock;
    return lock;
}

QList<QtMessage>& QtMessageHandler::messages()
{
    static QList<QtMessage> kept;
    return kept;
}

bool& QtMessageHandler::exitOnCritical()
{
    static bool flag = false;
    return flag;
}

void QtMessageHandler::SetExitOnCritical(bool on)
{
    exitOnCritical() = on;
}

bool QtMessageHandler::GetExitOnCritical()
{
    return exitOnCritical();
}

void QtMessageHandler::SaveQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    std::lock_guard guard(qtMessageHandlerLock());
    messages().append(QtMessage{type, text});
}

void QtMessageHandler::LogQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    Log& log = Log::Instance();
    switch (type) {
    case QtDebugMsg:
        log.Message(Log::info, false, QString("%2: %1").arg(text, "QtDebugMsg"));
        return;
    case QtWarningMsg:
        log.Message(Log::warning, false, QString("QtWarningMsg: %1").arg(text));
        return;
    case QtCriticalMsg:
        if (!exitOnCritical()) {
            log.Message(Log::error, false, QString("QtCriticalMsg: %1").arg(text));
            return;
        }
        log.Message(Log::info, false, "ExitOnCritical is set to On");
        Log::LogError(QString("QtFatalMsg: %1").arg(text));
        // std::exit follows, so pending log lines are flushed first.
        Log::FlushLogMessages();
        std::exit(1);
    case QtFatalMsg:
        Log::LogError(QString("QtFatalMsg: %1").arg(text));
        Log::FlushLogMessages();
        std::exit(1);
    case QtInfoMsg:
    default:
        log.Message(Log::info, false, QString("%2: %1").arg(text, "QtInfoMsg"));
        return;
    }
}

void QtMessageHandler::Flush()
{
    std::lock_guard guard(qtMessageHandlerLock());
    if (messages().isEmpty()) {
        return;
    }
    Log& log = Log::Instance();
    log.Message(Log::info, false, "QtMessageHandler: the following messages from Qt were captured earlier and saved:");
    const QMessageLogContext context;
    for (const QtMessage& message : messages()) {
        // A kept fatal message, or a critical one while the flag is on, ends the process inside
        // this call; the entries after it and the closing line are then not written.
        LogQtMessage(message.type, context, message.text);
    }
    log.Message(Log::info, false, "QtMessageHandler: end of cached messages");
    // Still under the lock SaveQtMessage takes, so no message can slip in between the replay and
    // the clearing and be lost.
    messages().clear();
}

}  // namespace ZolvaInstaller::Core::Utils
