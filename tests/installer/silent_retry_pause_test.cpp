// The silent run between a failed try of a download and the next: nothing
// is asked of the server then, so the console does not say that the server
// is waited for, whatever else arrives meanwhile; a silence after the retry
// has begun is told again.
#include "installer/install_executor_silent.h"
#include "tests/installer/scripted_installer.h"
#include "tests/support/log_test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace silent_retry_pause_test {
namespace {

using InstallClient::InstallExecutor;
using InstallClient::InstallExecutorSilent;
using Parser = InstallExecutor::Parser;

const QString retried = "http://127.0.0.1:1/package/core.zip";
const QString other = "http://127.0.0.1:1/package/docs.tgz";
constexpr int retryPauseMs = 3000;
// Longer than the silence after which a wait is told (1.5 s).
constexpr int silenceAfterRetryMs = 2500;
const QString retryBegins = "<RetryingInstaller> the retry begins";

// An installation whose first file fails a try while another one arrives
// after the retry was scheduled (as the other file's last bytes may); the
// retried file comes only a while after the retry has begun.
class RetryingInstaller : public ScriptedInstaller {
public:
    void StartInstallation() override
    {
        Record("StartInstallation");
        Later([this] {
            emit DownloadsStarted({retried, other});
            emit DownloadRetryScheduled(retried, 2, 3, retryPauseMs);
            emit PayloadDownloaded(other, 188);
            QTimer::singleShot(retryPauseMs, this, [this] {
                Core::Log::LogInfo(retryBegins);
                QTimer::singleShot(silenceAfterRetryMs, this, [this] {
                    emit PayloadDownloaded(retried, 407);
                    EndInstallation(ExecutionStatus::Success);
                });
            });
        });
    }
};

class SilentRetryPause : public ScriptedFacadeTest<RetryingInstaller> {};

TEST_F(SilentRetryPause, NoWaitIsToldBeforeTheRetryBeginsAndASilenceAfterItIs)
{
    auto parser = std::make_unique<Parser>();
    ASSERT_TRUE(parser->Parse(
        {"installer", "--silent", "--eula", "accept", "--package-path", "/packages/suite", "--product-id", "P"}));
    QString error;
    ASSERT_TRUE(parser->Validate(error)) << error.toStdString();
    InstallExecutorSilent executor(std::move(parser), 0, nullptr);
    executor.SetStatisticsWait(0);
    executor.Initialize();
    EXPECT_EQ(executor.Run(), 0);

    const QStringList lines = Logged();
    // The texts are keys here: the test loads no translation.
    const qsizetype scheduled = lines.indexOf("[SilentMessageDownloadRetry|File[core.zip]|Try[2]|Tries[3]|Seconds[3]]");
    const qsizetype begun = lines.indexOf(retryBegins);
    ASSERT_GE(scheduled, 0) << lines.join('\n').toStdString();
    ASSERT_GT(begun, scheduled) << lines.join('\n').toStdString();
    const QStringList waits = lines.filter("[SilentMessageDownloadWaiting|Server[127.0.0.1:1]|");
    ASSERT_EQ(waits.size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(waits.first(), "[SilentMessageDownloadWaiting|Server[127.0.0.1:1]|File[package/core.zip]]");
    EXPECT_GT(lines.indexOf(waits.first()), begun) << "told during the retry's pause:\n"
                                                    << lines.join('\n').toStdString();
}

} // namespace
} // namespace silent_retry_pause_test
} // namespace ZolvaInstaller::Testing
