#pragma once

#include "datamodel/payload/payload.h"

#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QFile>

namespace ZolvaInstaller::Testing {

// A component's payload folder and the payload list that describes it.
class PayloadFolder {
public:
    PayloadFolder() : folder(tree.MakeDir("payload")) {}

    // Writes a payload file and lists it with its SHA-256.
    QString Add(const QString& name, const QByteArray& content, bool executable = false)
    {
        const QString path = Write(name, content, executable);
        List(name, content);
        return path;
    }
    // A shell script payload.
    QString AddScript(const QString& name, const QByteArray& body) { return Add(name, "#!/bin/sh\n" + body, true); }
    // Writes a file into the folder without listing it.
    QString Write(const QString& name, const QByteArray& content, bool executable = false) const
    {
        const QString path = tree.WriteFile("payload/" + name, content);
        if (executable) {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return path;
    }
    // Lists a payload with the SHA-256 of `content`, whatever the folder holds.
    void List(const QString& name, const QByteArray& content)
    {
        DataModel::Payload payload;
        payload.SetFileName(name);
        DataModel::CheckSum sum;
        sum.SetValue(QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
        payload.PushBackCheckSum(sum);
        payloads.append(payload);
    }

    TempTree tree;
    QString folder;
    QList<DataModel::Payload> payloads;
};

} // namespace ZolvaInstaller::Testing
