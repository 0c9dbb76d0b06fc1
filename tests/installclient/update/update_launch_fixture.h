#pragma once

#include "core/utils/single_instance.h"
#include "tests/installclient/update/update_check_fixture.h"
#include "tests/support/archive_builder.h"

#include <QDir>
#include <QProcess>
#include <QUuid>

namespace ZolvaInstaller::Testing {

// What the bootstrapper archive of an update holds.
struct TestBundle {
    // How the bootstrapper manifest lists the executable.
    enum class Listing { WithChecksum, WithoutChecksum, Missing };

    bool signManifest = true;
    Listing listing = Listing::WithChecksum;
};

inline ArchiveMember FileMember(const QString& name, const QByteArray& content, int permissions = -1)
{
    return {name, ArchiveMember::Kind::File, content, {}, permissions};
}
inline ArchiveMember FolderMember(const QString& name)
{
    return {name, ArchiveMember::Kind::Directory, {}, {}, -1};
}
inline ArchiveMember LinkMember(const QString& name, const QString& target)
{
    return {name, ArchiveMember::Kind::Symlink, {}, target, -1};
}

// An installed product "zolva.product" 1.0 whose channel offers 2.0 with a
// bootstrapper archive served from the test server, and a check that has
// recorded that update. The archive's bootstrapper is a script (run by
// `interpreter`) that writes its arguments, one a line, to a marker file,
// notes whether it could take the installer lock of this test, writes the
// name it was started by (its $0) to the marker file's ".name", copies the
// file its "--update-handover=" names to the marker file's ".handed" (before
// the marker appears) and exits with $EXIT_CODE.
class UpdateLaunchTest : public UpdateCheckTest {
protected:
    static constexpr const char* archivePath = "/archives/bootstrapper.tar.gz";
    static constexpr const char* archiveName = "bootstrapper.tar.gz";
    static constexpr const char* executableInBundle = "bootstrapper.app/Contents/MacOS/bootstrapper";
    static constexpr const char* manifestInBundle = "bootstrapper.app/Contents/Resources/bootstrapper.json";

    void SetUp() override
    {
        UpdateCheckTest::SetUp();
        lock = std::make_unique<Core::Utils::SingleInstance>(".update_test_lock_" +
                                                             QUuid::createUuid().toString(QUuid::WithoutBraces));
        ASSERT_TRUE(lock->EnsureSingle());
    }

    void TearDown() override
    {
        UpdateCheckTest::TearDown();
        const QString lockFile = lock->GetLockFilePath();
        lock.reset();
        QFile::remove(lockFile);
    }

    // The checker, handed this test's installer lock.
    void UseLock() { NewChecker(&manager, lock.get()); }

    QByteArray Script() const
    {
        return QString("#!%3\n"
                       "if flock -n -x '%1' true; then echo free > '%2.lock'; else echo held > '%2.lock'; fi\n"
                       "printf '%s\\n' \"$0\" > '%2.name'\n"
                       "for a in \"$@\"; do case \"$a\" in --update-handover=*) cp \"${a#*=}\" '%2.handed';; "
                       "esac; done\n"
                       "printf '%s\\n' \"$@\" > '%2.part'\n"
                       "mv '%2.part' '%2'\n"
                       "exit \"${EXIT_CODE:-0}\"\n")
            .arg(lock->GetLockFilePath(), Marker(), interpreter)
            .toUtf8();
    }

    QByteArray BootstrapperManifest(TestBundle::Listing listing) const
    {
        const QByteArray sha256 = QCryptographicHash::hash(Script(), QCryptographicHash::Sha256).toHex();
        QByteArray payloads = "[]";
        if (listing == TestBundle::Listing::WithChecksum) {
            payloads = R"([{"fileName": "bootstrapper", "sha256": ")" + sha256 + R"("}])";
        } else if (listing == TestBundle::Listing::WithoutChecksum) {
            payloads = R"([{"fileName": "bootstrapper"}])";
        }
        return R"({"id": "zolva.bootstrapper", "version": "2.0", "type": "bootstrapper",
                   "minimalInstallerVersion": "1.0", "minimalStowkeeperVersion": "1.0", "payloads": )" +
               payloads + "}";
    }

    // The bundle as plain folders, as the update archive carries it.
    QList<ArchiveMember> Bundle(const TestBundle& bundle = {})
    {
        const QByteArray manifest = BootstrapperManifest(bundle.listing);
        const QString signedCopy = site.WriteLocal(QString("bundle%1/bootstrapper.json").arg(++bundles), manifest);
        QList<ArchiveMember> members{
            FolderMember("bootstrapper.app"),
            FolderMember("bootstrapper.app/Contents"),
            FolderMember("bootstrapper.app/Contents/MacOS"),
            FileMember(executableInBundle, Script(), 0755),
            FolderMember("bootstrapper.app/Contents/Resources"),
            FileMember(manifestInBundle, manifest),
        };
        if (bundle.signManifest) {
            members.append(FileMember(QString(manifestInBundle) + ".sig", ReadFile(signedCopy + ".sig")));
        }
        return members;
    }

