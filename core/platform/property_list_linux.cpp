/*
 * Walks the XML once as a stream, without building a tree: the root must be plist and its first
 * child dict, whose keys and values are then taken in turn until the wanted key appears.
 */
#include "core/platform/property_list.h"

#include <QFile>
#include <QXmlStreamReader>

namespace ZolvaInstaller::Core::Platform {

namespace {

constexpr qint64 largestPropertyList = 16 * 1024 * 1024;

} // namespace

std::optional<QString> ReadPropertyListString(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestPropertyList) {
        return std::nullopt;
    }
    // The reader resolves no external entities and limits entity expansion.
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement() ||
        xml.name() != u"dict") {
        return std::nullopt;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key") {
            xml.skipCurrentElement(); // a value whose key did not match
            continue;
        }
        const QString name = xml.readElementText();
        // Reading the key's text leaves the reader on its end tag, so the next start element is
        // its value; a dictionary that ends there gives nothing.
        if (xml.hasError() || !xml.readNextStartElement()) {
            return std::nullopt;
        }
        if (name != key) {
            // Skips the value with all its contents, so a key inside a nested dictionary never
            // matches.
            xml.skipCurrentElement();
            continue;
        }
        if (xml.name() != u"string") {
            return std::nullopt;
        }
        const QString value = xml.readElementText();
        if (xml.hasError()) {
            return std::nullopt;
        }
        return value;
    }
    return std::nullopt;
}

} // namespace ZolvaInstaller::Core::Platform
