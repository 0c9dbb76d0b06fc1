/*
 * Checks how manifests are read from disk in three ways: plainly, after a signature check and
 * after a checksum check. Two small document kinds are tied to converters through template
 * specialisations, so the loader's templates run on input the tests fully control. The tests write
 * files into a temporary tree, run a load inside Attempt and compare its Outcome, the exception's
 * class and text, with one built by Thrown or Nothing; some also read the captured log. Signed
 * cases need the test root trusted first and a `.sig` file beside the manifest. The replacement
 * cases install a hook that runs between verification and parsing, shared state that teardown
 * clears.
 */
#include "manifestloader/manifest_loader.h"

#include "core/json/json_value_base.h"
#include "manifestloader/manifest_file_loading_p.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

// A document kind for the entry points: an installer-typed header and one
// required body key.
struct ProbeDocument : DataModel::Manifest {
    // A member function rather than direct access to the field, because SetValue is handed a
    // pointer to it along with the JSON getter that supplies its argument.
    void SetTitle(const QString& text) { title = text; }
    QString title;
};

// Reads the header first and the body second. Each step throws on failure, so the first broken
// rule is the one reported: with type `channelmanifest` and title 5, the caller hears about the
// type and the title is not reached.
std::unique_ptr<ProbeDocument> ConvertToProbeDocument(const Core::Json::JsonObject& json)
{
    // Owned from the start, so a throw from either step below frees the half-filled document.
    auto document = std::make_unique<ProbeDocument>();
    // The expected type is passed in here, which is why a known type name other than `installer`
    // is refused before the body is read.
    ManifestLoader::SetCommonManifestValue(document.get(), json, DataModel::ManifestType::installer);
    // The title is required and must be a string: a missing key is a schema failure, while `[]`
    // fails with "JSON value 'title' is not string".
    ManifestLoader::SetValue("title", document.get(), json, &ProbeDocument::SetTitle,
                             &Core::Json::JsonValueBase::GetString, {"title"});
    return document;
}

// A kind whose converter returns the document by value: a bare header.
struct ProbeHeader : DataModel::Manifest {
    // Copies the finished header into the derived kind, since the loader's header function knows
    // nothing of ProbeHeader.
    explicit ProbeHeader(const DataModel::Manifest& header) : DataModel::Manifest(header) {}
};

// No expected type is given here, unlike in the converter above, so a header of type `rpm` loads.
// The value returned still reaches the caller of FromFile as a unique_ptr.
ProbeHeader ConvertToProbeHeader(const Core::Json::JsonObject& json)
{
    return ProbeHeader(ManifestLoader::JsonObjectToManifest(json));
}

} // namespace ZolvaInstaller::Testing

namespace ZolvaInstaller {
// FromFile finds the converter of a document type through this trait. The specialisation belongs
// in the trait's own namespace and has to be declared before the first use that would instantiate
// the primary template.
template <>
struct ManifestDocumentConverter<Testing::ProbeDocument>
    : ManifestDocumentConverterOf<&Testing::ConvertToProbeDocument> {
};
// The same base serves a converter that returns by value, so both return styles are bound in one
// way.
template <>
struct ManifestDocumentConverter<Testing::ProbeHeader> : ManifestDocumentConverterOf<&Testing::ConvertToProbeHeader> {
};
} // namespace ZolvaInstaller

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::ChecksumAlgorithm;
using Core::CoreException;
using Core::LogicErrorException;
using Core::Json::JsonParseException;
using DataModel::CheckSum;

// The valid input that tests start from. Checksums and signatures cover these exact bytes, so even
// a changed space counts as a change. Tests alter the title by replacing `Probe`; the replacement
// is case-sensitive and therefore leaves `zolva.probe` in the id alone.
const QByteArray validProbe = R"({"id": "zolva.probe", "version": "1.2.3", "type": "installer", "title": "Probe"})";

