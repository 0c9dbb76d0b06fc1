#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

// The arguments that start every p2 director command line.
extern const QList<QString> eclipseCommonArgs;

// How long one director run may take before it is killed and counts as
// failed (a hung director must not hold the back end forever).
inline constexpr int eclipseDirectorTimeoutMs = 20 * 60 * 1000;

// One root component installed in an Eclipse installation, as the director
// lists it; the version text is kept as printed.
class EclipseComponent {
public:
    EclipseComponent() = default;
    EclipseComponent(const QString& id, const QString& version) : id(id), version(version) {}

    void SetId(const QString& id) { this->id = id; }
    void SetVersion(const QString& version) { this->version = version; }
    QString GetId() const { return id; }
    QString GetVersion() const { return version; }

private:
    QString id;
    QString version;
};

// One Eclipse installation, given by its executable, and the root
// components it holds, learnt by running the director in list mode.
class EclipseInstance {
public:
    // Stores the path and lists the components. False when no file is
    // there (the path stays as it was) or the listing fails (the path and
    // the list are then empty).
    bool SetPath(const QString& path);
    QString GetPath() const { return path; }

    // Runs the director's listing; false (with an empty list) when it
    // cannot start, ends abnormally, runs out of time or ends with a code
    // other than 0.
    bool FetchInstalledComponents();
    // The listing again, after plug-ins were removed.
    bool UpdateComponentsList() { return FetchInstalledComponents(); }

    QList<EclipseComponent> GetComponents() const { return components; }
    // Ids compare case-sensitively.
    bool IsComponentInstalled(const QString& id) const;
    // The version of the first component with the id; empty when none.
    QString GetComponentVersion(const QString& id) const;

    // The time limit of each listing run (milliseconds).
    void SetTimeout(int milliseconds) { timeoutMs = milliseconds; }

private:
    QString path;
    QList<EclipseComponent> components;
    int timeoutMs = eclipseDirectorTimeoutMs;
};

} // namespace ZolvaInstaller::Core::Utils
