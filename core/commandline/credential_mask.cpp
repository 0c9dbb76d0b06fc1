#include "core/commandline/credential_mask.h"

#include <QRegularExpression>

namespace ZolvaInstaller::Core::CommandLine {

QString MaskCredentials(const QString& text)
{
    // The user name starts the text or follows "://" or "="; the password runs
    // to the last '@', since a host name never holds one. A colon followed by
    // "//" is the end of a scheme, not the start of a password.
    static const QRegularExpression userInformation(R"((^|://|=)([^:@/=]*):(?!//).*@)",
                                                    QRegularExpression::DotMatchesEverythingOption);
    QString masked = text;
    masked.replace(userInformation, QStringLiteral("\\1\\2:***@"));
    return masked;
}

QString MaskedArgumentLine(const QStringList& arguments)
{
    QStringList masked;
    masked.reserve(arguments.size());
    for (const QString& argument : arguments) {
        masked.append(MaskCredentials(argument));
    }
    return masked.join(QLatin1Char(' '));
}

} // namespace ZolvaInstaller::Core::CommandLine
