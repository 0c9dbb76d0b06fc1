/*
 * Judges the answer to a range GET from its status and headers alone, before its body is used.
 * CheckRangeAnswer picks the check by status, and the checks compare the Content-Range, the
 * Content-Length and the validators with the question. Nothing is kept between calls. Header
 * numbers pass through ParseUnsigned64, so malformed or oversized ones end in a refusal instead of
 * a wrong offset.
 */
#include "downloadmanager/range_answer.h"

#include <algorithm>
#include <optional>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

using Kind = RangeVerdict::Kind;

RangeVerdict Refuse(const QString& why)
{
    RangeVerdict verdict;
    verdict.kind = Kind::Refuse;
    verdict.why = why;
    return verdict;
}

RangeVerdict Verdict(Kind kind, quint64 start, quint64 end, quint64 fileSize)
{
    RangeVerdict verdict;
    verdict.kind = kind;
    verdict.start = start;
    verdict.end = end;
    verdict.fileSize = fileSize;
    return verdict;
}

// "bytes a-b/t" or "bytes a-b/*" (total unknown), or "bytes */t" (unsatisfied).
struct ContentRange {
    bool satisfied = true;
    quint64 first = 0;
    quint64 last = 0;
    std::optional<quint64> total; // none for "*"
};

// On false, `range` may be partly filled, so callers must test the result before they read it.
bool ParseContentRange(QByteArrayView header, ContentRange& range)
{
    header = header.trimmed();
    if (!header.startsWith("bytes ") && !header.startsWith("bytes\t")) {
        return false;
    }
    // Both accepted prefixes are six characters long; the second trim takes further blanks.
    header = header.sliced(6).trimmed();
    const qsizetype slash = header.indexOf('/');
    if (slash < 0) {
        return false;
    }
    const QByteArrayView span = header.first(slash);
    const QByteArrayView total = header.sliced(slash + 1);
    if (total != "*") {
        quint64 value = 0;
        if (!ParseUnsigned64(total, value)) {
            return false;
        }
        range.total = value;
    }
    if (span == "*") {
        range.satisfied = false;
        return total != "*";
    }
    const qsizetype dash = span.indexOf('-');
    if (dash < 0 || !ParseUnsigned64(span.first(dash), range.first) ||
        !ParseUnsigned64(span.sliced(dash + 1), range.last) || range.first > range.last) {
        return false;
    }
    // `last` counts from 0, so "0-99/100" passes and "0-100/100" fails. A satisfied range with a
    // total therefore has a total of at least 1.
    return !range.total || range.last < *range.total;
}

// Whether an answer is of the version a request named: compared on the
// ETag when both have one (weakly: "W/" aside, when either is weak), else
// on the date when both have one.
enum class Version { Same, Other, Unknown };

// The tag without its weak mark; empty when there is none.
QByteArray OpaqueTag(const FileValidator& validator)
{
    return validator.etag.isEmpty() ? validator.weakEtag.mid(2) : validator.etag;
}

// Tags decide before dates: with equal tags the result is Same even if the dates differ. A strong
// "a" and a weak W/"a" also count as the same. Unknown means that the two sides share no kind of
// validator.
Version Compare(const FileValidator& sent, const FileValidator& answered)
{
    if (!sent.etag.isEmpty() && !answered.etag.isEmpty()) {
        return sent.etag == answered.etag ? Version::Same : Version::Other;
    }
    const QByteArray sentTag = OpaqueTag(sent);
    const QByteArray answeredTag = OpaqueTag(answered);
    if (!sentTag.isEmpty() && !answeredTag.isEmpty()) {
        return sentTag == answeredTag ? Version::Same : Version::Other;
    }
    if (!sent.lastModified.isEmpty() && !answered.lastModified.isEmpty()) {
        return sent.lastModified == answered.lastModified ? Version::Same : Version::Other;
    }
    return Version::Unknown;
}

RangeVerdict CheckPartial(const RangeQuestion& question, const RangeAnswer& answer)
{
    ContentRange range;
    if (!ParseContentRange(answer.contentRange, range) || !range.satisfied) {
        return Refuse(
            QString("the answer's Content-Range '%1' cannot be read").arg(QString::fromLatin1(answer.contentRange)));
    }
    // With the size unknown, the total in the answer is the only source for it.
    const bool learning = question.fileSize == RangeQuestion::unknownSize;
    if (learning && !range.total) {
        return Refuse("the answer does not tell the file's size");
    }
    // Only a proven difference counts as a change; Unknown goes on to the range checks below.
    if (!learning && Compare(question.validator, answer.validator) == Version::Other) {
        // A server that did not honour If-Range: a range of another version.
        if (!range.total) {
            return Refuse("the file changed on the server and its new size is not told");
        }
        return Verdict(Kind::Changed, 0, 0, *range.total);
    }
    const quint64 fileSize = learning ? *range.total : question.fileSize;
    // A first request asks for more than a small file holds and gets the
    // whole (shorter) file.
    const quint64 end = learning ? std::min(question.end, fileSize - 1) : question.end;
    // An unknown total is tolerated once the size is known, but a total that is told must agree.
    if (range.first != question.start || range.last != end || (range.total && *range.total != fileSize)) {
        return Refuse(QString("the answer's Content-Range '%1' is not the range asked for (bytes %2-%3/%4)")
                          .arg(QString::fromLatin1(answer.contentRange))
                          .arg(question.start)
                          .arg(end)
                          .arg(fileSize));
    }
    quint64 length = 0;
    // The header may be absent; when present it must match the inclusive range, so bytes 0-499
    // need a length of 500.
    if (!answer.contentLength.isEmpty() &&
        (!ParseUnsigned64(answer.contentLength, length) || length != end - question.start + 1)) {
        return Refuse(QString("the answer's Content-Length '%1' is not the range's length")
                          .arg(QString::fromLatin1(answer.contentLength)));
    }
    return Verdict(Kind::Accept, question.start, end, fileSize);
}