QString UnreadableText(const QString& path)
{
    // One text stands for syntax errors, wrong roots, missing files, folders and pipes. Only the
    // path varies, so tests can compare the whole message.
    return "Failed to load manifest file.\nCannot read JSON document " + path +
           ", it is corrupted or has wrong format.";
}

// The refusal of a signature, with its cause on the last line.
QString SignatureText(const QString& path, const QString& cause)
{
    // The cause is appended unchanged. Callers pass a complete sentence for an exact match, or
    // just its beginning when they compare with startsWith.
    return "Failed to load manifest file.\nCannot validate digital signature of JSON document " + path + ".\n" + cause;
}

QString ChecksumText(const QString& path)
{
    // A mismatch and a missing file share this text, so the tests tell the two apart by the log
    // line.
    return "Failed to load manifest file.\nCannot validate integrity of JSON document " + path +
           ", checksum is incorrect or file is missing.";
}

// Builds a well-formed entry for `content`. Passing bytes other than the file's gives an entry
// that is wrong in its value alone, not in its form.
CheckSum MakeCheckSum(ChecksumAlgorithm algorithm, const QByteArray& content)
{
    // The algorithm has to be listed here: QHash::value returns a default-constructed value for an
    // unknown key instead of failing, which would hash with an unintended algorithm.
    static const QHash<ChecksumAlgorithm, QCryptographicHash::Algorithm> qt = {
        {ChecksumAlgorithm::Sha256, QCryptographicHash::Sha256},
        {ChecksumAlgorithm::Sha384, QCryptographicHash::Sha384},
        {ChecksumAlgorithm::Sha512, QCryptographicHash::Sha512},
    };
    CheckSum checksum;
    checksum.SetAlgorithm(algorithm);
    // The digest is stored as lower-case hex, two digits per byte: 32 bytes of SHA-256 become 64
    // characters, 48 of SHA-384 become 96 and 64 of SHA-512 become 128.
    checksum.SetValue(QString::fromLatin1(QCryptographicHash::hash(content, qt.value(algorithm)).toHex()));
    return checksum;
}

// Combines the log capture of its base with a temporary tree and helpers that write plain or
// signed manifests. GoogleTest creates a fresh fixture object for each test, so each one works in
// a tree object of its own.
class ManifestFileLoadingTest : public MainLogTest {
protected:
    // Has to run before any signature is verified. GoogleTest calls it once per suite, and
    // HeaderFailureTest inherits it as a separate suite, so trusting the root must be repeatable
    // within one process.
    static void SetUpTestSuite() { TrustTestRoot(); }

    void TearDown() override
    {
        // The hook outlives the test that sets it, while its lambda captures that test's locals by
        // reference. Clearing it here, which also happens after a failed assertion, keeps a later
        // load from calling into a finished stack frame.
        ManifestFileLoadingHooks::SetAfterVerification(nullptr);
        MainLogTest::TearDown();
    }

    // Returns the full path for use in loads and expected texts. A test that needs two files at
    // once has to give them different names, because the default name leads to the same path.
    QString Write(const QByteArray& content, const QString& name = "manifest.json")
    {
        return files.WriteFile(name, content);
    }

    QString WriteSigned(const QByteArray& content, const QString& name = "manifest.json")
    {
        // Content goes to disk before signing because the signature covers the file as it stands.
        // Writing to the path later leaves the old `.sig` in place, which is how the tests produce
        // a mismatch.
        const QString path = Write(content, name);
        SignFile(path);
        return path;
    }

    TempTree files;
};

// Header and root failures, in the order the checks are made: each case
// names what it breaks first.
struct HeaderCase {
    // Becomes part of the test's name, so it must be unique in the list and made of letters,
    // digits and underscores.
    const char* name;
    QByteArray json;
    // The class of the failure, the member it names and the text after it.
    Outcome expected;
    QString member;
    // Follows the reason directly and so carries its own leading space and the closing full stop.
    // It is a bare "." where there is nothing found or allowed to quote.
    QString rest;
};

