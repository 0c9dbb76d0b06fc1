#include "manifestloader/manifest_loader.h"

#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::InstallMode;
using Core::LogicErrorException;
using DataModel::BlockingProcess;
using DataModel::CustomPreRequisite;
using DataModel::PreRequisiteId;
using DataModel::PreRequisiteSequence;
using DataModel::PreRequisiteType;

const char* const idClass = "N14ZolvaInstaller9DataModel14PreRequisiteIdE";

class PreRequisiteConverterTest : public MainLogTest {};

TEST_F(PreRequisiteConverterTest, PreRequisiteIdTypeIsLowerCasedAndAnUnknownOneKeepsWarning)
{
    const struct {
        const char* json;
        PreRequisiteType type;
    } cases[] = {
        {R"({"id": "a"})", PreRequisiteType::warning},
        {R"({"id": "a", "type": "critical"})", PreRequisiteType::critical},
        {R"({"id": "a", "type": "CRITICAL"})", PreRequisiteType::critical},
        {R"({"id": "a", "type": "Critical-Retry"})", PreRequisiteType::criticalRetry},
        {R"({"id": "a", "type": "warning-retry"})", PreRequisiteType::warningRetry},
        {R"({"id": "a", "type": "fatal"})", PreRequisiteType::warning},
        {R"({"id": "a", "type": ""})", PreRequisiteType::warning},
    };
    for (const auto& c : cases) {
        const PreRequisiteId id = Convert(&ManifestLoader::JsonObjectToPreRequisiteId, c.json);
        EXPECT_EQ(id.GetId(), "a");
        EXPECT_EQ(id.GetType(), c.type) << c.json;
    }
    EXPECT_TRUE(Logged().isEmpty());

    const ConversionCase failures[] = {
        {R"({"type": "critical"})", Thrown<ManifestSchemaException>(Missing(idClass, "id"))},
        {R"({"id": 1})", Thrown<LogicErrorException>("JSON value 'id' is not string")},
        {R"({"id": "a", "type": 0})", Thrown<LogicErrorException>("JSON value 'type' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToPreRequisiteId, failures);
}

TEST_F(PreRequisiteConverterTest, BlockingProcessReadsExactModesOnce)
{
    const BlockingProcess process = Convert(&ManifestLoader::JsonObjectToBlockingProcess, R"({
        "name": "Tool", "path": "/opt/tool/bin/tool", "executeAtMode": ["install", "remove", "install"]
    })");
    EXPECT_EQ(process.GetName(), "Tool");
    EXPECT_EQ(process.GetPath(), "/opt/tool/bin/tool");
    EXPECT_EQ(process.GetExecuteAtModes(), QList({InstallMode::Install, InstallMode::Remove}));
    EXPECT_EQ(Logged(), QStringList({"<BlockingProcess::PushBackExecuteAtMode>. BlockingProcess with name [Tool] "
                                     "already has InstallMode [1]"}));

    // Without modes the process blocks every mode.
    const BlockingProcess any = Convert(&ManifestLoader::JsonObjectToBlockingProcess, R"({"executeAtMode": []})");
    EXPECT_EQ(any.GetExecuteAtModes(),
              QList({InstallMode::Install, InstallMode::Modify, InstallMode::Repair, InstallMode::Remove}));

    const ConversionCase failures[] = {
        {R"({"executeAtMode": ["Install"]})", Thrown<ManifestSchemaException>("Unknown Install Mode!")},
        {R"({"executeAtMode": ["download"]})", Thrown<ManifestSchemaException>("Unknown Install Mode!")},
        {R"({"executeAtMode": "install"})", Thrown<LogicErrorException>("JSON value 'executeAtMode' is not array")},
        {R"({"executeAtMode": ["install", 1]})", Thrown<LogicErrorException>("JSON value '' is not string")},
        {R"({"name": ["Tool"]})", Thrown<LogicErrorException>("JSON value 'name' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToBlockingProcess, failures);
}

TEST_F(PreRequisiteConverterTest, CustomPreRequisiteReadsEveryKey)
{
    const CustomPreRequisite check = Convert(&ManifestLoader::JsonObjectToCustomPreRequisite, R"({
        "expression": "[Free] > 10", "fileName": "check.so", "function": "Check",
        "certificateFileNames": "a.pem", "parameters": ["-x", "-x"],
        "executeAtMode": ["modify", "repair"], "executeAtSequence": ["before-install", "after-loading"],
        "ids": [{"id": "disk", "type": "critical"}, {"id": "net"}, {"id": "disk", "type": "warning-retry"}]
    })");
    EXPECT_EQ(check.GetExpression(), "[Free] > 10");
    EXPECT_EQ(check.GetFileName(), "check.so");
    EXPECT_EQ(check.GetFunction(), "Check");
    EXPECT_EQ(check.GetCertificateFileNames(), QList<QString>({"a.pem"}));
    EXPECT_EQ(check.GetParameters(), QList<QString>({"-x", "-x"}));
    EXPECT_EQ(check.GetExecuteAtModes(), QList({InstallMode::Modify, InstallMode::Repair}));
    EXPECT_EQ(check.GetExecuteAtSequences(),
              QList({PreRequisiteSequence::beforeInstall, PreRequisiteSequence::afterLoading}));
    const QList<PreRequisiteId> ids = check.GetPreRequisiteIds();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0].GetId(), "disk");
    EXPECT_EQ(ids[0].GetType(), PreRequisiteType::critical); // the first entry and its type stay
    EXPECT_EQ(ids[1].GetId(), "net");
    EXPECT_EQ(ids[1].GetType(), PreRequisiteType::warning);
    EXPECT_EQ(Logged(), QStringList({"<CustomPreRequisite::PushBackPreRequisiteId>. CustomPreRequisite already has "
                                     "PreRequisiteId [disk]"}));

    const CustomPreRequisite empty = Convert(&ManifestLoader::JsonObjectToCustomPreRequisite, "{}");
    EXPECT_TRUE(empty.GetPreRequisiteIds().isEmpty());
    EXPECT_TRUE(empty.GetExecuteAtSequences().isEmpty());
    EXPECT_TRUE(empty.GetExecuteAtModes().isEmpty());
    EXPECT_EQ(empty.GetExpression(), "");
}

TEST_F(PreRequisiteConverterTest, CustomPreRequisiteRefusals)
{
    const ConversionCase failures[] = {
        {R"({"executeAtSequence": ["before-install", "Before-Install"]})",
         Thrown<ManifestSchemaException>("Unknown PreRequisite Sequence!")},
        {R"({"executeAtSequence": "after-loading"})",
         Thrown<LogicErrorException>("JSON value 'executeAtSequence' is not array")},
        {R"({"executeAtMode": ["repair", "REPAIR"]})", Thrown<ManifestSchemaException>("Unknown Install Mode!")},
        {R"({"ids": {"id": "a"}})", Thrown<LogicErrorException>("JSON value 'ids' is not array")},
        {R"({"ids": ["a"]})", Thrown<LogicErrorException>("JSON value '' is not object")},
        {R"({"ids": [{"type": "critical"}]})", Thrown<ManifestSchemaException>(Missing(idClass, "id"))},
        {R"({"parameters": [true]})", Thrown<LogicErrorException>("JSON value '' is not string")},
        {R"({"function": null})", Thrown<LogicErrorException>("JSON value 'function' is not string")},
        // Keys are read in order: the expression fails before the ids.
        {R"({"ids": ["a"], "expression": 1})", Thrown<LogicErrorException>("JSON value 'expression' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToCustomPreRequisite, failures);
}

} // namespace
