/*
 * Implements a small HTTP and HTTPS server for tests, which answers from routes kept in memory and
 * can spoil its answers on request. The test thread changes routes, faults and settings in
 * SharedState under its mutex; the server thread reads them there when it builds an answer.
 * Listener accepts a socket and wraps it in a Connection, which parses one request at a time,
 * records it, has BuildAnswer turn route and fault into a plan, and lets Pump carry that plan out.
 * Work on the sockets themselves is sent to the server thread with blocking calls, so the public
 * methods have to be called from another thread while the server thread runs.
 */
#include "tests/support/http_test_server.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

#include <openssl/crypto.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace ZolvaInstaller::Testing {

namespace {

// What is served at one path. The version goes up with each change of content and feeds both
// validators, so it must change together with the content. A replaceAfter of -1 means that no
// replacement is waiting.
struct Route {
    QByteArray content;
    QList<HttpFault> faults;
    int version = 0;
    int replaceAfter = -1;
    QByteArray replacement;

    QByteArray ETag() const
    {
        // The quotes are part of the tag: version 2 with 10 bytes gives "v2-10", quotes included.
        // If-Range is compared with this exact text.
        return "\"v" + QByteArray::number(version) + "-" + QByteArray::number(content.size()) + "\"";
    }
    // A different date for every version.
    QByteArray LastModified() const
    {
        // Versions lie 60 seconds apart because the format shows whole seconds: closer steps could
        // give two versions the same date.
        return QDateTime::fromSecsSinceEpoch(1700000000 + qint64(version) * 60, QTimeZone::utc())
            .toString("ddd, dd MMM yyyy hh:mm:ss 'GMT'")
            .toLatin1();
    }
};

// What the test thread and the server thread share.
struct SharedState {
    // Guards all the fields below. It is not recursive, so code that holds it must not call
    // BuildAnswer or SetHolding, which lock it themselves.
    mutable QMutex mutex;
    QMap<QByteArray, Route> routes;
    QList<HttpRequestRecord> requests;
    int connections = 0;
    // The most connections open at once, the one just accepted included.
    int peakOpen = 0;
    int stalled = 0; // answers held by a stall without an end
    // These switches are read while an answer is built, so a change leaves answers already on
    // their way, or held by a stall, as they were.
    bool etags = true;
    bool weakETags = false;
    bool lastModified = true;
    bool honourIfRange = true;
};

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    // Keeps the status line well formed for a code without an entry: a fault with 418 is sent as
    // "418 Status".
    default:
        return "Status";
    }
}

// The answer to one request, as the connection sends it.
struct Answer {
    QByteArray head;
    QByteArray content; // shared with the route, not copied
    // The body is the slice of content from bodyStart on, bodyLength bytes long. The drop and
    // stall positions count from the start of that slice: with bodyStart 100 and dropAfter 10,
    // bytes 100 to 109 go out. A value of -1 turns a drop or a stall off, and dripBytes 0 turns
    // dripping off.
    qint64 bodyStart = 0;
    qint64 bodyLength = 0;
    qint64 dropAfter = -1;
    int dropMs = 0;
    qint64 stallAfter = -1;
    int stallMs = 0;
    int stallBeforeMs = -1;
    qint64 dripBytes = 0;
    int dripMs = 0;
    bool close = false;
    bool omitLength = false;
};

