// The checks before an installation changes anything: payloads, paths and
// space, required dependencies, coexistence rules.
#include "core/sequence/execution_sequence.h"
#include "core/version_range.h"
#include "database/db/cache_database.h"
#include "stowkeeper/sequence/coexistence_validation_step.h"
#include "stowkeeper/sequence/dependency_validation_step.h"
#include "stowkeeper/sequence/install_paths_verification_step.h"
#include "stowkeeper/sequence/payload_validation_step.h"
#include "stowkeeper/user_visible_strings.h"
#include "tests/stowkeeper/cache_database_fixture.h"
#include "tests/stowkeeper/step_test_fixture.h"
#include "tests/stowkeeper/unit_test_support.h"
#include "tests/support/small_tmpfs.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::Stowkeeper::Sequence;
using Strings = ZolvaInstaller::Stowkeeper::UserVisibleStrings;

namespace {

// The result is lower-case hex without separators, the form in which the expected mismatch message
// quotes a digest.
QString Sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The payload tests share a manifest filled through AddPayload and then change or remove the files
// on disk, so that what the manifest promises and what the step finds drift apart.
class PayloadValidationStepTest : public StepTest {
protected:
    // The content of each file is its own name. Different payloads therefore have different
    // checksums, and a test can calculate the recorded digest as Sha256Hex(name) without reading
    // the file.
    void AddPayload(const QString& name, bool cache)
    {
        const QString path = tree.WriteFile("package/zolva.tool,v=1.0/" + name, name.toUtf8());
        DataModel::Payload payload;
        payload.SetFileName(name);
        // The checksum is taken now, from the file just written. A later change on disk leaves the
        // manifest's value as it was, which is what the mismatch case needs.
        payload.PushBackCheckSum(Sha256Of(path));
        payload.SetCache(cache);
        Manifest().PushBackPayload(payload);
    }
};

// Two of the three payloads are missing, so the outcome depends on the order in the manifest:
// one.zip passes, two.zip is refused and three.zip must leave no trace in the error lines.
TEST_F(PayloadValidationStepTest, TheFirstRefusedPayloadStopsTheCheck)
{
    AddPayload("one.zip", true);
    AddPayload("two.zip", false);
    AddPayload("three.zip", false);
    // The files go after AddPayload has read them for their checksums. Removing them earlier would
    // leave nothing to calculate a checksum from.
    QFile::remove(packageFolder + "/two.zip");
    QFile::remove(packageFolder + "/three.zip");

    // The mark is taken before the step runs, so that the error lines compared below are those of
    // this run.
    const qsizetype mark = Mark();
    PayloadValidationStep step(&data, "ValidatePayload", DefaultPayloadVerify);
    // The reason names the file the user can look for.
    EXPECT_EQ(FailureOf([&] { step.Execute(); }),
              QString(Strings::StepErrorPayloadMissing).arg(packageFolder + "/two.zip"));
    // Only the first missing file is reported.
    EXPECT_EQ(LevelSince(mark, "ERROR"),
              QStringList{QString("Payload verification failed. File '%1/two.zip' is missing.").arg(packageFolder)});
}

// The missing optional.zip is not cached, so the removal must pass without it. The changed
// cached.zip must then be refused by the same step object.
TEST_F(PayloadValidationStepTest, ARemovalChecksOnlyTheCachedPayloads)
{
    AddPayload("cached.zip", true);
    AddPayload("optional.zip", false);
    QFile::remove(packageFolder + "/optional.zip");

    PayloadValidationStep removal(&data, "PayloadValidation", CachedPayloadVerify);
    EXPECT_EQ(FailureOf([&] { removal.Execute(); }), QString());

    // The size and the digest both change here. The expected reason lists the recorded digest
    // first, that of the text "cached.zip", and then the digest found, that of "changed".
    WriteFileAt(packageFolder + "/cached.zip", "changed");
    EXPECT_EQ(FailureOf([&] { removal.Execute(); }),
              QString(Strings::StepErrorPayloadChecksumMismatch)
                  .arg(packageFolder + "/cached.zip", "SHA-256", Sha256Hex("cached.zip"), Sha256Hex("changed")));

    // A refusal that no checksum explains (here: the verifier's own) still
    // names the file.
    PayloadValidationStep strict(&data, "PayloadValidation", [](const auto&, const QString&) { return false; });
    // With the original content back, the file matches its recorded checksum again. The refusal
    // can then come from nothing but the verifier, which returns false for whatever it is given.
    WriteFileAt(packageFolder + "/cached.zip", "cached.zip");
    EXPECT_EQ(FailureOf([&] { strict.Execute(); }),
              QString(Strings::StepErrorPayloadRefused).arg(packageFolder + "/cached.zip"));
}

class InstallPathsVerificationStepTest : public StepTest {};

// The step has to add up the sizes of locations that share a volume. One location of 40 * 1024 =
// 40960 passes, while two of them ask for 81920 and fail, although neither is larger than before.
TEST_F(InstallPathsVerificationStepTest, APackageTooLargeForItsVolumeFails)
{
    SmallTmpfs small(64);
    // Mounting usually needs privileges the test run may not have, so a failed mount skips the
    // test instead of failing it.
    if (!small.IsMounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // Both locations must lie below the mount point of the small volume; on another volume the
    // second size would not count against the same free space.
    data.SetInstallDir("dir.tool", small.Path() + "/Zolva/Tool");
    data.packageVariables->SetVariable("Docs", small.Path() + "/docs");
    Manifest().SetInstallationDirectorySize(40 * 1024);
    InstallPathsVerificationStep step(&data, "InstallPathsVerification");
    EXPECT_EQ(FailureOf([&] { step.Execute(); }), QString());

    // A second location on the same volume: each fits, both together do not.
    Manifest().PushBackAdditionalDirectorySize(DataModel::InstallationSize("[Docs]", 40 * 1024));
    // Just the start of the message is compared, as the text after it is not fixed by this test.
    // The message names the volume's root, not the folder that was being checked.
    EXPECT_TRUE(FailureOf([&] { step.Execute(); }).startsWith(QString("There is no space in '%1'.").arg(small.Path())));
}

// No installation directory is set, so the step must fail while it resolves the path, with the
// unresolved text in the reason, and not with a message about space.
TEST_F(InstallPathsVerificationStepTest, AnUnsetInstallationDirectoryCannotBeResolved)
{
    Manifest().SetInstallationDirectorySize(1);
    InstallPathsVerificationStep step(&data, "InstallPathsVerification");
    EXPECT_EQ(FailureOf([&] { step.Execute(); }), "Cannot resolve variables in the string '[InstallDir]'");
}

// Required dependencies against a real cache database.
class DependencyValidationStepTest : public StepTest {
protected:
    // The records must be in the file before CacheDatabase opens it, because it is opened for
    // reading. The tests count on a recorded zolva.runtime version inside [1.0,2.0).
    void SetUp() override
    {
        StepTest::SetUp();
        databaseFile = tree.Join("stk/cache.db");
        RegistrationRecords("zolva.runtime", "zolva.other", "/opt/other", "").PutInto(databaseFile);
        database = std::make_unique<StowkeeperCommon::DB::CacheDatabase>(databaseFile,
                                                                         Core::Database::OpenMode::Read);
    }

    // The range is in interval notation: "[1.0,2.0)" takes in 1.0 but not 2.0, and "[1.0,)" has no
    // upper end.
    void AddDependency(const QString& id, const QString& range, DataModel::DependencyType type,
                       const QStringList& tags = {})
    {
        DataModel::Dependency dependency;
        dependency.SetId(id);
        dependency.SetVersion(range);
        dependency.SetType(type);
        for (const QString& tag : tags) {
            dependency.PushBackProductTag(tag);
        }
        Manifest().PushBackDependency(dependency);
    }

    QString databaseFile;
    // The fixture owns the database and the steps get a plain pointer to it. Each step is a local
    // of its test body, so it is gone before the database is closed.
    std::unique_ptr<StowkeeperCommon::DB::CacheDatabase> database;
};

// The one required dependency is met by a record that belongs to another product, zolva.suite,
// which the log must name.
TEST_F(DependencyValidationStepTest, ARecordedVersionInRangeUnderAnyProductSatisfies)
{
    AddDependency("zolva.runtime", "[1.0,2.0)", DataModel::DependencyType::required);
    // Recommended and optional dependencies never fail the step.
    AddDependency("zolva.absent", "[1.0,)", DataModel::DependencyType::recommended);
    AddDependency("zolva.absent2", "[1.0,)", DataModel::DependencyType::optional);

    const qsizetype mark = Mark();
    DependencyValidationStep step(&data, database.get(), "CheckDependencies");
    EXPECT_EQ(FailureOf([&] { step.Execute(); }), QString());
    const QStringList logged = LinesSince(mark);
    EXPECT_TRUE(logged.contains("MESSAGE <DependencyValidationStep> Unified package Id      :zolva.runtime"));
    EXPECT_TRUE(logged.contains("MESSAGE <DependencyValidationStep> Status                  :Found"));
    EXPECT_TRUE(logged.contains("MESSAGE <DependencyValidationStep> Product Id              :zolva.suite"));
    // Searching for "zolva.absent" also finds "zolva.absent2", so this one check shows that
    // neither the recommended nor the optional dependency was logged.
    EXPECT_FALSE(logged.join("\n").contains("zolva.absent"));
}

// The first dependency is recorded, but below the range [2.0,); the second is not recorded at all.
// Both must end up in one reason, in manifest order and separated by a comma.
TEST_F(DependencyValidationStepTest, MissingOrOutOfRangeDependenciesFailUnlessErrorsAreIgnored)
{
    AddDependency("zolva.runtime", "[2.0,)", DataModel::DependencyType::required);
    AddDependency("zolva.absent", "[1.0,)", DataModel::DependencyType::required);

    const qsizetype mark = Mark();
    DependencyValidationStep step(&data, database.get(), "CheckDependencies");
    // The reason names each missing dependency with the versions it needs.
    const QString failure = QString(Strings::StepErrorDependenciesMissing)
                                .arg("zolva.runtime (" + Core::VersionRange("[2.0,)").ToHumanReadableString() +
                                     "), zolva.absent (" + Core::VersionRange("[1.0,)").ToHumanReadableString() + ")");
    EXPECT_EQ(FailureOf([&] { step.Execute(); }), failure);
    // Both were checked and reported although the first already failed.
    EXPECT_EQ(LinesSince(mark).filter("Status").size(), 2);

    // The step holds a pointer to the data, so the same object sees the changed flag on its next
    // run.
    data.SetIgnoreInstallationErrors(true);
    // A second mark keeps the error lines of the first run out of the comparison below.
    const qsizetype ignored = Mark();
    EXPECT_EQ(FailureOf([&] { step.Execute(); }), QString());
    // With errors ignored, the text that was the failure reason before becomes a single error
    // line, and the step still logs that it completed.
    EXPECT_EQ(LevelSince(ignored, "ERROR"), QStringList{"<DependencyValidationStep> " + failure});
    EXPECT_EQ(LinesSince(ignored).last(),
              "MESSAGE <DependencyValidationStep> The Step CheckDependencies is completed");
}

// Validate is called directly, with a dependency that is not in the manifest, so each case sees
// the result for this one dependency. It needs the tags a and b, both of them.
TEST_F(DependencyValidationStepTest, ProductTagsFilterBeforeTheDatabase)
{
    DataModel::Dependency tagged;
    tagged.SetId("zolva.runtime");
    tagged.SetVersion("[1.0,)");
    tagged.PushBackProductTag("a");
    tagged.PushBackProductTag("b");
    DependencyValidationStep step(&data, database.get(), "CheckDependencies");

    // The two flags are separate because a false result alone would not tell a failed tag filter
    // from a database search without a match.
    struct TagCase {
        std::optional<QString> productTags;
        bool satisfied;
        bool databaseAsked;
    };
    const TagCase tagCases[] = {
        {QString("a;c"), false, false},  // b is missing: not found without asking the database
        {QString("c;b;a"), true, true},  // every tag present, in any order
        {QString("A;B"), false, false},  // tags are case-sensitive
        {QString(""), true, true},       // an empty list does not filter
        {std::nullopt, true, true},      // nor does an unset one
    };
    for (const TagCase& c : tagCases) {
        if (c.productTags) {
            data.globalVariables->SetVariable("ProductTags", *c.productTags);
        } else {
            // The variable outlives a pass of the loop. Without unsetting it, the last case would
            // run with the value of the case before.
            data.globalVariables->UnsetVariable("ProductTags");
        }
        const qsizetype mark = Mark();
        EXPECT_EQ(step.Validate(tagged), c.satisfied) << c.productTags.value_or("<unset>").toStdString();
        // The line "Found 1 products" serves as the sign that the database was searched; its
        // absence shows that the tags ended the check first.
        EXPECT_EQ(!LinesSince(mark).filter("Found 1 products").isEmpty(), c.databaseAsked)
            << c.productTags.value_or("<unset>").toStdString();
    }
}

class CoexistenceValidationStepTest : public StepTest {};

// Rules with and without an MSI upgrade code must be treated alike: three rules give three equal
// warnings, and the step still completes.
TEST_F(CoexistenceValidationStepTest, LogsOneUnknownTypeWarningPerRuleAndCompletes)
{
    DataModel::Coexistence coexistence(false);
    // The list holds plain C strings; each is converted to a new QString, which the comparison
    // with "zolva.a" below uses.
    for (const QString id : {"zolva.a", "zolva.b", "zolva.c"}) {
        DataModel::Upgrade upgrade;
        upgrade.SetId(id);
        if (id == "zolva.a") {
            upgrade.SetMsiUpgradeCode("{12345678-1234-1234-1234-123456789ABC}");
        }
        coexistence.PushBackUpgrade(upgrade);
    }
    Manifest().SetCoexistence(coexistence);

    const qsizetype mark = Mark();
    CoexistenceValidationStep step(&data, "CoexistenceValidation");
    EXPECT_EQ(FailureOf([&] { step.Execute(); }), QString());
    // This QStringList constructor repeats the text three times, so the count is checked along
    // with the wording.
    EXPECT_EQ(LevelSince(mark, "WARNING"), QStringList(3, "<CoexistenceHandler> Unknown upgrade type"));
    EXPECT_EQ(LinesSince(mark).first(), "MESSAGE <CoexistenceValidationStep> The Step CoexistenceValidation is started");
    EXPECT_EQ(LinesSince(mark).last(), "MESSAGE <CoexistenceValidationStep> The Step CoexistenceValidation is completed");
}

TEST_F(CoexistenceValidationStepTest, AFailingHandlerFailsTheStepUnlessErrorsAreIgnored)
{
    // The handler refuses without looking at its arguments, so no coexistence rules have to be set
    // up in the manifest.
    const auto failing = [](const DataModel::Coexistence&, MetaVariables::MetaVariablesManager*) { return false; };
    CoexistenceValidationStep step(&data, "CoexistenceValidation", failing);
    const QString failure = "<CoexistenceValidationStep> The Executing step CoexistenceValidation is completed incorrectly";
    EXPECT_EQ(FailureOf([&] { step.Execute(); }), failure);

    data.SetIgnoreInstallationErrors(true);
    const qsizetype mark = Mark();
    EXPECT_EQ(FailureOf([&] { step.Execute(); }), QString());
    // The line logged with errors ignored is the same text, prefix included, that was the failure
    // reason above.
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{failure});
}

} // namespace
