// Takes the single-instance lock named by its argument, prints "locked" or
// "refused", and then waits until its standard input closes (or it is
// killed).
#include "core/utils/single_instance.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    ZolvaInstaller::Core::Utils::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    const bool single = instance.EnsureSingle();
    std::printf("%s\n", single ? "locked" : "refused");
    std::fflush(stdout);
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    return single ? 0 : 1;
}
