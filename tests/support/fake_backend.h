#pragma once

// The test side of the fake back end (fake_backend.cpp): where its record and
// control files are, and a reader of the record. A test copies the program
// into a folder of its own (so it can change or hash it), points the two
// environment variables at files there and reads back one FakeBackendRun per
// start of the program.

#include "tests/support/environment_guard.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ZolvaInstaller::Testing {

// What one run of the fake back end was given.
struct FakeBackendRun {
    qint64 pid = 0;
    QString workingFolder;
    std::optional<QString> httpProxy; // nullopt: the variable was not set
    std::optional<QString> httpsProxy;
    QStringList arguments;
};

// The files of one test's fake back end, and the two environment variables
// that name them (set for the life of the object).
class FakeBackendFiles {
public:
    explicit FakeBackendFiles(const QString& folder)
        : recordPath(folder + "/fake-backend.record"), controlPath(folder + "/fake-backend.control")
    {
        environment.Set("ZOLVA_FAKE_BACKEND_RECORD", QFile::encodeName(recordPath));
        environment.Set("ZOLVA_FAKE_BACKEND_CONTROL", QFile::encodeName(controlPath));
    }

    // Replaces the commands that the next runs carry out ("exit 3",
    // "sleep 50\nprint text\nsignal 9", ...).
    bool SetControl(const QString& commands) const
    {
        QFile file(controlPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        return file.write(commands.toUtf8() + "\n") >= 0;
    }

    bool HasRecord() const { return QFile::exists(recordPath); }

    // Every run recorded so far, oldest first; empty without a record file.
    QList<FakeBackendRun> Runs() const
    {
        QList<FakeBackendRun> runs;
        QFile file(recordPath);
        if (!file.open(QIODevice::ReadOnly)) {
            return runs;
        }
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = Unescaped(QString::fromUtf8(raw));
            const qsizetype blank = line.indexOf(' ');
            const QString kind = line.left(blank);
            const QString value = blank < 0 ? QString() : line.mid(blank + 1);
            if (kind == "run") {
                runs.append(FakeBackendRun{});
                runs.last().pid = value.toLongLong();
            } else if (runs.isEmpty()) {
                continue;
            } else if (kind == "cwd") {
                runs.last().workingFolder = value;
            } else if (kind == "arg") {
                runs.last().arguments.append(value);
            } else if (kind == "env" || kind == "unset") {
                const QString name = value.section('=', 0, 0);
                const std::optional<QString> content =
                    kind == "env" ? std::optional<QString>(value.section('=', 1)) : std::nullopt;
                (name == "http_proxy" ? runs.last().httpProxy : runs.last().httpsProxy) = content;
            }
        }
        return runs;
    }

    const QString recordPath;
    const QString controlPath;

private:
    static QString Unescaped(const QString& text)
    {
        QString plain;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                ++i;
                plain += text[i] == 'n' ? QChar('\n') : text[i];
            } else {
                plain += text[i];
            }
        }
        return plain;
    }

    EnvironmentGuard environment;
};

} // namespace ZolvaInstaller::Testing
