#pragma once

// An operation that starts the fake back end through the shared back-end
// run, as the package and session operations do, and a fixture with a
// private copy of the fake program and its checksum.

#include "core/commandline/stowkeeper_command_line_builder.h"
#include "installclient/operations/backend_run.h"
#include "installclient/operations/i_operation.h"
#include "tests/support/fake_backend.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {

// Starts the back end with `builder` (and `environment`, when set) and
// finishes with Success or Fail as the child ended.
class FakeBackendOperation final : public InstallClient::Operations::IOperation {
public:
    explicit FakeBackendOperation(const QString& id = "7") : IOperation(id)
    {
        connect(&run, &InstallClient::Operations::BackendRun::Ended, this,
                [this](int exitCode, QProcess::ExitStatus exitStatus) {
                    ends.append({exitCode, exitStatus});
                    emit Finished(InstallClient::Operations::BackendRunSucceeded(exitCode, exitStatus)
                                      ? InstallClient::Operations::OperationCompletionStatus::Success
                                      : InstallClient::Operations::OperationCompletionStatus::Fail);
                });
    }

    std::unique_ptr<InstallClient::InstallProgressBase> GetProgressInfo() const override
    {
        return std::make_unique<InstallClient::InstallProgressBase>("Testing");
    }
    QString GetDescription() const override { return "Test " + GetObjectId(); }
    QString GetOutput() const { return run.GetOutput(); }

    Core::CommandLine::StowkeeperCommandLineBuilder builder;
    std::optional<QProcessEnvironment> environment;
    QList<QPair<int, QProcess::ExitStatus>> ends;

protected:
    void Run() override { LaunchBackend(run, "FakeBackendOperation", GetId(), builder, environment); }

private:
    InstallClient::Operations::BackendRun run{this};
};

using Status = InstallClient::Operations::OperationCompletionStatus;

inline DataModel::CheckSum Sha256OfFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    DataModel::CheckSum checksum;
    checksum.SetAlgorithm(Core::ChecksumAlgorithm::Sha256);
    checksum.SetValue(QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    return checksum;
}

// The statuses an operation's Finished carried.
inline QList<Status> Statuses(const QSignalSpy& spy)
{
    QList<Status> statuses;
    for (const QList<QVariant>& arguments : spy) {
        statuses.append(arguments.at(0).value<Status>());
    }
    return statuses;
}

class FakeBackendTest : public LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        const QString bin = folder.MakeDir("bin");
        QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        program = bin + "/stowkeeper";
        ASSERT_TRUE(QFile::copy(ZOLVA_FAKE_BACKEND_PROGRAM, program));
        checksums = {Sha256OfFile(program)};
    }

    // An operation set up to start the copy of the fake.
    std::unique_ptr<FakeBackendOperation> NewOperation() const
    {
        auto operation = std::make_unique<FakeBackendOperation>();
        operation->SetStowkeeperLocation(program);
        operation->SetStowkeeperCheckSums(checksums);
        operation->builder.SetAction("install");
        return operation;
    }

    // Executes the operation and waits for its first Finished, then until
    // the child's process object is gone and nothing is left to deliver,
    // so that a late second Finished would be counted too.
    static void ExecuteToEnd(FakeBackendOperation& operation, QSignalSpy& finished)
    {
        operation.Execute();
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(20000)) << "no Finished";
        }
        Drain(operation);
    }

    static void Drain(QObject& operation)
    {
        for (QProcess* child : operation.findChildren<QProcess*>()) {
            QSignalSpy destroyed(child, &QObject::destroyed);
            ASSERT_TRUE(destroyed.wait(20000)) << "the child's process object is never released";
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    TempTree folder;
    FakeBackendFiles files{folder.Path()};
    QString program;
    QList<DataModel::CheckSum> checksums;
};

} // namespace ZolvaInstaller::Testing
