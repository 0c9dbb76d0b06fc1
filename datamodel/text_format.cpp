#include "datamodel/text_format_p.h"

#include "core/core_exception.h"

#include <QRegularExpression>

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

} // namespace

bool IsId(const QString& text)
{
    static const QRegularExpression id = Compiled("[A-Za-z0-9{}._-]+");
    return Matches(id, text) && text != u"." && text != u"..";
}

bool IsGuid(const QString& text)
{
    static const QRegularExpression guid = Compiled("\\{[a-fA-F0-9]{8}(-[a-fA-F0-9]{4}){3}-[a-fA-F0-9]{12}\\}");
    return Matches(guid, text);
}

bool IsChecksumValue(const QString& text)
{
    static const QRegularExpression checksum = Compiled("[A-Za-z0-9]+");
    return Matches(checksum, text);
}

bool IsProductTag(const QString& text)
{
    static const QRegularExpression tag = Compiled("[A-Za-z0-9._-]+");
    return Matches(tag, text);
}

bool IsDebName(const QString& text)
{
    static const QRegularExpression deb = Compiled("[A-Za-z0-9.+-]+");
    return Matches(deb, text);
}

bool IsRpmName(const QString& text)
{
    static const QRegularExpression rpm = Compiled("[A-Za-z0-9._+-]+");
    return Matches(rpm, text);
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
