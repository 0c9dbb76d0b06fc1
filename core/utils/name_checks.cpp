/*
 * Finds control characters and invalid UTF-8 in names, and makes such names showable on one line.
 * The byte form of ShownName returns a name with neither as it is; otherwise it walks the bytes,
 * copying each complete sequence and escaping what is left. The QString form takes the same path
 * through UTF-8 once it finds a control character.
 */
#include "core/utils/name_checks.h"

#include <QStringDecoder>

#include <algorithm>

namespace ZolvaInstaller::Core::Utils {

namespace {

bool IsControl(uint code)
{
    return code < 0x20 || code == 0x7F;
}

QString Escaped(uint byte)
{
    switch (byte) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        return QString("\\x%1").arg(byte, 2, 16, QChar('0'));
    }
}

// The length of the UTF-8 sequence that starts at `at`, 0 when none does.
qsizetype SequenceLength(const QByteArray& text, qsizetype at)
{
    const uchar lead = uchar(text[at]);
    // The lead byte only gives the expected length. IsUtf8 then judges the whole slice, so an
    // overlong form or a wrong continuation byte yields 0 too.
    const qsizetype length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                             : (lead & 0xF8) == 0xF0 ? 4
                                                                     : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    return IsUtf8(text.mid(at, length)) ? length : 0;
}

}  // namespace

bool HasControlCharacters(const QByteArray& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](char c) { return IsControl(uchar(c)); });
}

bool HasControlCharacters(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return IsControl(c.unicode()); });
}

bool IsUtf8(const QByteArray& text)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    return !decoder.hasError();
}

QString ShownName(const QByteArray& text)
{
    if (!HasControlCharacters(text) && IsUtf8(text)) {
        return QString::fromUtf8(text);
    }
    QString shown;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = SequenceLength(text, at);
        // Just one byte is escaped, and reading resumes right after it: the bytes C3 28 show as
        // \xc3( because 28 does not continue C3.
        if (length == 0 || (length == 1 && IsControl(uchar(text[at])))) {
            shown += Escaped(uchar(text[at]));
            ++at;
            continue;
        }
        shown += QString::fromUtf8(text.mid(at, length));
        at += length;
    }
    return shown;
}

QString ShownName(const QString& text)
{
    return HasControlCharacters(text) ? ShownName(text.toUtf8()) : text;
}

}  // namespace ZolvaInstaller::Core::Utils