// Parses "bytes=a-b", "bytes=a-" and "bytes=-n" against a size; false when
// the header is not a single range this server understands.
bool ParseRange(const QByteArray& header, qint64 size, qint64& first, qint64& last)
{
    if (!header.startsWith("bytes=") || header.contains(',')) {
        return false;
    }
    const QByteArray spec = header.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0) {
        return false;
    }
    const QByteArray a = spec.left(dash).trimmed();
    const QByteArray b = spec.mid(dash + 1).trimmed();
    bool ok = true;
    if (a.isEmpty()) {
        const qint64 suffix = b.toLongLong(&ok);
        if (!ok || suffix <= 0) {
            return false;
        }
        // A suffix longer than the content means all of it. With size 1000, "bytes=-200" gives 800
        // to 999 and "bytes=-5000" gives 0 to 999.
        first = std::max<qint64>(0, size - suffix);
        last = size - 1;
        return true;
    }
    first = a.toLongLong(&ok);
    if (!ok) {
        return false;
    }
    last = b.isEmpty() ? size - 1 : b.toLongLong(&ok);
    if (!ok) {
        return false;
    }
    // Only the end is cut to the size: "bytes=200-5000" of 1000 bytes becomes 200 to 999. A start
    // past the end is left for the caller to refuse.
    last = std::min(last, size - 1);
    return true;
}

