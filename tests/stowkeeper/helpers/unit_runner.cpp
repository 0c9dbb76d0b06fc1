// Runs one install-unit operation in a process of its own, so that tests can
// limit the size of the files it may write (a full disk as the unit sees it)
// or end it from outside. The exit code is the result: 0 success, 10 a
// CoreException (its reason goes to standard error), 2 a bad command line.
//
//   unit_runner <max file bytes, 0: no limit> archive <archive> <sha256> <install dir> <list file> install|uninstall
//   unit_runner <max file bytes, 0: no limit> stringlist <file> <entries> <entry length>
#include "core/core_exception.h"
#include "datamodel/payload/check_sum.h"
#include "stowkeeper/installunits/archive_install_unit.h"
#include "stowkeeper/utils/string_list.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using namespace ZolvaInstaller;

namespace {

void LimitFileSize(qint64 bytes)
{
    if (bytes <= 0) {
        return;
    }
    // A write beyond the limit then fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
}

int Run(const QStringList& arguments)
{
    if (arguments.size() >= 8 && arguments.at(2) == "archive") {
        DataModel::CheckSum checksum;
        checksum.SetValue(arguments.at(4));
        InstallUnits::ArchiveInstallUnit unit(arguments.at(3), {checksum}, arguments.at(5));
        const QMap<QString, QString> parameters{{InstallUnits::fileListCacheParameter, arguments.at(6)}};
        LimitFileSize(arguments.at(1).toLongLong());
        if (arguments.at(7) == "install") {
            unit.Install(parameters);
        } else {
            unit.Uninstall(parameters);
        }
        return 0;
    }
    if (arguments.size() >= 6 && arguments.at(2) == "stringlist") {
        Core::Utils::StringList list;
        for (int i = 0; i < arguments.at(4).toInt(); ++i) {
            list.append(QString(arguments.at(5).toInt(), QChar('a' + i % 26)));
        }
        LimitFileSize(arguments.at(1).toLongLong());
        list.SaveToFile(arguments.at(3));
        return 0;
    }
    std::fputs("usage: unit_runner <max file bytes> archive|stringlist ...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    try {
        return Run(application.arguments());
    } catch (const Core::CoreException& e) {
        std::fputs(e.GetReason().toUtf8().constData(), stderr);
        return 10;
    }
}