// Takes the parameter from WithParamInterface rather than TestWithParam, because the latter
// derives from ::testing::Test itself and would give the class a second copy of that base.
class HeaderFailureTest : public ManifestFileLoadingTest, public ::testing::WithParamInterface<HeaderCase> {};

// The converter's failure keeps its class and reaches the caller in words
// that name the file and the member, with what the member held.
TEST_P(HeaderFailureTest, PlainFormRefusesWithTheTextOfTheFirstBrokenRule)
{
    const QString path = Write(GetParam().json);
    const Outcome outcome = Attempt([&] { ManifestLoader::FromFile<ProbeDocument>(path); });
    // Class and text are compared separately: `expected` holds the converter's own reason, while
    // the caller receives it wrapped with the file and the member.
    EXPECT_EQ(outcome.type, GetParam().expected.type);
    // The three-argument arg() substitutes in a single pass, so text resembling a place marker
    // inside the path or the reason is left alone. For NullId the message ends "at 'id': JSON
    // value 'id' is not string (found null)."
    EXPECT_EQ(outcome.reason, QString("The manifest '%1' cannot be used: at '%2': %3")
                                      .arg(path, GetParam().member, GetParam().expected.reason) +
                                  GetParam().rest);
}

// Some cases break two rules to pin the order of checks. MissingIdBeforeWrongType reports the id,
// MissingVersion reports the version although `Installer` is no known type name, and BadIdText and
// BadVersionText report their text before the unexpected type. The exception class separates the
// kinds of failure: a missing member or a known but unexpected type is a ManifestSchemaException,
// an unknown type name is a CoreException, and null or a wrong JSON type is a LogicErrorException.
// Type names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderFailureTest,
    ::testing::Values(
        HeaderCase{"MissingId", R"({"version": "1.0", "type": "installer", "title": "t"})",
                   Thrown<ManifestSchemaException>(MissingField("id")), "id", "."},
        HeaderCase{"MissingIdBeforeWrongType", R"({"version": "1.0", "type": "channelmanifest"})",
                   Thrown<ManifestSchemaException>(MissingField("id")), "id", "."},
        HeaderCase{"MissingVersion", R"({"id": "a", "type": "Installer", "title": "t"})",
                   Thrown<ManifestSchemaException>(MissingField("version")), "version", "."},
        HeaderCase{"MissingType", R"({"id": "a", "version": "1.0", "title": "t"})",
                   Thrown<ManifestSchemaException>(MissingField("type")), "type", "."},
        HeaderCase{
            "OtherType", R"({"id": "a", "version": "1.0", "type": "channelmanifest", "title": 5})",
            Thrown<ManifestSchemaException>("Manifest type 'channelmanifest' doesn't match expected type 'installer'"),
            "type", " (allowed: installer)."},
        HeaderCase{"TypeInOtherCase", R"({"id": "a", "version": "1.0", "type": "Installer"})",
                   Thrown<CoreException>("'Installer' is unknown manifest type name. Conversion to manifest type is "
                                         "failed"),
                   "type",
                   " (found a string \"Installer\"; allowed: bootstrapper, channelmanifest, component, "
                   "contentmanifest, cup, cupfilemanifest, downloadconfig, exe, filelistmanifest, installer, msi, "
                   "packagemanifest, product, rpm, sessionmanifest, sharedmanifest, statemanifest, stowkeeper, tgz, "
                   "zip)."},
        HeaderCase{"UnknownType", R"({"id": "a", "version": "1.0", "type": "gadget"})",
                   Thrown<CoreException>("'gadget' is unknown manifest type name. Conversion to manifest type is "
                                         "failed"),
                   "type",
                   " (found a string \"gadget\"; allowed: bootstrapper, channelmanifest, component, "
                   "contentmanifest, cup, cupfilemanifest, downloadconfig, exe, filelistmanifest, installer, msi, "
                   "packagemanifest, product, rpm, sessionmanifest, sharedmanifest, statemanifest, stowkeeper, tgz, "
                   "zip)."},
        HeaderCase{"NullType", R"({"id": "a", "version": "1.0", "type": null})",
                   Thrown<LogicErrorException>("JSON value 'type' is not string"), "type", " (found null)."},
        HeaderCase{"NumericVersion", R"({"id": "a", "version": 1, "type": "installer"})",
                   Thrown<LogicErrorException>("JSON value 'version' is not string"), "version",
                   " (found a number 1)."},
        HeaderCase{"NullId", R"({"id": null, "version": "1.0", "type": "installer"})",
                   Thrown<LogicErrorException>("JSON value 'id' is not string"), "id", " (found null)."},
        HeaderCase{"BadIdText", R"({"id": "a b", "version": "1.0", "type": "channelmanifest"})",
                   Thrown<LogicErrorException>("Incorrect id format: a b"), "id", " (found a string \"a b\")."},
        HeaderCase{"BadVersionText", R"({"id": "a", "version": "one", "type": "channelmanifest"})",
                   Thrown<LogicErrorException>("Incorrect version format: one"), "version",
                   " (found a string \"one\")."},
        HeaderCase{"BodyAfterHeader", R"({"id": "a", "version": "1.0", "type": "installer", "title": []})",
                   Thrown<LogicErrorException>("JSON value 'title' is not string"), "title", " (found an array [])."},
        HeaderCase{"MissingBodyKey", R"({"id": "a", "version": "1.0", "type": "installer"})",
                   Thrown<ManifestSchemaException>(MissingField("title")), "title", "."}),
    [](const auto& info) { return std::string(info.param.name); });