// Works out the whole answer before a byte is sent: first the path, then the normal answer with
// its range, then at most one fault that alters it, and last the header text from what remains.
// The order matters, as faults match on the range result and the header text must show what they
// changed.
Answer BuildAnswer(SharedState& state, const HttpRequestRecord& request, bool keepAlive)
{
    Answer answer;
    answer.close = !keepAlive;
    QByteArray path = request.target;
    // A request to a proxy names its target whole ("GET http://host:port/f"):
    // the server answers it as a proxy would, with its own file of that path
    // whatever the host.
    if (const qsizetype scheme = path.indexOf("://"); scheme > 0 && path.startsWith("http")) {
        const qsizetype slash = path.indexOf('/', scheme + 3);
        path = slash < 0 ? QByteArray("/") : path.mid(slash);
    }
    const qsizetype query = path.indexOf('?');
    if (query >= 0) {
        path.truncate(query);
    }

    // Held to the end of the function, since the route is used in place and its counters are
    // changed: the test thread must not alter the map or the fault list meanwhile.
    QMutexLocker lock(&state.mutex);
    const auto route = state.routes.find(path);
    int status = 200;
    QList<QByteArray> headers;
    const bool head = request.method == "HEAD";
    if (route == state.routes.end()) {
        status = 404;
        answer.content = "not found";
        answer.bodyLength = answer.content.size();
    } else {
        // The count is tested before it is lowered. With replaceAfter 2, two GETs get the old
        // content and the third finds 0, swaps the content in and leaves -1, which ends the
        // countdown. HEAD and POST do not count.
        if (request.method == "GET" && route->replaceAfter >= 0 && route->replaceAfter-- == 0) {
            route->content = route->replacement;
            route->replacement.clear();
            ++route->version;
        }
        // Takes a share of the bytes as they are now. A later Serve gives the route other content,
        // while this answer goes on with the old version to its end.
        answer.content = route->content;
        const qint64 size = answer.content.size();
        answer.bodyLength = size;
        const QByteArray rangeHeader = request.Header("range");
        qint64 first = 0;
        qint64 last = size - 1;
        // A range of another version than the one the client has is no use
        // to it: the whole file instead.
        const QByteArray ifRange = request.Header("if-range");
        // Without an If-Range the range stands. Otherwise the header must equal a validator that
        // is switched on, and a weak ETag is not compared at all, so that a client holding one
        // gets the whole file unless the date matches.
        const bool sameVersion = ifRange.isEmpty() || !state.honourIfRange ||
                                 (state.etags && !state.weakETags && ifRange == route->ETag()) ||
                                 (state.lastModified && ifRange == route->LastModified());
        const bool ranged = request.method == "GET" && !rangeHeader.isEmpty() && sameVersion;
        if (ranged) {
            // An empty file or a start at the end is caught here: for 1000 bytes, "bytes=1000-"
            // parses to first 1000 and last 999 and is answered with 416.
            if (!ParseRange(rangeHeader, size, first, last) || first >= size || first > last) {
                status = 416;
                headers.append("Content-Range: bytes */" + QByteArray::number(size));
                answer.content = QByteArray();
                answer.bodyLength = 0;
            } else {
                status = 206;
                answer.bodyStart = first;
                // Both ends are included, hence the 1: 200 to 499 is 300 bytes.
                answer.bodyLength = last - first + 1;
                // Must stay the first header added for a 206, as the WrongRange fault replaces the
                // entry at index 0.
                headers.append("Content-Range: bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) +
                               "/" + QByteArray::number(size));
            }
        }
        headers.append("Accept-Ranges: bytes");
        if (state.etags) {
            headers.append("ETag: " + QByteArray(state.weakETags ? "W/" : "") + route->ETag());
        }
        if (state.lastModified) {
            headers.append("Last-Modified: " + route->LastModified());
        }

        for (HttpFault& fault : route->faults) {
            // Skips a fault that is used up, meant for another method, or tied to a range start
            // that this answer does not have. A fault with a rangeStart needs a real 206, so a
            // range refused or overruled by If-Range does not use it up.
            if (fault.times == 0 || (!fault.method.isEmpty() && fault.method != request.method) ||
                (fault.rangeStart >= 0 && (!ranged || status != 206 || first != fault.rangeStart))) {
                continue;
            }
            // A negative count is left alone and so never runs out.
            if (fault.times > 0) {
                --fault.times;
            }
            using Kind = HttpFault::Kind;
            switch (fault.kind) {
            case Kind::Status:
                status = fault.status;
                // The answer stands for a failure and not for the file, so the validators and
                // range headers go too.
                headers.clear();
                answer.content = "fault " + QByteArray::number(fault.status);
                answer.bodyStart = 0;
                answer.bodyLength = answer.content.size();
                break;
            case Kind::Redirect:
                status = fault.status;
                headers = {"Location: " + fault.location};
                answer.content = "moved to " + fault.location;
                answer.bodyStart = 0;
                answer.bodyLength = answer.content.size();
                break;
            case Kind::IgnoreRange:
                status = 200;
                // The whole content follows, so a Content-Range would contradict it. The
                // validators stay.
                headers.removeIf([](const QByteArray& header) { return header.startsWith("Content-Range:"); });
                answer.bodyStart = 0;
                answer.bodyLength = size;
                break;
            case Kind::ShortRange:
                // The Content-Length follows this value while the Content-Range keeps the full
                // range: "bytes=0-99" cut to 10 is still announced as 0-99 but with a length of
                // 10. The minimum keeps the slice inside the content.
                answer.bodyLength = std::min(answer.bodyLength, fault.bytes);
                break;
            case Kind::WrongRange:
                if (status == 206) {
                    headers[0] = "Content-Range: bytes " + QByteArray::number(first + fault.bytes) + "-" +
                                 QByteArray::number(last + fault.bytes) + "/" + QByteArray::number(size);
                }
                break;
            case Kind::DropAfter:
                // The length is left as it was, so the client is promised more than it gets and
                // can tell that the body was cut.
                answer.dropAfter = fault.bytes;
                answer.dropMs = fault.milliseconds;
                break;
            case Kind::StallBeforeHeaders:
                answer.stallBeforeMs = fault.milliseconds;
                break;
            case Kind::StallAfter:
                answer.stallAfter = fault.bytes;
                answer.stallMs = fault.milliseconds;
                break;
            case Kind::Drip:
                // At least one byte, because 0 would switch dripping off in Pump.
                answer.dripBytes = std::max<qint64>(1, fault.bytes);
                answer.dripMs = fault.milliseconds;
                break;
            case Kind::NoContentLength:
                // Without a length the end of the connection is the client's sign that the body is
                // complete, so it cannot be kept alive.
                answer.close = true;
                answer.omitLength = true;
                break;
            case Kind::WholeWithoutLength:
                status = 200;
                headers.removeIf([](const QByteArray& header) { return header.startsWith("Content-Range:"); });
                answer.bodyStart = 0;
                answer.bodyLength = size;
                answer.close = true;
                answer.omitLength = true;
                break;
            }
            // Leaves the loop after the first fault that matches. Later faults keep their counts
            // for later requests: two faults with one use each spoil two requests in turn.
            break;
        }
    }

    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + " " + ReasonPhrase(status) + "\r\n";
    for (const QByteArray& header : headers) {
        text += header + "\r\n";
    }
    if (!answer.omitLength) {
        text += "Content-Length: " + QByteArray::number(answer.bodyLength) + "\r\n";
    }
    text += "Content-Type: application/octet-stream\r\n";
    text += answer.close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    text += "\r\n";
    answer.head = text;
    // Done after the header text is built, so that a HEAD announces the length a GET would have,
    // yet sends no body. A stall before the headers still applies.
    if (head) {
        answer.bodyLength = 0;
        answer.dropAfter = -1;
        answer.stallAfter = -1;
        answer.dripBytes = 0;
    }
    return answer;
}

