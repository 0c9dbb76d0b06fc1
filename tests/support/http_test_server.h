#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace ZolvaInstaller::Testing {

// One request as the test server received it.
struct HttpRequestRecord {
    QByteArray method;
    QByteArray target; // path and query as sent
    QByteArray version;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray Header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

// A way for the server to misbehave on the requests it matches.
struct HttpFault {
    enum class Kind {
        Status,             // answer `status` with a short text body
        IgnoreRange,        // answer 200 with the whole content although a range was asked for
        ShortRange,         // a well-formed 206 whose body (and Content-Length) has only `bytes` bytes
        WrongRange,         // a 206 whose Content-Range is shifted by `bytes` from the range asked for
        DropAfter,          // the normal headers, `bytes` bytes of the body, then the connection closes
        StallBeforeHeaders, // nothing for `milliseconds` (0: until the client gives up), then the answer
        StallAfter,         // the headers and `bytes` bytes, nothing for `milliseconds` (0: for good), the rest
        NoContentLength,    // the normal answer without a Content-Length header (the connection closes after it)
        WholeWithoutLength, // 200 with the whole content, no Content-Length (the connection closes after it)
        Drip,               // the headers, then the body `bytes` bytes at a time, one piece every `milliseconds`
        Redirect,           // answer `status` (a 3xx) with "Location: `location`" and a short text body
    };

    Kind kind = Kind::Status;
    int status = 500;
    qint64 bytes = 0;
    int milliseconds = 0;
    QByteArray method;      // only requests of this method; empty for any
    qint64 rangeStart = -1; // only range requests that start here; -1 for any request
    int times = -1;         // how many requests it spoils; -1 for all
    QByteArray location;    // Redirect: where to

    static HttpFault Make(Kind kind, qint64 bytes = 0, int milliseconds = 0)
    {
        HttpFault fault;
        fault.kind = kind;
        fault.bytes = bytes;
        fault.milliseconds = milliseconds;
        return fault;
    }
    static HttpFault WithStatus(int status)
    {
        HttpFault fault;
        fault.status = status;
        return fault;
    }
    static HttpFault RedirectTo(const QByteArray& location, int status = 302)
    {
        HttpFault fault;
        fault.kind = Kind::Redirect;
        fault.status = status;
        fault.location = location;
        return fault;
    }
    HttpFault ForMethod(const QByteArray& only) const
    {
        HttpFault copy = *this;
        copy.method = only;
        return copy;
    }
    HttpFault ForRangeAt(qint64 start) const
    {
        HttpFault copy = *this;
        copy.rangeStart = start;
        return copy;
    }
    HttpFault Times(int count) const
    {
        HttpFault copy = *this;
        copy.times = count;
        return copy;
    }
};

// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that runs
// on a thread of its own and serves generated content: GET with single byte
// ranges, HEAD and POST, on persistent connections. It records every request
// and can misbehave on demand (HttpFault). With a certificate and key it
// speaks HTTPS. Everything stops with the object.
class HttpTestServer {
public:
    struct Tls {
        QByteArray certificatePem;
        QByteArray keyPem;
    };

    HttpTestServer();
    explicit HttpTestServer(const Tls& tls);
    ~HttpTestServer();

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    quint16 Port() const { return port; }
    bool IsTls() const { return tls; }
    // "http(s)://127.0.0.1:<port>" followed by `path`.
    QString Url(const QString& path) const;

    // Serves `content` at `path` (GET, HEAD and POST; also to a request
    // that names its target whole, as one to a proxy does, whatever the
    // host, so that the server can stand for a proxy). Every answer names
    // the version served with an ETag and a Last-Modified date (both change
    // with every Serve of the path); a range GET whose If-Range names
    // another version gets the whole file (200).
    void Serve(const QByteArray& path, const QByteArray& content);
    // Serves `content` at `path` once `requests` more GETs of it have been
    // answered, as if the file changed on the server right then.
    void ServeAfter(const QByteArray& path, int requests, const QByteArray& content);
    // Which validators the answers carry (both by default), and whether
    // If-Range is honoured (by default) or ignored, as some servers do.
    void SetValidators(bool etag, bool lastModified, bool honourIfRange = true);
    // ETags marked weak ("W/"), which never match an If-Range.
    void SetWeakETags(bool weak);
    // Adds a fault for `path`; faults are tried in the order they were added.
    void AddFault(const QByteArray& path, const HttpFault& fault);
    void ClearFaults();

    // The answers held now by a stall without an end (StallBeforeHeaders or
    // StallAfter with 0 ms), and their release: each goes on as if its
    // stall had ended.
    int StalledCount() const;
    void ReleaseStalls();

    QList<HttpRequestRecord> Requests() const;
    QList<HttpRequestRecord> Requests(const QByteArray& method) const;
    // Connections accepted, and the most open at once (a connection the
    // client has closed no longer counts, whether or not the server has
    // noticed yet); both start again with ClearRequests.
    int ConnectionCount() const;
    int PeakOpenConnections() const;
    void ClearRequests();

    // Closes the listening socket (new connections are refused) and every
    // open connection; Listen() opens the same port again.
    void StopListening();
    void Listen();

    class Worker;

private:
    void Start();
    void CloseAll(bool leaveThread);

    bool tls = false;
    quint16 port = 0;
    std::unique_ptr<Worker> worker;
    struct Runner;
    std::unique_ptr<Runner> runner;
};

// A self-signed certificate for 127.0.0.1, made by the openssl command-line
// tool (tests/support/make_tls_certificate.sh) once per test process.
struct TestTlsCertificate {
    QByteArray certificatePem;
    QByteArray keyPem;
    QString certificatePath;

    static const TestTlsCertificate& Get();
    // A second, unrelated one.
    static const TestTlsCertificate& Other();
};

} // namespace ZolvaInstaller::Testing
