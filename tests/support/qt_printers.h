/*
 * Prints Qt strings, byte arrays, lists and maps as text in test messages; GoogleTest finds these
 * overloads by argument-dependent lookup, so they stand in the global namespace, as the Qt types
 * do.
 */
#pragma once

// Readable GoogleTest output for Qt values; included into every test source.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QByteArray& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QStringList& value, std::ostream* out)
{
    *out << "{";
    // An empty list gives "{ }"; a and b give { "a", "b" }.
    for (qsizetype i = 0; i < value.size(); ++i) {
        *out << (i ? ", " : " ") << '"' << value[i].toStdString() << '"';
    }
    *out << " }";
}

inline void PrintTo(const QMap<QString, QString>& value, std::ostream* out)
{
    *out << "{";
    for (auto it = value.cbegin(); it != value.cend(); ++it) {
        *out << "\n  " << it.key().toStdString() << ": " << it.value().toStdString();
    }
    *out << " }";
}