// One client connection: reads requests, sends answers one after another.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, SharedState& state) : socket(socket), state(state)
    {
        // The connection owns its socket from here on, so deleting the connection closes and frees
        // both.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::ReadMore);
        connect(socket, &QTcpSocket::bytesWritten, this, &Connection::Pump);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        // An error can leave the socket unconnected. A second deleteLater beside the one from
        // disconnected does no harm, as the object is deleted once.
        connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (this->socket->state() == QAbstractSocket::UnconnectedState) {
                deleteLater();
            }
        });
    }

    // Takes a held answer out of the shared count when the client gives up or the server closes
    // the connection.
    ~Connection() override { SetHolding(false); }

    void Close() { socket->abort(); }

    // Whether the client still holds the connection: one it has closed or
    // reset counts as gone as soon as the system has it, even before this
    // thread has read what came before the end.
    bool IsOpen() const
    {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            return false;
        }
        // Qt keeps its connected state until it has read the end of the stream. The system's own
        // state leaves ESTABLISHED as soon as the client's close arrives.
        tcp_info info{};
        socklen_t length = sizeof(info);
        if (::getsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
            return false;
        }
        return info.tcpi_state == TCP_ESTABLISHED;
    }

    // Lets an answer held by a stall without an end go on.
    void Release()
    {
        if (!holding) {
            return;
        }
        SetHolding(false);
        // A stall before the headers has to resume in Start, which writes them; one inside the
        // body resumes in Pump, where sent marks the place.
        stalled = false;
        if (headersSent) {
            Pump();
        } else {
            Start();
        }
    }

