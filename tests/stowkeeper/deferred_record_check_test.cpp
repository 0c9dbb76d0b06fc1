// A deferred record read back from the session must be what its signed
// manifest's custom action would have recorded.
#include "stowkeeper/sequence/deferred_record_check.h"

#include "core/core_constants.h"
#include "datamodel/actions/custom_action.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "metavariables/meta_variables_manager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZolvaInstaller;
using Stowkeeper::Sequence::DeferredRecordMismatch;

namespace {

// Each row compares one record with the same action and variables. A row starts from the record
// that matches and alters one aspect of it, so the message it expects can only come from that
// aspect.
TEST(DeferredRecordCheckTest, OnlyTheRecordTheManifestWouldWriteMatches)
{
    MetaVariables::MetaVariablesManager variables;
    // The comma and the equals sign belong to the value, as the space does in the installation
    // folder below. Each resolved parameter must still compare as one whole text:
    // "[Payload]/data.txt" becomes "/logs/pkg,v=1.0/data.txt".
    variables.SetVariable(Core::payloadVariableName, "/logs/pkg,v=1.0");
    variables.SetVariable("Mode", "quiet");
    // As the completing run sets it from the record.
    variables.SetVariable(Core::installDirVariableName, "/opt/my product");

    // The action keeps its references in brackets, while a record holds the resolved text. With
    // Mode set to "quiet", "--mode=[Mode]" has to compare equal to "--mode=quiet"; "plain" holds
    // no reference and compares as it is.
    DataModel::CustomAction action("post.id");
    action.SetFileName("[Payload]/post.sh");
    action.PushBackParameter("--mode=[Mode]");
    action.PushBackParameter("[InstallDir]/bin");
    action.PushBackParameter("[Payload]/data.txt");
    action.PushBackParameter("plain");

    // Returns a fresh record on each call, so one row's change can't reach another. The texts are
    // spelled out rather than resolved from the variables, which keeps the expectation independent
    // of the resolving code; a change to the action or variables above must be repeated here by
    // hand.
    const auto written = [] {
        DataModel::DeferredCustomAction record("post.id");
        record.SetFileName("/logs/pkg,v=1.0/post.sh");
        for (const char* parameter : {"--mode=quiet", "/opt/my product/bin", "/logs/pkg,v=1.0/data.txt", "plain"}) {
            record.PushBackParameter(parameter);
        }
        record.SetManifestPath("/logs/pkg,v=1.0/manifest.json");
        return record;
    };
    // Parameters are appended, so a different list needs a new record. Only the file name and
    // manifest path are carried over; function, ignore-failure flag and working directory keep
    // their defaults, as in written(). A further field set there must be copied here too, or these
    // rows would differ in more than their parameters.
    const auto withParameters = [&](const QStringList& parameters) {
        DataModel::DeferredCustomAction record = written();
        DataModel::DeferredCustomAction copy("post.id");
        copy.SetFileName(record.GetFileName());
        copy.SetManifestPath(record.GetManifestPath());
        for (const QString& parameter : parameters) {
            copy.PushBackParameter(parameter);
        }
        return copy;
    };
    // Applies one edit to a fresh matching record and returns it by value. The edit must take the
    // record by reference, or it would change a copy and the row would match.
    const auto changed = [&](const std::function<void(DataModel::DeferredCustomAction&)>& change) {
        DataModel::DeferredCustomAction record = written();
        change(record);
        return record;
    };

    const struct Case {
        const char* name;
        DataModel::DeferredCustomAction record;
        // Empty means that the record matches. Added, dropped and altered parameters share one
        // message, so the row's name is what tells them apart.
        QString mismatch;
    } cases[] = {
        {"as written", written(), ""},
        {"the same file spelled with '..'", changed([](auto& r) { r.SetFileName("/logs/pkg,v=1.0/sub/../post.sh"); }),
         ""},
        {"another installation folder than the record's",
         withParameters({"--mode=quiet", "/elsewhere/bin", "/logs/pkg,v=1.0/data.txt", "plain"}),
         "its parameters are not the manifest's"},
        {"another file", changed([](auto& r) { r.SetFileName("/logs/pkg,v=1.0/other.sh"); }),
         "its file is not the manifest's"},
        {"a program outside", changed([](auto& r) { r.SetFileName("/bin/sh"); }), "its file is not the manifest's"},
        {"a function added", changed([](auto& r) { r.SetFunction("Entry"); }), "its function is not the manifest's"},
        {"failures ignored", changed([](auto& r) { r.SetIgnoreFailure(true); }),
         "its ignore-failure flag is not the manifest's"},
        {"a working directory", changed([](auto& r) { r.SetWorkingDirectory("/tmp"); }),
         "it names a working directory"},
        {"a known variable changed",
         withParameters({"--mode=loud", "/opt/my product/bin", "/logs/pkg,v=1.0/data.txt", "plain"}),
         "its parameters are not the manifest's"},
        {"a payload parameter pointing elsewhere",
         withParameters({"--mode=quiet", "/opt/my product/bin", "/tmp/data.txt", "plain"}),
         "its parameters are not the manifest's"},
        {"a literal changed",
         withParameters({"--mode=quiet", "/opt/my product/bin", "/logs/pkg,v=1.0/data.txt", "plain; rm"}),
         "its parameters are not the manifest's"},
        {"the literal after an unknown variable changed",
         withParameters({"--mode=quiet", "/opt/my product/lib", "/logs/pkg,v=1.0/data.txt", "plain"}),
         "its parameters are not the manifest's"},
        {"a parameter added",
         withParameters({"--mode=quiet", "/opt/my product/bin", "/logs/pkg,v=1.0/data.txt", "plain", "--extra"}),
         "its parameters are not the manifest's"},
        {"a parameter dropped", withParameters({"--mode=quiet", "/opt/my product/bin", "/logs/pkg,v=1.0/data.txt"}),
         "its parameters are not the manifest's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message is compared, not just whether there is one, so a record refused for
        // the wrong reason fails too.
        EXPECT_EQ(DeferredRecordMismatch(c.record, action, variables), c.mismatch);
    }
}

// A reference neither run could resolve stays in the record as it is; it
// stands for no other text.
TEST(DeferredRecordCheckTest, AnUnresolvedReferenceMatchesOnlyItself)
{
    // "Unknown" is given no value, so the expected parameter keeps the literal text "[Unknown]".
    MetaVariables::MetaVariablesManager variables;
    variables.SetVariable(Core::payloadVariableName, "/cache/pkg");
    DataModel::CustomAction action("post.id");
    action.SetFileName("[Payload]/post.sh");
    action.PushBackParameter("--target=[Unknown]");
    // The second row would pass if the open reference acted as a wildcard, the third if it were
    // replaced by nothing. Both must be refused.
    for (const auto& [parameter, mismatch] : {std::pair<QString, QString>{"--target=[Unknown]", ""},
                                              {"--target=/etc/passwd", "its parameters are not the manifest's"},
                                              {"--target=", "its parameters are not the manifest's"}}) {
        SCOPED_TRACE(parameter.toStdString());
        DataModel::DeferredCustomAction record("post.id");
        record.SetFileName("/cache/pkg/post.sh");
        record.PushBackParameter(parameter);
        EXPECT_EQ(DeferredRecordMismatch(record, action, variables), mismatch);
    }
}

// InstallDir is not set here, unlike in the first test, so "[InstallDir]/post.sh" stays unresolved
// and can't equal the absolute path in the record. The matching ending "/post.sh" is not enough.
TEST(DeferredRecordCheckTest, AFileNameTheCompletingRunCannotResolveDoesNotMatch)
{
    MetaVariables::MetaVariablesManager variables;
    variables.SetVariable(Core::payloadVariableName, "/cache/pkg");
    DataModel::CustomAction action("post.id");
    action.SetFileName("[InstallDir]/post.sh");
    DataModel::DeferredCustomAction record("post.id");
    record.SetFileName("/opt/product/post.sh");
    EXPECT_EQ(DeferredRecordMismatch(record, action, variables), "its file is not the manifest's");
}

} // namespace
