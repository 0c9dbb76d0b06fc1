/*
 * Turns a session or shared manifest into a list of text lines that a test can compare as plain
 * strings. The two Describe overloads start with the header and then walk the document's lists in
 * the order the getters return them, while the smaller helpers build a single line from one entry
 * with "|" between its fields. Order therefore counts: the same actions in another order give a
 * different result. Each call builds its list afresh and leaves the manifest unchanged.
 */
#pragma once

#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/documents/session/session_manifest.h"
#include "datamodel/documents/shared_manifest.h"
#include "datamodel/enum_texts.h"

#include <QStringList>

namespace ZolvaInstaller::Testing {

// Every field of a session or shared manifest, one line per element, so
// that two documents compare field by field (versions and ranges by their
// text, which also holds what their equality ignores) and a difference shows
// as the line that differs.
inline QString DescribeHeader(const DataModel::Manifest& manifest)
{
    return QStringList{manifest.GetId(), manifest.GetVersion().ToString(),
                       DataModel::ManifestTypeMapper::ToString(manifest.GetType()), manifest.GetLanguage()}
        .join(u'|');
}

// Works for any element type with a ToString that gives text. Two versions with the texts 1.0 and
// 2.0 give "[1.0,2.0]", and an empty list gives "[]", so the field stays visible in its line.
template <class T> QString DescribeVersions(const QList<T>& versions)
{
    QStringList texts;
    for (const T& version : versions) {
        texts.append(version.ToString());
    }
    return "[" + texts.join(u',') + "]";
}

inline QString DescribeInstall(const DataModel::ActionInstall& action)
{
    QStringList dependencies;
    for (const DataModel::PluginDependency& dependency : action.GetPluginDependencies()) {
        dependencies.append(dependency.GetId() + " " + dependency.GetVersion().ToString());
    }
    // An action without dependencies still ends in "|", which keeps the number of fields the same.
    return QStringList{action.GetId(), action.GetVersion().ToString(), action.GetFileName(), dependencies.join(u',')}
        .join(u'|');
}

inline QString DescribeRemove(const DataModel::ActionRemove& action)
{
    return action.GetId() + "|" + action.GetVersion().ToString();
}

inline QString DescribeDeferred(const DataModel::DeferredCustomAction& action)
{
    // Parameters and certificate names are joined with the control character 0x1F instead of a
    // comma, so that a parameter such as "a,b" does not read like the two parameters "a" and "b".
    return QStringList{action.GetId(),
                       action.GetWorkingDirectory(),
                       action.GetFileName(),
                       action.GetFunction(),
                       action.GetIgnoreFailure() ? "ignore" : "check",
                       action.GetManifestPath(),
                       "(" + action.GetParameters().join(u'\x1f') + ")",
                       "(" + action.GetCertificateFileNames().join(u'\x1f') + ")"}
        .join(u'|');
}

inline QStringList Describe(const DataModel::SessionManifest& manifest)
{
    QStringList lines{"header " + DescribeHeader(manifest), "eclipse path " + manifest.GetEclipsePath()};
    for (const DataModel::ActionInstall& action : manifest.GetEclipseInstallActions()) {
        lines.append("eclipse install " + DescribeInstall(action));
    }
    for (const DataModel::ActionRemove& action : manifest.GetEclipseRemoveActions()) {
        lines.append("eclipse remove " + DescribeRemove(action));
    }
    for (const DataModel::VSActionInstall& action : manifest.GetVSInstallActions()) {
        // The action goes through the same helper as an Eclipse one, which leaves out its Visual
        // Studio versions; they are added here as the last field.
        lines.append("vs install " + DescribeInstall(action) + "|" + DescribeVersions(action.GetVSVersions()));
    }
    for (const DataModel::VSActionRemove& action : manifest.GetVSRemoveActions()) {
        lines.append("vs remove " + DescribeRemove(action) + "|" + DescribeVersions(action.GetVSVersions()));
    }
    for (const DataModel::DeferredCustomAction& action : manifest.GetDeferredCustomActionActions()) {
        lines.append("deferred " + DescribeDeferred(action));
    }
    return lines;
}

inline QStringList Describe(const DataModel::SharedManifest& manifest)
{
    QStringList lines{"header " + DescribeHeader(manifest)};
    for (const DataModel::ShortcutReference& shortcut : manifest.GetShortcuts()) {
        lines.append("shortcut " + shortcut.GetId() + "|" + shortcut.GetPath());
        // Owners follow their own shortcut directly, so an owner that moves to another shortcut
        // changes the list even if the set of lines stays the same.
        for (const DataModel::Manifest& owner : shortcut.GetPackages()) {
            lines.append("  owner " + DescribeHeader(owner));
        }
    }
    return lines;
}

} // namespace ZolvaInstaller::Testing
