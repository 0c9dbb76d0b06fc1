#include "datamodel/text_format_p.h"

#include "core/core_exception.h"

#include <QRegularExpression>

#include <array>

namespace ZolvaInstaller::DataModel::TextFormat {

namespace {

// Compiled once; matching a compiled expression from several threads only
// reads it.
QRegularExpression Compiled(const char* pattern)
{
    QRegularExpression expression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
    expression.optimize();
    return expression;
}

bool Matches(const QRegularExpression& expression, const QString& text)
{
    return expression.match(text).hasMatch();
}

// The characters of a format that is one character class: ASCII letters and
// digits and the characters of `extra`. These formats are read without a
// regular expression, because every id and checksum of a manifest passes
// here.
class CharacterSet {
public:
    constexpr explicit CharacterSet(const char* extra) : allowed()
    {
        for (char16_t c = 0; c < 128; ++c) {
            allowed[c] = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        }
        for (; *extra; ++extra) {
            allowed[size_t(*extra)] = true;
        }
    }

    // Whether the text is not empty and holds only characters of the set.
    bool Spans(QStringView text) const
    {
        if (text.isEmpty()) {
            return false;
        }
        const char16_t* c = text.utf16();
        for (const char16_t* end = c + text.size(); c != end; ++c) {
            if (*c >= 128 || !allowed[*c]) {
                return false;
            }
        }
        return true;
    }

private:
    std::array<bool, 128> allowed;
};

} // namespace

bool IsId(const QString& text)
{
    static constexpr CharacterSet id("{}._-");
    return id.Spans(text) && text != u"." && text != u"..";
}

bool IsGuid(const QString& text)
{
    static const QRegularExpression guid = Compiled("\\{[a-fA-F0-9]{8}(-[a-fA-F0-9]{4}){3}-[a-fA-F0-9]{12}\\}");
    return Matches(guid, text);
}

bool IsChecksumValue(const QString& text)
{
    static constexpr CharacterSet checksum("");
    return checksum.Spans(text);
}

bool IsProductTag(const QString& text)
{
    static constexpr CharacterSet tag("._-");
    return tag.Spans(text);
}

bool IsDebName(const QString& text)
{
    static constexpr CharacterSet deb(".+-");
    return deb.Spans(text);
}

bool IsRpmName(const QString& text)
{
    static constexpr CharacterSet rpm("._+-");
    return rpm.Spans(text);
}

void Require(bool valid, const char* reason, const QString& text)
{
    if (!valid) {
        throw Core::LogicErrorException(QString::fromLatin1(reason) + text);
    }
}

void CheckProductTag(const QString& tag)
{
    Require(IsProductTag(tag), "Incorrect productTag format: ", tag);
}

void CheckDebName(const QString& name)
{
    Require(IsDebName(name), "Incorrect DEB name format: ", name);
}

void CheckRpmName(const QString& name)
{
    Require(IsRpmName(name), "Incorrect RPM name format: ", name);
}

void CheckMsiProductCode(const QString& code)
{
    Require(IsGuid(code), "Incorrect MSI product code format: ", code);
}

void CheckMsiUpgradeCode(const QString& code)
{
    Require(IsGuid(code), "Incorrect MSI upgrade code format: ", code);
}

void CheckMsiComponentCode(const QString& code)
{
    Require(IsGuid(code), "Incorrect MSI component code format: ", code);
}

} // namespace ZolvaInstaller::DataModel::TextFormat
