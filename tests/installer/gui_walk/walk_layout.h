#pragma once

#include "tests/support/http_test_server.h"
#include "tests/support/test_package.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QProcess;

namespace ZolvaInstaller::Testing {

// The exit code of a walker that could not do its walk (WindowDriver::failureCode);
// the reason is on its standard error.
constexpr int walkFailureCode = 97;

// What a walk left: the walker's run and the folders of its screenshots and logs.
struct WalkRun {
    TestRunResult run;
    QStringList command; // the walker and its arguments
    QString shots;
    QString logs;
    // Every self-removing installer copy the walk started has ended.
    bool selfRemovalsEnded = false;
};

// The signed offline product laid out for walks through the installer's
// graphical mode: its payloads only on a test server on 127.0.0.1, the
// walker (helpers/gui_walker.cpp) copied into the installer bundle, and the
// product's installation folder inside a temporary folder of its own.
class WalkLayout {
public:
    WalkLayout();
    ~WalkLayout();
    WalkLayout(const WalkLayout&) = delete;
    WalkLayout& operator=(const WalkLayout&) = delete;

    // Runs the walk `name` (install | cancel | remove) with the installer's
    // arguments, offscreen with the software renderer, its screenshots into
    // `shotsFolder` (emptied first); `during` runs while the walker does.
    WalkRun Walk(const QString& name, const QStringList& arguments, const QString& shotsFolder,
                 const std::function<void(const QProcess&)>& during = {},
                 const QMap<QString, QString>& variables = {}) const;

    // The installer's arguments of an installation of the offline product.
    QStringList InstallArguments() const;

    // When set, later walks write their standard output and standard error
    // into this descriptor (a pipe the test closes, say) instead of to the
    // process object's channels. Not owned: the test closes it.
    int outputDescriptor = -1;

    HttpTestServer server;
    // The installation folder the product's manifests give, so that the
    // recommended installation stays in the layout's own folders.
    QTemporaryDir installRoot;
    QString installDir;
    TestPackage package;
    // The cancel walk waits for this file: the server holds a payload.
    QString heldFile;
    QString user;
    QString walkerProgram;
};

// The screenshots in a walk's folder by file name, without diff images.
QStringList ShotsIn(const QString& folder);

// The folder of a walk's reference screenshots.
QString WalkReferenceFolder(const QString& walk);

} // namespace ZolvaInstaller::Testing
