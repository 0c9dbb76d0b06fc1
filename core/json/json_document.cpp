#include "core/json/json_document.h"

#include "core/io/atomic_file.h"
#include "core/io/file_queries.h"
#include "core/json/json_write_p.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/memorystream.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Json {

namespace {

constexpr size_t streamBufferSize = 65536;

// Deeper nesting than any manifest has; it keeps the parser, the writer and
// deep copies, which all recurse per level, far from the end of the stack.
constexpr unsigned maxNestingDepth = 512;

using Document = rapidjson::Document;

// Hands the parser's events to the document, refusing too deep nesting and
// numbers too large for a double (which the parser can let through as
// infinity, a value no JSON text can hold).
class CheckingHandler {
public:
    explicit CheckingHandler(Document& document) : document(document) {}

    bool SawNumberTooBig() const { return numberTooBig; }

    bool Null() { return document.Null(); }
    bool Bool(bool b) { return document.Bool(b); }
    bool Int(int i) { return document.Int(i); }
    bool Uint(unsigned i) { return document.Uint(i); }
    bool Int64(int64_t i) { return document.Int64(i); }
    bool Uint64(uint64_t i) { return document.Uint64(i); }
    bool Double(double d)
    {
        numberTooBig = !std::isfinite(d);
        return !numberTooBig && document.Double(d);
    }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy)
    {
        return document.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) { return document.String(text, length, copy); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return document.Key(text, length, copy); }
    bool StartObject() { return ++depth <= maxNestingDepth && document.StartObject(); }
    bool EndObject(rapidjson::SizeType count)
    {
        --depth;
        return document.EndObject(count);
    }
    bool StartArray() { return ++depth <= maxNestingDepth && document.StartArray(); }
    bool EndArray(rapidjson::SizeType count)
    {
        --depth;
        return document.EndArray(count);
    }

private:
    Document& document;
    unsigned depth = 0;
    bool numberTooBig = false;
};

// Parses `stream` into `document`; the document's root changes only on
// success. `size`, when known, is where the stream must end: the parser takes
// a NUL character for the end of the text, so text after one is an error.
// (A file's reader looks one character ahead, so a single NUL as the very
// last character of a file still reads as its end.)
template <class SourceEncoding, unsigned flags = rapidjson::kParseDefaultFlags, class Stream>
rapidjson::ParseResult Parse(Document& document, Stream& stream, std::optional<size_t> size)
{
    rapidjson::ParseResult result;
    auto generate = [&](Document& handlerTarget) {
        CheckingHandler handler(handlerTarget);
        rapidjson::GenericReader<SourceEncoding, rapidjson::UTF8<>> reader;
        result = reader.template Parse<flags>(stream, handler);
        if (handler.SawNumberTooBig()) {
            result.Set(rapidjson::kParseErrorNumberTooBig, result.Offset());
        } else if (result && size && stream.Tell() != *size) {
            result.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
        }
        return !result.IsError();
    };
    document.Populate(generate);
    return result;
}

// A UTF-8 file read directly, as the encoding-detecting reader would read it:
// that reader validates the text (here the parser does) and looks one
// character ahead, so while text remains its positions are one further.
template <class Bytes> class Utf8File {
public:
    using Ch = char;

    Utf8File(Bytes& bytes, size_t size) : bytes(bytes), size(size) {}

    Ch Peek() const { return bytes.Peek(); }
    Ch Take() { return bytes.Take(); }
    size_t Tell() const
    {
        const size_t position = bytes.Tell();
        return position < size ? position + 1 : position;
    }

    // Not used for reading.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    Bytes& bytes;
    size_t size;
};

// The encoding of a file told from its first four bytes, and whether they
// start with a byte-order mark; as the library's detecting reader decides.
struct Encoding {
    rapidjson::UTFType type = rapidjson::kUTF8;
    bool hasMark = false;
};

