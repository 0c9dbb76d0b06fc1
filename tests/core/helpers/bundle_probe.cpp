// Prints the bundle path and the start-up path of the running program, one
// per line, before and after an application object exists. With the
// arguments "translate <base name>" it loads that translation file (en_US)
// from its bundle and prints the translation of "TestGreeting" instead.
#include "core/utils/translation_file.h"
#include "core/utils/user_identity.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    using namespace ZolvaInstaller::Core::Utils;
    const QByteArray before = ApplicationBundlePath().toUtf8();
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "translate") == 0) {
        TranslationFile translation;
        const bool loaded = translation.Load(QString::fromLocal8Bit(argv[2]), QLocale(QLocale::English, QLocale::UnitedStates));
        std::printf("%s\n%s\n", loaded ? "loaded" : "not loaded",
                    QCoreApplication::translate("UserVisibleStrings", "TestGreeting").toUtf8().constData());
        return 0;
    }
    std::printf("%s\n%s\n%s\n", before.constData(), ApplicationBundlePath().toUtf8().constData(),
                ApplicationStartupPath().toUtf8().constData());
    return 0;
}
