#pragma once

#include "core/core_enums.h"
#include "core/log/log.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/prerequisites/blocking_process.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/i_prerequisite.h"

#include "tests/support/log_lines_test.h"
#include "tests/support/privileges.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace ZolvaInstaller::Testing {

using Core::InstallMode;
using DataModel::PreRequisiteSequence;
using DataModel::PreRequisiteType;
using PreRequisiteManager::ExecutedPrerequisites;
using PreRequisiteManager::PreRequisiteResult;

inline const QList<InstallMode> allModes{InstallMode::None,          InstallMode::Install, InstallMode::Modify,
                                         InstallMode::Repair,        InstallMode::Remove,  InstallMode::Download,
                                         InstallMode::ConsoleWriter, InstallMode::Update};
inline const QList<PreRequisiteSequence> allSequences{
    PreRequisiteSequence::afterLoading, PreRequisiteSequence::afterComponentSelection,
    PreRequisiteSequence::beforeInstall, PreRequisiteSequence::installCondition};

// One entry as text: "key: pass", or "key: id/type title | description".
inline QString DescribeEntry(const QString& key, const PreRequisiteResult& result)
{
    if (result.IsEmpty()) {
        return key + ": pass";
    }
    return QString("%1: %2/%3 %4 | %5")
        .arg(key, result.GetId().GetId(), QString::number(int(result.GetId().GetType())), result.GetTitle(),
             result.GetDescription());
}

// Every entry, sorted by key.
inline QStringList Describe(const ExecutedPrerequisites& results)
{
    QStringList lines;
    for (auto entry = results.cbegin(); entry != results.cend(); ++entry) {
        lines.append(DescribeEntry(entry.key(), entry.value()));
    }
    lines.sort();
    return lines;
}

inline DataModel::BlockingProcess BlockingEntry(const QString& name, const QString& path)
{
    DataModel::BlockingProcess entry;
    entry.SetName(name);
    entry.SetPath(path);
    return entry;
}

// A test of check kinds with the main and the user log open and a variable
// store of its own. The lines the translation service logs about keys
// without translation (tests load none) and the variable store's own lines
// are left out of the lines read.
class PrerequisiteTest : public LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        userLogPath = logFolder.Path() + "/user.log";
        ASSERT_FALSE(Core::Log::OpenUserLogFile(userLogPath, false));
    }

    QStringList CheckLines(qsizetype mark) const
    {
        QStringList lines = LinesSince(mark);
        lines.removeIf([](const QString& line) {
            return line.startsWith("WARNING UserVisibleStringsBase:") || line.contains(" <MetaVariablesManager> ");
        });
        return lines;
    }

    QStringList UserLines() const { return LogTexts(userLogPath); }

    QString userLogPath;
    MetaVariables::MetaVariablesManager variables;
};

// The standard output of a program run to its end.
inline QString OutputOf(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return "timed out";
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The standard output of a copy every user can reach (see ReachableProgram),
// run with the libraries copied beside it.
inline QString OutputOf(const ReachableProgram& program, const QStringList& arguments,
                        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    const QString path = QString::fromStdString(program.Path());
    environment.insert("LD_LIBRARY_PATH", QFileInfo(path).absolutePath());
    return OutputOf(path, arguments, environment);
}

} // namespace ZolvaInstaller::Testing
