/*
 * Collects where a document error lies while the exception passes outward from the innermost
 * reader.
 */
#include "core/core_exception.h"

namespace ZolvaInstaller::Core {

void CoreException::PrependMember(const QString& key)
{
    // Calls with "installDir", index 1 and "packages" give "installDir", "[1].installDir", then
    // "packages[1].installDir"; no dot goes before a bracket.
    memberPath = memberPath.isEmpty() || memberPath.startsWith(u'[') ? key + memberPath : key + u'.' + memberPath;
}

void CoreException::PrependIndex(qsizetype index)
{
    const QString part = u'[' + QString::number(index) + u']';
    memberPath = memberPath.isEmpty() || memberPath.startsWith(u'[') ? part + memberPath : part + u'.' + memberPath;
}

void CoreException::SetFound(const QString& text)
{
    // Outer readers call later, so the first non-empty text stays.
    if (found.isEmpty()) {
        found = text;
    }
}

void CoreException::SetAllowed(const QString& text)
{
    if (allowed.isEmpty()) {
        allowed = text;
    }
}

void CoreException::ClearLocation()
{
    memberPath.clear();
    found.clear();
    allowed.clear();
}

} // namespace ZolvaInstaller::Core
