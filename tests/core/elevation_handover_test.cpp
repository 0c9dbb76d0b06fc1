// Proxy credentials reach an elevated program through a private file, never
// through the argument list of the elevating tool, which every local user
// can read while its password prompt is open.
#include "core/platform/elevation.h"
#include "core/platform/elevation_handover.h"
#include "tests/support/environment_guard.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

const QByteArray proxyWithPassword = "http://user:s3cret:with:colons@proxy.example:3128";

// A stand-in for pkexec that records its arguments and what the handover
// file named among them holds, then ends 0 without running anything.
const QByteArray fakePkexec = R"(#!/bin/sh
printf '%s\n' "$@" > "$RECORDS/argv"
for argument in "$@"; do
    case "$argument" in
    ZOLVA_ELEVATION_HANDOVER=*) tr '\0' '\n' < "${argument#ZOLVA_ELEVATION_HANDOVER=}" > "$RECORDS/handover";;
    esac
done
exit 0
)";

TEST(ElevationHandover, APasswordNeverReachesTheElevatingToolsArguments)
{
    TempTree temp;
    const QString bin = temp.MakeDir("bin");
    const QString pkexec = temp.WriteFile("bin/pkexec", fakePkexec);
    QFile::setPermissions(pkexec, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                                      QFile::ReadGroup | QFile::ExeGroup);
    const QString records = temp.MakeDir("records");
    MakeWorldUsable(QFile::encodeName(temp.Path()).constData());
    MakeWorldUsable(QFile::encodeName(records).constData());

    // As a user who needs the prompt (the elevating tool is skipped for root).
    const int code = RunUnprivileged([&] {
        setenv("PATH", QFile::encodeName(bin + ":/usr/bin:/bin").constData(), 1);
        setenv("RECORDS", QFile::encodeName(records).constData(), 1);
        setenv("DISPLAY", ":99", 1);
        setenv("http_proxy", proxyWithPassword.constData(), 1);
        setenv("HTTPS_PROXY", proxyWithPassword.constData(), 1);
        return Platform::Elevation().RunElevated("/bin/true", {"--flag"}, "/", "prompt");
    });
    ASSERT_EQ(code, 0);

    const QByteArray argv = ReadFile(records + "/argv");
    EXPECT_FALSE(argv.contains("s3cret")) << argv.constData();
    EXPECT_TRUE(argv.contains("DISPLAY=:99\n")) << "what holds no secret stays on the list";
    const qsizetype named = argv.indexOf("ZOLVA_ELEVATION_HANDOVER=");
    ASSERT_GE(named, 0) << argv.constData();
    const QByteArray handover = ReadFile(records + "/handover");
    EXPECT_TRUE(handover.contains("http_proxy=" + proxyWithPassword + "\n")) << handover.constData();
    EXPECT_TRUE(handover.contains("HTTPS_PROXY=" + proxyWithPassword + "\n")) << handover.constData();
    const QByteArray path = argv.mid(named + 25, argv.indexOf('\n', named) - named - 25);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(path))) << "the parent removes the file once the child ended";
}

TEST(ElevationHandover, TheElevatedProgramTakesOnlyTheProxies)
{
    EnvironmentGuard environment;
    environment.Unset("PKEXEC_UID").Unset("SUDO_UID").Unset("http_proxy").Set("PATH", qgetenv("PATH"));
    const QString path = Platform::ElevationHandover::Write({"http_proxy=" + QString::fromUtf8(proxyWithPassword),
                                                             "PATH=/planted", "LD_PRELOAD=/planted.so"});
    ASSERT_FALSE(path.isEmpty());
    const QByteArray pathBefore = qgetenv("PATH");
    environment.Set(Platform::ElevationHandover::Variable, QFile::encodeName(path));
    Platform::ElevationHandover::Take();
    EXPECT_EQ(qgetenv("http_proxy"), proxyWithPassword);
    EXPECT_EQ(qgetenv("PATH"), pathBefore);
    EXPECT_FALSE(qEnvironmentVariableIsSet("LD_PRELOAD"));
    EXPECT_FALSE(qEnvironmentVariableIsSet(Platform::ElevationHandover::Variable));
    // Another user's file is not taken.
    environment.Unset("http_proxy").Set("PKEXEC_UID", "4242").Set(Platform::ElevationHandover::Variable,
                                                                  QFile::encodeName(path));
    Platform::ElevationHandover::Take();
    EXPECT_FALSE(qEnvironmentVariableIsSet("http_proxy"));
    Platform::ElevationHandover::Remove(path);
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
