/*
 * Hands out a file's bytes only after the signed list of its folder has named the file and its
 * checksum has matched. Read first settles the name relative to the folder, then loads the list
 * and finds the entry, and only then opens the file through ReadBounded. Each failing step stores
 * a phrase in `refusal` and returns at once, so callers must test `refusal`: empty bytes alone may
 * just mean an empty file.
 */
#include "manifestloader/listed_file_content.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/utils/checksum_verification.h"
#include "datamodel/documents/file_list_manifest.h"
#include "manifestloader/manifest_loader.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller {

namespace {

// The file's bytes, at most `maxSize` of them; a refusal when it is missing,
// no regular file (a named pipe in its place blocks nothing), unreadable or
// larger.
QByteArray ReadBounded(const QString& path, qint64 maxSize, QString& refusal)
{
    // O_NONBLOCK lets the open of a named pipe return without waiting for a writer, and O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        refusal = errno == ENOENT
                      ? QStringLiteral("it does not exist")
                      : QStringLiteral("it cannot be opened (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    // This guard is the one owner of the descriptor. The QFile below is opened with
    // DontCloseHandle so that it is not closed twice.
    const auto closeFile = qScopeGuard([descriptor] { ::close(descriptor); });
    struct stat status;
    // Asking the descriptor, not the path, ties the answer to the file that is read, even if the
    // path is replaced in between.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        refusal = QStringLiteral("it is not a regular file");
        return {};
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        refusal = QStringLiteral("it cannot be read");
        return {};
    }
    // The one extra byte reveals a file that is too large without reading it whole: with a limit
    // of 100, a 5000-byte file yields 101 bytes and is refused, while one of exactly 100 passes.
    const QByteArray bytes = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        refusal = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
        return {};
    }
    if (bytes.size() > maxSize) {
        refusal = QStringLiteral("it is larger than %1 bytes").arg(maxSize);
        return {};
    }
    return bytes;
}

} // namespace

ListedFileContent ListedFileContent::Read(const QString& folder, const QString& path, qint64 maxSize)
{
    ListedFileContent result;
    const QString listPath = Core::IO::JoinPath(folder, Core::fileListManifestFileName);
    // For the folder "/opt/app", "/opt/app/tr/de.qm" becomes "tr/de.qm", whereas "/opt/other/x"
    // becomes "../other/x" and is refused.
    const QString name = QDir::cleanPath(QDir(folder).relativeFilePath(path));
    if (folder.isEmpty() || name.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(name)) {
        result.refusal = QStringLiteral("it does not lie inside the folder '%1' of the signed file list").arg(folder);
        return result;
    }
    std::unique_ptr<DataModel::FileListManifest> list;
    try {
        list = ManifestLoader::FromFileChecked<DataModel::FileListManifest>(listPath);
    } catch (const Core::CoreException& exception) {
        result.refusal =
            QStringLiteral("the signed file list '%1' cannot be used (%2)").arg(listPath, exception.GetReason());
        return result;
    }
    // The names of this list are the files' paths below its folder, as the
    // self-removal takes them; a list that maps folders elsewhere does not
    // vouch for a file here.
    const QList<DataModel::File> files = list->GetFiles();
    // Listed names are cleaned like the requested one, so "./tr/de.qm" matches "tr/de.qm". Of
    // repeated entries the first counts.
    const auto entry = std::find_if(files.cbegin(), files.cend(), [&](const DataModel::File& file) {
        return QDir::cleanPath(file.GetFileName()) == name;
    });
    if (entry == files.cend() || !list->GetFolderMapping().isEmpty()) {
        result.refusal = QStringLiteral("the signed file list '%1' does not name it").arg(listPath);
        return result;
    }
    if (entry->GetCheckSums().isEmpty()) {
        result.refusal = QStringLiteral("the signed file list '%1' names it without a checksum").arg(listPath);
        return result;
    }
    QByteArray bytes = ReadBounded(path, maxSize, result.refusal);
    // The refusal is tested instead of the bytes, since an empty file is a valid result.
    if (!result.refusal.isEmpty()) {
        return result;
    }
    if (!Core::Utils::VerifyContentChecksum(bytes, path, entry->GetCheckSums())) {
        result.refusal =
            QStringLiteral("its content does not match its checksum in the signed file list '%1'").arg(listPath);
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

} // namespace ZolvaInstaller
