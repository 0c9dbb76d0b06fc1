#pragma once

#include "core/core_constants.h"
#include "datamodel/payload/payload.h"
#include "metavariables/meta_variables_manager.h"

#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QVariant>

namespace ZolvaInstaller::Testing {

// A component's payload folder in a temporary tree, the payload list that
// describes it and a manager whose "Payload" variable names the folder.
class PayloadFixture {
public:
    PayloadFixture() : folder(tree.MakeDir("payload")) { manager.SetVariable(Core::payloadVariableName, folder); }

    // Writes a payload file (executable) and lists it with its SHA-256.
    QString AddPayload(const QString& name, const QByteArray& content)
    {
        const QString path = WriteProgram("payload/" + name, content);
        List(name, content);
        return path;
    }
    // Lists a payload under `name` with the SHA-256 of `content`, whatever
    // the folder holds.
    void List(const QString& name, const QByteArray& content)
    {
        DataModel::Payload payload;
        payload.SetFileName(name);
        DataModel::CheckSum sum;
        sum.SetValue(QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
        payload.PushBackCheckSum(sum);
        payloads.append(payload);
    }
    // Writes an executable file anywhere in the tree, listed nowhere.
    QString WriteProgram(const QString& relative, const QByteArray& content) const
    {
        const QString path = tree.WriteFile(relative, content);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    TempTree tree;
    QString folder;
    QList<DataModel::Payload> payloads;
    MetaVariables::MetaVariablesManager manager;
};

// "name=type:value" for every pair, sorted, so that a value's type is
// compared along with its text.
inline QStringList Describe(const QHash<QString, QVariant>& values)
{
    QStringList lines;
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        lines.append(QString("%1=%2:%3").arg(value.key(), QString::fromLatin1(value->typeName()), value->toString()));
    }
    lines.sort();
    return lines;
}

} // namespace ZolvaInstaller::Testing