private:
    void ReadMore()
    {
        buffer += socket->readAll();
        // While an answer is under way, stalled or not, new bytes just wait in the buffer, which
        // keeps answers in the order of the requests.
        if (!sending) {
            NextRequest();
        }
    }

    // Takes one complete request from the buffer and starts its answer. An incomplete head or body
    // leaves the buffer untouched, and the next ReadMore parses it again from the start.
    void NextRequest()
    {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        HttpRequestRecord request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        request.version = first.value(2);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0) {
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
        }
        const qint64 length = request.Header("content-length").toLongLong();
        if (buffer.size() < end + 4 + length) {
            return;
        }
        request.body = buffer.mid(end + 4, length);
        // Bytes after the body belong to the client's next request and stay for later.
        buffer.remove(0, end + 4 + length);

        const QByteArray connectionHeader = request.Header("connection").toLower();
        // HTTP/1.1 keeps the connection unless told to close it; any other version closes it
        // unless asked to keep it.
        const bool keepAlive =
            request.version == "HTTP/1.1" ? connectionHeader != "close" : connectionHeader == "keep-alive";
        {
            // Recorded before the answer is built, so a test that has received the answer also
            // finds the request in the list. The inner scope frees the mutex before BuildAnswer
            // locks it again.
            QMutexLocker lock(&state.mutex);
            state.requests.append(request);
        }
        answer = BuildAnswer(state, request, keepAlive);
        sending = true;
        sent = 0;
        stalled = false;
        headersSent = false;
        // Here -1 means no stall, a positive value a pause, and 0 a hold until Release. The timers
        // are bound to this object and do not fire once it is deleted.
        if (answer.stallBeforeMs >= 0) {
            stalled = true;
            if (answer.stallBeforeMs > 0) {
                QTimer::singleShot(answer.stallBeforeMs, this, [this] {
                    stalled = false;
                    Start();
                });
            } else {
                SetHolding(true);
            }
            return;
        }
        Start();
    }

    void Start()
    {
        headersSent = true;
        socket->write(answer.head);
        Pump();
    }

    void SetHolding(bool hold)
    {
        // Makes repeated calls harmless, so each connection adds at most one to the shared count
        // and takes back just what it added.
        if (hold == holding) {
            return;
        }
        holding = hold;
        QMutexLocker lock(&state.mutex);
        state.stalled += hold ? 1 : -1;
    }

    // Sends as much of the answer as may go now. It is called again by bytesWritten, by the stall
    // timers and by Release, so its state lives in sent, stalled and sending, and it must be able
    // to return at any point and go on from there.
    void Pump()
    {
        if (!sending || stalled) {
            return;
        }
        if (answer.dripBytes > 0 && sent < answer.bodyLength) {
            // One small piece, then a pause before the next.
            const qint64 count = std::min(answer.dripBytes, answer.bodyLength - sent);
            socket->write(answer.content.constData() + answer.bodyStart + sent, count);
            sent += count;
            // A body of 25 bytes with pieces of 10 goes out as 10, 10 and 5. The last piece sets
            // no timer and falls through to the end of the answer below.
            if (sent < answer.bodyLength) {
                stalled = true;
                QTimer::singleShot(answer.dripMs, this, [this] {
                    stalled = false;
                    Pump();
                });
                return;
            }
        }
        constexpr qint64 piece = 64 * 1024;
        // Stops filling once 256 KiB wait in the socket, so a large body does not pile up in its
        // buffer. bytesWritten brings Pump back when some has gone.
        while (sent < answer.bodyLength && socket->bytesToWrite() < 4 * piece) {
            qint64 limit = answer.bodyLength;
            if (answer.dropAfter >= 0) {
                limit = std::min(limit, answer.dropAfter);
            }
            if (answer.stallAfter >= 0 && sent >= answer.stallAfter) {
                stalled = true;
                // Cleared so that the same position does not stall again when Pump resumes.
                answer.stallAfter = -1;
                if (answer.stallMs > 0) {
                    QTimer::singleShot(answer.stallMs, this, [this] {
                        stalled = false;
                        Pump();
                    });
                } else {
                    SetHolding(true);
                }
                return;
            }
            if (answer.stallAfter >= 0) {
                // Ends the piece right at the stall position, so the next pass finds sent equal to
                // it and stalls after the exact number of bytes.
                limit = std::min(limit, answer.stallAfter);
            }
            if (sent >= limit) {
                break;
            }
            const qint64 count = std::min(piece, limit - sent);
            socket->write(answer.content.constData() + answer.bodyStart + sent, count);
            sent += count;
        }
        // A drop position at or beyond the end of the body is no drop: the answer then ends
        // normally below. With 0 the headers go out and no body.
        if (answer.dropAfter >= 0 && sent >= std::min(answer.dropAfter, answer.bodyLength) &&
            answer.dropAfter < answer.bodyLength) {
            sending = false;
            if (answer.dropMs > 0) {
                QTimer::singleShot(answer.dropMs, socket, [socket = socket] { socket->disconnectFromHost(); });
            } else {
                // Qt still writes what is waiting in the socket before it closes, so the bytes
                // counted in sent are not thrown away, as abort would do.
                socket->disconnectFromHost();
            }
            return;
        }
        if (sent >= answer.bodyLength) {
            sending = false;
            if (answer.close) {
                socket->disconnectFromHost();
                return;
            }
            if (!buffer.isEmpty()) {
                // Goes through the event loop rather than calling NextRequest from here, so a row
                // of buffered requests does not nest deeper with each answer. ReadMore may have
                // started one by then, hence the second look at sending.
                QTimer::singleShot(0, this, [this] {
                    if (!sending) {
                        NextRequest();
                    }
                });
            }
        }
    }

    QTcpSocket* socket;
    SharedState& state;
    QByteArray buffer;
    Answer answer;
    bool sending = false;
    bool stalled = false;
    bool headersSent = false;
    bool holding = false; // counted in state.stalled
    qint64 sent = 0;
};