// Files that never reach the converter: the same exception and text for
// every way of being unreadable.
TEST_F(ManifestFileLoadingTest, UnreadableFilesAndNonObjectRootsFailAlike)
{
    // The first two rows are valid JSON and fail for their root alone. "text after the root"
    // begins with a complete valid document, so a parser that stopped there would accept it. The
    // last row is balanced but 100,000 levels deep, where a recursive parser without a depth bound
    // could exhaust the stack instead of throwing.
    const struct {
        const char* name;
        QByteArray content;
    } contents[] = {
        {"array root", "[1, 2]"},
        {"string root", "\"installer\""},
        {"syntax error", "{\"id\": "},
        {"trailing comma", "{\"id\": \"a\",}"},
        {"comment", "// manifest\n{}"},
        {"empty", ""},
        {"text after the root", validProbe + " {}"},
        {"deep nesting", QByteArray(100000, '[') + QByteArray(100000, ']')},
    };
    for (const auto& c : contents) {
        // The row's name is also the file name, so each expected text holds a path of its own.
        const QString path = Write(c.content, QString("%1.json").arg(c.name));
        EXPECT_EQ(Attempt([&] { ManifestLoader::FromFile<ProbeDocument>(path); }),
                  Thrown<JsonParseException>(UnreadableText(path)))
            << c.name;
    }

    const QString missing = files.Join("missing.json");
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFile<ProbeDocument>(missing); }),
              Thrown<JsonParseException>(UnreadableText(missing)));
    // The exception text is the shared one, so the log is where a missing file can be told from a
    // damaged one.
    EXPECT_TRUE(Logged().contains("<JsonDocument> Json file '" + missing + "' is not found"));
    const QString folder = files.MakeDir("folder.json");
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFile<ProbeDocument>(folder); }),
              Thrown<JsonParseException>(UnreadableText(folder)));
    const QString pipe = files.Join("pipe.json");
    // Nothing writes to this pipe, so an ordinary blocking open for reading would hang the test.
    // The assertion matters because without the pipe the next check would still pass, as a missing
    // file.
    ASSERT_EQ(::mkfifo(pipe.toUtf8().constData(), 0600), 0);
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFile<ProbeDocument>(pipe); }),
              Thrown<JsonParseException>(UnreadableText(pipe)));
}

