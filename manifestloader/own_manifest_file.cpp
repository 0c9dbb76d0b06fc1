#include "manifestloader/own_manifest_file.h"

#include "core/log/log.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;

namespace {

// Copies kept at most; beyond them the file stays where it is (and is
// reported), since something keeps breaking it.
constexpr int maxKeptCopies = 1000;

} // namespace

bool OwnManifestFile::Exists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString OwnManifestFile::KeepAside(const QString& path, const QString& reason, const QString& tag)
{
    // One line: the reason may span several.
    const QString why = QString(reason).replace(u'\n', u' ');
    QString kept = path + u".corrupt"_s;
    for (int number = 1; Exists(kept) && number <= maxKeptCopies; ++number) {
        kept = path + u".corrupt."_s + QString::number(number);
    }
    // Not QFile::rename: it would copy and remove where a rename fails.
    QString error;
    if (Exists(kept)) {
        error = u"no free name"_s;
    } else if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!error.isEmpty()) {
        Core::Log::LogError(
            u"%1 Manifest file '%2' cannot be read (%3) and cannot be kept aside: %4"_s.arg(tag, path, why, error));
        return QString();
    }
    Core::Log::LogError(u"%1 Manifest file '%2' cannot be read (%3); it is kept as '%4'"_s.arg(tag, path, why, kept));
    return kept;
}

} // namespace ZolvaInstaller
