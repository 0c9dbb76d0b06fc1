// The value parsers of the installer's options.

#include "core/commandline/bootstrapper_installer_command_line_parser.h"

#include "core/commandline/proxy_value.h"

#include <QMap>

namespace ZolvaInstaller::Core::CommandLine {

namespace {

// The match is exact and case-sensitive. An unknown or empty word gives Result::None, so every
// enum used here needs a None member, and callers can tell a bad word from a real answer.
template <class Result> Result Lookup(const QMap<QString, Result>& words, const QString& value)
{
    return words.value(value, Result::None);
}

} // namespace

InstallMode BootstrapperInstallerCommandLineParser::ParseAction(const QString& value) const
{
    static const QMap<QString, InstallMode> words{
        {actionInstall, InstallMode::Install},       {actionModify, InstallMode::Modify},
        {actionRepair, InstallMode::Repair},         {actionRemove, InstallMode::Remove},
        {actionDownloadOnly, InstallMode::Download}, {actionUpdate, InstallMode::Update},
    };
    return Lookup(words, value);
}

EulaAcceptCode BootstrapperInstallerCommandLineParser::ParseEulaAcceptance(const QString& value) const
{
    static const QMap<QString, EulaAcceptCode> words{
        {QStringLiteral("accept"), EulaAcceptCode::Accept},
        {QStringLiteral("decline"), EulaAcceptCode::Decline},
    };
    return Lookup(words, value);
}

YesNoParameter BootstrapperInstallerCommandLineParser::ParseYesNoParameterValue(const QString& value) const
{
    // Two spellings share each answer, so the caller cannot tell "accept" from "yes" afterwards.
    static const QMap<QString, YesNoParameter> words{
        {QStringLiteral("yes"), YesNoParameter::Yes},
        {QStringLiteral("no"), YesNoParameter::No},
        {QStringLiteral("accept"), YesNoParameter::Yes},
        {QStringLiteral("decline"), YesNoParameter::No},
    };
    return Lookup(words, value);
}

// Reads a lone word, a plain list of ids, or a base word with changes. "all:-a:+b:c" becomes
// AllWithChanges with components b and c and excludedComponents a; "a:-b" has no base word and
// stays a List of "a" and "-b".
ComponentsSelection BootstrapperInstallerCommandLineParser::ParseComponentsParameter(const QString& value) const
{
    static const QString all = QStringLiteral("all");
    static const QString defaults = QStringLiteral("default");
    static const QMap<QString, ComponentsSelection::SelectionType> words{
        {all, ComponentsSelection::All},
        {defaults, ComponentsSelection::Default},
    };

    ComponentsSelection selection;
    const auto word = words.constFind(value);
    if (word != words.cend()) {
        selection.type = word.value();
        return selection;
    }

    selection.type = ComponentsSelection::List;
    selection.components = value.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    // Empty parts carry no id, so "a::b" reads as "a:b". An empty value or ":" leaves nothing and
    // ends as Invalid below.
    selection.components.removeAll(QString());
    // The two base words contradict each other, so this must be checked before either is removed
    // from the list.
    if (selection.components.isEmpty() ||
        (selection.components.contains(all) && selection.components.contains(defaults))) {
        selection.type = ComponentsSelection::Invalid;
        return selection;
    }
    // removeAll returns how many it took out, which both tests for the base word and drops its
    // repeats; its place in the list does not matter. "all:" also comes here, as it differs from
    // the bare word, and gives AllWithChanges without changes.
    if (selection.components.removeAll(all) > 0) {
        selection.type = ComponentsSelection::AllWithChanges;
    } else if (selection.components.removeAll(defaults) > 0) {
        selection.type = ComponentsSelection::DefaultWithChanges;
    } else {
        // A plain list: every part is an id as written, '+' or '-' included.
        return selection;
    }

    // The additions are gathered apart because the loop is still walking selection.components;
    // they replace it only afterwards.
    QStringList added;
    for (const QString& part : std::as_const(selection.components)) {
        if (part.startsWith(QLatin1Char('-'))) {
            selection.excludedComponents.append(part.mid(1));
        } else if (part.startsWith(QLatin1Char('+'))) {
            added.append(part.mid(1));
        } else {
            added.append(part);
        }
    }
    selection.components = added;
    return selection;
}

ProxySettings BootstrapperInstallerCommandLineParser::ParseProxy(QString value) const
{
    value.remove(0, ProxyValueBodyStart(value));
    // A split yields at least one part even for an empty value, so last() here and hostPieces[0]
    // below exist.
    const QStringList atParts = value.split(QLatin1Char('@'), Qt::KeepEmptyParts);
    if (atParts.size() > 2) {
        return {};
    }
    const QStringList hostPieces = atParts.last().split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (hostPieces.size() > 2) {
        return {};
    }

    ProxySettings proxy;
    if (hostPieces.size() == 2) {
        // A port that is not a number from 1 to 65535 makes the whole proxy invalid.
        bool isNumber = false;
        // "h:" has two pieces, the second empty; toInt refuses it, so a colon without a port is
        // invalid, while plain "h" keeps port 0.
        const int port = hostPieces[1].toInt(&isNumber, 10);
        if (!isNumber || port < 1 || port > 65535) {
            return {};
        }
        proxy.port = static_cast<std::uint16_t>(port);
    }
    // The host may be empty, as in ":8080"; the result then counts as no valid proxy although its
    // port is set.
    proxy.host = hostPieces[0];

    if (atParts.size() == 2) {
        // The user ends at the first ':'; the password, which may hold ':'
        // itself, is all that follows.
        const qsizetype colon = atParts[0].indexOf(QLatin1Char(':'));
        proxy.user = colon < 0 ? atParts[0] : atParts[0].left(colon);
        proxy.password = colon < 0 ? QString() : atParts[0].mid(colon + 1);
    }
    return proxy;
}

// Reads find and replace texts in turn, parted by '*': "a*b*c*d" gives the pairs (a, b) and (c,
// d). Empty parts are kept, so "a*" replaces a with nothing.
DownloadUrlReplacements BootstrapperInstallerCommandLineParser::ParseDownloadURLReplacement(QString value) const
{
    const QStringList parts = value.split(QLatin1Char('*'), Qt::KeepEmptyParts);
    DownloadUrlReplacements replacements;
    // An odd count leaves a text without its partner and refuses the whole value; an empty value
    // is one part and ends here too. The even count keeps parts[i + 1] in range.
    if (parts.size() % 2 != 0) {
        return replacements;
    }
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        replacements.append({parts[i], parts[i + 1]});
    }
    return replacements;
}

} // namespace ZolvaInstaller::Core::CommandLine
