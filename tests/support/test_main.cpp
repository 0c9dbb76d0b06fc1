#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Without a runtime folder of the session, every test process of the
    // user would share one (and with it the installer's process-wide
    // single-instance lock): test runs on one machine would then see each
    // other as running installations. Each process gets a folder of its own.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
