/*
 * Turns state manifests into text that can be compared between runs, one file at a time or a whole
 * folder tree. Parsing and writing the JSON again also evens out spacing and key order.
 */
#include "tests/support/recorded_state.h"

#include "tests/support/temp_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace ZolvaInstaller::Testing {

QString RecordedStateOf(const QString& stateManifest)
{
    if (!QFileInfo::exists(stateManifest)) {
        return {};
    }
    const QByteArray text = ReadFile(stateManifest);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject()) {
        return QString::fromUtf8(text);
    }
    QJsonObject state = document.object();
    state.remove("installDate");
    state.remove("modifyDate");
    QJsonObject settings = state.value("settings").toObject();
    settings.remove("userLogFilePath");
    // A missing key reads as an empty object, which must not be added to a manifest that has no
    // settings.
    if (state.contains("settings")) {
        state.insert("settings", settings);
    }
    return QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

QMap<QString, QString> RecordedStatesBelow(const QString& folder)
{
    QMap<QString, QString> states;
    // Hidden makes the search enter folders whose names begin with a dot as well.
    QDirIterator files(folder, {"state.json"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        states.insert(QDir(folder).relativeFilePath(file), RecordedStateOf(file));
    }
    return states;
}

} // namespace ZolvaInstaller::Testing