TEST_F(ManifestFileLoadingTest, PlainFormLoadsAndLogsItsSteps)
{
    const QString path = Write(validProbe);
    const std::unique_ptr<ProbeDocument> document = ManifestLoader::FromFile<ProbeDocument>(path);
    EXPECT_EQ(document->GetId(), "zolva.probe");
    EXPECT_EQ(document->GetVersion().ToString(), "1.2.3");
    EXPECT_EQ(document->GetType(), DataModel::ManifestType::installer);
    EXPECT_EQ(document->title, "Probe");
    // Without `language` the header stays language-neutral.
    EXPECT_EQ(document->GetLanguage(), "");
    // The object id is the id followed by `,v=` and the version. A language adds a third part, as
    // the second document below shows.
    EXPECT_EQ(document->GetObjectId(), "zolva.probe,v=1.2.3");
    // Compares the whole log, so an extra or reordered line fails as well. It stands before the
    // second load, which logs steps of its own.
    EXPECT_EQ(Logged(),
              QStringList({"Loading manifest file '" + path + "'", "Deserialize JSON to manifest data model."}));

    const QString other =
        Write(R"({"id": "zolva.other", "version": "2.0", "type": "rpm", "language": "en_US"})", "header.json");
    const std::unique_ptr<ProbeHeader> header = ManifestLoader::FromFile<ProbeHeader>(other);
    // The language is normalised: `en_US` comes out as `en-us`, with a hyphen and in lower case.
    EXPECT_EQ(header->GetObjectId(), "zolva.other,v=2.0,l=en-us");
    EXPECT_EQ(header->GetType(), DataModel::ManifestType::rpm);
}

TEST_F(ManifestFileLoadingTest, EncodingsAreDetectedFromTheBytes)
{
    // The two added characters take two and three bytes in UTF-8, so a wrong choice of encoding
    // shows up in the title instead of passing unnoticed as ASCII would.
    const QString text = QString::fromUtf8(validProbe).replace("Probe", "Pr\u00f6be \u2603");
    // Only the first row has a byte order mark. The others must be recognised from their zero
    // bytes: the opening brace is 7B 00 in the second and 7B 00 00 00 in the third. Both copy
    // memory as it lies, so the names hold on a little-endian machine. QString::size counts 16-bit
    // units, hence the factor of two.
    const struct {
        const char* name;
        QByteArray bytes;
    } encodings[] = {
        {"utf8-bom", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf16le", QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)},
        {"utf32le",
         [&] {
             QByteArray bytes;
             // Each code point is appended as its four bytes in memory. The explicit length is
             // needed because most of those bytes are zero and would end a C string.
             for (const uint c : text.toUcs4()) {
                 bytes.append(reinterpret_cast<const char*>(&c), 4);
             }
             return bytes;
         }()},
    };
    for (const auto& e : encodings) {
        const QString path = Write(e.bytes, QString("%1.json").arg(e.name));
        EXPECT_EQ(ManifestLoader::FromFile<ProbeDocument>(path)->title, "Pr\u00f6be \u2603") << e.name;
    }
}

TEST_F(ManifestFileLoadingTest, FilesAboveTheLimitAreRefusedUnreadInEveryForm)
{
    const QString path = Write(validProbe);
    // Signed and hashed while still intact. Growing the file makes both stale, so a size error
    // from the checked forms shows that the limit is tested before the signature or checksum.
    SignFile(path);
    const QList<CheckSum> checksums{MakeCheckSum(ChecksumAlgorithm::Sha256, validProbe)};
    // Sparse: the size is what counts, and nothing is read.
    ASSERT_EQ(::truncate(path.toUtf8().constData(), ManifestLoader::maxManifestFileSize + 1), 0);
    const Outcome tooLarge = Thrown<JsonParseException>("Failed to load manifest file.\nCannot read JSON document " +
                                                        path + ", it is larger than 64 MiB.");
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFile<ProbeDocument>(path); }), tooLarge);
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFileChecked<ProbeDocument>(path); }), tooLarge);
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFileChecked<ProbeDocument>(path, checksums); }), tooLarge);

    // At the limit the file is read (and here is no JSON).
    ASSERT_EQ(::truncate(path.toUtf8().constData(), ManifestLoader::maxManifestFileSize), 0);
    // Growing the file padded it with zero bytes after the valid object. Getting the general text
    // instead of the size text shows that a file of exactly the limit passes the size check.
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFile<ProbeDocument>(path); }),
              Thrown<JsonParseException>(UnreadableText(path)));
}

