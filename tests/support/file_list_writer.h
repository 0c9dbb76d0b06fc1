#pragma once

#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include <string>

namespace ZolvaInstaller::Testing {

// Writes "filelist.json" naming `files` (with the folder mapping) into
// `folder` and signs it with the test PKI's `signer`. As a shipped list does,
// it gives the SHA-256 of each named file that is there.
inline void WriteFileList(const QString& folder, const QStringList& files, const QMap<QString, QString>& mapping,
                          const std::string& signer = "signer")
{
    QJsonObject list{{"id", "zolva.installer.filelist"}, {"version", "1.0"}, {"type", "filelistmanifest"}};
    QJsonArray entries;
    for (const QString& file : files) {
        QJsonObject entry{{"fileName", file}};
        QFile listed(folder + "/" + file);
        if (listed.open(QIODevice::ReadOnly)) {
            entry.insert("sha256", QString::fromLatin1(
                                       QCryptographicHash::hash(listed.readAll(), QCryptographicHash::Sha256).toHex()));
        }
        entries.append(entry);
    }
    list.insert("files", entries);
    QJsonObject folders;
    for (auto entry = mapping.cbegin(); entry != mapping.cend(); ++entry) {
        folders.insert(entry.key(), entry.value());
    }
    list.insert("folderMapping", folders);
    const QString path = folder + "/filelist.json";
    WriteFileAt(path, QJsonDocument(list).toJson());
    SignFile(path, signer);
}

} // namespace ZolvaInstaller::Testing
