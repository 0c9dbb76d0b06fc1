// Answers to range requests (status, headers, body) against the check that
// decides whether a body is the range asked for: no crash, and whatever it
// takes agrees with the numbers the answer states, read independently here.
//
// Input, as text: a first line "<start> <end> <file size or ?> [<ETag sent>]"
// (the request), a line with the status, header lines "Name: value", an
// empty line and the body.

#include "downloadmanager/range_answer.h"

#include <QByteArray>
#include <QList>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace ZolvaInstaller::Core::DownloadManager;
using Kind = RangeVerdict::Kind;

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// A decimal number that fits 64 bits, digits only.
std::optional<quint64> Number(QByteArrayView text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    quint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

struct Parsed {
    RangeQuestion question;
    RangeAnswer answer;
    QByteArray body;
};

std::optional<Parsed> Parse(const QByteArray& input)
{
    const qsizetype bodyAt = input.indexOf("\n\n");
    const QByteArray head = bodyAt < 0 ? input : input.left(bodyAt);
    Parsed parsed;
    parsed.body = bodyAt < 0 ? QByteArray() : input.mid(bodyAt + 2);
    const QList<QByteArray> lines = head.split('\n');
    if (lines.size() < 2) {
        return std::nullopt;
    }
    const QList<QByteArray> request = lines[0].split(' ');
    if (request.size() < 3) {
        return std::nullopt;
    }
    const auto start = Number(request[0]);
    const auto end = Number(request[1]);
    const auto size = request[2] == "?" ? std::optional<quint64>(RangeQuestion::unknownSize) : Number(request[2]);
    // Only requests a download makes: a range inside the file (a first
    // request has no size yet).
    if (!start || !end || !size || *start > *end || (*size != RangeQuestion::unknownSize && *end >= *size)) {
        return std::nullopt;
    }
    parsed.question.start = *start;
    parsed.question.end = *end;
    parsed.question.fileSize = *size;
    if (request.size() > 3) {
        parsed.question.validator.etag = request[3];
    }
    parsed.answer.status = lines[1].trimmed().toInt();
    QByteArray etag;
    QByteArray lastModified;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-range") {
            parsed.answer.contentRange = value;
        } else if (name == "content-length") {
            parsed.answer.contentLength = value;
        } else if (name == "etag") {
            etag = value;
        } else if (name == "last-modified") {
            lastModified = value;
        }
    }
    parsed.answer.validator = FileValidator::FromHeaders(etag, lastModified);
    return parsed;
}

// "bytes a-b/t" as this fuzzer reads it.
struct StatedRange {
    quint64 first = 0;
    quint64 last = 0;
    std::optional<quint64> total;
};

std::optional<StatedRange> Stated(QByteArrayView header)
{
    header = header.trimmed();
    if (!header.startsWith("bytes") || header.size() < 6) {
        return std::nullopt;
    }
    header = header.sliced(6).trimmed();
    const qsizetype dash = header.indexOf('-');
    const qsizetype slash = header.indexOf('/');
    if (dash < 0 || slash < dash) {
        return std::nullopt;
    }
    const auto first = Number(header.first(dash));
    const auto last = Number(header.sliced(dash + 1, slash - dash - 1));
    if (!first || !last) {
        return std::nullopt;
    }
    StatedRange range{*first, *last, Number(header.sliced(slash + 1))};
    return range;
}

void CheckVerdict(const Parsed& in, const RangeVerdict& verdict)
{
    const RangeQuestion& question = in.question;
    const bool learning = question.fileSize == RangeQuestion::unknownSize;
    const std::optional<quint64> length = Number(in.answer.contentLength);
    switch (verdict.kind) {
    case Kind::Refuse:
        Check(!verdict.why.isEmpty());
        return;
    case Kind::Stream:
        Check(learning && in.answer.status == 200 && in.answer.contentLength.isEmpty());
        return;
    case Kind::Changed:
        // Only a request that named its version can find another one.
        Check(!learning && !question.validator.IsEmpty());
        if (in.answer.status == 206) {
            const std::optional<StatedRange> stated = Stated(in.answer.contentRange);
            Check(stated && stated->total && *stated->total == verdict.fileSize);
            Check(!in.answer.validator.IsEmpty() && !(in.answer.validator == question.validator));
        } else {
            Check(in.answer.status == 200 && length && verdict.fileSize == *length);
        }
        return;
    case Kind::Accept:
        break;
    }
    Check(verdict.start == question.start);
    if (!learning) {
        Check(verdict.fileSize == question.fileSize && verdict.end == question.end);
    }
    if (verdict.fileSize == 0) {
        // Only a first request can find an empty file.
        Check(learning && question.start == 0);
        return;
    }
    Check(verdict.end < verdict.fileSize && verdict.start <= verdict.end);
    const quint64 taken = verdict.end - verdict.start + 1;
    if (in.answer.status == 206) {
        const std::optional<StatedRange> stated = Stated(in.answer.contentRange);
        Check(stated.has_value());
        Check(stated->first == verdict.start && stated->last == verdict.end);
        Check(!stated->total || *stated->total == verdict.fileSize);
        Check(learning ? verdict.end <= question.end : true);
        Check(in.answer.contentLength.isEmpty() || (length && *length == taken));
    } else {
        // A whole-file answer: the file, from 0, as long as it says.
        Check(in.answer.status == 200 && verdict.start == 0 && taken == verdict.fileSize);
        Check(length && *length == verdict.fileSize);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<Parsed> parsed = Parse(input);
    if (!parsed) {
        return 0;
    }
    CheckVerdict(*parsed, CheckRangeAnswer(parsed->question, parsed->answer));
    return 0;
}
