#pragma once

// Runs of the real back end on packages of the test-package builder, with the
// command lines the installer's builder writes, and what they left behind.
#include "core/version.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/test_package.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ZolvaInstaller::Testing {

inline const QString productId = "zolva.cycle.product";
inline const QString closingLineOk = "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 0 <<<";

// A zip component whose archive holds `files`.
inline TestUnifiedPackage ZipComponent(const QString& id, const QList<TestFile>& files)
{
    TestUnifiedPackage component;
    component.id = id;
    component.version = "1.2";
    component.type = "zip";
    component.payloads = {TestPayload::Zip(id + ".zip", files)};
    return component;
}

// A component of version 1.0 of the type "tgz", "zip" or "cup" whose payload
// puts `files` into the installation folder (the cup's below its mapped
// folder "root").
inline TestUnifiedPackage ComponentOfType(const QString& id, const QString& type, const QList<TestFile>& files)
{
    TestUnifiedPackage package;
    package.id = id;
    package.version = "1.0";
    package.type = type;
    if (type == "cup") {
        QList<TestFile> members;
        for (const TestFile& file : files) {
            members.append({"root/" + file.name, file.content, file.executable});
        }
        package.payloads = {TestPayload::Cup("content.cup", members, {{"root", "[InstallDir]"}})};
    } else {
        package.payloads = {type == "tgz" ? TestPayload::Tgz(id + ".tgz", files) : TestPayload::Zip(id + ".zip", files)};
    }
    return package;
}

inline const QList<TestFile> toolFiles = {{"bin/tool", "#!/bin/sh\necho tool\n", true},
                                          {"share/readme.txt", "read me\n", false},
                                          {"share/doc/guide.txt", "a guide\n", false}};
inline const QList<TestFile> libraryFiles = {{"lib/libone.so", "one", false}, {"lib/libtwo.so", "two", false}};

// A product (never installed itself, it owns the components) and the given
// components.
inline TestPackageDescription ProductWith(const QList<TestUnifiedPackage>& components)
{
    TestPackageDescription description;
    description.id = "zolva.cycle.package";
    TestUnifiedPackage product;
    product.id = productId;
    product.version = "2024.1";
    product.type = "product";
    description.packages = {product};
    description.packages += components;
    return description;
}

// The archive member names of `files`, sorted, as FilesBelow lists a tree.
inline QStringList Names(const QList<TestFile>& files)
{
    QStringList names;
    for (const TestFile& file : files) {
        names << file.name;
    }
    names.sort();
    return names;
}

class BackEndRun {
public:
    explicit BackEndRun(const TestPackageDescription& description)
        : package(description), installDir(QDir(package.Root()).filePath("install"))
    {
    }

    using Adjust = std::function<void(Core::CommandLine::StowkeeperCommandLineBuilder&)>;

    // Runs the action on the component as the installer would, into
    // `installDir` (or the given folder for an install).
    TestRunResult Run(const QString& action, const QString& id, const Adjust& adjust = {},
                      const QString& folder = QString()) const
    {
        return RunArguments(Arguments(action, id, adjust, folder));
    }

    TestRunResult RunArguments(const QStringList& arguments) const
    {
        const TestRunResult run = package.Run(arguments);
        EXPECT_FALSE(run.crashed) << arguments.join(' ').toStdString();
        return run;
    }

    // The run's arguments for the action.
    QStringList Arguments(const QString& action, const QString& id, const Adjust& adjust = {},
                          const QString& folder = QString()) const
    {
        const QString target = folder.isEmpty() ? installDir : folder;
        Core::CommandLine::StowkeeperCommandLineBuilder builder =
            package.CommandLine(action, id, action == "install" ? target : QString());
        if (action == "install") {
            // Each folder with its own id, as the installer sends it for a
            // product's folder: the cache database keeps one folder per id.
            builder.SetInstallDir(target, "zolva.dir." + QFileInfo(target).fileName());
        }
        if (adjust) {
            adjust(builder);
        }
        return builder.GetArguments(false);
    }

    // Starts a run in the background with further environment variables;
    // "LD_PRELOAD" is added to the preloads the package's runs have.
    // `childSetup`, when given, runs in the child before the program starts
    // (to set a resource limit, say).
    std::unique_ptr<QProcess> Start(const QStringList& arguments, const QMap<QString, QString>& extra,
                                    const std::function<void()>& childSetup = {}) const
    {
        QProcessEnvironment environment = package.Environment();
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
            const QString value =
                it.key() == "LD_PRELOAD" ? environment.value("LD_PRELOAD") + " " + it.value() : it.value();
            environment.insert(it.key(), value);
        }
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(package.Root());
        if (childSetup) {
            process->setChildProcessModifier(childSetup);
        }
        process->start(package.StowkeeperProgram(), arguments);
        EXPECT_TRUE(process->waitForStarted(60000));
        return process;
    }

    static TestRunResult Finish(QProcess& process) { return FinishRun(process, 110000); }

    // The registrations of the component, as "component id|product id".
    QStringList Owners(const QString& id) const
    {
        return SqliteRows(RunDatabaseFile(package),
                          "SELECT c.id, p.id FROM component_owner o JOIN component c ON c.record_id = o.component "
                          "LEFT JOIN component p ON p.record_id = o.product WHERE c.id = '" +
                              id + "'");
    }
    QStringList AllRows(const QString& table) const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT * FROM " + table + " ORDER BY 1");
    }

    QString PackageCacheFolder(const QString& id) const
    {
        return QDir(RunPackagesCacheFolder(package)).filePath(package.ObjectId(id));
    }

    // The last line of the newest log of a run.
    QString LastClosingLine() const
    {
        const QStringList logs = BackEndLogFiles(package.LogFolder());
        return logs.isEmpty() ? QString() : LastLoggedText(logs.last());
    }

    TestPackage package;
    QString installDir;
};

// Files whose names end in ".tmp" below the folder.
inline QStringList TemporaryFilesBelow(const QString& folder)
{
    QStringList found;
    for (const QString& file : FilesBelow(folder)) {
        if (file.endsWith(".tmp")) {
            found << file;
        }
    }
    return found;
}

} // namespace ZolvaInstaller::Testing