template <class Bytes> Encoding DetectEncoding(const Bytes& bytes)
{
    const char* head = bytes.Peek4();
    if (!head) {
        return {};
    }
    rapidjson::MemoryStream start(head, 4);
    const rapidjson::AutoUTFInputStream<unsigned, rapidjson::MemoryStream> probe(start);
    return {probe.GetType(), probe.HasBOM()};
}

// Parses the bytes of a file, whole or streamed, as a file is parsed: UTF-8
// directly, other encodings through the detecting reader. `size` is where
// the bytes end when it is known.
template <class Bytes>
rapidjson::ParseResult ParseFileBytes(Document& document, Bytes& bytes, std::optional<size_t> size)
{
    const Encoding encoding = DetectEncoding(bytes);
    if (encoding.type == rapidjson::kUTF8 && size) {
        // The common case, read without converting each character.
        if (encoding.hasMark) {
            bytes.Take();
            bytes.Take();
            bytes.Take();
        }
        Utf8File<Bytes> text(bytes, *size);
        return Parse<rapidjson::UTF8<>, rapidjson::kParseValidateEncodingFlag>(document, text, size);
    }
    rapidjson::AutoUTFInputStream<unsigned, Bytes> text(bytes);
    return Parse<rapidjson::AutoUTF<unsigned>>(document, text, size);
}

// Buffers the writer's output for a file that is replaced as a whole.
class AtomicFileOutput {
public:
    using Ch = char;

    explicit AtomicFileOutput(IO::AtomicFile& file) : file(file), buffer(std::make_unique<char[]>(streamBufferSize)) {}

    void Put(Ch c)
    {
        if (used == streamBufferSize) {
            Flush();
        }
        buffer[used++] = c;
    }
    void Flush()
    {
        if (used > 0 && !failed) {
            failed = !file.Write(buffer.get(), used);
        }
        used = 0;
    }
    bool Failed() const { return failed; }

private:
    IO::AtomicFile& file;
    std::unique_ptr<char[]> buffer;
    size_t used = 0;
    bool failed = false;
};

QString OpenFailureText(const QString& path)
{
    return QFileInfo::exists(path) ? "Json file '" + path + "' is found, failed to open"
                                   : "Json file '" + path + "' is not found";
}

} // namespace

struct JsonDocument::Tree {
    Document document;
    rapidjson::ParseResult lastParse;
    // Whether the last failure, of any operation, was the parser's.
    bool parserFailedLast = false;
};

JsonDocument::JsonDocument() : root(nullptr, nullptr), tree(std::make_unique<Tree>())
{
    root.SetValuePointer(&tree->document);
    root.SetAllocatorPointer(&tree->document.GetAllocator());
}

JsonDocument::~JsonDocument() = default;

int JsonDocument::Fail(const QString& text, bool asError)
{
    errorText = text;
    Log::Instance().Message(asError ? Log::error : Log::warning, false, "<JsonDocument> {}", errorText);
    return 1;
}

int JsonDocument::ParseJsonFile(const QString& path)
{
    errorText.clear();
    tree->lastParse.Clear();
    tree->parserFailedLast = false;
    std::FILE* file = std::fopen(path.toUtf8().constData(), "rbe");
    if (!file) {
        return Fail(OpenFailureText(path), false);
    }
    std::optional<size_t> size;
    struct stat status;
    if (::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
        size = size_t(status.st_size);
    }
    const auto buffer = std::make_unique<char[]>(streamBufferSize);
    rapidjson::FileReadStream bytes(file, buffer.get(), streamBufferSize);
    tree->lastParse = ParseFileBytes(tree->document, bytes, size);
    std::fclose(file);
    return FinishFileParse(path);
}

int JsonDocument::FinishFileParse(const QString& path)
{
    tree->parserFailedLast = tree->lastParse.IsError();
    if (!tree->lastParse.IsError()) {
        return 0;
    }
    return Fail(QString("Failed to parse Json from file '%1', at position %2, with error '%3'")
                    .arg(path, QString::number(tree->lastParse.Offset()), GetParseErrorMessage()),
                false);
}

