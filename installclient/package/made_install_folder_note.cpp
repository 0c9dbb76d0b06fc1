/*
 * Keeps a one-line file naming the installation folder that an install made. Record writes it and
 * Names compares it with a folder; both sides pass through the same path cleaning, so spelling
 * differences do not matter. The object holds only the cache folder and reads the file anew on
 * each call, so runs share state through the disk alone. With an empty cache folder Record fails,
 * Read finds nothing and Forget does nothing.
 */
#include "installclient/package/made_install_folder_note.h"

#include "core/io/atomic_file.h"
#include "core/io/durable_writes.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/own_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

const QString MadeInstallFolderNote::fileName = QStringLiteral("installFolderMade.txt");
const QString MadeInstallFolderNote::chosenFolderVariableName = QStringLiteral("InstallDirMadeByChooser");

namespace {

// The largest note read: a path and a line end.
constexpr qint64 maxNoteSize = 64 * 1024;

// "/opt/app/" and "/opt/x/../app" both become "/opt/app". The work is on the text alone, so links
// are not followed.
QString Clean(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

MadeInstallFolderNote::MadeInstallFolderNote(const QString& productCacheFolder) : folder(productCacheFolder) {}

QString MadeInstallFolderNote::Path() const
{
    return Core::IO::JoinPath(folder, fileName);
}

bool MadeInstallFolderNote::Record(const QString& installDir) const
{
    const auto fail = [&](const QString& reason) {
        Log::LogWarning(QString("The note that the installation folder '%1' is made by the install is not written "
                                "to '%2': %3. The folder will stay after the product's removal.")
                            .arg(installDir, Path(), reason));
        return false;
    };
    if (folder.isEmpty() || installDir.isEmpty()) {
        return fail("no folder is named");
    }
    Core::IO::DurableWrites durable;
    // Comes before mkpath, while the folders still missing can be told from those already there.
    durable.NoteFoldersMadeFor(folder);
    if (!QDir().mkpath(folder)) {
        return fail("the folder cannot be made");
    }
    Core::IO::AtomicFile note(Path());
    const QByteArray text = QFile::encodeName(Clean(installDir)) + '\n';
    // The chain stops at the first step that fails, so a partly written text is never committed.
    if (!note.Open() || !note.Write(text.constData(), std::size_t(text.size())) || !note.Commit()) {
        return fail(note.GetErrorText());
    }
    // The note's own folder, when made here, reaches the disk with its entry.
    durable.Commit();
    Log::LogInfo(QString("Noted in '%1' that the install makes the installation folder '%2'.").arg(Path(), installDir));
    return true;
}

QString MadeInstallFolderNote::Read() const
{
    const QString path = Path();
    if (folder.isEmpty() || !QFileInfo(path).isFile()) {
        return {};
    }
    // Only a note that root or this user wrote is believed: it decides
    // whether a folder is deleted.
    if (const QString refusal = Core::Utils::OwnFileRefusal(path); !refusal.isEmpty()) {
        Log::LogWarning(QString("The note '%1' is not read: %2.").arg(path, refusal));
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray text = file.read(maxNoteSize).trimmed();
    // trimmed() has taken off the line end that Record wrote, so a newline still inside means
    // several lines: "/opt/app\n" is accepted, "/a\n/b\n" is not.
    if (text.isEmpty() || text.contains('\n')) {
        return {};
    }
    const QString named = QFile::decodeName(text);
    // A relative path would depend on the current folder, so it counts as no note.
    return QDir::isAbsolutePath(named) ? QDir::cleanPath(named) : QString();
}

bool MadeInstallFolderNote::Names(const QString& installDir) const
{
    const QString named = Read();
    // Without the first test a missing note would match an empty `installDir`.
    return !named.isEmpty() && named == Clean(installDir);
}

void MadeInstallFolderNote::Forget(bool removeEmptyFolder) const
{
    if (folder.isEmpty()) {
        return;
    }
    if (QFile::remove(Path())) {
        Log::LogInfo(QString("Removed the note '%1'.").arg(Path()));
    }
    // Has to come before the test for emptiness, or an abandoned temporary copy would keep the
    // folder.
    RemoveAbandonedWrites();
    if (removeEmptyFolder && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // rmdir takes only an empty folder, so an entry that appears after the test above is not
        // lost.
        QDir().rmdir(folder);
    }
}

void MadeInstallFolderNote::RemoveAbandonedWrites() const
{
    if (!folder.isEmpty()) {
        Core::IO::AtomicFile::RemoveAbandonedTemporaries(Path());
    }
}

} // namespace ZolvaInstaller::InstallClient
