#pragma once

#include <QString>

namespace ZolvaInstaller::Core::CommandLine {

// Where the part after the scheme of a proxy value
// [scheme://][user[:password]@]host[:port] starts: just after the first
// "://", else at 0. The proxy option and the logged form of a value both read
// a value from here, so that what the parser takes as user and password is
// what the log hides.
qsizetype ProxyValueBodyStart(const QString& value);

} // namespace ZolvaInstaller::Core::CommandLine