int JsonDocument::ReadJsonFile(const QString& path, QByteArray& content, qint64 maxSize)
{
    content.clear();
    errorText.clear();
    tree->parserFailedLast = false;
    // Not blocking, so that a named pipe in place of the file cannot hold the
    // caller; reads of a regular file are not affected by the flag.
    const int descriptor = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return Fail(OpenFailureText(path), false);
    }
    const auto closeFile = qScopeGuard([descriptor] { ::close(descriptor); });
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return Fail("Json file '" + path + "' is found, failed to open", false);
    }
    const auto tooLarge = [&] {
        Fail(QString("Json file '%1' is larger than %2 bytes").arg(path, QString::number(maxSize)), false);
        return 2;
    };
    if (status.st_size > maxSize) {
        return tooLarge();
    }
    // The size seen when opening is a hint: the file may grow or shrink
    // while it is read, and no more than `maxSize` bytes are ever taken.
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(std::max<qint64>(status.st_size, 0) + 1, maxSize + 1)));
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > maxSize) {
                return tooLarge();
            }
            bytes.resize(qsizetype(std::min<qint64>(qint64(used) * 2 + 4096, maxSize + 1)));
        }
        const ssize_t got = ::read(descriptor, bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Fail("Json file '" + path +
                            "' is found, failed to read: " + QString::fromLocal8Bit(std::strerror(errno)),
                        false);
        }
        if (got == 0) {
            break;
        }
        used += got;
    }
    bytes.truncate(used);
    content = std::move(bytes);
    return 0;
}

int JsonDocument::ParseJsonBytes(const QByteArray& content, const QString& path)
{
    errorText.clear();
    tree->lastParse.Clear();
    tree->parserFailedLast = false;
    rapidjson::MemoryStream bytes(content.constData(), size_t(content.size()));
    tree->lastParse = ParseFileBytes(tree->document, bytes, size_t(content.size()));
    return FinishFileParse(path);
}

int JsonDocument::ParseJsonString(const QString& text)
{
    errorText.clear();
    const QByteArray utf8 = text.toUtf8();
    rapidjson::MemoryStream stream(utf8.constData(), size_t(utf8.size()));
    tree->lastParse = Parse<rapidjson::UTF8<>>(tree->document, stream, size_t(utf8.size()));
    tree->parserFailedLast = tree->lastParse.IsError();
    if (!tree->lastParse.IsError()) {
        return 0;
    }
    return Fail(QString("Failed to parse Json from string, at position %1, with error %2")
                    .arg(QString::number(tree->lastParse.Offset()), GetParseErrorMessage()),
                true);
}

int JsonDocument::WriteJsonFile(const QString& path, bool pretty)
{
    const QString folder = QFileInfo(path).absoluteDir().absolutePath();
    if (!IO::IsPathMaliciousRecursive(folder) && !QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
    }
    const auto failWrite = [this](const QString& text) {
        tree->parserFailedLast = false;
        return Fail(text, false);
    };
    IO::AtomicFile file(path);
    if (!file.Open()) {
        return failWrite(OpenFailureText(path) + ": " + file.GetErrorText());
    }
    AtomicFileOutput output(file);
    const bool accepted = WriteJson(tree->document, output, pretty);
    output.Flush();
    if (!accepted) {
        return failWrite("Failed to write Json to file '" + path + "': a number is not finite");
    }
    if (output.Failed() || !file.Commit()) {
        return failWrite("Failed to write Json to file '" + path + "': " + file.GetErrorText());
    }
    return 0;
}

int JsonDocument::GetParseErrorCode() const
{
    return tree->lastParse.Code();
}

std::size_t JsonDocument::GetParseErrorOffset() const
{
    return tree->lastParse.Offset();
}

QString JsonDocument::GetParseErrorMessage() const
{
    return QString::fromUtf8(rapidjson::GetParseError_En(tree->lastParse.Code()));
}

QString JsonDocument::GetErrorMessage() const
{
    return tree->parserFailedLast ? GetParseErrorMessage() : errorText;
}

} // namespace ZolvaInstaller::Core::Json