// Lives in the server thread once started. The connections delete themselves when their sockets
// end, so the list holds QPointers, which turn null then.
class Listener : public QTcpServer {
public:
    Listener(SharedState& state, const HttpTestServer::Tls* tls) : state(state)
    {
        if (tls) {
            certificate = QSslCertificate(tls->certificatePem, QSsl::Pem);
            key = QSslKey(tls->keyPem, QSsl::Ec, QSsl::Pem);
            // The key's type is not known beforehand: a PEM that does not load as an elliptic
            // curve key is tried as RSA.
            if (key.isNull()) {
                key = QSslKey(tls->keyPem, QSsl::Rsa, QSsl::Pem);
            }
            useTls = true;
        }
    }

    void CloseAll()
    {
        for (const QPointer<Connection>& connection : connections) {
            if (connection) {
                connection->Close();
                // Deleted at once and not through the event loop, so no connection is left when
                // the blocking caller goes on or the thread ends.
                delete connection.data();
            }
        }
        connections.clear();
    }

    void ReleaseAll()
    {
        for (const QPointer<Connection>& connection : connections) {
            if (connection) {
                connection->Release();
            }
        }
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket* socket = nullptr;
        if (useTls) {
            auto* ssl = new QSslSocket;
            if (!ssl->setSocketDescriptor(descriptor)) {
                delete ssl;
                return;
            }
            ssl->setLocalCertificate(certificate);
            ssl->setPrivateKey(key);
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket;
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
        }
        connections.removeAll(QPointer<Connection>());
        // The new connection counts itself: with two held, one of them already closed by its
        // client, the result is 2.
        const int open = 1 + int(std::count_if(connections.cbegin(), connections.cend(),
                                               [](const QPointer<Connection>& held) { return held && held->IsOpen(); }));
        {
            QMutexLocker lock(&state.mutex);
            ++state.connections;
            state.peakOpen = std::max(state.peakOpen, open);
        }
        connections.append(new Connection(socket, state));
    }

private:
    SharedState& state;
    bool useTls = false;
    QSslCertificate certificate;
    QSslKey key;
    QList<QPointer<Connection>> connections;
};

} // namespace

// Groups what both threads use. The state is declared first and so destroyed last, as the listener
// and its connections hold references to it.
class HttpTestServer::Worker : public QObject {
public:
    SharedState state;
    std::unique_ptr<Listener> listener;
};

namespace {

// The server's thread frees OpenSSL's state of the thread before it ends.
// QThread::wait() returns before the thread's own exit has run the
// per-thread destructors, where OpenSSL frees that state otherwise: a
// process that ends right after its server (a test run on its own) then
// had OpenSSL's clean-up at exit race with that thread's, and aborted now
// and then with a double free after its test had passed.
class ServerThread : public QThread {
protected:
    void run() override
    {
        exec();
        OPENSSL_thread_stop();
    }
};

} // namespace

struct HttpTestServer::Runner {
    ServerThread thread;
};

HttpTestServer::HttpTestServer() : worker(std::make_unique<Worker>()), runner(std::make_unique<Runner>())
{
    worker->listener = std::make_unique<Listener>(worker->state, nullptr);
    Start();
}

