#pragma once

// The fixture of the runs of the real back end as root that another user's
// process changes at a seam: the run is stopped (by the fault library) at
// the moment that matters, a helper process with another user's rights makes
// its change, and the run goes on.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/privileges.h"
#include "tests/support/process_state.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>
#include <signal.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

inline const QString changedToolsId = "zolva.changed.tools";
constexpr unsigned changingUser = 47013;

// Incompressible bytes, so that the archive's later members are read from
// the file well after its first member was written.
inline QByteArray NoiseBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char& byte : bytes) {
        byte = static_cast<char>(generator.generate() & 0xff);
    }
    return bytes;
}

inline const QList<TestFile> largeFiles = {{"data/first.bin", NoiseBytes(700 * 1024), false},
                                           {"data/second.bin", NoiseBytes(700 * 1024), false}};

inline void GiveToHelper(const QString& path)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), changingUser, changingUser), 0) << path.toStdString();
}

class ChangedUnderARunTest : public ::testing::Test {
protected:
    // The product with the components; the runs started stopped are of the
    // first.
    explicit ChangedUnderARunTest(const QList<TestUnifiedPackage>& components = {ZipComponent(changedToolsId,
                                                                                              toolFiles + largeFiles)})
        : componentId(components.first().id), run(ProductWith(components))
    {
    }

    void SetUp() override
    {
        if (!IsRoot()) {
            GTEST_SKIP() << "needs root to act as another user";
        }
        // The helper reaches the package folder.
        for (QString folder = run.package.UnifiedPackageFolder(componentId); folder.startsWith(run.package.Root());
             folder = QFileInfo(folder).path()) {
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        }
    }

    // Starts the back end stopped before its first change of a file whose
    // path holds `pathPart` (after the settings of the fault library in
    // `fault`, if any, allow it); fails the test when it ended without
    // getting there. The run is of the component `id` (the first when empty).
    std::unique_ptr<QProcess> StartStoppedAt(const QString& action, const QString& pathPart,
                                             const QMap<QString, QString>& fault = {}, const QString& id = {})
    {
        QMap<QString, QString> environment = {{"LD_PRELOAD", ZOLVA_FAULT_SHIM_LIBRARY},
                                              {"ZOLVA_FAULT_PATH", pathPart},
                                              {"ZOLVA_FAULT_KILL_AT", "1"},
                                              {"ZOLVA_FAULT_STOP", "1"}};
        environment.insert(fault);
        std::unique_ptr<QProcess> process = run.Start(run.Arguments(action, id.isEmpty() ? componentId : id), environment);
        if (!WaitUntilStopped(*process)) {
            ADD_FAILURE() << "the run never reached " << pathPart.toStdString();
        }
        return process;
    }

    static TestRunResult Continue(QProcess& process)
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGCONT);
        return BackEndRun::Finish(process);
    }

    const QString componentId;
    BackEndRun run;
};

} // namespace ZolvaInstaller::Testing
