#pragma once

#include <QDateTime>
#include <QString>

namespace ZolvaInstaller::DataModel {

// An ISO 8601 date-time from a document. Throws Core::LogicErrorException
// with `reason` followed by the text when the text is none, so that the
// field being set keeps its earlier date.
QDateTime ParseDocumentDate(const QString& text, const char* reason);

// The ISO 8601 text of a date-time; empty for a null one.
QString DocumentDateText(const QDateTime& date);

} // namespace ZolvaInstaller::DataModel
