// zolva_fetch: downloads URLs into a folder with the download manager.
//
//   zolva_fetch <output-folder> [--list <file>] [--attempts <n>] [--timeout <ms>]
//               [--pace <bytes>/<ms>] [--deadline <ms>] [--single] [URL...]
//
// Each URL is saved under the last segment of its path; a list file holds one
// URL per line; --attempts sets how often a failed batch is tried again (2). --timeout is how long a range
// request may go without data; --pace and --deadline are the bounds of every file (TransferBounds). --single
// fetches the one URL as a single file instead of a batch. Prints one line per finished file and the batch
// result, and exits with 0 when every file arrived, 1 when the batch failed, 3 for a wrong command line.
#include "downloadmanager/download_manager.h"
#include "downloadmanager/reply_jobs_download.h"
#include "downloadmanager/reply_request_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QUrl>

#include <cstdio>

using namespace ZolvaInstaller::Core::DownloadManager;

namespace {

// Waits for `handle` (a single file's or a batch's) to finish, prints its
// result after `label` and gives the exit code.
template <class Handle> int Outcome(Handle* handle, const char* label)
{
    QEventLoop loop;
    NetResponse result;
    QObject::connect(handle, &Handle::finished, [&](NetResponse response) {
        result = response;
        loop.quit();
    });
    loop.exec();
    delete handle;
    std::printf("%s %s\n", label, qPrintable(ResponseCodeName(result.code)));
    return result.code == RC_OK ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: zolva_fetch <output-folder> [--list <file>] [--attempts <n>] [URL...]\n");
        return 3;
    }
    const QString folder = arguments.takeFirst();
    QStringList urls;
    int attempts = 2;
    int timeoutMs = 0;
    bool single = false;
    TransferBounds bounds;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == "--list") {
            if (arguments.isEmpty()) {
                std::fprintf(stderr, "--list needs a file\n");
                return 3;
            }
            QFile list(arguments.takeFirst());
            if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(list.fileName()));
                return 3;
            }
            for (const QByteArray& line : list.readAll().split('\n')) {
                if (!line.trimmed().isEmpty()) {
                    urls.append(QString::fromUtf8(line.trimmed()));
                }
            }
        } else if (argument == "--attempts") {
            bool ok = false;
            attempts = arguments.isEmpty() ? -1 : arguments.takeFirst().toInt(&ok);
            if (!ok || attempts < 0 || attempts > 10) {
                std::fprintf(stderr, "--attempts needs a number from 0 to 10\n");
                return 3;
            }
        } else if (argument == "--timeout" || argument == "--deadline") {
            bool ok = false;
            const int milliseconds = arguments.isEmpty() ? -1 : arguments.takeFirst().toInt(&ok);
            if (!ok || milliseconds <= 0) {
                std::fprintf(stderr, "%s needs a number of milliseconds\n", qPrintable(argument));
                return 3;
            }
            (argument == "--timeout" ? timeoutMs : bounds.deadlineMs) = milliseconds;
        } else if (argument == "--pace") {
            const QStringList pace = arguments.isEmpty() ? QStringList() : arguments.takeFirst().split('/');
            bool bytesOk = false;
            bool windowOk = false;
            bounds.minimumBytes = pace.size() == 2 ? pace[0].toLongLong(&bytesOk) : 0;
            bounds.windowMs = pace.size() == 2 ? pace[1].toInt(&windowOk) : 0;
            if (!bytesOk || !windowOk || !bounds.LimitsPace()) {
                std::fprintf(stderr, "--pace needs <bytes>/<milliseconds>\n");
                return 3;
            }
        } else if (argument == "--single") {
            single = true;
        } else {
            urls.append(argument);
        }
    }

    QList<Job> jobs;
    for (const QString& url : urls) {
        const QString name = QUrl(url).fileName();
        if (name.isEmpty()) {
            std::fprintf(stderr, "no file name in %s\n", qPrintable(url));
            return 3;
        }
        jobs.append(Job{url, QDir(folder).absoluteFilePath(name), bounds});
    }

    DownloadManager manager;
    manager.SetDownloadRetryAttempts(qint8(attempts));
    if (timeoutMs > 0) {
        manager.SetTransferTimeout(timeoutMs);
    }
    if (single && jobs.size() != 1) {
        std::fprintf(stderr, "--single needs one URL\n");
        return 3;
    }
    if (single) {
        return Outcome(manager.GetFileAsync(jobs.first(), true), "file");
    }
    ReplyJobsDownload* handle = manager.GetFilesAsync(jobs);
    QObject::connect(handle, &ReplyJobsDownload::onJobComplete, [](Job job, NetResponse response) {
        std::printf("%s %s\n", qPrintable(ResponseCodeName(response.code)), qPrintable(job.path));
    });
    return Outcome(handle, "batch");
}