HttpTestServer::HttpTestServer(const Tls& tlsFiles)
    : tls(true), worker(std::make_unique<Worker>()), runner(std::make_unique<Runner>())
{
    worker->listener = std::make_unique<Listener>(worker->state, &tlsFiles);
    Start();
}

void HttpTestServer::Start()
{
    // The first listen runs here, before the thread starts: the start hands
    // the listener over in a way the thread sanitizer sees, which a call
    // across Qt's event queue is not.
    if (!worker->listener->listen(QHostAddress::LocalHost, 0)) {
        // The thread has not started yet, so the members can be destroyed by a throwing
        // constructor, for which the destructor with its quit and wait does not run.
        throw std::runtime_error("the test server cannot listen on 127.0.0.1");
    }
    port = worker->listener->serverPort();
    // An object can be moved only from the thread it lives in, here the one that made it. Clients
    // that connect before the thread runs wait in the system's queue.
    worker->listener->moveToThread(&runner->thread);
    runner->thread.start();
}

HttpTestServer::~HttpTestServer()
{
    // Needs the event loop still running, so it comes before quit: a blocking call to a stopped
    // loop would not return. The listener leaves its thread in that call, and can be deleted here
    // after the wait.
    CloseAll(true);
    runner->thread.quit();
    runner->thread.wait();
    worker->listener.reset();
}

QString HttpTestServer::Url(const QString& path) const
{
    // The path is put in last, so that a "%20" inside it is not taken for a placeholder.
    return QString("%1://127.0.0.1:%2%3").arg(tls ? "https" : "http").arg(port).arg(path);
}

void HttpTestServer::Serve(const QByteArray& path, const QByteArray& content)
{
    QMutexLocker lock(&worker->state.mutex);
    // Creates the route if the path is new. Faults and a waiting replacement of an existing route
    // stay in place.
    Route& route = worker->state.routes[path];
    route.content = content;
    ++route.version;
}

void HttpTestServer::ServeAfter(const QByteArray& path, int requests, const QByteArray& content)
{
    QMutexLocker lock(&worker->state.mutex);
    // For a path not served before, this makes a route with empty content, which is answered with
    // 200 until the replacement comes.
    Route& route = worker->state.routes[path];
    route.replaceAfter = requests;
    route.replacement = content;
}

void HttpTestServer::SetValidators(bool etag, bool lastModified, bool honourIfRange)
{
    QMutexLocker lock(&worker->state.mutex);
    worker->state.etags = etag;
    worker->state.lastModified = lastModified;
    worker->state.honourIfRange = honourIfRange;
}

void HttpTestServer::SetWeakETags(bool weak)
{
    QMutexLocker lock(&worker->state.mutex);
    worker->state.weakETags = weak;
}

void HttpTestServer::AddFault(const QByteArray& path, const HttpFault& fault)
{
    QMutexLocker lock(&worker->state.mutex);
    // A fault on a path never served creates an empty route: requests the fault does not match get
    // an empty 200 and no longer a 404.
    worker->state.routes[path].faults.append(fault);
}

void HttpTestServer::ClearFaults()
{
    QMutexLocker lock(&worker->state.mutex);
    for (Route& route : worker->state.routes) {
        // Answers already built keep their fault: one held by a stall stays held until
        // ReleaseStalls.
        route.faults.clear();
    }
}

QList<HttpRequestRecord> HttpTestServer::Requests() const
{
    QMutexLocker lock(&worker->state.mutex);
    return worker->state.requests;
}

QList<HttpRequestRecord> HttpTestServer::Requests(const QByteArray& method) const
{
    QList<HttpRequestRecord> matching;
    // Works on the copy the other overload returns, so the mutex is not held during the search.
    for (const HttpRequestRecord& request : Requests()) {
        if (request.method == method) {
            matching.append(request);
        }
    }
    return matching;
}

