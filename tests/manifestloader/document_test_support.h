#pragma once

#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace ZolvaInstaller::Testing {

// A JSON object's members in order: the key and the value as JSON text.
using Members = QList<std::pair<QString, QString>>;

// The object written from its members, leaving out the member named
// `omitted`.
inline QString ObjectText(const Members& members, const QString& omitted = {})
{
    QStringList texts;
    for (const auto& [key, value] : members) {
        if (key != omitted) {
            texts.append(QString("\"%1\": %2").arg(key, value));
        }
    }
    return "{" + texts.join(", ") + "}";
}

// The same members with `extra` appended.
inline Members With(Members members, const Members& extra)
{
    members.append(extra);
    return members;
}

// The texts of a list of values, taken with `get`.
template <class List, class Get> QStringList Each(const List& items, Get get)
{
    QStringList texts;
    for (const auto& item : items) {
        texts.append(get(item));
    }
    return texts;
}

// A test of whole documents, with the main log open to read the data
// model's warnings and the converters' info lines.
class DocumentTest : public MainLogTest {
protected:
    QStringList Warnings() const
    {
        QStringList warnings;
        for (const QString& line : LogLines(logPath)) {
            if (line.contains(" : WARNING : ")) {
                warnings.append(line.section(" : WARNING : ", 1));
            }
        }
        return warnings;
    }
};

} // namespace ZolvaInstaller::Testing
