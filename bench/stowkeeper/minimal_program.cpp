// The reference of the back-end start benchmark: a program linked with the
// libraries the back end links, that starts a core application and ends.
// What it costs is what loading those libraries and starting Qt cost.
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return 3;
}