int HttpTestServer::StalledCount() const
{
    QMutexLocker lock(&worker->state.mutex);
    return worker->state.stalled;
}

void HttpTestServer::ReleaseStalls()
{
    Listener* listener = worker->listener.get();
    // Sockets may be used only in their own thread. The call waits, so the answers held at that
    // moment have been set going when it returns.
    QMetaObject::invokeMethod(listener, [listener] { listener->ReleaseAll(); }, Qt::BlockingQueuedConnection);
}

int HttpTestServer::ConnectionCount() const
{
    QMutexLocker lock(&worker->state.mutex);
    return worker->state.connections;
}

int HttpTestServer::PeakOpenConnections() const
{
    QMutexLocker lock(&worker->state.mutex);
    return worker->state.peakOpen;
}

void HttpTestServer::ClearRequests()
{
    QMutexLocker lock(&worker->state.mutex);
    worker->state.requests.clear();
    // Open connections are not forgotten: with two still open, the next one accepted gives a count
    // of 1 and a peak of 3. The stalled count stays too, as it follows answers still held.
    worker->state.connections = 0;
    worker->state.peakOpen = 0;
}

void HttpTestServer::StopListening()
{
    CloseAll(false);
}

void HttpTestServer::CloseAll(bool leaveThread)
{
    Listener* listener = worker->listener.get();
    QMetaObject::invokeMethod(
        listener,
        [listener, leaveThread] {
            // Stops accepting first. Both steps run in one call on the server thread, so no new
            // connection can slip in between.
            listener->close();
            listener->CloseAll();
            if (leaveThread) {
                // Only the thread an object lives in may give it away, so this has to happen here.
                // Afterwards the listener gets no more queued calls.
                listener->moveToThread(nullptr);
            }
        },
        Qt::BlockingQueuedConnection);
}

void HttpTestServer::Listen()
{
    Listener* listener = worker->listener.get();
    const quint16 wanted = port;
    quint16 bound = 0;
    QMetaObject::invokeMethod(
        listener,
        [listener, wanted, &bound] {
            // Fails if the listener is still listening, so StopListening has to come first. The
            // reference to bound stays valid because the caller waits, and a 0 left in it reports
            // the failure.
            if (listener->listen(QHostAddress::LocalHost, wanted)) {
                bound = listener->serverPort();
            }
        },
        Qt::BlockingQueuedConnection);
    if (bound == 0) {
        throw std::runtime_error("the test server cannot listen on 127.0.0.1");
    }
    port = bound;
}

namespace {

TestTlsCertificate MakeCertificate(const QString& name)
{
    // Static, so the files behind certificatePath last until the process ends and are then
    // removed.
    static QTemporaryDir folder;
    const QString base = folder.path() + "/" + name;
    QProcess script;
    script.start("bash", {ZOLVA_TLS_CERTIFICATE_SCRIPT, base});
    // Covers a script that cannot start, runs longer than 60 seconds, crashes or reports an error.
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        throw std::runtime_error("making the test TLS certificate failed: " +
                                 script.readAllStandardError().toStdString());
    }
    TestTlsCertificate made;
    // The script gets a base path and must leave two files there: for "server", server.pem and
    // server.key.
    made.certificatePath = base + ".pem";
    QFile certificate(made.certificatePath);
    QFile key(base + ".key");
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the test TLS certificate is missing");
    }
    made.certificatePem = certificate.readAll();
    made.keyPem = key.readAll();
    return made;
}

} // namespace

const TestTlsCertificate& TestTlsCertificate::Get()
{
    // Made on first use, and by one thread even if several ask at once. If making it throws, the
    // next call tries again.
    static const TestTlsCertificate certificate = MakeCertificate("server");
    return certificate;
}

const TestTlsCertificate& TestTlsCertificate::Other()
{
    static const TestTlsCertificate certificate = MakeCertificate("other");
    return certificate;
}

} // namespace ZolvaInstaller::Testing
