#pragma once

#include "tests/installer/gui_walk/walk_layout.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <string>

class QProcess;

namespace ZolvaInstaller::Testing {

// Every shot of a walk matches its reference (and every reference has its
// shot); with --renew-references the shots become the references.
void CompareWithReferences(const QString& shots, const QString& walk);

// The installed files below `folder` without the user logs the runs keep there.
QStringList InstalledBelow(const QString& folder);

// The components the cache database of the layout's runs registers, by id.
QStringList RegisteredComponents(const TestPackage& package);

// A walk's exit code, standard error and the end of its logs, for a failure.
std::string Describe(const WalkRun& walk);

// The walks of one test in the layout of its own, their screenshots in a
// folder named after the test.
class GuiWalkTest : public ::testing::Test, protected WalkLayout {
protected:
    GuiWalkTest() = default;
    // The layout of a product that `adjust` changes (see WalkLayout).
    explicit GuiWalkTest(const std::function<TestPackageDescription(TestPackageDescription)>& adjust)
        : WalkLayout(adjust)
    {
    }

    // Runs the walk with the installer's arguments; `during` runs while the
    // walker does. Every self-removal it started must have ended.
    WalkRun Walk(const QString& name, const QStringList& arguments,
                 const std::function<void(const QProcess&)>& during = {},
                 const QMap<QString, QString>& variables = {});
};

// Walks whose action's back end stops itself at a chosen write (the fault
// shim): the test names the stopped back end in the held file, and the walk
// uses the window while it is held, then lets it go on.
class HeldBackEndWalkTest : public GuiWalkTest {
protected:
    // The walker's variables that have the back end stop itself at the
    // first write the fault settings `stopAt` choose.
    QMap<QString, QString> HoldingTheBackEnd(QMap<QString, QString> stopAt) const;
    // While the walk runs: names the back end that stopped itself in the
    // held file, for the walker to use the window and continue it.
    std::function<void(const QProcess&)> NameTheHeldBackEnd();
    // A back end of this test's runs left stopped (a walk that failed before
    // it continued it, or a later run that met the same write) would hold
    // the run's lock for good.
    void TearDown() override;
    // The recommended installation through the window.
    void Install();
};

} // namespace ZolvaInstaller::Testing
