/*
 * Saves a list of texts as the lines of a file and reads them back. Saving builds the whole
 * content in memory and hands it to an atomic file as one write followed by a commit. Loading
 * gathers the lines in a local list first and adds them to the object at the end. Failures leave
 * both methods as exceptions.
 */
#include "stowkeeper/utils/string_list.h"

#include "core/core_exception.h"
#include "core/io/atomic_file.h"
#include "core/io/io_exception.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace ZolvaInstaller::Core::Utils {

void StringList::SaveToFile(const QString& path) const
{
    if (QFileInfo::exists(path)) {
        Log::LogWarning(QString("%1: %2 exists. Will be overwritten.").arg("SaveToFile", path));
    }
    const QString folder = QFileInfo(path).absolutePath();
    IO::AtomicFile file(path);
    // The order of the tests matters: mkpath runs only when the folder is not there yet, and Open
    // only once the folder exists, so a folder that cannot be made ends here without an attempt to
    // open the file.
    if ((!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) || !file.Open()) {
        Log::LogWarning("Fail to create directory structure or open file: [{0}] {1}", path, file.GetErrorText());
        throw IO::IOException(QString("Unable to open file %1 for writing.").arg(path));
    }
    QByteArray content;
    for (const QString& entry : *this) {
        content += entry.toUtf8();
        content += '\n';
    }
    if (!file.Write(content.constData(), std::size_t(content.size())) || !file.Commit()) {
        throw IO::IOException(QString("Unable to write file %1: %2").arg(path, file.GetErrorText()));
    }
}

void StringList::LoadFromFile(const QString& path)
{
    if (path.isEmpty()) {
        throw ArgumentException(QString("%1: file path is not provided (empty).").arg("LoadFromFile"));
    }
    if (!QFileInfo::exists(path)) {
        throw IO::FileNotFoundException(QString("%1: File does not exist.").arg("LoadFromFile"), path);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw IO::IOException(QString("%1: unable to open %2 for reading.").arg("LoadFromFile", path));
    }
    QTextStream stream(&file);
    QStringList lines;
    QString line;
    while (stream.readLineInto(&line)) {
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    // readLineInto returns false at the end of the file and on a failed read alike, so only this
    // check tells them apart.
    if (file.error() != QFileDevice::NoError || stream.status() != QTextStream::Ok) {
        // A list read only in part would make its user forget entries.
        throw IO::IOException(QString("%1: unable to read %2: %3").arg("LoadFromFile", path, file.errorString()));
    }
    // Reached only after the error check, so a throw leaves the list as it was. Entries already
    // held stay, and loading the same file twice doubles them.
    append(lines);
}

} // namespace ZolvaInstaller::Core::Utils
