#pragma once

#include <QMap>
#include <QString>

namespace ZolvaInstaller::Testing {

// What a state manifest records, as compact JSON text, without what differs
// between two runs that leave the same installation: the dates of the
// writing ("installDate", "modifyDate") and the place of the user log copy
// ("userLogFilePath" among the settings), which names the log of the run
// that wrote it (a run killed before it copied its log names a copy that
// was never made, and no later run can make it). Empty for a missing file;
// the file's text as it is for one that is not a JSON object.
QString RecordedStateOf(const QString& stateManifest);

// RecordedStateOf of every state manifest ("state.json") below the folder,
// by its path relative to the folder.
QMap<QString, QString> RecordedStatesBelow(const QString& folder);

} // namespace ZolvaInstaller::Testing
