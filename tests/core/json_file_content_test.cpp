// Reading a JSON file once and parsing its bytes (ReadJsonFile,
// ParseJsonBytes), and the member index for large objects.

#include "core/core_exception.h"
#include "core/json/json.h"
#include "core/json/json_member_index.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

// Takes the string's 16-bit units as they lie in memory, so the result is little-endian because
// the host is. The size counts units, hence the doubling, and the QByteArray makes its own copy,
// so it doesn't depend on the life of the argument.
QByteArray Utf16Le(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Shifts put the high byte first whatever the host order: "{" (0x007B) becomes 00 7B.
QByteArray Utf16Be(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    return bytes;
}

// Goes through toUcs4 so that a surrogate pair becomes one four-byte unit. Like Utf16Le it copies
// host byte order.
QByteArray Utf32Le(const QString& text)
{
    QByteArray bytes;
    for (const uint c : text.toUcs4()) {
        bytes.append(reinterpret_cast<const char*>(&c), 4);
    }
    return bytes;
}

// Parsing bytes read before gives what parsing the file itself gives: the
// same result, error code, position and text, and the same tree.
TEST(JsonFileContentTest, BytesParseExactlyAsTheFile)
{
    const QString text = QString::fromUtf8(R"({"id": "caf\u00e9", "list": [1, 2.5, true, null]})");
    // Both successes and failures are listed, since the test asks only that the two ways agree.
    // The NUL cases give their length (4 and 9) because a plain literal would be cut at the NUL.
    // 1e400 lies beyond the largest double, about 1.8e308.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf8", text.toUtf8()},
        {"utf8 with mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf16le with mark", "\xFF\xFE" + Utf16Le(text)},
        {"utf16be", Utf16Be(text)},
        {"utf32le", Utf32Le(text)},
        {"utf16 syntax error", Utf16Le("{\"a\": tru}")},
        {"empty", ""},
        {"white space only", " \n\t "},
        {"syntax error", R"({"a": [1, 2,]})"},
        {"missing end", R"({"a": "b")"},
        {"invalid utf8", "{\"a\": \"\xC3\x28\"}"},
        {"second root", R"({} {})"},
        {"nul after the root", QByteArray("{}\0 ", 4)},
        {"nul inside", QByteArray("{\"a\":\0 1}", 9)},
        {"number too big", "[1e400]"},
        {"too deep", QByteArray(600, '[') + QByteArray(600, ']')},
    };
    TempTree temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = temp.WriteFile("case.json", c.bytes);
        // New documents for each case keep an error or tree of the previous case out of the
        // comparison.
        Json::JsonDocument fromFile;
        Json::JsonDocument fromBytes;
        const int fileResult = fromFile.ParseJsonFile(path);
        // The path goes along with the bytes because the error messages are compared too.
        EXPECT_EQ(fromBytes.ParseJsonBytes(c.bytes, path), fileResult);
        EXPECT_EQ(fromBytes.GetParseErrorCode(), fromFile.GetParseErrorCode());
        EXPECT_EQ(fromBytes.GetParseErrorOffset(), fromFile.GetParseErrorOffset());
        EXPECT_EQ(fromBytes.GetErrorMessage(), fromFile.GetErrorMessage());
        if (fileResult == 0) {
            EXPECT_EQ(fromBytes.root.Stringify(false), fromFile.root.Stringify(false));
        }
    }
}

// The base fixture supplies the folder the files are written to and the log lines read by
// Logged().
class ReadJsonFileTest : public MainLogTest {};

