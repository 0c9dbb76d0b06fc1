#pragma once

#include <QByteArray>
#include <QString>

#include <limits>

namespace ZolvaInstaller::Core::DownloadManager {

// What identifies one version of a file on the server: its ETag or, when it
// has none, its Last-Modified date. A weak ETag ("W/...") cannot guard a
// range request (If-Range) but still tells two versions apart: answers are
// compared on it.
struct FileValidator {
    QByteArray etag;
    QByteArray weakEtag;
    QByteArray lastModified;

    bool IsEmpty() const { return etag.isEmpty() && weakEtag.isEmpty() && lastModified.isEmpty(); }
    // The value of an If-Range header: the ETag, else the date; empty when
    // there is neither (a weak ETag alone).
    QByteArray IfRangeValue() const { return etag.isEmpty() ? lastModified : etag; }
    static FileValidator FromHeaders(const QByteArray& etag, const QByteArray& lastModified);
    friend bool operator==(const FileValidator& a, const FileValidator& b)
    {
        return a.etag == b.etag && a.weakEtag == b.weakEtag && a.lastModified == b.lastModified;
    }
};

// The parts of an answer to a range GET that decide whether its body is the
// range asked for.
struct RangeAnswer {
    int status = 0;
    QByteArray contentRange;  // raw header, empty when absent
    QByteArray contentLength; // raw header, empty when absent
    FileValidator validator;
};

// One range GET: bytes `start` to `end` (inclusive) of a file of `fileSize`
// bytes, or of a file whose size is not known yet (the first request of a
// file, which learns the size from the answer). `validator` is what the
// request sent as If-Range (empty when it sent none).
struct RangeQuestion {
    static constexpr quint64 unknownSize = std::numeric_limits<quint64>::max();

    quint64 start = 0;
    quint64 end = 0;
    quint64 fileSize = unknownSize;
    FileValidator validator;
};

// What to do with an answer.
struct RangeVerdict {
    enum class Kind {
        Accept,  // the body is bytes `start`..`end` of a file of `fileSize` bytes
        Stream,  // the body is the whole file, of a size only its end tells
        Changed, // the file is another version now, of `fileSize` bytes: start it over
        Refuse,  // not usable; `why` says why
    };
    Kind kind = Kind::Refuse;
    quint64 start = 0;
    quint64 end = 0;
    quint64 fileSize = RangeQuestion::unknownSize;
    QString why;
};

// Decides on an answer to a range GET. A 206 must name the range asked for
// (a first request accepts the shorter range of a small file) and the
// file's size; its numbers must fit 64 bits. A 200 is the whole file: it is
// taken when the range starts at 0 and covers the whole file (or the file's
// size is not known yet), with a Content-Length of the file's size; a 200
// with another validator than the one sent is a changed file. A 416 with
// "bytes */0" to a first request is an empty file.
RangeVerdict CheckRangeAnswer(const RangeQuestion& question, const RangeAnswer& answer);

// A decimal number of at most 64 bits, without sign or blanks; false when
// the text is anything else.
bool ParseUnsigned64(QByteArrayView text, quint64& value);

} // namespace ZolvaInstaller::Core::DownloadManager