RangeVerdict CheckWhole(const RangeQuestion& question, const RangeAnswer& answer)
{
    const bool learning = question.fileSize == RangeQuestion::unknownSize;
    quint64 length = 0;
    const bool hasLength = !answer.contentLength.isEmpty();
    if (hasLength && !ParseUnsigned64(answer.contentLength, length)) {
        return Refuse(
            QString("the answer's Content-Length '%1' cannot be read").arg(QString::fromLatin1(answer.contentLength)));
    }
    if (learning) {
        // The body begins at byte 0, so it cannot stand for a range that starts later.
        if (question.start != 0) {
            return Refuse("the server answered a range request with the whole file");
        }
        if (!hasLength) {
            return Verdict(Kind::Stream, 0, 0, RangeQuestion::unknownSize);
        }
        // An empty file is handled apart because `length - 1` would wrap around. Its verdict has
        // `start` and `end` both 0, as a one-byte file has, so only `fileSize` tells the two
        // apart.
        return length == 0 ? Verdict(Kind::Accept, 0, 0, 0) : Verdict(Kind::Accept, 0, length - 1, length);
    }
    // A whole file for a request that named its version with If-Range: the
    // file has another version now, unless the answer shows the same one
    // (a server that ignores ranges). Without comparable validators a
    // different length tells.
    const Version version = Compare(question.validator, answer.validator);
    // Without a validator in the question nothing counts as a change, and a different length is
    // refused further down.
    const bool changed =
        !question.validator.IsEmpty() &&
        (version == Version::Other || (version == Version::Unknown && hasLength && length != question.fileSize));
    if (changed) {
        if (!hasLength) {
            return Refuse("the file changed on the server and its new size is not told");
        }
        // A range from 0 over the whole file: the answer is that file, whole.
        if (question.start == 0 && question.end + 1 == question.fileSize && length == question.fileSize) {
            return Verdict(Kind::Accept, 0, question.end, question.fileSize);
        }
        return Verdict(Kind::Changed, 0, 0, length);
    }
    // The version is not known to differ here, so the server ignored the range. Its body fits only
    // a request for the whole file: with a size of 500, only 0-499 gets past this.
    if (question.start != 0 || question.end + 1 != question.fileSize) {
        return Refuse("the server answered the range request with status 200 instead of 206");
    }
    if (!hasLength || length != question.fileSize) {
        return Refuse(QString("the whole-file answer's Content-Length '%1' is not the file's size %2")
                          .arg(QString::fromLatin1(answer.contentLength))
                          .arg(question.fileSize));
    }
    return Verdict(Kind::Accept, 0, question.end, question.fileSize);
}

} // namespace

FileValidator FileValidator::FromHeaders(const QByteArray& etag, const QByteArray& lastModified)
{
    FileValidator validator;
    const QByteArray tag = etag.trimmed();
    // At most one of the two tag fields is set. The weak tag keeps its "W/", which OpaqueTag
    // strips for comparing.
    if (tag.startsWith("W/")) {
        validator.weakEtag = tag;
    } else if (!tag.isEmpty()) {
        validator.etag = tag;
    }
    validator.lastModified = lastModified.trimmed();
    return validator;
}

bool ParseUnsigned64(QByteArrayView text, quint64& value)
{
    // Digits only: the conversion alone would also take blanks and a sign.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    bool ok = false;
    const quint64 result = text.toULongLong(&ok, 10);
    // `value` is written only on success; a number too large for 64 bits fails the conversion and
    // leaves it as it was.
    if (ok) {
        value = result;
    }
    return ok;
}

RangeVerdict CheckRangeAnswer(const RangeQuestion& question, const RangeAnswer& answer)
{
    switch (answer.status) {
    case 206:
        return CheckPartial(question, answer);
    case 200:
        return CheckWhole(question, answer);
    case 416: {
        ContentRange range;
        // Only a first request from byte 0 may learn that the file is empty. With a known size or
        // a later start, a 416 falls through to the refusal.
        if (question.fileSize == RangeQuestion::unknownSize && question.start == 0 &&
            ParseContentRange(answer.contentRange, range) && !range.satisfied && range.total == quint64(0)) {
            return Verdict(Kind::Accept, 0, 0, 0);
        }
        break;
    }
    default:
        break;
    }
    return Refuse(QString("the server answered the range request with status %1").arg(answer.status));
}

} // namespace ZolvaInstaller::Core::DownloadManager