TEST_F(ManifestFileLoadingTest, SignedManifestLoadsAndAChangedByteIsRefused)
{
    const QString path = WriteSigned(validProbe);
    EXPECT_EQ(ManifestLoader::FromFileChecked<ProbeDocument>(path)->title, "Probe");
    const QStringList logged = Logged();
    // Position 0 makes the signature step the first line logged. The comparisons after it demand
    // that the signature is found valid before the plain loading step starts; a missing line gives
    // -1 and fails them.
    EXPECT_EQ(logged.indexOf("Loading manifest file '" + path + ". Checking signature.'"), 0);
    EXPECT_GT(logged.indexOf("Signature for '" + path + "' is valid."), 0);
    EXPECT_GT(logged.indexOf("Loading manifest file '" + path + "'"),
              logged.indexOf("Signature for '" + path + "' is valid."));

    // `Probe` and `Prove` have the same length, so the file's size gives no hint of the change and
    // only its content can.
    QByteArray changed = validProbe;
    changed.replace("Probe", "Prove");
    WriteFileAt(path, changed);
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFileChecked<ProbeDocument>(path); }),
              Thrown<Core::SignatureException>(SignatureText(
                  path, "The manifest file '" + path + "' does not match its signature file '" + path +
                            ".sig': it was changed after signing or the signature is damaged.")));
    EXPECT_TRUE(Logged().filter("Signature verification for file '" + path + "' failed").size() == 1);
    // The plain form does not consult the signature, so the changed file still loads through it.
    EXPECT_EQ(ManifestLoader::FromFile<ProbeDocument>(path)->title, "Prove");
}

TEST_F(ManifestFileLoadingTest, MissingSignatureOrFileFailsTheCheckedForms)
{
    // The trailing underscore is there because `unsigned` is a keyword.
    const QString unsigned_ = Write(validProbe);
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFileChecked<ProbeDocument>(unsigned_); }),
              Thrown<Core::SignatureException>(SignatureText(
                  unsigned_, "The manifest file '" + unsigned_ + "' has no signature file '" + unsigned_ + ".sig'.")));
    EXPECT_TRUE(Logged().contains("Signature file '" + unsigned_ + ".sig' does not exist"));
    // Loading plainly shows that the manifest itself is valid and that only the missing signature
    // stopped the checked form.
    EXPECT_EQ(ManifestLoader::FromFile<ProbeDocument>(unsigned_)->title, "Probe");

    const QString missing = files.Join("missing.json");
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFileChecked<ProbeDocument>(missing); }),
              Thrown<Core::SignatureException>(
                  SignatureText(missing, "The manifest file '" + missing + "' does not exist.")));
    EXPECT_TRUE(Logged().contains("File '" + missing + "' does not exist."));
    const QList<CheckSum> checksums{MakeCheckSum(ChecksumAlgorithm::Sha256, validProbe)};
    // Given a checksum list, the same missing path raises a ChecksumException, so the class tells
    // the caller which check refused the file.
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFileChecked<ProbeDocument>(missing, checksums); }),
              Thrown<Core::ChecksumException>(ChecksumText(missing)));
    EXPECT_TRUE(Logged().contains("<VerifyFileChecksum>: file '" + missing + "' does not exist."));
}

