#include "deploy-ledger/history_file.h"
#include "deploy-ledger/install_record.h"
#include "deploy-ledger/ledger.h"

#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <sstream>

#include <unistd.h>

using namespace ZolvaInstaller::DeployLedger;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;

namespace {

struct RunResult {
    int exitCode;
    QByteArray output;
};

// Runs the program with HOME set to `home` (or unset when null).
RunResult RunProgram(const QStringList& arguments, const QString& home)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (home.isNull()) {
        environment.remove("HOME");
    } else {
        environment.insert("HOME", home);
    }
    process.setProcessEnvironment(environment);
    process.start(DEPLOY_LEDGER_PROGRAM, arguments);
    process.waitForFinished(10000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

class DeployLedgerTest : public ::testing::Test {
protected:
    QString History() const { return home.Join(".zolva/zolva-sw-deploy-ledger.json"); }
    QString Log() const { return logs.Join("zolva-sw-deploy-ledger.json.log"); }

    TempTree home;
    TempTree logs;
};

TEST_F(DeployLedgerTest, WithoutArgumentsPrintsUsageAndTouchesNothing)
{
    const RunResult result = RunProgram({}, home.Path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "Usage: deploy-ledger <install-dir> [log-dir]\n");
    EXPECT_TRUE(QDir(home.Path()).isEmpty());
}

TEST_F(DeployLedgerTest, NewUserGetsAOneLineHistoryWithOneRecord)
{
    const RunResult result = RunProgram({"/opt/product", logs.Path()}, home.Path());
    ASSERT_EQ(result.exitCode, 0);
    const QByteArray content = ReadFile(History());
    EXPECT_FALSE(content.contains('\n'));
    EXPECT_FALSE(content.contains(' ') && !content.contains("\"rfc3339\":\""));
    const QJsonObject root = QJsonDocument::fromJson(content).object();
    ASSERT_EQ(root.keys(), QStringList({"install"}));
    const QJsonArray install = root["install"].toArray();
    ASSERT_EQ(install.size(), 1);
    const QJsonObject record = install[0].toObject();
    EXPECT_EQ(record["installDir"].toString(), "/opt/product");
    EXPECT_GT(record["timeStamp"].toInteger(), 1700000000);
    EXPECT_TRUE(content.startsWith("{\"install\":[{\"timeStamp\":"));
    EXPECT_TRUE(content.contains(",\"rfc3339\":\"") && content.contains(",\"installDir\":\"/opt/product\"}]}"));

    const QStringList logLines = QString::fromUtf8(ReadFile(Log())).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(logLines.first(), "Dumping install information to file: " + History());
    EXPECT_TRUE(logLines.contains("New dump will be created"));
    EXPECT_TRUE(logLines.contains("Creating directory: " + home.Join(".zolva")));
    EXPECT_EQ(logLines.last(), "Writting JSON file: " + History());
}

TEST_F(DeployLedgerTest, ExistingMembersAreKeptInOrderAndInstallIsExtended)
{
    home.WriteFile(".zolva/zolva-sw-deploy-ledger.json",
                   R"({"zeta":1,"install":[{"timeStamp":1,"rfc3339":"x","installDir":"/first"}],"alpha":[true]})");
    ASSERT_EQ(RunProgram({"/second", logs.Path()}, home.Path()).exitCode, 0);
    const QByteArray content = ReadFile(History());
    EXPECT_TRUE(content.startsWith(R"({"zeta":1,"install":[{"timeStamp":1,"rfc3339":"x","installDir":"/first"},{)"));
    EXPECT_TRUE(content.endsWith(R"("installDir":"/second"}],"alpha":[true]})"));
}

TEST_F(DeployLedgerTest, Utf16HistoryIsReadAndWrittenBackAsUtf8)
{
    const QString text = QString::fromUtf8(R"({"note":"gr\u00fc\u00df","install":[]})");
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    home.WriteFile(".zolva/zolva-sw-deploy-ledger.json", utf16);
    ASSERT_EQ(RunProgram({"/x", logs.Path()}, home.Path()).exitCode, 0);
    const QByteArray content = ReadFile(History());
    EXPECT_TRUE(content.startsWith("{\"note\":\"gr\xc3\xbc\xc3\x9f\",\"install\":[{"));
    EXPECT_TRUE(QFile(Log()).open(QIODevice::ReadOnly));
    EXPECT_TRUE(ReadFile(Log()).contains("Imported old dump file"));
}

TEST_F(DeployLedgerTest, UnusableHistoryIsKeptAsideBeforeANewOneStarts)
{
    for (const QByteArray& broken : {QByteArray("[1,2,3]"), QByteArray("{\"install\": [")}) {
        QDir(home.Join(".zolva")).removeRecursively();
        home.WriteFile(".zolva/zolva-sw-deploy-ledger.json", broken);
        ASSERT_EQ(RunProgram({"/x", logs.Path()}, home.Path()).exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(ReadFile(History())).object();
        EXPECT_EQ(root["install"].toArray().size(), 1);
        const QStringList aside = QDir(home.Join(".zolva")).entryList({"*.invalid.*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << broken.toStdString();
        EXPECT_EQ(ReadFile(home.Join(".zolva/" + aside.first())), broken);
    }
}

TEST_F(DeployLedgerTest, InstallThatIsNotAnArrayStaysAndNothingIsAdded)
{
    home.WriteFile(".zolva/zolva-sw-deploy-ledger.json", R"({"install":"text"})");
    ASSERT_EQ(RunProgram({"/x", logs.Path()}, home.Path()).exitCode, 0);
    EXPECT_EQ(ReadFile(History()), R"({"install":"text"})");
    EXPECT_FALSE(ReadFile(Log()).contains("Added new install info"));
}

TEST_F(DeployLedgerTest, UnwritableHistoryFolderFailsAndKeepsNothingHalfWritten)
{
    home.WriteFile(".zolva", "a file where the folder should be");
    EXPECT_EQ(RunProgram({"/x", logs.Path()}, home.Path()).exitCode, 1);
    EXPECT_TRUE(ReadFile(Log()).contains("Cannot write JSON file: " + History().toUtf8()));
    EXPECT_EQ(ReadFile(home.Join(".zolva")), "a file where the folder should be");
}

TEST_F(DeployLedgerTest, WithoutALogFolderTheLogGoesToAFreshTemporaryFolder)
{
    const RunResult result = RunProgram({"/x"}, home.Path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(History()));
}

TEST(DeployLedgerInProcess, HomeIsEmptyWhenUnset)
{
    const QByteArray previous = qgetenv("HOME");
    qunsetenv("HOME");
    EXPECT_EQ(getHomeDir(), "");
    qputenv("HOME", previous);
}

TEST(DeployLedgerInProcess, TimeStampKeepsTheFull64BitValue)
{
    TempTree home;
    TempTree logs;
    const QByteArray previous = qgetenv("HOME");
    qputenv("HOME", home.Path().toUtf8());
    const std::time_t after2038 = 4102444800;  // 2100-01-01
    std::ostringstream console;
    EXPECT_EQ(ZolvaInstaller::DeployLedger::Run({"/x", logs.Path().toStdString()}, after2038, console), 0);
    qputenv("HOME", previous);
    const QJsonObject record =
        QJsonDocument::fromJson(ReadFile(home.Join(".zolva/zolva-sw-deploy-ledger.json"))).object()["install"][0].toObject();
    EXPECT_EQ(record["timeStamp"].toInteger(), 4102444800LL);
    EXPECT_TRUE(ReadFile(logs.Join("zolva-sw-deploy-ledger.json.log")).contains("timeStamp=4102444800, rfc3339="));
    EXPECT_EQ(FormatRfc3339(after2038).substr(0, 4), "2100");
}

TEST(DeployLedgerInProcess, FailedWriteLeavesTheOldFileIntact)
{
    TempTree folder;
    const QString path = folder.WriteFile("history.json", "{\"install\":[]}");
    ZolvaInstaller::Testing::MakeWorldUsable(folder.Path().toUtf8().constData());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    // A folder that refuses new files (the staging file) must not cost the old content.
    QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const int result = ZolvaInstaller::Testing::RunUnprivileged([&] {
        rapidjson::Document document;
        document.SetObject();
        return WriteJSONFile(path.toStdString(), document) ? 1 : 0;
    });
    QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), "{\"install\":[]}");
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList({"history.json"}));
}

}  // namespace
