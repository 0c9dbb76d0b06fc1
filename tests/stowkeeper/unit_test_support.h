#pragma once

#include "core/checksum_algorithm.h"
#include "core/core_exception.h"
#include "datamodel/payload/check_sum.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {

// The SHA-256 checksum of a file as a manifest lists it.
inline DataModel::CheckSum Sha256Of(const QString& path)
{
    DataModel::CheckSum checksum;
    checksum.SetAlgorithm(Core::ChecksumAlgorithm::Sha256);
    checksum.SetValue(
        QString::fromLatin1(QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex()));
    return checksum;
}

// Runs `operation` and fails the test with the reason of a CoreException it throws.
template <class Operation> bool Succeeds(Operation&& operation)
{
    try {
        operation();
        return true;
    } catch (const Core::CoreException& e) {
        ADD_FAILURE() << "CoreException: " << e.GetReason().toStdString();
        return false;
    }
}

struct RunnerResult {
    int exitCode = -1;
    QString standardError;
};

// Runs the unit runner program with the arguments and waits for its end.
inline RunnerResult RunUnitRunner(const QStringList& arguments)
{
    QProcess process;
    process.start(UNIT_RUNNER_PROGRAM, arguments);
    RunnerResult result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the unit runner did not end normally";
        return result;
    }
    result.exitCode = process.exitCode();
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace ZolvaInstaller::Testing
