#pragma once

#include "core/checksum_algorithm.h"
#include "core/core_exception.h"
#include "datamodel/payload/check_sum.h"
#include "datamodel/payload/payload.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <sys/stat.h>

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

// The permission bits as stat(2) gives them; -1 when the file is missing.
inline mode_t ModeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(-1);
}

// A shell script written below the tree with the mode.
inline QString WriteScript(const TempTree& tree, const QString& relative, const QByteArray& body, mode_t mode)
{
    const QString path = tree.WriteFile(relative, "#!/bin/sh\n" + body);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// The payload entry of a file in the payload folder, with its checksum as it is now.
inline DataModel::Payload ListedPayload(const QString& payloadFolder, const QString& name)
{
    DataModel::Payload payload;
    payload.SetFileName(name);
    payload.PushBackCheckSum(Sha256Of(payloadFolder + "/" + name));
    return payload;
}

// Makes the files at the absolute paths another registered package's: a file
// list of the package cache below `cacheRoot` of the tree names them. An
// installation may then replace them (and must put them back when undone).
inline void OwnByAnotherPackage(const TempTree& tree, const QString& cacheRoot, const QStringList& paths)
{
    tree.WriteFile(cacheRoot + "/another.package,v=1.0/filelist.cache", (paths.join('\n') + '\n').toUtf8());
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

// The reason of the CoreException `operation` throws; empty when it throws none.
template <class Operation> QString ReasonOf(Operation&& operation)
{
    try {
        operation();
    } catch (const Core::CoreException& e) {
        return e.GetReason();
    }
    return QString();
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