TEST_F(ManifestFileLoadingTest, ChecksumFormChecksTheStrongestListedChecksum)
{
    const QString path = Write(validProbe);
    const auto good = [](ChecksumAlgorithm algorithm) { return MakeCheckSum(algorithm, validProbe); };
    const auto bad = [](ChecksumAlgorithm algorithm) { return MakeCheckSum(algorithm, "something else"); };
    using A = ChecksumAlgorithm;
    // The strongest algorithm in the list decides, wherever it stands. With a wrong SHA-256, a
    // right SHA-512 and a wrong SHA-384 the file loads, while a right SHA-256 beside a wrong
    // SHA-512 is refused. Between two SHA-384 entries the first decides, so the wrong second one
    // does no harm.
    const struct {
        const char* name;
        QList<CheckSum> checksums;
        bool loads;
    } cases[] = {
        {"sha256", {good(A::Sha256)}, true},
        {"sha384", {good(A::Sha384)}, true},
        {"sha512", {good(A::Sha512)}, true},
        {"wrong sha256", {bad(A::Sha256)}, false},
        {"wrong sha384", {bad(A::Sha384)}, false},
        {"wrong sha512", {bad(A::Sha512)}, false},
        {"only the strongest counts", {bad(A::Sha256), good(A::Sha512), bad(A::Sha384)}, true},
        {"a weaker match does not help", {good(A::Sha256), bad(A::Sha512)}, false},
        {"first of equals", {good(A::Sha384), bad(A::Sha384)}, true},
    };
    for (const auto& c : cases) {
        // The title is compared inside the lambda because the document exists only if the load
        // returns. A throw skips the comparison and becomes the outcome checked below.
        const Outcome outcome = Attempt(
            [&] { EXPECT_EQ(ManifestLoader::FromFileChecked<ProbeDocument>(path, c.checksums)->title, "Probe"); });
        EXPECT_EQ(outcome, c.loads ? Nothing() : Thrown<Core::ChecksumException>(ChecksumText(path))) << c.name;
    }
    EXPECT_TRUE(Logged().contains("Loading manifest file '" + path + ". Verifying checksum.'"));
    EXPECT_TRUE(Logged().contains("<VerifyFileChecksum>: Checksum of the file '" + path + "' is not correct."));
}

TEST_F(ManifestFileLoadingTest, AnEmptyChecksumListAsksForTheSignature)
{
    const QString path = WriteSigned(validProbe);
    // An empty list means that no checksum was given, not that there is nothing to verify, so the
    // load falls back to the signature.
    EXPECT_EQ(ManifestLoader::FromFileChecked<ProbeDocument>(path, {})->title, "Probe");
    EXPECT_TRUE(Logged().contains("Loading manifest file '" + path + ". Checking signature.'"));
    EXPECT_TRUE(Logged().filter("Verifying checksum").isEmpty());

    // The counterpart: with the signature gone, an empty list must not let the file through
    // unchecked.
    QFile::remove(path + ".sig");
    EXPECT_EQ(Attempt([&] { ManifestLoader::FromFileChecked<ProbeDocument>(path, {}); }),
              Thrown<Core::SignatureException>(
                  SignatureText(path, "The manifest file '" + path + "' has no signature file '" + path + ".sig'.")));
}

// A signer this build does not trust is named as such, not as a damaged or
// missing signature: the packager reads which rule the signer broke.
TEST_F(ManifestFileLoadingTest, ASignerThatIsNotTrustedIsRefusedByItsRule)
{
    for (const auto& [signer, rule] : {std::pair{"stranger", "No trusted root: "},
                                       std::pair{"otherorg", "Organisation not trusted: "}}) {
        const QString path = Write(validProbe, QString(signer) + ".json");
        SignFile(path, signer);
        const Outcome outcome = Attempt([&] { ManifestLoader::FromFileChecked<ProbeDocument>(path); });
        // Holds only the beginning of the message, up to the rule's colon and space. What follows
        // is not fixed here, hence equality for the class and startsWith for the text.
        const Outcome expected =
            Thrown<Core::SignatureException>(SignatureText(path, "The manifest file '" + path + "' is refused. " + rule));
        EXPECT_EQ(outcome.type, expected.type) << signer;
        EXPECT_TRUE(outcome.reason.startsWith(expected.reason)) << signer << ": " << outcome.reason.toStdString();
    }
}

