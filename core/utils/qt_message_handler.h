#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <mutex>

namespace ZolvaInstaller::Core::Utils {

// One Qt message kept until the main log is open.
struct QtMessage {
    QtMsgType type;
    QString text;
};

// Routes Qt's own messages into the log. Constructing one starts caching
// them; the logging facade switches to direct writing when a log opens, and
// Flush() writes what was kept.
class QtMessageHandler {
public:
    QtMessageHandler();

    static void SaveQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);
    static void LogQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);
    static void Flush();

    static void SetExitOnCritical(bool on);
    static bool GetExitOnCritical();

private:
    static std::mutex& qtMessageHandlerLock();
    static QList<QtMessage>& messages();
    static bool& exitOnCritical();
};

}  // namespace ZolvaInstaller::Core::Utils
