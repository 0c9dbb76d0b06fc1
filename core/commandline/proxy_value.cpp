#include "core/commandline/proxy_value.h"

namespace ZolvaInstaller::Core::CommandLine {

qsizetype ProxyValueBodyStart(const QString& value)
{
    const qsizetype scheme = value.indexOf(QLatin1String("://"));
    return scheme >= 0 ? scheme + 3 : 0;
}

} // namespace ZolvaInstaller::Core::CommandLine
