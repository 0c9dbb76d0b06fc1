#include "datamodel/documents/document_date_p.h"

#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

QDateTime ParseDocumentDate(const QString& text, const char* reason)
{
    // Qt's ISO reader takes any character between year, month and day
    // ("2023/05/01" too); ISO 8601 has '-' there.
    const bool dashes = text.size() >= 10 && text[4] == u'-' && text[7] == u'-';
    const QDateTime date = dashes ? QDateTime::fromString(text, Qt::ISODate) : QDateTime();
    TextFormat::Require(date.isValid(), reason, text);
    return date;
}

QString DocumentDateText(const QDateTime& date)
{
    return date.toString(Qt::ISODate);
}

} // namespace ZolvaInstaller::DataModel
