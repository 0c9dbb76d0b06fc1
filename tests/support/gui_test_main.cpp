#include <QGuiApplication>

#include <gtest/gtest.h>

// The main of the user-interface suites: item models, their views and QML
// need a graphical application object. The offscreen platform draws into
// memory, so the suites run the same with or without a display.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
