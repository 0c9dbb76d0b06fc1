#pragma once

#include <QDir>
#include <QString>

namespace ZolvaInstaller::Core::IO {

namespace JoinPathDetail {
inline QString Part(const QString& part)
{
    return part;
}
inline QString Part(const char* part)
{
    return QString::fromUtf8(part);
}
inline QString Clean(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}
}  // namespace JoinPathDetail

// Joins the non-empty parts with "/" and cleans the result (doubled
// separators, "." and ".." segments, trailing separators). A later part that
// begins with "/" does not start a new absolute path. Never touches the disk.
template <class First>
QString JoinPath(const First& first)
{
    const QString part = JoinPathDetail::Part(first);
    if (part.isEmpty()) {
        return QString();
    }
    return JoinPathDetail::Clean(part + "/");
}

template <class First, class... Rest>
QString JoinPath(const First& first, const Rest&... rest)
{
    const QString tail = JoinPath(rest...);
    const QString part = JoinPathDetail::Part(first);
    if (part.isEmpty()) {
        return tail;
    }
    return JoinPathDetail::Clean(part + "/" + tail);
}

}  // namespace ZolvaInstaller::Core::IO
