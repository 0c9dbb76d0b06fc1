#pragma once

#include <QUrl>

class QNetworkReply;
class QNetworkRequest;

namespace ZolvaInstaller::Core::DownloadManager {

// Where an answer that redirects leads, for the requests that follow their
// redirects themselves. The network layer's own following sends a request
// again now and then: once an answer redirects, the part of it that made the
// request may still be there when the next request starts, and it starts
// too, so the address asked for is asked for twice and two chains of
// redirects run at once. A request marked with FollowedByUs() gets the
// redirect as its answer instead; Of() tells what to do with it.
class RedirectStep {
public:
    // The most redirects followed for one request; the next one makes it a
    // loop.
    static constexpr int maxRedirects = 50;

    enum class Kind {
        None,     // no redirect: the answer is the file's (or its failure)
        Follow,   // ask `target` next
        Loop,     // the redirects went on past maxRedirects
        Insecure, // from https to http, which is never followed
    };

    // The step after `transfer`, which ended after `followed` redirects of
    // its request. A 301, 302, 303, 307 or 308 with a Location (relative to
    // the transfer's address) to an http or https address redirects;
    // without one it is an answer like any other status.
    static RedirectStep Of(const QNetworkReply& transfer, int followed);
    // Marks `request` as one whose redirects its maker follows.
    static void FollowedByUs(QNetworkRequest& request);
    // Whether the transfer's answer redirects (its body is not the file's).
    static bool Redirects(const QNetworkReply& transfer);

    Kind kind = Kind::None;
    QUrl target;
};

} // namespace ZolvaInstaller::Core::DownloadManager
