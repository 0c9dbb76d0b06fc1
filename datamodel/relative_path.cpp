/*
 * Judges names purely as text, without looking at the file system. Two predicates decide, and the
 * two Check functions turn a false result into an exception through TextFormat::Require.
 */
#include "datamodel/relative_path.h"

#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

bool IsContainedRelativePath(const QString& name)
{
    if (name.startsWith(u'/') || name.startsWith(u'\\')) {
        return false;
    }
    // No separator is needed after the colon, so "C:setup.exe" is refused just like
    // "C:\setup.exe".
    if (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter()) {
        return false; // a drive letter
    }
    // Whole components are compared, so "a\..\b" is refused while "a..b" passes.
    for (const QString& component : QString(name).replace(u'\\', u'/').split(u'/')) {
        if (component == u"..") {
            return false;
        }
    }
    return true;
}

void CheckContainedRelativePath(const QString& name)
{
    TextFormat::Require(IsContainedRelativePath(name), "Incorrect relative path: ", name);
}

bool IsContainedFileName(const QString& name)
{
    if (name.isEmpty() || !IsContainedRelativePath(name)) {
        return false;
    }
    const QString last = QString(name).replace(u'\\', u'/').section(u'/', -1);
    return !last.isEmpty() && last != u".";
}

void CheckContainedFileName(const QString& name)
{
    // Comes first so that "../x" is reported as an incorrect path and only names such as "" or
    // "bin/" as an incorrect file name.
    CheckContainedRelativePath(name);
    TextFormat::Require(IsContainedFileName(name), "Incorrect file name: ", name);
}

} // namespace ZolvaInstaller::DataModel
