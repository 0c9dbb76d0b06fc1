/*
 * Checks that JSON documents are read from strings and files, report their errors and are written
 * back without endangering the file already there. The reading tests compare the tree, the error
 * code, the message and the log lines, since a failure shows in all of these. The writing tests
 * build a tree, write it and then look at the bytes, the permissions and the other names in the
 * folder. Where a refusal depends on file permissions, the call runs through RunUnprivileged,
 * because root is not bound by permission bits.
 */
#include "core/json/json.h"

#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Core::Json;
using namespace ZolvaInstaller::Testing;

namespace {

const char* const sampleDocument =
    R"({"name": "Zolva \u2014 \u00fcn\u00efc\u00f8de \ud834\udd1e", "count": 3, "ratio": 0.5,)"
    R"( "list": [1, "two", null, true], "nested": {"empty": {}, "none": []}})";

class JsonDocumentTest : public MainLogTest {
protected:
    TempTree temp;
};

QByteArray Encoded(const QString& text, QStringConverter::Encoding encoding, bool withMark)
{
    // The explicit little and big endian encodings write no byte order mark unless WriteBom asks
    // for it.
    QStringEncoder encoder(encoding, withMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder(text);
}

TEST_F(JsonDocumentTest, EveryUnicodeEncodingGivesTheSameTree)
{
    JsonDocument reference;
    ASSERT_EQ(reference.ParseJsonString(sampleDocument), 0);
    // The compact text of the parsed tree serves as the common yardstick: every encoded file below
    // must print exactly this again.
    const QString expected = reference.root.Stringify(false);
    EXPECT_TRUE(expected.contains(QString::fromUtf8("Zolva \u2014 \u00fcn\u00efc\u00f8de \U0001D11E")));

    // The text itself, with its non-ASCII characters written directly.
    const QString text = expected;
    struct Case {
        const char* name;
        QStringConverter::Encoding encoding;
        bool withMark;
    };
    // ParseJsonFile is given only a path, so for the files without a mark it has to work out the
    // encoding from the bytes themselves.
    const Case cases[] = {
        {"utf8", QStringConverter::Utf8, false},       {"utf8-bom", QStringConverter::Utf8, true},
        {"utf16le", QStringConverter::Utf16LE, false}, {"utf16le-bom", QStringConverter::Utf16LE, true},
        {"utf16be", QStringConverter::Utf16BE, false}, {"utf16be-bom", QStringConverter::Utf16BE, true},
        {"utf32le", QStringConverter::Utf32LE, false}, {"utf32le-bom", QStringConverter::Utf32LE, true},
        {"utf32be", QStringConverter::Utf32BE, false}, {"utf32be-bom", QStringConverter::Utf32BE, true},
    };
    for (const Case& c : cases) {
        const QString path = temp.WriteFile(QString(c.name) + ".json", Encoded(text, c.encoding, c.withMark));
        JsonDocument document;
        ASSERT_EQ(document.ParseJsonFile(path), 0) << c.name << ": " << document.GetErrorMessage().toStdString();
        EXPECT_EQ(document.root.Stringify(false), expected) << c.name;
    }
    // Reading any of these encodings must not leave so much as a warning behind.
    EXPECT_TRUE(Logged().isEmpty());
}

TEST_F(JsonDocumentTest, MissingFileFailsWithItsTextAndLeavesTheRootNull)
{
    const QString path = temp.Join("absent.json");
    JsonDocument document;
    EXPECT_EQ(document.ParseJsonFile(path), 1);
    EXPECT_EQ(document.GetErrorMessage(), "Json file '" + path + "' is not found");
    // The code belongs to the parser, which had no text to work on, so it stays 0 although the
    // call returned 1. Callers must not take a zero code for success.
    EXPECT_EQ(document.GetParseErrorCode(), 0);
    EXPECT_TRUE(document.root.IsNull());
    EXPECT_EQ(Logged(), QStringList({"<JsonDocument> Json file '" + path + "' is not found"}));
    EXPECT_TRUE(LogLines(logPath).first().contains(" : WARNING : "));
}

TEST_F(JsonDocumentTest, UnreadableFileIsFoundButNotOpened)
{
    const QString path = temp.WriteFile("locked.json", "{}");
    // With write permission alone the file can be seen but not read, which separates "found,
    // failed to open" from "not found".
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    // The other user must be able to pass through the temporary folder, or the file would seem to
    // be missing instead of locked.
    MakeWorldUsable(temp.Path().toUtf8().constData());
    const QString expected = "Json file '" + path + "' is found, failed to open";
    // The lambda checks both the result and the message and folds them into one number, 0 for a
    // match, which is compared outside.
    const int status = RunUnprivileged([&] {
        JsonDocument document;
        return document.ParseJsonFile(path) == 1 && document.GetErrorMessage() == expected ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(JsonDocumentTest, MalformedFilesFailWithTheParsersText)
{
    struct Case {
        const char* name;
        QByteArray content;
        int code;
        const char* message;
    };
    // A lone byte order mark counts as an invalid value, not as an empty document. In the UTF-8
    // cases, C3 needs a continuation byte that "(" is not, and ED A0 80 would encode a surrogate,
    // which UTF-8 forbids. Contents with NUL bytes carry an explicit length, 10 and 5, because a
    // plain literal would be cut at the first NUL.
    const Case cases[] = {
        {"empty", "", 1, "The document is empty."},
        {"only-bom", "\xEF\xBB\xBF", 3, "Invalid value."},
        {"trailing-comma", "{\"a\": 1,}", 4, "Missing a name for object member."},
        {"comment", "{\"a\": 1 /* no */}", 6, "Missing a comma or '}' after an object member."},
        {"two-roots", "{} {}", 2, "The document root must not be followed by other values."},
        {"nan", "[NaN]", 3, "Invalid value."},
        {"number-read-as-infinity", "[1, 28000369606936962222222222220e0288]", 13,
         "Number too big to be stored in double."},
        {"invalid-utf8", "{\"a\": \"\xC3(\"}", 12, "Invalid encoding in string."},
        {"invalid-utf8-bom", "\xEF\xBB\xBF[\"\xED\xA0\x80\"]", 12, "Invalid encoding in string."},
        {"utf16-lone-surrogate", QByteArray("[\0\"\0\x00\xD8\"\0]\0", 10), 12, "Invalid encoding in string."},
        {"text-after-nul", QByteArray("{}\0{}", 5), 2, "The document root must not be followed by other values."},
    };
    for (const Case& c : cases) {
        const QString path = temp.WriteFile(QString(c.name) + ".json", c.content);
        JsonDocument document;
        EXPECT_EQ(document.ParseJsonFile(path), 1) << c.name;
        EXPECT_EQ(document.GetParseErrorCode(), c.code) << c.name;
        EXPECT_EQ(document.GetErrorMessage(), c.message) << c.name;
        EXPECT_EQ(document.GetParseErrorMessage(), c.message) << c.name;
        EXPECT_TRUE(document.root.IsNull()) << c.name;
    }
    // In "{} {}" the second root begins at offset 3, counted from zero, yet the position logged
    // for a file is 4. String parsing reports the exact offset, so the two must not be compared
    // directly.
    const QString twoRoots = temp.Join("two-roots.json");
    EXPECT_TRUE(Logged().contains("<JsonDocument> Failed to parse Json from file '" + twoRoots +
                                  "', at position 4, with error 'The document root must not be followed by other "
                                  "values.'"))
        << "the file's reader looks one character ahead";
}

TEST_F(JsonDocumentTest, AnyRootKindParses)
{
    for (const char* text : {"[1, 2]", "\"text\"", "42", "-1.5e3", "null", " true "}) {
        JsonDocument document;
        EXPECT_EQ(document.ParseJsonString(text), 0) << text;
    }
    JsonDocument document;
    // This is 2 to the power of 64, one more than an unsigned 64-bit integer can hold. Such a
    // number is kept as a double instead of being refused.
    ASSERT_EQ(document.ParseJsonString("18446744073709551616"), 0);
    EXPECT_TRUE(document.root.IsDouble());
}

TEST_F(JsonDocumentTest, StringErrorsCountUtf8BytesAndAreLoggedAsErrors)
{
    JsonDocument document;
    EXPECT_EQ(document.ParseJsonString(QString::fromUtf8("[\"\u00fc\u00fc\" x]")), 1);
    // The bracket and the quote take bytes 0 and 1, the two letters 2 to 5, the closing quote 6
    // and the space 7, so the stray x is at 8. Counting UTF-16 units would give 6.
    EXPECT_EQ(document.GetParseErrorOffset(), 8u) << "two characters of two bytes each";
    EXPECT_EQ(document.GetErrorMessage(), "Missing a comma or ']' after an array element.");
    EXPECT_EQ(Logged(), QStringList({"<JsonDocument> Failed to parse Json from string, at position 8, with error "
                                     "Missing a comma or ']' after an array element."}));
    EXPECT_TRUE(LogLines(logPath).first().contains(" : ERROR : "));

    // The NUL must not end the text early: were it taken as a terminator, "1" alone would parse
    // and the "2" would be lost without an error.
    EXPECT_EQ(document.ParseJsonString(QString("1") + QChar(0) + "2"), 1) << "nothing may follow a NUL character";
    EXPECT_EQ(document.GetParseErrorCode(), 2);
}

TEST_F(JsonDocumentTest, EachParseStartsFromACleanResult)
{
    JsonDocument document;
    ASSERT_EQ(document.ParseJsonString("{\"kept\": true}"), 0);
    // Callers that reuse a document must look at the return value, because after a failed string
    // parse the root still holds the earlier tree.
    EXPECT_EQ(document.ParseJsonString("{,}"), 1);
    EXPECT_TRUE(document.root.At("kept").GetBool()) << "a failed parse keeps the previous tree";

    const QString path = temp.Join("absent.json");
    EXPECT_EQ(document.ParseJsonFile(path), 1);
    // The failed string parse just before left a non-zero code behind; the missing file has to
    // reset it, or the old error would seem to belong to the file.
    EXPECT_EQ(document.GetParseErrorCode(), 0);
    EXPECT_EQ(document.GetErrorMessage(), "Json file '" + path + "' is not found");

    EXPECT_EQ(document.ParseJsonString("[]"), 0);
    EXPECT_EQ(document.GetErrorMessage(), QString());
    EXPECT_EQ(document.GetParseErrorMessage(), "No error.");

    // Nor does it survive into a later write's failure.
    EXPECT_EQ(document.ParseJsonString("[1,]"), 1);
    // JSON has no notation for NaN, so this root makes the write fail for a reason that has
    // nothing to do with the earlier parse error.
    document.root.SetDouble(std::nan(""));
    const QString out = temp.Join("out.json");
    EXPECT_EQ(document.WriteJsonFile(out, false), 1);
    EXPECT_EQ(document.GetErrorMessage(), "Failed to write Json to file '" + out + "': a number is not finite");
    // The two error sources are kept apart: a write replaces the message but not the parse code,
    // which is still the 3 from "[1,]".
    EXPECT_EQ(document.GetParseErrorCode(), 3) << "the code stays the last parse's";
}

TEST_F(JsonDocumentTest, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // Builds arrays inside one another, so that depth 2 gives "[[]]".
    const auto nested = [](int depth) { return QString(depth, '[') + QString(depth, ']'); };
    JsonDocument document;
    EXPECT_EQ(document.ParseJsonString(nested(512)), 0);
    EXPECT_EQ(document.ParseJsonString(nested(513)), 1);
    // The limit is 512 open levels. The offset 513 lies just behind the bracket that opens one
    // level too many, so parsing stops there and does not read on to the end.
    EXPECT_EQ(document.GetParseErrorOffset(), 513u);

    // About four million opening brackets, none closed. A parser that recursed for each of them
    // would run out of stack, so the depth limit has to stop it first.
    const QString path = temp.WriteFile("deep.json", QByteArray(4 << 20, '['));
    EXPECT_EQ(document.ParseJsonFile(path), 1);
    EXPECT_EQ(document.GetParseErrorMessage(), "Terminate parsing due to Handler error.");
}

// A tree with every kind of value, built through the root.
void Fill(JsonDocument& document)
{
    // The root is made an object before members are added. The files are expected to list the
    // members in the order of these calls.
    document.root.SetObject();
    document.root.InsertMember("name", QString("say \"hi\"\\\t\x01"));
    document.root.InsertMember("count", 3LL);
    document.root.InsertMember("flag", true);
    JsonArray list;
    list.PushBack("one");
    JsonObject inner;
    inner.InsertMember("ratio", QString::fromUtf8("\u00fc"));
    list.PushBack(inner);
    document.root.InsertMember("list", list);
    document.root.InsertMember("empty", JsonObject());
    document.root.InsertMember("none", JsonArray());
}

TEST_F(JsonDocumentTest, PrettyFileHasFourSpaceIndentAndReadsBackEqual)
{
    JsonDocument document;
    Fill(document);
    // Join only forms the path; neither "new" nor "folders" exists yet, so the writer has to make
    // both.
    const QString path = temp.Join("new/folders/state.json");
    ASSERT_EQ(document.WriteJsonFile(path, true), 0);

    // Empty objects and arrays stay on one line, the non-ASCII letter is written as plain UTF-8
    // instead of an escape, and no line break follows the last brace.
    const QByteArray expected = "{\n"
                                "    \"name\": \"say \\\"hi\\\"\\\\\\t\\u0001\",\n"
                                "    \"count\": 3,\n"
                                "    \"flag\": true,\n"
                                "    \"list\": [\n"
                                "        \"one\",\n"
                                "        {\n"
                                "            \"ratio\": \"\xC3\xBC\"\n"
                                "        }\n"
                                "    ],\n"
                                "    \"empty\": {},\n"
                                "    \"none\": []\n"
                                "}";
    EXPECT_EQ(ReadFile(path), expected);

    JsonDocument reread;
    ASSERT_EQ(reread.ParseJsonFile(path), 0);
    EXPECT_EQ(reread.root.Stringify(false), document.root.Stringify(false));
    // Writing goes through a temporary file in the same folder, and none may remain after success.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList({"state.json"}));
}

TEST_F(JsonDocumentTest, CompactFileHasNoWhiteSpaceOutsideStrings)
{
    JsonDocument document;
    Fill(document);
    const QString path = temp.Join("compact.json");
    ASSERT_EQ(document.WriteJsonFile(path, false), 0);
    EXPECT_EQ(ReadFile(path), "{\"name\":\"say \\\"hi\\\"\\\\\\t\\u0001\",\"count\":3,\"flag\":true,"
                              "\"list\":[\"one\",{\"ratio\":\"\xC3\xBC\"}],\"empty\":{},\"none\":[]}");
}

TEST_F(JsonDocumentTest, RewritingKeepsThePermissionsOfTheOldFile)
{
    const QString path = temp.WriteFile("shared.json", "{}");
    // The new content arrives in a new file with a mode of its own, so the old mode has to be
    // carried over. 0640 is chosen to differ from the usual defaults 0644 and 0600.
    ASSERT_EQ(::chmod(path.toUtf8().constData(), 0640), 0);
    JsonDocument document;
    Fill(document);
    ASSERT_EQ(document.WriteJsonFile(path, true), 0);
    struct stat status;
    ASSERT_EQ(::stat(path.toUtf8().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(JsonDocumentTest, FailedWriteLeavesTheOldFileIntact)
{
    const QString path = temp.WriteFile("state.json", "{\"old\": true}");
    JsonDocument document;
    document.root.SetObject();
    JsonValueBase(document.root).InsertMember("ok", 1LL);
    JsonArray numbers;
    numbers.PushBack("x");
    document.root.InsertMember("numbers", numbers);
    // The bad number sits behind a valid member, so a writer that sent its output straight to the
    // file would already have damaged it by the time it failed.
    document.root.At("numbers").At(0).SetDouble(std::nan(""));

    EXPECT_EQ(document.WriteJsonFile(path, true), 1);
    EXPECT_EQ(ReadFile(path), "{\"old\": true}");
    // Hidden files are listed too, so that a leftover temporary file with a leading dot would show
    // up.
    EXPECT_EQ(QDir(temp.Path()).entryList(QDir::Files | QDir::Hidden), QStringList({"state.json"}));
    EXPECT_EQ(document.GetErrorMessage(), "Failed to write Json to file '" + path + "': a number is not finite");

    // A folder the writer may not write to: the old file stays as it was.
    const QString folder = temp.MakeDir("readonly");
    const QString guarded = temp.WriteFile("readonly/state.json", "{\"old\": true}");
    // The order matters: the tree is opened to the other user first, and the folder is closed to
    // writing afterwards, so that the restriction is what counts.
    MakeWorldUsable(temp.Path().toUtf8().constData());
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
    // No file may be made beside it: the text gives the cause.
    const QString expected = "Json file '" + guarded + "' is found, failed to open: Creating a temporary file for '" +
                             guarded + "' failed: Permission denied";
    // The replacement is built inside the lambda, and only the outcome of its write comes back, as
    // 0 or 1.
    const int status = RunUnprivileged([&] {
        JsonDocument replacement;
        replacement.ParseJsonString("{\"new\": 1}");
        return replacement.WriteJsonFile(guarded, true) == 1 && replacement.GetErrorMessage() == expected ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(guarded), "{\"old\": true}");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"state.json"}));
}

// A write in place would destroy the old content when it fails half-way
// (a full disk, a kill): a writable file in a folder that refuses new files
// is not rewritten, and the reason says why.
TEST_F(JsonDocumentTest, WritableFileInAFolderThatRefusesNewFilesIsKeptWhole)
{
    const QString folder = temp.MakeDir("readonly");
    const QString path = temp.WriteFile("readonly/state.json", "{\"old\": \"a longer text than the new one\"}");
    // The file is writable for everyone and only its folder, mode 0555, refuses new entries. The
    // refusal can thus come from nothing but the temporary file that could not be made.
    ASSERT_EQ(::chmod(path.toUtf8().constData(), 0666), 0);
    MakeWorldUsable(temp.Path().toUtf8().constData());
    ASSERT_EQ(::chmod(folder.toUtf8().constData(), 0555), 0);
    const int status = RunUnprivileged([&] {
        JsonDocument document;
        document.ParseJsonString("{\"new\": 1}");
        // Only the middle of the message is compared here; the full wording is pinned in the test
        // before.
        const bool refused = document.WriteJsonFile(path, false) == 1 &&
                             document.GetErrorMessage().contains("Creating a temporary file for '" + path + "' failed");
        return refused ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    // The old text is longer than the new one, so both a truncated file and a new beginning with
    // an old tail would differ from it.
    EXPECT_EQ(ReadFile(path), "{\"old\": \"a longer text than the new one\"}");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"state.json"}));
}

// A link at the path is replaced by the new file, and what it led to stays
// as it was; a file with several hard links is refused (a new file would
// split the names, a write in place is not safe), every name keeping its
// content.
TEST_F(JsonDocumentTest, ALinkIsReplacedItselfAndAHardLinkedFileIsRefused)
{
    struct Case {
        const char* name;
        // Makes the names and returns the one to write to, and the file
        // that must keep its content (empty: none is made).
        std::function<std::pair<QString, QString>(const TempTree&)> make;
        bool refused;
    };
    const Case cases[] = {
        {"relative symbolic link",
         [](const TempTree& tree) {
             const QString real = tree.WriteFile("real/state.json", "{}");
             // A relative target is resolved from the folder that holds the link, not from the
             // working directory, so it leads to real/state.json inside the tree.
             EXPECT_TRUE(QFile::link("real/state.json", tree.Join("link.json")));
             return std::pair(tree.Join("link.json"), real);
         },
         false},
        {"chain of symbolic links",
         [](const TempTree& tree) {
             const QString real = tree.WriteFile("real/state.json", "{}");
             EXPECT_TRUE(QFile::link(real, tree.Join("real/first.json")));
             // The path written to is two links away from the file. Following even one of them
             // would put the new content in the wrong place.
             EXPECT_TRUE(QFile::link("real/first.json", tree.Join("second.json")));
             return std::pair(tree.Join("second.json"), real);
         },
         false},
        {"link to a file yet to be made",
         [](const TempTree& tree) {
             // Only the folder is made, so the link dangles. A writer that followed it would
             // create real/state.json, which must still be absent afterwards.
             tree.MakeDir("real");
             EXPECT_TRUE(QFile::link("real/state.json", tree.Join("link.json")));
             return std::pair(tree.Join("link.json"), tree.Join("real/state.json"));
         },
         false},
        {"hard link",
         [](const TempTree& tree) {
             const QString real = tree.WriteFile("real/state.json", "{\"old\": \"longer than the new content\"}");
             // Both names now lead to the same file, which raises its link count to the 2 that the
             // error message reports.
             EXPECT_EQ(::link(real.toUtf8().constData(), tree.Join("other.json").toUtf8().constData()), 0);
             return std::pair(tree.Join("other.json"), real);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case, since the cases reuse names such as link.json and
        // real/state.json.
        TempTree tree;
        const auto [written, kept] = c.make(tree);
        // Taken before the write, because the dangling link's target does not exist and has no
        // content to compare later.
        const bool keptExisted = IsPresent(kept);
        const QByteArray keptBefore = keptExisted ? ReadFile(kept) : QByteArray();
        JsonDocument document;
        document.ParseJsonString("{\"new\": 1}");
        if (c.refused) {
            const QByteArray writtenBefore = ReadFile(written);
            EXPECT_EQ(document.WriteJsonFile(written, false), 1);
            EXPECT_TRUE(document.GetErrorMessage().contains("has 2 hard links"))
                << document.GetErrorMessage().toStdString();
            EXPECT_EQ(ReadFile(written), writtenBefore);
        } else {
            ASSERT_EQ(document.WriteJsonFile(written, false), 0) << document.GetErrorMessage().toStdString();
            // A write through the link would also make the new content readable at this path, so
            // the content alone does not show that the link was replaced.
            EXPECT_FALSE(QFileInfo(written).isSymLink()) << "the link itself is replaced";
            EXPECT_EQ(ReadFile(written), "{\"new\":1}");
        }
        // Checked in both directions: an existing target may not vanish, and a missing one may not
        // appear.
        EXPECT_EQ(IsPresent(kept), keptExisted);
        if (keptExisted) {
            EXPECT_EQ(ReadFile(kept), keptBefore) << "what a link leads to is never written";
        }
        // Whether the write succeeded or was refused, no name containing ".tmp" may stay beside
        // the written path.
        EXPECT_EQ(QDir(QFileInfo(written).path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".tmp"),
                  QStringList());
    }
}

} // namespace
