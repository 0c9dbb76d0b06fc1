#include "datamodel/documents/document_date_p.h"

#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

QDateTime ParseDocumentDate(const QString& text, const char* reason)
{
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    TextFormat::Require(date.isValid(), reason, text);
    return date;
}

QString DocumentDateText(const QDateTime& date)
{
    return date.toString(Qt::ISODate);
}

} // namespace ZolvaInstaller::DataModel
