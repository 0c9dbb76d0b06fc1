#pragma once

#include "datamodel/package/unified_package_manifest.h"
#include "downloadmanager/download_manager.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/update/product_update_checker.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/environment_override.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/test_signer.h"
#include "tests/support/test_update_site.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace ZolvaInstaller::Testing {

// What one check ended with, and every signal of the checker in order.
struct CheckOutcome {
    InstallClient::ExecutionStatus status = InstallClient::ExecutionStatus::Unknown;
    QMap<InstallClient::Index, DataModel::Display> result;
    QStringList events;
};

// The title of each update in a check's result, by installed product
// ("<id>,v=<version>[,l=<language>]").
inline QMap<QString, QString> Titles(const QMap<InstallClient::Index, DataModel::Display>& result)
{
    QMap<QString, QString> titles;
    for (auto entry = result.cbegin(); entry != result.cend(); ++entry) {
        const auto& [id, version, language] = entry.key();
        titles.insert(DataModel::Manifest::GenerateObjectId(id, version.ToString(), language),
                      entry.value().GetLocalizedResource("en-us").GetTitle());
    }
    return titles;
}

// The permission bits of a path, as `stat -c %a` prints them.
inline QString ModeOf(const QString& path)
{
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return "missing";
    }
    return QString::number(info.st_mode & 07777, 8);
}

