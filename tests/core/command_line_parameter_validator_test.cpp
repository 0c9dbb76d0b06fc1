#include "core/commandline/command_line_parameter_validator.h"

#include "core/core_exception.h"
#include "tests/support/log_test_support.h"

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Core::CommandLine;
using namespace ZolvaInstaller::Testing;

namespace {

using Options = QMap<QString, QString>;
using Validators = QList<CommandLineParameterValidator>;

QString Missing(const QString& name)
{
    return QString("[CommandLineErrorStepValidationParameterMissed|Name[%1]]").arg(name);
}

QString InvalidGeneral(const QString& name)
{
    return QString("[CommandLineErrorStepValidationParameterInvalidValueGeneral|Name[%1]]").arg(name);
}

CommandLineParameterValidator Plain(const QString& name, Validators required = {})
{
    return CommandLineParameterValidator(name, {}, std::move(required), {});
}

// A callback that counts its calls and accepts only `accepted`.
struct CountingCheck {
    int calls = 0;
    QString accepted;

    CommandLineParameterValidator::Callback Callback()
    {
        return [this](QString value, QString&) {
            ++calls;
            return value == accepted;
        };
    }
};

class ParameterValidatorTest : public MainLogTest {
protected:
    // The records with their level, "LEVEL : text".
    QStringList LoggedLevels() const { return LevelledTexts(logPath); }
};

TEST_F(ParameterValidatorTest, EmptyNameIsRefused)
{
    try {
        CommandLineParameterValidator validator("", {}, {}, {});
        FAIL() << "a validator without a name was made";
    } catch (const ArgumentException& exception) {
        EXPECT_EQ(exception.GetReason(),
                  "Command line parameter validator failure. Empty name within parameter definition given");
    }
}

TEST_F(ParameterValidatorTest, AbsentOptionPassesOnlyWhenOptional)
{
    CommandLineParameterValidator eula = Plain("eula");
    QString error = "left over";

    eula.SetOptional(true);
    EXPECT_TRUE(eula.Validate({{"silent", ""}}, error));
    EXPECT_TRUE(error.isEmpty());

    eula.SetOptional(false);
    EXPECT_FALSE(eula.Validate({{"silent", ""}}, error));
    EXPECT_EQ(error, Missing("eula"));

    EXPECT_EQ(
        LoggedLevels(),
        QStringList({"MESSAGE : CommandLineParameterValidator: No optional parameter 'eula' or any alias provided.",
                     "MESSAGE : CommandLineParameterValidator: No required parameter 'eula' or any alias "
                     "provided.",
                     "WARNING : UserVisibleStringsBase: No translation for literal "
                     "\"[CommandLineErrorStepValidationParameterMissed|Name[%1]]\" provided"}));
}

TEST_F(ParameterValidatorTest, RestrictedValuesAreCheckedBeforeTheCallback)
{
    CountingCheck check{0, "yes"};
    CommandLineParameterValidator consent("consent", {}, {}, check.Callback());
    consent.SetValuesRestriction("yes", {});
    consent.SetValuesRestriction("no", {});
    QString error;

    EXPECT_FALSE(consent.Validate({{"consent", "maybe"}}, error));
    EXPECT_EQ(error, "[CommandLineErrorStepValidationParameterInvalidValueSpecific|Name[consent]|Value[maybe]]");
    EXPECT_EQ(check.calls, 0);
    EXPECT_TRUE(Logged().contains(
        "CommandLineParameterValidator: Value 'maybe' for parameter 'consent' is not within possible values"));

    EXPECT_FALSE(consent.Validate({{"consent", "no"}}, error));
    EXPECT_EQ(error, InvalidGeneral("consent"));
    EXPECT_EQ(check.calls, 1);

    EXPECT_TRUE(consent.Validate({{"consent", "yes"}}, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(check.calls, 2);
}

TEST_F(ParameterValidatorTest, CallbackTextReplacesTheGeneralText)
{
    CommandLineParameterValidator withReason("proxy", {}, {}, [](QString, QString& reason) {
        reason = "the proxy is unreachable";
        return false;
    });
    CommandLineParameterValidator withoutReason("proxy", {}, {}, [](QString, QString&) { return false; });
    QString error;

    EXPECT_FALSE(withReason.Validate({{"proxy", "h"}}, error));
    EXPECT_EQ(error, "the proxy is unreachable");
    EXPECT_FALSE(withoutReason.Validate({{"proxy", "h"}}, error));
    EXPECT_EQ(error, InvalidGeneral("proxy"));
    EXPECT_EQ(LoggedLevels().count("ERROR : CommandLineParameterValidator: Failed validation callback for parameter "
                                   "'proxy'"),
              2);
}

TEST_F(ParameterValidatorTest, ValuesDemandTheirOwnCompanions)
{
    CommandLineParameterValidator action = Plain("action");
    action.SetValuesRestriction("install", {Plain("install-dir")});
    action.SetValuesRestriction("remove", {});

    struct Case {
        Options options;
        bool valid;
        QString error;
    };
    const Case cases[] = {
        {{{"action", "install"}}, false, Missing("install-dir")},
        {{{"action", "install"}, {"install-dir", "/opt"}}, true, ""},
        {{{"action", "remove"}}, true, ""},
        {{{"action", "update"}},
         false,
         "[CommandLineErrorStepValidationParameterInvalidValueSpecific|Name[action]|Value[update]]"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(action.Validate(c.options, error), c.valid) << ::testing::PrintToString(c.options);
        EXPECT_EQ(error, c.error) << ::testing::PrintToString(c.options);
    }
    EXPECT_EQ(action.GetValuesRestriction(), QList<QString>({"install", "remove"}));
    EXPECT_EQ(action.GetRequired("install").size(), 1);
    EXPECT_TRUE(action.GetRequired("update").isEmpty());

    action.SetValuesRestriction("install", {});
    QString error;
    EXPECT_TRUE(action.Validate({{"action", "install"}}, error));
}

TEST_F(ParameterValidatorTest, AliasStandsInWithItsOwnChecksAndOurCompanions)
{
    CountingCheck ownCheck{0, "never"};
    CountingCheck aliasCheck{0, "good"};
    CommandLineParameterValidator silent("silent", {}, {}, aliasCheck.Callback());
    CommandLineParameterValidator quiet("quiet", {silent}, {Plain("log-dir")}, ownCheck.Callback());
    QString error;

    EXPECT_FALSE(quiet.Validate({{"silent", "good"}}, error));
    EXPECT_EQ(error, Missing("log-dir"));

    EXPECT_TRUE(quiet.Validate({{"silent", "good"}, {"log-dir", "/tmp"}}, error));
    EXPECT_TRUE(error.isEmpty());

    EXPECT_FALSE(quiet.Validate({{"silent", "bad"}, {"log-dir", "/tmp"}}, error));
    EXPECT_EQ(error, InvalidGeneral("silent"));

    EXPECT_EQ(ownCheck.calls, 0);
    EXPECT_EQ(aliasCheck.calls, 3);
    ASSERT_NE(quiet.FindAlias({{"silent", ""}}), nullptr);
    EXPECT_EQ(quiet.FindAlias({{"silent", ""}})->Name(), "silent");
}

TEST_F(ParameterValidatorTest, AliasOfAnAliasIsFoundAndTheFirstUsableOneCounts)
{
    CommandLineParameterValidator cli = Plain("cli");
    CommandLineParameterValidator silent("silent", {cli}, {}, {});
    CommandLineParameterValidator quiet("quiet", {silent, Plain("batch")}, {}, {});

    ASSERT_NE(quiet.FindAlias({{"cli", ""}}), nullptr);
    EXPECT_EQ(quiet.FindAlias({{"cli", ""}})->Name(), "silent");
    EXPECT_EQ(quiet.FindAlias({{"batch", ""}, {"silent", ""}})->Name(), "silent");
    EXPECT_EQ(quiet.FindAlias({{"batch", ""}})->Name(), "batch");
    EXPECT_FALSE(quiet.IsSetAlias({{"other", ""}}));
    QString error;
    EXPECT_TRUE(quiet.Validate({{"cli", ""}}, error));
}

TEST_F(ParameterValidatorTest, AliasWithoutItsCompanionIsNotUsable)
{
    CommandLineParameterValidator silent = Plain("silent", {Plain("eula")});
    CommandLineParameterValidator quiet("quiet", {silent}, {}, {});
    const Options onlyAlias{{"silent", ""}};
    QString error;

    EXPECT_FALSE(quiet.IsSetAlias(onlyAlias));
    EXPECT_FALSE(quiet.Validate(onlyAlias, error));
    EXPECT_EQ(error, Missing("quiet"));

    quiet.SetOptional(true);
    EXPECT_TRUE(quiet.Validate(onlyAlias, error));
    EXPECT_TRUE(error.isEmpty());

    EXPECT_TRUE(quiet.IsSetAlias({{"silent", ""}, {"eula", "accept"}}));
}

TEST_F(ParameterValidatorTest, CompanionsMayBeGivenThroughTheirAliases)
{
    CommandLineParameterValidator installDir("install-dir", {Plain("target")}, {}, {});
    CommandLineParameterValidator action = Plain("action", {installDir});

    EXPECT_TRUE(action.IsSetRequired({{"target", "/opt"}}));
    EXPECT_FALSE(action.IsSetRequired({{"other", "/opt"}}));
    QString error;
    EXPECT_TRUE(action.Validate({{"action", "install"}, {"target", "/opt"}}, error));
    EXPECT_TRUE(Plain("action").IsSetRequired({}));
}

TEST_F(ParameterValidatorTest, ValueCheckOfAnAbsentOptionIsAProgrammingError)
{
    QString error;
    try {
        Plain("eula").ValidateValues({}, error);
        FAIL() << "no exception";
    } catch (const LogicErrorException& exception) {
        EXPECT_EQ(exception.GetReason(),
                  "Validation for 'eula' received no parameter value when the one was expected.");
    }
}

TEST_F(ParameterValidatorTest, ExceptionOfACallbackPassesThrough)
{
    CommandLineParameterValidator validator(
        "proxy", {}, {}, [](QString, QString&) -> bool { throw InvalidOperationException("from the check"); });
    QString error;
    EXPECT_THROW(validator.Validate({{"proxy", "x"}}, error), InvalidOperationException);
}

TEST_F(ParameterValidatorTest, CopiesAreIndependent)
{
    CommandLineParameterValidator original = Plain("eula");
    CommandLineParameterValidator copy = original;
    copy.SetOptional(true);
    copy.SetRequired({Plain("silent")});
    copy.SetAlias({Plain("licence")});

    EXPECT_FALSE(original.IsOptional());
    EXPECT_TRUE(original.GetRequired().isEmpty());
    EXPECT_TRUE(original.GetAlias().isEmpty());
    EXPECT_EQ(copy.GetRequired().first().Name(), "silent");
    EXPECT_EQ(copy.GetAlias().first().Name(), "licence");
    EXPECT_FALSE(static_cast<bool>(original.GetCallback()));
    copy.SetCallback([](QString, QString&) { return true; });
    EXPECT_TRUE(static_cast<bool>(copy.GetCallback()));
}

} // namespace