// The bytes that were verified are the bytes that are parsed: a file
// replaced after its check (even by another validly signed file) is not
// what the caller gets.
TEST_F(ManifestFileLoadingTest, AFileReplacedAfterItsCheckIsNotWhatGetsParsed)
{
    QByteArray intruder = validProbe;
    intruder.replace("\"Probe\"", "\"Intruder\"");
    const QString path = WriteSigned(validProbe);
    // The replacement is validly signed too, so verifying the path a second time would not reveal
    // the swap; only parsing the bytes already verified gives the right title.
    const QString replacement = WriteSigned(intruder, "intruder.json");
    // Counts completed swaps. Without it the test would also pass if the hook had not run at all.
    int replaced = 0;
    ManifestFileLoadingHooks::SetAfterVerification([&](const QString& loaded) {
        // A failed ASSERT leaves only this lambda, not the test. The counter then stays behind,
        // and the check after the load reports it.
        ASSERT_EQ(loaded, path);
        // Swap both the file and its signature, as an attacker with write
        // access to the folder could.
        ASSERT_EQ(::rename(replacement.toUtf8().constData(), path.toUtf8().constData()), 0);
        // QFile::copy does not overwrite an existing file, so the old signature has to go first.
        QFile::remove(path + ".sig");
        ASSERT_TRUE(QFile::copy(replacement + ".sig", path + ".sig"));
        ++replaced;
    });
    EXPECT_EQ(ManifestLoader::FromFileChecked<ProbeDocument>(path)->title, "Probe");
    EXPECT_EQ(replaced, 1);
    // Confirms that the other content really was on disk by the end of the load, so the title
    // `Probe` came from the bytes read earlier.
    EXPECT_EQ(ReadFile(path), intruder);

    // The checksum form, with the file rewritten in place this time.
    WriteFileAt(path, validProbe);
    // A rename puts another file at the path, and a handle opened earlier would still see the old
    // content. Rewriting in place changes what such a handle reads, so here keeping the file open
    // would not be enough.
    ManifestFileLoadingHooks::SetAfterVerification([&](const QString&) {
        WriteFileAt(path, intruder);
        ++replaced;
    });
    EXPECT_EQ(
        ManifestLoader::FromFileChecked<ProbeDocument>(path, {MakeCheckSum(ChecksumAlgorithm::Sha512, validProbe)})
            ->title,
        "Probe");
    EXPECT_EQ(replaced, 2);
}

// A failure inside a thread-pool task reaches the thread that waits for it
// with its own class and text.
TEST_F(ManifestFileLoadingTest, SchemaFailuresCrossThreadPoolTasks)
{
    // `stowkeeper` is a known type name, so this is the schema failure for an unexpected type, not
    // the CoreException for an unknown one.
    const QString path = Write(R"({"id": "a", "version": "1.0", "type": "stowkeeper", "title": "t"})");
    // The path is captured by value because the task runs on another thread. Qt's documented way
    // for an exception to keep its class between threads is to derive from QException and override
    // raise and clone; otherwise it may arrive as QUnhandledException.
    QFuture<void> task = QtConcurrent::run([path] { ManifestLoader::FromFile<ProbeDocument>(path); });
    // The exception is thrown again in the waiting thread by this call, which is why it is the
    // wait, not the start of the task, that runs inside Attempt.
    EXPECT_EQ(Attempt([&] { task.waitForFinished(); }),
              Thrown<ManifestSchemaException>(QString("The manifest '%1' cannot be used: at 'type': Manifest type "
                                                      "'stowkeeper' doesn't match expected type 'installer' "
                                                      "(allowed: installer).")
                                                  .arg(path)));
}

} // namespace
