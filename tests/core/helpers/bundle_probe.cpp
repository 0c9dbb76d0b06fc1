// Prints the bundle path and the start-up path of the running program, one
// per line, before and after an application object exists.
#include "core/utils/user_identity.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace ZolvaInstaller::Core::Utils;
    const QByteArray before = ApplicationBundlePath().toUtf8();
    QCoreApplication app(argc, argv);
    std::printf("%s\n%s\n%s\n", before.constData(), ApplicationBundlePath().toUtf8().constData(),
                ApplicationStartupPath().toUtf8().constData());
    return 0;
}
