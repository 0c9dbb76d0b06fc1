#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>
#include <string_view>

namespace ZolvaInstaller::Core::Json {

// A key's UTF-8 form up to its first NUL character, which is what member
// look-ups compare with the members' names. Short ASCII keys, the usual
// ones, are converted without allocating.
class KeyBytes {
public:
    explicit KeyBytes(const QString& key)
    {
        if (key.size() <= qsizetype(sizeof(local)) && ConvertAscii(key)) {
            return;
        }
        converted = key.toUtf8();
        text = std::string_view(converted.constData(), std::strlen(converted.constData()));
    }
    KeyBytes(const KeyBytes&) = delete;
    KeyBytes& operator=(const KeyBytes&) = delete;

    std::string_view Text() const { return text; }

private:
    bool ConvertAscii(const QString& key)
    {
        size_t length = 0;
        for (const QChar c : key) {
            if (c.unicode() == 0) {
                break;
            }
            if (c.unicode() >= 0x80) {
                return false;
            }
            local[length++] = char(c.unicode());
        }
        text = std::string_view(local, length);
        return true;
    }

    char local[64];
    QByteArray converted;
    std::string_view text;
};

} // namespace ZolvaInstaller::Core::Json