TEST_F(ReadJsonFileTest, ReadsRegularFilesWholeUpToTheLimit)
{
    Json::JsonDocument document;
    QByteArray content = "left over";
    // Eight characters of JSON, a NUL and 0xFF make 10 bytes. The last two are not valid JSON
    // text, so an equal result shows that reading neither stops at a NUL nor converts the bytes.
    const QByteArray bytes = QByteArray("{\"a\": 1}\0\xff", 10);
    const QString path = logFolder.WriteFile("m.json", bytes);
    // The limit is inclusive: 10 bytes pass with a limit of 10, and the last failure case below
    // refuses the same file with 9.
    EXPECT_EQ(document.ReadJsonFile(path, content, bytes.size()), 0);
    EXPECT_EQ(content, bytes);

    // Result 1 stands for a file that is missing or can't be opened, 2 for one that is too large.
    const struct {
        const char* name;
        QString path;
        qint64 limit;
        int result;
        QString text;
    } failures[] = {
        {"missing", logFolder.Join("none.json"), 100, 1,
         "Json file '" + logFolder.Join("none.json") + "' is not found"},
        {"folder", logFolder.MakeDir("dir.json"), 100, 1,
         "Json file '" + logFolder.Join("dir.json") + "' is found, failed to open"},
        {"over the limit", path, bytes.size() - 1, 2,
         QString("Json file '%1' is larger than %2 bytes").arg(path).arg(bytes.size() - 1)},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // Filled again before each call, so that the empty check proves the failing call itself
        // cleared it.
        content = "left over";
        EXPECT_EQ(document.ReadJsonFile(f.path, content, f.limit), f.result);
        EXPECT_TRUE(content.isEmpty());
        EXPECT_EQ(document.GetErrorMessage(), f.text);
        EXPECT_EQ(Logged().last(), "<JsonDocument> " + f.text);
    }

    // A named pipe in place of the file neither blocks nor passes.
    const QString pipe = logFolder.Join("pipe.json");
    // Must be an assertion: without the pipe the read would also return 1, for a missing file, and
    // the check below would pass for the wrong reason. Mode 0600 lets the owner read, so
    // permissions are not what makes it fail.
    ASSERT_EQ(::mkfifo(pipe.toUtf8().constData(), 0600), 0);
    // No writer has the pipe open, so an ordinary blocking open for reading would hang here.
    EXPECT_EQ(document.ReadJsonFile(pipe, content, 100), 1);
}

TEST(JsonMemberIndexTest, FindsWhatTheLookUpByKeyFinds)
{
    Json::JsonDocument document;
    QString text = "{";
    for (int i = 0; i < 200; ++i) {
        // Both %1 places take the same number, giving for example "k7": 7, with a trailing comma
        // that the members added below rely on.
        text += QString(R"("k%1": %1, )").arg(i);
    }
    const QString longKey(100, 'x');
    // The first piece ends with the opening quote of the long key and the second begins with its
    // closing quote. With the 200 numbered members this makes 207, one key appearing twice.
    text += QString::fromUtf8(R"("twice": 1, "twice": 2, "with\u0000nul": 3, "with": 4, "gr\u00fc\u00df": 5, ")") +
            longKey + R"(": 6, "": 7})";
    ASSERT_EQ(document.ParseJsonString(text), 0);
    const Json::JsonMemberIndex index(document.root);
    EXPECT_EQ(index.Object(), document.root.GetValuePointer());
    // "with" and "with" + NUL + "nul" are separate members, so a comparison that stopped at the
    // NUL would mix them up. "K0" differs from "k0" only in case and must not be found.
    const QStringList keys{"k0",    "k199", "twice", "with",   QString::fromUtf8("gr\u00fc\u00df"),
                           longKey, "",     "K0",    "absent", QString("with") + QChar(0) + "nul"};
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        Json::JsonRapidValue* found = index.Find(key);
        ASSERT_EQ(found != nullptr, document.root.HasMember(key));
        if (found) {
            // Compares addresses, not contents: the index must lead to the very node that At
            // gives, also for the duplicate key.
            EXPECT_EQ(found, document.root.At(key).GetValuePointer());
        }
    }
    // Of two equal keys the first one stored wins, so the value is 1 and not 2.
    EXPECT_EQ(Json::JsonValueBase(index.Find("twice"), nullptr).GetInt(), 1);

    Json::JsonDocument array;
    ASSERT_EQ(array.ParseJsonString("[]"), 0);
    EXPECT_THROW(Json::JsonMemberIndex{array.root}, LogicErrorException);
}

} // namespace