    QByteArray ArchiveOf(const QList<ArchiveMember>& members)
    {
        const QString file = scratch.Join(QString("archive%1.tar.gz").arg(++archives));
        WriteArchive(file, "pax", "gzip", members);
        return ReadFile(file);
    }

    static QByteArray Sha256(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }

    // Serves `archive`, publishes 2.0 (of `language`) listing the archive
    // with `listedSha256` (empty: no checksum), and runs the check that
    // records the update for the installed 1.0.
    void PublishUpdate(const QByteArray& archive, const QByteArray& listedSha256, const QString& language = {},
                       qint64 listedSize = -1)
    {
        server.Serve(archivePath, archive);
        TestBootstrapperArchive entry;
        entry.fileName = archiveName;
        entry.url = server.Url(archivePath);
        entry.sha256 = listedSha256;
        entry.size = listedSize;
        package = site.Publish("/packages/2.0.json", PackageManifestText(packageId, "9.0", {Offered("2.0", language)},
                                                                         {BootstrapperInclude(entry)}));
        const TestServedManifest channel = PublishChannel("/channel.json", {Entry("2.0", package)});
        installed = InstallProduct("installed", "1.0", {ChannelInclude(channel)}, language)->GetIndex();
        const CheckOutcome outcome = RunCheck();
        ASSERT_EQ(outcome.status, InstallClient::ExecutionStatus::Success);
        ASSERT_TRUE(outcome.result.contains(installed));
    }

    void PublishUpdate(const QList<ArchiveMember>& members, const QString& language = {})
    {
        const QByteArray archive = ArchiveOf(members);
        PublishUpdate(archive, Sha256(archive), language);
    }

    // Asks for the download of `index` and waits for its answer; returns
    // every answer given by then.
    QList<InstallClient::ExecutionStatus> Download(const InstallClient::Index& index)
    {
        QSignalSpy finished(checker.get(), &InstallClient::ProductUpdateChecker::ProductUpdateDownloadFinished);
        checker->DownloadUpdate(index);
        if (finished.isEmpty()) {
            finished.wait(60000);
        }
        QList<InstallClient::ExecutionStatus> statuses;
        for (const QList<QVariant>& arguments : finished) {
            statuses << arguments.at(0).value<InstallClient::ExecutionStatus>();
        }
        return statuses;
    }
    QList<InstallClient::ExecutionStatus> Download() { return Download(installed); }

    // The folders updates were unpacked into in the log folder.
    QStringList UpdateFolders() const
    {
        QStringList found;
        for (const QString& name : QDir(LogFolder()).entryList({"update??????"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            found << QDir(LogFolder()).filePath(name);
        }
        return found;
    }
    // The one folder the update was unpacked into; the test fails unless
    // there is exactly one.
    QString UpdateFolder() const
    {
        const QStringList found = UpdateFolders();
        EXPECT_EQ(found.size(), 1) << found.join(' ').toStdString();
        return found.value(0, LogFolder() + "/no-update-folder");
    }

    QString Marker() const { return scratch.Join("marker"); }
    QStringList MarkerLines() const
    {
        QString text = QString::fromUtf8(ReadFile(Marker()));
        if (text.endsWith('\n')) {
            text.chop(1);
        }
        return text.split('\n');
    }
    // What the script found when it tried the lock: "free" or "held".
    QString LockSeen() const { return QString::fromUtf8(ReadFile(Marker() + ".lock")).trimmed(); }

    // Whether another process could take the installer lock now.
    bool LockFree() const { return QProcess::execute("flock", {"-n", "-x", lock->GetLockFilePath(), "true"}) == 0; }

    int Gets(const char* path) const { return UpdateCheckTest::Gets(QString(path)); }

    // The tree of the test's root without the log file, whose content grows.
    TreeSnapshot RootWithoutLog() const
    {
        TreeSnapshot tree = SnapshotTree(temporaryRoot.Path());
        tree.remove("logs/main.log");
        return tree;
    }

    TempTree scratch;
    QString interpreter = "/bin/sh";
    std::unique_ptr<Core::Utils::SingleInstance> lock;
    TestServedManifest package;
    InstallClient::Index installed;
    int bundles = 0;
    int archives = 0;
};

} // namespace ZolvaInstaller::Testing