// The folders "channel*" right below `folder`.
inline QStringList ChannelFolders(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList({"channel*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        found << QDir(folder).filePath(name);
    }
    return found;
}

// Every file below `root` with the given name.
inline QStringList FilesNamed(const QString& root, const QString& name)
{
    QStringList found;
    QDirIterator it(root, {name}, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << it.next();
    }
    return found;
}

// Installed products over packages that include channels published on the
// test server, a real download manager on 127.0.0.1 and the checker, with
// the main log open in a private folder (where the channel folders go).
class UpdateCheckTest : public LogLinesTest {
protected:
    static constexpr const char* productId = "zolva.product";
    static constexpr const char* packageId = "zolva.pkg";

    void SetUp() override
    {
        LogLinesTest::SetUp();
        // The main log lies one level below a temporary root, so a check of
        // the whole root sees anything written beside the log folder.
        QDir().mkdir(LogFolder());
        QFile::setPermissions(LogFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Core::Log::CloseLogFile(false);
        logPath = LogFolder() + "/main.log";
        ASSERT_FALSE(Core::Log::OpenLogFile(logPath, false, false));
        TrustTestRoot();
        manager.SetDownloadRetryAttempts(0);
        NewChecker(&manager);
    }

    void TearDown() override
    {
        checker.reset();
        LogLinesTest::TearDown();
    }

    void NewChecker(Core::DownloadManager::IDownloadManager* downloads, Core::Utils::SingleInstance* lock = nullptr)
    {
        checker.reset();
        events.clear();
        checker = std::make_unique<InstallClient::ProductUpdateChecker>(downloads, lock);
        using Checker = InstallClient::ProductUpdateChecker;
        QObject::connect(checker.get(), &Checker::CheckForProductUpdateInProgressChanged,
                         [this] { events << QString("progress %1").arg(checker->GetCheckForUpdateInProgress()); });
        QObject::connect(checker.get(), &Checker::ProductUpdateCheckFinished,
                         [this](InstallClient::ExecutionStatus status, QMap<InstallClient::Index, DataModel::Display>) {
                             events << "finished " + InstallClient::ExecutionStatusName(status);
                         });
        QObject::connect(checker.get(), &Checker::ConnectionError, [this] { events << "connection error"; });
        QObject::connect(checker.get(), &Checker::ChannelManifestFinished, [this] { events << "channel over"; });
        QObject::connect(checker.get(), &Checker::PackageManifestFinished, [this] { events << "package over"; });
        QObject::connect(checker.get(), &Checker::ProductUpdateDownloadFinished,
                         [this](InstallClient::ExecutionStatus status) {
                             events << "update download finished " + InstallClient::ExecutionStatusName(status);
                         });
    }

    // A published package manifest offering the products, with a
    // bootstrapper include unless told otherwise.
    TestServedManifest PublishPackage(const QString& path, const QList<TestProductEntry>& offered,
                                      bool withBootstrapper = true)
    {
        QList<TestReference> includes;
        if (withBootstrapper) {
            TestBootstrapperArchive archive;
            archive.url = server.Url("/archives/bootstrapper.zip");
            archive.sha256 = QCryptographicHash::hash("archive", QCryptographicHash::Sha256).toHex();
            includes << BootstrapperInclude(archive);
        }
        return site.Publish(path, PackageManifestText(packageId, "9.0", offered, includes));
    }

    // An offered product "zolva.product" titled "<version>".
    static TestProductEntry Offered(const QString& version, const QString& language = {})
    {
        TestProductEntry entry{productId, version, language};
        entry.title = version + (language.isEmpty() ? QString() : " " + language);
        return entry;
    }

    // A channel entry for package "zolva.pkg" at `version`, pointing at a
    // published package manifest.
    static TestReference Entry(const QString& version, const TestServedManifest& package,
                               const QString& type = "packagemanifest", const QString& id = packageId)
    {
        return TestReference::To(type, id, version, package, "packagemanifest.json");
    }

    TestServedManifest PublishChannel(const QString& path, const QList<TestReference>& entries)
    {
        return site.Publish(path, ChannelManifestText("zolva.channel", "1.0", entries));
    }

    static TestReference ChannelInclude(const TestServedManifest& channel, const QString& range = {},
                                        bool withChecksums = true)
    {
        TestReference include =
            TestReference::To("channelmanifest", "zolva.channel", "1.0", channel, "channel.json", withChecksums);
        include.packageVersion = range;
        return include;
    }

    // An installed package "zolva.pkg" at `packageVersion` whose products
    // are all installed; returns them in manifest order.
    QList<InstallClient::Product*> Install(const QString& name, const QString& packageVersion,
                                           const QList<TestProductEntry>& installed,
                                           const QList<TestReference>& channels, const QString& id = packageId)
    {
        const QString path = site.InstalledPackage(name, id, packageVersion, installed, channels);
        packages.push_back(
            std::make_unique<InstallClient::Package>(path, std::make_shared<MetaVariables::MetaVariablesManager>()));
        InstallClient::Package* package = packages.back().get();
        QList<InstallClient::Product*> made;
        for (const std::shared_ptr<DataModel::UnifiedPackageManifest>& entry : package->GetPackages()) {
            InstallClient::Product* product = pool.NewObject(package, entry.get());
            product->SetIsInstalled(true);
            made << product;
        }
        return made;
    }

    // An installed product over the package manifest at `path` that is not
    // read here (it may be one the installer cannot load).
    InstallClient::Product* InstallUnread(const QString& path, const TestProductEntry& product)
    {
        packages.push_back(
            std::make_unique<InstallClient::Package>(path, std::make_shared<MetaVariables::MetaVariablesManager>()));
        auto entry = std::make_unique<DataModel::UnifiedPackageManifest>();
        entry->SetId(product.id);
        entry->SetVersion(product.version);
        entry->SetLanguage(product.language);
        entries.push_back(std::move(entry));
        InstallClient::Product* made = pool.NewObject(packages.back().get(), entries.back().get());
        made->SetIsInstalled(true);
        return made;
    }

    // One installed product "zolva.product" of package "zolva.pkg", both at
    // `version`.
    InstallClient::Product* InstallProduct(const QString& name, const QString& version,
                                           const QList<TestReference>& channels, const QString& language = {})
    {
        return Install(name, version, {TestProductEntry{productId, version, language}}, channels).first();
    }

    CheckOutcome RunCheck()
    {
        CheckOutcome outcome;
        QSignalSpy finished(checker.get(), &InstallClient::ProductUpdateChecker::ProductUpdateCheckFinished);
        const qsizetype mark = events.size();
        checker->Start(&pool);
        if (finished.isEmpty()) {
            finished.wait(60000);
        }
        if (!finished.isEmpty()) {
            outcome.status = finished.first().at(0).value<InstallClient::ExecutionStatus>();
            outcome.result = finished.first().at(1).value<QMap<InstallClient::Index, DataModel::Display>>();
        }
        outcome.events = events.mid(mark);
        return outcome;
    }

    // GET requests the server received for a path.
    int Gets(const QString& path) const
    {
        int count = 0;
        for (const HttpRequestRecord& request : server.Requests("GET")) {
            count += request.target == path.toUtf8() ? 1 : 0;
        }
        return count;
    }

    QString LogFolder() const { return temporaryRoot.Join("logs"); }

    TempTree temporaryRoot;
    EnvironmentOverride noHttpProxy{"http_proxy", nullptr};
    EnvironmentOverride noHttpsProxy{"https_proxy", nullptr};
    EnvironmentOverride noAllProxy{"all_proxy", nullptr};
    EnvironmentOverride noSuppression{"ZOLVA_SUPPRESS_INTERNET_CONNECTION", nullptr};
    HttpTestServer server;
    TestUpdateSite site{server};
    Core::DownloadManager::DownloadManager manager;
    std::vector<std::unique_ptr<DataModel::UnifiedPackageManifest>> entries;
    std::vector<std::unique_ptr<InstallClient::Package>> packages;
    InstallClient::UnifiedObjectsPool<InstallClient::Product> pool;
    std::unique_ptr<InstallClient::ProductUpdateChecker> checker;
    QStringList events;
};

} // namespace ZolvaInstaller::Testing
