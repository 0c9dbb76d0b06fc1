// Writes a log the way the programs do, but with a clock that stands still,
// so that every copy of this program invents the same file names. Once a
// byte arrives on standard input it opens its log in the first folder,
// writes "<marker> before <n>" lines, moves the log into the second folder
// and writes "<marker> after <n>" lines.
// Arguments: <first folder> <second folder> <marker> <lines per folder>.
// Exit code 0; 1 when the log could not be opened or moved; 2 on bad usage.
#include "core/log/log.h"
#include "core/log/log_naming_policy.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <unistd.h>

using namespace ZolvaInstaller::Core;

namespace {

std::chrono::system_clock::time_point StoppedClock()
{
    return std::chrono::system_clock::time_point(std::chrono::microseconds(1'800'000'000'123'456));
}

void WriteLines(const QString& marker, const char* place, int count)
{
    for (int n = 0; n < count; ++n) {
        Log::LogInfo(QString("%1 %2 %3").arg(marker, place).arg(n));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5) {
        return 2;
    }
    const QString marker = arguments.at(3);
    const int lines = arguments.at(4).toInt();

    char go = 0;
    if (read(0, &go, 1) != 1) {
        return 2;
    }
    LogNamingPolicyUnified policy("stk", &StoppedClock);
    policy.SetLogDir(arguments.at(1));
    Log::UpdateLocation(policy);
    if (Log::OpenLogFile(QString(), false, false)) {
        return 1;
    }
    WriteLines(marker, "before", lines);
    policy.SetLogDir(arguments.at(2));
    if (!Log::UpdateLocation(policy)) {
        return 1;
    }
    WriteLines(marker, "after", lines);
    Log::CloseLogFile(false);
    return 0;
}
