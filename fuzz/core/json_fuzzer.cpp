// Random bytes as JSON text and as a JSON file in any Unicode encoding: no
// crash; what parses prints back to text that parses to the same tree; and a
// file reads as the JSON library's own encoding-detecting reader reads it
// (the wrapper only adds refusals: too deep nesting, text after a NUL, and
// numbers that the library would read as infinity).

#include "core/json/json.h"

#include <QString>

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

using ZolvaInstaller::Core::Json::JsonDocument;
using ZolvaInstaller::Core::Json::JsonValueBase;

namespace {

void Check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// Whether two trees hold the same values. Doubles may differ in their last
// bit: the parser's default reading of long decimals is not exact.
bool SameTree(const JsonValueBase& a, const JsonValueBase& b)
{
    if (a.IsDouble() && b.IsDouble()) {
        const double x = a.GetDouble();
        const double y = b.GetDouble();
        return x == y || std::fabs(x - y) <= 1e-15 * std::max(std::fabs(x), std::fabs(y));
    }
    if (a.GetType() != b.GetType()) {
        return false;
    }
    if (a.IsArray()) {
        if (a.ArraySize() != b.ArraySize()) {
            return false;
        }
        for (unsigned i = 0; i < a.ArraySize(); ++i) {
            if (!SameTree(a.At(i), b.At(i))) {
                return false;
            }
        }
        return true;
    }
    if (a.IsObject()) {
        if (a.ObjectSize() != b.ObjectSize()) {
            return false;
        }
        for (auto x = a.MemberBegin(), y = b.MemberBegin(); x != a.MemberEnd(); ++x, ++y) {
            if ((*x).Name() != (*y).Name() || !SameTree((*x).Value(), (*y).Value())) {
                return false;
            }
        }
        return true;
    }
    return a.Stringify(false) == b.Stringify(false);
}

void CheckRoundTrip(const JsonDocument& document)
{
    for (const bool pretty : {false, true}) {
        JsonDocument again;
        Check(again.ParseJsonString(document.root.Stringify(pretty)) == 0);
        Check(SameTree(again.root, document.root));
    }
}

// The bytes as a file that ParseJsonFile can open by name.
QString MemoryFile(const uint8_t* data, size_t size, int& descriptor)
{
    descriptor = ::memfd_create("json", 0);
    if (descriptor < 0 || ::write(descriptor, data, size) != ssize_t(size)) {
        return QString();
    }
    return QString("/proc/self/fd/%1").arg(descriptor);
}

size_t Openings(const uint8_t* data, size_t size)
{
    size_t count = 0;
    for (size_t i = 0; i < size; ++i) {
        count += data[i] == '[' || data[i] == '{';
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonDocument text;
    if (text.ParseJsonString(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size))) == 0) {
        CheckRoundTrip(text);
    }

    int descriptor = -1;
    const QString path = MemoryFile(data, size, descriptor);
    if (!path.isEmpty()) {
        JsonDocument file;
        const int result = file.ParseJsonFile(path);
        if (result == 0) {
            CheckRoundTrip(file);
        }
        // The library's own reader recurses per level, so only shallow input.
        if (Openings(data, size) <= 400) {
            rapidjson::MemoryStream bytes(reinterpret_cast<const char*>(data), size);
            rapidjson::AutoUTFInputStream<unsigned, rapidjson::MemoryStream> stream(bytes);
            rapidjson::Document reference;
            reference.ParseStream<rapidjson::kParseDefaultFlags, rapidjson::AutoUTF<unsigned>>(stream);
            // An infinite number stops the wrapper where the library reads on.
            const bool stoppedEarlier = file.GetParseErrorCode() == rapidjson::kParseErrorNumberTooBig &&
                                        (reference.GetParseError() != rapidjson::kParseErrorNumberTooBig ||
                                         file.GetParseErrorOffset() < reference.GetErrorOffset());
            if (reference.HasParseError() && !stoppedEarlier) {
                Check(result == 1);
                Check(file.GetParseErrorCode() == int(reference.GetParseError()));
                Check(file.GetParseErrorOffset() == reference.GetErrorOffset());
            } else if (reference.HasParseError()) {
                Check(result == 1);
            } else if (result == 0) {
                rapidjson::StringBuffer buffer;
                rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                reference.Accept(writer);
                JsonDocument referenceTree;
                Check(referenceTree.ParseJsonString(
                          QString::fromUtf8(buffer.GetString(), qsizetype(buffer.GetSize()))) == 0);
                Check(SameTree(file.root, referenceTree.root));
            } else {
                Check(file.GetParseErrorCode() == rapidjson::kParseErrorDocumentRootNotSingular ||
                      file.GetParseErrorCode() == rapidjson::kParseErrorNumberTooBig);
            }
        }
    }
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    return 0;
}
