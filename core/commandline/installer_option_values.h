#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>

namespace ZolvaInstaller::Core::CommandLine {

// The answer to the licence agreement.
enum class EulaAcceptCode { None = 0, Accept = 1, Decline = 2 };

// A yes/no answer; "accept" and "decline" count as yes and no.
enum class YesNoParameter { None = 0, Yes = 1, No = 2 };

// The components a silent run selects: a base selection (all, the defaults
// or exactly the listed ones), possibly changed by added and excluded ids.
struct ComponentsSelection {
    enum SelectionType { All = 0, Default = 1, List = 2, Invalid = 3, AllWithChanges = 4, DefaultWithChanges = 5 };

    SelectionType type = Default;
    // The ids to select, or to add to the base selection.
    QStringList components;
    // The ids to take out of the base selection.
    QStringList excludedComponents;

    bool operator==(const ComponentsSelection&) const = default;
};

// The proxy for all network access. An empty host means no valid proxy.
struct ProxySettings {
    QString host;
    std::uint16_t port = 0; // 0 when none was given
    QString user;
    QString password;

    bool operator==(const ProxySettings&) const = default;
};

// Texts to replace in download URLs: first the text to find, second the one to
// put in its place.
using DownloadUrlReplacements = QList<std::pair<QString, QString>>;

} // namespace ZolvaInstaller::Core::CommandLine
